/*
 * Drives the file, subtitle and language detection tabs of the translation page through real
 * widgets, and checks each step against both the screen and the provider state. A test builds a
 * ProviderContainer, opens the page at one tab, acts by click, key or drop, and lets events settle
 * before it looks at the widgets. Without a fake service the calls fail, which exercises the error
 * displays; with one, the test decides the answers and when a stream ends. File dialogs and the
 * clipboard are played by FakePlatform. The last class saves pictures of the tabs for each
 * language and theme.
 */
#include "core/debug/keys/translation.h"
#include "core/feedback/app_feedback_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/translation/presentation/providers/file_translation_notifier.h"
#include "features/translation/presentation/providers/language_detect_notifier.h"
#include "features/translation/presentation/providers/subtitle_translation_notifier.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"
#include "features/translation/ui/pages/translation_page.h"
#include "features/translation/ui/widgets/file_translation_tab.h"
#include "features/translation/ui/widgets/language_detect_tab.h"
#include "features/translation/ui/widgets/subtitle_translation_tab.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include "features/translation/translation_test_fakes.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The parts tests reach, found among the view's children.
QToolButton *expandButton(const QWidget *view)
{
    // findChild returns the first match below the view, or null. With several cards in the tab,
    // pass the card itself to get its own button.
    return view->findChild<QToolButton *>(MCPDebugKeys::translationFileExpand());
}

QToolButton *defaultDirButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::translationOutputDirDefault());
}

QToolButton *configToggle(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::translationOutputConfigToggle());
}

QPushButton *exportButton(const QWidget *view)
{
    return view->findChild<QPushButton *>(MCPDebugKeys::translationSubtitleExport());
}

FileOutputConfigPanel *configPanel(const QWidget *view)
{
    // Looked up by type instead of by key. A hidden panel is found too, so the pointer can be used
    // before the panel is opened.
    return view->findChild<FileOutputConfigPanel *>();
}

QCheckBox *translateCodeSwitch(const QWidget *view)
{
    return view->findChild<QCheckBox *>(MCPDebugKeys::translationTranslateCodeBlocks());
}

QPlainTextEdit *translationView(const QWidget *view)
{
    return view->findChild<QPlainTextEdit *>(MCPDebugKeys::translationFileContent());
}

QLabel *statsLabel(const QWidget *view)
{
    return view->findChild<QLabel *>(MCPDebugKeys::translationFileStats());
}

QPushButton *translateAllButton(const QWidget *view)
{
    return view->findChild<QPushButton *>(MCPDebugKeys::translationFileTranslateAll());
}

QPushButton *detectButton(const QWidget *view)
{
    return view->findChild<QPushButton *>(MCPDebugKeys::translationDetectButton());
}

QToolButton *pasteButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::translationDetectPaste());
}

QListView *cueList(const QWidget *view)
{
    return view->findChild<QListView *>(MCPDebugKeys::translationSubtitleList());
}

QLabel *fileLabel(const QWidget *view)
{
    return view->findChild<QLabel *>(MCPDebugKeys::translationSubtitleFile());
}

