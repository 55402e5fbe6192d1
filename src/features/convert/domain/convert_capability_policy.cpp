/*
 * Answers from one fixed table of five image formats which conversions are offered, which input
 * files are accepted and which extension an output gets. The labels, the input extensions and the
 * lookups by name all read that table, so a format added there reaches them together. Format names
 * pass through normalizedFormatName() into findOutput(), on which localOutputFormat() and
 * outputExtension() build. The flavor that the policy holds changes none of these answers.
 */
#include "features/convert/domain/convert_capability_policy.h"

#include "core/file/safe_output_file.h"

#include <QtCore/QFileInfo>

// Built on the first call and shared by all policy objects, so the returned reference outlives the
// policy it came from. Row order is also the order of the labels and input extensions.
const QList<ConvertImageFormatCapability> &ConvertCapabilityPolicy::imageOutputCapabilities() const
{
    // The lite edition converts everything locally; the full edition has no
    // other table in this build.
    static const QList<ConvertImageFormatCapability> lite = {
        {"PNG", "png", {"png"}, ImageConvertRoute::local, ImageOutputFormat::png},
        {"JPG", "jpg", {"jpg", "jpeg"}, ImageConvertRoute::local, ImageOutputFormat::jpg},
        {"BMP", "bmp", {"bmp"}, ImageConvertRoute::local, ImageOutputFormat::bmp},
        {"TIFF", "tiff", {"tiff", "tif"}, ImageConvertRoute::local, ImageOutputFormat::tiff},
        {"GIF", "gif", {"gif"}, ImageConvertRoute::local, ImageOutputFormat::gif},
    };
    return lite;
}

QStringList ConvertCapabilityPolicy::imageOutputFormats() const
{
    QStringList labels;
    for (const auto &capability : imageOutputCapabilities())
        labels << capability.label;
    return labels;
}

// Keeps table order and skips repeats: png, jpg, jpeg, bmp, tiff, tif, gif.
QStringList ConvertCapabilityPolicy::imageInputExtensions() const
{
    QStringList extensions;
    for (const auto &capability : imageOutputCapabilities()) {
        for (const QString &extension : capability.inputExtensions) {
            if (!extensions.contains(extension))
                extensions << extension;
        }
    }
    return extensions;
}

QString ConvertCapabilityPolicy::imageConvertSubtitle() const
{
    return QStringLiteral("快速转换常见图片格式");
}

QString ConvertCapabilityPolicy::singleImageHint() const
{
    return QStringLiteral("Lite 版使用本地重新编码实现转换，输出文件不会保留原始图片元数据。");
}

QString ConvertCapabilityPolicy::batchImageHint() const
{
    return QStringLiteral("Lite 版在本地逐个重新编码图片，输出文件不会保留原始图片元数据。");
}

QString ConvertCapabilityPolicy::supportedFormatsHint() const
{
    return QStringLiteral("Lite 版只列出能在本机独立完成的格式转换。");
}

namespace {

// Drops the first dot wherever it stands, then folds two spellings into the table's labels: "
// .jpeg " becomes "JPEG" and then "JPG".
QString normalizedFormatName(const QString &formatName)
{
    QString name = formatName.trimmed();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.remove(dot, 1);
    name = name.toUpper();
    if (name == QLatin1String("JPEG"))
        return QStringLiteral("JPG");
    if (name == QLatin1String("TIF"))
        return QStringLiteral("TIFF");
    return name;
}

} // namespace

std::optional<ConvertImageFormatCapability> ConvertCapabilityPolicy::findOutput(const QString &formatName) const
{
    const QString name = normalizedFormatName(formatName);
    for (const auto &capability : imageOutputCapabilities()) {
        if (capability.label == name || capability.extension.toUpper() == name)
            return capability;
    }
    return std::nullopt;
}

std::optional<ImageOutputFormat> ConvertCapabilityPolicy::localOutputFormat(const QString &formatName) const
{
    if (const auto capability = findOutput(formatName))
        return capability->localFormat;
    return std::nullopt;
}

ImageConvertRoute ConvertCapabilityPolicy::routeForImage(const QString &, const QString &) const
{
    return ImageConvertRoute::local;
}

QString ConvertCapabilityPolicy::outputExtension(const QString &formatName) const
{
    if (const auto capability = findOutput(formatName))
        return capability->extension;
    // A name outside the table keeps its dot, since only the lookup strips it: " .WebP " gives
    // ".webp".
    return formatName.trimmed().toLower();
}

bool ConvertCapabilityPolicy::isInputAllowed(const QString &path) const
{
    // mid(1) cuts the leading dot and leaves an empty extension empty, which the next line
    // refuses. Lower-casing lets "A.PNG" match "png".
    const QString extension = FileNameParts::of(QFileInfo(path).fileName()).extension.mid(1).toLower();
    return !extension.isEmpty() && imageInputExtensions().contains(extension);
}
