#pragma once

#include "features/image_tools/domain/models/image_file_info.h"

// File and pixel facts of a picture as display texts. Stateless,
// thread-safe, blocking: run it on a worker.
// Pages reach it through imageInfoServiceProvider (a step). Takes a path; no
// cancel token: a run goes on to its end after its page closes, and the page
// drops the result.
class ImageInfoService final
{
public:
    static ImageInfoService &instance();

    // Throws FileSystemError "图片文件不存在" or FormatError "无法解析图片: <path>".
    ImageFileInfo inspect(const QString &path) const;

    static QString sizeText(qint64 bytes);
    static QString groupedNumber(qint64 value);
    static QString pixelCountText(qint64 pixels);
    static QString aspectRatioText(int width, int height);

private:
    ImageInfoService() = default;
};
