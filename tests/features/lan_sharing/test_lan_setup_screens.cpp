/*
 * Tests the two parts that lead a user through LAN setup: the password dialog and the prompt that
 * offers the next step still to be done. SetupDialogHarness opens the dialog over a window, finds
 * its fields by their debug keys and stores what the close callback reports. The dialog tests
 * type, click and dismiss, then read that report or the error text. The prompt tests pass in which
 * conditions are met and check the one action offered, its texts and its button. The last test
 * pictures both parts per language and theme.
 */
#include "core/debug/keys/lan_sharing.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"
#include "features/lan_sharing/ui/widgets/lan_setup_prompt.h"

#include "lan_page_harness.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <optional>

// Lets the optional be a test data column: addColumn and QFETCH pass values through QVariant. It
// has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<LanSetupPromptAction>)

namespace {

// One open dialog over a window, with what it reported when it closed.
struct SetupDialogHarness
{
    QWidget window;
    // Turns null if the dialog is deleted on closing, and closed() depends on that.
    QPointer<ResponsiveDialog> dialog;
    // This and the three pointers below belong to the dialog and are not guarded, so they may be
    // used only while it exists.
    LanPasswordDialog *form = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *confirm = nullptr;
    QLabel *error = nullptr;
    // Tells "closed without a password" from "not closed yet", since result is empty in both
    // cases.
    int reports = 0;
    std::optional<QString> result;

    // Without a container the dialog shows its Chinese texts, which the tests compare with.
    explicit SetupDialogHarness(ProviderContainer *container = nullptr)
    {
        window.resize(1280, 850);
        window.show();
        // The callback captures this, so the harness must stay where it is for as long as the
        // dialog lives.
        dialog = LanPasswordDialog::show(container, &window, [this](std::optional<QString> value) {
            ++reports;
            result = std::move(value);
        });
        form = dialog->findChild<LanPasswordDialog *>();
        password = dialog->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordInput());
        confirm = dialog->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordConfirmInput());
        error = dialog->findChild<QLabel *>(MCPDebugKeys::lanPasswordError());
    }
    // Deletes the dialog while the members its callback writes to still exist. If it is already
    // gone the pointer is null, and deleting null does nothing.
    ~SetupDialogHarness() { delete dialog.data(); }

    void fill(const QString &first, const QString &second)
    {
        password->setText(first);
        confirm->setText(second);
    }
    // Counts both a deleted dialog and one that is merely hidden as closed.
    bool closed() { return dialog.isNull() || !dialog->isVisible(); }
};

} // namespace

class TestLanSetupScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Screens::applyLook(false); }

    // A single action controls both fields, so they must change together in both directions.
    void visibilityFlipsBoth()
    {
        SetupDialogHarness h;
        QCOMPARE(h.password->echoMode(), QLineEdit::Password);
        QCOMPARE(h.confirm->echoMode(), QLineEdit::Password);
        auto *eye = h.dialog->findChild<QAction *>(MCPDebugKeys::lanPasswordVisibility());
        QVERIFY(eye);
        QCOMPARE(eye->toolTip(), QStringLiteral("切换显示"));
        eye->trigger();
        QCOMPARE(h.password->echoMode(), QLineEdit::Normal);
        QCOMPARE(h.confirm->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(h.password->echoMode(), QLineEdit::Password);
        QCOMPARE(h.confirm->echoMode(), QLineEdit::Password);
    }

    // Input is trimmed first and then checked in a fixed order: empty, too short, different. The
    // first row shows the order, since its fields differ as well but the empty one is reported.
    void validation_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("empty, confirmation filled") << "" << "abcdefgh" << "请输入密码";
        QTest::newRow("blanks only") << "   " << "   " << "请输入密码";
        // Eleven characters as typed but seven once trimmed, one below the minimum of eight.
        QTest::newRow("seven with blanks") << "  abcdefg  " << "abcdefg" << "密码至少需要 8 个字符";
        // Eight characters pass the length check, so the comparison is what fails.
        QTest::newRow("empty confirmation") << "abcdefgh" << "" << "两次输入的密码不一致";
        QTest::newRow("different") << "abcdefgh" << "abcdefgH" << "两次输入的密码不一致";
        // clang-format on
    }
    void validation()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        SetupDialogHarness h;
        h.fill(first, second);
        h.form->submitButton()->click();
        QCOMPARE(h.form->errorText(), message);
        QVERIFY(h.error->isVisibleTo(h.dialog));
        QCOMPARE(h.error->text(), message);
        // Shown right under the first field.
        const auto *column = qobject_cast<QVBoxLayout *>(h.form->layout());
        // The position is read from the layout, so it holds without the window being laid out on
        // screen.
        QCOMPARE(column->indexOf(h.error), column->indexOf(h.password) + 1);
        QVERIFY(!h.closed());
        // A rejected submit must not reach the callback, not even with an empty value.
        QCOMPARE(h.reports, 0);
        // One keystroke in either field takes it away.
        QTest::keyClick(h.confirm, Qt::Key_X);
        QVERIFY(h.form->errorText().isEmpty());
        QVERIFY(!h.error->isVisibleTo(h.dialog));
        // Brings the error back to try a keystroke in the other field too. The x typed above
        // leaves the rows invalid: "abcdefgh" against "x", for instance, still differs.
        h.form->submitButton()->click();
        QVERIFY(!h.form->errorText().isEmpty() || h.closed());
        if (!h.closed()) {
            QTest::keyClick(h.password, Qt::Key_Y);
            QVERIFY(h.form->errorText().isEmpty());
        }
    }

    void enterMovesThenSubmits()
    {
        SetupDialogHarness h;
        // Keyboard focus is given only in an active window, so the focus check below needs this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(h.dialog));
        h.password->setFocus();
        QTest::keyClicks(h.password, QStringLiteral("  lanpass8  "));
        // Return in the first field moves on and does not submit, although the text is already
        // long enough.
        QTest::keyClick(h.password, Qt::Key_Return);
        QTRY_VERIFY(h.confirm->hasFocus());
        QVERIFY(!h.closed());
        // The blanks differ from those in the first field. Both are trimmed before the comparison,
        // and the result is the trimmed text, exactly eight characters long.
        QTest::keyClicks(h.confirm, QStringLiteral("lanpass8 "));
        QTest::keyClick(h.confirm, Qt::Key_Return);
        QTRY_COMPARE(h.reports, 1);
        QCOMPARE(h.result.value_or(QString()), QStringLiteral("lanpass8"));
    }

    void dismissGivesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel") << 0;
        QTest::newRow("press outside") << 1;
        QTest::newRow("escape") << 2;
    }
    void dismissGivesNothing()
    {
        QFETCH(int, how);
        SetupDialogHarness h;
        // Both fields hold a valid password, so an empty result can only come from the way the
        // dialog is closed.
        h.fill(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
        if (how == 0)
            h.form->cancelButton()->click();
        else if (how == 1)
            h.dialog->tapOutside();
        else
            QTest::keyClick(h.dialog, Qt::Key_Escape);
        // Dismissing still reports, once and without a value, so a caller waiting for the answer
        // gets one.
        QTRY_COMPARE(h.reports, 1);
        QVERIFY(!h.result);
    }

    // The prompt offers the first step not yet done, in the order password, LAN channel,
    // capability.
    void promptCases_data()
    {
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<bool>("lanEnabled");
        QTest::addColumn<bool>("capabilityEnabled");
        QTest::addColumn<std::optional<LanSetupPromptAction>>("action");
        const std::optional<LanSetupPromptAction> none;
        using A = LanSetupPromptAction;
        // Without a password the other two conditions make no difference, so all four combinations
        // expect the same action.
        for (const bool channel : {false, true}) {
            for (const bool capability : {false, true})
                QTest::addRow("no password, channel %d, capability %d", channel, capability)
                    << false << channel << capability << std::optional(A::setPassword);
        }
        QTest::newRow("password, channel closed") << true << false << false << std::optional(A::enableLan);
        QTest::newRow("password, channel closed, capability") << true << false << true << std::optional(A::enableLan);
        QTest::newRow("capability closed") << true << true << false << std::optional(A::enableCapability);
        QTest::newRow("all open") << true << true << true << none;
    }
    void promptCases()
    {
        QFETCH(bool, hasPassword);
        QFETCH(bool, lanEnabled);
        QFETCH(bool, capabilityEnabled);
        QFETCH(std::optional<LanSetupPromptAction>, action);
        QWidget host;
        QList<LanSetupPromptAction> pressed;
        auto *prompt = new LanSetupPrompt(
            nullptr,
            [&pressed](LanSetupPromptAction a) -> QCoro::Task<> {
                pressed << a;
                co_return;
            },
            &host);
        // isVisible() is true only if the parents are visible too, so the host is shown before the
        // prompt's visibility is checked.
        host.show();
        prompt->setSituation(hasPassword, lanEnabled, capabilityEnabled, QStringLiteral("分析资产同步"),
                             QStringLiteral("当前空间"));
        const std::optional<LanSetupPromptState> state = prompt->promptState();
        // With everything open there is no state and the prompt hides itself, which ends the row
        // below.
        QCOMPARE(state.has_value(), action.has_value());
        QCOMPARE(prompt->isVisible(), action.has_value());
        if (!action)
            return;
        QCOMPARE(state->action, *action);
        // The button's object name ends in the action's id, so it changes with the situation. The
        // debug key helper has to build the same string.
        const QString key = QStringLiteral("text_analysis_asset_sync_guide_") + lanSetupPromptActionId(*action);
        QCOMPARE(prompt->actionButton()->objectName(), key);
        QCOMPARE(MCPDebugKeys::textAnalysisAssetSyncGuideAction(lanSetupPromptActionId(*action)), key);
        prompt->actionButton()->click();
        QCOMPARE(pressed, QList<LanSetupPromptAction>{*action});
    }

    void promptTexts()
    {
        const auto from = [](bool password, bool channel, bool capability) {
            // The factory takes the capability flag first and the password flag last; the lambda
            // turns this into the order of the steps. Its result is dereferenced unchecked, so at
            // least one flag must be false.
            return *LanSetupPromptState::from(capability, QStringLiteral("分析资产同步"), QStringLiteral("当前空间"),
                                              channel, password);
        };
        const LanSetupPromptState password = from(false, true, true);
        QCOMPARE(password.title, QStringLiteral("设置全局 LAN 密码"));
        QCOMPARE(password.description, QStringLiteral("分析资产同步复用设置页的 LAN 通道密码，不会创建另一套密码。"));
        const LanSetupPromptState channel = from(true, false, true);
        QCOMPARE(channel.title, QStringLiteral("开启全局 LAN 通道"));
        QCOMPARE(channel.description,
                 QStringLiteral("分析资产同步建立在全局 LAN 通道上；关闭时无法发现和连接其他节点。"));
        // Only this description names the scope, since this step affects the current space and not
        // the global channel.
        const LanSetupPromptState capability = from(true, true, false);
        QCOMPARE(capability.title, QStringLiteral("开启分析资产同步"));
        QCOMPARE(capability.description, QStringLiteral("当前节点尚未开放分析资产同步能力；开启后只影响当前空间。"));
        QCOMPARE(lanSetupPromptActionId(LanSetupPromptAction::enableLan), QStringLiteral("enable_lan"));
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        // Declared ahead of the dialog and the prompts, so it outlives what is built from it.
        ProviderContainer container(Screens::languageOverrides(language));

        {
            SetupDialogHarness h(&container);
            settle();
            QVERIFY(Screens::shoot(h.dialog, QStringLiteral("lan_password_dialog_%1.png").arg(suffix)));
            // Five characters, so the picture shows the length error.
            h.fill(QStringLiteral("short"), QString());
            h.form->submitButton()->click();
            settle();
            QVERIFY(!h.form->errorText().isEmpty());
            QVERIFY(Screens::shoot(h.dialog, QStringLiteral("lan_password_dialog_error_%1.png").arg(suffix)));
            // Nothing in the dialog is sample data, so any Chinese text left in English is an
            // untranslated one.
            if (language == QLatin1String("en_US")) {
                for (const QString &text : Screens::visibleTexts(h.dialog))
                    QVERIFY2(!Screens::hasHan(text), qPrintable(text));
            }
        }

        QWidget page;
        page.resize(720, 360);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        // The names are translated here because the prompt receives them as finished text. A
        // missing translation would fall back to Chinese and fail the check at the end.
        const QString capability =
            i18n::tr(&container, QStringLiteral("lan.capability.analysis_asset_sync"), QStringLiteral("分析资产同步"));
        const QString scope =
            i18n::tr(&container, QStringLiteral("lan.current_channel"), QStringLiteral("当前 LAN 通道"));
        const auto ignore = [](LanSetupPromptAction) -> QCoro::Task<> { co_return; };
        // With the capability off throughout, the three pairs give one prompt per step: set the
        // password, open the channel, enable the capability.
        for (const auto &[password, channel] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
            auto *prompt = new LanSetupPrompt(&container, ignore, &page);
            prompt->setSituation(password, channel, false, capability, scope);
            column->addWidget(prompt);
        }
        // Takes up the spare height, so the prompts stay together at the top.
        column->addStretch();
        page.show();
        settle();
        QVERIFY(Screens::shoot(&page, QStringLiteral("lan_setup_prompt_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
    }
};

APP_TEST(TestLanSetupScreens)

#include "test_lan_setup_screens.moc"