// Gives the text of the current feedback event, or an empty string when there is none. An earlier
// message stays readable until another replaces it, so a test has to wait for the text it expects.
QString lastTabMessage(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

// A desktop drop of local files: enter, then drop, as the window system sends them.
void dropFilesOnTab(QWidget *target, const QStringList &paths)
{
    // The events keep only a pointer to this object. It may live on the stack because sendEvent
    // delivers both events before it returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // Drag events carry positions in the receiver's own coordinates, hence rect() and not
    // geometry().
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent whether or not the enter event was accepted, so a refusal has to show in
    // the resulting state or message.
    QCoreApplication::sendEvent(target, &drop);
}

QByteArray readTabOutput(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file fails any comparison with
    // real content instead of stopping the test here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tabSrtOf(int count)
{
    QString content;
    for (int i = 1; i <= count; ++i)
        content +=
            QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,500\nline %1\n\n").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    return content;
}

// Returns a shown page, since isVisible() is false for every child of a window that is not shown.
// The page works on the caller's container, so declare the container first and let it outlive the
// page.
std::unique_ptr<TranslationPage> openPageAtTab(ProviderContainer &container, int tab, int width = 1200,
                                               int height = 800)
{
    auto page = std::make_unique<TranslationPage>(container);
    page->resize(width, height);
    page->show();
    page->selectTab(tab);
    // Lets the pending work of showing and switching finish, so callers can look at the tab's
    // widgets at once.
    settleTranslationEvents();
    return page;
}

template <typename Tab>
Tab *tabWidgetOf(TranslationPage &page)
{
    // Gives null when the selected tab holds another widget type, which catches a wrong tab index
    // early.
    return qobject_cast<Tab *>(page.currentTabContent());
}

// Builds an answer with two languages in a fixed order: French with the given confidence, then
// Italian at 0.05. Values outside 0 to 1 and NaN are passed on unchanged, which the confidence
// rows need.
translationpb::DetectLanguageResponse detectionWithTop(double topConfidence)
{
    translationpb::DetectLanguageResponse response;
    auto *first = response.add_detected_languages();
    first->set_language_code("fr");
    first->set_name("法语");
    first->set_confidence(topConfidence);
    auto *second = response.add_detected_languages();
    second->set_language_code("it");
    second->set_name("意大利语");
    second->set_confidence(0.05);
    return response;
}

// Adds the logged-out state behind the caller's own overrides, so a test that needs a fake service
// passes it in and gets both.
std::vector<Override> loggedOutOverrides(std::vector<Override> extra = {})
{
    extra.push_back(isLoggedInProvider.overrideWithValue(false));
    return extra;
}

} // namespace

class TestFileTranslationTab final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots of the class, so the look is in place before a
    // page is built.
    void initTestCase() { Screens::applyLook(); }

    void dropsQueueOnlySupportedFiles()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        auto page = openPageAtTab(container, 1);
        auto *tab = tabWidgetOf<FileTranslationTab>(*page);
        QVERIFY(tab);
        QVERIFY(tab->dropZone()->isVisible());

        // Of four names two pass. The check ignores case but the stored extension keeps it, so
        // "c.Md" gives "Md"; "README" has no extension and "exe" is not on the list.
        const QList<FileToTranslate> accepted =
            FileTranslationTab::acceptedFiles({QStringLiteral("/d/c.Md"), QStringLiteral("/d/d.xml"),
                                               QStringLiteral("/d/README"), QStringLiteral("/d/b.exe")});
        QCOMPARE(accepted.size(), 2);
        QCOMPARE(accepted.at(0).ext, QStringLiteral("Md"));
        QCOMPARE(accepted.at(0).name, QStringLiteral("c.Md"));
        QCOMPARE(accepted.at(1).ext, QStringLiteral("xml"));

        // Only unsupported names: the notice, nothing queued. A name without extension never passes.
        dropFilesOnTab(tab->dropZone(), {QStringLiteral("/d/b.exe"), QStringLiteral("/d/md")});
        QCOMPARE(lastTabMessage(container),
                 QStringLiteral("不支持的文件类型，支持: txt, md, markdown, srt, vtt, csv, json, html, xml"));
        QVERIFY(container.read(fileTranslationProvider).files.isEmpty());

        // These paths are not created on disk: queueing goes by the file name alone.
        dropFilesOnTab(tab->dropZone(), {QStringLiteral("/d/c.Md"), QStringLiteral("/d/d.xml")});
        settleTranslationEvents();
        QCOMPARE(container.read(fileTranslationProvider).files.size(), 2);
        QVERIFY(!tab->dropZone()->isVisible());
        QCOMPARE(tab->cards().size(), 2);
        QCOMPARE(statsLabel(tab)->text(), QStringLiteral("2 个文件 · 完成 0 · 失败 0"));

        // Removing every card brings the drop zone back; so does "清除".
        tab->cards().at(0)->removeButton()->click();
        // Index 0 again, because the remaining card must have moved up after the first click.
        // Nothing settles events between the two clicks, so the list has to be current at once.
        tab->cards().at(0)->removeButton()->click();
        settleTranslationEvents();
        QVERIFY(tab->dropZone()->isVisible());
        dropFilesOnTab(tab->dropZone(), {QStringLiteral("/d/e.txt")});
        settleTranslationEvents();
        QVERIFY(!tab->dropZone()->isVisible());
        QCOMPARE(tab->clearButton()->text(), QStringLiteral("清除"));
        tab->clearButton()->click();
        settleTranslationEvents();
        QVERIFY(tab->dropZone()->isVisible());
    }

    // No service is faked, so both files fail. The count of two also proves that the first failure
    // does not stop the run before the second file.
    void liteRunTurnsEveryCardToItsErrorWithRetry()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        // The files are queued before the page exists, so the tab has to build its cards from
        // state it finds, not only from changes it hears about.
        container.notifier(fileTranslationProvider).addFiles({{"txt", "a.txt", "/d/a.txt"}, {"md", "b.md", "/d/b.md"}});
        auto page = openPageAtTab(container, 1);
        auto *tab = tabWidgetOf<FileTranslationTab>(*page);
        translateAllButton(tab)->click();
        QTRY_COMPARE(container.read(fileTranslationProvider).errorCount(), 2);
        settleTranslationEvents();
        for (FileTranslationCard *card : tab->cards()) {
            QVERIFY(card->retryButton()->isVisible());
            QVERIFY(!card->saveButton()->isVisible());
            QVERIFY(!card->statusLabel()->text().isEmpty());
        }
        // The run is over even though it failed, so the button must be usable again.
        QVERIFY(translateAllButton(tab)->isEnabled());
        QCOMPARE(statsLabel(tab)->text(), QStringLiteral("2 个文件 · 完成 0 · 失败 2"));
    }

    // Follows one file from the queue through a streamed answer to its card, then saves it three
    // times: over an existing file, to an impossible path and with a cancelled dialog.
    void finishedFileShowsAndSavesItsTranslation()
    {
        FakePlatform platform;
        FakeTranslationService fake;
        ProviderContainer container(loggedOutOverrides({fake.override()}));
        QTemporaryDir dir;
        // The old content makes a save that appended, or did nothing, differ from the expected
        // bytes.
        const QString target = writeTranslationFixture(dir, QStringLiteral("chosen.md"), "old content");
        container.notifier(fileTranslationProvider).addFiles({{"md", "notes.md", dir.filePath("notes.md")}});
        auto page = openPageAtTab(container, 1);
        auto *tab = tabWidgetOf<FileTranslationTab>(*page);
        translateAllButton(tab)->click();
        // The stream opens some time after the click, so at(0) may be used only once this has
        // passed. Until the stream ends the run is active and the button stays disabled.
        QTRY_COMPARE(fake.client->fileStreams.size(), 1);
        QVERIFY(!translateAllButton(tab)->isEnabled());
        // Line breaks, a trailing newline and non-ASCII characters are included, so trimming or a
        // wrong encoding would show in the comparison with the saved file.
        const QString content = QStringLiteral("# 标题\n\n第二行 ✓\n");
        translationpb::TranslateFileProgress chunk;
        chunk.set_translated_text(content.toStdString());
        chunk.set_done(true);
        fake.client->fileStreams.at(0)->add(chunk);
        // The chunk must be added before the close, as the card's text comes from what the stream
        // delivered.
        fake.client->fileStreams.at(0)->close();
        QTRY_COMPARE(container.read(fileTranslationProvider).doneCount(), 1);
        settleTranslationEvents();
        FileTranslationCard *card = tab->cards().at(0);
        QVERIFY(expandButton(card)->isVisible());
        QCOMPARE(expandButton(card)->toolTip(), QStringLiteral("查看译文"));
        QVERIFY(!translationView(card)->isVisible());
        expandButton(card)->click();
        QVERIFY(translationView(card)->isVisible());
        QVERIFY(translationView(card)->isReadOnly());
        QCOMPARE(translationView(card)->toPlainText(), content);
        QCOMPARE(expandButton(card)->toolTip(), QStringLiteral("收起"));

        // Saving over an existing file replaces it with exactly the translation.
        platform.filePicker->answers.push_back({target});
        card->saveButton()->click();
        // Waiting for the message first matters: the save runs asynchronously, and the file is
        // read directly afterwards.
        QTRY_COMPARE(lastTabMessage(container), QStringLiteral("已保存：") + target);
        QCOMPARE(platform.filePicker->saveRequests.at(0).suggestedName, QStringLiteral("notes_translated.md"));
        QCOMPARE(platform.filePicker->saveRequests.at(0).title, QStringLiteral("保存译文"));
        QCOMPARE(readTabOutput(target), content.toUtf8());

        // A write that cannot happen reports and leaves the earlier file as it was.
        const QString blocked = dir.filePath(QStringLiteral("chosen.md/inside.md"));
        platform.filePicker->answers.push_back({blocked});
        card->saveButton()->click();
        QTRY_VERIFY(lastTabMessage(container).startsWith(QStringLiteral("保存失败: ")));
        QCOMPARE(readTabOutput(target), content.toUtf8());

        // A cancelled dialog writes nothing.
        const int requests = platform.filePicker->saveRequests.size();
        card->saveButton()->click();
        QTRY_COMPARE(platform.filePicker->saveRequests.size(), requests + 1);
        QCOMPARE(readTabOutput(target), content.toUtf8());
    }

    // Checks two independent reasons for the panel to stack its fields, a narrow width and a large
    // text scale, and then the way the output folder moves between the dialog, the state and the
    // field.
    void outputSettingsStackAndFollowTheFolder()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        auto page = openPageAtTab(container, 1);
        auto *tab = tabWidgetOf<FileTranslationTab>(*page);
        QVERIFY(!configPanel(tab)->isVisible());
        configToggle(tab)->click();
        QVERIFY(configPanel(tab)->isVisible());
        FileOutputConfigPanel *panel = configPanel(tab);
        QVERIFY(!panel->isStacked());
        // A page of 480 leaves the panel under 520 wide, so it stacks; back at 1200 it returns to
        // side by side.
        page->resize(480, 800);
        settleTranslationEvents();
        QVERIFY(panel->width() < 520);
        QVERIFY(panel->isStacked());
        page->resize(1200, 800);
        settleTranslationEvents();
        QVERIFY(!panel->isStacked());
        // The page is wide again, so only the text scale can cause stacking now: 1.3 stacks and
        // 1.2 does not, which puts the limit between the two.
        panel->setTextScaleFactor(1.3);
        QVERIFY(panel->isStacked());
        panel->setTextScaleFactor(1.2);
        QVERIFY(!panel->isStacked());

        const QString defaultText = QStringLiteral("默认（translated/ 子目录）");
        // Compares the fullText property and not the text drawn on the button.
        QCOMPARE(panel->outputDirField()->property("fullText").toString(), defaultText);
        QVERIFY(!defaultDirButton(panel)->isVisible());
        platform.filePicker->answers.push_back({QStringLiteral("/srv/out")});
        panel->outputDirField()->click();
        // The folder arrives through the asynchronous dialog and has to be waited for, whereas the
        // reset below takes effect within the click and is checked directly.
        QTRY_COMPARE(container.read(fileTranslationProvider).outputConfig.outputDir, QStringLiteral("/srv/out"));
        QCOMPARE(platform.filePicker->folderRequests.at(0).title, QStringLiteral("选择输出目录"));
        QCOMPARE(panel->outputDirField()->property("fullText").toString(), QStringLiteral("/srv/out"));
        QVERIFY(defaultDirButton(panel)->isVisible());
        // Going back to the default stores an empty path. The field then shows the default text
        // again, so the text itself never becomes part of the configuration.
        defaultDirButton(panel)->click();
        QVERIFY(container.read(fileTranslationProvider).outputConfig.outputDir.isEmpty());
        QCOMPARE(panel->outputDirField()->property("fullText").toString(), defaultText);

        // One click turns the option on, so it starts off. Layout preservation must still be on,
        // which shows that the two settings do not affect each other.
        translateCodeSwitch(panel)->click();
        QVERIFY(container.read(fileTranslationProvider).outputConfig.translateCodeBlocks);
        QVERIFY(container.read(fileTranslationProvider).outputConfig.preserveLayout);
    }
};

