#pragma once

#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <utility>
#include <vector>

// What the image benchmarks share: timing a command in a child process (so
// its peak memory is its own) and a generated photo-like picture.
namespace BenchSupport {

struct Measure
{
    double ms = 0;
    long peakKiB = 0;
    bool ok = false;
    double cpuMs = 0; // user + system time of the child
};

// quiet: the child's standard output goes to /dev/null.
Measure spawn(const QStringList &command, bool quiet = false);
// The fastest of runs (peak memory: the largest); ok only when every run was.
Measure best(const QStringList &command, int runs, bool quiet = false);
// Writes the 6000 x 4000 photo as a quality-92 JPEG and says so; false on a write error.
bool writeLargePhotoJpeg(const QString &path);
// ImageMagick's convert: argument 1 when given (it bypasses wrappers that may
// stand first on the PATH), else the one on the PATH; empty when it does not run.
QString findConvert(int argc, char **argv);
// The middle value (the upper one of an even count); values must not be empty.
double median(std::vector<double> values);
// Smooth ramps with noise and a checker pattern: compresses like a photo.
QImage photoLike(int width, int height);

// Two commands timed side by side: runs alternate (ours first on even runs,
// the peer first on odd ones) so drifting machine load hits both alike.
struct Comparison
{
    double oursMs = 0; // median wall time
    double peerMs = 0;
    long oursPeakKiB = 0; // median peak resident set
    long peerPeakKiB = 0;
    bool ok = false;
    // Median CPU time (user + system): on a loaded machine wall time mostly
    // measures the queue for a core, CPU time still the work.
    double oursCpuMs = 0;
    double peerCpuMs = 0;
    double timeRatio() const { return peerMs > 0 ? oursMs / peerMs : 0; }
    double cpuRatio() const { return peerCpuMs > 0 ? oursCpuMs / peerCpuMs : 0; }
    double memoryRatio() const { return peerPeakKiB > 0 ? double(oursPeakKiB) / double(peerPeakKiB) : 0; }
};
Comparison compare(const QStringList &ours, const QStringList &peer, int runs, bool quiet = true);
// An older build, ours and the peer in one rotation (each run starts with a
// different one of the three), so load drifting during the row hits all
// alike: first the older build against the peer, then ours against it.
std::pair<Comparison, Comparison> compareWithBefore(const QStringList &before, const QStringList &ours,
                                                    const QStringList &peer, int runs, bool quiet = true);
// Header and one row of the table every comparing bench prints.
void printComparisonHeader(const char *peerName);
void printComparison(const char *name, const Comparison &c, const char *target = "");
// The 6000 x 4000 input of the comparisons: ImageMagick's plasma fractal at
// quality 92 when convert runs (seeded, so every run gets the same picture),
// else our own photo-like picture.
bool writeComparisonJpeg(const QString &path, const QString &convert);

// The UI thread's longest blocks: a step the bench runs itself (as an event
// handler would) and every pass of the event loop after it, each timed in
// wall time and in the thread's CPU time (what a loaded machine does not
// inflate).
class StallMeter
{
public:
    struct Block
    {
        double wallMs = 0;
        double cpuMs = 0;
    };

    void step(const std::function<void()> &work);
    // Passes of the event loop until done holds after one, the time is up,
    // or, with no done, for the whole time; false on a timeout.
    bool drain(int ms, const std::function<bool()> &done = {});
    // Passes until one finds nothing to do (or the time is up).
    void drainUntilIdle(int ms);
    Block worst() const; // by CPU time
    double worstWallMs() const;
    double p99CpuMs() const;
    double totalCpuMs() const;
    int blocks() const { return int(m_blocks.size()); }
    void clear() { m_blocks.clear(); }
    // "worst block 3.1 ms CPU (4.0 wall; ...), p99 ..., of which the longest step ..."
    void print(const char *what) const;

private:
    std::vector<Block> m_blocks;
    double m_worstStepCpuMs = 0;
};

} // namespace BenchSupport
