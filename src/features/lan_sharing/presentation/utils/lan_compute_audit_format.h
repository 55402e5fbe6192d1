#pragma once

#include "features/lan_sharing/domain/models/lan_compute_models.h"

#include <QtCore/QString>

// Texts of the compute receipt audit, GUI-free.
// "—" below 1, else local time as "yyyy-MM-dd HH:mm:ss.SSS".
QString computeAuditTime(qint64 unixMs);
// The list's time: "—" below 1, else local time as "yyyy-MM-dd HH:mm:ss".
QString computeAuditTileTime(qint64 unixMs);
// The worker type's name without "WORKER_TYPE_"; empty for an unknown value.
QString computeAuditWorkerType(int workerType);
// Lower-case hex without separators; empty bytes give an empty text (the
// rows show "—", the summary and the copy buttons carry nothing).
QString computeAuditHex(const QByteArray &bytes);
// Completion minus start, clamped to 0..2147483648, then " ms".
QString computeAuditDuration(const LanComputeReceiptAuditRecord &record);
// Ids of 17 characters and more as their first 8 characters, "…" and their last 6.
QString computeAuditShortId(const QString &id);
// The diagnostic summary: 19 "key=value" lines, no final line feed.
QString computeAuditDiagnosticSummary(const LanComputeReceiptAuditRecord &record);