class TestSubtitleTranslationTab final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }

    // Only the last extension is replaced: "a.b.srt" keeps its inner dot and becomes
    // "a.b_translated.srt". Capitals in the extension are recognised and come out in lower case,
    // and with no file loaded a general name is used.
    void exportNames_data()
    {
        QTest::addColumn<std::optional<QString>>("loaded");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("subtitle_translated.srt");
        QTest::newRow("two dots") << std::optional<QString>(QStringLiteral("a.b.srt"))
                                  << QStringLiteral("a.b_translated.srt");
        QTest::newRow("capitals") << std::optional<QString>(QStringLiteral("X.SRT"))
                                  << QStringLiteral("X_translated.srt");
    }
    void exportNames()
    {
        QFETCH(std::optional<QString>, loaded);
        QFETCH(QString, suggested);
        QCOMPARE(SubtitleTranslationTab::exportFileName(loaded), suggested);
    }

    void dropsLoadOnlyTheFirstSrtFile()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        QTemporaryDir dir;
        // The three files hold 2, 3 and 5 cues, so the row count alone tells which one was loaded.
        // notes.txt contains valid subtitles, so its refusal can only come from its name.
        const QString text = writeTranslationFixture(dir, QStringLiteral("notes.txt"), tabSrtOf(2).toUtf8());
        const QString upper = writeTranslationFixture(dir, QStringLiteral("X.SRT"), tabSrtOf(3).toUtf8());
        const QString second = writeTranslationFixture(dir, QStringLiteral("b.srt"), tabSrtOf(5).toUtf8());
        auto page = openPageAtTab(container, 2);
        auto *tab = tabWidgetOf<SubtitleTranslationTab>(*page);
        QVERIFY(tab);
        dropFilesOnTab(tab->dropZone(), {text});
        settleTranslationEvents();
        QCOMPARE(lastTabMessage(container), QStringLiteral("当前仅支持 .srt 格式字幕文件"));
        QVERIFY(tab->dropZone()->isVisible());
        QVERIFY(!container.read(subtitleTranslationProvider).hasEntries());

        // Two valid files in one drop: the first is taken and the second ignored, so the model
        // must end with 3 rows and not 5 or 8.
        dropFilesOnTab(tab->dropZone(), {upper, second});
        // The file is read asynchronously, so entries appear some time after the drop event has
        // returned.
        QTRY_VERIFY(container.read(subtitleTranslationProvider).hasEntries());
        settleTranslationEvents();
        QCOMPARE(container.read(subtitleTranslationProvider).loadedFileName,
                 std::optional<QString>(QStringLiteral("X.SRT")));
        QVERIFY(!tab->dropZone()->isVisible());
        QVERIFY(cueList(tab)->isVisible());
        QCOMPARE(tab->cueModel()->rowCount(), 3);
        QVERIFY(fileLabel(tab)->text().endsWith(QStringLiteral(" · 3 条")));
        QVERIFY(tab->reselectButton()->isVisible());
        QCOMPARE(tab->startButton()->text(), QStringLiteral("开始翻译"));
        // Export stays hidden while nothing has been translated yet.
        QVERIFY(!exportButton(tab)->isVisible());
        tab->reselectButton()->click();
        settleTranslationEvents();
        QVERIFY(tab->dropZone()->isVisible());
    }

    void liteRunShowsTheErrorBandAndTranslatesNothing()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        QTemporaryDir dir;
        const QString path = writeTranslationFixture(dir, QStringLiteral("a.srt"), tabSrtOf(2).toUtf8());
        // Loading through the notifier and waiting for it means the page opens with its entries
        // already there, and the click below has something to translate.
        waitForTask(container.notifier(subtitleTranslationProvider).loadSrtFile(path, QStringLiteral("a.srt")));
        auto page = openPageAtTab(container, 2);
        auto *tab = tabWidgetOf<SubtitleTranslationTab>(*page);
        QVERIFY(!tab->errorBar()->isVisible());
        tab->startButton()->click();
        QTRY_VERIFY(tab->errorBar()->isVisible());
        QVERIFY(tab->errorBar()->label()->text().startsWith(QStringLiteral("翻译失败: ")));
        QVERIFY(!tab->progressBar()->isVisible());
        // The failed run must leave the loaded cues untranslated, not mark them as done with
        // missing text.
        for (const SubtitleEntry &entry : container.read(subtitleTranslationProvider).entries)
            QVERIFY(!entry.isTranslated);
        // The next load clears the band.
        waitForTask(container.notifier(subtitleTranslationProvider).loadSrtFile(path, QStringLiteral("a.srt")));
        settleTranslationEvents();
        QVERIFY(!tab->errorBar()->isVisible());
    }

    // Runs the whole path with a working service: load, translate, export. The source name has two
    // dots, so the name rule from the data rows is also checked where the dialog receives it.
    void translatedCuesExportExactly()
    {
        FakePlatform platform;
        FakeTranslationService fake;
        ProviderContainer container(loggedOutOverrides({fake.override()}));
        QTemporaryDir dir;
        const QString path = writeTranslationFixture(dir, QStringLiteral("a.b.srt"), tabSrtOf(3).toUtf8());
        waitForTask(container.notifier(subtitleTranslationProvider).loadSrtFile(path, QStringLiteral("a.b.srt")));
        auto page = openPageAtTab(container, 2);
        auto *tab = tabWidgetOf<SubtitleTranslationTab>(*page);
        tab->startButton()->click();
        QTRY_VERIFY(container.read(subtitleTranslationProvider).isAllTranslated());
        settleTranslationEvents();
        QVERIFY(exportButton(tab)->isVisible());
        // The start button changes its text once all cues are translated, so a second run is
        // offered as a repeat.
        QCOMPARE(tab->startButton()->text(), QStringLiteral("重新翻译"));
        // The list draws from the model, so the finished state has to be in the model's entries as
        // well as in the provider.
        QVERIFY(tab->cueModel()->index(0).data(SubtitleCueModel::EntryRole).value<SubtitleEntry>().isTranslated);
        const QString target = dir.filePath(QStringLiteral("out.srt"));
        platform.filePicker->answers.push_back({target});
        exportButton(tab)->click();
        QTRY_COMPARE(lastTabMessage(container), QStringLiteral("已导出：") + target);
        QCOMPARE(platform.filePicker->saveRequests.at(0).suggestedName, QStringLiteral("a.b_translated.srt"));
        QCOMPARE(platform.filePicker->saveRequests.at(0).title, QStringLiteral("导出译文字幕"));
        // Compares the file with what the state itself produces, byte for byte. This proves that
        // the export changes nothing on the way; it does not check the subtitle format as such.
        QCOMPARE(readTabOutput(target), container.read(subtitleTranslationProvider).toSrtContent().toUtf8());
    }
};

