/*
 * Provides the tool button whose popup menu leads to the actions on the current thread and
 * project. Each menu entry carries a string value; triggering it starts choose as a detached
 * coroutine, which routes the value to a dialog, a page or the chat controller. Changes to the
 * current thread share one path: changeCurrentThread fetches the thread, runs the given member
 * function and reports its success text or a failure. The button may be destroyed during a wait,
 * so code that needs it afterwards checks a QPointer first, and the container is reached through a
 * local reference instead of the member.
 */
#include "features/llm/ui/widgets/chat/toolbar/llm_toolbar_menu.h"

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/toolbar_screen_rules.h"
#include "features/llm/ui/pages/remote_control_settings_page.h"
#include "features/llm/ui/pages/usage_analytics_page.h"
#include "features/llm/ui/widgets/chat/project_config/chat_settings_dialog.h"
#include "features/llm/ui/widgets/chat/thread_branch_actions.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_inbox_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_memory_history_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_checkpoint_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_dialog.h"
#include "features/llm/ui/widgets/chat/toolbar/diagnostic_export_dialog.h"
#include "features/llm/ui/widgets/chat/toolbar/thread_lifecycle_dialog.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"
#include "protocol/llm/permission_rules.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>

#include <memory>

using toolbar_dialogs::uiText;

namespace {

// One row of chooseFromList. The key becomes the radio button's object name; the row itself is
// identified to the caller only by its position in the list.
struct ListChoice
{
    QString title;
    QString subtitle;
    QString key;
};

// A list dialog: choosing a row closes it with the row's index; any other close gives none.
QCoro::Task<std::optional<int>> chooseFromList(QWidget *parent, QString dialogKey, QString title, QString hint,
                                               QList<ListChoice> choices, int current)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(dialogKey);
    dialog->setTitle(title);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const ThemeData &theme = ThemeContextX::of(parent);
    if (!hint.isEmpty()) {
        auto *hintLabel = new QLabel(hint, content);
        hintLabel->setWordWrap(true);
        hintLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
        column->addWidget(hintLabel);
    }
    // An optional index, so that row 0 stays distinct from no choice at all.
    auto chosen = std::make_shared<std::optional<int>>();
    for (int i = 0; i < choices.size(); ++i) {
        // The radio buttons share one parent, which makes Qt treat them as one exclusive group.
        auto *radio = new QRadioButton(choices[i].title, content);
        radio->setObjectName(choices[i].key);
        // A current of -1 matches no row, so the dialog then opens with nothing selected.
        radio->setChecked(i == current);
        column->addWidget(radio);
        auto *subtitle = new QLabel(choices[i].subtitle, content);
        subtitle->setWordWrap(true);
        subtitle->setContentsMargins(26, 0, 0, 0);
        subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
        column->addWidget(subtitle);
        // Listens to clicked and not toggled: setChecked above does not emit it, and pressing the
        // row already selected still closes the dialog. That press returns the current index,
        // which the callers treat as no change.
        QObject::connect(radio, &QRadioButton::clicked, dialog, [dialog, chosen, i] {
            *chosen = i;
            dialog->accept();
        });
    }
    auto *scroll = responsiveDialogScrollArea(dialog);
    scroll->setWidget(content);
    // Short lists get their full height, and longer ones stop at the scroll area's maximum and
    // scroll.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), scroll->maximumHeight()));
    dialog->setContent(scroll);
    dialog->open();
    auto waiting = awaitDialogFinished(dialog.data());
    co_await std::move(waiting);
    const std::optional<int> result = *chosen;
    co_return result;
}

} // namespace

// The menu has to exist before the language watch is set up, because the watch calls applyTexts,
// which clears and refills the menu.
LLMToolbarMenu::LLMToolbarMenu(ProviderContainer &container, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmToolbarMenu());
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(20, 20));
    m_menu = new QMenu(this);
    m_menu->setObjectName(MCPDebugKeys::llmToolbarMenuEntries());
    setMenu(m_menu);
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
}

LLMToolbarMenu::~LLMToolbarMenu() = default;

