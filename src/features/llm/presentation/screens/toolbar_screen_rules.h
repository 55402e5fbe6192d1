#pragma once

#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"
#include "tessaramundelion/facade/speech/speech.pb.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

class I18nService;

namespace speechpb = tessaramundelion::facade::speech;

// What the chat toolbar's menu, its dialogs, the speech output button and the
// remote control page decide without a widget.
namespace toolbar_screens {

// ---- the menu

enum class MenuNeed { nothing, project, projectAndThread };

struct MenuEntry
{
    const char *labelKey;
    const char *value;
    // Empty: the entry has no automation key.
    const char *automationKey;
    const char *icon;
    MenuNeed need;
};

// The sixteen entries in their order; a divider stands after kMenuDividerAfter entries.
const std::vector<MenuEntry> &menuEntries();
inline constexpr int kMenuDividerAfter = 14;
// Whether an entry's precondition holds for the current project.
bool menuEntryActs(MenuNeed need, const std::optional<ChatProject> &project);

// ---- thread settings

// The four policies offered, in their order, with their key word.
struct ToolApprovalChoice
{
    llmpb::ThreadToolApprovalPolicy policy;
    const char *name;
};
const std::vector<ToolApprovalChoice> &toolApprovalChoices();

// "configured:" + id, or "built_in:" + the built-in profile's number.
QString permissionProfileRefKey(const llmpb::AgentPermissionProfileRef &ref);

struct BuiltInProfileChoice
{
    llmpb::AgentBuiltInPermissionProfile profile;
    const char *name;
};
// Restricted, standard, autonomous.
const std::vector<BuiltInProfileChoice> &builtInProfileChoices();

// Configured profiles in the order received; a later one with an id already
// seen replaces the earlier one in its place.
QList<llmpb::AgentConfiguredPermissionProfile> uniqueConfiguredProfiles(
    const QList<llmpb::AgentConfiguredPermissionProfile> &profiles);

struct SpeechDecisions
{
    llmpb::AgentPermissionDecision recognition = llmpb::AGENT_PERMISSION_DECISION_DENY;
    llmpb::AgentPermissionDecision output = llmpb::AGENT_PERMISSION_DECISION_DENY;

    bool operator==(const SpeechDecisions &) const = default;
};
SpeechDecisions builtInSpeechDecisions(llmpb::AgentBuiltInPermissionProfile profile);
SpeechDecisions speechDecisionsFromRules(const google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> &rules);
// "语音能力 · ASR 询问 · TTS 允许" and its translations.
QString speechCapabilitySummary(const I18nService &i18n, SpeechDecisions decisions);

// Memory counts as on unless it is switched off.
bool threadMemoryOn(const llmpb::Thread &thread);

// ---- lifecycle dialog

// The filters the dialog offers, with their names.
struct LifecycleFilterChoice
{
    llmpb::ThreadLifecycleFilter filter;
    const char *name;
};
const std::vector<LifecycleFilterChoice> &lifecycleFilterChoices();

struct LifecycleRowAction
{
    // pin, unpin, archive, unarchive, delete, restore or purge.
    QString name;
    // Unspecified for purge.
    llmpb::ThreadLifecycleAction action = llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED;

    bool operator==(const LifecycleRowAction &) const = default;
};
// The row's buttons by lifecycle state, in order.
QList<LifecycleRowAction> lifecycleRowActions(const llmpb::Thread &thread);
// delete_forever, archive, push_pin or chat_bubble_outline.
QString lifecycleRowIcon(const llmpb::Thread &thread);

// ---- speech output

// The first model that is not installed.
std::optional<speechpb::SystemTTSModel> downloadableModel(const speechpb::SystemTTSState &state);

enum class SpeechAction { enable, disable, download, pause, resume, stop };
QString enumName(SpeechAction action);
// The menu's entries, in order, for a loaded state.
QList<SpeechAction> speechMenuActions(const speechpb::SystemTTSState &state);
bool speechButtonEnabled(const std::optional<speechpb::SystemTTSState> &state);
// The translation key of the button's tooltip.
QString speechButtonTooltipKey(const std::optional<speechpb::SystemTTSState> &state);
// The icon name; empty while a download runs (a ring shows instead).
QString speechButtonIcon(const std::optional<speechpb::SystemTTSState> &state, bool downloading);

// -1 without progress; 0 downloading or failed, 1 verifying, 2 installing, 3 completed.
int downloadStageIndex(const std::optional<speechpb::SystemTTSModelDownloadProgress> &progress);
enum class StageMark { running, failed, done, own };
StageMark downloadStageMark(int row, const std::optional<speechpb::SystemTTSModelDownloadProgress> &progress);
// Downloaded over total, within 0..1; none without a positive total.
std::optional<double> downloadFraction(const std::optional<speechpb::SystemTTSModelDownloadProgress> &progress);
// Bytes in MiB with one decimal.
QString formatMiB(qint64 bytes);
bool downloadFinished(const std::optional<speechpb::SystemTTSModelDownloadProgress> &progress);

// ---- remote control

QString remotePresenceKey(llmpb::RemoteSessionState state);
QString remotePlatformKey(const llmpb::RemoteDevice &device);
QString remoteDeviceLabel(const llmpb::RemoteDevice &device);
// Local time as the locale's short date, a space and hours and minutes.
QString formatRemoteTimestamp(const QDateTime &utc, const QLocale &locale);

} // namespace toolbar_screens
