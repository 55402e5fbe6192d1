#include "features/environment/domain/models/environment_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QString OsInfo::timezoneOffsetFormatted() const
{
    const qint64 minutes = std::llabs(timezoneOffset) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(timezoneOffset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CpuInfo::baseFreqFormatted() const
{
    return formatCpuFrequency(baseFrequency);
}

QString CpuInfo::maxFreqFormatted() const
{
    return formatCpuFrequency(maxFrequency);
}

QList<GpuDeviceInfo> GpuEnvironment::devicesOf(GpuVendor vendor) const
{
    QList<GpuDeviceInfo> devices;
    for (const GpuDeviceInfo &gpu : gpus) {
        if (gpu.vendor == vendor)
            devices.append(gpu);
    }
    return devices;
}

bool GpuEnvironment::hasVendor(GpuVendor vendor) const
{
    return std::any_of(gpus.begin(), gpus.end(), [vendor](const GpuDeviceInfo &gpu) { return gpu.vendor == vendor; });
}

QString formatCpuFrequency(double frequency)
{
    // NaN fails both comparisons and falls through.
    if (frequency >= 1000)
        return QStringLiteral("%1 GHz").arg(frequency / 1000, 0, 'f', 2);
    if (frequency > 0)
        return QStringLiteral("%1 GHz").arg(frequency, 0, 'f', 2);
    return QStringLiteral("未知");
}

double memoryUsageFraction(double usagePercent)
{
    if (std::isnan(usagePercent))
        return 0;
    return std::clamp(usagePercent, 0.0, 100.0) / 100;
}

MemoryUsageLevel memoryUsageLevel(double usagePercent)
{
    const double fraction = memoryUsageFraction(usagePercent);
    if (fraction > 0.9)
        return MemoryUsageLevel::error;
    if (fraction > 0.7)
        return MemoryUsageLevel::warning;
    return MemoryUsageLevel::success;
}

OsIcon osIconFor(const QString &osName)
{
    const QString name = osName.toLower();
    if (name == QLatin1String("linux"))
        return OsIcon::linuxBrand;
    if (name == QLatin1String("darwin"))
        return OsIcon::appleBrand;
    if (name == QLatin1String("windows"))
        return OsIcon::windowsBrand;
    return OsIcon::generic;
}
