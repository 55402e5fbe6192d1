/*
 * Builds the system, CPU, memory and disk pages. Each public factory goes through one template,
 * which creates a section page and binds it to a provider together with a content function. That
 * function receives a loaded model and a refresh callback, turns the model into labelled rows
 * grouped in cards, and hands them to the shared section view. Values that were not reported are
 * replaced by a translated placeholder, and what counts as not reported differs from field to
 * field.
 */
#include "features/environment/ui/pages/hardware_section_pages.h"

#include "core/debug/keys/environment.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/utils/format_utils.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/widgets/environment_section_view.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

namespace View = EnvironmentSectionView;

using View::text;

// Rows without a reported value read "未知" in the page's language.
QString orUnknown(ProviderContainer &container, const QString &value)
{
    return value.isEmpty() ? text(container, "environment.unknown", "未知") : value;
}

// Zero and negative sizes both count as not reported, so this suits only sizes that cannot really
// be zero. Used space, which can be, goes straight to formatBytes instead.
QString bytesOrUnknown(ProviderContainer &container, qint64 bytes)
{
    return bytes > 0 ? formatBytes(bytes) : text(container, "environment.unknown", "未知");
}

// The generic case leaves the switch and shares the final return, so a value outside the listed
// ones also gets the computer icon. With no default label, a compiler can warn when a new
// enumerator is not handled.
QString osIconName(OsIcon icon)
{
    switch (icon) {
    case OsIcon::linuxBrand:
        return QStringLiteral("terminal");
    case OsIcon::appleBrand:
        return QStringLiteral("laptop_mac");
    case OsIcon::windowsBrand:
        return QStringLiteral("desktop_windows");
    case OsIcon::generic:
        break;
    }
    return QStringLiteral("computer");
}

// Builds two cards, one for what identifies the system and one for its running state. The refresh
// callback is passed on to the section view unchanged.
QWidget *osContent(ProviderContainer &c, const OsInfo &os, const std::function<void()> &refresh)
{
    const auto known = [&c](const QString &value) { return orUnknown(c, value); };
    // An empty string passed through the helper yields the placeholder itself, for the numeric
    // rows that cannot use the string check.
    const QString unknown = known({});
    const QList<EnvRow> system = {{text(c, "environment.os.name", "系统"), os.osName},
                                  {text(c, "environment.os.release", "发行版本"), known(os.osRelease)},
                                  {text(c, "environment.os.kernel", "内核版本"), known(os.kernelVersion)},
                                  {text(c, "environment.os.hostname", "主机名"), known(os.hostname)},
                                  {text(c, "environment.os.architecture", "架构"), known(os.architecture)}};
    // The two numeric rows have different limits: an uptime of 0 reads as unknown, while 0
    // logged-in users is a real count and is shown as 0. Only a negative user count, such as -1,
    // gives the placeholder.
    const QList<EnvRow> running = {
        {text(c, "environment.os.uptime", "运行时间"), os.uptime > 0 ? QString::number(os.uptime) : unknown},
        {text(c, "environment.os.users", "登录用户"),
         os.loggedInUsers >= 0 ? QString::number(os.loggedInUsers) : unknown},
        {text(c, "environment.os.timezone", "时区"),
         os.timezone + QStringLiteral("  (UTC") + os.timezoneOffsetFormatted() + QLatin1Char(')')},
        {text(c, "environment.os.language", "Language"), known(os.language)}};
    // The icon is chosen from the reported name. When that name is empty, the description under
    // the title falls back to its own text for an unknown system, not to the general placeholder.
    return View::content(osIconName(osIconFor(os.osName)), text(c, "environment.os.title", "操作系统"),
                         os.osName.isEmpty() ? text(c, "environment.os.unknown_system", "未知系统") : os.osName,
                         text(c, "environment.refresh", "Refresh"), os.message,
                         {View::card(text(c, "environment.os.system_card", "系统信息"), system, 100),
                          View::card(text(c, "environment.os.running_card", "运行状态"), running, 100)},
                         refresh);
}

