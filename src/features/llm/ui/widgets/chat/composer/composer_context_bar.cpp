/*
 * Builds one wrapping row of option buttons and keeps it in step with provider state. The
 * constructor creates each control once; after that rebuild() sets texts, icons, highlights and
 * visibility from the project, the open-panel flag, the width and the providers. Clicks emit a
 * signal or write to a provider, and the display follows through rebuild(), which picker clicks
 * call directly and watchers call on provider changes. The collaboration mode is kept per thread,
 * so a change of project moves that subscription. The goal control comes from outside, either
 * directly or through a factory that rebuild() calls.
 */
#include "features/llm/ui/widgets/chat/composer/composer_context_bar.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/screens/composer_rules.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

namespace {

// Keys and fallbacks are UTF-8 literals, some of them Chinese, hence fromUtf8. A key given without
// a fallback passes an empty one on.
QString contextBarText(ProviderContainer &container, const char *key, const char *fallback = "")
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// The width where the row changes class: 599 is compact and 600 is not, as the tests use a strict
// less-than.
constexpr int kCompactBelow = 600;
// restyle() derives the room for a chip's text from this limit, so the two change together.
constexpr int kChipMaxWidth = 180;

// Makes a bare icon button; rebuild() supplies its icon and tooltip later. InstantPopup opens the
// menu on press, and the style sheet removes the small arrow Qt would draw on a button with a
// menu.
QToolButton *iconToggle(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setMinimumSize(34, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// A light haptic tap on a change of a run option; desktops have none.
void hapticTap() {}

// How one collaboration mode is shown. The button uses the tooltip key, the menu entry uses the
// label key with its fallback, and primary decides whether the button's icon gets the accent
// colour. The pointers refer to string literals, so nothing has to own them.
struct ModeLook
{
    const char *icon;
    const char *tooltipKey;
    const char *labelKey;
    const char *fallback;
    bool primary;
};

ModeLook modeLook(RunCollaborationMode mode)
{
    switch (mode) {
    case RunCollaborationMode::plan:
        return {"account_tree", "chat.input.collaboration_plan", "chat.input.collaboration_plan_label", "规划", true};
    case RunCollaborationMode::review:
        return {"rate_review", "chat.input.collaboration_review", "chat.input.collaboration_review_label", "评审",
                true};
    case RunCollaborationMode::execute:
        // Execute leaves the switch and shares the return below, which also covers a value outside
        // the enumerators.
        break;
    }
    return {"play_arrow", "chat.input.collaboration_execute", "chat.input.collaboration_execute_label", "执行", false};
}

} // namespace

ContextActionButton::ContextActionButton(const QString &icon, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    // Styles the button with an empty label, so it already has a look before the first setState().
    restyle();
}

ContextActionButton::~ContextActionButton() = default;

void ContextActionButton::setState(bool compact, const QString &label, bool active)
{
    m_compact = compact;
    m_label = label;
    m_active = active;
    restyle();
}

// Both branches set the style, icon, text, size limits and sheet anew, since one button switches
// between the two forms as the bar's width changes and a value left from the other form would
// stick.
void ContextActionButton::restyle()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor colour = m_active ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant;
    setToolTip(m_label);
    setAccessibleName(m_label);
    setCheckable(true);
    // A click on a checkable button flips the checked state by itself; the next restyle() brings
    // it back to m_active.
    setChecked(m_active);
    const QString activeCss = QStringLiteral("background: %1; border: 1px solid %2;")
                                  .arg(ThemeContextX::cssColor(theme.colorScheme.primary, 0.12),
                                       ThemeContextX::cssColor(theme.colorScheme.primary, 0.5));
    // The idle border is transparent rather than absent, so the button keeps its size when it
    // becomes active.
    const QString idleCss = QStringLiteral("background: transparent; border: 1px solid transparent;");
    // The sheet hides the style's ring: the button rings itself.
    const QString ring = ThemeContextX::cssColor(theme.colorScheme.primary);
    if (m_compact) {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIcon(AppIcons::icon(m_icon, colour, 18));
        setIconSize(QSize(18, 18));
        setText(QString());
        setMinimumSize(34, 34);
        // Lifts the 180 limit that the chip form may have left on this button.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setStyleSheet(QStringLiteral("QToolButton { %1 border-radius: 8px; padding: 0; }"
                                     "QToolButton:focus { border: 2px solid %2; }")
                          .arg(m_active ? activeCss : idleCss, ring));
        return;
    }
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(AppIcons::icon(m_icon, colour, 16));
    setIconSize(QSize(16, 16));
    setMinimumSize(0, 30);
    setMaximumWidth(kChipMaxWidth);
    // 180 less 16 for the icon, less 6 and 20 more, leaves 138 pixels for the label. A longer one
    // ends in an ellipsis, while the tooltip and the accessible name keep it whole.
    const int room = kChipMaxWidth - 16 - 6 - 20;
    QFont chipFont = font();
    // The weight is set before measuring, because a bolder face is usually wider and the text has
    // to be elided for the font it is drawn in.
    chipFont.setWeight(m_active ? QFont::DemiBold : QFont::Medium);
    setFont(chipFont);
    setText(QFontMetrics(chipFont).elidedText(m_label, Qt::ElideRight, room));
    // Focus trades padding for border: 1 + 2 and 1 + 8 pixels become 2 + 1 and 2 + 7, so the
    // content does not move when the ring appears.
    setStyleSheet(QStringLiteral("QToolButton { %1 border-radius: 8px; padding: 2px 8px; color: %2; }"
                                 "QToolButton:focus { border: 2px solid %3; padding: 1px 7px; }")
                      .arg(m_active ? activeCss : idleCss, colour.name(), ring));
}

