/*
 * Follows log lines and settings through the logging service: preferences are loaded, a level
 * filter is applied, and lines go to a file and a console sink, with a JSON mirror of the settings
 * beside the file. Log and TaggedLogger reach the shared AppLogService::instance, so init gives
 * each case a new folder and initialize points the shared service at it. Lines are queued for a
 * writer, so a test must flush before it reads the file. Cases about failed set-up, a missing
 * folder or a failed store use a service of their own and leave the shared one alone.
 */
#include "core/log/app_log_service.h"

#include "core/log/log.h"
#include "core/log/log_preferences.h"
#include "core/log/rotating_file_log_output.h"
#include "log_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <stdexcept>

namespace {

// Compared as an exact string, so the order of the keys and the absence of spaces are part of what
// is checked.
const QString defaultMirror =
    QStringLiteral(R"({"enabled":true,"level":"info","maxFileSizeMb":10,"retainedFiles":5,"retentionDays":14})");
// The date takes 10 characters, the space 1 and the time with milliseconds 12, which gives the 23
// characters cut off as the time further down.
const QString timestamp = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

} // namespace

class TestAppLogService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void levelFromName_data();
    void levelFromName();
    void copyWithReplacesOnlyGivenFields();
    void initializeWritesMirrorAndPrunes();
    void lineLayoutInFileAndConsole();
    void errorTypeAndStackTraceLines();
    void levelFilter();
    void storedSettingsAreRead_data();
    void storedSettingsAreRead();
    void loweringRetainedFilesPrunesAtOnce();
    void setUpFailureIsNotFatal();
    void snapshotWithoutFolderIsEmpty();
    void snapshotAndClearThroughTheService();
    void storeFailureReachesUpdateConfig();

private:
    QString logs() const { return m_tmp->filePath(QStringLiteral("logs")); }
    QString logFile(const QString &name) const { return QDir(logs()).filePath(name); }
    QString iniPath() const { return m_tmp->filePath(QStringLiteral("prefs.ini")); }
    // Each call opens the same INI path again, so a test can seed or inspect the stored keys
    // through a QSettings of its own.
    std::unique_ptr<LogPreferences> preferences() const
    {
        return std::make_unique<QSettingsLogPreferences>(std::make_unique<QSettings>(iniPath(), QSettings::IniFormat));
    }
    // Flushing first makes sure that queued lines are in the file. A missing file reads as empty
    // and so gives an empty list, and skipping empty parts drops the piece after the last newline.
    QStringList fileLines()
    {
        AppLogService::instance().flush();
        return QString::fromUtf8(readFile(logFile(QStringLiteral("daskel.log")))).split(u'\n', Qt::SkipEmptyParts);
    }
    // The preferences must be set before the service starts, because start-up reads them. The
    // console is emptied last so that tests count only lines they caused themselves.
    void initialize()
    {
        AppLogService &service = AppLogService::instance();
        service.setPreferences(preferences());
        waitForTask(service.initialize(m_tmp->path()));
        m_console.reset();
    }

    // Replacing or destroying this deletes the folder on disk. It is null until init has run, and
    // the path helpers above dereference it.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The sink shares ownership of the captured state, so the shared service can go on holding it
    // after this object is gone.
    ConsoleCapture m_console;
};

// Qt Test calls this before each test function and each data row. The flush comes first because
// assigning m_tmp deletes the previous folder, and lines may still be queued for it.
void TestAppLogService::init()
{
    AppLogService::instance().flush();
    m_tmp = std::make_unique<QTemporaryDir>();
    AppLogService::instance().output().setConsoleSink(m_console.sink());
    m_console.reset();
}