class TestLanguageDetectTab final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }

    // Typing, pasting and clearing must each change the field and the provider together, and the
    // clear button follows whether there is text.
    void clearAndPasteGoThroughTheState()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        auto page = openPageAtTab(container, 3);
        auto *tab = tabWidgetOf<LanguageDetectTab>(*page);
        QVERIFY(tab);
        QVERIFY(!tab->clearButton()->isVisible());
        // Real key events are sent, so the path from the field to the state is tested and not just
        // the setter.
        QTest::keyClicks(tab->input(), QStringLiteral("a"));
        QVERIFY(tab->clearButton()->isVisible());
        QCOMPARE(container.read(languageDetectProvider).inputText, QStringLiteral("a"));

        // Paste replaces the whole field, even with a part selected.
        tab->input()->setPlainText(QStringLiteral("keep this"));
        tab->input()->selectAll();
        // Selects the first four characters, "keep". A paste that replaced only the selection
        // would leave " this" behind the new text, and the comparison below would fail.
        QTextCursor cursor = tab->input()->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        tab->input()->setTextCursor(cursor);
        platform.clipboard->currentText = QStringLiteral("Bonjour tout le monde");
        pasteButton(tab)->click();
        QCOMPARE(tab->input()->toPlainText(), QStringLiteral("Bonjour tout le monde"));
        QCOMPARE(container.read(languageDetectProvider).inputText, QStringLiteral("Bonjour tout le monde"));
        // An empty clipboard must not wipe the field: the second paste leaves the earlier text in
        // place.
        platform.clipboard->currentText.clear();
        pasteButton(tab)->click();
        QCOMPARE(tab->input()->toPlainText(), QStringLiteral("Bonjour tout le monde"));

        tab->clearButton()->click();
        QVERIFY(tab->input()->toPlainText().isEmpty());
        QVERIFY(container.read(languageDetectProvider).inputText.isEmpty());
        QVERIFY(!tab->clearButton()->isVisible());
    }

    void liteDetectionShowsTheErrorBox()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOutOverrides());
        // Set before the page opens, so the check on the field shows text going from the state to
        // the widget, the reverse of typing.
        container.notifier(languageDetectProvider).setInputText(QStringLiteral("Guten Morgen"));
        auto page = openPageAtTab(container, 3);
        auto *tab = tabWidgetOf<LanguageDetectTab>(*page);
        QCOMPARE(tab->input()->toPlainText(), QStringLiteral("Guten Morgen"));
        detectButton(tab)->click();
        QTRY_VERIFY(tab->errorBar()->isVisible());
        QVERIFY(tab->errorBar()->label()->text().startsWith(QStringLiteral("检测失败: ")));
        QVERIFY(detectButton(tab)->isEnabled());
        // No result exists after the failure, so the placeholder is still there along with the
        // error box.
        QVERIFY(tab->findChild<QLabel *>(MCPDebugKeys::translationDetectPlaceholder()));
    }

    // The bar counts in thousandths, so 0.973 fills 973 and reads "97.3%". For 1.2 the top label
    // shows the raw "120.0%", while the bar is held at 100.0% and 1000. NaN gives empty texts and
    // an empty bar, as it has no usable number to show.
    void confidences_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("fill");
        // clang-format off
        QTest::newRow("half") << 0.5 << "50.0%" << "50.0%" << 500;
        QTest::newRow("rounded") << 0.973 << "97.3%" << "97.3%" << 973;
        QTest::newRow("above one") << 1.2 << "120.0%" << "100.0%" << 1000;
        QTest::newRow("not a number") << qQNaN() << "" << "" << 0;
        // clang-format on
    }
    void confidences()
    {
        QFETCH(double, confidence);
        QFETCH(QString, top);
        QFETCH(QString, bar);
        QFETCH(int, fill);
        FakePlatform platform;
        FakeTranslationService fake;
        // The confidence is captured by value because the fake calls this later, when the detect
        // button has been clicked.
        fake.client->detectAnswer = [confidence](const translationpb::DetectLanguageRequest &) {
            return detectionWithTop(confidence);
        };
        ProviderContainer container(loggedOutOverrides({fake.override()}));
        container.notifier(languageDetectProvider).setInputText(QStringLiteral("Bonjour"));
        auto page = openPageAtTab(container, 3);
        auto *tab = tabWidgetOf<LanguageDetectTab>(*page);
        detectButton(tab)->click();
        // The label is created only with a result, so its presence marks the end of the detection;
        // reading it any earlier would go through a null pointer.
        QTRY_VERIFY(tab->findChild<QLabel *>(MCPDebugKeys::translationDetectTopConfidence()));
        settleTranslationEvents();
        QCOMPARE(tab->findChild<QLabel *>(MCPDebugKeys::translationDetectTopConfidence())->text(), top);
        // One bar for each detected language, in the order of the answer: index 0 has the varying
        // confidence and index 1 the fixed 0.05.
        const QList<QWidget *> bars = tab->findChildren<QWidget *>(MCPDebugKeys::translationDetectBar());
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.at(0)->findChild<QLabel *>(MCPDebugKeys::translationDetectBarValue())->text(), bar);
        QCOMPARE(bars.at(0)->findChild<QProgressBar *>()->value(), fill);
        // The second bar must read 5.0% in every row, so an odd top value cannot change how the
        // others are drawn.
        QCOMPARE(bars.at(1)->findChild<QLabel *>(MCPDebugKeys::translationDetectBarValue())->text(),
                 QStringLiteral("5.0%"));
    }

    void goTranslateSetsTheSourceAndTabsKeepTheirState()
    {
        FakePlatform platform;
        FakeTranslationService fake;
        fake.client->detectAnswer = [](const translationpb::DetectLanguageRequest &) { return detectionWithTop(0.9); };
        ProviderContainer container(loggedOutOverrides({fake.override()}));
        auto page = openPageAtTab(container, 3);
        auto *tab = tabWidgetOf<LanguageDetectTab>(*page);
        QTest::keyClicks(tab->input(), QStringLiteral("Bonjour"));
        detectButton(tab)->click();
        QTRY_VERIFY(tab->findChild<QPushButton *>(MCPDebugKeys::translationDetectGoTranslate()));
        tab->findChild<QPushButton *>(MCPDebugKeys::translationDetectGoTranslate())->click();
        // The code of the top language, "fr", becomes the source language of the text translation,
        // not its display name.
        QCOMPARE(container.read(textTranslationProvider).sourceLanguage, QStringLiteral("fr"));
        // The button sets the language but does not switch tabs itself; the page is still on the
        // detection tab.
        QCOMPARE(page->currentTab(), 3);

        page->selectTab(0);
        settleTranslationEvents();
        page->selectTab(3);
        settleTranslationEvents();
        // The tab is fetched again after switching away and back, so the test does not depend on
        // the page keeping the same widget.
        tab = tabWidgetOf<LanguageDetectTab>(*page);
        QCOMPARE(tab->input()->toPlainText(), QStringLiteral("Bonjour"));
        // Input and result must both return without another detection, so they have to outlast the
        // switch between tabs.
        QVERIFY(tab->findChild<QLabel *>(MCPDebugKeys::translationDetectTopName()));
        QCOMPARE(tab->findChild<QLabel *>(MCPDebugKeys::translationDetectTopName())->text(), QStringLiteral("法语"));
    }
};

class TestTranslationTabScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data() { Screens::addLanguageAndThemeRows(); }

    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Applied for each row and not once for the class, because the theme differs from row to
        // row.
        Screens::applyLook(dark);
        FakePlatform platform;
        FakeTranslationService fake;
        fake.client->batchAnswer = [](const translationpb::TranslateBatchRequest &request) {
            QStringList out;
            for (int i = 0; i < request.texts_size(); ++i)
                out << (i == 0 ? QStringLiteral("这是第一句很长的译文，用来检查换行是否正常显示在卡片之内。")
                               : QStringLiteral("第 %1 行").arg(i + 1));
            return batchAnswerOf(out);
        };
        fake.client->detectAnswer = [](const translationpb::DetectLanguageRequest &) {
            return detectionWithTop(0.973);
        };
        // The language rows bring their own overrides, so the fake service and the logged-out
        // state are added to that list here.
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(fake.override());
        overrides.push_back(isLoggedInProvider.overrideWithValue(false));
        ProviderContainer container(std::move(overrides));
        QTemporaryDir dir;
        // Language and theme go into the file names, so no row overwrites the pictures of another.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());

        auto &files = container.notifier(fileTranslationProvider);
        files.addFiles({{"md", "quarterly_report_with_a_long_name.md", "/d/q.md"},
                        {"json", "strings.json", "/d/s.json"},
                        {"txt", "notes.txt", "/d/n.txt"}});
        // The task is kept and not awaited, because the run cannot finish before its streams do.
        // The first stream is used below without a wait, so it has to be open by the time this
        // call returns.
        auto run = files.translateAll();
        translationpb::TranslateFileProgress chunk;
        chunk.set_translated_text("# 季度报告\n\n收入增长 12%。");
        chunk.set_done(true);
        fake.client->fileStreams.at(0)->add(chunk);
        fake.client->fileStreams.at(0)->close();
        // Files are translated one after another: the second stream appears only when the first
        // has ended.
        QTRY_COMPARE(fake.client->fileStreams.size(), 2);
        fake.client->fileStreams.at(1)->add(errorAnswer<translationpb::TranslateFileProgress>());
        // The third stream is left open on purpose, so the picture has one finished, one failed
        // and one running file.
        QTRY_COMPARE(fake.client->fileStreams.size(), 3);
        {
            auto page = openPageAtTab(container, 1, 1100, 720);
            auto *tab = tabWidgetOf<FileTranslationTab>(*page);
            configToggle(tab)->click();
            expandButton(tab->cards().at(0))->click();
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_file_tab_%1.png").arg(suffix)));
            // Has to come before the wait: with this stream still open the run would never end.
            fake.client->fileStreams.at(2)->close();
            waitForTask(std::move(run));
            // Clearing the queue brings the drop zone back for the second picture of the same
            // page.
            files.clearAll();
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_file_drop_%1.png").arg(suffix)));
        }
        const QString srt = writeTranslationFixture(dir, QStringLiteral("episode_01.srt"), tabSrtOf(4).toUtf8());
        waitForTask(container.notifier(subtitleTranslationProvider).loadSrtFile(srt, QStringLiteral("episode_01.srt")));
        // Translation is finished before the page opens, so the picture shows translated cues and
        // not a run in progress.
        waitForTask(container.notifier(subtitleTranslationProvider).translateAll());
        {
            auto page = openPageAtTab(container, 2, 1100, 720);
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_subtitle_tab_%1.png").arg(suffix)));
        }
        container.notifier(languageDetectProvider)
            .setInputText(QStringLiteral("Bonjour tout le monde, comment ça va ?"));
        // The result is already in the state when the page opens, so one detection serves both the
        // wide and the narrow picture.
        waitForTask(container.notifier(languageDetectProvider).detect());
        {
            auto page = openPageAtTab(container, 3, 1100, 720);
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_detect_results_%1.png").arg(suffix)));
            // At 560 wide the same results have to fit a narrow layout; settling first lets the
            // resize take effect before the picture is taken.
            page->resize(560, 760);
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_detect_narrow_%1.png").arg(suffix)));
        }
    }
};

// The moc file included after these lines is needed because the Q_OBJECT classes are defined in a
// .cpp file and not in a header.
APP_TEST(TestFileTranslationTab)
APP_TEST(TestSubtitleTranslationTab)
APP_TEST(TestLanguageDetectTab)
APP_TEST(TestTranslationTabScreens)
#include "test_translation_tabs.moc"
