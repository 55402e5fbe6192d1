/*
 * Turns the raw values of the environment records into what the sections show: formatted offsets
 * and frequencies, usage levels, icons, install guides and the GPU summary. The functions keep no
 * state and change no record, so they can be called in any order. On the software side,
 * actionRequiredSoftware sorts by repairPriority and feeds softwareGuidesText, while findByName
 * decides the capability groups. On the GPU side, usableRuntimes and the vendor checks feed
 * statusSummary.
 */
#include "features/environment/domain/models/environment_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QString OsInfo::timezoneOffsetFormatted() const
{
    // The sign is removed before dividing, so both parts stay positive: -12600 seconds are 210
    // minutes, written "-03:30". Seconds beyond a whole minute are dropped.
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
    // The devices keep the order they have in the record; without a match the list is empty.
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
    // A value such as 3.2 already counts as gigahertz and is only formatted, while 3200 was
    // divided above; both give "3.20 GHz".
    if (frequency > 0)
        return QStringLiteral("%1 GHz").arg(frequency, 0, 'f', 2);
    return QStringLiteral("未知");
}

double memoryUsageFraction(double usagePercent)
{
    // NaN compares false with both bounds, so clamp would hand it back unchanged.
    if (std::isnan(usagePercent))
        return 0;
    return std::clamp(usagePercent, 0.0, 100.0) / 100;
}

MemoryUsageLevel memoryUsageLevel(double usagePercent)
{
    // Works on the limited fraction, so 130 percent is an error and NaN a success. The bounds are
    // exclusive: exactly 90 is still a warning.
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
    // Only the whole name matches: "Linux" gets its brand, a distribution's name gets the generic
    // icon.
    if (name == QLatin1String("linux"))
        return OsIcon::linuxBrand;
    if (name == QLatin1String("darwin"))
        return OsIcon::appleBrand;
    if (name == QLatin1String("windows"))
        return OsIcon::windowsBrand;
    return OsIcon::generic;
}

int SoftwareItem::repairPriority() const
{
    // The identifier is compared with its letter case, unlike in findByName. A name not listed
    // here gets 30 and comes last.
    if (name == QLatin1String("package-manager"))
        return 0;
    if (name == QLatin1String("nodejs") || name == QLatin1String("python"))
        return 10;
    if (name == QLatin1String("npm") || name == QLatin1String("pip"))
        return 20;
    return 30;
}

QString SoftwareItem::installGuideForPlatform(const QString &platform) const
{
    const QString key = platform.toLower();
    // Stays null for a platform without a guide field of its own.
    const QString *own = key == QLatin1String("linux")     ? &linuxGuide
                         : key == QLatin1String("darwin")  ? &darwinGuide
                         : key == QLatin1String("windows") ? &windowsGuide
                                                           : nullptr;
    // An empty platform guide counts as none. The general guide may be empty too.
    return own && !own->isEmpty() ? *own : installGuide;
}

bool SoftwareInfo::hasSoftwareIssues() const
{
    return std::any_of(items.begin(), items.end(), [](const SoftwareItem &item) { return item.needsAction(); });
}

QList<SoftwareItem> SoftwareInfo::actionRequiredSoftware() const
{
    QList<SoftwareItem> pending;
    for (const SoftwareItem &item : items) {
        if (item.needsAction())
            pending.append(item);
    }
    // Stability keeps the record's order within one priority: npm, python, nodejs becomes python,
    // nodejs, npm.
    std::stable_sort(pending.begin(), pending.end(), [](const SoftwareItem &a, const SoftwareItem &b) {
        return a.repairPriority() < b.repairPriority();
    });
    return pending;
}

