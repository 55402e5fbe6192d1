// Logs 100,000 lines from the main thread and reports how long each call
// blocks its caller. Run with standard output redirected (the console echo is
// part of every call): bench_logging > /dev/null
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/log/log_preferences.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Preferences and logs both live in this directory, so the bench starts without earlier
    // settings and leaves nothing behind.
    QTemporaryDir dir;
    AppLogService &service = AppLogService::instance();
    service.setPreferences(std::make_unique<QSettingsLogPreferences>(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)));
    // Waits until the service is ready, so its start-up does not land in the first measured call.
    QCoro::waitFor(service.initialize(dir.path()));

    constexpr int count = 100'000;
    const TaggedLogger logger(QStringLiteral("Bench"));
    std::vector<double> micros;
    // Reserved up front, so growing the vector does not add to the total time of the loop.
    micros.reserve(count);
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
        // Built before the clock is read: formatting the text counts towards the total but not
        // towards the time per call.
        const QString message =
            QStringLiteral("处理第 %1 个文件 /Users/someone/Pictures/photo_%1.jpg，耗时 %2 ms").arg(i).arg(i % 97);
        const auto before = Clock::now();
        logger.i(message);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    }
    const double callsSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    service.flush();
    // Measured from the same start as the calls, so the difference between the two figures is the
    // time spent in flush.
    const double drainedSeconds = std::chrono::duration<double>(Clock::now() - started).count();

    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(count);
    // With 100,000 samples this is index 99,000 of the sorted times, leaving about one percent at
    // or above it.
    const double p99 = sorted[size_t(double(count) * 0.99)];
    const double maxValue = sorted.back();
    qint64 bytes = 0;
    for (const QFileInfo &file :
         QDir(dir.filePath(QStringLiteral("logs"))).entryInfoList({QStringLiteral("*.log")}, QDir::Files))
        bytes += file.size();

    std::fprintf(stderr,
                 "lines: %d\nper call: mean %.2f us, p50 %.2f us, p99 %.2f us, max %.2f us\n"
                 "all calls returned after %.3f s; file writer drained after %.3f s (%lld bytes in logs)\n",
                 count, mean, sorted[size_t(count / 2)], p99, maxValue, callsSeconds, drainedSeconds,
                 static_cast<long long>(bytes));
    // The slowest single call decides, not the mean: one call of 5 ms or more gives exit code 1.
    return maxValue < 5000.0 ? 0 : 1;
}