// Names are matched with regard to case, and a name that is not accepted reads as info. That
// includes fatal, which is not a level a user can set.
void TestAppLogService::levelFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<AppLogLevel>("level");
    QTest::newRow("trace") << QStringLiteral("trace") << AppLogLevel::trace;
    QTest::newRow("debug") << QStringLiteral("debug") << AppLogLevel::debug;
    QTest::newRow("info") << QStringLiteral("info") << AppLogLevel::info;
    QTest::newRow("warning") << QStringLiteral("warning") << AppLogLevel::warning;
    QTest::newRow("error") << QStringLiteral("error") << AppLogLevel::error;
    QTest::newRow("capitals") << QStringLiteral("ERROR") << AppLogLevel::info;
    QTest::newRow("fatal is not configurable") << QStringLiteral("fatal") << AppLogLevel::info;
    QTest::newRow("null") << QString() << AppLogLevel::info;
}

void TestAppLogService::levelFromName()
{
    QFETCH(QString, name);
    QFETCH(AppLogLevel, level);
    QCOMPARE(appLogLevelFromName(name), level);
    // Only rows that use a level's own name can make the round trip; ERROR reads as info, whose
    // name differs, and is left out.
    if (name == appLogLevelName(level))
        QCOMPARE(appLogLevelFromName(appLogLevelName(level)), level);
}

void TestAppLogService::copyWithReplacesOnlyGivenFields()
{
    // Fields not named in the patch keep their values: level and retainedFiles change, while 10
    // and 14 come from the defaults.
    const AppLogConfig config = AppLogConfig{}.copyWith({.level = AppLogLevel::error, .retainedFiles = 2});
    QCOMPARE(config, (AppLogConfig{.fileLoggingEnabled = true,
                                   .level = AppLogLevel::error,
                                   .maxFileSizeMb = 10,
                                   .retainedFiles = 2,
                                   .retentionDays = 14}));
    QCOMPARE(AppLogConfig{}.toMirrorJson(), defaultMirror);
}

void TestAppLogService::initializeWritesMirrorAndPrunes()
{
    // The files are laid out before start-up because pruning happens there. The default of 5
    // retained files counts daskel.log itself, leaving numbers 1 to 4, so daskel.7.log goes and
    // daskel.3.log stays.
    QVERIFY(QDir().mkpath(logs()));
    QVERIFY(writeFile(logFile(QStringLiteral("daskel.7.log")), "old"));
    QVERIFY(writeFile(logFile(QStringLiteral("daskel.3.log")), "kept"));
    QVERIFY(writeFile(logFile(QStringLiteral("logging.json")), "stale"));
    initialize();

    AppLogService &service = AppLogService::instance();
    QCOMPARE(service.logsFolder(), std::optional<QString>(logs()));
    QCOMPARE(service.config(), AppLogConfig{});
    QCOMPARE(QString::fromUtf8(readFile(logFile(QStringLiteral("logging.json")))), defaultMirror);
    // The stale mirror must be replaced without leaving a temporary file beside it.
    QVERIFY(!QFileInfo::exists(logFile(QStringLiteral("logging.json.tmp"))));
    QVERIFY(!QFileInfo::exists(logFile(QStringLiteral("daskel.7.log"))));
    QVERIFY(QFileInfo::exists(logFile(QStringLiteral("daskel.3.log"))));
}

