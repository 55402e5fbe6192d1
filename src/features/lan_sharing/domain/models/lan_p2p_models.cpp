/*
 * Converts LAN and P2P settings into protocol messages and turns a space's network status into
 * texts for the screen. The policy and endpoint types are values: copyWith returns a changed copy,
 * and toPb, toSetRequest or toUpsertRequest then packs it for sending. For status, dhtSummary
 * picks a single line by priority, while dhtDiagnosticLines lists the details in display order.
 * Both only read the status they are given, and they share the date and state helpers.
 */
#include "features/lan_sharing/domain/models/lan_p2p_models.h"

#include <QtCore/QDateTime>

namespace lanpb = tessaramundelion::facade::lan_share;

bool SpaceCapabilityPolicy::value(SpaceCapability capability) const
{
    // No default case, so compilers can warn when a new capability is not handled; the return
    // after the switch covers values outside the enum.
    switch (capability) {
    case SpaceCapability::lan:
        return lanEnabled;
    case SpaceCapability::p2p:
        return p2pEnabled;
    case SpaceCapability::fileShare:
        return fileShareEnabled;
    case SpaceCapability::computeShare:
        return computeShareEnabled;
    case SpaceCapability::kbSearch:
        return kbSearchEnabled;
    case SpaceCapability::analysisAssetSync:
        return analysisAssetSyncEnabled;
    }
    return false;
}

SpaceCapabilityPolicy SpaceCapabilityPolicy::copyWith(SpaceCapability capability, bool enabled) const
{
    SpaceCapabilityPolicy copy = *this;
    // Indexed by the enum's value, so the order must match SpaceCapability: kbSearch is 4 and
    // selects the fifth pointer. The pointers lead into the copy, leaving this object untouched. A
    // new capability needs an entry here as well as in value().
    bool *fields[] = {&copy.lanEnabled,          &copy.p2pEnabled,      &copy.fileShareEnabled,
                      &copy.computeShareEnabled, &copy.kbSearchEnabled, &copy.analysisAssetSyncEnabled};
    *fields[int(capability)] = enabled;
    return copy;
}

lanpb::SpacePolicy SpaceCapabilityPolicy::toPb() const
{
    lanpb::SpacePolicy message;
    message.set_space_id(spaceId.toStdString());
    message.set_lan_enabled(lanEnabled);
    message.set_p2p_enabled(p2pEnabled);
    message.set_file_share_enabled(fileShareEnabled);
    message.set_compute_share_enabled(computeShareEnabled);
    message.set_kb_search_enabled(kbSearchEnabled);
    message.set_analysis_asset_sync_enabled(analysisAssetSyncEnabled);
    return message;
}

P2PEndpoint P2PEndpoint::newRelay(const QString &multiaddr)
{
    // Filled by position, so reordering the members of P2PEndpoint would change the meaning. The
    // id and label stay empty, and blanks around a pasted address are removed.
    return {{}, P2PEndpointType::relay, P2PEndpointSource::local, {}, multiaddr.trimmed(), true, 100, 100};
}

lanpb::UpsertP2PEndpointRequest P2PEndpoint::toUpsertRequest() const
{
    // Indexed by P2PEndpointType, so both lists must keep the order bootstrap, relay, announce.
    static constexpr lanpb::P2PEndpointType types[] = {
        lanpb::P2P_ENDPOINT_TYPE_BOOTSTRAP, lanpb::P2P_ENDPOINT_TYPE_RELAY, lanpb::P2P_ENDPOINT_TYPE_ANNOUNCE};
    lanpb::UpsertP2PEndpointRequest request;
    request.set_id(id.toStdString());
    request.set_type(types[int(type)]);
    request.set_source(source == P2PEndpointSource::server ? lanpb::P2P_ENDPOINT_SOURCE_SERVER
                                                           : lanpb::P2P_ENDPOINT_SOURCE_LOCAL);
    request.set_label(label.toStdString());
    request.set_multiaddr(multiaddr.toStdString());
    request.set_enabled(enabled);
    request.set_priority(priority);
    request.set_weight(weight);
    return request;
}

P2PSpacePolicy P2PSpacePolicy::copyWith(std::optional<bool> publish, std::optional<bool> remoteAccess) const
{
    // An empty optional keeps the present switch, while an explicit false turns it off:
    // copyWith(false, std::nullopt) stops publishing and leaves remote access as it was.
    return {spaceId, publish.value_or(publishEnabled), remoteAccess.value_or(remoteAccessEnabled)};
}

