/*
 * Tests the chat toolbar's menu and the dialogs and pages it opens, from the rules that decide
 * labels and actions up to the widgets. Fake gateways stand behind provider containers, so a test
 * scripts replies, acts on the widgets as a user would, and then compares the recorded calls, the
 * feedback notice and the visible state. Menu choices and dialogs run as coroutine tasks that end
 * when their dialog closes, so a test keeps the task, answers the dialog and then waits for the
 * task. Holds on the fakes keep a call open while the state in between is checked. The screenshot
 * tests go through the same steps for several languages and themes.
 */
#include "chat_test_fakes.h"
#include "voice_test_fakes.h"

#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/reduced_motion_provider.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/providers/voice/system_tts_provider.h"
#include "features/llm/presentation/screens/toolbar_screen_rules.h"
#include "features/llm/ui/pages/remote_control_settings_page.h"
#include "features/llm/ui/pages/usage_analytics_page.h"
#include "features/llm/ui/widgets/chat/toolbar/diagnostic_export_dialog.h"
#include "features/llm/ui/widgets/chat/toolbar/llm_toolbar_menu.h"
#include "features/llm/ui/widgets/chat/toolbar/system_tts_button.h"
#include "features/llm/ui/widgets/chat/toolbar/thread_lifecycle_dialog.h"
#include "features/llm/ui/widgets/usage/usage_analytics_body.h"
#include "protocol/llm/permission_rules.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include <memory>

Q_DECLARE_METATYPE(llmpb::Thread)