// Icons are drawn in theme colours and labels are stored as translated text, so either kind of
// change needs a full rebuild, not just a repaint.
void LLMToolbarMenu::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) || event->type() == QEvent::LanguageChange)
        applyTexts();
}

// Rebuilds everything that depends on language or theme: the button's icon and tooltip, the menu's
// style and its entries. It can run any number of times, since the entries are made anew on each
// call.
void LLMToolbarMenu::applyTexts()
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    setIcon(AppIcons::icon(QStringLiteral("more_vert"), scheme.onSurfaceVariant, 20));
    setToolTip(uiText(m_container, "common.more", "更多"));
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 32px; padding: 8px 24px 8px 12px; }"
                                         "QMenu::separator { height: 1px; margin: 7px 0px; background: %1; }")
                              .arg(scheme.outlineVariant.name()));
    // Clearing also deletes the actions the menu owns, and their connections go with them, so a
    // rebuild does not leave an entry that fires twice.
    m_menu->clear();
    int index = 0;
    for (const toolbar_screens::MenuEntry &entry : toolbar_screens::menuEntries()) {
        // The index is compared before it is raised, so the constant is the number of entries
        // above the separator: with 3, entries 0 to 2 stand above it and entry 3 is the first
        // below.
        if (index++ == toolbar_screens::kMenuDividerAfter)
            m_menu->addSeparator();
        QAction *action =
            m_menu->addAction(AppIcons::icon(QString::fromLatin1(entry.icon), scheme.onSurfaceVariant, 20),
                              uiText(m_container, entry.labelKey));
        const QString value = QString::fromLatin1(entry.value);
        action->setData(value);
        action->setObjectName(QString::fromLatin1(entry.automationKey));
        // The handler captures the value and not the action, because the next rebuild deletes the
        // action. The coroutine is detached, so the menu does not wait for the chosen work to end.
        connect(action, &QAction::triggered, this, [this, value] { fireAndForget(choose(value)); });
    }
}