void TestAppLogService::lineLayoutInFileAndConsole()
{
    initialize();
    static const TaggedLogger logger(QStringLiteral("FileUtils"));
    logger.i(QStringLiteral("已保存 /Users/u/a.png"));
    Log::e(QStringLiteral("失败"));

    const QStringList lines = fileLines();
    QCOMPARE(lines.size(), 2);
    // The pattern is anchored, so the whole line has to match. The level is padded to six
    // characters and followed by one space, which gives three spaces after INFO and two after
    // ERROR. The path in the message is redacted.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                    timestamp + QStringLiteral(R"(  INFO   \[FileUtils\] - 已保存 <path-redacted>)")))
                 .match(lines.at(0))
                 .hasMatch(),
             qPrintable(lines.at(0)));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(timestamp + QStringLiteral("  ERROR  - 失败")))
                 .match(lines.at(1))
                 .hasMatch(),
             qPrintable(lines.at(1)));
    // Colour codes belong to the console only; the file must hold no escape character.
    QVERIFY(!lines.join(u'\n').contains(u'\x1b'));

    const QStringList console = m_console.lines();
    QCOMPARE(console.size(), 2);
    // The time is taken from the file's line, so the comparison also proves that file and console
    // show the same timestamp for one event.
    const QString time = lines.at(0).left(23);
    // Time, level and tag are coloured separately, each with its own reset, and the message stays
    // uncoloured. INFO and ERROR differ only in the colour of the level.
    QCOMPARE(console.at(0), colour(246) + time + QStringLiteral("  ") + reset + colour(253) + QStringLiteral("INFO  ")
                                + reset + colour(246) + QStringLiteral(" [FileUtils] - ") + reset
                                + QStringLiteral("已保存 <path-redacted>"));
    QCOMPARE(console.at(1), colour(246) + lines.at(1).left(23) + QStringLiteral("  ") + reset + colour(196)
                                + QStringLiteral("ERROR ") + reset + colour(246) + QStringLiteral(" - ") + reset
                                + QStringLiteral("失败"));
}

void TestAppLogService::errorTypeAndStackTraceLines()
{
    initialize();
    const TaggedLogger logger(QStringLiteral("Svc"));
    // The flag asks for a stack trace line after the error type, so this call yields three lines.
    // The next has an error without the flag and yields two, and the last has a trace without an
    // error and also yields two, seven in all.
    Log::w(QStringLiteral("w"),
           LogError(FileSystemError(QStringLiteral("/Users/u secret"), QStringLiteral("/Users/u")), true));
    logger.e(QStringLiteral("e"), LogError(std::runtime_error("secret text")));
    Log::e(QStringLiteral("s"), LogError::stackTraceOnly());

    const QStringList lines = fileLines();
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("  WARN   - w")));
    QCOMPARE(lines.at(1), QStringLiteral("error_type=FileSystemError"));
    QCOMPARE(lines.at(2), QStringLiteral("stack_trace=available"));
    QVERIFY(lines.at(3).endsWith(QStringLiteral("  ERROR  [Svc] - e")));
    // std::runtime_error is not reported under its own name but as UnknownError.
    QCOMPARE(lines.at(4), QStringLiteral("error_type=UnknownError"));
    QVERIFY(lines.at(5).endsWith(QStringLiteral("  ERROR  - s")));
    QCOMPARE(lines.at(6), QStringLiteral("stack_trace=available"));
    // Both errors carry the word in their message, so this shows that the type is logged and the
    // message text is not.
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("secret")));

    const QStringList console = m_console.lines();
    // The extra lines are coloured as a whole, with one colour for the error type and another for
    // the stack trace.
    QCOMPARE(console.at(1), colour(198) + QStringLiteral("error_type=FileSystemError") + reset);
    QCOMPARE(console.at(2), colour(244) + QStringLiteral("stack_trace=available") + reset);
}