// Creates the controls before subscribing, because the callbacks run rebuild(), which dereferences
// the buttons and their menus without a null check.
ComposerContextBar::ComposerContextBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmComposerContextBar());
    m_row = new WrapLayout(this, 4, 4);
    m_row->setContentsMargins(0, 0, 0, 0);
    buildPickerButtons();
    buildReasoningToggle();
    buildCollaborationToggle();
    buildWebSearchToggle();
    placeControls();

    m_watcher.watch(effectiveReasoningEffortProvider, [this](const RunReasoningEffort &) { rebuild(); });
    m_watcher.watch(currentModelReasoningCapabilitiesProvider,
                    [this](const ModelReasoningCapabilities &) { rebuild(); });
    m_watcher.watch(webSearchConfigProvider, [this](const WebSearchConfigState &) { rebuild(); });
    // Translated texts are looked up in rebuild() alone, so a language change needs no more than
    // another pass.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { rebuild(); });
    watchCollaboration();
}

// The rebuild() after each signal matters because Qt has already flipped the checked state by
// then. With no skills chosen, for example, a click would leave the skills button checked until
// setState() makes it inactive again.
void ComposerContextBar::buildPickerButtons()
{
    m_attachments = new ContextActionButton(QStringLiteral("attach_file"), this);
    m_attachments->setObjectName(MCPDebugKeys::llmComposerAttachments());
    connect(m_attachments, &QToolButton::clicked, this, [this] {
        Q_EMIT attachmentsToggled();
        rebuild();
    });
    m_knowledgeBases = new ContextActionButton(QStringLiteral("auto_stories"), this);
    m_knowledgeBases->setObjectName(MCPDebugKeys::llmComposerKnowledgeBase());
    connect(m_knowledgeBases, &QToolButton::clicked, this, [this] {
        Q_EMIT knowledgeBasePickerRequested();
        rebuild();
    });
    m_skills = new ContextActionButton(QStringLiteral("auto_awesome"), this);
    m_skills->setObjectName(MCPDebugKeys::llmComposerSkills());
    connect(m_skills, &QToolButton::clicked, this, [this] {
        Q_EMIT skillPickerRequested();
        rebuild();
    });
}

