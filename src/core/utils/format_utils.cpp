#include "core/utils/format_utils.h"

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = kKiB * 1024;
constexpr qint64 kGiB = kMiB * 1024;

QString formatWithUnits(qint64 n, const char *suffix)
{
    const QString tail = QLatin1String(suffix);
    if (n < kKiB)
        return QString::number(n) + QStringLiteral(" B") + tail;
    if (n < kMiB)
        return QString::number(static_cast<double>(n) / kKiB, 'f', 1) + QStringLiteral(" KB") + tail;
    if (n < kGiB)
        return QString::number(static_cast<double>(n) / kMiB, 'f', 1) + QStringLiteral(" MB") + tail;
    return QString::number(static_cast<double>(n) / kGiB, 'f', 2) + QStringLiteral(" GB") + tail;
}

} // namespace

QString formatBytes(qint64 bytes)
{
    return formatWithUnits(bytes, "");
}

QString formatSpeed(qint64 bytesPerSecond)
{
    if (bytesPerSecond < 1)
        return {};
    return formatWithUnits(bytesPerSecond, "/s");
}