void TestAppLogService::levelFilter()
{
    initialize();
    AppLogService &service = AppLogService::instance();
    const AppLogConfig warningOnly = AppLogConfig{}.copyWith({.level = AppLogLevel::warning});
    waitForTask(service.updateConfig(warningOnly));
    // Emptied again after the update, so that the counts below cover just the five calls that
    // follow.
    m_console.reset();

    Log::d(QStringLiteral("d"));
    Log::i(QStringLiteral("i"));
    TaggedLogger(QStringLiteral("T")).i(QStringLiteral("ti"));
    Log::w(QStringLiteral("w"));
    TaggedLogger(QStringLiteral("T")).e(QStringLiteral("te"));

    const QStringList lines = fileLines();
    // Of the five calls only w and te reach the warning level. Tagged and untagged loggers go
    // through the same filter.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(" - w")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(" - te")));
    QCOMPARE(m_console.lines().size(), 2);

    // The update must reach the stored keys as well as the mirror, so both are read back from
    // disk, without asking the service.
    QSettings stored(iniPath(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("logging.level")).toString(), QStringLiteral("warning"));
    QCOMPARE(stored.value(QStringLiteral("logging.file.enabled")).toString(), QStringLiteral("true"));
    QCOMPARE(stored.value(QStringLiteral("logging.max_file_size_mb")).toInt(), 10);
    QCOMPARE(stored.value(QStringLiteral("logging.retained_files")).toInt(), 5);
    QCOMPARE(stored.value(QStringLiteral("logging.retention_days")).toInt(), 14);
    QCOMPARE(QString::fromUtf8(readFile(logFile(QStringLiteral("logging.json")))),
             QStringLiteral(
                 R"({"enabled":true,"level":"warning","maxFileSizeMb":10,"retainedFiles":5,"retentionDays":14})"));

    // Switching file logging off takes effect from the next line on.
    waitForTask(service.updateConfig(warningOnly.copyWith({.fileLoggingEnabled = false})));
    Log::e(QStringLiteral("console only"));
    // The file stays at two lines while the console grows from two to three, so switching the file
    // off does not silence the console.
    QCOMPARE(fileLines().size(), 2);
    QCOMPARE(m_console.lines().size(), 3);
}

void TestAppLogService::storedSettingsAreRead_data()
{
    QTest::addColumn<QString>("storedLevel");
    QTest::addColumn<AppLogConfig>("expected");
    // The level is not set here and keeps its default of info, which is what the row with capitals
    // expects.
    const AppLogConfig stored{.fileLoggingEnabled = false, .maxFileSizeMb = 2, .retainedFiles = 3, .retentionDays = 7};
    QTest::newRow("debug") << QStringLiteral("debug") << stored.copyWith({.level = AppLogLevel::debug});
    QTest::newRow("capitals read as info") << QStringLiteral("DEBUG") << stored;
}

void TestAppLogService::storedSettingsAreRead()
{
    QFETCH(QString, storedLevel);
    QFETCH(AppLogConfig, expected);
    {
        // The inner scope ends before start-up, so the destructor has written the values to the
        // file by the time the service reads them.
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("logging.file.enabled"), false);
        settings.setValue(QStringLiteral("logging.level"), storedLevel);
        settings.setValue(QStringLiteral("logging.max_file_size_mb"), 2);
        settings.setValue(QStringLiteral("logging.retained_files"), 3);
        settings.setValue(QStringLiteral("logging.retention_days"), 7);
    }
    initialize();
    QCOMPARE(AppLogService::instance().config(), expected);
    // An error passes any of the configured levels, so an empty file can only come from file
    // logging being switched off.
    Log::e(QStringLiteral("not in a file"));
    QVERIFY(fileLines().isEmpty());
}

void TestAppLogService::loweringRetainedFilesPrunesAtOnce()
{
    // The temporary object writes the value when the statement ends. Without this higher limit the
    // default of 5 would prune numbers 5 to 9 during start-up, before the test lowers anything.
    QSettings(iniPath(), QSettings::IniFormat).setValue(QStringLiteral("logging.retained_files"), 10);
    QVERIFY(QDir().mkpath(logs()));
    for (int k = 1; k <= 9; ++k)
        QVERIFY(writeFile(logFile(QStringLiteral("daskel.%1.log").arg(k)), "x"));
    initialize();
    AppLogService &service = AppLogService::instance();
    QCOMPARE(service.config().retainedFiles, 10);
    QVERIFY(QFileInfo::exists(logFile(QStringLiteral("daskel.9.log"))));

    waitForTask(service.updateConfig(service.config().copyWith({.retainedFiles = 3})));
    const QStringList left = QDir(logs()).entryList({QStringLiteral("daskel.*")}, QDir::Files, QDir::Name);
    // Three retained files means daskel.log and numbers 1 and 2. Nothing has been logged yet, so
    // daskel.log is not in the list.
    QCOMPARE(left, (QStringList{QStringLiteral("daskel.1.log"), QStringLiteral("daskel.2.log")}));
}

