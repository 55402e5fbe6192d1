/*
 * Turns the raw values of compute receipt audit records into text for display and copying. The
 * functions keep no state; the two time formats also depend on the machine's time zone. The
 * summary reuses the hex function for its digests but prints ids and times unshortened and
 * unformatted, so it keeps the exact values that the other texts round or cut.
 */
#include "features/lan_sharing/presentation/utils/lan_compute_audit_format.h"

#include "tessaramundelion/client/plugins/plugin_info.pb.h"

#include <QtCore/QDateTime>

#include <algorithm>

QString computeAuditTime(qint64 unixMs)
{
    // Zero and negative stamps count as "no time", so an unset field does not appear as a date in
    // 1970.
    if (unixMs < 1)
        return QStringLiteral("—");
    return QDateTime::fromMSecsSinceEpoch(unixMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString computeAuditTileTime(qint64 unixMs)
{
    if (unixMs < 1)
        return QStringLiteral("—");
    return QDateTime::fromMSecsSinceEpoch(unixMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString computeAuditWorkerType(int workerType)
{
    namespace plugins = tessaramundelion::client::plugins;
    // Checked before the cast below, so a number the enum does not define ends here with an empty
    // text.
    if (!plugins::WorkerType_IsValid(workerType))
        return {};
    QString name = QString::fromStdString(plugins::WorkerType_Name(plugins::WorkerType(workerType)));
    // 12 is the length of "WORKER_TYPE_"; the two have to change together.
    if (name.startsWith(QLatin1String("WORKER_TYPE_")))
        name.remove(0, 12);
    return name;
}

QString computeAuditHex(const QByteArray &bytes)
{
    // Two digits per byte, so a 32-byte SHA-256 gives 64 characters.
    return QString::fromLatin1(bytes.toHex());
}

QString computeAuditDuration(const LanComputeReceiptAuditRecord &record)
{
    // A start of 1000 and an end of 2500 give "1500 ms". An end before the start, as with an unset
    // completion time of 0, gives "0 ms" rather than a negative duration.
    const qint64 ms = std::clamp<qint64>(record.completedAtUnixMs - record.startedAtUnixMs, 0, 2147483648LL);
    return QString::number(ms) + QStringLiteral(" ms");
}

QString computeAuditShortId(const QString &id)
{
    // The short form has 8 + 1 + 6 = 15 characters, so cutting starts only where it saves space:
    // 16 characters stay whole, 17 become 15.
    if (id.size() < 17)
        return id;
    return id.left(8) + QStringLiteral("…") + id.right(6);
}

QString computeAuditDiagnosticSummary(const LanComputeReceiptAuditRecord &record)
{
    // Empty fields still get their "key=" line, so the keys and their order are the same for each
    // record. Times stay as raw milliseconds, independent of the time zone.
    const QStringList lines{
        QStringLiteral("execution_id=") + record.executionId,
        QStringLiteral("reservation_id=") + record.reservationId,
        QStringLiteral("space_id=") + record.spaceId,
        QStringLiteral("consumer_uid=") + record.consumerUid,
        QStringLiteral("consumer_node_id=") + record.consumerNodeId,
        QStringLiteral("provider_node_id=") + record.providerNodeId,
        QStringLiteral("plugin_id=") + record.pluginId,
        QStringLiteral("instance_id=") + record.instanceId,
        QStringLiteral("model_id=") + record.modelId,
        QStringLiteral("replica_id=") + record.replicaId,
        QStringLiteral("device_ids=") + record.deviceIds.join(QLatin1Char(',')),
        QStringLiteral("started_at_unix_ms=") + QString::number(record.startedAtUnixMs),
        QStringLiteral("completed_at_unix_ms=") + QString::number(record.completedAtUnixMs),
        QStringLiteral("succeeded=") + (record.succeeded ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("failure_code=") + record.failureCode,
        QStringLiteral("request_sha256=") + computeAuditHex(record.requestSha256),
        QStringLiteral("response_sha256=") + computeAuditHex(record.responseSha256),
        QStringLiteral("provider_certificate_sha256=") + computeAuditHex(record.providerCertificateSha256),
        QStringLiteral("provider_signature_verification=") + record.signatureVerification.name,
    };
    return lines.join(QLatin1Char('\n'));
}
