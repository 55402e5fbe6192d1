#pragma once

#include <QtCore/QStringList>
#include <QtGui/QImage>

// What the image benchmarks share: timing a command in a child process (so
// its peak memory is its own) and a generated photo-like picture.
namespace BenchSupport {

struct Measure
{
    double ms = 0;
    long peakKiB = 0;
    bool ok = false;
};

// quiet: the child's standard output goes to /dev/null.
Measure spawn(const QStringList &command, bool quiet = false);
// The fastest of runs (peak memory: the largest); ok only when every run was.
Measure best(const QStringList &command, int runs, bool quiet = false);
// Smooth ramps with noise and a checker pattern: compresses like a photo.
QImage photoLike(int width, int height);

} // namespace BenchSupport