// The two entries start without text. Each carries its name as data, from which rebuild() picks
// the text and the check mark, so a renamed value has to change in both places.
void ComposerContextBar::buildReasoningToggle()
{
    m_reasoning = iconToggle(MCPDebugKeys::llmReasoningEffort(), this);
    auto *reasoningMenu = new QMenu(m_reasoning);
    reasoningMenu->setObjectName(MCPDebugKeys::llmReasoningEffortMenu());
    for (RunReasoningEffort effort : {RunReasoningEffort::automatic, RunReasoningEffort::disabled}) {
        const QString name = effort == RunReasoningEffort::automatic ? QStringLiteral("automatic")
                                                                     : QStringLiteral("disabled");
        QAction *entry = reasoningMenu->addAction(QString());
        entry->setObjectName(QStringLiteral("llm-reasoning-effort-") + name);
        entry->setCheckable(true);
        entry->setData(name);
        connect(entry, &QAction::triggered, this, [this, effort] {
            hapticTap();
            // Writes the user's choice to one provider; the icon and check marks are read back
            // from another, effectiveReasoningEffortProvider, whose watcher triggers the redraw.
            m_container.notifier(reasoningEffortProvider).select(effort);
        });
    }
    m_reasoning->setMenu(reasoningMenu);
}

// The entries are added in the order execute, plan, review. rebuild() matches them to its own
// array by position, so a mode added or moved here has to be added or moved there too.
void ComposerContextBar::buildCollaborationToggle()
{
    m_collaborationMode = iconToggle(MCPDebugKeys::llmCollaborationMode(), this);
    auto *modeMenu = new QMenu(m_collaborationMode);
    modeMenu->setObjectName(MCPDebugKeys::llmCollaborationModeMenu());
    for (RunCollaborationMode mode :
         {RunCollaborationMode::execute, RunCollaborationMode::plan, RunCollaborationMode::review}) {
        // Keeps what follows the first dot of the enum's name: "x.plan" would give "plan".
        const QString name = enumName(mode).section(QLatin1Char('.'), 1);
        QAction *entry = modeMenu->addAction(QString());
        entry->setObjectName(QStringLiteral("llm-collaboration-mode-") + name);
        connect(entry, &QAction::triggered, this, [this, mode] {
            hapticTap();
            // The thread is looked up at the moment of the click, so a menu built once still
            // writes to the current project's mode after setProject().
            const QString thread = m_project ? m_project->threadId : QString();
            m_container.notifier(runCollaborationModeProvider(thread)).set(mode);
        });
    }
    m_collaborationMode->setMenu(modeMenu);
}

void ComposerContextBar::buildWebSearchToggle()
{
    m_webSearch = iconToggle(MCPDebugKeys::llmWebSearch(), this);
    // iconToggle() prepares a button for a menu; this one has none and acts on the click itself.
    m_webSearch->setPopupMode(QToolButton::DelayedPopup);
    connect(m_webSearch, &QToolButton::clicked, this, [this] {
        hapticTap();
        // Reads the configuration afresh on each click, so the flag is reversed from its current
        // value and not from the one last drawn.
        const WebSearchConfig current = m_container.read(webSearchConfigProvider).config;
        // Not awaited: the icon follows the provider once a save went through.
        fireAndForget(m_container.notifier(webSearchConfigProvider).save(current.copyWith(!current.enabled)));
    });
}

// The order of the addWidget calls is the order on screen. The goal slot goes in first and stays
// in the row even while empty, so a control that arrives later still takes the first place.
void ComposerContextBar::placeControls()
{
    m_goalSlot = new QWidget(this);
    m_goalSlot->setObjectName(MCPDebugKeys::llmComposerGoalPlace());
    auto *goalLayout = new QHBoxLayout(m_goalSlot);
    goalLayout->setContentsMargins(0, 0, 0, 0);
    m_goalSlot->hide();
    m_row->addWidget(m_goalSlot);
    m_row->addWidget(m_attachments);
    m_row->addWidget(m_knowledgeBases);
    m_row->addWidget(m_skills);
    m_row->addWidget(m_reasoning);
    m_row->addWidget(m_collaborationMode);
    m_row->addWidget(m_webSearch);
}

