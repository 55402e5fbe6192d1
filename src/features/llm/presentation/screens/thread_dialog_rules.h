#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// What the checkpoint, collaboration, inbox and memory history dialogs decide
// without a widget: label keys, the thread label, which action a row offers.
namespace thread_dialogs {

// Checkpoints. Values outside a table take its last key.
QString checkpointStatusKey(llmpb::ThreadCheckpointStatus status);
QString checkpointTriggerKey(llmpb::ThreadCheckpointTrigger trigger);
QString checkpointBlockerKey(llmpb::ThreadCheckpointRestoreBlocker blocker);
enum class CheckpointAction { none, retry, preview };
CheckpointAction checkpointActionFor(llmpb::ThreadCheckpointStatus status, bool active);
// The configured profile id, the built-in value's name, else "unspecified".
QString permissionProfileLabel(const llmpb::AgentPermissionProfileRef &profile);
bool restoreEligible(const llmpb::ThreadCheckpointRestorePreview &preview);

// Collaboration. The send dialog's kind key: any other value reads as user guidance.
QString collaborationKindKey(llmpb::AgentMessageKind kind);
// An activity row's kind key; none for a kind outside the table.
std::optional<QString> activityKindKey(llmpb::AgentMessageKind kind);
QString executionStatusKey(llmpb::AgentMessageExecutionStatus status);
QString deliveryStatusKey(llmpb::AgentMessageStatus status);
// Direction, kind, status and (incoming only) read state, joined by " · ".
QString activityTitle(const I18nService &i18n, const llmpb::AgentMessage &message, bool outgoing);
enum class ActivityIcon { attention, unread, outgoing, incoming };
ActivityIcon activityIconFor(const llmpb::AgentMessage &message, bool outgoing);
bool activityIsUnread(const llmpb::AgentMessage &message);
// The receiving thread of an outgoing message, the sending one of an incoming.
QString counterpartThreadId(const llmpb::AgentMessage &message, bool outgoing);
bool hasActiveExecution(const QList<llmpb::AgentMessage> &messages);
// The cursor raised to the highest activity sequence; it never goes down.
qint64 raisedActivityCursor(qint64 cursor, const QList<llmpb::AgentMessage> &messages);
// Title (or id when blank) · kind, then the branch suffix.
QString threadLabel(const I18nService &i18n, const llmpb::Thread &thread);
// The project's threads without the current one, in their order.
QList<llmpb::Thread> collaborationTargets(const QList<llmpb::Thread> &threads, const QString &currentThreadId);

// Project inbox.
QString inboxAttentionKey(llmpb::ProjectInboxAttentionKind kind);
bool inboxOffersMarkRead(const llmpb::ProjectInboxItem &item);
bool inboxOffersOpen(const llmpb::ProjectInboxItem &item);
// The item's thread, or the thread a collaboration message came from when
// that is another than the current one; empty when there is none.
QString inboxOpenTarget(const llmpb::ProjectInboxItem &item, const QString &currentThreadId);

// Project memory history.
enum class MemoryHistoryState { active, expired, revoked };
MemoryHistoryState memoryHistoryState(const ProjectMemory &memory, const QDateTime &now);
QString memoryHistoryStateKey(MemoryHistoryState state);
QString memoryTrustKey(ProjectMemoryTrust trust);
QString memoryOriginKey(const QString &origin);
QString memoryReasonKey(const QString &reason);
// The replaced-by line, else the replaces line, else empty.
QString memoryReplacementLine(const I18nService &i18n, const ProjectMemory &memory);

// A memory bundle holds 1 to 524,288 bytes.
inline constexpr qint64 kMemoryBundleMaxBytes = 524288;
bool memoryBundleSizeAccepted(qint64 size);

} // namespace thread_dialogs
