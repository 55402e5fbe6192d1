/*
 * Recognises the texts with which services report an unreadable picture and replaces them with one
 * translated sentence. isUnreadable decides, and the cause and unreadableText overloads build on
 * it; their exception forms first turn the failure into its message. A service whose wording
 * changes must be matched here too, or its text passes as another kind of failure.
 */
#include "core/widgets/tools/picture_failure_text.h"

#include "base/errors.h"
#include "core/i18n/language_providers.h"

#include <QtCore/QFileInfo>

namespace {

// The services' wording that carries the path after it.
const QString kWithPath = QStringLiteral("无法解析图片: ");

} // namespace

namespace PictureFailure {

bool isUnreadable(const QString &serviceText)
{
    return serviceText == QLatin1String("Cannot parse image file") || serviceText == QStringLiteral("无法解析图片文件")
           || serviceText == QStringLiteral("无法解析图片") || serviceText == QStringLiteral("无法解码图片")
           || serviceText == QStringLiteral("无法解析主图") || serviceText.startsWith(kWithPath);
}

QString cause(ProviderContainer &container, const QString &serviceText)
{
    if (!isUnreadable(serviceText))
        return serviceText;
    return i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable"),
                    QStringLiteral("无法读取这张图片：文件已损坏或格式不受支持"));
}

QString cause(ProviderContainer &container, const std::exception_ptr &failure)
{
    return cause(container, exceptionMessage(failure));
}

QString unreadableFileText(ProviderContainer &container, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    // fileName() is empty for an empty path or one that ends in a slash. The text passed on is one
    // isUnreadable knows, so cause returns the general sentence instead of one with empty quotes.
    if (name.isEmpty())
        return cause(container, QStringLiteral("无法解析图片"));
    return i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable_file"),
                    QStringLiteral("无法读取“{file}”：文件已损坏或格式不受支持"), {{QStringLiteral("file"), name}});
}

std::optional<QString> unreadableText(ProviderContainer &container, const QString &serviceText, const QString &file)
{
    if (!isUnreadable(serviceText))
        return std::nullopt;
    // With file empty, "无法解析图片: /a/b.png" loses its 8-character prefix and the sentence names
    // b.png. A file given by the caller wins over the path in the text.
    return unreadableFileText(
        container, file.isEmpty() && serviceText.startsWith(kWithPath) ? serviceText.mid(kWithPath.size()) : file);
}

std::optional<QString> unreadableText(ProviderContainer &container, const std::exception_ptr &failure,
                                      const QString &file)
{
    return unreadableText(container, exceptionMessage(failure), file);
}

} // namespace PictureFailure
