#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

// What the node agent reports about the machine it runs on. Every record's
// last field is `message`, shown by the section when it is not empty. In this
// edition the records never carry values: each fetch gives the empty record
// with the disconnected message.

struct OsInfo
{
    QString osType;
    QString osName;
    QString osRelease;
    QString kernelVersion;
    QString hostname;
    QString architecture;
    qint64 uptime = 0;
    QString timezone;
    // Seconds east of UTC.
    qint64 timezoneOffset = 0;
    int loggedInUsers = -1;
    QString language;
    QString message;

    // "+08:00", "-03:30"; a zero offset is "+00:00".
    QString timezoneOffsetFormatted() const;
    bool operator==(const OsInfo &) const = default;
};

struct CpuCoreInfo
{
    int index = 0;
    double frequency = 0;
    bool operator==(const CpuCoreInfo &) const = default;
};

struct CpuInfo
{
    QString modelName;
    QString architecture;
    int physicalCores = 0;
    int logicalCores = 0;
    // Megahertz from 1000 up, else gigahertz (see formatCpuFrequency).
    double baseFrequency = 0;
    double maxFrequency = 0;
    qint64 l1DataCache = 0;
    qint64 l1InstructionCache = 0;
    qint64 l2Cache = 0;
    qint64 l3Cache = 0;
    QList<CpuCoreInfo> cores;
    QString message;

    QString baseFreqFormatted() const;
    QString maxFreqFormatted() const;
    bool operator==(const CpuInfo &) const = default;
};

struct MemoryModuleInfo
{
    QString slot;
    qint64 sizeBytes = 0;
    QString type;
    bool operator==(const MemoryModuleInfo &) const = default;
};

struct MemoryInfo
{
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
    qint64 availableBytes = 0;
    double usagePercent = 0;
    qint64 swapTotalBytes = 0;
    qint64 swapUsedBytes = 0;
    QList<MemoryModuleInfo> modules;
    QString message;
    bool operator==(const MemoryInfo &) const = default;
};

struct DiskPartition
{
    QString mountPoint;
    QString device;
    QString fileSystem;
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
    bool operator==(const DiskPartition &) const = default;
};

struct PhysicalDiskInfo
{
    QString name;
    QString model;
    qint64 sizeBytes = 0;
    bool operator==(const PhysicalDiskInfo &) const = default;
};

struct DiskInfo
{
    QList<DiskPartition> partitions;
    QList<PhysicalDiskInfo> physicalDisks;
    QString message;
    bool operator==(const DiskInfo &) const = default;
};

enum class SoftwareEnvironmentState { ready, loginRequired, backendUnavailable, failed };

struct SoftwareItem
{
    QString name;        // the identifier ("nodejs", "pip", "package-manager")
    QString displayName; // what the user reads ("Node.js")
    QString version;
    bool installed = false;
    QString installGuide; // the general guide
    QString linuxGuide;
    QString darwinGuide;
    QString windowsGuide;

    bool needsAction() const { return !installed; }
    // Package manager first, then the runtimes, then their package tools.
    int repairPriority() const;
    // The platform's own guide where there is one, else the general guide.
    QString installGuideForPlatform(const QString &platform) const;
    bool operator==(const SoftwareItem &) const = default;
};

struct SoftwareInfo
{
    SoftwareEnvironmentState state = SoftwareEnvironmentState::backendUnavailable;
    QString platform;
    QList<SoftwareItem> items;
    int installedCount = 0;
    int totalCount = 0;
    QString message;

    bool hasSoftwareIssues() const;
    // The items that need action, by ascending repair priority (stable).
    QList<SoftwareItem> actionRequiredSoftware() const;
    // By identifier or display name, in any letter case.
    std::optional<SoftwareItem> findByName(const QString &name) const;
    bool operator==(const SoftwareInfo &) const = default;
};

// One capability of the setup guide, ready when its software is installed.
struct SoftwareCapability
{
    const char *key;
    const char *label;
    const char *icon;
    bool ready = false;
};
// MCP install, Mermaid diagrams, document conversion, audio and video, in this order.
QList<SoftwareCapability> softwareCapabilityGroups(const SoftwareInfo &info);
// One block per action-required item ("# name - status", then its guide for
// the record's platform), separated by an empty line.
QString softwareGuidesText(const SoftwareInfo &info, const QString &notInstalledText);

enum class GpuVendor { unknown, nvidia, amd, intel, apple };

struct GpuDeviceInfo
{
    GpuVendor vendor = GpuVendor::unknown;
    QString name;
    bool operator==(const GpuDeviceInfo &) const = default;
};

struct GpuEnvironment
{
    bool nvmlAvailable = false;
    QString nvidiaDriverVersion;
    QString cudaDriverVersion;
    bool nvccInstalled = false;
    bool cudnnAvailable = false;
    bool rocmInstalled = false;
    QString amdDriverVersion;
    bool xpuSmiInstalled = false;
    QString intelDriverVersion;
    bool oneApiInstalled = false;
    bool metalAvailable = false;
    QString gpuFamily;
    bool mpsAvailable = false;
    QList<GpuDeviceInfo> gpus;
    QString os;
    QString arch;
    QString message;

    QList<GpuDeviceInfo> amdGpus() const { return devicesOf(GpuVendor::amd); }
    QList<GpuDeviceInfo> intelGpus() const { return devicesOf(GpuVendor::intel); }
    QList<GpuDeviceInfo> appleGpus() const { return devicesOf(GpuVendor::apple); }
    bool hasAmdGpu() const { return hasVendor(GpuVendor::amd); }
    bool hasIntelGpu() const { return hasVendor(GpuVendor::intel); }
    bool hasAppleGpu() const { return hasVendor(GpuVendor::apple); }
    // The acceleration runtimes the record reports as usable, in a fixed order.
    QStringList usableRuntimes() const;
    // The banner's headline; `text` translates (key, fallback), none keeps the fallback.
    QString statusSummary(const std::function<QString(const char *, const char *)> &text = {}) const;
    bool operator==(const GpuEnvironment &) const = default;

private:
    QList<GpuDeviceInfo> devicesOf(GpuVendor vendor) const;
    bool hasVendor(GpuVendor vendor) const;
};

// A frequency of 1000 or more is megahertz, above 0 gigahertz; both are
// written in gigahertz with two decimals ("3.20 GHz"); anything else "未知".
QString formatCpuFrequency(double frequency);

enum class MemoryUsageLevel { success, warning, error };
// The filled part of the usage bar: the percentage limited to 0..100, over 100.
double memoryUsageFraction(double usagePercent);
// Above 0.9 error, above 0.7 warning, else success.
MemoryUsageLevel memoryUsageLevel(double usagePercent);

enum class OsIcon { generic, linuxBrand, appleBrand, windowsBrand };
// By the system's name in any letter case.
OsIcon osIconFor(const QString &osName);
