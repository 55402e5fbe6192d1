/*
 * Shows the licences, version scope and log settings pages on their own and checks texts, layout
 * at given widths and the effect of log actions on disk. SubpageHost supplies a window, a
 * navigator and two nested provider containers; LogFolder supplies a running log service over a
 * temporary folder. Log page tests create LogFolder first, since the host's override holds a
 * pointer to its service, write any files they need, then build the page and wait for its content
 * view before touching controls. Results are read from the widgets, the service, the preferences
 * file and the logs folder.
 */
#include "core/debug/keys/settings.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/settings/presentation/providers/log_settings_providers.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/settings/ui/pages/log_settings_page.h"
#include "features/settings/ui/pages/version_scope/version_scope_page.h"

#include "features/settings/settings_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

namespace {

// Replaces the content of path, whose folder must exist already. The file is closed when the
// function returns, so a page built next can read all the bytes. A failed open marks the test
// failed but ends this helper alone.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A page pushed on its own navigator in a window of the given width.
struct SubpageHost
{
    // root takes the test's overrides and scope, its child, those for the language tag, so pages
    // given scope see both.
    SubpageHost(std::vector<Override> overrides, int width, const QString &tag = QStringLiteral("zh_CN"))
        : root(std::move(overrides))
        , scope(Screens::languageOverrides(tag), &root)
    {
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        window.resize(width, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
    }
    void show(QWidget *page)
    {
        navigator->setRoot(page);
        window.show();
    }
    QString t(const QString &key, const TrArgs &args = {}) { return i18n::tr(&scope, key, {}, args); }

    // Order matters: scope is built with a pointer to root, and members are destroyed in reverse,
    // so window and the page in it go before the subscription and the containers the page works
    // with.
    ProviderContainer root;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;
    QWidget window;
    Navigator *navigator = nullptr;
};

// The log service over a temporary data folder and its own settings file.
struct LogFolder
{
    // Preferences are set before initialize, which is waited for, so tests start from a ready
    // service. With withFolder false the service gets no data folder, while the preferences file
    // still lies in tmp.
    LogFolder(bool withFolder = true)
    {
        service.setPreferences(std::make_unique<QSettingsLogPreferences>(
            std::make_unique<QSettings>(tmp.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)));
        waitForTask(service.initialize(withFolder ? std::optional<QString>(tmp.path()) : std::nullopt));
    }
    // The body runs before members are destroyed, so the flush still has its folder. service is
    // declared after tmp and is therefore destroyed first.
    ~LogFolder() { service.flush(); }
    // Tests write here straight after construction without making the folder, so they count on
    // initialize having created it.
    QString logs() const { return tmp.filePath(QStringLiteral("logs")); }

    QTemporaryDir tmp;
    AppLogService service;
};

} // namespace

class TestSettingsSubpages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SettingsHarness::closeDialogs(); }
    void licencesListEveryBundledText();
    void scopeCardsCarryTheirKeys();
    void scopeDataPath_data();
    void scopeDataPath();
    void scopeLayoutFollowsTheWidth();
    void logSizes_data();
    void logSizes();
    void logRetentionIsStoredAndMirrored();
    void logClearCancelledDeletesNothing();
    void logClearConfirmedDeletesTheLogs();
    void logPreviewStartsWithTheNewestLines();
    void logPreviewKeepsLinesWhole();
    void logsWithoutAFolder();
    void logControlsDisabledWhileSaving();
};

void TestSettingsSubpages::licencesListEveryBundledText()
{
    SubpageHost host({}, 1000);
    auto *page = new OpenSourceLicensesPage(host.scope);
    host.show(page);
    QCOMPARE(page->title(), host.t(QStringLiteral("app.title")));
    // If the translation were missing, both sides of the comparison above could be the same empty
    // text or bare key; this rules that out.
    QVERIFY(!page->title().isEmpty() && page->title() != QStringLiteral("app.title"));
    const QList<BundledLicense> licenses = bundledLicenses();
    QVERIFY(licenses.size() >= 10);
    auto *list = page->findChild<QListWidget *>(MCPDebugKeys::licensesList());
    auto *text = page->findChild<QPlainTextEdit *>(MCPDebugKeys::licensesText());
    QCOMPARE(list->count(), licenses.size());
    QVERIFY(text->isReadOnly());
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    for (int i = 0; i < licenses.size(); ++i) {
        QVERIFY2(licenses[i].text.size() > 200, qPrintable(licenses[i].name));
        // Selecting a row has to swap the text at once: it opens with the licence's name and
        // closes with its complete text, so neither a stale nor a cut-off text passes.
        list->setCurrentRow(i);
        QVERIFY(text->toPlainText().startsWith(licenses[i].name));
        QVERIFY(text->toPlainText().endsWith(licenses[i].text));
    }
}

