#include "features/document_tools/domain/models/document_stats.h"

#include <cmath>

QString DocumentStats::formattedReadingTime() const
{
    const double minutes = readingTimeMinutes;
    if (minutes < 1.0)
        return QStringLiteral("不到 1 分钟");
    if (minutes < 60.0)
        return QStringLiteral("约 %1 分钟").arg(static_cast<qint64>(std::round(minutes)));
    const auto hours = static_cast<qint64>(std::floor(minutes / 60.0));
    const auto rest = static_cast<qint64>(std::round(std::fmod(minutes, 60.0)));
    return QStringLiteral("约 %1 小时 %2 分钟").arg(hours).arg(rest);
}
