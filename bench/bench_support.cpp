/*
 * Measures commands in child processes and event-loop blocks in the bench's own thread. spawn does
 * one run and returns wall time, CPU time, peak memory and success; the repeating helpers call it
 * in a fixed order and reduce the samples to a best value or to medians for the printed table.
 * Comparison inputs come from ImageMagick when it works and otherwise from a generated picture.
 * StallMeter is independent of the child runs: its step and drain calls append timed blocks to one
 * list, and its figures are computed from that list, so they are zero until something was
 * recorded.
 */
#include "bench_support.h"

#include "core/raster/raster_encoder.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace BenchSupport {

Measure spawn(const QStringList &command, bool quiet)
{
    // A forked child starts with the bench's resident pages and its peak
    // keeps them through exec, so the peak memory of a small command would
    // read as the bench's. GNU time forks the command from its own small
    // image and reports the command's own peak.
    static const bool haveTime = QFile::exists(QStringLiteral("/usr/bin/time"));
    // The process id keeps benches running at the same time apart. Runs within one bench follow
    // each other and reuse the name, which is why the file is removed after each read.
    const QByteArray peakFile = QByteArray("/tmp/bench_peak_") + QByteArray::number(qint64(getpid()));
    std::vector<QByteArray> storage;
    if (haveTime)
        storage = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    for (const QString &part : command)
        storage.push_back(part.toLocal8Bit());
    // These pointers lead into the byte arrays in storage, so it must be complete before they are
    // taken and must stay unchanged until exec.
    std::vector<char *> argv;
    for (QByteArray &part : storage)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    // A child that reopens stdout would otherwise flush our pending lines again.
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet)
            freopen("/dev/null", "w", stdout);
        // execvp returns only on failure. _exit then ends the child without running the parent's
        // exit handlers or flushing its copied buffers, and code 127 makes the run count as
        // failed.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The usage covers the child and the descendants it waited for, so the command's CPU time is
    // included even when it runs under time.
    wait4(pid, &status, 0, &usage);
    const double wallMs = double(timer.nsecsElapsed()) / 1e6;
    long peakKiB = usage.ru_maxrss;
    if (haveTime) {
        QFile peak(QString::fromLocal8Bit(peakFile));
        bool read = false;
        // The last line: time writes a note about a failed command above it.
        if (peak.open(QIODevice::ReadOnly))
            peakKiB = peak.readAll().trimmed().split('\n').last().toLong(&read);
        // Without a readable number the peak is unknown and reported as 0; the usage figure from
        // wait4 may not stand in, for the reason given at the top.
        if (!read)
            peakKiB = 0;
        peak.remove();
    }
    // CPU time from wait4: the command's and time's own, which is next to nothing.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {wallMs, peakKiB, WIFEXITED(status) && WEXITSTATUS(status) == 0, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

Measure best(const QStringList &command, int runs, bool quiet)
{
    // The huge start value lets the first run set the minimum. With runs at 0 it would come back
    // unchanged and marked ok. CPU time is not combined and stays 0.
    Measure result{1e30, 0, true};
    for (int i = 0; i < runs; ++i) {
        const Measure m = spawn(command, quiet);
        result.ok = result.ok && m.ok;
        result.ms = std::min(result.ms, m.ms);
        result.peakKiB = std::max(result.peakKiB, m.peakKiB);
    }
    return result;
}

QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes the noise, and so the picture, the same on every call.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, shifted to -8 to 7. The low bits of such a generator
            // repeat after short periods and would show as a pattern.
            const int noise = int(seed >> 28) - 8;
            const int r = std::clamp(x * 255 / width + noise, 0, 255);
            const int g = std::clamp(y * 255 / height + noise, 0, 255);
            // Squares of 40 pixels alternate between 100 and 160 before the noise is added.
            const int b = std::clamp(((x / 40 + y / 40) % 2) * 60 + 100 + noise, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

bool writeLargePhotoJpeg(const QString &path)
{
    const QByteArray bytes = RasterEncoder::jpeg(photoLike(6000, 4000), 92);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    std::printf("input: 6000x4000 JPEG, %lld bytes\n", qlonglong(bytes.size()));
    return true;
}

QString findConvert(int argc, char **argv)
{
    const QString convert = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStandardPaths::findExecutable("convert");
    // A trial run, since a file that exists may still fail to start.
    if (convert.isEmpty() || !spawn({convert, "-version"}, true).ok)
        return {};
    std::printf("compared with: %s\n", qPrintable(convert));
    return convert;
}

Comparison compare(const QStringList &ours, const QStringList &peer, int runs, bool quiet)
{
    std::vector<double> oursMs, peerMs, oursKiB, peerKiB, oursCpu, peerCpu;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            // Run 0 goes ours, peer; run 1 goes peer, ours. runs must be at least 1, or median
            // would get an empty list.
            const bool oursNow = (k == 0) == (i % 2 == 0);
            const Measure m = spawn(oursNow ? ours : peer, quiet);
            ok = ok && m.ok;
            (oursNow ? oursMs : peerMs).push_back(m.ms);
            (oursNow ? oursKiB : peerKiB).push_back(double(m.peakKiB));
            (oursNow ? oursCpu : peerCpu).push_back(m.cpuMs);
        }
    }
    return {median(oursMs),  median(peerMs), long(median(oursKiB)), long(median(peerKiB)), ok,
            median(oursCpu), median(peerCpu)};
}