namespace {

// Loads the Chinese table directly, so the rule tests can check texts without a container.
I18nService zhCn()
{
    return I18nService::load(tessaramundelion::common::LANGUAGE_ZH_CN);
}

// Pairs one resource access with a decision. The access is taken by value and moved in, so callers
// can pass a temporary.
llmpb::AgentPermissionRule rule(llmpb::AgentResourceAccess access, llmpb::AgentPermissionDecision decision)
{
    llmpb::AgentPermissionRule r;
    *r.mutable_access() = std::move(access);
    r.set_decision(decision);
    return r;
}

// One of the accesses behind the ASR part of the speech summary. Allowing it is not enough alone:
// with remote inference set to ask, the summary says ask.
llmpb::AgentResourceAccess microphoneCapture()
{
    llmpb::AgentResourceAccess access;
    access.mutable_device()->set_kind(llmpb::AGENT_DEVICE_KIND_MICROPHONE);
    access.mutable_device()->set_operation(llmpb::AGENT_DEVICE_OPERATION_CAPTURE);
    return access;
}

llmpb::AgentResourceAccess cloudSpeech()
{
    llmpb::AgentResourceAccess access;
    access.mutable_transfer()->set_operation(llmpb::AGENT_TRANSFER_OPERATION_CLOUD_SPEECH);
    return access;
}

llmpb::AgentResourceAccess remoteInference()
{
    llmpb::AgentResourceAccess access;
    access.mutable_compute()->set_operation(llmpb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE);
    return access;
}

llmpb::AgentResourceAccess pluginInvoke()
{
    llmpb::AgentResourceAccess access;
    access.mutable_plugin()->set_operation(llmpb::AGENT_PLUGIN_OPERATION_INVOKE);
    return access;
}

// Copies the rules in list order, which matters because the last matching rule wins. Add() appends
// an empty message and returns it to be filled.
google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> rules(QList<llmpb::AgentPermissionRule> list)
{
    google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> field;
    for (const auto &r : list)
        *field.Add() = r;
    return field;
}

// Builds a state with one installed model. With modelMissing a second one, "voice-a", joins it;
// its installed flag is left unset and so reads as false, which is what makes a download
// available.
speechpb::SystemTTSState ttsState(bool available, bool enabled, speechpb::SystemTTSPlaybackState playback,
                                  bool modelMissing)
{
    speechpb::SystemTTSState state;
    state.set_available(available);
    state.mutable_configuration()->set_enabled(enabled);
    state.set_playback_state(playback);
    auto *installed = state.add_models();
    installed->set_model_id("installed");
    installed->set_installed(true);
    if (modelMissing) {
        auto *missing = state.add_models();
        missing->set_model_id("voice-a");
        missing->set_display_name("Voice A");
    }
    return state;
}

// Adds byte counts to a plain stage message. The total may be 0, which stands for a size that is
// not known.
speechpb::SystemTTSModelDownloadProgress bytesProgress(speechpb::SystemTTSModelDownloadStage stage, qint64 done,
                                                       qint64 total)
{
    speechpb::SystemTTSModelDownloadProgress p = progress(stage);
    p.set_downloaded_bytes(done);
    p.set_total_bytes(total);
    return p;
}

// Lets queued continuations and next-pass work run.
void pump(int passes = 10)
{
    // Runs a fixed number of event loop passes. That settles work queued on this thread, but it
    // does not wait for other threads; where a result may take longer the tests use QTRY macros.
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// Finds a visible dialog by object name. Hidden dialogs are skipped because one that was closed
// may still be in the object tree under the same name. Gives nullptr if none shows up within 50
// passes.
template <typename T = ResponsiveDialog>
T *openToolbarDialog(QObject *root, const QString &name)
{
    for (int i = 0; i < 50; ++i) {
        for (T *dialog : root->findChildren<T *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        // The dialog may be opened by a queued continuation, so the event loop runs between two
        // looks.
        QCoreApplication::processEvents();
    }
    return nullptr;
}

// A confirmation AppDialog opens: the visible one that holds the given button.
QPushButton *visibleButton(QObject *root, const QString &key)
{
    // The same bounded search for a button. Callers reach the dialog around it through
    // button->window(), for example to reject it.
    for (int i = 0; i < 50; ++i) {
        for (QPushButton *button : root->findChildren<QPushButton *>(key)) {
            if (button->isVisible())
                return button;
        }
        QCoreApplication::processEvents();
    }
    return nullptr;
}

// Finds a visible dialog of whatever name. It serves to show that no dialog opened too, and then
// runs through all 50 passes before it gives nullptr.
QDialog *visibleToolbarDialog(QObject *root)
{
    for (int i = 0; i < 50; ++i) {
        for (QDialog *dialog : root->findChildren<QDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        QCoreApplication::processEvents();
    }
    return nullptr;
}

// The text of the current notice, or an empty string while there is none, so a test can compare
// for "no notice" as well.
QString toolbarNotice(ProviderContainer &container)
{
    const auto event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

// Holds the active space id as state, so a test can switch spaces while a page is open.
class SpaceNotifier final : public Notifier<QString>
{
public:
    QString build() override { return QStringLiteral("space-1"); }
    // Goes through setState(), so the providers that watch this one are told about the new space.
    void set(QString space) { setState(std::move(space)); }
};
const NotifierProvider<SpaceNotifier> testSpaceProvider;

// A remote control service whose calls the test scripts and holds.
class FakeRemoteControlClient final : public RemoteControlClient
{
public:
    QCoro::Task<QList<llmpb::RemoteDevice>> listDevices() override
    {
        // Counted before the hold, so a call that is still waiting is already included.
        ++listCalls;
        co_await holds.pass(QStringLiteral("listDevices"));
        // Looked at after the hold, so a test can decide on failure or success while the call is
        // waiting.
        if (listError)
            std::rethrow_exception(listError);
        co_return QList<llmpb::RemoteDevice>(devices);
    }
    // Records the device and answers at once with an empty record. There is no hold here.
    QCoro::Task<llmpb::RemoteDevice> revokeDevice(QString deviceId, QString) override
    {
        revokes.append(deviceId);
        co_return llmpb::RemoteDevice{};
    }
    QCoro::Task<llmpb::RemotePairingChallenge> createPairing(RemotePairingDraft draft) override
    {
        // The draft is recorded before the hold and before a scripted failure, so failed attempts
        // can be compared with later ones.
        pairings.append(draft);
        co_await holds.pass(QStringLiteral("createPairing"));
        // Takes one error per call from the front. With one error queued, the first call fails and
        // the next succeeds.
        if (!pairingErrors.isEmpty())
            std::rethrow_exception(pairingErrors.takeFirst());
        llmpb::RemotePairingChallenge challenge;
        challenge.set_pairing_id("pair-1");
        // Sends the draft's code back, so the code shown on the page can be compared with the one
        // that was sent.
        challenge.set_pairing_code(draft.pairingCode.toStdString());
        *challenge.mutable_expires_at() = timestampFromMicros(1'760'000'600'000'000);
        co_return challenge;
    }

    int listCalls = 0;
    std::exception_ptr listError;
    QList<llmpb::RemoteDevice> devices;
    QStringList revokes;
    QList<RemotePairingDraft> pairings;
    QList<std::exception_ptr> pairingErrors;
    CallHolds holds;
};

// A window with a navigator whose root holds the menu.
struct MenuWindow
{
    explicit MenuWindow(ProviderContainer &container)
    {
        root = new QWidget;
        auto *layout = new QVBoxLayout(root);
        // The menu sits inside the root widget, and the tests search the dialogs it opens from
        // there as well.
        menu = new LLMToolbarMenu(container, root);
        layout->addWidget(menu, 0, Qt::AlignRight | Qt::AlignTop);
        // Without transition times a pushed or popped page is in place at once, and the tests can
        // check the depth right after.
        navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        navigator.setRoot(root);
        navigator.resize(900, 700);
        navigator.show();
    }
    Navigator navigator;
    QWidget *root = nullptr;
    LLMToolbarMenu *menu = nullptr;
};

} // namespace

// Tests the rules as plain functions on records: no window and no gateway are involved.
class TestToolbarScreenRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void speechSummary_data()
    {
        QTest::addColumn<QString>("expected");
        // -1 means that the "rules" column decides; a value from 0 up picks a built-in profile
        // instead.
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<QList<llmpb::AgentPermissionRule>>("rules");
        QTest::newRow("standard") << "语音能力 · ASR 询问 · TTS 询问"
                                  << int(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD)
                                  << QList<llmpb::AgentPermissionRule>{};
        QTest::newRow("restricted") << "语音能力 · ASR 拒绝 · TTS 询问"
                                    << int(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED)
                                    << QList<llmpb::AgentPermissionRule>{};
        QTest::newRow("autonomous") << "语音能力 · ASR 询问 · TTS 允许"
                                    << int(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS)
                                    << QList<llmpb::AgentPermissionRule>{};
        QTest::newRow("unspecified counts as restricted")
            << "语音能力 · ASR 拒绝 · TTS 询问" << 0 << QList<llmpb::AgentPermissionRule>{};
        // Cloud speech settles TTS. No rule speaks for the microphone, and what no rule covers is
        // denied, so ASR says deny.
        QTest::newRow("cloud speech allowed")
            << "语音能力 · ASR 拒绝 · TTS 允许" << -1
            << QList<llmpb::AgentPermissionRule>{rule(cloudSpeech(), llmpb::AGENT_PERMISSION_DECISION_ALLOW)};
        // The microphone is allowed, but the summary for ASR still says ask because remote
        // inference has to be asked for. TTS follows the same ask.
        QTest::newRow("microphone allowed, inference asked")
            << "语音能力 · ASR 询问 · TTS 询问" << -1
            << QList<llmpb::AgentPermissionRule>{rule(microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_ALLOW),
                                                 rule(remoteInference(), llmpb::AGENT_PERMISSION_DECISION_ASK)};
        // The microphone is first allowed and then denied, and the later rule counts. The plugin
        // rule in between gives TTS its ask.
        QTest::newRow("the last matching rule wins")
            << "语音能力 · ASR 拒绝 · TTS 询问" << -1
            << QList<llmpb::AgentPermissionRule>{rule(microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_ALLOW),
                                                 rule(pluginInvoke(), llmpb::AGENT_PERMISSION_DECISION_ASK),
                                                 rule(microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_DENY)};
        QTest::newRow("no rule") << "语音能力 · ASR 拒绝 · TTS 拒绝" << -1 << QList<llmpb::AgentPermissionRule>{};
    }
    void speechSummary()
    {
        QFETCH(QString, expected);
        QFETCH(int, builtIn);
        QFETCH(QList<llmpb::AgentPermissionRule>, rules);
        // The local variable hides the helper of the same name, hence ::rules. Both branches end
        // in the same kind of decisions, so the text below does not depend on where they came
        // from.
        const toolbar_screens::SpeechDecisions decisions =
            builtIn >= 0 ? toolbar_screens::builtInSpeechDecisions(llmpb::AgentBuiltInPermissionProfile(builtIn))
                         : toolbar_screens::speechDecisionsFromRules(::rules(rules));
        QCOMPARE(toolbar_screens::speechCapabilitySummary(zhCn(), decisions), expected);
        // Without a table the built-in texts stand.
        QCOMPARE(toolbar_screens::speechCapabilitySummary(I18nService(), decisions), expected);
    }

    void menuTable()
    {
        QStringList values;
        QStringList keys;
        // Collects both columns in table order, so a moved entry fails the check just like a
        // missing one.
        for (const toolbar_screens::MenuEntry &entry : toolbar_screens::menuEntries()) {
            values << QString::fromLatin1(entry.value);
            keys << QString::fromLatin1(entry.automationKey);
        }
        QCOMPARE(values, (QStringList{"clear", "thread_tool_approval", "thread_permission_profile", "export",
                                      "compact_history", "thread_collaboration", "thread_branches", "thread_lifecycle",
                                      "project_inbox", "thread_memory", "project_memory_history", "checkpoint_history",
                                      "diagnostic_export", "remote_control", "settings", "usage_analytics"}));
        // Four entries have no automation key: clear, compact_history, diagnostic_export and
        // settings. The empty strings hold their places so that both lists line up.
        QCOMPARE(keys, (QStringList{"", "llm_thread_tool_approval_policy", "llm_thread_permission_profile",
                                    "llm_export_conversation_menu_item", "", "llm_thread_collaboration",
                                    "llm_thread_branches", MCPDebugKeys::text::llmThreadLifecycle,
                                    MCPDebugKeys::text::llmProjectInbox, "llm_thread_memory_mode",
                                    "llm_project_memory_history_menu", MCPDebugKeys::text::llmCheckpointHistory, "",
                                    "llm_remote_control", "", "llm.usage.menu"}));
        // Fourteen entries, "clear" to "remote_control", stand above the divider; "settings" and
        // "usage_analytics" stand below it.
        QCOMPARE(toolbar_screens::kMenuDividerAfter, 14);
    }

    void menuPreconditions()
    {
        // Entries that act without a project, and with a project lacking a thread id.
        QStringList none;
        QStringList threadless;
        QStringList full;
        for (const toolbar_screens::MenuEntry &entry : toolbar_screens::menuEntries()) {
            // Without a project, the entries that need neither a project nor a thread are left.
            if (menuEntryActs(entry.need, std::nullopt))
                none << QString::fromLatin1(entry.value);
            // The second argument is left out, so this project has no thread id. That adds
            // project_memory_history and settings to the six from before.
            if (menuEntryActs(entry.need, chatProject(QStringLiteral("p"))))
                threadless << QString::fromLatin1(entry.value);
            if (menuEntryActs(entry.need, chatProject(QStringLiteral("p"), QStringLiteral("t"))))
                full << QString::fromLatin1(entry.value);
        }
        // "clear", "export", "remote_control" go through their own checks.
        QCOMPARE(none, (QStringList{"clear", "export", "thread_branches", "diagnostic_export", "remote_control",
                                    "usage_analytics"}));
        QCOMPARE(threadless, (QStringList{"clear", "export", "thread_branches", "project_memory_history",
                                          "diagnostic_export", "remote_control", "settings", "usage_analytics"}));
        // With a project and a thread id all sixteen entries act, so eight of them need the
        // thread.
        QCOMPARE(full.size(), 16);
    }

    void profileKeysAndProfiles()
    {
        // A thread that names no profile still has an effective one, a built-in, and its key
        // starts with "built_in:". Keys of configured profiles carry their id after "configured:".
        QCOMPARE(toolbar_screens::permissionProfileRefKey(effectiveThreadProfile(llmpb::Thread{})),
                 QStringLiteral("built_in:2"));
        QCOMPARE(toolbar_screens::permissionProfileRefKey(configuredProfileRef(QStringLiteral("c1"))),
                 QStringLiteral("configured:c1"));
        llmpb::AgentConfiguredPermissionProfile a;
        a.set_profile_id("a");
        a.set_display_name("first");
        llmpb::AgentConfiguredPermissionProfile b;
        b.set_profile_id("b");
        llmpb::AgentConfiguredPermissionProfile again = a;
        again.set_display_name("second");
        // The third profile repeats the id "a". It replaces the first one but keeps its place, so
        // the result is "second" at 0 and "b" at 1.
        const auto unique = toolbar_screens::uniqueConfiguredProfiles({a, b, again});
        QCOMPARE(unique.size(), 2);
        QCOMPARE(unique[0].display_name(), std::string("second"));
        QCOMPARE(unique[1].profile_id(), std::string("b"));
        llmpb::Thread thread;
        // An unset memory mode counts as on; it takes an explicit "disabled" to turn memory off.
        QVERIFY(toolbar_screens::threadMemoryOn(thread));
        thread.set_memory_mode(llmpb::THREAD_MEMORY_MODE_DISABLED);
        QVERIFY(!toolbar_screens::threadMemoryOn(thread));
    }

    void lifecycleRows_data()
    {
        // The state column holds plain ints, so a row can also use a number the enum does not
        // define.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("icon");
        QTest::newRow("active") << int(llmpb::THREAD_LIFECYCLE_STATE_ACTIVE) << false << QStringList{"pin", "archive"}
                                << "chat_bubble_outline";
        QTest::newRow("active pinned") << int(llmpb::THREAD_LIFECYCLE_STATE_ACTIVE) << true
                                       << QStringList{"unpin", "archive"} << "push_pin";
        // For an archived thread the archive icon goes before the pin icon, but the pin can still
        // be taken off.
        QTest::newRow("archived pinned") << int(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED) << true
                                         << QStringList{"unpin", "unarchive", "delete"} << "archive";
        // A deleted thread offers no pin action even while it is pinned: it is restored or purged.
        QTest::newRow("deleted pinned") << int(llmpb::THREAD_LIFECYCLE_STATE_DELETED) << true
                                        << QStringList{"restore", "purge"} << "delete_forever";
        // 9 is not a defined state. The row falls back to the actions and the icon of an active
        // thread instead of offering none.
        QTest::newRow("unknown counts as active")
            << 9 << false << QStringList{"pin", "archive"} << "chat_bubble_outline";
    }
    void lifecycleRows()
    {
        QFETCH(int, state);
        QFETCH(bool, pinned);
        QFETCH(QStringList, names);
        QFETCH(QString, icon);
        llmpb::Thread thread;
        thread.set_lifecycle_state(llmpb::ThreadLifecycleState(state));
        thread.set_is_pinned(pinned);
        QStringList got;
        for (const toolbar_screens::LifecycleRowAction &action : toolbar_screens::lifecycleRowActions(thread))
            got << action.name;
        QCOMPARE(got, names);
        QCOMPARE(toolbar_screens::lifecycleRowIcon(thread), icon);
    }

    void speechMenu_data()
    {
        // One row lists what the button offers, whether it can be pressed and which tooltip key it
        // uses, since all three come from the same state.
        QTest::addColumn<speechpb::SystemTTSState>("state");
        QTest::addColumn<QList<toolbar_screens::SpeechAction>>("actions");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("available, off, all installed")
            << ttsState(true, false, speechpb::SYSTEM_TTS_PLAYBACK_STATE_IDLE, false)
            << QList<toolbar_screens::SpeechAction>{toolbar_screens::SpeechAction::enable} << true
            << "llm.system_tts.tooltip";
        // The order is fixed: switch off, download while a model is missing, then the playback
        // actions. Playing gives pause and stop.
        QTest::newRow("enabled, playing, model missing")
            << ttsState(true, true, speechpb::SYSTEM_TTS_PLAYBACK_STATE_PLAYING, true)
            << QList<toolbar_screens::SpeechAction>{toolbar_screens::SpeechAction::disable,
                                                    toolbar_screens::SpeechAction::download,
                                                    toolbar_screens::SpeechAction::pause,
                                                    toolbar_screens::SpeechAction::stop}
            << true << "llm.system_tts.tooltip";
        // Paused gives resume in the place of pause, and no download since the models are
        // installed.
        QTest::newRow("paused") << ttsState(true, true, speechpb::SYSTEM_TTS_PLAYBACK_STATE_PAUSED, false)
                                << QList<toolbar_screens::SpeechAction>{toolbar_screens::SpeechAction::disable,
                                                                        toolbar_screens::SpeechAction::resume,
                                                                        toolbar_screens::SpeechAction::stop}
                                << true << "llm.system_tts.tooltip";
        // Speech cannot run yet, but the missing model can be fetched. The button therefore stays
        // enabled, and its tooltip says that a model is required.
        QTest::newRow("unavailable, model missing")
            << ttsState(false, false, speechpb::SYSTEM_TTS_PLAYBACK_STATE_IDLE, true)
            << QList<toolbar_screens::SpeechAction>{toolbar_screens::SpeechAction::download} << true
            << "llm.system_tts.model_required";
        // Nothing is missing and speech is still not available, so there is no action to offer and
        // the button is disabled.
        QTest::newRow("unavailable") << ttsState(false, false, speechpb::SYSTEM_TTS_PLAYBACK_STATE_IDLE, false)
                                     << QList<toolbar_screens::SpeechAction>{} << false << "llm.system_tts.unavailable";
    }
    void speechMenu()
    {
        QFETCH(speechpb::SystemTTSState, state);
        QFETCH(QList<toolbar_screens::SpeechAction>, actions);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        QCOMPARE(toolbar_screens::speechMenuActions(state), actions);
        QCOMPARE(toolbar_screens::speechButtonEnabled(state), enabled);
        QCOMPARE(toolbar_screens::speechButtonTooltipKey(state), tooltip);
        // With no state at all, as before the first load, the button behaves as unavailable.
        QCOMPARE(toolbar_screens::speechButtonEnabled(std::nullopt), false);
        QCOMPARE(toolbar_screens::speechButtonTooltipKey(std::nullopt), QStringLiteral("llm.system_tts.unavailable"));
    }

    void downloadStages()
    {
        using S = speechpb::SystemTTSModelDownloadStage;
        // Gives the marks of the four stages, index 0 to 3, for one progress message. "own" means
        // that the stage keeps its own icon.
        const auto marks = [](std::optional<speechpb::SystemTTSModelDownloadProgress> p) {
            QList<toolbar_screens::StageMark> all;
            for (int i = 0; i < 4; ++i)
                all << toolbar_screens::downloadStageMark(i, p);
            return all;
        };
        QCOMPARE(marks(std::nullopt),
                 (QList<toolbar_screens::StageMark>{toolbar_screens::StageMark::own, toolbar_screens::StageMark::own,
                                                    toolbar_screens::StageMark::own, toolbar_screens::StageMark::own}));
        // Verifying is the second stage: the one before it is done, it is running itself, and the
        // later two are untouched.
        QCOMPARE(
            marks(progress(S::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_VERIFYING)),
            (QList<toolbar_screens::StageMark>{toolbar_screens::StageMark::done, toolbar_screens::StageMark::running,
                                               toolbar_screens::StageMark::own, toolbar_screens::StageMark::own}));
        // A lone failure message does not tell which stage it happened in, so the mark goes to the
        // first stage.
        QCOMPARE(marks(progress(S::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED)),
                 (QList<toolbar_screens::StageMark>{toolbar_screens::StageMark::failed, toolbar_screens::StageMark::own,
                                                    toolbar_screens::StageMark::own, toolbar_screens::StageMark::own}));
        QCOMPARE(
            marks(progress(S::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED)),
            (QList<toolbar_screens::StageMark>{toolbar_screens::StageMark::done, toolbar_screens::StageMark::done,
                                               toolbar_screens::StageMark::done, toolbar_screens::StageMark::done}));
        // -1 lies outside the stage range 0 to 3, so no stage is taken for the current one.
        QCOMPARE(toolbar_screens::downloadStageIndex(progress(S::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_UNSPECIFIED)), -1);
        const auto fraction = [](qint64 done, qint64 total) {
            return toolbar_screens::downloadFraction(
                bytesProgress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_DOWNLOADING, done, total));
        };
        // 1572864 of 3145728 bytes is exactly one half.
        QCOMPARE(fraction(1572864, 3145728), std::optional<double>(0.5));
        // A total of 0 gives no fraction instead of a division by zero, and 9 of 3 bytes is capped
        // at 1.0.
        QCOMPARE(fraction(5, 0), std::optional<double>());
        QCOMPARE(fraction(9, 3), std::optional<double>(1.0));
        // One MiB is 1048576 bytes, so 1572864 gives 1.5. One decimal is kept even for whole
        // numbers, as in "3.0".
        QCOMPARE(toolbar_screens::formatMiB(1572864), QStringLiteral("1.5"));
        QCOMPARE(toolbar_screens::formatMiB(3145728), QStringLiteral("3.0"));
    }

    void remoteDevices()
    {
        llmpb::RemoteDevice bare;
        bare.set_device_id("dev-1");
        // Without a descriptor the device id has to do as the label, and the platform is unknown.
        QCOMPARE(toolbar_screens::remoteDeviceLabel(bare), QStringLiteral("dev-1"));
        QCOMPARE(toolbar_screens::remotePlatformKey(bare), QStringLiteral("unknown"));
        llmpb::RemoteDevice named = bare;
        // Blanks around the name are trimmed for the label.
        named.mutable_device_descriptor()->set_display_name("  Phone  ");
        named.mutable_device_descriptor()->set_platform(llmpb::REMOTE_DEVICE_PLATFORM_IOS);
        QCOMPARE(toolbar_screens::remoteDeviceLabel(named), QStringLiteral("Phone"));
        QCOMPARE(toolbar_screens::remotePlatformKey(named), QStringLiteral("ios"));
        // A name of blanks is empty after trimming, so the label goes back to the id. The platform
        // number 42 is not defined and reads as unknown.
        named.mutable_device_descriptor()->set_display_name(" ");
        named.mutable_device_descriptor()->set_platform(llmpb::RemoteDevicePlatform(42));
        QCOMPARE(toolbar_screens::remoteDeviceLabel(named), QStringLiteral("dev-1"));
        QCOMPARE(toolbar_screens::remotePlatformKey(named), QStringLiteral("unknown"));
        QCOMPARE(toolbar_screens::remotePresenceKey(llmpb::REMOTE_SESSION_STATE_ONLINE), QStringLiteral("online"));
        QCOMPARE(toolbar_screens::remotePresenceKey(llmpb::REMOTE_SESSION_STATE_REVOKED), QStringLiteral("revoked"));
        // An undefined session state and the unspecified one both read as "never connected".
        QCOMPARE(toolbar_screens::remotePresenceKey(llmpb::RemoteSessionState(17)), QStringLiteral("never_connected"));
        QCOMPARE(toolbar_screens::remotePresenceKey(llmpb::REMOTE_SESSION_STATE_UNSPECIFIED),
                 QStringLiteral("never_connected"));
        // The moment is fixed in UTC, but the expected text is built from its local time, so the
        // check does not depend on the time zone of the machine.
        const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        const QDateTime local = utc.toLocalTime();
        QCOMPARE(toolbar_screens::formatRemoteTimestamp(utc, locale),
                 locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                     + locale.toString(local.time(), QLocale::ShortFormat));
        // The short time format has no seconds; the time above has 7 of them, which would show as
        // ":07".
        QVERIFY(!toolbar_screens::formatRemoteTimestamp(utc, locale).contains(QStringLiteral(":07")));
        // zh_TW writes its day period as "B", which must not reach the screen.
        const QLocale taiwan(QLocale::Chinese, QLocale::Taiwan);
        // Besides the missing "B", the text has to contain the locale's own word for morning or
        // afternoon, so the day period may not just be dropped.
        const QString taiwanese = toolbar_screens::formatRemoteTimestamp(utc, taiwan);
        QVERIFY2(!taiwanese.contains(QLatin1Char('B')), qPrintable(taiwanese));
        QVERIFY(taiwanese.contains(taiwan.amText()) || taiwanese.contains(taiwan.pmText()));
    }
};

// Drives the menu through choose() and by clicking in the dialogs it opens, with the chat fakes
// behind it.
class TestToolbarMenu : public QObject
{
    Q_OBJECT

private:
    // The tables are there from the start: a notice the menu wrote while they
    // were still loading would be its key, not the text the check reads later.
    static std::vector<Override> still(std::vector<Override> extra = {},
                                       const QString &language = QStringLiteral("zh_CN"))
    {
        // Reduced motion keeps animations from delaying the point at which a dialog counts as open
        // or closed.
        extra.push_back(reducedMotionProvider.overrideWithValue(true));
        for (Override &tables : Screens::languageOverrides(language))
            extra.push_back(std::move(tables));
        return extra;
    }

private Q_SLOTS:
    void menuHoldsSixteenEntriesWithOneDivider()
    {
        ChatHarness harness(still());
        MenuWindow window(harness.container);
        QCOMPARE(window.menu->objectName(), MCPDebugKeys::llmToolbarMenu());
        QStringList values;
        // Turns the actions into their values and the separator into "|", so one list shows both
        // the order and the place of the divider.
        for (QAction *action : window.menu->entriesMenu()->actions())
            values << (action->isSeparator() ? QStringLiteral("|") : action->data().toString());
        // Sixteen entries and the divider. It has index 14, right before "settings".
        QCOMPARE(values.size(), 17);
        QCOMPARE(values.indexOf(QStringLiteral("|")), 14);
        QCOMPARE(values.value(15), QStringLiteral("settings"));
        // The entries stay enabled even with no project loaded; whether one acts is decided when
        // it is chosen.
        for (QAction *action : window.menu->entriesMenu()->actions())
            QVERIFY(action->isSeparator() || action->isEnabled());
    }

    void withoutProjectOnlyOwnEntriesAct()
    {
        // No project list: no current project.
        ChatHarness harness(still());
        MenuWindow window(harness.container);
        for (const toolbar_screens::MenuEntry &entry : toolbar_screens::menuEntries()) {
            const QString value = QString::fromLatin1(entry.value);
            // These three act or give a notice without a project, so they are checked one by one
            // below.
            if (value == QStringLiteral("diagnostic_export") || value == QStringLiteral("usage_analytics")
                || value == QStringLiteral("remote_control"))
                continue;
            // The task has to end without an answer from the test. A dialog that opened here would
            // leave it waiting.
            waitForTask(window.menu->choose(value));
            QVERIFY2(!visibleToolbarDialog(window.root), qPrintable(value));
        }
        // An entry that stops early makes no gateway call and gives no notice either.
        QVERIFY(harness.threads.userThreadCalls.isEmpty());
        QVERIFY(harness.threads.settings.isEmpty());
        QCOMPARE(toolbarNotice(harness.container), QString());

        waitForTask(window.menu->choose(QStringLiteral("remote_control")));
        // Without a run there is nothing to pair with. The user gets a notice, and no page is
        // pushed, so the depth stays 1.
        QCOMPARE(toolbarNotice(harness.container),
                 i18n::tr(&harness.container, QStringLiteral("remote_control.pairing.no_run")));
        QCOMPARE(window.navigator.depth(), 1);

        waitForTask(window.menu->choose(QStringLiteral("usage_analytics")));
        QCOMPARE(window.navigator.depth(), 2);
        QVERIFY(qobject_cast<UsageAnalyticsPage *>(window.navigator.top()));

        // The task ends when the dialog is answered. It is kept here, cancel is clicked, and then
        // it is waited for; waiting first would never end.
        auto exporting = window.menu->choose(QStringLiteral("diagnostic_export"));
        ResponsiveDialog *dialog = openToolbarDialog(window.root, MCPDebugKeys::diagnosticExportDialog());
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(MCPDebugKeys::diagnosticExportCancel())->click();
        waitForTask(std::move(exporting));
    }

    void projectEntriesOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("value");
        // The value doubles as the row name, so a failure names the menu entry.
        for (const char *value :
             {"thread_collaboration", "project_inbox", "project_memory_history", "checkpoint_history", "settings"})
            QTest::newRow(value) << QString::fromLatin1(value);
    }
    void projectEntriesOpenTheirDialogs()
    {
        QFETCH(QString, value);
        ChatHarness harness(still());
        // Loads the fake project with its thread, which these entries need before they act.
        harness.show();
        MenuWindow window(harness.container);
        auto running = window.menu->choose(value);
        // Some dialogs open after a load on another thread: wait, never count passes.
        QDialog *dialog = nullptr;
        // The assignment inside the condition is run again on each try, so the pointer holds the
        // dialog found last.
        QTRY_VERIFY2((dialog = visibleToolbarDialog(window.root)), qPrintable(value));
        // Rejecting lets the menu's task finish; the last check makes sure that no second dialog
        // took its place.
        dialog->reject();
        waitForTask(std::move(running));
        QTRY_VERIFY(!visibleToolbarDialog(window.root));
    }

    void toolApprovalPolicy_data()
    {
        QTest::addColumn<QString>("choice");
        // "choice" ends the radio button's name, and "notice" is a text key, empty where no notice
        // may appear.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("notice");
        QTest::newRow("same policy") << "ask_for_risky" << false << QString();
        QTest::newRow("other policy") << "read_only" << false << "llm.tool_approval.updated";
        QTest::newRow("failure") << "read_only" << true << "llm.tool_approval.failed";
    }
    void toolApprovalPolicy()
    {
        QFETCH(QString, choice);
        QFETCH(bool, fails);
        QFETCH(QString, notice);
        ChatHarness harness(still());
        // A reference into the fake's own list, changed before show(), so the menu works with
        // version 7 and the policy set here.
        llmpb::Thread &thread = harness.threads.userThreads[QStringLiteral("p")][0];
        thread.set_version(7);
        thread.set_tool_approval_policy(llmpb::THREAD_TOOL_APPROVAL_POLICY_ASK_FOR_RISKY);
        if (fails)
            harness.threads.settingError = failure(QStringLiteral("lite"));
        harness.show();
        MenuWindow window(harness.container);
        auto running = window.menu->choose(QStringLiteral("thread_tool_approval"));
        ResponsiveDialog *dialog = openToolbarDialog(window.root, QStringLiteral("llm_thread_tool_approval_dialog"));
        QVERIFY(dialog);
        // The dialog opens with the thread's current policy selected.
        QVERIFY(dialog->findChild<QRadioButton *>(MCPDebugKeys::llmToolApprovalChoiceAskForRisky())->isChecked());
        // One click on a choice answers the dialog; there is no separate confirm button to press.
        dialog->findChild<QRadioButton *>(QStringLiteral("llm_tool_approval_choice_") + choice)->click();
        waitForTask(std::move(running));
        // Choosing the policy already in force sends nothing, so the version does not change for
        // no reason.
        if (choice == QStringLiteral("ask_for_risky")) {
            QVERIFY(harness.threads.settings.isEmpty());
        } else {
            QCOMPARE(harness.threads.settings.size(), 1);
            QCOMPARE(harness.threads.settings[0].kind, QStringLiteral("policy"));
            // The call carries the version of the listed thread, 7. It is recorded in the failing
            // row as well, where the notice alone differs.
            QCOMPARE(harness.threads.settings[0].version, 7);
            QCOMPARE(harness.threads.settings[0].threadId, QStringLiteral("t"));
            QCOMPARE(harness.threads.settings[0].value, QString::number(llmpb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY));
        }
        QCOMPARE(toolbarNotice(harness.container), notice.isEmpty() ? QString() : i18n::tr(&harness.container, notice));
    }

    void permissionProfile()
    {
        ChatHarness harness(still());
        llmpb::Thread &thread = harness.threads.userThreads[QStringLiteral("p")][0];
        thread.set_version(4);
        FakePermissionProfiles profiles;
        llmpb::AgentConfiguredPermissionProfile first;
        first.set_profile_id("c1");
        first.set_display_name("Old name");
        llmpb::AgentConfiguredPermissionProfile other;
        other.set_profile_id("c2");
        other.set_display_name("Other");
        // The same id with a new name and revision. In the list c1, c2, c1 the last copy has to
        // win without adding a row.
        llmpb::AgentConfiguredPermissionProfile again = first;
        again.set_display_name("New name");
        again.set_revision(3);
        profiles.profiles = {first, other, again};
        // A child container that replaces the profile gateway and takes the rest from the harness.
        // Notices the menu writes can therefore be read from the parent.
        ProviderContainer scope({permissionProfileGatewayProvider.overrideWithValue(&profiles)}, &harness.container);
        harness.show();
        MenuWindow window(scope);

        auto running = window.menu->choose(QStringLiteral("thread_permission_profile"));
        ResponsiveDialog *dialog =
            openToolbarDialog(window.root, QStringLiteral("llm_thread_permission_profile_dialog"));
        QVERIFY(dialog);
        QList<QRadioButton *> rows = dialog->findChildren<QRadioButton *>();
        // Three built-in profiles and the two configured ones that are left after the repeated id
        // is merged.
        QCOMPARE(rows.size(), 5);
        // The thread names no profile, so the effective one, standard, is selected.
        QVERIFY(dialog->findChild<QRadioButton *>(MCPDebugKeys::llmPermissionProfileChoiceStandard())->isChecked());
        // The repeated id replaced the first in its place.
        QCOMPARE(rows[3]->objectName(), MCPDebugKeys::llmPermissionProfileChoiceC1());
        QCOMPARE(rows[3]->text(), QStringLiteral("New name"));
        QCOMPARE(rows[4]->text(), QStringLiteral("Other"));
        // The current one: no call, no notice.
        rows[1]->click();
        waitForTask(std::move(running));
        QVERIFY(harness.threads.settings.isEmpty());
        QCOMPARE(toolbarNotice(harness.container), QString());

        running = window.menu->choose(QStringLiteral("thread_permission_profile"));
        dialog = openToolbarDialog(window.root, QStringLiteral("llm_thread_permission_profile_dialog"));
        QVERIFY(dialog);
        // A configured profile differs from the current one, so this time a call is made, with the
        // profile's key and the thread's version 4.
        dialog->findChild<QRadioButton *>(MCPDebugKeys::llmPermissionProfileChoiceC1())->click();
        waitForTask(std::move(running));
        QCOMPARE(harness.threads.settings.size(), 1);
        QCOMPARE(harness.threads.settings[0].value, QStringLiteral("configured:c1"));
        QCOMPARE(harness.threads.settings[0].version, 4);
        QCOMPARE(toolbarNotice(harness.container),
                 i18n::tr(&harness.container, QStringLiteral("llm.permission_profile.updated")));

        // Now the profiles cannot be loaded. The task ends with a notice and without a dialog, so
        // nothing has to be answered here.
        profiles.error = failure(QStringLiteral("lite"));
        waitForTask(window.menu->choose(QStringLiteral("thread_permission_profile")));
        QCOMPARE(toolbarNotice(harness.container),
                 i18n::tr(&harness.container, QStringLiteral("llm.permission_profile.failed")));
    }

    void memoryMode()
    {
        ChatHarness harness(still());
        harness.show();
        MenuWindow window(harness.container);
        auto running = window.menu->choose(QStringLiteral("thread_memory"));
        ResponsiveDialog *dialog = openToolbarDialog(window.root, MCPDebugKeys::llmThreadMemoryDialog());
        QVERIFY(dialog);
        QPushButton *flip = dialog->findChild<QPushButton *>(MCPDebugKeys::llmThreadMemorySwitch());
        // The thread has no memory mode set, which counts as on, so the button offers to turn it
        // off.
        QCOMPARE(flip->text(), i18n::tr(&harness.container, QStringLiteral("llm.thread_memory.disable")));
        // Set while the dialog is open, so that the call made by the click is the one that fails.
        harness.threads.settingError = failure(QStringLiteral("lite"));
        flip->click();
        waitForTask(std::move(running));
        // The fake records the attempt even though it fails, so the value that was sent can be
        // checked.
        QCOMPARE(harness.threads.settings.size(), 1);
        QCOMPARE(harness.threads.settings[0].value, QString::number(llmpb::THREAD_MEMORY_MODE_DISABLED));
        QCOMPARE(toolbarNotice(harness.container),
                 i18n::tr(&harness.container, QStringLiteral("llm.thread_memory.failed")));

        // Runs without a dialog. The error from above is still set, so this call fails as well and
        // gives its own notice.
        waitForTask(window.menu->choose(QStringLiteral("compact_history")));
        QCOMPARE(harness.threads.settings.last().kind, QStringLiteral("compact"));
        QCOMPARE(toolbarNotice(harness.container),
                 i18n::tr(&harness.container, QStringLiteral("llm.compact_history.failed")));
    }

    void clearAsksFirst()
    {
        ChatHarness harness(still());
        harness.show();
        MenuWindow window(harness.container);
        auto running = window.menu->choose(QStringLiteral("clear"));
        QPushButton *confirm = visibleButton(window.root, QStringLiteral("llm_clear_messages_confirm"));
        QVERIFY(confirm);
        // The button's window is the dialog. Rejecting it has to leave the messages alone and give
        // no notice.
        qobject_cast<QDialog *>(confirm->window())->reject();
        waitForTask(std::move(running));
        QVERIFY(harness.threads.clears.isEmpty());
        QCOMPARE(toolbarNotice(harness.container), QString());

        harness.threads.clearError = failure(QStringLiteral("lite"));
        running = window.menu->choose(QStringLiteral("clear"));
        confirm = visibleButton(window.root, QStringLiteral("llm_clear_messages_confirm"));
        QVERIFY(confirm);
        confirm->click();
        waitForTask(std::move(running));
        QCOMPARE(harness.threads.clears.size(), 1);
        // The notice carries the error text, so just its first four characters are compared with
        // the translated template.
        QVERIFY(
            toolbarNotice(harness.container)
                .startsWith(i18n::tr(&harness.container, QStringLiteral("llm.chat.clear_failed"), {}, {{"error", ""}})
                                .left(4)));
        QCOMPARE(harness.container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);
    }

    void remoteControlNeedsARun()
    {
        // The run id goes into the harness container, and the child scope below sees it through
        // its parent.
        ChatHarness harness(still({currentRunIdProvider.overrideWith(
            [](Ref &) -> std::optional<QString> { return QStringLiteral("run-1"); })}));
        FakeRemoteControlClient *client = nullptr;
        auto clientOwner = std::make_shared<FakeRemoteControlClient>();
        client = clientOwner.get();
        // The real service over the fake client, so the way from the page to the client is part of
        // the test.
        RemoteControlGrpcService service(clientOwner);
        ProviderContainer scope({remoteControlGatewayProvider.overrideWithValue(&service)}, &harness.container);
        harness.show();
        MenuWindow window(scope);
        auto running = window.menu->choose(QStringLiteral("remote_control"));
        // The page is pushed while the menu's task is still running, so the event loop has to run
        // before the page can be looked up.
        pump();
        auto *page = qobject_cast<RemoteControlSettingsPage *>(window.navigator.top());
        QVERIFY(page);
        waitForTask(page->createPairing());
        QCOMPARE(client->pairings.size(), 1);
        // The page pairs for exactly what was open in the chat: project "p", thread "t" and the
        // current run.
        QCOMPARE(client->pairings[0].scope, (RemotePairingScope{"p", "t", "run-1"}));
        // The menu's task lasts as long as the page is open, so the page is popped before the task
        // is waited for.
        window.navigator.pop();
        waitForTask(std::move(running));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Set before the widgets are made, so they are built with the theme of this row.
        Screens::applyLook(dark);
        ChatHarness harness(still({}, language));
        FakePermissionProfiles profiles;
        // A configured profile with one rule, so the picture shows a custom row with its speech
        // summary next to the built-in ones.
        llmpb::AgentConfiguredPermissionProfile configured;
        configured.set_profile_id("c1");
        configured.set_display_name("Host rules");
        configured.set_revision(3);
        *configured.add_rules() = rule(cloudSpeech(), llmpb::AGENT_PERMISSION_DECISION_ALLOW);
        profiles.profiles = {configured};
        ProviderContainer scope({permissionProfileGatewayProvider.overrideWithValue(&profiles)}, &harness.container);
        harness.show();
        MenuWindow window(scope);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        // popup() returns at once, unlike exec(), so the open menu can be photographed and then
        // closed from here.
        window.menu->entriesMenu()->popup(window.menu->mapToGlobal(QPoint(0, window.menu->height())));
        pump();
        QVERIFY(Screens::shoot(window.menu->entriesMenu(), QStringLiteral("llm_toolbar_menu_%1.png").arg(suffix)));
        window.menu->entriesMenu()->close();

        // Opens one entry's dialog, photographs it and rejects it. The %1 in the file name is
        // filled with the language and theme.
        const auto shootDialog = [&](const QString &value, const QString &name, const QString &file) {
            auto running = window.menu->choose(value);
            ResponsiveDialog *dialog = openToolbarDialog(window.root, name);
            QVERIFY(dialog);
            QVERIFY(Screens::shoot(dialog, file.arg(suffix)));
            dialog->reject();
            waitForTask(std::move(running));
        };
        shootDialog(QStringLiteral("thread_tool_approval"), QStringLiteral("llm_thread_tool_approval_dialog"),
                    QStringLiteral("llm_tool_approval_dialog_%1.png"));
        shootDialog(QStringLiteral("thread_permission_profile"), QStringLiteral("llm_thread_permission_profile_dialog"),
                    QStringLiteral("llm_permission_profile_dialog_%1.png"));
        shootDialog(QStringLiteral("thread_memory"), MCPDebugKeys::llmThreadMemoryDialog(),
                    QStringLiteral("llm_thread_memory_dialog_%1.png"));
        shootDialog(QStringLiteral("diagnostic_export"), MCPDebugKeys::diagnosticExportDialog(),
                    QStringLiteral("llm_diagnostic_export_dialog_%1.png"));

        llmpb::Thread pinned = threadRecord(QStringLiteral("p"), QStringLiteral("t"));
        pinned.set_title("当前任务");
        pinned.set_is_pinned(true);
        llmpb::Thread other = threadRecord(QStringLiteral("p"), QStringLiteral("u"));
        other.set_title("Quarterly report draft with a rather long title that must be cut");
        other.set_message_count(12);
        // The lifecycle dialog is handled apart from the helper because it loads its list first,
        // and the picture has to wait for that.
        harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {pinned, other};
        auto running = window.menu->choose(QStringLiteral("thread_lifecycle"));
        ResponsiveDialog *lifecycle = openToolbarDialog(window.root, MCPDebugKeys::llmThreadLifecycle());
        QVERIFY(lifecycle);
        auto *view = lifecycle->findChild<ThreadLifecycleView *>();
        QTRY_VERIFY(!view->loading());
        QVERIFY(Screens::shoot(lifecycle, QStringLiteral("llm_thread_lifecycle_dialog_%1.png").arg(suffix)));
        lifecycle->reject();
        waitForTask(std::move(running));
    }
};

// Tests the view that lists a project's threads by lifecycle state and pins, archives, deletes or
// purges them.
class TestThreadLifecycleDialog : public QObject
{
    Q_OBJECT

private:
    static std::vector<Override> still()
    {
        std::vector<Override> extra = Screens::languageOverrides(QStringLiteral("zh_CN"));
        extra.push_back(reducedMotionProvider.overrideWithValue(true));
        return extra;
    }
    // Creating the fixture does not open the view. A test first scripts the fake's threads, errors
    // and holds and then calls open(), which starts the first load.
    struct Fixture
    {
        Fixture()
        {
            harness.show();
            window.resize(800, 700);
            window.show();
        }
        ThreadLifecycleView *open()
        {
            // The view is a child of the window and goes away with it, so the raw pointer needs no
            // cleanup.
            view = new ThreadLifecycleView(harness.container, chatProject(QStringLiteral("p"), QStringLiteral("t")),
                                           &window);
            view->resize(700, 440);
            view->show();
            return view;
        }
        void settle()
        {
            // Stops when the load is over or after 20 rounds, so a load that hangs fails the
            // checks instead of blocking the run.
            for (int i = 0; i < 20 && view->loading(); ++i)
                pump(2);
            pump();
        }
        QToolButton *action(const QString &thread, const QString &name)
        {
            // Gives nullptr when the row has no such action, which callers have to expect while a
            // row is busy.
            return view->findChild<QToolButton *>(MCPDebugKeys::llmThreadLifecycleAction(thread, name));
        }
        // Declared before the window, so it is destroyed after it: the view still has its
        // container while it is torn down.
        ChatHarness harness{still()};
        QWidget window;
        ThreadLifecycleView *view = nullptr;
    };

    static llmpb::Thread thread(const QString &id, llmpb::ThreadLifecycleState state, bool pinned = false)
    {
        // Version 3 is what the operations below must send back.
        llmpb::Thread t = threadRecord(QStringLiteral("p"), id, 3);
        t.set_lifecycle_state(state);
        t.set_is_pinned(pinned);
        return t;
    }

private Q_SLOTS:
    void onlyTheNewestLoadApplies()
    {
        Fixture f;
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {
            thread(QStringLiteral("a1"), llmpb::THREAD_LIFECYCLE_STATE_ACTIVE)};
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_DELETED] = {
            thread(QStringLiteral("d1"), llmpb::THREAD_LIFECYCLE_STATE_DELETED)};
        f.harness.threads.holds.hold(QStringLiteral("listProjectThreads"));
        f.open();
        // The first load is on its way before the filters are clicked, which makes it the oldest
        // of the three.
        QTRY_COMPARE(f.harness.threads.holds.waiting(QStringLiteral("listProjectThreads")), 1);
        QVERIFY(f.view->loading());
        // Two more loads start without waiting for the first one, for the filters deleted and then
        // active.
        f.view->findChild<QAbstractButton *>(MCPDebugKeys::llmThreadLifecycleFilterDeleted())->click();
        f.view->findChild<QAbstractButton *>(MCPDebugKeys::llmThreadLifecycleFilterActive())->click();
        QCOMPARE(f.harness.threads.holds.waiting(QStringLiteral("listProjectThreads")), 3);
        // The newest ends first, the older ones afterwards: they are dropped.
        f.harness.threads.holds.releaseLast(QStringLiteral("listProjectThreads"));
        pump();
        f.harness.threads.holds.release(QStringLiteral("listProjectThreads"));
        pump();
        QCOMPARE(f.view->threads().size(), 1);
        // The late answer to the deleted filter holds "d1". Had it been applied, the list would no
        // longer match the selected filter.
        QCOMPARE(f.view->threads()[0].thread_id(), std::string("a1"));
        QVERIFY(f.view->findChild<QAbstractButton *>(MCPDebugKeys::llmThreadLifecycleFilterActive())->isChecked());
        QVERIFY(!f.view->findChild<QAbstractButton *>(MCPDebugKeys::llmThreadLifecycleFilterDeleted())->isChecked());
        // The calls went out in the order active, deleted, active: a click is sent even while a
        // load is open.
        QCOMPARE(f.harness.threads.projectThreadCalls.size(), 3);
        QCOMPARE(f.harness.threads.projectThreadCalls[1].filter, llmpb::THREAD_LIFECYCLE_FILTER_DELETED);
    }

    void loadFailureShowsTheEmptyText()
    {
        Fixture f;
        f.harness.threads.projectThreadErrors = {failure(QStringLiteral("lite"))};
        f.open();
        f.settle();
        // After a failed load the view shows its empty text, and the notice tells the user that
        // this was a failure.
        QVERIFY(f.view->threads().isEmpty());
        QVERIFY(f.view->findChild<QLabel *>(MCPDebugKeys::llmThreadLifecycleEmpty())->isVisible());
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_lifecycle.load_failed")));
    }

    void rowsOfferTheirActions()
    {
        Fixture f;
        // The fake returns these three as they are, although two are not active, so all kinds of
        // rows can be checked in one load.
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {
            thread(QStringLiteral("t"), llmpb::THREAD_LIFECYCLE_STATE_ACTIVE),
            thread(QStringLiteral("ar"), llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED, true),
            thread(QStringLiteral("de"), llmpb::THREAD_LIFECYCLE_STATE_DELETED, true)};
        f.open();
        f.settle();
        // Takes the action names from the object names. For "ar" the prefix is
        // "llm_thread_lifecycle_ar_", which leaves "unpin" and so on. Hidden buttons are left out.
        const auto names = [&](const QString &id) {
            QStringList got;
            for (QToolButton *button : f.view->findChildren<QToolButton *>()) {
                const QString prefix = QStringLiteral("llm_thread_lifecycle_") + id + QLatin1Char('_');
                if (button->objectName().startsWith(prefix) && button->isVisible())
                    got << button->objectName().mid(prefix.size());
            }
            return got;
        };
        QCOMPARE(names(QStringLiteral("ar")), (QStringList{"unpin", "unarchive", "delete"}));
        QCOMPARE(names(QStringLiteral("de")), (QStringList{"restore", "purge"}));
        QCOMPARE(names(QStringLiteral("t")), (QStringList{"pin", "archive"}));
        QStringList subtitles;
        for (QWidget *label : f.view->findChildren<QWidget *>(MCPDebugKeys::llmThreadLifecycleSubtitle()))
            subtitles << label->property("fullText").toString();
        QVERIFY(f.view->findChild<QWidget *>(MCPDebugKeys::llmThreadLifecycleRowT()));
    }

    void oneOperationAtATime()
    {
        Fixture f;
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {
            thread(QStringLiteral("x"), llmpb::THREAD_LIFECYCLE_STATE_ACTIVE),
            thread(QStringLiteral("y"), llmpb::THREAD_LIFECYCLE_STATE_ACTIVE)};
        f.open();
        f.settle();
        // Keeps the pin operation open, so the busy state can be checked.
        f.harness.threads.holds.hold(QStringLiteral("mutateThreadLifecycle"));
        f.action(QStringLiteral("x"), QStringLiteral("pin"))->click();
        pump();
        QCOMPARE(f.view->busyThreadId(), QStringLiteral("x"));
        // The busy row may drop the button or just hide it; either way it cannot be clicked a
        // second time.
        QVERIFY(!f.action(QStringLiteral("x"), QStringLiteral("pin"))
                || !f.action(QStringLiteral("x"), QStringLiteral("pin"))->isVisible());
        // The click on the other row is ignored while an operation runs, so one mutation is
        // recorded and not two.
        f.action(QStringLiteral("y"), QStringLiteral("archive"))->click();
        pump();
        QCOMPARE(f.harness.threads.mutations.size(), 1);
        f.harness.threads.holds.release(QStringLiteral("mutateThreadLifecycle"));
        QTRY_COMPARE(f.view->busyThreadId(), QString());
        QCOMPARE(f.harness.threads.mutations[0].action, llmpb::THREAD_LIFECYCLE_ACTION_PIN);
        QCOMPARE(f.harness.threads.mutations[0].version, 3);
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_lifecycle.updated")));
        // The first load and one more after the operation, since the list has to show the new
        // state.
        QCOMPARE(f.harness.threads.projectThreadCalls.size(), 2);
    }

    void cancelledDeleteSendsNothing()
    {
        Fixture f;
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {
            thread(QStringLiteral("ar"), llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED)};
        f.open();
        f.settle();
        f.action(QStringLiteral("ar"), QStringLiteral("delete"))->click();
        // The confirm button's name holds the thread id and the action, so it cannot be mixed up
        // with that of another row.
        QPushButton *confirm = visibleButton(&f.window, QStringLiteral("llm_thread_lifecycle_ar_delete_confirm"));
        QVERIFY(confirm);
        qobject_cast<QDialog *>(confirm->window())->reject();
        pump();
        // Cancelling sends nothing and leaves no thread busy, so the row can be used again.
        QVERIFY(f.harness.threads.mutations.isEmpty());
        QCOMPARE(f.view->busyThreadId(), QString());
    }

    void purgeNoticesAndRequestIds()
    {
        Fixture f;
        f.harness.threads.projectThreads[llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE] = {
            thread(QStringLiteral("de"), llmpb::THREAD_LIFECYCLE_STATE_DELETED)};
        f.open();
        f.settle();
        // Clicks purge, answers the confirmation and waits until the view is idle again, so that
        // the next round starts from a finished list.
        const auto purge = [&](bool confirmIt) {
            // Looked up afresh each time, since the list may have been reloaded after the round
            // before.
            QToolButton *button = f.action(QStringLiteral("de"), QStringLiteral("purge"));
            QVERIFY(button);
            button->click();
            QPushButton *confirm = visibleButton(&f.window, QStringLiteral("llm_thread_lifecycle_de_purge_confirm"));
            QVERIFY(confirm);
            // Taken before the answer, so the wait below is for exactly one more call, whatever
            // happened earlier.
            const int sent = f.harness.threads.purges.size();
            if (confirmIt)
                confirm->click();
            else
                qobject_cast<QDialog *>(confirm->window())->reject();
            if (confirmIt)
                QTRY_COMPARE(f.harness.threads.purges.size(), sent + 1);
            pump();
            // The operation ends first and then the reload; with either still open, the next click
            // could be ignored.
            QTRY_COMPARE(f.view->busyThreadId(), QString());
            QTRY_VERIFY(!f.view->loading());
            pump();
        };
        purge(false);
        QVERIFY(f.harness.threads.purges.isEmpty());

        // One queued error: this purge fails, and the next one gets the scripted reply.
        f.harness.threads.purgeErrors = {failure(QStringLiteral("lite"))};
        purge(true);
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_purge.failed")));
        f.harness.threads.purgeReply.set_status(llmpb::THREAD_PURGE_STATUS_BLOCKED);
        purge(true);
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_purge.blocked")));
        f.harness.threads.purgeReply.set_status(llmpb::THREAD_PURGE_STATUS_COMPLETED);
        purge(true);
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_purge.completed")));
        // 7 is not a defined status. It is reported as a partial purge, so the user is not told
        // that it completed.
        f.harness.threads.purgeReply.set_status(llmpb::ThreadPurgeStatus(7));
        purge(true);
        QCOMPARE(toolbarNotice(f.harness.container),
                 i18n::tr(&f.harness.container, QStringLiteral("llm.thread_purge.partial")));

        const auto &purges = f.harness.threads.purges;
        QCOMPARE(purges.size(), 4);
        // The retry after the failure repeats its id; after a success a new one.
        QCOMPARE(purges[1].requestId, purges[0].requestId);
        // A blocked purge is also an answer, so its id is used up: the next request gets a new
        // one, and so does the one after that.
        QVERIFY(purges[2].requestId != purges[1].requestId);
        QVERIFY(purges[3].requestId != purges[2].requestId);
        QCOMPARE(purges[0].scope, llmpb::THREAD_PURGE_SCOPE_CURRENT_ONLY);
        QCOMPARE(purges[0].version, 3);
    }
};

class TestDiagnosticExportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesItsParts()
    {
        ProviderContainer container;
        QWidget window;
        window.resize(800, 600);
        window.show();
        // Shows the dialog, lets the caller act on it and returns the answer. The dialog is looked
        // up before waiting, because the task ends with the answer.
        const auto run = [&](std::function<void(ResponsiveDialog *)> act) {
            auto asking = DiagnosticExportDialog::show(&window, container);
            ResponsiveDialog *dialog = openToolbarDialog(&window, MCPDebugKeys::diagnosticExportDialog());
            act(dialog);
            return waitForTask(std::move(asking));
        };
        const auto box = [](ResponsiveDialog *d, const char *key) {
            return d->findChild<QCheckBox *>(QString::fromLatin1(key));
        };
        const auto confirm = [](ResponsiveDialog *d) {
            return d->findChild<QPushButton *>(MCPDebugKeys::diagnosticExportConfirm());
        };
        // Confirming without a change exports the visible messages and the execution state but not
        // the internal trace.
        QCOMPARE(run([&](ResponsiveDialog *d) { confirm(d)->click(); }),
                 std::optional(DiagnosticExportOptions{true, true, false}));
        QCOMPARE(run([&](ResponsiveDialog *d) {
                     box(d, "diagnostic-export-visible-messages")->click();
                     box(d, "diagnostic-export-execution-state")->click();
                     // With both defaults off nothing is selected, and an empty export cannot be
                     // confirmed.
                     QVERIFY(!confirm(d)->isEnabled());
                     // The trace alone is enough to enable the button again, and the dialog holds
                     // a warning label.
                     box(d, "diagnostic-export-internal-trace")->click();
                     QVERIFY(confirm(d)->isEnabled());
                     QVERIFY(d->findChild<QLabel *>(MCPDebugKeys::diagnosticExportWarning()));
                     confirm(d)->click();
                 }),
                 std::optional(DiagnosticExportOptions{false, false, true}));
        // Nothing is remembered, and cancel gives nothing.
        QCOMPARE(run([&](ResponsiveDialog *d) {
                     // The choices made in the dialog before are gone: it opens with the defaults
                     // again.
                     QVERIFY(box(d, "diagnostic-export-visible-messages")->isChecked());
                     QVERIFY(!box(d, "diagnostic-export-internal-trace")->isChecked());
                     d->findChild<QPushButton *>(MCPDebugKeys::diagnosticExportCancel())->click();
                 }),
                 std::nullopt);
    }
};

