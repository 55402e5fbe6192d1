/*
 * Reads EXIF tags with exiv2 into an ordered list of key and value pairs, then sorts and queries
 * that list without going back to the file. A read runs on a worker: the path is checked, the
 * whole file is loaded, and the bytes are parsed into keys of the form "directory name", such as
 * "Image Make". The category, filter, lookup and GPS helpers depend on that key form and on the
 * tag fields filled during parsing. No tags are kept between calls; what persists is the service
 * object and the one-time XMP setup.
 */
#include "features/image_tools/data/services/image_exif_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_read_budget.h"
#include "core/raster/image_containers.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"

#include <QtCore/QSet>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace {

// exiv2's group names to the directory names the pages use.
QString directoryOf(const std::string &group)
{
    static const std::pair<const char *, const char *> table[] = {
        {"Image", "Image"},     {"Image2", "Image"},        {"Image3", "Image"},         {"Photo", "EXIF"},
        {"GPSInfo", "GPS"},     {"Thumbnail", "Thumbnail"}, {"Iop", "Interoperability"}, {"MakerNote", "MakerNote"},
        {"SubImage1", "Image"}, {"SubImage2", "Image"},     {"SubThumb1", "Thumbnail"},
    };
    // Whole names are compared, so "Image" does not swallow "Image2". Several groups share one
    // directory on purpose, and readTags settles the duplicate keys this causes.
    for (const auto &[from, to] : table) {
        if (group == from)
            return QString::fromLatin1(to);
    }
    // Everything else exiv2 reads from the maker note (Canon, Nikon3, ...).
    return QStringLiteral("MakerNote") + QString::fromStdString(group);
}

// Plain case-sensitive substring search: the text must already be lower case, as categoryForTag
// makes it, because its words are lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

ImageExifService &ImageExifService::instance()
{
    static ImageExifService service;
    return service;
}

// The path is taken and captured by value, so the worker never depends on a string owned by the
// caller.
QCoro::Task<ExifTagMap> ImageExifService::read(QString path) const
{
    auto work = runInBackground([path] { return readFile(path); });
    co_return co_await work;
}

ExifTagMap ImageExifService::readFile(const QString &path)
{
    FileReadBudget::check(path, FileReadBudget::pictureBytes); // a folder or an undecodable name says so
    if (!ImageServiceSupport::inputFileExists(path))
        throw FileSystemError(QStringLiteral("图片文件不存在"), path);
    // The XMP parser must be set up before its first use, and exactly once even when several
    // workers read at the same moment; the flag makes late arrivals wait for the first.
    static std::once_flag xmpReady;
    std::call_once(xmpReady, [] { Exiv2::XmpParser::initialize(); }); // thread-safe XMP parsing
    const QByteArray bytes = readWholeFile(path);
    try {
        return readTags(bytes);
    } catch (const Exiv2::Error &e) {
        // The library's own error type stays inside; callers know ours.
        throw FormatError(QString::fromLocal8Bit(e.what()));
    }
}

ExifTagMap ImageExifService::readTags(const QByteArray &bytes)
{
    // exiv2 refuses an empty comment segment that libjpeg and the tools read past.
    const QByteArray whole = jpegWithSegmentsWhole(bytes);
    // exiv2 reads straight from this buffer without copying it, so whole has to outlive image.
    // Being declared earlier, it is destroyed later.
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(whole.constData()), long(whole.size()));
    // exifData stays empty until this has run.
    image->readMetadata();
    ExifTagMap tags;
    QSet<QString> seen;
    for (const Exiv2::Exifdatum &datum : image->exifData()) {
        const QString key = directoryOf(datum.groupName()) + QLatin1Char(' ') + QString::fromStdString(datum.tagName());
        // Image and SubImage1 both map to "Image", so a width in each gives the key "Image
        // ImageWidth" twice; the one exiv2 lists first stays.
        if (seen.contains(key))
            continue; // a later directory with the same name keeps the first value
        seen.insert(key);
        ExifTag tag;
        tag.tag = datum.tag();
        tag.type = QString::fromLatin1(Exiv2::TypeInfo::typeName(datum.typeId()));
        tag.printable = QString::fromStdString(datum.toString()).trimmed();
        const Exiv2::TypeId type = datum.typeId();
        tag.isRatio = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
        if (tag.isRatio) {
            // The ratios are kept as pairs rather than divided here, so a zero denominator reaches
            // parseGpsCoordinate intact and can be refused there.
            for (long i = 0; i < datum.count(); ++i) {
                const Exiv2::Rational r = datum.toRational(i);
                tag.ratios.append({r.first, r.second});
            }
        }
        tags.append({key, tag});
    }
    return tags;
}

// The tests run in order and the first hit wins, so moving one changes results. "EXIF
// FocalPlaneXResolution" matches both "focal" and "resolution" and lands in shooting, and every
// key starting with "gps" is settled before the word lists are tried.
QString ImageExifService::categoryForTag(const QString &key)
{
    const QString k = key.toLower();
    if (k.startsWith(QLatin1String("gps")))
        return QStringLiteral("gps");
    if (containsAny(k, {"make", "model", "software", "lens", "cameraowner", "serialnumber"}))
        return QStringLiteral("camera");
    if (containsAny(
            k, {"exposure", "fnumber", "iso", "focal", "shutter", "aperture", "flash", "whitebalance", "metering"}))
        return QStringLiteral("shooting");
    if (containsAny(
            k, {"width", "height", "resolution", "orientation", "colorspace", "pixel", "dimension", "imagelength"}))
        return QStringLiteral("image");
    return QStringLiteral("other");
}

// Keeps the order of the input. A category that categoryForTag does not produce gives an empty
// list.
ExifTagMap ImageExifService::filter(const ExifTagMap &tags, const QString &category)
{
    if (category == QLatin1String("all"))
        return tags;
    ExifTagMap out;
    for (const auto &entry : tags) {
        if (categoryForTag(entry.first) == category)
            out.append(entry);
    }
    return out;
}

// The key must match in full and in case, directory included.
std::optional<ExifTag> ImageExifService::find(const ExifTagMap &tags, const QString &key)
{
    for (const auto &entry : tags) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

// Degrees, minutes and seconds are summed: 31/1, 30/1, 36/1 gives 31 + 0.5 + 0.01 = 31.51, and a
// reference of "S" or "W" makes it -31.51. A missing reference counts as positive.
std::optional<double> ImageExifService::parseGpsCoordinate(const std::optional<ExifTag> &valueTag,
                                                           const std::optional<ExifTag> &refTag)
{
    if (!valueTag || !valueTag->isRatio || valueTag->ratios.size() < 3)
        return std::nullopt;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const ExifRatio &r = valueTag->ratios[i];
        if (r.denominator == 0) // no coordinate rather than NaN or infinity
            return std::nullopt;
        parts[i] = double(r.numerator) / double(r.denominator);
    }
    const double degrees = parts[0] + parts[1] / 60 + parts[2] / 3600;
    const QString ref = refTag ? refTag->printable.trimmed().toUpper() : QString();
    return ref == QLatin1String("S") || ref == QLatin1String("W") ? -degrees : degrees;
}
