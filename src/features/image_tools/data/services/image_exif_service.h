#pragma once

#include "features/image_tools/domain/models/exif_tag.h"

#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>

#include <optional>

// Reads the EXIF tags of a picture for the EXIF page and sorts them into
// categories.
// Pages reach it through imageExifServiceProvider.
class ImageExifService
{
public:
    static ImageExifService &instance();

    // readFile on a worker. Nothing stops it: a read goes on to its end
    // after its page closes, and the page drops the result. Virtual so that a
    // test's fake can hold the answer on a FakeClock.
    virtual QCoro::Task<ExifTagMap> read(QString path) const;
    // Blocking, thread-safe. Throws FileSystemError "图片文件不存在" when the
    // file is missing and a FormatError with the reader's message for bytes it
    // cannot read. Empty when the file has no EXIF data.
    static ExifTagMap readFile(const QString &path);

    // "camera", "shooting", "image", "gps" or "other".
    static QString categoryForTag(const QString &key);
    // "all" copies every entry.
    static ExifTagMap filter(const ExifTagMap &tags, const QString &category);
    // Signed decimal degrees; none without three usable ratios.
    static std::optional<double> parseGpsCoordinate(const std::optional<ExifTag> &valueTag,
                                                    const std::optional<ExifTag> &refTag);
    static std::optional<ExifTag> find(const ExifTagMap &tags, const QString &key);

    virtual ~ImageExifService() = default;

protected:
    ImageExifService() = default;
    static ExifTagMap readTags(const QByteArray &bytes);
};