class TestSystemTTSButton : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        explicit Fixture(std::vector<Override> extra = {})
            : container([&] {
                // The list is filled inside the initialiser because the container takes its
                // overrides when it is built. The gateway and the clock are declared before it, so
                // their addresses are good by then.
                extra.push_back(systemTTSGatewayProvider.overrideWithValue(&gateway));
                extra.push_back(timerFactoryProvider.overrideWithValue(&clock));
                // No voice session: reading aloud has no playback target.
                extra.push_back(systemTTSPlaybackTargetProvider.overrideWithValue(std::nullopt));
                return extra;
            }())
        {
            window.resize(600, 400);
            window.show();
            // The listener is kept with the fixture, so the provider's state stays in use as long
            // as the button does.
            keep = container.listen(systemTTSProvider, [](const auto *, const auto &) {});
            button = new SystemTTSButton(container, &window);
            button->show();
            // The first load ends here, so the tests start from a settled button.
            QTRY_VERIFY(!container.read(systemTTSProvider).isLoading());
            pump();
        }
        FakeSystemTTS gateway;
        FakeClock clock;
        ProviderContainer container;
        Subscription keep;
        QWidget window;
        SystemTTSButton *button = nullptr;
    };

private Q_SLOTS:
    void menuFollowsTheState()
    {
        Fixture f(Screens::languageOverrides(QStringLiteral("zh_CN")));
        f.gateway.state = ttsState(true, true, speechpb::SYSTEM_TTS_PLAYBACK_STATE_PLAYING, true);
        // The gateway's state was changed behind the provider's back. Invalidating makes it load
        // again and the button follow.
        f.container.invalidate(systemTTSProvider);
        QTRY_VERIFY(!f.container.read(systemTTSProvider).isLoading());
        pump();
        QCOMPARE(f.button->offeredActions(),
                 (QList<toolbar_screens::SpeechAction>{
                     toolbar_screens::SpeechAction::disable, toolbar_screens::SpeechAction::download,
                     toolbar_screens::SpeechAction::pause, toolbar_screens::SpeechAction::stop}));
        // The entries shown must match the offered actions, in the same order.
        QStringList entries;
        for (QAction *action : f.button->actionsMenu()->actions())
            entries << action->data().toString();
        QCOMPARE(entries, (QStringList{"SpeechAction.disable", "SpeechAction.download", "SpeechAction.pause",
                                       "SpeechAction.stop"}));
        // The second entry is the download, and it names the model that is missing.
        QVERIFY(f.button->actionsMenu()->actions()[1]->text().contains(QStringLiteral("Voice A")));

        f.gateway.state = ttsState(false, false, speechpb::SYSTEM_TTS_PLAYBACK_STATE_IDLE, true);
        f.container.invalidate(systemTTSProvider);
        QTRY_VERIFY(!f.container.read(systemTTSProvider).isLoading());
        pump();
        // Speech is unavailable now, but the missing model keeps the button usable for its one
        // action.
        QVERIFY(f.button->isEnabled());
        QCOMPARE(f.button->toolTip(), i18n::tr(&f.container, QStringLiteral("llm.system_tts.model_required")));
        QCOMPARE(f.button->offeredActions(),
                 QList<toolbar_screens::SpeechAction>{toolbar_screens::SpeechAction::download});
    }

    void downloadDialogFollowsTheProgress()
    {
        Fixture f(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // Ends when the download dialog closes, so the task is kept until the end of the test.
        auto downloading = f.button->perform(toolbar_screens::SpeechAction::download);
        ResponsiveDialog *dialog = openToolbarDialog(&f.window, MCPDebugKeys::llmSystemTtsDownloadDialog());
        QVERIFY(dialog);
        // The progress messages are added after the provider listens to the stream, so that none
        // goes past it.
        QTRY_VERIFY(f.gateway.download.hasListener());
        f.gateway.download.add(bytesProgress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_DOWNLOADING, 524288, 2097152));
        pump();
        auto *bar = dialog->findChild<QProgressBar *>(MCPDebugKeys::llmSystemTtsDownloadBar());
        QVERIFY(bar->isVisible());
        // 524288 of 2097152 bytes is a quarter. The bar counts in thousandths, so it stands at
        // 250.
        QCOMPARE(bar->value(), 250);
        // The same numbers as text: 0.5 of 2.0 MiB and 25 percent.
        const QString bytes = dialog->findChild<QLabel *>(MCPDebugKeys::llmSystemTtsDownloadBytes())->text();
        QVERIFY2(bytes.contains(QStringLiteral("0.5")) && bytes.contains(QStringLiteral("2.0"))
                     && bytes.contains(QStringLiteral("25")),
                 qPrintable(bytes));
        QPushButton *close = dialog->findChild<QPushButton *>(MCPDebugKeys::llmSystemTtsDownloadClose());
        QVERIFY(!close->isVisible());
        // While the download runs the dialog can be left neither with Escape nor with close(), and
        // no close button is shown.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &escape);
        pump();
        QVERIFY(dialog->isVisible());
        dialog->close();
        QVERIFY(dialog->isVisible());

        f.gateway.download.add(bytesProgress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED, 524288, 2097152));
        pump();
        // The failure is marked on the first stage, where the download was.
        QCOMPARE(dialog->findChild<QWidget *>(MCPDebugKeys::llmSystemTtsDownloadStage0())->property("mark").toInt(),
                 int(toolbar_screens::StageMark::failed));
        // The failure ends the download, so the user may now close the dialog and is told what
        // happened.
        QTRY_VERIFY(close->isVisible());
        QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::llmSystemTtsDownloadFailed())->isVisible());
        close->click();
        waitForTask(std::move(downloading));
        // The progress is cleared with the dialog, so the next download does not open with the old
        // failure.
        QVERIFY(!f.container.notifier(systemTTSProvider).downloadProgress());
    }

    void closeAppearsAfterACallThatFailedEarly()
    {
        Fixture f;
        auto downloading = f.button->perform(toolbar_screens::SpeechAction::download);
        ResponsiveDialog *dialog = openToolbarDialog(&f.window, MCPDebugKeys::llmSystemTtsDownloadDialog());
        QVERIFY(dialog);
        QTRY_VERIFY(f.gateway.download.hasListener());
        QPushButton *close = dialog->findChild<QPushButton *>(MCPDebugKeys::llmSystemTtsDownloadClose());
        QVERIFY(!close->isVisible());
        // The stream fails before it has sent a single progress message. The dialog must learn
        // this from the ended call, or it could not be closed.
        f.gateway.download.addError(std::make_exception_ptr(StateError(QStringLiteral("lite"))));
        QTRY_VERIFY(close->isVisible());
        close->click();
        waitForTask(std::move(downloading));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        Fixture f(Screens::languageOverrides(language));
        // Uses the fake's own first model, so its state has to contain at least one.
        f.gateway.state.mutable_models(0)->set_display_name("中文女声 Voice A");
        f.container.invalidate(systemTTSProvider);
        QTRY_VERIFY(!f.container.read(systemTTSProvider).isLoading());
        auto downloading = f.button->perform(toolbar_screens::SpeechAction::download);
        ResponsiveDialog *dialog = openToolbarDialog(&f.window, MCPDebugKeys::llmSystemTtsDownloadDialog());
        QVERIFY(dialog);
        QTRY_VERIFY(f.gateway.download.hasListener());
        f.gateway.download.add(bytesProgress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_VERIFYING, 1572864, 3145728));
        pump();
        // Half of the bytes in the verifying stage, so the picture shows a finished, a running and
        // two open stages.
        QVERIFY(Screens::shoot(dialog,
                               QStringLiteral("llm_system_tts_download_%1%2.png").arg(language, dark ? "_dark" : "")));
        // Ends the download with a failure, because the dialog has no close button while it runs.
        f.gateway.download.add(bytesProgress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED, 1572864, 3145728));
        QPushButton *close = dialog->findChild<QPushButton *>(MCPDebugKeys::llmSystemTtsDownloadClose());
        QTRY_VERIFY(close->isVisible());
        close->click();
        waitForTask(std::move(downloading));
    }
};

