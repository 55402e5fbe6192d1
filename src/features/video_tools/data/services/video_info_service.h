#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>

// The file one look at a picked video takes.
struct VideoInfoRequest
{
    QString path;
};

// The file's status when it was picked: a snapshot, not watched.
struct VideoFileStat
{
    qint64 size = 0;
    QDateTime modified; // local time

    bool operator==(const VideoFileStat &) const = default;
};

// What the information page learns of a picked file.
struct VideoFileFacts
{
    enum class Kind {
        noFile,   // nothing there, or not a regular file
        notVideo, // its first bytes are text or a picture
        video,
    };
    Kind kind = Kind::noFile;
    VideoFileStat stat;

    bool operator==(const VideoFileFacts &) const = default;
};

// The file-system facts of a video file and the look at its first bytes; the
// video itself is never decoded. Pages reach it through videoInfoServiceProvider.
class VideoInfoService final
{
public:
    static const VideoInfoService &instance();

    // Reads on a worker. Nothing stops it: the look is a few bytes,
    // and a page closed meanwhile drops the answer.
    QCoro::Task<VideoFileFacts> inspect(VideoInfoRequest request) const;

    // Blocking. Never throws: a file that cannot be opened shows its stat.
    static VideoFileFacts factsOf(const QString &path);

private:
    VideoInfoService() = default;
};
