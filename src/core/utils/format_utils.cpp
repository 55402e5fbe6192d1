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

namespace {

QString formatBinarySize(qint64 bytes, const char *kilo, const char *mega, const char *giga)
{
    static constexpr qint64 kib = 1024;
    static constexpr qint64 mib = kib * 1024;
    static constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QStringLiteral("%1 B").arg(bytes);
    const qint64 unit = bytes < mib ? kib : bytes < gib ? mib : gib;
    const char *name = bytes < mib ? kilo : bytes < gib ? mega : giga;
    // Exact tenths in integers: no binary floating-point drift at the halves.
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    const qint64 tenths = whole * 10 + (rest * 20 + unit) / (2 * unit);
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(QLatin1String(name));
}

} // namespace

QString formatFileSize(qint64 bytes)
{
    return formatBinarySize(bytes, "KB", "MB", "GB");
}

QString formatFileSizeIec(qint64 bytes)
{
    return formatBinarySize(bytes, "KiB", "MiB", "GiB");
}