class TestRemoteControlPage : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // The members are built in the order of their declaration: client, service, platform,
        // container. The container's override can therefore point to the finished service.
        explicit Fixture(std::vector<Override> extra = {})
            : client(std::make_shared<FakeRemoteControlClient>())
            , service(client)
            , container([&] {
                extra.push_back(remoteControlGatewayProvider.overrideWithValue(&service));
                return extra;
            }())
        {
        }
        RemoteControlSettingsPage *open()
        {
            // The page has no parent and the fixture does not delete it. The caller puts it into a
            // unique_ptr declared after the fixture, so the page goes before its container.
            page = new RemoteControlSettingsPage(container,
                                                 {QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r")});
            page->resize(900, 760);
            page->show();
            return page;
        }
        std::shared_ptr<FakeRemoteControlClient> client;
        RemoteControlGrpcService service;
        // Stands in for the platform, so that a test can read what was copied to the clipboard.
        FakePlatform platform;
        ProviderContainer container;
        RemoteControlSettingsPage *page = nullptr;
    };

    static llmpb::RemoteDevice device(const char *id, llmpb::RemoteSessionState session, bool revoked = false)
    {
        llmpb::RemoteDevice d;
        d.set_device_id(id);
        // Unless revoked is set, the device state stays unset; the session state is separate and
        // says whether it was online.
        d.set_latest_session_state(session);
        if (revoked)
            d.set_state(llmpb::REMOTE_DEVICE_STATE_REVOKED);
        return d;
    }

private Q_SLOTS:
    void startsLoadingThenSettles()
    {
        Fixture f(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // Held before the page is opened, since opening starts the load and the loading state
        // would otherwise be missed.
        f.client->holds.hold(QStringLiteral("listDevices"));
        std::unique_ptr<RemoteControlSettingsPage> page(f.open());
        QCOMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::loading);
        // The call is already waiting. The fake looks at the error after the hold, so this still
        // makes it fail.
        f.client->listError = std::make_exception_ptr(StateError(kNodeAgentUnavailableText));
        f.client->holds.release(QStringLiteral("listDevices"));
        QTRY_COMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::failed);
        // The failure text shown to the user carries a code that starts with "QX-".
        QVERIFY(page->failureText().contains(QStringLiteral("QX-")));
        QVERIFY(page->findChild<QWidget *>(MCPDebugKeys::remoteControlDevicesFailed())->isVisible());

        f.client->listError = nullptr;
        // The first device has an undefined session state and no descriptor; the second was
        // revoked although its last session was online.
        f.client->devices = {device("dev-1", llmpb::RemoteSessionState(9)),
                             device("dev-2", llmpb::REMOTE_SESSION_STATE_ONLINE, true)};
        // A second hold, so the page can be seen going from failed back to loading before it gets
        // the devices.
        f.client->holds.hold(QStringLiteral("listDevices"));
        page->findChild<QPushButton *>(MCPDebugKeys::remoteControlDevicesRetry())->click();
        pump();
        QCOMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::loading);
        f.client->holds.release(QStringLiteral("listDevices"));
        QTRY_COMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::ready);
        pump();
        QWidget *first = page->findChild<QWidget *>(MCPDebugKeys::remoteControlDevice(QStringLiteral("dev-1")));
        QVERIFY(first);
        QCOMPARE(first->findChild<QLabel *>(MCPDebugKeys::remoteControlDeviceLabel())->text(), QStringLiteral("dev-1"));
        const QString subtitle = first->findChild<QLabel *>(MCPDebugKeys::remoteControlDeviceSubtitle())->text();
        // What is missing is spelled out: unknown platform, never connected and no time of a last
        // visit.
        QVERIFY(subtitle.startsWith(i18n::tr(&f.container, QStringLiteral("remote_control.platform.unknown"))));
        QVERIFY(subtitle.contains(i18n::tr(&f.container, QStringLiteral("remote_control.presence.never_connected"))));
        QVERIFY(subtitle.contains(i18n::tr(&f.container, QStringLiteral("remote_control.time.never"))));
        QVERIFY(first->findChild<QToolButton *>(MCPDebugKeys::remoteControlRevoke(QStringLiteral("dev-1"))));
        QWidget *revoked = page->findChild<QWidget *>(MCPDebugKeys::remoteControlDevice(QStringLiteral("dev-2")));
        // A revoked device is marked as blocked and offers no second revoke.
        QVERIFY(revoked->findChild<QLabel *>(MCPDebugKeys::remoteControlDeviceBlocked()));
        QVERIFY(!revoked->findChild<QToolButton *>(MCPDebugKeys::remoteControlRevoke(QStringLiteral("dev-2"))));
    }

    void pairingKeepsItsDraftUntilItSucceeds()
    {
        Fixture f;
        std::unique_ptr<RemoteControlSettingsPage> page(f.open());
        f.client->holds.hold(QStringLiteral("createPairing"));
        f.client->pairingErrors = {std::make_exception_ptr(StateError(QStringLiteral("lite")))};
        auto *create = page->findChild<QPushButton *>(MCPDebugKeys::remoteControlCreatePairing());
        // Two clicks and a direct call while the first request is held: the later two return
        // without sending anything.
        create->click();
        create->click();
        waitForTask(page->createPairing());
        QCOMPARE(f.client->pairings.size(), 1);
        QVERIFY(!create->isEnabled());
        // The held request now runs into the queued error. The draft stays for a retry, and no
        // challenge is shown.
        f.client->holds.release(QStringLiteral("createPairing"));
        QTRY_VERIFY(create->isEnabled());
        QVERIFY(page->draft());
        QVERIFY(!page->challenge());
        QCOMPARE(f.container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);

        f.client->holds.release(QStringLiteral("createPairing"));
        QTRY_VERIFY(true);
        // Fresh holds, so that the calls from here on pass straight through.
        f.client->holds = CallHolds();
        waitForTask(page->createPairing());
        QCOMPARE(f.client->pairings.size(), 2);
        // The retry repeats the id and the code of the failed request, so both attempts stand for
        // the same pairing.
        QCOMPARE(f.client->pairings[1].id, f.client->pairings[0].id);
        QCOMPARE(f.client->pairings[1].pairingCode, f.client->pairings[0].pairingCode);
        QCOMPARE(f.client->pairings[0].pairingCode.size(), 10);
        // Success turns the draft into a challenge, and the code on the page is the one that was
        // sent.
        QVERIFY(page->challenge());
        QVERIFY(!page->draft());
        QCOMPARE(page->findChild<QLabel *>(MCPDebugKeys::remoteControlPairingCode())->text(),
                 f.client->pairings[1].pairingCode);
        QCOMPARE(create->text(), i18n::tr(&f.container, QStringLiteral("remote_control.pairing.replace")));

        // With the draft gone this makes a new one, so the third request has another id.
        waitForTask(page->createPairing());
        QCOMPARE(f.client->pairings.size(), 3);
        QVERIFY(f.client->pairings[2].id != f.client->pairings[1].id);

        page->findChild<QPushButton *>(MCPDebugKeys::remoteControlCopyPairingCode())->click();
        // The newest code is copied, not the one it replaced.
        QCOMPARE(f.platform.clipboard->text(), f.client->pairings[2].pairingCode);
        QCOMPARE(toolbarNotice(f.container), i18n::tr(&f.container, QStringLiteral("remote_control.copy.success")));
    }

    void cancelledRevokeCallsNothing()
    {
        Fixture f;
        f.client->devices = {device("dev-1", llmpb::REMOTE_SESSION_STATE_ONLINE)};
        std::unique_ptr<RemoteControlSettingsPage> page(f.open());
        QTRY_COMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::ready);
        pump();
        page->findChild<QToolButton *>(MCPDebugKeys::remoteControlRevoke(QStringLiteral("dev-1")))->click();
        QPushButton *confirm =
            visibleButton(page.get(), MCPDebugKeys::remoteControlRevokeConfirm(QStringLiteral("dev-1")));
        QVERIFY(confirm);
        // Dismissing the confirmation must not reach the client, and the device is not marked as
        // being revoked.
        qobject_cast<QDialog *>(confirm->window())->reject();
        pump();
        QVERIFY(f.client->revokes.isEmpty());
        QVERIFY(!page->revoking(QStringLiteral("dev-1")));

        page->findChild<QToolButton *>(MCPDebugKeys::remoteControlRevoke(QStringLiteral("dev-1")))->click();
        confirm = visibleButton(page.get(), MCPDebugKeys::remoteControlRevokeConfirm(QStringLiteral("dev-1")));
        QVERIFY(confirm);
        // Taken before the confirmation, so that the reload after the revoke can be counted apart
        // from the first load.
        const int lists = f.client->listCalls;
        confirm->click();
        QTRY_COMPARE(f.client->revokes, QStringList{QStringLiteral("dev-1")});
        QTRY_VERIFY(!page->revoking(QStringLiteral("dev-1")));
        // Exactly one reload follows, so the list shows the device's new state.
        QCOMPARE(f.client->listCalls, lists + 1);
        QCOMPARE(toolbarNotice(f.container), i18n::tr(&f.container, QStringLiteral("remote_control.revoke.success")));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        Fixture f(Screens::languageOverrides(language));
        f.client->listError = std::make_exception_ptr(StateError(kNodeAgentUnavailableText));
        std::unique_ptr<RemoteControlSettingsPage> page(f.open());
        QTRY_COMPARE(page->deviceLoad(), RemoteControlSettingsPage::DeviceLoad::failed);
        // Pairing does not depend on the device list, so the first picture shows a code next to
        // the failed list.
        waitForTask(page->createPairing());
        pump();
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(page.get(), QStringLiteral("llm_remote_control_failed_%1.png").arg(suffix)));
        f.client->listError = nullptr;
        llmpb::RemoteDevice phone = device("dev-1", llmpb::REMOTE_SESSION_STATE_ONLINE);
        phone.mutable_device_descriptor()->set_display_name("我的手机");
        phone.mutable_device_descriptor()->set_platform(llmpb::REMOTE_DEVICE_PLATFORM_ANDROID);
        *phone.mutable_last_seen_at() = timestampFromMicros(1'760'000'000'000'000);
        f.client->devices = {phone, device("dev-2", llmpb::REMOTE_SESSION_STATE_EXPIRED, true)};
        // Called directly instead of by the retry button, and waited for, so the devices are there
        // when the second picture is taken.
        waitForTask(page->loadDevices());
        pump();
        QVERIFY(Screens::shoot(page.get(), QStringLiteral("llm_remote_control_devices_%1.png").arg(suffix)));
    }
};

