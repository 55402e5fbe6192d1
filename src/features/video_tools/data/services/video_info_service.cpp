#include "features/video_tools/data/services/video_info_service.h"

#include "core/async/background.h"
#include "features/video_tools/domain/video_format_utils.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

const VideoInfoService &VideoInfoService::instance()
{
    static const VideoInfoService service;
    return service;
}

QCoro::Task<VideoFileFacts> VideoInfoService::inspect(VideoInfoRequest request) const
{
    auto work = runInBackground([path = std::move(request.path)] { return factsOf(path); });
    VideoFileFacts facts = co_await work;
    co_return facts;
}

VideoFileFacts VideoInfoService::factsOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // The page shows only file facts, but not for a file that is plainly
    // something else (a text or a picture under a video name).
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && video_tools::isPlainlyNotVideo(file.read(video_tools::kVideoHeadBytes)))
        return {VideoFileFacts::Kind::notVideo, {}};
    return {VideoFileFacts::Kind::video, {info.size(), info.lastModified().toLocalTime()}};
}