ComposerContextBar::~ComposerContextBar() = default;

// Without a project the bar behaves as for a non-agent one: the goal slot and the collaboration
// button are hidden, and the mode is looked up under an empty thread id.
void ComposerContextBar::setProject(std::optional<ChatProject> project)
{
    m_project = std::move(project);
    watchCollaboration();
    rebuild();
}

void ComposerContextBar::setPanelOpen(bool open)
{
    if (open == m_panelOpen)
        return;
    m_panelOpen = open;
    rebuild();
}

// Null removes the current control. Passing the widget already shown returns at once, without a
// rebuild.
void ComposerContextBar::setGoalControl(QWidget *control)
{
    if (m_goal == control)
        return;
    if (m_goal) {
        // deleteLater() takes effect only when the event loop runs again, so the old control is
        // hidden now to keep it from showing beside the new one.
        m_goal->hide();
        m_goal->deleteLater();
    }
    m_goal = control;
    if (control)
        m_goalSlot->layout()->addWidget(control);
    rebuild();
}

void ComposerContextBar::setGoalControlFactory(std::function<QWidget *(bool compact)> factory)
{
    m_goalFactory = std::move(factory);
    rebuild();
}

void ComposerContextBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Shrinking from 900 to 700 stays in one width class and needs no restyling; going on to 500
    // crosses the limit and rebuilds.
    if ((width() < kCompactBelow) != m_compact)
        rebuild();
}

void ComposerContextBar::watchCollaboration()
{
    const QString thread = m_project ? m_project->threadId : QString();
    // The flag is needed because an empty thread id equals the initial m_collaborationThread.
    // Without it, the first call with no project would return before any subscription exists.
    if (m_collaborationWatched && thread == m_collaborationThread)
        return;
    m_collaborationWatched = true;
    m_collaborationThread = thread;
    QPointer<ComposerContextBar> self(this);
    // The assignment replaces the subscription for the previous thread. The callback goes through
    // a QPointer, so a late call finds null once the bar is gone.
    m_collaboration = m_container.listen(runCollaborationModeProvider(thread),
                                         [self](const RunCollaborationMode *, const RunCollaborationMode &) {
                                             if (self)
                                                 self->rebuild();
                                         });
}