void TestAppLogService::setUpFailureIsNotFatal()
{
    // A plain file at this path prevents the folder from being created.
    QVERIFY(writeFile(logs(), "a file where the folder should be"));
    AppLogService service;
    ConsoleCapture ownConsole;
    service.output().setConsoleSink(ownConsole.sink());
    service.setPreferences(preferences());

    waitForTask(service.initialize(m_tmp->path()));

    QCOMPARE(service.logsFolder(), std::nullopt);
    // The message is looked for on the shared service's console and not on ownConsole: start-up
    // reports its failure through the shared log.
    QVERIFY(m_console.lines().join(u'\n').contains(QStringLiteral("日志文件夹初始化失败，日志仅输出到控制台")));
    QCOMPARE(waitForTask(service.snapshot()), AppLogSnapshot{});
    // Console output must go on working without a folder; the flush waits for the line to get
    // through.
    service.output().output({QStringLiteral("console")});
    service.flush();
    QCOMPARE(ownConsole.lines().last(), QStringLiteral("console"));
    // The failed set-up must leave the file that was in its way untouched.
    QVERIFY(QFileInfo(logs()).isFile());
}

// Covers a service before start-up and one started without a root folder. Both give an empty
// snapshot, and clear has to finish without an error, since waitForTask would rethrow it.
void TestAppLogService::snapshotWithoutFolderIsEmpty()
{
    AppLogService service;
    service.setPreferences(preferences());
    QCOMPARE(waitForTask(service.snapshot()), AppLogSnapshot{});
    waitForTask(service.initialize(std::nullopt));
    QCOMPARE(waitForTask(service.snapshot()), AppLogSnapshot{});
    waitForTask(service.clear());
}

void TestAppLogService::snapshotAndClearThroughTheService()
{
    initialize();
    AppLogService &service = AppLogService::instance();
    Log::i(QStringLiteral("one"));
    // Written directly by the test, as a log that does not come from this service. The snapshot
    // includes it, but clear must leave it in place.
    QVERIFY(writeFile(logFile(QStringLiteral("node_agent.log")), "agent\n"));

    const AppLogSnapshot snapshot = waitForTask(service.snapshot()); // waits for the queued line
    QCOMPARE(snapshot.directoryPath, logs());
    // daskel.log and node_agent.log are counted; logging.json lies in the same folder but is not a
    // log.
    QCOMPARE(snapshot.fileCount, 2);
    QVERIFY(snapshot.previewText.startsWith(QStringLiteral("=== daskel.log ===\n")));
    // A blank line separates one file's text from the next heading.
    QVERIFY(snapshot.previewText.contains(QStringLiteral("  INFO   - one\n\n=== node_agent.log ===\nagent")));

    waitForTask(service.clear());
    QCOMPARE(QDir(logs()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("logging.json"), QStringLiteral("node_agent.log")}));
}

void TestAppLogService::storeFailureReachesUpdateConfig()
{
    QVERIFY(QDir().mkpath(iniPath())); // a folder cannot be written as a settings file
    AppLogService service;
    service.setPreferences(preferences());
    // failureOf turns the exception into its type name, so an update that succeeds gives nullopt
    // and fails the comparison.
    const auto failure = waitForTask(failureOf(service.updateConfig(AppLogConfig{.level = AppLogLevel::error})));
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("FileSystemError")));
    QCOMPARE(service.level(), AppLogLevel::error); // applied before it is stored
}

APP_TEST(TestAppLogService)
#include "test_app_log_service.moc"
