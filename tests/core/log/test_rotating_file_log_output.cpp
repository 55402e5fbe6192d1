#include "core/log/rotating_file_log_output.h"

#include "log_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

constexpr qint64 tenMegabytes = 10 * 1024 * 1024;

bool resizeTo(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestRotatingFileLogOutput final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void linesGoToConsoleAndFileWithoutColours();
    void rotationAtTheLimit();
    void fillingUpToTheLimitDoesNotRotate();
    void oversizedTextGoesIntoAnEmptyFile();
    void oneRetainedFileKeepsOnlyTheCurrent();
    void pruneAtConfigure();
    void disabledFileLoggingWritesNothing();
    void failedWriteIsReportedAndTheChainGoesOn();
    void snapshotCountsAndPreviewsTails();
    void snapshotOfSmallFilesAndMissingFolder();
    void clearKeepsSettingsAndNodeAgentLog();
    void failuresOfAwaitedWorkReachTheCaller();

private:
    QString logs() const { return m_tmp->filePath(QStringLiteral("logs")); }
    QString logFile(const QString &name) const { return QDir(logs()).filePath(name); }
    void configure(const AppLogConfig &config = {}) { waitForTask(m_output->configure(config, logs())); }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<RotatingFileLogOutput> m_output;
    ConsoleCapture m_console;
};

void TestRotatingFileLogOutput::init()
{
    m_output.reset();
    m_tmp = std::make_unique<QTemporaryDir>();
    m_console.reset();
    m_output = std::make_unique<RotatingFileLogOutput>();
    m_output->setConsoleSink(m_console.sink());
}

void TestRotatingFileLogOutput::linesGoToConsoleAndFileWithoutColours()
{
    m_output->output({QStringLiteral("before configure")});
    configure();
    QVERIFY(QFileInfo(logs()).isDir());
    const QStringList coloured{QStringLiteral("\x1b[38;5;246mA\x1b[0m B"),
                               QStringLiteral("\x1b[38;5;196merror_type=X\x1b[0m")};
    m_output->output(coloured);
    for (int i = 0; i < 500; ++i)
        m_output->output({QString::number(i)});
    m_output->drain();

    QCOMPARE(m_console.lines().mid(0, 3), QStringList{QStringLiteral("before configure")} + coloured);
    QStringList expected{QStringLiteral("A B"), QStringLiteral("error_type=X")};
    for (int i = 0; i < 500; ++i)
        expected.append(QString::number(i));
    QCOMPARE(QString::fromUtf8(readFile(logFile(QStringLiteral("daskel.log")))), expected.join(u'\n') + u'\n');
}

void TestRotatingFileLogOutput::rotationAtTheLimit()
{
    configure();
    QVERIFY(resizeTo(logFile(QStringLiteral("daskel.log")), tenMegabytes - 10));
    for (int k = 1; k <= 6; ++k)
        QVERIFY(writeFile(logFile(QStringLiteral("daskel.%1.log").arg(k)), QByteArray::number(k)));

    m_output->output({QStringLiteral("0123456789")}); // 11 bytes: one past the limit
    m_output->drain();

    QCOMPARE(readFile(logFile(QStringLiteral("daskel.log"))), QByteArray("0123456789\n"));
    QCOMPARE(QFileInfo(logFile(QStringLiteral("daskel.1.log"))).size(), tenMegabytes - 10);
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.2.log"))), QByteArray("1"));
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.3.log"))), QByteArray("2"));
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.4.log"))), QByteArray("3"));
    QCOMPARE(entries(logs()), (QStringList{QStringLiteral("daskel.1.log"), QStringLiteral("daskel.2.log"),
                                           QStringLiteral("daskel.3.log"), QStringLiteral("daskel.4.log"),
                                           QStringLiteral("daskel.log")}));
}

void TestRotatingFileLogOutput::fillingUpToTheLimitDoesNotRotate()
{
    configure();
    QVERIFY(resizeTo(logFile(QStringLiteral("daskel.log")), tenMegabytes - 11));
    m_output->output({QStringLiteral("0123456789")});
    m_output->drain();
    QCOMPARE(QFileInfo(logFile(QStringLiteral("daskel.log"))).size(), tenMegabytes);
    QVERIFY(!QFileInfo::exists(logFile(QStringLiteral("daskel.1.log"))));
}

