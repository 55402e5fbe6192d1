/*
 * Writes byte counts and speeds as text, in integer arithmetic. formatBytes picks the unit by
 * dividing by 1,024, then rounds to the style's decimals; formatSpeed builds on its default style.
 */
#include "core/utils/format_utils.h"

QString formatBytes(qint64 bytes, const ByteSizeStyle &style)
{
    if (bytes < 1 && style.zeroBelowOne)
        return QStringLiteral("0 B");
    // Negative counts also end here, so the steps below see at least 1,024.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const decimalNames[] = {"KB", "MB", "GB", "TB"};
    static const char *const binaryNames[] = {"KiB", "MiB", "GiB", "TiB"};
    const int largest = style.largest == ByteUnit::mega ? 1 : style.largest == ByteUnit::giga ? 2 : 3;
    int step = 0;
    qint64 unit = 1024;
    while (step < largest && bytes / unit >= 1024) {
        unit *= 1024;
        ++step;
    }
    int decimals = step == largest ? style.largestDecimals : style.decimals;
    if (style.wholeFrom100 && bytes / unit >= 100)
        decimals = 0;
    qint64 factor = 1;
    for (int i = 0; i < decimals; ++i)
        factor *= 10;
    // Exact in integers: no binary floating-point drift at the halves.
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    // Adding unit before dividing by twice the unit rounds halves up: 1,280 bytes at one decimal
    // give 10 + 6144 / 2048 = 13, hence 1.3 KB.
    const qint64 parts = whole * factor + (rest * factor * 2 + unit) / (2 * unit);
    QString text = QString::number(parts / factor);
    // Zero padding keeps 1.05 from reading as 1.5.
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(parts % factor, decimals, 10, QLatin1Char('0'));
    const char *name = (style.binaryNames ? binaryNames : decimalNames)[step];
    return text + QLatin1Char(' ') + QLatin1String(name);
}

QString formatSpeed(qint64 bytesPerSecond)
{
    if (bytesPerSecond < 1)
        return {};
    return formatBytes(bytesPerSecond) + QStringLiteral("/s");
}
