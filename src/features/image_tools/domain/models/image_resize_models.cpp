/*
 * Reads the resize page's texts: a mode name, and file size bounds in KiB that become bytes. Bad
 * bounds are thrown as FormatError with a message for the user.
 */
#include "features/image_tools/domain/models/image_resize_models.h"

#include "base/errors.h"

ResizeMode resizeModeFromSetting(const QString &value)
{
    if (value == QLatin1String("fill"))
        return ResizeMode::fill;
    if (value == QLatin1String("stretch"))
        return ResizeMode::stretch;
    return ResizeMode::fit;
}

namespace {

// Blank text means no bound and is no error; "2" gives 2048. The caller supplies the error text,
// so each field names itself.
std::optional<qint64> parseKiB(const QString &text, const QString &error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // The upper limit keeps the multiplication by 1024 from overflowing.
    if (!ok || value < 1 || value > std::numeric_limits<qint64>::max() / 1024)
        throw FormatError(error);
    return value * 1024;
}

} // namespace

ImageResizeFileSizeRange ImageResizeFileSizeRange::fromKiB(const QString &minimumText, const QString &maximumText)
{
    const auto minimum = parseKiB(minimumText, QStringLiteral("最小体积必须是大于 0 的整数"));
    const auto maximum = parseKiB(maximumText, QStringLiteral("最大体积必须是大于 0 的整数"));
    if (!minimum && !maximum)
        throw FormatError(QStringLiteral("请至少填写一个文件体积边界"));
    // Equal bounds are allowed.
    if (minimum && maximum && *maximum < *minimum)
        throw FormatError(QStringLiteral("最小体积不能大于最大体积"));
    return {minimum, maximum};
}