void TestSettingsSubpages::scopeCardsCarryTheirKeys()
{
    SubpageHost host({}, 1100);
    auto *page = new VersionScopeAndDataPage(host.scope, QStringLiteral("/data"));
    host.show(page);
    for (const char *key :
         {MCPDebugKeys::text::versionScopeVariantCard, "version_scope_core_card", "version_scope_remote_card",
          "version_scope_processing_card", "version_scope_processing_local",
          MCPDebugKeys::text::versionScopeProcessingLan, "version_scope_processing_dht",
          "version_scope_processing_cloud", "version_scope_experimental_card", "version_scope_dht_notice",
          "version_scope_mcp_notice", "version_scope_known_limits_card", "version_scope_data_card",
          "version_scope_app_data_path", "version_scope_output_path"})
        QVERIFY2(page->findChild<QWidget *>(QString::fromLatin1(key)), key);
    // Every line is a translated text, never a bare key.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        QVERIFY2(!label->text().startsWith(QStringLiteral("settings.")), qPrintable(label->text()));
    }
    // The output location is a translated description here, not a path derived from /data.
    QCOMPARE(page->findChild<QLabel *>(MCPDebugKeys::versionScopeOutputPathValue())->text(),
             host.t(QStringLiteral("settings.scope.data.output_location.value")));
}

void TestSettingsSubpages::scopeDataPath_data()
{
    // given tells an absent path from one of blanks, and an empty shown stands for the translated
    // unavailable text. Blanks and line breaks at the ends are cut, so the first row's path is
    // shown as /home/a/Data.
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("blanks around") << true << "  /home/a/Data \n" << "/home/a/Data";
    QTest::newRow("only blanks") << true << "   " << QString();
    QTest::newRow("none") << false << QString() << QString();
    // clang-format on
}

void TestSettingsSubpages::scopeDataPath()
{
    QFETCH(bool, given);
    QFETCH(QString, path);
    QFETCH(QString, shown);
    SubpageHost host({}, 800);
    auto *page = new VersionScopeAndDataPage(host.scope, given ? std::optional<QString>(path) : std::nullopt);
    host.show(page);
    const QString expected = shown.isEmpty() ? host.t(QStringLiteral("settings.scope.data.path.unavailable")) : shown;
    auto *value = page->findChild<QLabel *>(MCPDebugKeys::versionScopeAppDataPathValue());
    QCOMPARE(value->text(), expected);
    QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void TestSettingsSubpages::scopeLayoutFollowsTheWidth()
{
    SubpageHost host({}, 1200);
    auto *page = new VersionScopeAndDataPage(host.scope, QStringLiteral("/data"));
    host.show(page);
    // The widths 1200, 700 and 420 stand for three layouts: cards side by side, cards stacked with
    // the chips still beside their header, and chips moved under it. The switches lie between
    // these widths, and the waits allow for layout after a resize.
    QTRY_VERIFY(page->cardsSideBySide());
    QVERIFY(!page->chipsUnderHeader());
    host.window.resize(700, 900);
    QTRY_VERIFY(!page->cardsSideBySide());
    QVERIFY(!page->chipsUnderHeader());
    host.window.resize(420, 900);
    QTRY_VERIFY(page->chipsUnderHeader());
    auto *chip = page->findChild<QWidget *>(MCPDebugKeys::versionScopeProcessingLan())
                     ->findChild<QLabel *>(MCPDebugKeys::versionScopeStateChip());
    QTRY_VERIFY(chip->geometry().top() > 20);
}

void TestSettingsSubpages::logSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Units step at 1024: 1023 stays in plain bytes and 1536 / 1024 gives 1.5 KB. There is no step
    // to GB, so 2147483648 / 1048576 reads 2048.0 MB; that value exceeds a 32-bit int, hence
    // qint64.
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("10 MiB") << qint64(10485760) << "10.0 MB";
    QTest::newRow("2 GiB") << qint64(2147483648) << "2048.0 MB";
}

void TestSettingsSubpages::logSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes, LogSettingsPage::sizeStyle), text);
}