std::pair<Comparison, Comparison> compareWithBefore(const QStringList &before, const QStringList &ours,
                                                    const QStringList &peer, int runs, bool quiet)
{
    const QStringList *commands[] = {&before, &ours, &peer};
    std::vector<double> ms[3], kib[3], cpu[3];
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Run 0 goes before, ours, peer; run 1 ours, peer, before; run 2 peer, before, ours.
            // Over three runs each command takes each place once.
            const int which = (i + k) % 3;
            const Measure m = spawn(*commands[which], quiet);
            ok = ok && m.ok;
            ms[which].push_back(m.ms);
            kib[which].push_back(double(m.peakKiB));
            cpu[which].push_back(m.cpuMs);
        }
    }
    const auto against = [&](int which) {
        return Comparison{median(ms[which]),  median(ms[2]), long(median(kib[which])), long(median(kib[2])), ok,
                          median(cpu[which]), median(cpu[2])};
    };
    // In the first result the "ours" fields hold the older build. Both share one ok, so a failure
    // of any command marks both rows.
    return {against(0), against(1)};
}

void printComparisonHeader(const char *peerName)
{
    std::printf("%-22s %9s %9s %6s %9s %9s %6s %9s  %s\n", "work", "ours ms", peerName, "ratio", "ours MiB", "peer MiB",
                "ratio", "cpu ratio", "target");
}

void printComparison(const char *name, const Comparison &c, const char *target)
{
    std::printf("%-22s %9.0f %9.0f %6.2f %9.1f %9.1f %6.2f %9.2f  %s%s\n", name, c.oursMs, c.peerMs, c.timeRatio(),
                c.oursPeakKiB / 1024.0, c.peerPeakKiB / 1024.0, c.memoryRatio(), c.cpuRatio(), target,
                c.ok ? "" : " (a run failed)");
    std::fflush(stdout);
}

bool writeComparisonJpeg(const QString &path, const QString &convert)
{
    if (!convert.isEmpty()
        && spawn({convert, "-seed", "1", "-size", "6000x4000", "plasma:fractal", "-quality", "92", path}, true).ok) {
        std::printf("input: 6000x4000 plasma:fractal JPEG at quality 92, %lld bytes\n", qlonglong(QFile(path).size()));
        return true;
    }
    return writeLargePhotoJpeg(path);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

namespace {

// Counts the calling thread only; work handed to other threads does not appear.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

void StallMeter::step(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const double cpu = threadCpuMs();
    wall.start();
    work();
    m_blocks.push_back({double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu});
    m_worstStepCpuMs = std::max(m_worstStepCpuMs, m_blocks.back().cpuMs);
}

bool StallMeter::drain(int ms, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    while (clock.elapsed() < ms) {
        QElapsedTimer wall;
        const double cpu = threadCpuMs();
        wall.start();
        // The dispatcher is called directly because its processEvents reports whether anything was
        // handled, while QCoreApplication's returns nothing. Passes without work are not recorded,
        // as they would dilute the percentile.
        const bool worked = dispatcher->processEvents(QEventLoop::AllEvents);
        if (worked)
            m_blocks.push_back({double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu});
        else
            usleep(200); // nothing due: the loop would sleep here
        if (done && done())
            return true;
    }
    // Time ran out: a failure when there was a condition to wait for, the normal end when there
    // was none. The limit is checked between passes, so one long pass can exceed it.
    return !done;
}

void StallMeter::drainUntilIdle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    while (clock.elapsed() < ms) {
        QElapsedTimer wall;
        const double cpu = threadCpuMs();
        wall.start();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
        m_blocks.push_back({double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu});
    }
}

StallMeter::Block StallMeter::worst() const
{
    Block worst;
    for (const Block &block : m_blocks)
        if (block.cpuMs > worst.cpuMs)
            worst = block;
    return worst;
}

// May come from a different block than worst(), which picks by CPU time: a block that mostly
// waited for a core is long only here.
double StallMeter::worstWallMs() const
{
    double worst = 0;
    for (const Block &block : m_blocks)
        worst = std::max(worst, block.wallMs);
    return worst;
}

double StallMeter::p99CpuMs() const
{
    if (m_blocks.empty())
        return 0;
    std::vector<double> cpu;
    for (const Block &block : m_blocks)
        cpu.push_back(block.cpuMs);
    std::sort(cpu.begin(), cpu.end());
    // For 200 blocks this is index 198. Up to 100 blocks the division gives the last index, so the
    // result is simply the maximum.
    return cpu[cpu.size() * 99 / 100];
}

double StallMeter::totalCpuMs() const
{
    double total = 0;
    for (const Block &block : m_blocks)
        total += block.cpuMs;
    return total;
}

void StallMeter::print(const char *what) const
{
    const Block w = worst();
    std::printf("%s: worst block %.1f ms CPU (%.1f wall; worst wall %.1f), p99 %.2f ms, UI-thread total %.0f ms in %d"
                " blocks; longest step %.1f ms\n",
                what, w.cpuMs, w.wallMs, worstWallMs(), p99CpuMs(), totalCpuMs(), blocks(), m_worstStepCpuMs);
}

} // namespace BenchSupport
