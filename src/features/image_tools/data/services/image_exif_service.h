#pragma once

#include "features/image_tools/domain/models/exif_tag.h"

#include <QtCore/QByteArray>

#include <optional>

// Reads the EXIF tags of a picture for the EXIF page and sorts them into
// categories. Stateless, thread-safe, blocking: run it on a worker.
// Pages reach it through imageExifServiceProvider (a step). Takes a path; no
// cancel token: a run goes on to its end after its page closes, and the page
// drops the result.
class ImageExifService final
{
public:
    static ImageExifService &instance();

    // Throws FileSystemError "图片文件不存在" when the file is missing and a
    // FormatError with the reader's message for bytes it cannot read. Empty
    // when the file has no EXIF data.
    ExifTagMap read(const QString &path) const;

    // "camera", "shooting", "image", "gps" or "other".
    static QString categoryForTag(const QString &key);
    // "all" copies every entry.
    static ExifTagMap filter(const ExifTagMap &tags, const QString &category);
    // Signed decimal degrees; none without three usable ratios.
    static std::optional<double> parseGpsCoordinate(const std::optional<ExifTag> &valueTag,
                                                    const std::optional<ExifTag> &refTag);
    static std::optional<ExifTag> find(const ExifTagMap &tags, const QString &key);

private:
    ImageExifService() = default;
    static ExifTagMap readTags(const QByteArray &bytes);
};