void TestRotatingFileLogOutput::oversizedTextGoesIntoAnEmptyFile()
{
    configure(AppLogConfig{.maxFileSizeMb = 0});
    m_output->output({QStringLiteral("first")});
    m_output->drain();
    QCOMPARE(entries(logs()), QStringList{QStringLiteral("daskel.log")});
    m_output->output({QStringLiteral("second")});
    m_output->drain();
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.1.log"))), QByteArray("first\n"));
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.log"))), QByteArray("second\n"));
}

void TestRotatingFileLogOutput::oneRetainedFileKeepsOnlyTheCurrent()
{
    configure(AppLogConfig{.maxFileSizeMb = 0, .retainedFiles = 1});
    m_output->output({QStringLiteral("first")});
    m_output->output({QStringLiteral("second")});
    m_output->drain();
    QCOMPARE(entries(logs()), QStringList{QStringLiteral("daskel.log")});
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.log"))), QByteArray("second\n"));
}

void TestRotatingFileLogOutput::pruneAtConfigure()
{
    const QDateTime now(QDate(2031, 1, 1), QTime(12, 0));
    m_output->setClock([now] { return now; });
    QVERIFY(QDir().mkpath(logs()));
    QVERIFY(QDir().mkpath(logFile(QStringLiteral("daskel.9.log")))); // a folder, not a plain file
    const QDateTime recent = now.addDays(-13);
    const QDateTime old = now.addDays(-15);
    // clang-format off
    const QList<std::pair<QString, QDateTime>> files{
        {QStringLiteral("daskel.log"), recent},
        {QStringLiteral("daskel.3.log"), recent},
        {QStringLiteral("daskel.4.log"), recent},
        {QStringLiteral("daskel.5.log"), recent},
        {QStringLiteral("daskel.7.log"), recent},
        {QStringLiteral("daskel.123456789012345678901234567890.log"), recent},
        {QStringLiteral("daskel.2.log"), old},
        {QStringLiteral("daskel-crash.txt"), old},
        {QStringLiteral("daskel.x.log"), recent},
        {QStringLiteral("other.log"), old},
        {QStringLiteral("notes.txt"), old},
    };
    // clang-format on
    for (const auto &[name, time] : files) {
        QVERIFY(writeFile(logFile(name), "x"));
        QVERIFY(setModified(logFile(name), time));
    }

    configure();

    QCOMPARE(entries(logs()),
             (QStringList{QStringLiteral("daskel.3.log"), QStringLiteral("daskel.4.log"),
                          QStringLiteral("daskel.9.log"), QStringLiteral("daskel.log"), QStringLiteral("daskel.x.log"),
                          QStringLiteral("notes.txt"), QStringLiteral("other.log")}));
}

void TestRotatingFileLogOutput::disabledFileLoggingWritesNothing()
{
    configure(AppLogConfig{.fileLoggingEnabled = false});
    m_output->output({QStringLiteral("console only")});
    m_output->drain();
    QCOMPARE(m_console.lines(), QStringList{QStringLiteral("console only")});
    QVERIFY(entries(logs()).isEmpty());
}

void TestRotatingFileLogOutput::failedWriteIsReportedAndTheChainGoesOn()
{
    configure();
    QVERIFY(QDir().mkpath(logFile(QStringLiteral("daskel.log"))));
    m_output->output({QStringLiteral("lost")});
    m_output->drain();
    QCOMPARE(m_console.lines(),
             (QStringList{QStringLiteral("lost"), QStringLiteral("file_log_error=FileSystemError")}));

    QVERIFY(QDir(logFile(QStringLiteral("daskel.log"))).removeRecursively());
    m_output->output({QStringLiteral("kept")});
    m_output->drain();
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.log"))), QByteArray("kept\n"));
}

