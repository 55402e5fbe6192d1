/*
 * Derives labels, counts and search matches from the compute records, without changing them. The
 * label methods build on each other, from host to name with host, and matchesSearch tests those
 * same labels so that a user can find what is displayed. The schedule and receipt methods
 * interpret agent data that may be incomplete.
 */
#include "features/lan_sharing/domain/models/lan_compute_models.h"

#include "features/lan_sharing/domain/models/lan_peer_models.h"

QString ComputeNodeInfo::hostLabel() const
{
    return lanHostFromAddress(address);
}

QString ComputeNodeInfo::displayNameWithAddress() const
{
    const QString host = hostLabel();
    // "Lab" with host "box" gives "Lab (box)"; without a host the bare name avoids empty brackets.
    return host.isEmpty() ? displayName : displayName + QStringLiteral(" (") + host + QLatin1Char(')');
}

QString ComputeNodeInfo::shortId() const
{
    return nodeId.size() <= 8 ? nodeId : nodeId.left(8);
}

int ComputeNodeInfo::runningPluginCount() const
{
    int count = 0;
    for (const ComputePluginInfo &plugin : plugins)
        count += plugin.modelState.isRunning() ? 1 : 0;
    return count;
}

bool ComputeNodeInfo::matchesSearch(const QString &query) const
{
    const QString needle = query.trimmed().toLower();
    // A blank query filters nothing out, so every node matches.
    if (needle.isEmpty())
        return true;
    // Each text is tested alone, so a query cannot span two of them. "lab (box" matches only
    // because the joined label is listed too.
    QStringList texts{nodeId,
                      shortId(),
                      displayName,
                      address,
                      hostLabel(),
                      displayNameWithAddress(),
                      resources.gpu.name,
                      resources.gpu.label};
    for (const ComputePluginInfo &plugin : plugins)
        texts << plugin.pluginId;
    for (const ComputePluginInfo &plugin : plugins)
        texts << plugin.pluginName;
    for (const ComputePluginInfo &plugin : plugins)
        texts << plugin.modelState.modelId;
    for (const QString &text : texts) {
        if (text.toLower().contains(needle))
            return true;
    }
    return false;
}

// The first ACCEPTED entry decides, even when its count is 0; the length of the node list serves
// only when no such entry exists.
qint64 ComputeScheduleExplanation::acceptedCount() const
{
    for (const ComputeScheduleReasonCount &entry : reasonCounts) {
        if (entry.reason == computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED)
            return entry.count;
    }
    return acceptedNodes.size();
}

const ComputeStatus &ComputeStatus::defaultStatus()
{
    static const ComputeStatus status;
    return status;
}

bool LanComputeReceiptAuditRecord::signatureValid() const
{
    return signatureVerification.number == 0 && !signatureAlgorithm.isEmpty() && !providerCertificateSha256.isEmpty();
}