lanpb::SetP2PSpacePolicyRequest P2PSpacePolicy::toSetRequest() const
{
    lanpb::SetP2PSpacePolicyRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_publish_enabled(publishEnabled);
    request.set_remote_access_enabled(remoteAccessEnabled);
    return request;
}

bool DHTSpaceOperationalStatus::hasFailure() const
{
    // Of the refresh states only expired counts; retrying and offlineGrace are still tolerated. A
    // publishError does not count either, although the diagnostics show it as an error line.
    return !policyError.isEmpty() || !refreshError.isEmpty() || !backlogQueryError.isEmpty() || quarantined > 0
           || refreshState == DHTPolicyRefreshState::expired;
}

bool DHTSpaceOperationalStatus::healthy() const
{
    // A network that is allowed but not active is unhealthy even without an error; one that is
    // switched off is healthy as long as nothing failed.
    return !hasFailure() && (networkActive || !networkEnabled);
}

const P2PStatus &P2PStatus::empty()
{
    // One shared instance for the whole process, so returning a reference is valid at any time
    // after the call.
    static const P2PStatus status;
    return status;
}

QString dhtRefreshStateText(DHTPolicyRefreshState state)
{
    switch (state) {
    case DHTPolicyRefreshState::unregistered:
        return QStringLiteral("未注册");
    case DHTPolicyRefreshState::normal:
        return QStringLiteral("正常");
    case DHTPolicyRefreshState::retrying:
        return QStringLiteral("重试中");
    case DHTPolicyRefreshState::offlineGrace:
        return QStringLiteral("离线宽限期");
    case DHTPolicyRefreshState::expired:
        return QStringLiteral("宽限期已过期");
    }
    return {};
}

QString dhtSummary(const DHTSpaceOperationalStatus &s)
{
    const qint64 inFlight = s.firstPublishInFlight + s.republishInFlight;
    // Comes first so that a space being switched off shows its remaining writes before any error.
    // With publishing off, 2 first publishes and 1 republish in flight, the line reports 3; once
    // they reach zero the later rules apply.
    if ((!s.publishEnabled || !s.networkEnabled) && inFlight > 0)
        return QStringLiteral("停写收敛中：仍有 %1 个在途操作").arg(inFlight);
    if (!s.policyError.isEmpty())
        return QStringLiteral("策略校验失败，共享网络已关闭");
    if (!s.refreshError.isEmpty())
        return QStringLiteral("策略刷新失败 %1 次").arg(s.refreshFailures);
    if (!s.backlogQueryError.isEmpty())
        return QStringLiteral("共享资源状态读取失败");
    if (s.quarantined > 0)
        return QStringLiteral("有 %1 条共享资源已隔离").arg(s.quarantined);
    // Must precede the network check: in a default status networkEnabled is false too, and the
    // line would wrongly say that the server switched the network off.
    if (!s.policyReceived)
        return QStringLiteral("未收到有效服务端策略");
    if (!s.networkEnabled)
        return QStringLiteral("服务端已关闭Lumivast共享网络");
    if (!s.nodeRunning)
        return QStringLiteral("策略允许，但节点尚未运行");
    // A missing write lease matters only to a space that may publish; a read-only space goes on to
    // the normal line.
    if (!s.writeLeaseValid && s.publishEnabled)
        return QStringLiteral("节点运行中，写租约无效");
    return QStringLiteral("节点运行中，策略已实际生效");
}

