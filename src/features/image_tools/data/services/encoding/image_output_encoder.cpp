/*
 * Chooses an output format from a file name, encodes the picture in it and works out the path to
 * write. encode() and asJpeg() look at the same extension, the output path's or else the input's,
 * and must agree on which names lead to JPEG. The result carries the extension of the format
 * really used; resolvePath() hands it to resolveOutputPath(), so the name written matches the
 * bytes. Extensions are compared in lower case with their leading dot.
 */
#include "features/image_tools/data/services/encoding/image_output_encoder.h"

#include "core/file/safe_output_file.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_image.h"

#include <algorithm>

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QString lowerExtensionOf(const QString &path)
{
    // Parsing the last component alone keeps a dot in a folder name from passing as an extension.
    return FileNameParts::of(lastComponent(path)).extension.toLower();
}

QString resolveOutputPath(const QString &extension, const QString &suffix, const QString &inputPath,
                          const std::optional<QString> &outputPath)
{
    if (!outputPath) {
        const QString name = lastComponent(inputPath);
        // The folder part keeps its trailing slash, and is empty for a bare file name.
        const QString folder = inputPath.left(inputPath.size() - name.size());
        return folder + FileNameParts::of(name).stem + suffix + extension;
    }
    const QString current = FileNameParts::of(lastComponent(*outputPath)).extension;
    if (current.toLower() == extension)
        return *outputPath;
    // With ".png" encoded, "out.webp" becomes "out.png"; a name without an extension just gets one
    // appended.
    return outputPath->left(outputPath->size() - current.size()) + extension;
}

EncodedImageOutput::EncodedImageOutput(QByteArray bytes, QString extension)
    : m_bytes(std::move(bytes))
    , m_extension(std::move(extension))
{
}

QString EncodedImageOutput::resolvePath(const QString &suffix, const QString &inputPath,
                                        const std::optional<QString> &outputPath) const
{
    return resolveOutputPath(m_extension, suffix, inputPath, outputPath);
}

int ImageOutputEncoder::pngLevelForQuality(int quality)
{
    const int q = std::clamp(quality, 1, 100);
    // Adding 50 before the integer division rounds to nearest: quality 80 gives 230 / 100 = 2,
    // quality 50 gives 500 / 100 = 5, quality 1 gives 9.
    return std::clamp(((100 - q) * 9 + 50) / 100, 0, 9);
}

std::optional<EncodedImageOutput> ImageOutputEncoder::asJpeg(QByteArray jpeg, const QString &inputPath,
                                                             const std::optional<QString> &outputPath)
{
    const QString extension = lowerExtensionOf(outputPath.value_or(inputPath));
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        return EncodedImageOutput(std::move(jpeg), extension);
    // ".webp" belongs here because encode() turns it into PNG; a format added there must be added
    // here too.
    for (const char *other : {".png", ".gif", ".bmp", ".webp"})
        if (extension == QLatin1String(other))
            return std::nullopt;
    return EncodedImageOutput(std::move(jpeg), QStringLiteral(".jpg"));
}

EncodedImageOutput ImageOutputEncoder::encode(const RasterImage &image, const QString &inputPath,
                                              const std::optional<QString> &outputPath, int quality)
{
    const QString extension = lowerExtensionOf(outputPath.value_or(inputPath));
    const int q = std::clamp(quality, 1, 100);
    const QByteArray &icc = image.metadata.iccProfile;
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        return {RasterEncoder::jpeg(image.image, q, icc), extension};
    if (extension == QLatin1String(".png"))
        return {RasterEncoder::png(image.image, pngLevelForQuality(q), icc), extension};
    if (extension == QLatin1String(".gif"))
        return {image.isAnimated() ? RasterEncoder::gif(image.frames, image.loopCount)
                                   : RasterEncoder::gif(image.image),
                extension};
    if (extension == QLatin1String(".bmp"))
        return {RasterEncoder::bmp(image.image), extension};
    if (extension == QLatin1String(".webp")) // never written: PNG at zlib's default level
        return {RasterEncoder::png(image.image, 6, icc), QStringLiteral(".png")};
    return {RasterEncoder::jpeg(image.image, q, icc), QStringLiteral(".jpg")};
}