void TestRotatingFileLogOutput::snapshotCountsAndPreviewsTails()
{
    configure();
    QByteArray big;
    for (int i = 0; big.size() < 1024 * 1024; ++i)
        big += "第 " + QByteArray::number(i) + " 行 " + QByteArray(i % 97, 'x') + '\n';
    big += "\n  \n";
    QVERIFY(writeFile(logFile(QStringLiteral("daskel.log")), big));
    QVERIFY(writeFile(logFile(QStringLiteral("node_agent.log")), "agent line\n\n"));
    QVERIFY(writeFile(logFile(QStringLiteral("other.log")), "12345"));
    QVERIFY(writeFile(logFile(QStringLiteral("logging.json")), "{}"));
    QVERIFY(QDir().mkpath(logFile(QStringLiteral("folder.log"))));

    const AppLogSnapshot snapshot = waitForTask(m_output->snapshot(logs()));

    const qsizetype start = big.size() - 256 * 1024;
    const qsizetype firstComplete = big.indexOf('\n', start) + 1;
    QVERIFY(firstComplete > start);
    const QString tail = QString::fromUtf8(big.mid(firstComplete)).trimmed();
    QVERIFY(tail.startsWith(QStringLiteral("第 ")));
    QCOMPARE(snapshot.directoryPath, logs());
    QCOMPARE(snapshot.fileCount, 3);
    QCOMPARE(snapshot.totalBytes, big.size() + 12 + 5);
    QCOMPARE(snapshot.previewText,
             QStringLiteral("=== daskel.log ===\n") + tail + QStringLiteral("\n\n=== node_agent.log ===\nagent line"));
}

void TestRotatingFileLogOutput::snapshotOfSmallFilesAndMissingFolder()
{
    const QString missing = m_tmp->filePath(QStringLiteral("elsewhere/logs"));
    const AppLogSnapshot empty = waitForTask(m_output->snapshot(missing));
    QCOMPARE(empty,
             (AppLogSnapshot{.directoryPath = missing, .fileCount = 0, .totalBytes = 0, .previewText = QString()}));
    QVERIFY(QFileInfo(missing).isDir());

    QVERIFY(writeFile(QDir(missing).filePath(QStringLiteral("daskel.log")), "one\ntwo\n"));
    const AppLogSnapshot small = waitForTask(m_output->snapshot(missing));
    QCOMPARE(small.previewText, QStringLiteral("=== daskel.log ===\none\ntwo"));
}

void TestRotatingFileLogOutput::clearKeepsSettingsAndNodeAgentLog()
{
    waitForTask(m_output->clear()); // no folder yet: nothing to do
    configure();
    for (const char *name : {"daskel.log", "daskel.1.log", "other.log", "node_agent.log", "logging.json", "notes.txt"})
        QVERIFY(writeFile(logFile(QString::fromLatin1(name)), "x"));
    waitForTask(m_output->clear());
    QCOMPARE(entries(logs()), (QStringList{QStringLiteral("logging.json"), QStringLiteral("node_agent.log"),
                                           QStringLiteral("notes.txt")}));
    m_output->output({QStringLiteral("after clear")});
    m_output->drain();
    QCOMPARE(readFile(logFile(QStringLiteral("daskel.log"))), QByteArray("after clear\n"));
}

void TestRotatingFileLogOutput::failuresOfAwaitedWorkReachTheCaller()
{
    const auto failure = waitForTask(
        failureOf(m_output->run([] { throw FileSystemError(QStringLiteral("x"), QStringLiteral("/nowhere")); })));
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("FileSystemError")));

    QVERIFY(writeFile(m_tmp->filePath(QStringLiteral("blocker")), "x"));
    const auto configureFailure =
        waitForTask(failureOf(m_output->configure(AppLogConfig{}, m_tmp->filePath(QStringLiteral("blocker/logs")))));
    QCOMPARE(configureFailure, std::optional<QString>(QStringLiteral("FileSystemError")));
    m_output->output({QStringLiteral("still console")});
    m_output->drain();
    QVERIFY(m_console.lines().contains(QStringLiteral("still console")));
}

APP_TEST(TestRotatingFileLogOutput)
#include "test_rotating_file_log_output.moc"