QString formatDhtUnix(qint64 seconds)
{
    // Zero is the default of the time fields, so it reads as unknown, not as a date in 1970.
    if (seconds < 1)
        return QStringLiteral("未知");
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

DHTCapabilityState dhtCapabilityState(bool enabled, bool active)
{
    // Activity wins over the switch: something still active shows as active even when it is no
    // longer enabled. Only an inactive capability is split by the switch, into inactive when
    // allowed and off when not.
    if (active)
        return DHTCapabilityState::active;
    return enabled ? DHTCapabilityState::inactive : DHTCapabilityState::off;
}

QString dhtCapabilityStateText(DHTCapabilityState state)
{
    switch (state) {
    case DHTCapabilityState::active:
        return QStringLiteral("生效");
    case DHTCapabilityState::inactive:
        return QStringLiteral("未生效");
    case DHTCapabilityState::off:
        return QStringLiteral("关闭");
    }
    return {};
}

// Eight lines are always present; the rest appear only when there is something to report. The
// append order is the display order.
QList<DHTDiagnosticLine> dhtDiagnosticLines(const DHTSpaceOperationalStatus &s)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    QString refresh;
    // A running refresh replaces both the state and the next time, as these describe the situation
    // before it.
    if (s.refreshing) {
        refresh = QStringLiteral("正在刷新");
    } else {
        refresh = dhtRefreshStateText(s.refreshState);
        if (s.nextRefreshAt >= 1)
            refresh += QStringLiteral("，下次 ") + formatDhtUnix(s.nextRefreshAt);
    }
    // Without samples the rate would divide zero by zero. Otherwise 3 hits in 8 samples show as
    // 37.5%, with the casts keeping the division from being cut to an integer.
    const QString quality = s.querySamples == 0
                                ? QStringLiteral("暂无查询样本")
                                : QStringLiteral("缓存命中 %1% · P95 %2ms · 网络 %3")
                                      .arg(double(s.cacheHits) / double(s.querySamples) * 100, 0, 'f', 1)
                                      .arg(s.p95LatencyMs)
                                      .arg(s.networkQueries);
    QList<DHTDiagnosticLine> lines{
        {QStringLiteral("策略修订"), n(s.policyRevision) + QStringLiteral("（全局 ") + n(s.globalPolicyRevision)
                                         + QStringLiteral("） · ") + s.policyLayer + QStringLiteral(" 层")},
        {QStringLiteral("节点"), s.nodeRunning ? QStringLiteral("运行中") : QStringLiteral("未运行")},
        {QStringLiteral("写租约"), s.writeLeaseValid ? QStringLiteral("有效至 ") + formatDhtUnix(s.writeLeaseExpiresAt)
                                                     : QStringLiteral("无效或已过期")},
        {QStringLiteral("刷新"), refresh},
        {QStringLiteral("Provider 积压"), QStringLiteral("有效 %1 · 到期 %2 · 重试 %3 · 隔离 %4")
                                              .arg(s.backlogValid)
                                              .arg(s.backlogExpired)
                                              .arg(s.backlogRetrying)
                                              .arg(s.quarantined)},
        {QStringLiteral("发布阶段"), QStringLiteral("仅落库 %1 · Provider %2 · metadata %3 · 完成 %4")
                                         .arg(s.stageStoredOnly)
                                         .arg(s.stageProvider)
                                         .arg(s.stageMetadata)
                                         .arg(s.stageCompleted)},
        {QStringLiteral("在途写入"),
         QStringLiteral("首次发布 %1 · 重发布 %2").arg(s.firstPublishInFlight).arg(s.republishInFlight)},
        {QStringLiteral("查询质量"), quality},
    };
    const bool routeFailures = s.routeCacheReadFailures > 0 || s.routeCacheWriteFailures > 0;
    // Route cache failures bring up this line as well, even if its own three counts are zero; the
    // line after it then names the cache figures.
    if (s.queryErrors > 0 || s.emptyResults > 0 || s.validationRejections > 0 || routeFailures)
        lines.append({QStringLiteral("查询异常"), QStringLiteral("错误 %1 · 空结果 %2 · 校验拒绝 %3")
                                                      .arg(s.queryErrors)
                                                      .arg(s.emptyResults)
                                                      .arg(s.validationRejections)});
    if (routeFailures)
        lines.append(
            {QStringLiteral("路由缓存"),
             QStringLiteral("读取失败 %1 · 写入失败 %2").arg(s.routeCacheReadFailures).arg(s.routeCacheWriteFailures),
             true});
    // Appends to the list through a reference and skips unset times, so a missing date leaves no
    // line instead of an unknown one. The labels are plain char literals, hence the UTF-8
    // conversion.
    const auto time = [&lines](const char *label, qint64 at) {
        if (at > 0)
            lines.append({QString::fromUtf8(label), formatDhtUnix(at)});
    };
    time("最近查询", s.lastQueryAt);
    if (s.neverAnnounced > 0)
        lines.append({QStringLiteral("从未广播"), n(s.neverAnnounced) + QStringLiteral(" 条")});
    time("最老积压", s.oldestBacklogAt);
    time("下次重试", s.nextRetryAt);
    time("积压采样", s.backlogSampledAt);
    // Marks the line as an error for the display and drops empty texts. Several errors can appear
    // together here, where dhtSummary shows just the first that applies.
    const auto error = [&lines](const char *label, const QString &text) {
        if (!text.isEmpty())
            lines.append({QString::fromUtf8(label), text, true});
    };
    error("策略错误", s.policyError);
    error("刷新错误", s.refreshError);
    error("发布错误", s.publishError);
    error("积压查询错误", s.backlogQueryError);
    // Added without the error mark, since a reason given by the server may explain a deliberate
    // setting.
    if (!s.serverReason.isEmpty())
        lines.append({QStringLiteral("服务端原因"), s.serverReason});
    return lines;
}
