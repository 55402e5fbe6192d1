/*
 * Turns directory watch and storage detection messages into the mode choices and texts that a
 * dialog can show. The modes on offer follow from the detected capabilities, and the initial mode
 * is picked from that same list. Each label function maps one protobuf enum to a translation key
 * with a Chinese fallback text, and all of them go through one local helper. The status line at
 * the end joins those labels with a count and times. Nothing here keeps state, so the functions
 * can be called in any order.
 */
#include "features/knowledge_base/ui/directory_sync/directory_sync_labels.h"

#include "core/i18n/language_providers.h"

#include <QtCore/QDateTime>

namespace directory_sync {

namespace pb = tessaramundelion::facade::knowledge;

namespace {

// Keys are read as Latin-1, so they must stay plain ASCII literals. The fallback is already a
// QString because its Chinese text would not survive that conversion.
QString tr(ProviderContainer *container, const char *key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(container, QString::fromLatin1(key), fallback, args);
}

} // namespace

// The order of the result matters, because initialMode falls back to the first entry. With both
// capabilities the list is native, provider, local only, hybrid, manual; with neither it is just
// manual.
QList<Mode> selectableModes(const Detection &detection)
{
    // Collecting flags first makes the result independent of the order of the capabilities and
    // keeps a repeated one from adding a mode twice. Other capability values are ignored.
    bool native = false;
    bool provider = false;
    for (int capability : detection.capabilities()) {
        native = native || capability == pb::WATCH_CAPABILITY_NATIVE_EVENTS;
        provider = provider || capability == pb::WATCH_CAPABILITY_PROVIDER_EVENTS;
    }
    QList<Mode> modes;
    if (native)
        modes << pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS;
    if (provider)
        modes << pb::DIRECTORY_SYNC_MODE_PROVIDER_EVENTS;
    if (native)
        modes << pb::DIRECTORY_SYNC_MODE_LOCAL_EVENTS_ONLY;
    if (native && provider)
        modes << pb::DIRECTORY_SYNC_MODE_HYBRID;
    // Added without a condition, so the list is never empty. initialMode relies on this when it
    // calls first().
    modes << pb::DIRECTORY_SYNC_MODE_MANUAL;
    return modes;
}

// A recommendation the capabilities do not support is not used: hybrid recommended with native
// events alone gives native events. An automatic or unset recommendation is not in the list either
// and also ends at the first entry.
Mode initialMode(const Detection &detection)
{
    const QList<Mode> modes = selectableModes(detection);
    return modes.contains(detection.recommended_mode()) ? detection.recommended_mode() : modes.first();
}

bool showsNetworkHelp(const std::optional<Detection> &detection)
{
    // The optional is tested before it is dereferenced, so a detection that has not arrived yet
    // gives false.
    return detection
           && (detection->location_kind() == pb::STORAGE_LOCATION_KIND_NETWORK_MOUNT
               || detection->location_kind() == pb::STORAGE_LOCATION_KIND_CLOUD_SYNC_FOLDER);
}

QString modeLabel(ProviderContainer *c, Mode mode)
{
    switch (mode) {
    case pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS:
        return tr(c, "kb.directory_sync.mode.native", QStringLiteral("本机变更通知"));
    case pb::DIRECTORY_SYNC_MODE_PROVIDER_EVENTS:
        return tr(c, "kb.directory_sync.mode.provider", QStringLiteral("云服务变更通知"));
    case pb::DIRECTORY_SYNC_MODE_LOCAL_EVENTS_ONLY:
        return tr(c, "kb.directory_sync.mode.local_only", QStringLiteral("仅本机变更"));
    case pb::DIRECTORY_SYNC_MODE_HYBRID:
        return tr(c, "kb.directory_sync.mode.hybrid", QStringLiteral("混合模式"));
    case pb::DIRECTORY_SYNC_MODE_MANUAL:
        return tr(c, "kb.directory_sync.mode.manual", QStringLiteral("手动校验"));
    // Takes the automatic mode and every value without a case above, so an unknown number still
    // gets a text.
    default:
        return tr(c, "kb.directory_sync.mode.auto", QStringLiteral("自动选择"));
    }
}

QString confidenceLabel(ProviderContainer *c, pb::DetectionConfidence value)
{
    switch (value) {
    case pb::DETECTION_CONFIDENCE_HIGH:
        return tr(c, "kb.directory_sync.confidence.high", QStringLiteral("判断可信度高"));
    case pb::DETECTION_CONFIDENCE_MEDIUM:
        return tr(c, "kb.directory_sync.confidence.medium", QStringLiteral("判断可信度中等"));
    // Low, unset and unknown confidence share the most cautious wording.
    default:
        return tr(c, "kb.directory_sync.confidence.low", QStringLiteral("判断仅供参考"));
    }
}

QString storageLabel(ProviderContainer *c, pb::StorageLocationKind value)
{
    switch (value) {
    case pb::STORAGE_LOCATION_KIND_LOCAL_FIXED:
        return tr(c, "kb.directory_sync.storage.local", QStringLiteral("本机目录"));
    case pb::STORAGE_LOCATION_KIND_LOCAL_REMOVABLE:
        return tr(c, "kb.directory_sync.storage.removable", QStringLiteral("可移动存储"));
    case pb::STORAGE_LOCATION_KIND_NETWORK_MOUNT:
        return tr(c, "kb.directory_sync.storage.network", QStringLiteral("网络存储目录"));
    case pb::STORAGE_LOCATION_KIND_CLOUD_SYNC_FOLDER:
        return tr(c, "kb.directory_sync.storage.cloud", QStringLiteral("云端同步目录"));
    case pb::STORAGE_LOCATION_KIND_VIRTUAL_FILESYSTEM:
        return tr(c, "kb.directory_sync.storage.virtual", QStringLiteral("虚拟目录"));
    default:
        return tr(c, "kb.directory_sync.storage.unknown", QStringLiteral("未确定的存储类型"));
    }
}

QString healthLabel(ProviderContainer *c, pb::DirectorySyncHealth value)
{
    switch (value) {
    case pb::DIRECTORY_SYNC_HEALTH_HEALTHY:
        return tr(c, "kb.directory_sync.health.healthy", QStringLiteral("同步正常"));
    case pb::DIRECTORY_SYNC_HEALTH_DEGRADED:
        return tr(c, "kb.directory_sync.health.degraded", QStringLiteral("需要校验"));
    case pb::DIRECTORY_SYNC_HEALTH_SUSPENDED:
        return tr(c, "kb.directory_sync.health.suspended", QStringLiteral("已暂停"));
    case pb::DIRECTORY_SYNC_HEALTH_UNAVAILABLE:
        return tr(c, "kb.directory_sync.health.unavailable", QStringLiteral("暂不可用"));
    case pb::DIRECTORY_SYNC_HEALTH_FAILED:
        return tr(c, "kb.directory_sync.health.failed", QStringLiteral("同步失败"));
    default:
        return tr(c, "kb.directory_sync.health.starting", QStringLiteral("正在启动"));
    }
}

std::optional<QString> failureLabel(ProviderContainer *c, pb::DirectorySyncFailureReason value)
{
    switch (value) {
    // Separate from the default branch: unspecified means there is nothing to report, while a
    // reason without its own case still has to show up as a generic failure.
    case pb::DIRECTORY_SYNC_FAILURE_REASON_UNSPECIFIED:
        return std::nullopt;
    case pb::DIRECTORY_SYNC_FAILURE_REASON_PATH_MISSING:
        return tr(c, "kb.directory_sync.failure.path_missing", QStringLiteral("目录不可用"));
    case pb::DIRECTORY_SYNC_FAILURE_REASON_PERMISSION_DENIED:
        return tr(c, "kb.directory_sync.failure.permission_denied", QStringLiteral("没有目录访问权限"));
    case pb::DIRECTORY_SYNC_FAILURE_REASON_MOUNT_DISCONNECTED:
        return tr(c, "kb.directory_sync.failure.disconnected", QStringLiteral("目录连接已断开，未删除知识内容"));
    case pb::DIRECTORY_SYNC_FAILURE_REASON_EVENT_OVERFLOW:
        return tr(c, "kb.directory_sync.failure.overflow", QStringLiteral("变更较多，需要校验"));
    case pb::DIRECTORY_SYNC_FAILURE_REASON_QUEUE_LIMIT_EXCEEDED:
        return tr(c, "kb.directory_sync.failure.queue_limit", QStringLiteral("待处理变更已达上限"));
    case pb::DIRECTORY_SYNC_FAILURE_REASON_PROVIDER_EVENTS_UNAVAILABLE:
        return tr(c, "kb.directory_sync.failure.provider_unavailable", QStringLiteral("云服务变更通知暂不可用"));
    default:
        return tr(c, "kb.directory_sync.failure.generic", QStringLiteral("同步需要处理"));
    }
}

QString watchTime(const google::protobuf::Timestamp &timestamp)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(timestamp.seconds()).toLocalTime();
    // Negative nanos are clamped to zero, and the integer division cuts off the rest instead of
    // rounding: 678901234 nanos become 678901 micros.
    const int micros = std::max(0, timestamp.nanos()) / 1000;
    // Padding to three digits keeps the fraction correct: 5 ms must read .005, not .5. For 678901
    // micros this part gives .678.
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   + QStringLiteral(".%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    // The remaining micros follow directly: 678901 leaves 901 and ends in .678901, while 678000
    // leaves 0 and stays .678.
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

QString watchStatus(ProviderContainer *c, const Watch &watch)
{
    // The count is passed twice, once inside the fallback and once as a named argument, so a
    // translation can place it where its own wording needs it. The times below work the same way.
    QStringList parts{modeLabel(c, watch.sync_mode()), healthLabel(c, watch.health()),
                      tr(c, "kb.directory_sync.pending_count",
                         QStringLiteral("待处理 %1 项").arg(watch.pending_event_count()),
                         {{QStringLiteral("count"), QString::number(watch.pending_event_count())}})};
    // An unset message field reads as a default timestamp, which would show up as a time in 1970,
    // so presence is checked first.
    if (watch.has_last_event_at())
        parts << tr(c, "kb.directory_sync.last_event", QStringLiteral("最近变更 ") + watchTime(watch.last_event_at()),
                    {{QStringLiteral("time"), watchTime(watch.last_event_at())}});
    if (watch.has_last_successful_sync_at())
        parts << tr(c, "kb.directory_sync.last_sync",
                    QStringLiteral("最近同步 ") + watchTime(watch.last_successful_sync_at()),
                    {{QStringLiteral("time"), watchTime(watch.last_successful_sync_at())}});
    if (const std::optional<QString> failure = failureLabel(c, watch.failure_reason()))
        parts << *failure;
    return parts.join(QStringLiteral(" · "));
}

} // namespace directory_sync
