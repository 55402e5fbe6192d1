/*
 * Turns the host's answer to a clipboard request into a pending chat attachment, and removes such
 * a picture again when it was not sent. The untyped answer from the method channel is checked
 * field by field, so a value of the wrong type throws while an absent picture gives none. Deletion
 * does not depend on the read: it goes by the attachment's path, which must name a plain file
 * directly in the clipboard folder.
 */
#include "features/llm/presentation/providers/clipboard_image_reader.h"

#include "base/errors.h"
#include "core/file/clipboard_image_folder.h"
#include "platform/method_channel.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QVariantMap>

namespace {

const QString kChannel = QStringLiteral("tessaramundelion/clipboard_image");

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Absent or null: none; a value of another type than text is refused.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw ArgumentError(QStringLiteral("clipboard image answer: %1 is not a string").arg(key));
    return value.toString();
}

} // namespace

std::optional<PendingChatAttachment> clipboardAnswerAttachment(const QVariant &answer)
{
    if (!answer.isValid() || answer.isNull())
        return std::nullopt;
    if (answer.typeId() != QMetaType::QVariantMap)
        throw ArgumentError(QStringLiteral("clipboard image answer is not a map"));
    const QVariantMap map = answer.toMap();
    const std::optional<QString> path = optionalText(map, QStringLiteral("path"));
    if (!path || path->isEmpty())
        return std::nullopt;
    const QFileInfo file(*path);
    if (!file.exists())
        return std::nullopt;
    const std::optional<QString> name = optionalText(map, QStringLiteral("name"));
    const std::optional<QString> mimeType = optionalText(map, QStringLiteral("mimeType"));
    // A size in the answer wins over the size on disk. It passes through double, so a fraction is
    // cut: 1024.7 becomes 1024.
    qint64 size = 0;
    const QVariant sizeValue = map.value(QStringLiteral("size"));
    if (!sizeValue.isValid() || sizeValue.isNull())
        size = file.size();
    else if (isNumber(sizeValue))
        size = qint64(sizeValue.toDouble());
    else
        throw ArgumentError(QStringLiteral("clipboard image answer: size is not a number"));
    PendingChatAttachment attachment;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path; "/tmp/a.png" gives
    // "a.png". An empty name from the host is kept, since value_or replaces only an absent one.
    attachment.name = name.value_or(path->mid(path->lastIndexOf(QLatin1Char('/')) + 1));
    attachment.path = *path;
    attachment.size = size;
    attachment.mimeType = mimeType.value_or(guessAttachmentMimeType(*path));
    attachment.isImage = true;
    return attachment;
}

PlatformClipboardImageReader::PlatformClipboardImageReader(const MethodChannelRegistry *registry)
    : m_registry(registry)
{
}

QCoro::Task<std::optional<PendingChatAttachment>> PlatformClipboardImageReader::readImage() const
{
    const MethodChannel channel = m_registry ? MethodChannel(kChannel, *m_registry) : MethodChannel(kChannel);
    QVariant answer;
    try {
        auto call = channel.invokeMethod(QStringLiteral("readImage"));
        answer = co_await call;
    } catch (const MissingPluginException &) {
        co_return std::nullopt;
    } catch (const PlatformException &) {
        co_return std::nullopt;
    }
    // Outside the try block, so the ArgumentError of a mistyped answer reaches the awaiting
    // caller.
    co_return clipboardAnswerAttachment(answer);
}

bool isHostClipboardImage(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path);
    // isFile() follows links, so a link has to be refused by its own test.
    if (file.isSymLink() || !file.isFile())
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // Both sides are canonical, so ".." and linked parent folders do not disturb the comparison.
    // Only direct children match: for folder /c, /c/a.png passes and /c/sub/a.png does not. A
    // folder that does not exist has an empty canonical path and matches nothing.
    return !canonicalFolder.isEmpty() && QFileInfo(file.canonicalFilePath()).absolutePath() == canonicalFolder;
}

void discardUnsentClipboardImage(const PendingChatAttachment &attachment)
{
    if (attachment.isImage && isHostClipboardImage(attachment.path, clipboardImageFolder()))
        QFile::remove(attachment.path);
}
