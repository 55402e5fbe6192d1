/*
 * Turns wire enums, messages and memory records into translation keys, icons, labels and yes/no
 * answers for the dialogs. The functions keep no state, so a result depends on the arguments and,
 * for translated text, on the I18nService passed in. Functions ending in Key return an
 * untranslated key, while activityTitle, threadLabel and memoryReplacementLine return finished
 * text. The activity functions build on each other: activityKindKey is the one table of kinds, and
 * activityIsUnread feeds both the title and the icon. Wire enums are compared after readEnum, and
 * a value without a case falls to a default key or answer.
 */
#include "features/llm/presentation/screens/thread_dialog_rules.h"

#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QStringList>

namespace thread_dialogs {

// Unspecified and unlisted values share the default key, so every checkpoint row has a status key
// to translate.
QString checkpointStatusKey(llmpb::ThreadCheckpointStatus status)
{
    switch (readEnum(status)) {
    case llmpb::THREAD_CHECKPOINT_STATUS_RUNNING:
        return QStringLiteral("llm.checkpoint.status.running");
    case llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED:
        return QStringLiteral("llm.checkpoint.status.completed");
    case llmpb::THREAD_CHECKPOINT_STATUS_FAILED:
        return QStringLiteral("llm.checkpoint.status.failed");
    case llmpb::THREAD_CHECKPOINT_STATUS_STALE:
        return QStringLiteral("llm.checkpoint.status.stale");
    case llmpb::THREAD_CHECKPOINT_STATUS_CANCELLED:
        return QStringLiteral("llm.checkpoint.status.cancelled");
    default:
        return QStringLiteral("llm.checkpoint.status.unspecified");
    }
}

QString checkpointTriggerKey(llmpb::ThreadCheckpointTrigger trigger)
{
    switch (readEnum(trigger)) {
    case llmpb::THREAD_CHECKPOINT_TRIGGER_AUTO:
        return QStringLiteral("llm.checkpoint.trigger.auto");
    case llmpb::THREAD_CHECKPOINT_TRIGGER_MANUAL:
        return QStringLiteral("llm.checkpoint.trigger.manual");
    case llmpb::THREAD_CHECKPOINT_TRIGGER_RECOVERY:
        return QStringLiteral("llm.checkpoint.trigger.recovery");
    default:
        return QStringLiteral("llm.checkpoint.trigger.unspecified");
    }
}

// Unlike the status and trigger keys, several suffixes here are shorter than the enum names:
// SOURCE_OUT_OF_RANGE gives "out_of_range". The translation files must follow the suffixes.
QString checkpointBlockerKey(llmpb::ThreadCheckpointRestoreBlocker blocker)
{
    switch (readEnum(blocker)) {
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_THREAD_INACTIVE:
        return QStringLiteral("llm.checkpoint.blocker.thread_inactive");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN:
        return QStringLiteral("llm.checkpoint.blocker.active_run");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_CHECKPOINT_NOT_COMPLETED:
        return QStringLiteral("llm.checkpoint.blocker.not_completed");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_HISTORY_REVISION_CHANGED:
        return QStringLiteral("llm.checkpoint.blocker.history_changed");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_SOURCE_OUT_OF_RANGE:
        return QStringLiteral("llm.checkpoint.blocker.out_of_range");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_SOURCE_HASH_MISMATCH:
        return QStringLiteral("llm.checkpoint.blocker.hash_mismatch");
    case llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ALREADY_ACTIVE:
        return QStringLiteral("llm.checkpoint.blocker.already_active");
    default:
        return QStringLiteral("llm.checkpoint.blocker.unspecified");
    }
}

// The active flag counts for completed checkpoints alone: completed and inactive gives preview,
// completed and active gives none. A failed checkpoint gives retry whatever the flag says.
CheckpointAction checkpointActionFor(llmpb::ThreadCheckpointStatus status, bool active)
{
    switch (readEnum(status)) {
    case llmpb::THREAD_CHECKPOINT_STATUS_FAILED:
    case llmpb::THREAD_CHECKPOINT_STATUS_STALE:
    case llmpb::THREAD_CHECKPOINT_STATUS_CANCELLED:
        return CheckpointAction::retry;
    case llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED:
        return active ? CheckpointAction::none : CheckpointAction::preview;
    // A running or unspecified checkpoint has nothing to repeat and nothing finished to preview.
    default:
        return CheckpointAction::none;
    }
}

QString permissionProfileLabel(const llmpb::AgentPermissionProfileRef &profile)
{
    // The case is asked before a value is read, because a protobuf getter for an unset member
    // returns a default that looks like real data.
    switch (profile.profile_case()) {
    case llmpb::AgentPermissionProfileRef::kConfiguredProfileId:
        return fromWire(profile.configured_profile_id());
    case llmpb::AgentPermissionProfileRef::kBuiltIn: {
        // The number is read without readEnum so that an undefined one survives for the fallback:
        // 42 without a name is shown as "42".
        const std::string &name = llmpb::AgentBuiltInPermissionProfile_Name(profile.built_in());
        // An undefined number has no name: show it as a number.
        return name.empty() ? QString::number(int(profile.built_in())) : QString::fromStdString(name);
    }
    default:
        return QStringLiteral("unspecified");
    }
}

// Needs an explicit ELIGIBLE. An unspecified or unlisted verdict counts as not eligible, so a
// restore is never offered on a missing answer.
bool restoreEligible(const llmpb::ThreadCheckpointRestorePreview &preview)
{
    return readEnum(preview.eligibility()) == llmpb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE;
}

// Uses the table of activityKindKey and fills in only the missing case, so a new kind needs adding
// there alone. activityTitle uses the same table but leaves an unknown kind out.
QString collaborationKindKey(llmpb::AgentMessageKind kind)
{
    const std::optional<QString> key = activityKindKey(kind);
    return key ? *key : QStringLiteral("llm.collaboration.kind.user_guidance");
}

// Returns no key instead of a default, which lets each caller choose: collaborationKindKey
// substitutes one, activityTitle skips the part.
std::optional<QString> activityKindKey(llmpb::AgentMessageKind kind)
{
    switch (readEnum(kind)) {
    case llmpb::AGENT_MESSAGE_KIND_DELEGATION:
        return QStringLiteral("llm.collaboration.kind.delegation");
    case llmpb::AGENT_MESSAGE_KIND_FOLLOW_UP:
        return QStringLiteral("llm.collaboration.kind.follow_up");
    case llmpb::AGENT_MESSAGE_KIND_PROGRESS:
        return QStringLiteral("llm.collaboration.kind.progress");
    case llmpb::AGENT_MESSAGE_KIND_RESULT:
        return QStringLiteral("llm.collaboration.kind.result");
    case llmpb::AGENT_MESSAGE_KIND_BLOCKED:
        return QStringLiteral("llm.collaboration.kind.blocked");
    case llmpb::AGENT_MESSAGE_KIND_CANCEL_REQUEST:
        return QStringLiteral("llm.collaboration.kind.cancel_request");
    case llmpb::AGENT_MESSAGE_KIND_USER_GUIDANCE:
        return QStringLiteral("llm.collaboration.kind.user_guidance");
    default:
        return std::nullopt;
    }
}

// activityTitle calls this only after ruling out UNSPECIFIED, so in a title the "unknown" key
// stands for a value that is neither unspecified nor listed.
QString executionStatusKey(llmpb::AgentMessageExecutionStatus status)
{
    switch (readEnum(status)) {
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_PENDING:
        return QStringLiteral("llm.collaboration.execution.pending");
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING:
        return QStringLiteral("llm.collaboration.execution.running");
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_WAITING_USER:
        return QStringLiteral("llm.collaboration.execution.waiting_user");
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED:
        return QStringLiteral("llm.collaboration.execution.completed");
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_FAILED:
        return QStringLiteral("llm.collaboration.execution.failed");
    case llmpb::AGENT_MESSAGE_EXECUTION_STATUS_CANCELLED:
        return QStringLiteral("llm.collaboration.execution.cancelled");
    default:
        return QStringLiteral("llm.collaboration.execution.unknown");
    }
}

// Serves as the title's status when a message has no execution status, see activityTitle.
QString deliveryStatusKey(llmpb::AgentMessageStatus status)
{
    switch (readEnum(status)) {
    case llmpb::AGENT_MESSAGE_STATUS_PENDING:
        return QStringLiteral("llm.collaboration.status.pending");
    case llmpb::AGENT_MESSAGE_STATUS_DELIVERED:
        return QStringLiteral("llm.collaboration.status.delivered");
    case llmpb::AGENT_MESSAGE_STATUS_CONSUMED:
        return QStringLiteral("llm.collaboration.status.consumed");
    case llmpb::AGENT_MESSAGE_STATUS_REJECTED:
        return QStringLiteral("llm.collaboration.status.rejected");
    default:
        return QStringLiteral("llm.collaboration.status.unknown");
    }
}

// Only an explicit UNREAD counts, so an unspecified status reads as read. inboxOffersMarkRead
// leans the other way.
bool activityIsUnread(const llmpb::AgentMessage &message)
{
    return readEnum(message.read_status()) == llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD;
}

// The number of parts varies. An incoming, completed, unread result has four: direction, kind,
// execution status, read state. An outgoing message of unknown kind has two: direction and status.
QString activityTitle(const I18nService &i18n, const llmpb::AgentMessage &message, bool outgoing)
{
    QStringList parts;
    parts << i18n.tr(outgoing ? QStringLiteral("llm.collaboration.outgoing")
                              : QStringLiteral("llm.collaboration.incoming"));
    // An unknown kind adds no part at all, so the join leaves no empty gap between two separators.
    if (const std::optional<QString> kind = activityKindKey(message.kind()))
        parts << i18n.tr(*kind);
    // Execution status wins over delivery status as soon as it is set: a message that is both
    // consumed and running shows just the running text.
    if (readEnum(message.execution_status()) == llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED)
        parts << i18n.tr(deliveryStatusKey(message.status()));
    else
        parts << i18n.tr(executionStatusKey(message.execution_status()));
    // Outgoing rows carry no read state, in line with activityIconFor, which ignores it for them
    // too.
    if (!outgoing) {
        parts << (activityIsUnread(message)
                      ? i18n.tr(QStringLiteral("llm.collaboration.read.unread"), QStringLiteral("未读"))
                      : i18n.tr(QStringLiteral("llm.collaboration.read.read"), QStringLiteral("已读")));
    }
    return parts.join(QStringLiteral(" · "));
}

// The order of the tests is the priority. Attention comes first and applies to both directions,
// then unread for incoming messages, and the plain direction icon is what remains.
ActivityIcon activityIconFor(const llmpb::AgentMessage &message, bool outgoing)
{
    if (message.needs_attention())
        return ActivityIcon::attention;
    if (!outgoing && activityIsUnread(message))
        return ActivityIcon::unread;
    return outgoing ? ActivityIcon::outgoing : ActivityIcon::incoming;
}

QString counterpartThreadId(const llmpb::AgentMessage &message, bool outgoing)
{
    return fromWire(outgoing ? message.target_thread_id() : message.source_thread_id());
}

// Waiting for the user does not count as active, only pending and running do. An empty list gives
// false.
bool hasActiveExecution(const QList<llmpb::AgentMessage> &messages)
{
    for (const llmpb::AgentMessage &message : messages) {
        const auto status = readEnum(message.execution_status());
        if (status == llmpb::AGENT_MESSAGE_EXECUTION_STATUS_PENDING
            || status == llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING)
            return true;
    }
    return false;
}

qint64 raisedActivityCursor(qint64 cursor, const QList<llmpb::AgentMessage> &messages)
{
    // Starting from the given cursor makes an empty or older list harmless and the order of
    // messages irrelevant: cursor 7 with sequences 5, 9, 8 gives 9. The explicit qint64 lets
    // std::max take a generated integer type that differs from qint64.
    for (const llmpb::AgentMessage &message : messages)
        cursor = std::max<qint64>(cursor, message.activity_sequence());
    return cursor;
}

QString threadLabel(const I18nService &i18n, const llmpb::Thread &thread)
{
    const QString title = fromWire(thread.title());
    // Trimming is for the blank test only. A title of spaces gives way to the id, while any other
    // title keeps its own spacing.
    QString label = title.trimmed().isEmpty() ? fromWire(thread.thread_id()) : title;
    label += QStringLiteral(" · ");
    // Every kind other than AGENT, the unspecified one included, is labelled as a user
    // conversation.
    label += readEnum(thread.kind()) == llmpb::THREAD_KIND_AGENT
                 ? i18n.tr(QStringLiteral("llm.collaboration.thread_kind.agent"), QStringLiteral("子 Agent"))
                 : i18n.tr(QStringLiteral("llm.collaboration.thread_kind.user"), QStringLiteral("会话"));
    // The fallback suffix brings its own " · ", and nothing is inserted here, so a translation has
    // to bring its separator as well.
    if (!thread.parent_thread_id().empty())
        label += i18n.tr(QStringLiteral("llm.collaboration.thread_child"), QStringLiteral(" · 子会话"));
    return label;
}

// Compares ids after fromWire, so both sides are QStrings. If no thread has the current id, the
// whole list comes back.
QList<llmpb::Thread> collaborationTargets(const QList<llmpb::Thread> &threads, const QString &currentThreadId)
{
    QList<llmpb::Thread> targets;
    for (const llmpb::Thread &thread : threads) {
        if (fromWire(thread.thread_id()) != currentThreadId)
            targets.append(thread);
    }
    return targets;
}

QString inboxAttentionKey(llmpb::ProjectInboxAttentionKind kind)
{
    // The starting value doubles as the default: an unspecified or unlisted kind keeps
    // "unread_message".
    const char *suffix = "unread_message";
    switch (readEnum(kind)) {
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_WAITING_USER:
        suffix = "waiting_user";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_BLOCKED:
        suffix = "blocked";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_USAGE_LIMITED:
        suffix = "usage_limited";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_BUDGET_LIMITED:
        suffix = "budget_limited";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_COMPLETED:
        suffix = "completed";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_FAILED:
        suffix = "failed";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_CANCELLED:
        suffix = "cancelled";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_RESULT:
        suffix = "result";
        break;
    case llmpb::PROJECT_INBOX_ATTENTION_KIND_CANCEL_REQUEST:
        suffix = "cancel_request";
        break;
    default:
        break;
    }
    return QStringLiteral("llm.project_inbox.attention.") + QLatin1String(suffix);
}

// Anything but an explicit READ still offers the action, so an item with an unspecified status can
// be marked.
bool inboxOffersMarkRead(const llmpb::ProjectInboxItem &item)
{
    return readEnum(item.read_status()) != llmpb::PROJECT_INBOX_READ_STATUS_READ;
}

// A collaboration is enough even when the item has no thread id, because inboxOpenTarget can take
// the target from its source thread.
bool inboxOffersOpen(const llmpb::ProjectInboxItem &item)
{
    return !item.thread_id().empty() || item.has_collaboration();
}

// With source "a" and item thread "t", the target is "a" while "b" is open, but "t" while "a"
// itself is open. This keeps the action from reopening the current thread when the item names
// another.
QString inboxOpenTarget(const llmpb::ProjectInboxItem &item, const QString &currentThreadId)
{
    if (item.has_collaboration()) {
        const QString source = fromWire(item.collaboration().source_thread_id());
        if (!source.isEmpty() && source != currentThreadId)
            return source;
    }
    return fromWire(item.thread_id());
}

// Revocation is tested before expiry, so a memory that is both reads as revoked. The time is
// passed in, which lets a caller judge a whole list against one instant.
MemoryHistoryState memoryHistoryState(const ProjectMemory &memory, const QDateTime &now)
{
    if (memory.status == ProjectMemoryStatus::revoked)
        return MemoryHistoryState::revoked;
    return memory.isExpired(now) ? MemoryHistoryState::expired : MemoryHistoryState::active;
}

QString memoryHistoryStateKey(MemoryHistoryState state)
{
    // Without a default label, compilers that warn about unhandled enumerators can point here when
    // a state is added. The active case leaves the switch for the final return.
    switch (state) {
    case MemoryHistoryState::revoked:
        return QStringLiteral("llm.memory_history.status.revoked");
    case MemoryHistoryState::expired:
        return QStringLiteral("llm.memory_history.status.expired");
    case MemoryHistoryState::active:
        break;
    }
    return QStringLiteral("llm.memory_history.status.active");
}

namespace {

// "Type.value" → "value"; an empty name reads "unspecified".
QString valueName(const QString &name)
{
    // Section -1 is the text after the last dot: "a.b.c" gives "c", a name without a dot stays
    // whole, and "Type." gives "unspecified".
    const QString value = name.section(QLatin1Char('.'), -1).trimmed();
    return value.isEmpty() ? QStringLiteral("unspecified") : value;
}

} // namespace

// Builds the key from the enumerator's name, so renaming an enumerator also changes the
// translation key.
QString memoryTrustKey(ProjectMemoryTrust trust)
{
    return QStringLiteral("llm.memory_history.trust.") + valueName(enumName(trust));
}

// The origin is text, not an enum, and no table checks it: an unfamiliar origin yields a key of
// its own.
QString memoryOriginKey(const QString &origin)
{
    return QStringLiteral("llm.memory_history.origin.") + valueName(origin);
}

// Works like memoryOriginKey: an empty reason gives the key ending in "unspecified".
QString memoryReasonKey(const QString &reason)
{
    return QStringLiteral("llm.memory_history.reason.") + valueName(reason);
}

// A memory in the middle of a chain can have both ids. The one that replaced it is then shown, and
// the one it replaced is left out.
QString memoryReplacementLine(const I18nService &i18n, const ProjectMemory &memory)
{
    if (!memory.replacedById.isEmpty())
        return i18n.tr(QStringLiteral("llm.memory_history.replaced_by"), {},
                       {{QStringLiteral("id"), memory.replacedById}});
    if (!memory.supersedesId.isEmpty())
        return i18n.tr(QStringLiteral("llm.memory_history.replaces"), {},
                       {{QStringLiteral("id"), memory.supersedesId}});
    return {};
}

// Both ends are included: 1 and 524,288 pass, while 0, negative sizes and 524,289 do not.
bool memoryBundleSizeAccepted(qint64 size)
{
    return size >= 1 && size <= kMemoryBundleMaxBytes;
}

} // namespace thread_dialogs
