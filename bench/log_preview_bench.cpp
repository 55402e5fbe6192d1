// The log settings page's snapshot of two 10 MB logs beside `tail -c 262144`
// of both files, as the median of several runs: log_preview_bench [runs]
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"

#include "bench_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kLogBytes = 10 * 1024 * 1024;

// Fills the file by repeating one block of about 1 MiB, which is much cheaper than formatting
// every line anew.
void writeLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    QByteArray chunk;
    for (int i = 0; chunk.size() < 1 << 20; ++i)
        chunk += "2026-01-01 10:00:00.000 INFO  [Bench] 处理第 " + QByteArray::number(i) + " 个文件，耗时 12 ms\n";
    qint64 written = 0;
    while (written < kLogBytes) {
        // The block ends on a whole line and so slightly exceeds 1 MiB; the tenth write is cut to
        // what is left, which makes the file exactly kLogBytes long but may end it in the middle
        // of a line.
        const qint64 n = std::min<qint64>(chunk.size(), kLogBytes - written);
        file.write(chunk.constData(), n);
        written += n;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max raises that to 1, so the medians have at
    // least one value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    AppLogService service;
    service.setPreferences(std::make_unique<QSettingsLogPreferences>(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)));
    QCoro::waitFor(service.initialize(dir.path()));
    const QDir logs(dir.filePath(QStringLiteral("logs")));
    const QString app1 = logs.filePath(QStringLiteral("daskel.log"));
    const QString agent = logs.filePath(QStringLiteral("node_agent.log"));
    // Comes after initialize: QFile creates no folders, and nothing in main itself makes the logs
    // folder. Opening for writing also empties a file that is already there.
    writeLog(app1);
    writeLog(agent);

    std::vector<double> snapshotMs;
    std::vector<double> tailMs;
    // Counts UTF-16 units, not bytes: 处 is one here but three bytes in the file, so this number
    // does not compare directly with tail's.
    qsizetype previewChars = 0;
    // Both sides are timed in turn within each run, so a change in the machine's load touches both
    // medians.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const AppLogSnapshot snapshot = QCoro::waitFor(service.snapshot());
        snapshotMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        previewChars = snapshot.previewText.size();

        // This time includes starting the process and collecting its output through a pipe, while
        // the snapshot is taken inside this process.
        timer.restart();
        QProcess tail;
        tail.start(QStringLiteral("tail"),
                   {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("262144"), app1, agent});
        tail.waitForFinished();
        const QByteArray bytes = tail.readAllStandardOutput();
        tailMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // With -q tail prints no file name headers, so two full tails make exactly 524288 bytes. A
        // failed or short run is reported here, yet its time still counts in the median.
        if (bytes.size() != 2 * 262144)
            std::fprintf(stderr, "tail read %lld bytes\n", static_cast<long long>(bytes.size()));
    }
    std::printf("two logs of %lld bytes, %d runs\n", static_cast<long long>(kLogBytes), runs);
    std::printf("snapshot (preview %lld chars): median %.2f ms\n", static_cast<long long>(previewChars),
                BenchSupport::median(snapshotMs));
    std::printf("tail -c 262144 of both:        median %.2f ms\n", BenchSupport::median(tailMs));
    service.flush();
    return 0;
}