// Takes the value by copy, so it stays valid while the coroutine is suspended. The branches
// compare plain strings, which have to match the values in the menu entry table exactly.
QCoro::Task<> LLMToolbarMenu::choose(QString value)
{
    // A snapshot from the moment of the choice: the dialogs below get this project even if another
    // one becomes current while they are open.
    const std::optional<ChatProject> project = currentProjectOf(m_container);
    // Tells whether the project meets an entry's need. The branches that dereference project do so
    // only after this returned true, so it must be false when there is no project. An entry whose
    // need is not met does nothing.
    const auto acts = [&](toolbar_screens::MenuNeed need) { return toolbar_screens::menuEntryActs(need, project); };
    using toolbar_screens::MenuNeed;
    if (value == QStringLiteral("clear")) {
        auto run = clearMessages();
        co_await std::move(run);
    } else if (value == QStringLiteral("thread_tool_approval")) {
        // No check of the project is needed here, as changeCurrentThread looks up project and
        // thread itself and ends quietly when either is missing. The same holds for the other
        // entries that go through it.
        auto run = changeCurrentThread("llm.tool_approval.failed", &LLMToolbarMenu::chooseToolApproval);
        co_await std::move(run);
    } else if (value == QStringLiteral("thread_permission_profile")) {
        auto run = changeCurrentThread("llm.permission_profile.failed", &LLMToolbarMenu::choosePermissionProfile);
        co_await std::move(run);
    } else if (value == QStringLiteral("compact_history")) {
        auto run = changeCurrentThread("llm.compact_history.failed", &LLMToolbarMenu::compactThreadHistory);
        co_await std::move(run);
    } else if (value == QStringLiteral("thread_collaboration")) {
        if (acts(MenuNeed::projectAndThread)) {
            auto run = ThreadCollaborationDialog::show(this, m_container, *project);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("thread_branches")) {
        auto run = ThreadBranchActions::showThreadPickerAsync(this, &m_container);
        co_await std::move(run);
    } else if (value == QStringLiteral("thread_lifecycle")) {
        if (acts(MenuNeed::projectAndThread)) {
            auto run = ThreadLifecycleDialog::show(this, m_container, *project);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("project_inbox")) {
        if (acts(MenuNeed::projectAndThread)) {
            auto run = ProjectInboxDialog::show(this, m_container, *project);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("thread_memory")) {
        auto run = changeCurrentThread("llm.thread_memory.failed", &LLMToolbarMenu::switchThreadMemory);
        co_await std::move(run);
    } else if (value == QStringLiteral("project_memory_history")) {
        if (acts(MenuNeed::project)) {
            auto run = ProjectMemoryHistoryDialog::show(this, m_container, project->id);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("checkpoint_history")) {
        if (acts(MenuNeed::projectAndThread)) {
            auto run = ThreadCheckpointDialog::show(this, m_container, *project);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("diagnostic_export")) {
        auto run = exportDiagnostic();
        co_await std::move(run);
    } else if (value == QStringLiteral("remote_control")) {
        auto run = openRemoteControl();
        co_await std::move(run);
    } else if (value == QStringLiteral("settings")) {
        if (acts(MenuNeed::project)) {
            auto run = showChatSettingsDialog(this, m_container, *project);
            co_await std::move(run);
        }
    } else if (value == QStringLiteral("usage_analytics")) {
        // The page is only pushed, not awaited, so this branch ends at once, unlike the one for
        // remote control.
        Navigator::pushFrom(this, new UsageAnalyticsPage(m_container));
    } else {
        // Values without a branch above end up at the chat controller. A new menu entry handled
        // here therefore needs its own branch, or it falls through to this call.
        auto run = m_container.notifier(llmChatControllerProvider).handleMenuAction(value);
        co_await std::move(run);
    }
}

// Runs confirm, clear and error report in that order. The controller does the clearing, and its
// failure comes back through exportErrorProvider, which is why that provider is read afterwards.
QCoro::Task<> LLMToolbarMenu::clearMessages()
{
    // Clearing cannot be undone: it asks first.
    if (!currentProjectOf(m_container))
        co_return;
    QPointer<LLMToolbarMenu> self(this);
    // Bound before the first wait, so that later lines reach the container without going through a
    // button that may be gone.
    ProviderContainer &container = m_container;
    // Adapts a dialog that reports through a Done callback into something that can be awaited for
    // a yes or no.
    auto asking = toolbar_dialogs::confirmed([&](AppDialog::Done done) {
        return AppDialog::confirmDanger(this, uiText(container, "llm.clear_messages.confirm_title"),
                                        uiText(container, "llm.clear_messages.confirm_message"), std::move(done),
                                        uiText(container, "llm.clear_messages.confirm"),
                                        uiText(container, "common.cancel", "取消"),
                                        QStringLiteral("llm_clear_messages_confirm"));
    });
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    // An error left from an earlier action would otherwise be read below and shown as a failure of
    // this clear. It must therefore be emptied before the action starts.
    container.notifier(exportErrorProvider).clear();
    auto clearing = container.notifier(llmChatControllerProvider).handleMenuAction(QStringLiteral("clear"));
    co_await std::move(clearing);
    // Goes through the local reference, so it works even if the button was destroyed while
    // clearing; only showing the message depends on the button.
    const std::optional<QString> failure = container.read(exportErrorProvider);
    if (self && failure)
        container.notifier(appFeedbackProvider).error(*failure);
}

// Finds the current thread by listing the project's user threads and comparing ids, so the result
// holds the thread as the gateway just returned it, including the version the changes send back.
// Gives none when there is no project or thread, or when the id is not in the list. After the wait
// it uses only its own locals, so it needs no check on the button.
QCoro::Task<std::optional<LLMToolbarMenu::CurrentThread>> LLMToolbarMenu::currentThread()
{
    const std::optional<ChatProject> project = currentProjectOf(m_container);
    if (!toolbar_screens::menuEntryActs(toolbar_screens::MenuNeed::projectAndThread, project))
        co_return std::nullopt;
    auto listing = m_container.read(threadGatewayProvider)->listUserThreads(project->id);
    const QList<llmpb::Thread> threads = co_await std::move(listing);
    for (const llmpb::Thread &thread : threads) {
        if (fromWire(thread.thread_id()) == project->threadId) {
            const std::optional<CurrentThread> found = CurrentThread{*project, thread};
            co_return found;
        }
    }
    co_return std::nullopt;
}

// The common frame for thread changes. The change returns a text to show on success, or none when
// it was cancelled or altered nothing, in which case no message appears. The failure key is a
// plain pointer read after the waits, so callers must pass a string that lives that long, such as
// a literal.
QCoro::Task<> LLMToolbarMenu::changeCurrentThread(const char *failedKey, ThreadChange change)
{
    QPointer<LLMToolbarMenu> self(this);
    ProviderContainer &container = m_container;
    // Covers both the lookup and the change, so a change function can let a gateway error
    // propagate and have it reported here under the failure key.
    try {
        auto finding = currentThread();
        const std::optional<CurrentThread> found = co_await std::move(finding);
        // The button is checked here because the next step calls a member function on it.
        if (!found || !self)
            co_return;
        auto changing = (this->*change)(found->project, found->thread);
        const std::optional<QString> success = co_await std::move(changing);
        if (success && self)
            container.notifier(appFeedbackProvider).success(*success);
    } catch (...) {
        if (self)
            container.notifier(appFeedbackProvider).error(uiText(container, failedKey));
    }
}

// Offers the tool approval policies and stores the one picked. Returns none when the dialog is
// closed without a choice or the policy stays the same.
QCoro::Task<std::optional<QString>> LLMToolbarMenu::chooseToolApproval(ChatProject project, llmpb::Thread thread)
{
    QPointer<LLMToolbarMenu> self(this);
    ProviderContainer &container = m_container;
    QList<ListChoice> choices;
    // Stays -1 when the thread's policy is not among the choices; no row is then selected and
    // whichever row is picked counts as a change.
    int current = -1;
    const auto &policies = toolbar_screens::toolApprovalChoices();
    for (int i = 0; i < int(policies.size()); ++i) {
        const QString key = QStringLiteral("llm.tool_approval.") + QString::fromLatin1(policies[size_t(i)].name);
        // Rows are added in the order of the policies, so the index that comes back from the
        // dialog also indexes policies. Adding or skipping a row here would break that.
        choices.append({i18n::tr(&container, key), i18n::tr(&container, key + QStringLiteral("_description")),
                        QStringLiteral("llm_tool_approval_choice_") + QString::fromLatin1(policies[size_t(i)].name)});
        if (readEnum(thread.tool_approval_policy()) == policies[size_t(i)].policy)
            current = i;
    }
    auto picking = chooseFromList(this, QStringLiteral("llm_thread_tool_approval_dialog"),
                                  uiText(container, "llm.tool_approval.title"), QString(), choices, current);
    const std::optional<int> chosen = co_await std::move(picking);
    if (!chosen || !self || *chosen == current)
        co_return std::nullopt;
    // Sends the version from the listing made before the dialog opened; it is not read again,
    // however long the dialog stayed open.
    auto setting =
        container.read(threadGatewayProvider)
            ->setThreadToolApprovalPolicy(thread.version(), policies[size_t(*chosen)].policy, project.threadId);
    co_await std::move(setting);
    co_return uiText(container, "llm.tool_approval.updated");
}

// Offers the built-in permission profiles followed by the configured ones in a single list.
// References are compared through their keys, so both kinds can be matched against the thread's
// current profile in the same way.
QCoro::Task<std::optional<QString>> LLMToolbarMenu::choosePermissionProfile(ChatProject project, llmpb::Thread thread)
{
    QPointer<LLMToolbarMenu> self(this);
    ProviderContainer &container = m_container;
    auto listing = container.read(permissionProfileGatewayProvider)->listConfiguredPermissionProfiles();
    const QList<llmpb::AgentConfiguredPermissionProfile> listed = co_await std::move(listing);
    // The list had to be fetched first, so the button may already be gone before the dialog is
    // built, and the dialog needs it as parent.
    if (!self)
        co_return std::nullopt;
    const QString currentKey = toolbar_screens::permissionProfileRefKey(effectiveThreadProfile(thread));
    const I18nService i18n = toolbar_dialogs::i18nOf(container);
    QList<ListChoice> choices;
    // Grows in step with choices, one reference per row, so a row index finds its profile. With
    // three built-in rows, index 3 would be the first configured profile.
    QList<llmpb::AgentPermissionProfileRef> refs;
    for (const toolbar_screens::BuiltInProfileChoice &builtIn : toolbar_screens::builtInProfileChoices()) {
        const QString key = QStringLiteral("llm.permission_profile.") + QString::fromLatin1(builtIn.name);
        refs.append(builtInProfileRef(builtIn.profile));
        choices.append({i18n.tr(key),
                        i18n.tr(key + QStringLiteral("_description")) + QLatin1Char('\n')
                            + toolbar_screens::speechCapabilitySummary(
                                i18n, toolbar_screens::builtInSpeechDecisions(builtIn.profile)),
                        QStringLiteral("llm_permission_profile_choice_") + QString::fromLatin1(builtIn.name)});
    }
    for (const llmpb::AgentConfiguredPermissionProfile &profile : toolbar_screens::uniqueConfiguredProfiles(listed)) {
        const QString id = fromWire(profile.profile_id());
        refs.append(configuredProfileRef(id));
        // The subtitle has two lines: the description with the profile's revision, then a summary
        // of the speech decisions taken from its rules.
        choices.append({fromWire(profile.display_name()),
                        i18n.tr(QStringLiteral("llm.permission_profile.configured_description"),
                                QStringLiteral("Host-configured rules · revision {revision}"),
                                {{QStringLiteral("revision"), QString::number(profile.revision())}})
                            + QLatin1Char('\n')
                            + toolbar_screens::speechCapabilitySummary(
                                i18n, toolbar_screens::speechDecisionsFromRules(profile.rules())),
                        QStringLiteral("llm_permission_profile_choice_") + MCPDebugKeys::slug(id)});
    }
    // Remains -1 if the thread's profile is not in the list, for example a configured one that is
    // no longer listed; no row is selected then.
    int current = -1;
    for (int i = 0; i < refs.size(); ++i) {
        if (toolbar_screens::permissionProfileRefKey(refs[i]) == currentKey)
            current = i;
    }
    auto picking = chooseFromList(this, QStringLiteral("llm_thread_permission_profile_dialog"),
                                  uiText(container, "llm.permission_profile.title"),
                                  uiText(container, "llm.permission_profile.host_authority_hint"), choices, current);
    const std::optional<int> chosen = co_await std::move(picking);
    // Compares keys and not row numbers, so the check does not depend on which row was marked as
    // current. The button is checked before the choice is sent.
    if (!chosen || !self || toolbar_screens::permissionProfileRefKey(refs[*chosen]) == currentKey)
        co_return std::nullopt;
    const llmpb::AgentPermissionProfileRef &ref = refs[*chosen];
    // Exactly one side is filled: the id for a configured profile, the built-in value otherwise.
    ThreadPermissionProfileChoice choice;
    if (ref.has_configured_profile_id())
        choice.configuredProfileId = fromWire(ref.configured_profile_id());
    else
        choice.builtIn = ref.built_in();
    auto setting =
        container.read(threadGatewayProvider)->setThreadPermissionProfile(thread.version(), choice, project.threadId);
    co_await std::move(setting);
    co_return uiText(container, "llm.permission_profile.updated");
}

// Shows the thread's memory state with a single button that flips it. The state is read once at
// the start and decides the description, the button's label and the value to send, so the three
// cannot disagree.
QCoro::Task<std::optional<QString>> LLMToolbarMenu::switchThreadMemory(ChatProject project, llmpb::Thread thread)
{
    QPointer<LLMToolbarMenu> self(this);
    ProviderContainer &container = m_container;
    const bool on = toolbar_screens::threadMemoryOn(thread);
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(this, true);
    dialog->setObjectName(MCPDebugKeys::llmThreadMemoryDialog());
    dialog->setTitle(uiText(container, "llm.thread_memory.title"));
    auto *message = new QLabel(on ? uiText(container, "llm.thread_memory.enabled_description")
                                  : uiText(container, "llm.thread_memory.disabled_description"));
    message->setWordWrap(true);
    dialog->setContent(message);
    QPushButton *cancel = toolbar_dialogs::dialogButton(dialog, uiText(container, "common.cancel", "取消"), false,
                                                        QStringLiteral("llm_thread_memory_cancel"));
    QPushButton *flip = toolbar_dialogs::dialogButton(
        dialog, on ? uiText(container, "llm.thread_memory.disable") : uiText(container, "llm.thread_memory.enable"),
        true, MCPDebugKeys::llmThreadMemorySwitch());
    dialog->addAction(cancel);
    dialog->addAction(flip);
    // Needs three states: empty for not pressed, true for switching on and false for switching
    // off. A plain bool could not tell a cancel from a switch off.
    auto wanted = std::make_shared<std::optional<bool>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // For a thread with memory on, the button reads as disable and stores false, which is sent
    // below as the disabled mode. The value is stored before accept, since closing the dialog lets
    // the coroutine go on to read it.
    QObject::connect(flip, &QPushButton::clicked, dialog, [dialog, wanted, on] {
        *wanted = !on;
        dialog->accept();
    });
    dialog->open();
    auto waiting = awaitDialogFinished(dialog.data());
    co_await std::move(waiting);
    // One star tests whether a choice was made at all; the two stars below read the choice itself.
    // Testing the inner value here would drop every switch off.
    if (!*wanted || !self)
        co_return std::nullopt;
    const bool enable = **wanted;
    auto setting =
        container.read(threadGatewayProvider)
            ->setThreadMemoryMode(thread.version(),
                                  enable ? llmpb::THREAD_MEMORY_MODE_ENABLED : llmpb::THREAD_MEMORY_MODE_DISABLED,
                                  project.threadId);
    co_await std::move(setting);
    co_return enable ? uiText(container, "llm.thread_memory.enabled") : uiText(container, "llm.thread_memory.disabled");
}

// Starts at once without asking. Only the container reference is used after the wait, so no check
// on the button is needed; errors go up to changeCurrentThread.
QCoro::Task<std::optional<QString>> LLMToolbarMenu::compactThreadHistory(ChatProject project, llmpb::Thread thread)
{
    ProviderContainer &container = m_container;
    auto compacting = container.read(threadGatewayProvider)->compactThread(thread.version(), project.threadId, {});
    co_await std::move(compacting);
    co_return uiText(container, "llm.compact_history.success");
}

// Passes the chosen parts to the chat controller and shows no message of its own. It does not run
// inside changeCurrentThread, so an exception here leaves through choose.
QCoro::Task<> LLMToolbarMenu::exportDiagnostic()
{
    QPointer<LLMToolbarMenu> self(this);
    ProviderContainer &container = m_container;
    auto asking = DiagnosticExportDialog::show(this, container);
    const std::optional<DiagnosticExportOptions> options = co_await std::move(asking);
    if (!options || !self)
        co_return;
    auto exporting = container.notifier(llmChatControllerProvider).exportDiagnostic(*options);
    co_await std::move(exporting);
}

// Opens remote control for the current run and stays suspended until the page is destroyed, so
// choose also lasts as long as the page.
QCoro::Task<> LLMToolbarMenu::openRemoteControl()
{
    const std::optional<ChatProject> project = currentProjectOf(m_container);
    const std::optional<QString> runId = m_container.read(currentRunIdProvider);
    // The page's scope needs a project, a thread and a run. An empty id counts as missing, and the
    // user then gets a notice instead of a page.
    if (!project || project->threadId.isEmpty() || !runId || runId->isEmpty()) {
        m_container.notifier(appFeedbackProvider).info(uiText(m_container, "remote_control.pairing.no_run"));
        co_return;
    }
    QPointer<QWidget> page =
        new RemoteControlSettingsPage(m_container, RemotePairingScope{project->id, project->threadId, *runId});
    // Waits only for a page that was pushed and still exists. If the push failed or the page is
    // already gone, there may be no destruction left to end the wait.
    if (!Navigator::pushFrom(this, page) || !page)
        co_return;
    // Settled from the destruction itself: a waiter on the page's own signal would never resume.
    AsyncResult<void> closed;
    // The handler holds its own copy of the result, so it does not refer into the coroutine's
    // frame. Resolving that copy has to reach the one awaited below, so copies must share their
    // state.
    QObject::connect(page.data(), &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    co_await closed;
}
