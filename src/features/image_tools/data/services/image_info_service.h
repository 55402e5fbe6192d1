#pragma once

#include "features/image_tools/domain/models/image_file_info.h"

#include <QCoro/QCoroTask>

// File and pixel facts of a picture as display texts. Stateless,
// Pages reach it through imageInfoServiceProvider.
class ImageInfoService
{
public:
    static ImageInfoService &instance();

    // inspectFile on a worker. Nothing stops it: a run goes on to its end
    // after its page closes, and the page drops the result. Virtual so that a
    // test's fake can hold the answer on a FakeClock.
    virtual QCoro::Task<ImageFileInfo> inspect(QString path) const;
    // Blocking, thread-safe. Throws FileSystemError "图片文件不存在" or
    // FormatError "无法解析图片: <path>".
    static ImageFileInfo inspectFile(const QString &path);

    static QString sizeText(qint64 bytes);
    static QString groupedNumber(qint64 value);
    static QString pixelCountText(qint64 pixels);
    static QString aspectRatioText(int width, int height);

    virtual ~ImageInfoService() = default;

protected:
    ImageInfoService() = default;
};
