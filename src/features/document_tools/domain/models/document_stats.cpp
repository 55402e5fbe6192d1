/*
 * Splits a fractional number of minutes into whole hours and minutes, then words the result in
 * Chinese; formattedReadingTime relies on readingTime for all the rounding.
 */
#include "features/document_tools/domain/models/document_stats.h"

#include <cmath>

DocumentStats::ReadingTime DocumentStats::readingTime() const
{
    const double minutes = readingTimeMinutes;
    // The default ReadingTime already has lessThanMinute set.
    if (minutes < 1.0)
        return {};
    if (minutes < 60.0)
        return {false, 0, static_cast<qint64>(std::round(minutes))};
    // The floor keeps the remainder separate: 119.7 minutes gives 1 hour and 59.7, which rounds to
    // 60 and carries to 2 hours 0 minutes.
    auto hours = static_cast<qint64>(std::floor(minutes / 60.0));
    auto rest = static_cast<qint64>(std::round(std::fmod(minutes, 60.0)));
    // A remainder that rounds up to a whole hour carries over ("2 小时 0 分钟", not "1 小时 60 分钟").
    if (rest == 60) {
        ++hours;
        rest = 0;
    }
    return {false, hours, rest};
}

QString DocumentStats::formattedReadingTime() const
{
    const ReadingTime time = readingTime();
    if (time.lessThanMinute)
        return QStringLiteral("不到 1 分钟");
    if (time.hours == 0)
        return QStringLiteral("约 %1 分钟").arg(time.minutes);
    return QStringLiteral("约 %1 小时 %2 分钟").arg(time.hours).arg(time.minutes);
}
