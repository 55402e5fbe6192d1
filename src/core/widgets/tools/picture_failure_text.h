#pragma once

#include <QtCore/QString>

#include <exception>
#include <optional>

class ProviderContainer;

// What the user reads when a picture tool fails. Each service keeps its own
// words for a picture no decoder reads ("Cannot parse image file",
// "无法解析图片文件", "无法解析图片", "无法解码图片", "无法解析主图", "无法解析图片: "
// and the path); every page shows one sentence for them in the interface
// language.
namespace PictureFailure {

// Whether a service's failure text says that the picture cannot be read.
bool isUnreadable(const QString &serviceText);

// The cause alone, for a line that names the file already ("bad.jpg: " and
// it); any other text as it is.
QString cause(ProviderContainer &container, const QString &serviceText);
// The same for a failure a tool operation threw.
QString cause(ProviderContainer &container, const std::exception_ptr &failure);

// The sentence that the picture `file` (a path or a name) cannot be read.
QString unreadableFileText(ProviderContainer &container, const QString &file);

// The sentence that names the file (`file` a path or a name; the path the
// service text carries when empty); none when the failure is not an
// unreadable picture, so the page keeps its own text for the others.
std::optional<QString> unreadableText(ProviderContainer &container, const QString &serviceText,
                                      const QString &file = {});
std::optional<QString> unreadableText(ProviderContainer &container, const std::exception_ptr &failure,
                                      const QString &file = {});

} // namespace PictureFailure