std::optional<SoftwareItem> SoftwareInfo::findByName(const QString &name) const
{
    for (const SoftwareItem &item : items) {
        // The first match in list order wins. Comparing the display name too is what lets
        // softwareCapabilityGroups ask for "Node.js" when the identifier is "nodejs".
        if (item.name.compare(name, Qt::CaseInsensitive) == 0
            || item.displayName.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return std::nullopt;
}

QList<SoftwareCapability> softwareCapabilityGroups(const SoftwareInfo &info)
{
    // Every name must be found and installed; software the record doesn't list counts as not
    // installed.
    const auto ready = [&info](std::initializer_list<const char *> names) {
        return std::all_of(names.begin(), names.end(), [&info](const char *name) {
            const std::optional<SoftwareItem> item = info.findByName(QString::fromUtf8(name));
            return item && item->installed;
        });
    };
    // The structs keep bare pointers, so the texts must be literals or otherwise outlive the list.
    return {
        {"environment.software.capability_mcp", "MCP 自动安装", "extension",
         ready({"Node.js", "npm", "Python", "pip"})},
        {"environment.software.capability_mermaid", "Mermaid 图表", "account_tree",
         ready({"Node.js", "npm", "Mermaid CLI"})},
        {"environment.software.capability_documents", "文档转换", "description", ready({"LibreOffice"})},
        {"environment.software.capability_media", "音视频处理", "movie",
         ready({"package-manager", "ffmpeg", "ffprobe", "ffmpeg-libavutil", "ffmpeg-libavcodec", "ffmpeg-libavformat",
                "ffmpeg-libavdevice", "ffmpeg-libavfilter", "ffmpeg-libswscale", "ffmpeg-libswresample"})},
    };
}

QString softwareGuidesText(const SoftwareInfo &info, const QString &notInstalledText)
{
    QStringList blocks;
    // The blocks follow the repair order; with nothing to repair the result is an empty string.
    for (const SoftwareItem &item : info.actionRequiredSoftware()) {
        blocks.append(QStringLiteral("# ") + item.displayName + QStringLiteral(" - ") + notInstalledText
                      + QLatin1Char('\n') + item.installGuideForPlatform(info.platform));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QStringList GpuEnvironment::usableRuntimes() const
{
    QStringList runtimes;
    // CUDA needs a driver version besides NVML. ROCm and oneAPI need a listed device of their
    // vendor, while Metal and MPS go by their flag alone.
    if (nvmlAvailable && !cudaDriverVersion.isEmpty())
        runtimes.append(QStringLiteral("CUDA"));
    if (rocmInstalled && hasAmdGpu())
        runtimes.append(QStringLiteral("ROCm"));
    if (oneApiInstalled && hasIntelGpu())
        runtimes.append(QStringLiteral("oneAPI"));
    if (metalAvailable)
        runtimes.append(QStringLiteral("Metal"));
    if (mpsAvailable)
        runtimes.append(QStringLiteral("MPS"));
    return runtimes;
}

QString GpuEnvironment::statusSummary(const std::function<QString(const char *, const char *)> &text) const
{
    // Calling an empty std::function would throw, so it is tested first.
    const auto t = [&text](const char *key, const char *fallback) {
        return text ? text(key, fallback) : QString::fromUtf8(fallback);
    };
    // A usable runtime wins over the vendor checks. Without one, the first vendor found decides,
    // so a machine with AMD and Intel devices gets the AMD text.
    if (const QStringList runtimes = usableRuntimes(); !runtimes.isEmpty())
        return runtimes.join(QStringLiteral(" / "))
               + t("environment.gpu.summary_usable", " 加速可用（具体取决于插件兼容性）");
    if (hasAmdGpu())
        return t("environment.gpu.summary_amd", "检测到 AMD GPU，ROCm 未安装");
    if (hasIntelGpu())
        return t("environment.gpu.summary_intel", "检测到 Intel GPU");
    if (hasAppleGpu())
        return t("environment.gpu.summary_apple", "检测到 Apple GPU（Metal 未就绪）");
    return t("environment.gpu.summary_none", "未检测到可用 GPU（NVIDIA / AMD / Intel / Apple）");
}