void TestSettingsSubpages::logRetentionIsStoredAndMirrored()
{
    LogFolder logs;
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    auto *retention = page->findChild<QComboBox *>(MCPDebugKeys::logSettingsRetention());
    const int index = retention->findData(30);
    QVERIFY(index >= 0);
    // The signal is sent without changing the combo's index, so the 30 shown at the end has to
    // come from the saved setting and not from the click.
    Q_EMIT retention->activated(index);
    QTRY_VERIFY(!page->isSaving());
    // The value has to land in three places: the live configuration, the preferences file and the
    // logging.json mirror in the logs folder.
    QCOMPARE(logs.service.config().retentionDays, 30);
    QSettings stored(logs.tmp.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("logging.retention_days")).toInt(), 30);
    QFile mirror(QDir(logs.logs()).filePath(QStringLiteral("logging.json")));
    QVERIFY(mirror.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(mirror.readAll()).object();
    QCOMPARE(json.value(QStringLiteral("retentionDays")).toInt(), 30);
    // Looked up again in case the save replaced the combo. The host's language is zh_CN by
    // default, hence the Chinese unit.
    retention = page->findChild<QComboBox *>(MCPDebugKeys::logSettingsRetention());
    QCOMPARE(retention->currentText(), QStringLiteral("30 天"));

    auto *level = page->findChild<QComboBox *>(MCPDebugKeys::logSettingsLevel());
    // The level is shown in capitals but stored in lower case: WARNING becomes warning.
    Q_EMIT level->activated(level->findText(QStringLiteral("WARNING")));
    QTRY_VERIFY(!page->isSaving());
    QCOMPARE(QSettings(logs.tmp.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)
                 .value(QStringLiteral("logging.level"))
                 .toString(),
             QStringLiteral("warning"));
    QCOMPARE(page->findChild<QComboBox *>(MCPDebugKeys::logSettingsLevel())->currentText(), QStringLiteral("WARNING"));
}

void TestSettingsSubpages::logClearCancelledDeletesNothing()
{
    LogFolder logs;
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("daskel.log")), "line\n");
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    page->findChild<QPushButton *>(MCPDebugKeys::logSettingsClear())->click();
    QTRY_VERIFY(SettingsHarness::dialogButton(QStringLiteral("log_settings_clear_cancel")));
    // Watch for a new snapshot: the usage line would be rewritten.
    auto *usage = page->findChild<QLabel *>(MCPDebugKeys::logSettingsUsage());
    usage->setText(QStringLiteral("marker"));
    SettingsHarness::dialogButton(QStringLiteral("log_settings_clear_cancel"))->click();
    QTRY_VERIFY(!SettingsHarness::openDialog());
    QCoreApplication::processEvents();
    // Gives a deletion started by mistake the chance to finish and refresh the page, so the two
    // checks below do not pass merely by being early.
    logs.service.flush();
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(QDir(logs.logs()).filePath(QStringLiteral("daskel.log"))));
    QCOMPARE(usage->text(), QStringLiteral("marker"));
}

void TestSettingsSubpages::logClearConfirmedDeletesTheLogs()
{
    LogFolder logs;
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("daskel.log")), "line\n");
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("daskel.1.log")), "older\n");
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("notes.txt")), "keep\n");
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    page->findChild<QPushButton *>(MCPDebugKeys::logSettingsClear())->click();
    QTRY_VERIFY(SettingsHarness::dialogButton(QStringLiteral("log_settings_clear_confirm")));
    SettingsHarness::dialogButton(QStringLiteral("log_settings_clear_confirm"))->click();
    const QString zero = host.t(QStringLiteral("settings.logs.files_value"), {{QStringLiteral("count"), 0}});
    // The usage line ending in a count of 0 shows that the page has taken a new snapshot, after
    // which the disk is looked at.
    QTRY_VERIFY2(page->findChild<QLabel *>(MCPDebugKeys::logSettingsUsage())->text().endsWith(zero),
                 qPrintable(page->findChild<QLabel *>(MCPDebugKeys::logSettingsUsage())->text()));
    QVERIFY(QDir(logs.logs()).entryList({QStringLiteral("*.log")}, QDir::Files).isEmpty());
    QVERIFY(QFile::exists(QDir(logs.logs()).filePath(QStringLiteral("notes.txt"))));
}

void TestSettingsSubpages::logPreviewStartsWithTheNewestLines()
{
    LogFolder logs;
    QByteArray lines;
    // 400 short lines overflow the box, which the scroll check needs. They come to 10 × 8 + 90 × 9
    // + 300 × 10 = 3890 bytes.
    for (int i = 0; i < 400; ++i)
        lines += "entry " + QByteArray::number(i) + "\n";
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("daskel.log")), lines);
    // Fills the folder up to the next multiple of 1536 bytes: 3890 % 1536 = 818, so 718 bytes are
    // added and the sum is 4608, exactly 4.5 KB. The usage text then does not hang on rounding.
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("extra.log")), QByteArray(1536 - lines.size() % 1536, 'x'));
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    auto *preview = page->findChild<QPlainTextEdit *>(MCPDebugKeys::logSettingsPreview());
    QTRY_VERIFY(preview->isVisible());
    QVERIFY(preview->toPlainText().startsWith(QStringLiteral("=== daskel.log ===")));
    QVERIFY(preview->isReadOnly());
    QCOMPARE(preview->font().family(), QStringLiteral("monospace"));
    QScrollBar *bar = preview->verticalScrollBar();
    // A scroll range above 0 is needed first, or a bar at its maximum would say nothing about
    // jumping to the newest lines.
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(page->cardsSideBySide());
    const qint64 total = lines.size() + 1536 - lines.size() % 1536;
    QVERIFY(page->findChild<QLabel *>(MCPDebugKeys::logSettingsUsage())
                ->text()
                .contains(formatBytes(total, LogSettingsPage::sizeStyle)));
}