// Splits the processor data into identity with speed, and cache sizes. The placeholder is looked
// up once and reused for the text and frequency rows. Core and thread counts are printed as they
// are, with a translated suffix, so they never turn into the placeholder.
QWidget *cpuContent(ProviderContainer &c, const CpuInfo &cpu, const std::function<void()> &refresh)
{
    const QString unknown = orUnknown(c, {});
    // formatCpuFrequency gives a value exactly for frequencies above zero.
    const auto frequency = [&unknown](double f) { return f > 0 ? formatCpuFrequency(f) : unknown; };
    // Caches use the byte helper, so a level reported as 0 bytes reads as unknown and not as a
    // size of zero.
    const auto cache = [&c](qint64 bytes) { return bytesOrUnknown(c, bytes); };
    const QList<EnvRow> processor = {
        {text(c, "environment.cpu.model", "型号"), cpu.modelName.isEmpty() ? unknown : cpu.modelName},
        {text(c, "environment.cpu.architecture", "架构"), cpu.architecture.isEmpty() ? unknown : cpu.architecture},
        {text(c, "environment.cpu.physical_cores", "物理核心"),
         QString::number(cpu.physicalCores) + text(c, "environment.cpu.cores_suffix", " 核")},
        {text(c, "environment.cpu.logical_cores", "逻辑核心"),
         QString::number(cpu.logicalCores) + text(c, "environment.cpu.threads_suffix", " 线程")},
        {text(c, "environment.cpu.base_frequency", "基础频率"), frequency(cpu.baseFrequency)},
        {text(c, "environment.cpu.max_frequency", "最大频率"), frequency(cpu.maxFrequency)}};
    const QList<EnvRow> caches = {{text(c, "environment.cpu.l1d", "L1 数据缓存"), cache(cpu.l1DataCache)},
                                  {text(c, "environment.cpu.l1i", "L1 指令缓存"), cache(cpu.l1InstructionCache)},
                                  {text(c, "environment.cpu.l2", "L2 缓存"), cache(cpu.l2Cache)},
                                  {text(c, "environment.cpu.l3", "L3 缓存"), cache(cpu.l3Cache)}};
    return View::content(QStringLiteral("memory"), text(c, "environment.cpu.title", "CPU 信息"),
                         text(c, "environment.cpu.description", "处理器型号、核心数、频率及缓存信息"),
                         text(c, "environment.refresh", "Refresh"), cpu.message,
                         {View::card(text(c, "environment.cpu.processor_card", "处理器"), processor, 120),
                          View::card(text(c, "environment.cpu.cache_card", "缓存"), caches, 120)},
                         refresh);
}

// Returns a row with the bar on the left and the percentage on the right. It has no parent yet, so
// the caller must place it in a widget that takes ownership; memoryContent passes it to its card.
QWidget *usageBar(const MemoryInfo &memory)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    const MemoryUsageLevel level = memoryUsageLevel(memory.usagePercent);
    // Any level other than error or warning takes the success colour.
    const QColor fill = level == MemoryUsageLevel::error     ? status.error
                        : level == MemoryUsageLevel::warning ? status.warning
                                                             : status.success;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar;
    bar->setObjectName(MCPDebugKeys::environmentMemoryBar());
    bar->setRange(0, 1000);
    // The bar counts in thousandths so that tenths of a percent still move it: a fraction of 0.425
    // becomes 425 of 1000. Rounding keeps a product that lands just below a whole number from
    // losing a step.
    bar->setValue(int(std::lround(memoryUsageFraction(memory.usagePercent) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // Keeps the level readable on the widget as a number, since the colour itself exists only
    // inside the style sheet.
    bar->setProperty("usageLevel", int(level));
    // The 4 px radius is half the fixed height of 8, which gives the bar fully rounded ends;
    // change the two together.
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                                      "QProgressBar::chunk { border-radius: 4px; background: %2; }")
                           .arg(ThemeContextX::cssColor(status.neutral, 0.25), ThemeContextX::cssColor(fill)));
    // The stretch factor gives the bar all spare width, while the label keeps its natural size.
    line->addWidget(bar, 1);
    auto *percent = new QLabel(QString::number(memory.usagePercent, 'f', 1) + QLatin1Char('%'));
    percent->setObjectName(MCPDebugKeys::environmentMemoryPercent());
    line->addWidget(percent);
    return row;
}