class TestUsageAnalyticsPage : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        explicit Fixture(std::vector<Override> extra = {})
            : container([&] {
                // The loader goes to load() below with this fixture. Its second argument plays no
                // part in these tests.
                extra.push_back(usageAnalyticsLoaderProvider.overrideWithValue(UsageAnalyticsLoader(
                    [this](int days, int) -> QCoro::Task<UsageAnalytics> { return load(this, days); })));
                // Watches the test's space provider, so setting a new space there recomputes the
                // active space id.
                extra.push_back(
                    activeSpaceIdProvider.overrideWith([](Ref &ref) { return ref.watch(testSpaceProvider); }));
                return extra;
            }())
        {
        }
        // A static coroutine: the fixture and the days are parameters and are kept in the
        // coroutine's own frame. It notes the call first, so failed loads are counted too.
        static QCoro::Task<UsageAnalytics> load(Fixture *self, int days)
        {
            self->calls.append(days);
            // Fails unless the test put the period on its list, so by default each load ends in an
            // error.
            if (!self->succeeding.contains(days))
                throw StateError(kNodeAgentUnavailableText);
            co_return UsageAnalytics{};
        }
        UsageAnalyticsPage *open()
        {
            page = std::make_unique<UsageAnalyticsPage>(container);
            page->resize(900, 600);
            page->show();
            return page.get();
        }
        QList<int> calls;
        QSet<int> succeeding;
        ProviderContainer container;
        // Declared last and so destroyed first, while the container it was built with still
        // exists.
        std::unique_ptr<UsageAnalyticsPage> page;
    };

