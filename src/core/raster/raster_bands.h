#pragma once

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QThread>

#include <algorithm>
#include <utility>
#include <vector>

// Independent pixel work split over the cores: [0, size) is cut into at most
// QThread::idealThreadCount() bands of at least minBand rows (or columns),
// run on the global pool with the calling thread taking part, so a worker
// that calls this never waits on an idle pool. fn(begin, end) must touch only
// its own band of the output.
namespace RasterBands {

template<typename Fn>
void run(int size, Fn &&fn, int minBand = 64)
{
    const int bands = std::clamp(size / std::max(1, minBand), 1, std::max(1, QThread::idealThreadCount()));
    if (bands == 1) {
        if (size > 0)
            fn(0, size);
        return;
    }
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(size_t(bands));
    for (int i = 0; i < bands; ++i)
        ranges.emplace_back(int(qint64(size) * i / bands), int(qint64(size) * (i + 1) / bands));
    QtConcurrent::blockingMap(ranges, [&fn](const std::pair<int, int> &range) { fn(range.first, range.second); });
}

} // namespace RasterBands