// The three sizes are formatted directly, so a zero is shown as a size and not as the placeholder.
// The usage bar goes into the same card as the rows.
QWidget *memoryContent(ProviderContainer &c, const MemoryInfo &memory, const std::function<void()> &refresh)
{
    const QList<EnvRow> rows = {{text(c, "environment.memory.total", "总量"), formatBytes(memory.totalBytes)},
                                {text(c, "environment.memory.used", "已用"), formatBytes(memory.usedBytes)},
                                {text(c, "environment.memory.available", "可用"), formatBytes(memory.availableBytes)}};
    return View::content(QStringLiteral("developer_board"), text(c, "environment.memory.title", "内存信息"),
                         text(c, "environment.memory.description", "物理内存容量、使用率及内存条规格"),
                         text(c, "environment.refresh_short", "刷新"), memory.message,
                         {View::card(text(c, "environment.memory.card", "物理内存"), rows, 60, usageBar(memory))},
                         refresh);
}

// Produces a heading and one card per partition. Without partitions the card list stays empty and
// even the heading is left out, so the page has just the view's title, description and message.
QWidget *diskContent(ProviderContainer &c, const DiskInfo &disk, const std::function<void()> &refresh)
{
    // The model is const and std::sort works in place, so the sort needs a copy of the list.
    QList<DiskPartition> partitions = disk.partitions;
    // QString comparison goes by character code, not by locale: "/home" comes before "/var", and
    // upper case before lower case. Partitions with equal mount points have no guaranteed order
    // between them.
    std::sort(partitions.begin(), partitions.end(),
              [](const DiskPartition &a, const DiskPartition &b) { return a.mountPoint < b.mountPoint; });
    QList<QWidget *> cards;
    if (!partitions.isEmpty()) {
        auto *heading = new QLabel(text(c, "environment.disk.partitions", "磁盘分区") + QStringLiteral(" (")
                                   + QString::number(partitions.size()) + QLatin1Char(')'));
        heading->setObjectName(MCPDebugKeys::environmentPartitionsHeading());
        heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
        cards.append(heading);
        for (const DiskPartition &partition : partitions) {
            // A total of 0 reads as unknown, but 0 used bytes is possible on a real partition and
            // is therefore formatted as a size.
            cards.append(
                View::card(partition.mountPoint,
                           {{text(c, "environment.disk.device", "设备"), orUnknown(c, partition.device)},
                            {text(c, "environment.disk.file_system", "文件系统"), orUnknown(c, partition.fileSystem)},
                            {text(c, "environment.disk.total", "容量"), bytesOrUnknown(c, partition.totalBytes)},
                            {text(c, "environment.disk.used", "已用"), formatBytes(partition.usedBytes)}},
                           80));
        }
    }
    return View::content(QStringLiteral("storage"), text(c, "environment.disk.title", "磁盘信息"),
                         text(c, "environment.disk.description", "分区挂载点、文件系统及物理磁盘设备"),
                         text(c, "environment.refresh_short", "刷新"), disk.message, cards, refresh);
}

// Model appears in no parameter, so callers must name it, while the other types are deduced. It
// has to match both the value the provider delivers and the model type the content function takes.
template <typename Model, typename Provider, typename Content>
QWidget *sectionPage(ProviderContainer &container, const Provider &provider, const char *name, Content content,
                     QWidget *parent)
{
    auto *page = new EnvironmentSectionPage(container, parent);
    page->setObjectName(QString::fromLatin1(name));
    // The content function is captured by value and can outlive this call, but the container is
    // captured by reference and must live as long as the binding can call back.
    bindEnvironmentSection<Model>(page, provider, 3,
                                  [&container, content](const Model &model, const std::function<void()> &refresh) {
                                      return content(container, model, refresh);
                                  });
    return page;
}

} // namespace

// The object name comes from the debug key constants here, while the other three pages pass a
// literal. The name identifies the page widget and is not shown to the user.
QWidget *createOsEnvPage(ProviderContainer &container, QWidget *parent)
{
    return sectionPage<OsInfo>(container, osEnvProvider, MCPDebugKeys::text::osEnvPage, osContent, parent);
}

QWidget *createCpuEnvPage(ProviderContainer &container, QWidget *parent)
{
    return sectionPage<CpuInfo>(container, cpuEnvProvider, "CpuEnvPage", cpuContent, parent);
}

QWidget *createMemoryEnvPage(ProviderContainer &container, QWidget *parent)
{
    return sectionPage<MemoryInfo>(container, memoryEnvProvider, "MemoryEnvPage", memoryContent, parent);
}

QWidget *createDiskEnvPage(ProviderContainer &container, QWidget *parent)
{
    return sectionPage<DiskInfo>(container, diskEnvProvider, "DiskEnvPage", diskContent, parent);
}
