#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

struct RasterImage;

// Encoded bytes and the extension that truly describes them.
class EncodedImageOutput final
{
public:
    const QByteArray &bytes() const { return m_bytes; }
    const QString &extension() const { return m_extension; }

    // The path to write: a given output path keeps its own extension only
    // when it names the encoded format; without one, input folder + stem + suffix.
    QString resolvePath(const QString &suffix, const QString &inputPath,
                        const std::optional<QString> &outputPath = std::nullopt) const;

private:
    friend class ImageOutputEncoder;
    EncodedImageOutput(QByteArray bytes, QString extension);

    QByteArray m_bytes;
    QString m_extension;
};

// The one encoder of the transforming tools: the output path's extension (else
// the input's) chooses JPEG, PNG, GIF or BMP; anything else is JPEG.
class ImageOutputEncoder final
{
public:
    ImageOutputEncoder() = delete;

    static EncodedImageOutput encode(const RasterImage &image, const QString &inputPath,
                                     const std::optional<QString> &outputPath, int quality);
    // The JPEG an already encoded picture is, named as encode() names it;
    // none when encode() would not write JPEG for these paths.
    static std::optional<EncodedImageOutput> asJpeg(QByteArray jpeg, const QString &inputPath,
                                                    const std::optional<QString> &outputPath);
    // Quality 1..100 to zlib level 9..0, halves rounded away from zero.
    static int pngLevelForQuality(int quality);
};

// Lower-cased extension by the shared rule (".png"; empty for ".png" alone).
QString lowerExtensionOf(const QString &path);
// See EncodedImageOutput::resolvePath; shared with the compress service.
QString resolveOutputPath(const QString &extension, const QString &suffix, const QString &inputPath,
                          const std::optional<QString> &outputPath);