private Q_SLOTS:
    void periodsKeepTheirResults()
    {
        Fixture f;
        // The 7 day period succeeds; 30 and 90 fail.
        f.succeeding = {7};
        UsageAnalyticsPage *page = f.open();
        auto *range = page->findChild<SegmentedButton *>(MCPDebugKeys::llmUsageRange());
        QCOMPARE(range->selected(), QStringLiteral("30"));
        QCOMPARE(range->count(), 3);
        // Counts the checked segments: selecting one period must not leave another one checked.
        int checked = 0;
        for (const char *days : {"7", "30", "90"})
            checked += range->segment(QString::fromLatin1(days))->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        // The page loads the selected 30 days by itself when it is shown, and that load fails.
        QTRY_COMPARE(page->shown(), UsageAnalyticsPage::Shown::error);
        QVERIFY(page->errorText().contains(QStringLiteral("QX-")));
        QCOMPARE(page->findChild<QPushButton *>(MCPDebugKeys::llmUsageRetry())->text(), QStringLiteral("重试"));

        range->segment(QStringLiteral("90"))->click();
        QTRY_COMPARE(page->shown(), UsageAnalyticsPage::Shown::error);
        range->segment(QStringLiteral("7"))->click();
        QTRY_COMPARE(page->shown(), UsageAnalyticsPage::Shown::result);
        QVERIFY(page->resultPlace()->isVisible());
        QVERIFY(page->resultPlace()->findChild<UsageAnalyticsBody *>(MCPDebugKeys::llmUsageContent()));
        // One load per period, made when the period was first selected.
        QCOMPARE(f.calls, (QList<int>{30, 90, 7}));

        // The failed result for 90 days is kept as well: the error is there at once, checked
        // without waiting.
        range->segment(QStringLiteral("90"))->click();
        QCOMPARE(page->shown(), UsageAnalyticsPage::Shown::error);
        // Refresh loads the selected period again, here 90, although a result for it is already
        // kept.
        page->findChild<QToolButton *>(MCPDebugKeys::llmUsageRefresh())->click();
        QTRY_COMPARE(f.calls.size(), 4);
        pump();
        QCOMPARE(f.calls.last(), 90);
        // Back on 7 days: the kept result, no new load.
        range->segment(QStringLiteral("7"))->click();
        pump();
        QCOMPARE(page->shown(), UsageAnalyticsPage::Shown::result);
        QCOMPARE(f.calls.size(), 4);

        range->segment(QStringLiteral("30"))->click();
        // Retry on the error view does the same for 30 days, which makes it the fifth call.
        page->findChild<QPushButton *>(MCPDebugKeys::llmUsageRetry())->click();
        QTRY_COMPARE(f.calls.size(), 5);
        QCOMPARE(f.calls.last(), 30);
        pump();
        const int before = f.calls.size();
        // Results belong to one space. After the switch the selected 30 days are loaded again, and
        // the selection itself stays.
        f.container.notifier(testSpaceProvider).set(QStringLiteral("space-2"));
        QTRY_VERIFY(f.calls.size() > before);
        QVERIFY(f.calls.mid(before).contains(30));
        QCOMPARE(range->selected(), QStringLiteral("30"));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // No period is set to succeed, so the page ends in its error view, which is the one
        // photographed.
        Fixture f(Screens::languageOverrides(language));
        UsageAnalyticsPage *page = f.open();
        QTRY_COMPARE(page->shown(), UsageAnalyticsPage::Shown::error);
        QVERIFY(Screens::shoot(page, QStringLiteral("llm_usage_error_%1%2.png").arg(language, dark ? "_dark" : "")));
    }
};

APP_TEST(TestToolbarScreenRules)
APP_TEST(TestToolbarMenu)
APP_TEST(TestThreadLifecycleDialog)
APP_TEST(TestDiagnosticExportDialog)
APP_TEST(TestSystemTTSButton)
APP_TEST(TestRemoteControlPage)
APP_TEST(TestUsageAnalyticsPage)
#include "test_toolbar_menu.moc"