// Reads all state afresh instead of applying a difference, so callers need not say what changed.
void ComposerContextBar::rebuild()
{
    m_compact = width() < kCompactBelow;
    const ThemeData &theme = ThemeContextX::of(this);
    const bool agent = m_project && m_project->isAgent();
    // Makes a control when there is none or when its width class is out of date. Say the bar
    // shrinks to 500 with a wide control: m_goalCompact becomes true, the factory makes a compact
    // one, and setGoalControl() calls rebuild() again, which now finds a match and updates the
    // rest. Setting m_goalCompact first is what stops the nested call from asking the factory
    // again. The factory has to return a new widget each time, since the same one would skip that
    // nested call.
    if (m_goalFactory && agent && (!m_goal || m_goalCompact != m_compact)) {
        m_goalCompact = m_compact;
        setGoalControl(m_goalFactory(m_compact));
        return;
    }
    m_goalSlot->setVisible(agent && m_goal);

    m_attachments->setState(m_compact, contextBarText(m_container, "chat.input.attachment", "附件"), m_panelOpen);
    // Zero gives the plain label and an inactive button; a count of 3 fills the {count}
    // placeholder with 3 and highlights it. Skills work the same way.
    const int knowledgeBases = composer_rules::knowledgeBaseCount(m_project);
    m_knowledgeBases->setState(m_compact,
                               knowledgeBases == 0
                                   ? contextBarText(m_container, "chat.input.knowledge_base", "知识库")
                                   : i18n::tr(&m_container, QStringLiteral("chat.input.knowledge_base_count"),
                                              QStringLiteral("知识库 {count}"),
                                              {{QStringLiteral("count"), QString::number(knowledgeBases)}}),
                               knowledgeBases > 0);
    const int skills = composer_rules::skillCount(m_project);
    m_skills->setState(m_compact,
                       skills == 0 ? contextBarText(m_container, "chat.input.skill", "技能")
                                   : i18n::tr(&m_container, QStringLiteral("chat.input.skill_count"),
                                              QStringLiteral("技能 {count}"),
                                              {{QStringLiteral("count"), QString::number(skills)}}),
                       skills > 0);

    const RunReasoningEffort effort = m_container.read(effectiveReasoningEffortProvider);
    const bool thinkingOff = effort == RunReasoningEffort::disabled;
    m_reasoning->setIcon(AppIcons::icon(QStringLiteral("psychology"),
                                        thinkingOff ? theme.colorScheme.onSurfaceVariant : theme.colorScheme.primary,
                                        18));
    m_reasoning->setToolTip(contextBarText(m_container, "chat.input.reasoning_effort", "推理强度"));
    m_reasoning->setAccessibleName(m_reasoning->toolTip());
    for (QAction *entry : m_reasoning->menu()->actions()) {
        const QString name = entry->data().toString();
        entry->setText(name == QLatin1String("disabled")
                           ? contextBarText(m_container, "chat.input.reasoning_effort_disabled", "关闭推理")
                           : contextBarText(m_container, "chat.input.reasoning_effort_automatic", "自动推理"));
        // Checks exactly one of the two entries. With reasoning disabled, thinkingOff is true, so
        // the "disabled" entry compares true with true and the other false with true. Any other
        // effort checks "automatic".
        entry->setChecked((name == QLatin1String("disabled")) == thinkingOff);
    }

    m_collaborationMode->setVisible(agent);
    const QString thread = m_project ? m_project->threadId : QString();
    const ModeLook look = modeLook(m_container.read(runCollaborationModeProvider(thread)));
    m_collaborationMode->setIcon(
        AppIcons::icon(QString::fromLatin1(look.icon),
                       look.primary ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 18));
    m_collaborationMode->setToolTip(contextBarText(m_container, look.tooltipKey));
    m_collaborationMode->setAccessibleName(m_collaborationMode->toolTip());
    const QList<QAction *> modeEntries = m_collaborationMode->menu()->actions();
    // Has to keep the order in which buildCollaborationToggle() added the entries, as the loop
    // pairs them by index.
    const RunCollaborationMode modes[] = {RunCollaborationMode::execute, RunCollaborationMode::plan,
                                          RunCollaborationMode::review};
    for (int index = 0; index < modeEntries.size() && index < 3; ++index) {
        const ModeLook entryLook = modeLook(modes[index]);
        modeEntries.at(index)->setText(contextBarText(m_container, entryLook.labelKey, entryLook.fallback));
        modeEntries.at(index)->setIcon(
            AppIcons::icon(QString::fromLatin1(entryLook.icon), theme.colorScheme.onSurfaceVariant, 18));
    }

    const bool searching = m_container.read(webSearchConfigProvider).config.enabled;
    m_webSearch->setIcon(AppIcons::icon(QStringLiteral("travel_explore"),
                                        searching ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant,
                                        18));
    m_webSearch->setToolTip(contextBarText(m_container, "chat.input.web_search", "联网搜索"));
    m_webSearch->setAccessibleName(m_webSearch->toolTip());
    // Labels, sizes and visibility may have changed, so the row's layout is told to work out its
    // sizes again and the parent layout to ask for the bar's new size.
    m_row->invalidate();
    updateGeometry();
}
