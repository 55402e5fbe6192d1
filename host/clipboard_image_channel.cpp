#include "host/clipboard_image_channel.h"

#include "platform/clipboard.h"
#include "platform/method_channel.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QUuid>
#include <QtCore/QVariantMap>
#include <QtGui/QImageReader>

const QString clipboardImageChannelName = QStringLiteral("tessaramundelion/clipboard_image");

namespace {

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

// The clipboard's PNG bytes as they are, else its image (any format the
// system put there) encoded as PNG; empty when it holds no image.
QByteArray clipboardPng(const Clipboard &clipboard)
{
    QByteArray png = clipboard.data(QStringLiteral("image/png"));
    if (!png.isEmpty())
        return png;
    const QImage image = clipboard.image();
    if (image.isNull())
        return {};
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

MethodResult readImage(const Clipboard &clipboard, const QString &temporaryDirectory)
{
    for (const QUrl &url : clipboard.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        QImageReader reader(path);
        if (!reader.canRead())
            continue;
        const QFileInfo info(path);
        return MethodResult::success(answer(info.fileName(), path, info.size(), clipboardImageMimeType(path)));
    }

    const QByteArray png = clipboardPng(clipboard);
    if (png.isEmpty())
        return MethodResult::success();

    const QString folder = QDir(temporaryDirectory).filePath(QStringLiteral("tessaramundelion-clipboard"));
    if (!QDir().mkpath(folder))
        return readFailed();
    const QString name =
        QStringLiteral("clipboard-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    const QString path = QDir(folder).filePath(name);
    // Written atomically, so a failed write leaves nothing at the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return readFailed();
    return MethodResult::success(answer(name, path, png.size(), QStringLiteral("image/png")));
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
    return QStringLiteral("image/png");
}

void registerClipboardImageChannel(MethodChannelRegistry &registry, Clipboard &clipboard, QString temporaryDirectory)
{
    registry.setHandler(clipboardImageChannelName,
                        [&clipboard, temporaryDirectory](const MethodCall &call) -> QCoro::Task<MethodResult> {
                            if (call.method != QLatin1String("readImage"))
                                co_return MethodResult::notImplemented();
                            co_return readImage(clipboard, temporaryDirectory);
                        });
}
