#include "host/clipboard_image_channel.h"

#include "core/async/background.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "platform/clipboard.h"
#include "platform/method_channel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QUuid>
#include <QtCore/QVariantMap>
#include <QtGui/QImageReader>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

const QString clipboardImageChannelName = QStringLiteral("tessaramundelion/clipboard_image");

namespace {

const QString kPngType = QStringLiteral("image/png");
const QString kTiffType = QStringLiteral("image/tiff");
constexpr int kPngLevel = 6;

MethodResult readFailed()
{
    return MethodResult::error(QStringLiteral("CLIPBOARD_IMAGE_READ_FAILED"), QStringLiteral("无法读取剪贴板图片"));
}

QVariantMap answer(const QString &name, const QString &path, qint64 size, const QString &mimeType)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("path"), path},
            {QStringLiteral("size"), size},
            {QStringLiteral("mimeType"), mimeType}};
}

// Empty when the picture cannot be encoded.
QByteArray encodePng(const QImage &image)
{
    try {
        return RasterEncoder::png(image, kPngLevel);
    } catch (const std::exception &) {
        return {};
    }
}

// Empty when the bytes do not decode (or hold more pixels than we may).
QByteArray pngFromEncoded(const QByteArray &bytes)
{
    try {
        const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
        return decoded ? encodePng(decoded->image) : QByteArray();
    } catch (const std::exception &) {
        return {};
    }
}

QCoro::Task<QByteArray> convertInBackground(QByteArray bytes)
{
    auto step = runInBackground([bytes] { return pngFromEncoded(bytes); });
    co_return co_await step;
}

// The clipboard's PNG bytes as they are; else its TIFF data, another picture
// type on offer or, last, the system's own image, converted to PNG. The
// clipboard is only read here, on the caller's thread; decoding and encoding
// run in the background. Empty when there is no usable picture.
QCoro::Task<QByteArray> clipboardPng(const Clipboard &clipboard)
{
    const QByteArray png = clipboard.data(kPngType);
    if (!png.isEmpty())
        co_return png;

    // The offscreen and some other Qt platforms do not build image() from
    // TIFF data, so it is decoded here. TIFF that does not decode is no picture.
    const QByteArray tiff = clipboard.data(kTiffType);
    if (!tiff.isEmpty()) {
        auto step = convertInBackground(tiff);
        co_return co_await step;
    }

    const QStringList offered = clipboard.mimeTypes();
    for (const QString &type : offered) {
        if (!type.startsWith(QLatin1String("image/")) || type == kPngType || type == kTiffType)
            continue;
        const QByteArray bytes = clipboard.data(type);
        if (bytes.isEmpty())
            continue;
        auto step = convertInBackground(bytes);
        QByteArray converted = co_await step;
        if (!converted.isEmpty())
            co_return converted;
    }

    const QImage image = clipboard.image();
    if (image.isNull())
        co_return QByteArray();
    auto step = runInBackground([image] { return encodePng(image); });
    co_return co_await step;
}

// The folder made ours alone: created 0700; refused when something else
// (a link, a file, a folder of another user) holds its name.
bool ensurePrivateFolder(const QString &base, const QString &folder)
{
    if (!QDir().mkpath(base))
        return false;
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

// Runs in the background: the folder check and the write.
MethodResult writePng(const QString &base, const QByteArray &png)
{
    if (base.isEmpty())
        return readFailed();
    const QString folder = clipboardImageFolder(base);
    if (!ensurePrivateFolder(base, folder))
        return readFailed();
    const QString name =
        QStringLiteral("clipboard-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    const QString path = QDir(folder).filePath(name);
    // Written atomically, so a failed write leaves nothing at the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(png) != png.size() || !file.commit())
        return readFailed();
    return MethodResult::success(answer(name, path, png.size(), kPngType));
}

QCoro::Task<MethodResult> notImplemented()
{
    co_return MethodResult::notImplemented();
}

QCoro::Task<MethodResult> readImage(const Clipboard &clipboard, QString baseDirectory)
{
    for (const QUrl &url : clipboard.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        QImageReader reader(path);
        if (!reader.canRead())
            continue;
        const QFileInfo info(path);
        co_return MethodResult::success(answer(info.fileName(), path, info.size(), clipboardImageMimeType(path)));
    }

    auto taking = clipboardPng(clipboard);
    const QByteArray png = co_await taking;
    if (png.isEmpty())
        co_return MethodResult::success();
    auto writing = runInBackground([baseDirectory, png] { return writePng(baseDirectory, png); });
    co_return co_await writing;
}

} // namespace

QString clipboardImageMimeType(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    if (ext == QLatin1String("heif"))
        return QStringLiteral("image/heif");
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return QStringLiteral("image/tiff");
    if (ext == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    return kPngType;
}

void registerClipboardImageChannel(MethodChannelRegistry &registry, Clipboard &clipboard, QString baseDirectory)
{
    registry.setHandler(clipboardImageChannelName,
                        [&clipboard, baseDirectory](const MethodCall &call) -> QCoro::Task<MethodResult> {
                            if (call.method != QLatin1String("readImage"))
                                return notImplemented();
                            // Not a coroutine itself: the task owns copies of what it needs.
                            return readImage(clipboard, baseDirectory);
                        });
}
