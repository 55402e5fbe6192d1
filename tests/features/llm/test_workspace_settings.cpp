/*
 * Drives the workspace settings button and its dialog as real widgets, with a fake preference
 * store and a fake platform behind the provider container. A test scripts the fakes first, then
 * opens the window, clicks the button and looks the dialog up by object name. Reads, dialogs and
 * notices arrive through the event loop, so results are awaited with the QTRY macros before
 * anything in the dialog is touched. The checks cover the tooltip, the written value, the feedback
 * notice and the height limit of the content.
 */
#include "chat_test_fakes.h"

#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/services/user_preference_store_provider.h"
#include "features/llm/presentation/providers/llm_workspace_root_provider.h"
#include "features/llm/ui/widgets/workspace_settings_button.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/fake_user_preference_store.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace {

// The tests seed the store under this key and expect it again in the recorded write.
const QString kRootKey = QString::fromLatin1(kLlmWorkspaceRootKey);

// Everything one test needs. A new fixture per test function run keeps stored values, recorded
// calls and notices from leaking between data rows.
struct WorkspaceFixture
{
    explicit WorkspaceFixture(const QString &language = QStringLiteral("zh_CN"))
        : container(overrides(language))
    {
    }
    // Runs inside the initializer of `container`, before the later members exist. It may use
    // `store` because that member is declared earlier, but it must not touch `container`, `window`
    // or `button`.
    std::vector<Override> overrides(const QString &language)
    {
        std::vector<Override> list = Screens::languageOverrides(language);
        list.push_back(userPreferenceStoreProvider.overrideWithValue(&store));
        return list;
    }

    // A window of the given size holding the button.
    WorkspaceSettingsButton *open(QSize size)
    {
        // A second call destroys the earlier window together with its button, so pointers from the
        // earlier call must not be kept.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The window owns the button as its Qt parent; the `button` member merely borrows it.
        button = new WorkspaceSettingsButton(container, true, window.get());
        layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        window->resize(size);
        window->show();
        return button;
    }
    // Needs open() first, since `window` is null until then. The result is null while no such
    // dialog exists; a dialog that is merely hidden is still found, so a null result means it is
    // really gone.
    QDialog *dialog() const { return window->findChild<QDialog *>(MCPDebugKeys::llmWorkspaceDialog()); }
    // Gives null both when the dialog is gone and when it has no such child, so a test can check
    // that a button is absent. Wait for dialog() before dereferencing the result.
    template <typename T>
    T *inDialog(const char *name) const
    {
        QDialog *shown = dialog();
        return shown ? shown->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Empty until something has been published, which is what lets QTRY_VERIFY wait for a notice.
    std::optional<AppFeedbackEvent> feedback() { return container.read(appFeedbackProvider); }

    // Declaration order is lifetime order: both fakes are built before the container that refers
    // to them and destroyed after it, and the window with its button goes first of all.
    FakePlatform platform;
    FakeUserPreferenceStore store;
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    WorkspaceSettingsButton *button = nullptr;
};

} // namespace

class TestWorkspaceSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooltipFollowsTheStoredRoot_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("path") << std::optional<QString>(QStringLiteral("/w")) << QStringLiteral("AI 工作区：/w");
        QTest::newRow("nothing") << std::optional<QString>() << QStringLiteral("配置 AI 工作区");
        // A stored null string is a present optional, unlike the row above where the key is
        // missing. Both must read as not configured.
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("配置 AI 工作区");
        // Only an empty value counts as unset.
        // clang-format off
        QTest::newRow("spaces") << std::optional<QString>(QStringLiteral("  ")) << QStringLiteral("AI 工作区：  ");
        // clang-format on
    }
    void tooltipFollowsTheStoredRoot()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, tooltip);
        WorkspaceFixture fixture;
        // For the "nothing" row the key stays out of the store instead of being inserted with an
        // empty value.
        if (stored)
            fixture.store.values.insert(kRootKey, *stored);
        // Must be set before the window opens; otherwise the read could finish at once and the
        // loading tooltip could not be observed.
        fixture.store.holdReads = true;
        WorkspaceSettingsButton *button = fixture.open(QSize(400, 300));
        QCOMPARE(button->toolTip(), QStringLiteral("加载 AI 工作区"));
        // Lets the held read at index 0 go on, which moves the tooltip from loading to its final
        // text.
        fixture.store.readGate.complete(0, true);
        QTRY_COMPARE(button->toolTip(), tooltip);
        button->click();
        QTRY_VERIFY(fixture.dialog());
        // The field shows the stored text untouched, so the "spaces" row expects two spaces here,
        // not an empty field.
        QCOMPARE(fixture.inDialog<QPlainTextEdit>(MCPDebugKeys::text::llmWorkspacePathField)->toPlainText(),
                 stored.value_or(QString()));
        // The button for opening the current folder exists just for a non-empty root. Two spaces
        // count as a root here, in line with the tooltip.
        QCOMPARE(fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceOpenCurrent) != nullptr,
                 stored.has_value() && !stored->isEmpty());
    }

    void savesTheTrimmedFieldAndOpensTheStoredFolder()
    {
        WorkspaceFixture fixture;
        fixture.store.values.insert(kRootKey, QStringLiteral("/w"));
        WorkspaceSettingsButton *button = fixture.open(QSize(800, 600));
        QTRY_COMPARE(button->toolTip(), QStringLiteral("AI 工作区：/w"));
        button->click();
        QTRY_VERIFY(fixture.dialog());
        auto *field = fixture.inDialog<QPlainTextEdit>(MCPDebugKeys::text::llmWorkspacePathField);
        // The spaces around the path tell the raw field text from the trimmed value in the checks
        // below.
        field->setPlainText(QStringLiteral(" /x "));
        // The field already says " /x ", yet "/w" must be opened: this button acts on the stored
        // root, not on unsaved typing.
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceOpenCurrent)->click();
        QTRY_COMPARE(fixture.platform.opener->openedDirectories, QStringList{QStringLiteral("/w")});
        // The picker starts in the trimmed folder; a cancel leaves the field alone.
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceChooseDir)->click();
        QTRY_COMPARE(fixture.platform.filePicker->folderRequests.size(), 1);
        QCOMPARE(fixture.platform.filePicker->folderRequests.first().initialDirectory, QStringLiteral("/x"));
        QCOMPARE(fixture.platform.filePicker->folderRequests.first().title, QStringLiteral("选择 AI 工作区"));
        // Gives the picker's reply a chance to arrive; without this the next check could pass
        // before the cancel was handled.
        QCoreApplication::processEvents();
        QCOMPARE(field->toPlainText(), QStringLiteral(" /x "));
        // Taken before saving, so the last check proves a fresh read of the store and not just a
        // tooltip changed in place.
        const int readsBefore = fixture.store.reads;
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceSave)->click();
        QTRY_VERIFY(!fixture.dialog());
        // The fake records a write as key=value. Comparing the whole list also proves that there
        // was exactly one write.
        QCOMPARE(fixture.store.writes, QStringList{kRootKey + QStringLiteral("=/x")});
        QTRY_VERIFY(fixture.feedback());
        QCOMPARE(fixture.feedback()->message, QStringLiteral("AI 工作区已更新"));
        // The stored root is read again.
        QTRY_COMPARE(button->toolTip(), QStringLiteral("AI 工作区：/x"));
        QVERIFY(fixture.store.reads > readsBefore);
    }

    void pickedFolderReplacesTheField()
    {
        WorkspaceFixture fixture;
        // The answer has to be queued before the choose button is clicked, because the picker
        // takes it from here.
        fixture.platform.filePicker->answers.push_back({QStringLiteral("/picked/folder")});
        fixture.open(QSize(800, 600))->click();
        QTRY_VERIFY(fixture.dialog());
        // Nothing is stored, so there is no current folder to open.
        QVERIFY(!fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceOpenCurrent));
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceChooseDir)->click();
        QTRY_COMPARE(fixture.inDialog<QPlainTextEdit>(MCPDebugKeys::text::llmWorkspacePathField)->toPlainText(),
                     QStringLiteral("/picked/folder"));
        // With an empty field the picker gets no starting directory.
        QCOMPARE(fixture.platform.filePicker->folderRequests.first().initialDirectory, QString());
    }

    void failedSaveKeepsTheDialog()
    {
        WorkspaceFixture fixture;
        // Makes the store refuse the write, which has to surface as an error notice and not as a
        // closed dialog.
        fixture.store.accept = false;
        fixture.open(QSize(800, 600))->click();
        QTRY_VERIFY(fixture.dialog());
        fixture.inDialog<QPlainTextEdit>(MCPDebugKeys::text::llmWorkspacePathField)
            ->setPlainText(QStringLiteral("/typed"));
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceSave)->click();
        QTRY_VERIFY(fixture.feedback());
        QCOMPARE(fixture.feedback()->message, QStringLiteral("AI 工作区保存失败"));
        QCOMPARE(fixture.feedback()->severity, AppFeedbackSeverity::error);
        QVERIFY(fixture.dialog());
        // Finding the dialog is not enough, as a hidden one would be found too.
        QVERIFY(fixture.dialog()->isVisible());
        QCOMPARE(fixture.inDialog<QPlainTextEdit>(MCPDebugKeys::text::llmWorkspacePathField)->toPlainText(),
                 QStringLiteral("/typed"));
        fixture.inDialog<QPushButton>(MCPDebugKeys::text::llmWorkspaceCancel)->click();
        QTRY_VERIFY(!fixture.dialog());
        // One more pass lets a late notice from the cancel show up before the message is compared
        // again.
        QCoreApplication::processEvents();
        // Cancel changes nothing and says nothing more.
        QCOMPARE(fixture.feedback()->message, QStringLiteral("AI 工作区保存失败"));
    }

    void failedReadShowsANotice()
    {
        WorkspaceFixture fixture;
        // The failure shows in two places: the tooltip falls back to the unset text, and a click
        // reports the error instead of opening a dialog whose empty field could overwrite the real
        // root.
        fixture.store.failReads = true;
        WorkspaceSettingsButton *button = fixture.open(QSize(800, 600));
        QTRY_COMPARE(button->toolTip(), QStringLiteral("配置 AI 工作区"));
        button->click();
        QTRY_VERIFY(fixture.feedback());
        // Just the prefix is compared, since the rest carries the error's own text. The actual
        // message is printed if the check fails.
        QVERIFY2(fixture.feedback()->message.startsWith(QStringLiteral("无法读取 AI 工作区：")),
                 qPrintable(fixture.feedback()->message));
        QCOMPARE(fixture.feedback()->severity, AppFeedbackSeverity::error);
        QVERIFY(!fixture.dialog());
    }

    // The limit does not grow evenly: 80 more pixels of window, from 400 to 480, add 40, while the
    // next 520 pixels add just another 40.
    void contentHeightFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("limit");
        QTest::newRow("400") << 400 << 260;
        QTest::newRow("480") << 480 << 300;
        QTest::newRow("1000") << 1000 << 340;
    }
    void contentHeightFollowsTheWindow()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, limit);
        WorkspaceFixture fixture;
        fixture.open(QSize(800, windowHeight))->click();
        QTRY_VERIFY(fixture.dialog());
        QCOMPARE(fixture.inDialog<QScrollArea>(MCPDebugKeys::text::llmWorkspaceContent)->maximumHeight(), limit);
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        WorkspaceFixture fixture(language);
        fixture.store.values.insert(kRootKey, QStringLiteral("/home/u/projects/assistant-workspace"));
        fixture.open(QSize(900, 600))->click();
        QTRY_VERIFY(fixture.dialog());
        QDialog *dialog = fixture.dialog();
        // Shrinks or grows the dialog to its content under the current language, and the event
        // pass after it lets the layout settle before the picture is taken.
        dialog->adjustSize();
        QCoreApplication::processEvents();
        // For zh_CN the names are llm_workspace_dialog_zh_CN.png and, in the dark look,
        // llm_workspace_dialog_zh_CN_dark.png, so the rows do not overwrite one another.
        QVERIFY(Screens::shoot(
            dialog,
            QStringLiteral("llm_workspace_dialog_%1%2.png").arg(language, dark ? QStringLiteral("_dark") : QString())));
        // The look is set outside the fixture, so a dark row would otherwise leave it dark for
        // whatever runs next.
        Screens::applyLook(false);
    }
};

APP_TEST(TestWorkspaceSettings)
#include "test_workspace_settings.moc"