// A last line wider than the box leaves every line shown from its start.
void TestSettingsSubpages::logPreviewKeepsLinesWhole()
{
    LogFolder logs;
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += "entry " + QByteArray::number(i) + "\n";
    // This line has 405 characters without a line break, so a view that jumped to its end would be
    // scrolled to the right.
    lines += "last " + QByteArray(400, 'x') + "\n";
    writeFile(QDir(logs.logs()).filePath(QStringLiteral("daskel.log")), lines);
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    auto *preview = page->findChild<QPlainTextEdit *>(MCPDebugKeys::logSettingsPreview());
    QTRY_VERIFY(preview->isVisible());
    QScrollBar *vertical = preview->verticalScrollBar();
    QTRY_COMPARE(vertical->value(), vertical->maximum());
    // A range above 0 proves that the line is not wrapped and does not fit, so the value 0 below
    // is a real result.
    QVERIFY(preview->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(preview->horizontalScrollBar()->value(), 0);
}

void TestSettingsSubpages::logsWithoutAFolder()
{
    // Initialised without a data folder, the service has nothing to list, yet the page still
    // reaches its content view: directory text unavailable, usage 0 B and 0 files, and the empty
    // notice in view.
    LogFolder logs(false);
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 800);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    QVERIFY(!page->cardsSideBySide());
    QCOMPARE(page->findChild<QLabel *>(MCPDebugKeys::logSettingsDirectory())->text(),
             host.t(QStringLiteral("settings.logs.unavailable")));
    const QString usage = page->findChild<QLabel *>(MCPDebugKeys::logSettingsUsage())->text();
    QVERIFY2(usage.contains(QStringLiteral(": 0 B · ")), qPrintable(usage));
    QVERIFY(usage.endsWith(host.t(QStringLiteral("settings.logs.files_value"), {{QStringLiteral("count"), 0}})));
    auto *empty = page->findChild<QLabel *>(MCPDebugKeys::logSettingsEmpty());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), host.t(QStringLiteral("settings.logs.empty")));
}

void TestSettingsSubpages::logControlsDisabledWhileSaving()
{
    LogFolder logs;
    SubpageHost host({appLogServiceProvider.overrideWithValue(&logs.service)}, 1100);
    auto *page = new LogSettingsPage(host.scope);
    host.show(page);
    QTRY_COMPARE(page->view(), LogSettingsPage::View::content);
    auto *size = page->findChild<QComboBox *>(MCPDebugKeys::logSettingsMaxSize());
    auto *enabled = page->findChild<ToggleSwitch *>(MCPDebugKeys::logSettingsEnabled());
    QVERIFY(size->isEnabled() && enabled->isEnabled());
    // Held in a variable, the task lets the test look at the page between the start and the end of
    // the save.
    QCoro::Task<> save = page->update(logs.service.config().copyWith({.maxFileSizeMb = 20}));
    // The save is under way: its first step ran before the first wait.
    QVERIFY(page->isSaving());
    for (const char *key : {MCPDebugKeys::text::logSettingsLevel, MCPDebugKeys::text::logSettingsMaxSize,
                            "log_settings_file_count", MCPDebugKeys::text::logSettingsRetention})
        QVERIFY2(!page->findChild<QComboBox *>(QString::fromLatin1(key))->isEnabled(), key);
    QVERIFY(!enabled->isEnabled());
    // Clearing is not tied to the saving state, so its button stays usable.
    QVERIFY(page->findChild<QPushButton *>(MCPDebugKeys::logSettingsClear())->isEnabled());
    waitForTask(std::move(save));
    QVERIFY(!page->isSaving());
    // The same pointers are used as before the save, so the page has to refresh these controls in
    // place; size then shows the new 20 MB.
    QVERIFY(size->isEnabled() && enabled->isEnabled());
    QCOMPARE(size->currentText(), QStringLiteral("20 MB"));
}

APP_TEST(TestSettingsSubpages)
#include "test_settings_subpages.moc"
