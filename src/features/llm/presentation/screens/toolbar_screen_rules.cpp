/*
 * Holds the tables and decisions behind the toolbar's menus and dialogs: which entries act, what a
 * permission profile means for speech, what a thread row offers, how speech playback and model
 * downloads appear, and how remote devices are labelled. The choice tables are function-local
 * statics, built on the first call and returned by reference, so callers share one copy. The
 * speech button and its menu both rest on downloadableModel, and the download rows on
 * downloadStageIndex and downloadFinished. An absent speech state or download progress is valid
 * input with its own answer.
 */
#include "features/llm/presentation/screens/toolbar_screen_rules.h"

#include "core/debug/keys/llm.h"
#include "core/i18n/i18n_service.h"
#include "protocol/llm/permission_rules.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <algorithm>

namespace toolbar_screens {

namespace sp = tessaramundelion::facade::speech;

const std::vector<MenuEntry> &menuEntries()
{
    // Rows are filled by position and the first four values are strings, so swapped strings would
    // still compile. The last value is what menuEntryActs checks against the current project.
    static const std::vector<MenuEntry> entries{
        {"llm.clear_messages", "clear", "", "delete_sweep", MenuNeed::nothing},
        {"llm.tool_approval.menu", "thread_tool_approval", "llm_thread_tool_approval_policy", "verified_user",
         MenuNeed::projectAndThread},
        {"llm.permission_profile.menu", "thread_permission_profile", "llm_thread_permission_profile",
         "admin_panel_settings", MenuNeed::projectAndThread},
        {"llm.export", "export", "llm_export_conversation_menu_item", "download", MenuNeed::nothing},
        {"llm.compact_history", "compact_history", "", "compress", MenuNeed::projectAndThread},
        {"llm.collaboration.menu", "thread_collaboration", "llm_thread_collaboration", "forum",
         MenuNeed::projectAndThread},
        {"llm.thread_branch.menu", "thread_branches", "llm_thread_branches", "account_tree", MenuNeed::nothing},
        {"llm.thread_lifecycle.menu", "thread_lifecycle", MCPDebugKeys::text::llmThreadLifecycle, "inventory_2",
         MenuNeed::projectAndThread},
        {"llm.project_inbox.menu", "project_inbox", MCPDebugKeys::text::llmProjectInbox, "inbox",
         MenuNeed::projectAndThread},
        {"llm.thread_memory.menu", "thread_memory", "llm_thread_memory_mode", "psychology", MenuNeed::projectAndThread},
        {"llm.memory_history.menu", "project_memory_history", "llm_project_memory_history_menu", "history",
         MenuNeed::project},
        {"llm.checkpoint.menu", "checkpoint_history", MCPDebugKeys::text::llmCheckpointHistory, "restore",
         MenuNeed::projectAndThread},
        {"llm.diagnostic_export.menu", "diagnostic_export", "", "bug_report", MenuNeed::nothing},
        {"remote_control.menu", "remote_control", "llm_remote_control", "devices", MenuNeed::nothing},
        {"llm.settings", "settings", "", "settings", MenuNeed::project},
        {"llm.usage.menu", "usage_analytics", "llm.usage.menu", "insights", MenuNeed::nothing},
    };
    return entries;
}

// A project whose thread id is still empty satisfies MenuNeed::project but not projectAndThread.
bool menuEntryActs(MenuNeed need, const std::optional<ChatProject> &project)
{
    switch (need) {
    case MenuNeed::nothing:
        return true;
    case MenuNeed::project:
        return project.has_value();
    case MenuNeed::projectAndThread:
        // The optional is tested first because reading through an empty one is undefined.
        return project && !project->threadId.isEmpty();
    }
    // Reached only by a value outside the enumerators handled above; such an entry does not act.
    return false;
}

const std::vector<ToolApprovalChoice> &toolApprovalChoices()
{
    static const std::vector<ToolApprovalChoice> choices{
        {llmpb::THREAD_TOOL_APPROVAL_POLICY_ASK_FOR_RISKY, "ask_for_risky"},
        {llmpb::THREAD_TOOL_APPROVAL_POLICY_ASK_FOR_CHANGES, "ask_for_changes"},
        {llmpb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY, "read_only"},
        {llmpb::THREAD_TOOL_APPROVAL_POLICY_ALLOW_WITHIN_RUN, "allow_within_run"},
    };
    return choices;
}

// The prefix keeps the two kinds of id apart: configured id "2" gives "configured:2", built-in
// number 2 gives "built_in:2". A ref with neither set takes the built-in path with the getter's
// default value.
QString permissionProfileRefKey(const llmpb::AgentPermissionProfileRef &ref)
{
    if (ref.has_configured_profile_id())
        return QStringLiteral("configured:") + fromWire(ref.configured_profile_id());
    return QStringLiteral("built_in:") + QString::number(static_cast<int>(ref.built_in()));
}

const std::vector<BuiltInProfileChoice> &builtInProfileChoices()
{
    static const std::vector<BuiltInProfileChoice> choices{
        {llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED, "restricted"},
        {llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD, "standard"},
        {llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS, "autonomous"},
    };
    return choices;
}

// For a repeated id the last profile wins but keeps the first one's place: A1, B, A2 gives A2, B.
// The linear search preserves the incoming order without a second container.
QList<llmpb::AgentConfiguredPermissionProfile> uniqueConfiguredProfiles(
    const QList<llmpb::AgentConfiguredPermissionProfile> &profiles)
{
    QList<llmpb::AgentConfiguredPermissionProfile> unique;
    for (const llmpb::AgentConfiguredPermissionProfile &profile : profiles) {
        auto same = std::find_if(unique.begin(), unique.end(),
                                 [&](const auto &kept) { return kept.profile_id() == profile.profile_id(); });
        if (same != unique.end())
            *same = profile;
        else
            unique.append(profile);
    }
    return unique;
}

// The pair is recognition first, then output. Both values are decisions, so swapping them would
// compile and silently exchange the two.
SpeechDecisions builtInSpeechDecisions(llmpb::AgentBuiltInPermissionProfile profile)
{
    switch (profile) {
    case llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD:
        return {llmpb::AGENT_PERMISSION_DECISION_ASK, llmpb::AGENT_PERMISSION_DECISION_ASK};
    case llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS:
        return {llmpb::AGENT_PERMISSION_DECISION_ASK, llmpb::AGENT_PERMISSION_DECISION_ALLOW};
    // Restricted has no case of its own and lands here along with unlisted values, so an unknown
    // profile gets the tightest of the three pairs.
    default:
        return {llmpb::AGENT_PERMISSION_DECISION_DENY, llmpb::AGENT_PERMISSION_DECISION_ASK};
    }
}

namespace {

// Ranks ALLOW over ASK over DENY: {DENY, ASK, DENY} gives ASK. An empty list, or one holding only
// other values, gives DENY.
llmpb::AgentPermissionDecision leastRestrictive(std::initializer_list<llmpb::AgentPermissionDecision> decisions)
{
    const auto has = [&](llmpb::AgentPermissionDecision d) {
        return std::find(decisions.begin(), decisions.end(), d) != decisions.end();
    };
    if (has(llmpb::AGENT_PERMISSION_DECISION_ALLOW))
        return llmpb::AGENT_PERMISSION_DECISION_ALLOW;
    if (has(llmpb::AGENT_PERMISSION_DECISION_ASK))
        return llmpb::AGENT_PERMISSION_DECISION_ASK;
    return llmpb::AGENT_PERMISSION_DECISION_DENY;
}

// The counterpart of leastRestrictive: the strictest decision wins, so {ALLOW, ASK} gives ASK. An
// empty list would give ALLOW, so callers must pass at least one decision.
llmpb::AgentPermissionDecision mostRestrictive(std::initializer_list<llmpb::AgentPermissionDecision> decisions)
{
    const auto has = [&](llmpb::AgentPermissionDecision d) {
        return std::find(decisions.begin(), decisions.end(), d) != decisions.end();
    };
    // Runs first so that any value other than ALLOW and ASK, such as an unspecified one, counts as
    // a denial and cannot be hidden by an ASK beside it.
    if (std::any_of(decisions.begin(), decisions.end(), [](auto d) {
            return d != llmpb::AGENT_PERMISSION_DECISION_ALLOW && d != llmpb::AGENT_PERMISSION_DECISION_ASK;
        }))
        return llmpb::AGENT_PERMISSION_DECISION_DENY;
    if (has(llmpb::AGENT_PERMISSION_DECISION_ASK))
        return llmpb::AGENT_PERMISSION_DECISION_ASK;
    return llmpb::AGENT_PERMISSION_DECISION_ALLOW;
}

} // namespace

// Puts four sample requests to decidePermission and combines the answers. Output needs any one of
// plugin, remote inference or cloud speech; recognition needs the microphone as well. With
// microphone ASK, inference ALLOW and the other two DENY, output is ALLOW and recognition ASK.
// With the microphone denied, recognition is DENY and output stays ALLOW.
SpeechDecisions speechDecisionsFromRules(const google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> &rules)
{
    // Each request is a separate message that names just one resource, so one answer cannot be
    // influenced by another.
    llmpb::AgentResourceAccess microphone;
    microphone.mutable_device()->set_kind(llmpb::AGENT_DEVICE_KIND_MICROPHONE);
    microphone.mutable_device()->set_operation(llmpb::AGENT_DEVICE_OPERATION_CAPTURE);
    llmpb::AgentResourceAccess plugin;
    plugin.mutable_plugin()->set_operation(llmpb::AGENT_PLUGIN_OPERATION_INVOKE);
    llmpb::AgentResourceAccess inference;
    inference.mutable_compute()->set_operation(llmpb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE);
    llmpb::AgentResourceAccess cloud;
    cloud.mutable_transfer()->set_operation(llmpb::AGENT_TRANSFER_OPERATION_CLOUD_SPEECH);
    // Computed before the return because it is used twice: as the output decision and as a part of
    // recognition.
    const auto output = leastRestrictive(
        {decidePermission(rules, plugin), decidePermission(rules, inference), decidePermission(rules, cloud)});
    return {mostRestrictive({decidePermission(rules, microphone), output}), output};
}

QString speechCapabilitySummary(const I18nService &i18n, SpeechDecisions decisions)
{
    // The translation key ends in the decision's number, so the translations depend on the wire
    // values. The fallback text treats anything but ALLOW and ASK as denied, and fromUtf8 is
    // needed because the literals are not Latin-1.
    const auto decisionText = [&](llmpb::AgentPermissionDecision decision) {
        const char *fallback = decision == llmpb::AGENT_PERMISSION_DECISION_ALLOW ? "允许"
                               : decision == llmpb::AGENT_PERMISSION_DECISION_ASK ? "询问"
                                                                                  : "拒绝";
        return i18n.tr(QStringLiteral("llm.permission_profile.decision.") + QString::number(static_cast<int>(decision)),
                       QString::fromUtf8(fallback));
    };
    return i18n.tr(QStringLiteral("llm.permission_profile.speech_capabilities"), QStringLiteral("语音能力"))
           + QStringLiteral(" · ASR ") + decisionText(decisions.recognition) + QStringLiteral(" · TTS ")
           + decisionText(decisions.output);
}

// Memory counts as on unless explicitly disabled, so a thread with an unspecified mode reads as
// on.
bool threadMemoryOn(const llmpb::Thread &thread)
{
    return readEnum(thread.memory_mode()) != llmpb::THREAD_MEMORY_MODE_DISABLED;
}

const std::vector<LifecycleFilterChoice> &lifecycleFilterChoices()
{
    static const std::vector<LifecycleFilterChoice> choices{
        {llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE, "active"},
        {llmpb::THREAD_LIFECYCLE_FILTER_ARCHIVED, "archived"},
        {llmpb::THREAD_LIFECYCLE_FILTER_DELETED, "deleted"},
    };
    return choices;
}

// A pinned archived thread gets unpin, unarchive, delete; an unpinned active one gets pin,
// archive. Delete is therefore offered only after archiving, and purge only after deletion.
QList<LifecycleRowAction> lifecycleRowActions(const llmpb::Thread &thread)
{
    const auto state = readEnum(thread.lifecycle_state());
    // Returns early so that a deleted thread gets no pin entry. The purge entry is given no
    // lifecycle action, unlike the others, so its value string is what identifies it.
    if (state == llmpb::THREAD_LIFECYCLE_STATE_DELETED)
        return {{QStringLiteral("restore"), llmpb::THREAD_LIFECYCLE_ACTION_RESTORE}, {QStringLiteral("purge")}};
    QList<LifecycleRowAction> actions{
        thread.is_pinned() ? LifecycleRowAction{QStringLiteral("unpin"), llmpb::THREAD_LIFECYCLE_ACTION_UNPIN}
                           : LifecycleRowAction{QStringLiteral("pin"), llmpb::THREAD_LIFECYCLE_ACTION_PIN}};
    if (state == llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED) {
        actions.append({QStringLiteral("unarchive"), llmpb::THREAD_LIFECYCLE_ACTION_UNARCHIVE});
        actions.append({QStringLiteral("delete"), llmpb::THREAD_LIFECYCLE_ACTION_DELETE});
    } else {
        // Also the branch for an unspecified state, which is treated like an active thread.
        actions.append({QStringLiteral("archive"), llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE});
    }
    return actions;
}

// The lifecycle state outranks the pin: an archived pinned thread shows "archive", although its
// menu still offers unpin.
QString lifecycleRowIcon(const llmpb::Thread &thread)
{
    const auto state = readEnum(thread.lifecycle_state());
    if (state == llmpb::THREAD_LIFECYCLE_STATE_DELETED)
        return QStringLiteral("delete_forever");
    if (state == llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED)
        return QStringLiteral("archive");
    return thread.is_pinned() ? QStringLiteral("push_pin") : QStringLiteral("chat_bubble_outline");
}

// Picks the first model in the list that is not installed; later ones come up only once it is. No
// result means that nothing is left to download.
std::optional<sp::SystemTTSModel> downloadableModel(const sp::SystemTTSState &state)
{
    for (const sp::SystemTTSModel &model : state.models()) {
        if (!model.installed())
            return model;
    }
    return std::nullopt;
}

QString enumName(SpeechAction action)
{
    // Indexed by the enumerator's value, so the names must match SpeechAction in order and number.
    static const char *const names[] = {"enable", "disable", "download", "pause", "resume", "stop"};
    return QStringLiteral("SpeechAction.") + QString::fromLatin1(names[static_cast<int>(action)]);
}

// The conditions are independent and the order of the tests is the order of the menu. Available,
// enabled and playing with all models installed gives disable, pause, stop.
QList<SpeechAction> speechMenuActions(const sp::SystemTTSState &state)
{
    const bool enabled = state.configuration().enabled();
    const auto playback = readEnum(state.playback_state());
    QList<SpeechAction> actions;
    if (state.available())
        actions.append(enabled ? SpeechAction::disable : SpeechAction::enable);
    // Does not depend on availability, so an engine that is unavailable for lack of a model can
    // still offer the download.
    if (downloadableModel(state))
        actions.append(SpeechAction::download);
    if (playback == sp::SYSTEM_TTS_PLAYBACK_STATE_PLAYING)
        actions.append(SpeechAction::pause);
    if (playback == sp::SYSTEM_TTS_PLAYBACK_STATE_PAUSED)
        actions.append(SpeechAction::resume);
    // Follows the enabled setting, not playback, so stop is listed even when nothing is playing.
    if (enabled)
        actions.append(SpeechAction::stop);
    return actions;
}

// Lacking a model is enough to enable the button, since the menu then has a download to offer. An
// absent state disables it.
bool speechButtonEnabled(const std::optional<sp::SystemTTSState> &state)
{
    return state && (state->available() || downloadableModel(*state));
}

// Availability is tested first, so a missing extra model does not change the normal tooltip. The
// "unavailable" key is returned exactly when speechButtonEnabled is false.
QString speechButtonTooltipKey(const std::optional<sp::SystemTTSState> &state)
{
    if (state && state->available())
        return QStringLiteral("llm.system_tts.tooltip");
    if (state && downloadableModel(*state))
        return QStringLiteral("llm.system_tts.model_required");
    return QStringLiteral("llm.system_tts.unavailable");
}

// Playback outranks the enabled setting: paused and enabled shows the play icon, and "volume_mute"
// means enabled but silent.
QString speechButtonIcon(const std::optional<sp::SystemTTSState> &state, bool downloading)
{
    // An empty name means no icon during a download, whatever the playback state is.
    if (downloading)
        return {};
    const auto playback = state ? readEnum(state->playback_state()) : sp::SYSTEM_TTS_PLAYBACK_STATE_UNSPECIFIED;
    if (playback == sp::SYSTEM_TTS_PLAYBACK_STATE_PAUSED)
        return QStringLiteral("play_circle_outline");
    if (playback == sp::SYSTEM_TTS_PLAYBACK_STATE_PLAYING)
        return QStringLiteral("volume_up");
    if (state && state->configuration().enabled())
        return QStringLiteral("volume_mute");
    return QStringLiteral("volume_off");
}

// Gives the row that the current stage belongs to. The -1 for absent or unlisted stages lies below
// every row, so downloadStageMark marks no row as passed.
int downloadStageIndex(const std::optional<sp::SystemTTSModelDownloadProgress> &progress)
{
    if (!progress)
        return -1;
    switch (readEnum(progress->stage())) {
    case sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_DOWNLOADING:
    // The failed stage does not tell which step broke, so the failure is shown on the first row.
    case sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED:
        return 0;
    case sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_VERIFYING:
        return 1;
    case sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_INSTALLING:
        return 2;
    case sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED:
        return 3;
    default:
        return -1;
    }
}

// A failure counts as finished, whereas absent progress does not.
bool downloadFinished(const std::optional<sp::SystemTTSModelDownloadProgress> &progress)
{
    if (!progress)
        return false;
    const auto stage = readEnum(progress->stage());
    return stage == sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED
           || stage == sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED;
}

// While verifying, row 0 is done, row 1 running and row 2 keeps its own mark. After a failure row
// 0 is failed and the others keep theirs. After completion every row is done.
StageMark downloadStageMark(int row, const std::optional<sp::SystemTTSModelDownloadProgress> &progress)
{
    const int current = downloadStageIndex(progress);
    // The downloadFinished test is needed because failed and completed also have an index, and
    // their row would otherwise appear to be running.
    if (progress && !downloadFinished(progress) && row == current)
        return StageMark::running;
    const auto stage = progress ? readEnum(progress->stage()) : sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_UNSPECIFIED;
    if (stage == sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED && row == current)
        return StageMark::failed;
    if (row < current || stage == sp::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED)
        return StageMark::done;
    return StageMark::own;
}

// No value means that the total is unknown, and the test also prevents a division by zero. Both
// counts become double before dividing, as integers would give 0 until the end: 50 of 200 gives
// 0.25. A count above the total is held at 1.0.
std::optional<double> downloadFraction(const std::optional<sp::SystemTTSModelDownloadProgress> &progress)
{
    if (!progress || progress->total_bytes() <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(progress->downloaded_bytes()) / static_cast<double>(progress->total_bytes()),
                      0.0, 1.0);
}

QString formatMiB(qint64 bytes)
{
    // 1,048,576 is 1024 times 1024, so 1,572,864 bytes gives "1.5". QString::number ignores the
    // locale, so the decimal sign is a point in every language.
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

// Returns a short word, not a full translation key. Unspecified and unlisted states read as never
// connected.
QString remotePresenceKey(llmpb::RemoteSessionState state)
{
    switch (readEnum(state)) {
    case llmpb::REMOTE_SESSION_STATE_ONLINE:
        return QStringLiteral("online");
    case llmpb::REMOTE_SESSION_STATE_DISCONNECTED:
        return QStringLiteral("disconnected");
    case llmpb::REMOTE_SESSION_STATE_EXPIRED:
        return QStringLiteral("expired");
    case llmpb::REMOTE_SESSION_STATE_REVOKED:
        return QStringLiteral("revoked");
    default:
        return QStringLiteral("never_connected");
    }
}

QString remotePlatformKey(const llmpb::RemoteDevice &device)
{
    // Without a descriptor the platform is 0, which selects "unknown" below.
    const int platform = device.has_device_descriptor() ? static_cast<int>(device.device_descriptor().platform()) : 0;
    // The position in the array is the platform's wire number, so the order must not change: 2
    // gives "ios". The range test sends 7 or a negative number to "unknown" before the array is
    // read.
    static const char *const keys[] = {"unknown", "android", "ios", "macos", "windows", "linux", "web"};
    return QString::fromLatin1(platform >= 1 && platform <= 6 ? keys[platform] : keys[0]);
}

// A missing descriptor and a blank name both lead to the device id. A name that is used appears
// trimmed, unlike the titles in threadLabel.
QString remoteDeviceLabel(const llmpb::RemoteDevice &device)
{
    const QString name = device.has_device_descriptor() ? fromWire(device.device_descriptor().display_name()).trimmed()
                                                        : QString();
    return name.isEmpty() ? fromWire(device.device_id()) : name;
}

QString formatRemoteTimestamp(const QDateTime &utc, const QLocale &locale)
{
    // Converted before date and time are split, because the day can change: 23:30 UTC is already
    // the next day at UTC+8.
    const QDateTime local = utc.toLocalTime();
    // Some locales (zh_TW) write the day period as "B", which this Qt prints
    // as a letter; "AP" gives the same locale's 上午/下午.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.replace(QLatin1Char('B'), QLatin1String("AP"));
    // Date and time are formatted separately so that the adjusted pattern affects the time only
    // and the date keeps the locale's short form.
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(local.time(), timeFormat);
}

} // namespace toolbar_screens
