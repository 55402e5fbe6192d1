/*
 * Draws the meeting page from provider state and sends clicks back to the providers. Login,
 * recording and list changes run renderRoot, which shows either a gate or the workspace; selection
 * and panel changes go straight to renderWorkspace. The workspace is built once, on the first pass
 * without a gate, and later passes update the same widgets in place. The page width decides
 * between a side list and a drawer, so resizeEvent settles that mode first and then renders again.
 * The drawer and its scrim are made and destroyed as a pair, outside the layouts.
 */
#include "features/meeting/ui/pages/meeting_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_required_widget.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/meeting/domain/models/meeting_errors.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/ui/widgets/meeting_blocked_recording_safety.h"
#include "features/meeting/ui/widgets/meeting_list_panel.h"
#include "features/meeting/ui/widgets/meeting_summary_panel.h"
#include "features/meeting/ui/widgets/recording_controls.h"
#include "features/meeting/ui/widgets/speaker_dialogs.h"
#include "features/meeting/ui/widgets/utterance_list.h"

#include <QtCore/QEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QString pageText(ProviderContainer &c, const QString &key, const QString &fallback)
{
    return i18n::tr(&c, key, fallback);
}

QFrame *pageDivider(QWidget *parent, bool vertical)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Closes the drawer on a press beside it.
class DrawerScrim final : public QWidget
{
public:
    // A plain callback stands in for a signal, because the class has no Q_OBJECT and so cannot
    // declare one.
    std::function<void()> onPress;
    using QWidget::QWidget;

protected:
    // The base handler is not called: it would ignore the event and let the press travel on to the
    // page underneath.
    void mousePressEvent(QMouseEvent *) override
    {
        if (onPress)
            onPress();
    }
};

} // namespace

// Searches the loaded list by id. With meetings a (status 1) and b (status 4), asking for b gives
// 4, while no id or an unknown id gives 1. That default stays below the 4 that renderWorkspace
// tests for, so an unknown meeting does not force the summary open.
int meetingStatusValueIn(ProviderContainer &container, const std::optional<QString> &meetingId)
{
    if (!meetingId)
        return 1;
    // Kept in a local because the pointer taken from it below is used throughout the loop.
    const AsyncValue<QList<MeetingInfo>> list = container.read(meetingListProvider);
    if (const QList<MeetingInfo> *meetings = list.valueOrNull()) {
        for (const MeetingInfo &meeting : *meetings) {
            if (meeting.id == *meetingId)
                return meeting.status.value();
        }
    }
    return 1;
}

// Sets up the root stack and the watches but builds no content; that is left to renderRoot, which
// the watches call.
MeetingPage::MeetingPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingPage());
    m_root = new QStackedLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // A first guess from the width before layout; resizeEvent works it out again once the page has
    // its real size.
    m_compact = AppLayoutConstraints::isCompact(width());
    m_watcher = std::make_unique<ProviderWatcher>(container, this);
    // These three can switch between gate and workspace, so they run renderRoot, which ends in
    // renderWorkspace when no gate is needed. The two after them change only what the workspace
    // shows.
    m_watcher->watch(isLoggedInProvider, [this](bool) { renderRoot(); });
    m_watcher->watch(recordingStateProvider, [this](const RecordingState &) { renderRoot(); });
    m_watcher->watch(meetingListProvider, [this](const auto &) { renderRoot(); });
    m_watcher->watch(selectedMeetingIdProvider, [this](const auto &) { renderWorkspace(); });
    m_watcher->watch(meetingUIProvider, [this](const auto &) { renderWorkspace(); });
}

// Defined here, where ProviderWatcher is a complete type; the header only forward declares it, and
// unique_ptr needs the full type to delete it.
MeetingPage::~MeetingPage() = default;

bool MeetingPage::isCompact() const
{
    return m_compact;
}

// Chooses what fills the page. A missing login comes first, then an access block derived from the
// list error, then the workspace. A workspace built earlier stays in the stack behind a gate, so
// its widgets are still there when the gate goes away.
void MeetingPage::renderRoot()
{
    const bool loggedIn = m_container.read(isLoggedInProvider);
    const bool idle = m_container.read(recordingStateProvider) == RecordingState::idle;
    std::optional<AccessBlock> block;
    if (loggedIn) {
        const AsyncValue<QList<MeetingInfo>> list = m_container.read(meetingListProvider);
        // An error left over while the list is loading again does not count, so a retry in
        // progress is not shown as a block.
        if (list.hasError() && !list.isLoading())
            block = meetingAccessBlockFromError(MeetingError(list.error()), m_container.read(activeSpaceIdProvider));
    }
    // The gate (login prompt or blocked view) is rebuilt only when what it shows changes.
    const bool gated = !loggedIn || block.has_value();
    if (m_gate) {
        m_root->removeWidget(m_gate);
        // Deletion waits for the event loop, so a handler running inside the gate can finish
        // before its widget disappears.
        m_gate->deleteLater();
        m_gate = nullptr;
    }
    if (gated) {
        QWidget *view = nullptr;
        if (!loggedIn) {
            view = new AuthRequiredWidget(
                m_container, pageText(m_container, QStringLiteral("meeting.list_title"), QStringLiteral("会议记录")),
                new QWidget);
        } else {
            // The refresh callback captures the container instead of the page and returns the
            // refresh task to the view that called it.
            ProviderContainer *container = &m_container;
            view = new PermissionBlockedView(
                *block, [container] { return container->notifier(meetingListProvider).refresh(); }, &m_container);
        }
        // While a recording is under way the gate is wrapped, because it covers the recording bar
        // at the bottom of the workspace.
        m_gate = idle ? view : new MeetingBlockedRecordingSafety(m_container, view);
        m_root->addWidget(m_gate);
        m_root->setCurrentWidget(m_gate);
        return;
    }
    // Built on first need, so a page that stays behind the gate never creates the lists,
    // transcript or recording bar.
    if (!m_workspace)
        buildWorkspace();
    m_root->setCurrentWidget(m_workspace);
    // Must follow setCurrentWidget, since renderWorkspace does nothing while another widget is
    // current.
    renderWorkspace();
}

// Builds one header with a list panel below it. It is called for the side list, the compact list
// and the drawer, so up to three panels exist at once; they are given the same container, and the
// name tells them apart.
QWidget *MeetingPage::buildListColumn(const QString &name, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(name);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *header = new QWidget(column);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 8, 8);
    auto *icon = new QLabel(header);
    icon->setPixmap(AppIcons::icon(QStringLiteral("mic"), theme.colorScheme.primary, 20).pixmap(20));
    row->addWidget(icon);
    auto *title =
        new QLabel(pageText(m_container, QStringLiteral("meeting.list_title"), QStringLiteral("会议记录")), header);
    // Ignoring the width hint lets the title shrink, so a long translation cannot push the buttons
    // out of a narrow column.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    row->addWidget(title, 1);
    auto *create = new QToolButton(header);
    create->setObjectName(MCPDebugKeys::meetingCreateButton());
    create->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.onSurface, 20));
    create->setToolTip(pageText(m_container, QStringLiteral("meeting.new"), QStringLiteral("新建会议")));
    create->setAutoRaise(true);
    connect(create, &QToolButton::clicked, this, &MeetingPage::showCreateDialog);
    row->addWidget(create);
    auto *refresh = new QToolButton(header);
    refresh->setObjectName(MCPDebugKeys::meetingRefreshListButton());
    refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSurface, 20));
    refresh->setToolTip(pageText(m_container, QStringLiteral("meeting.refresh_list"), QStringLiteral("刷新会议列表")));
    refresh->setAutoRaise(true);
    // A click handler cannot await the refresh, so the task is started and left to run by itself.
    connect(refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(meetingListProvider).refresh()); });
    row->addWidget(refresh);
    layout->addWidget(header);
    layout->addWidget(pageDivider(column, false));
    // The stretch gives the panel the height left over by the header and divider.
    layout->addWidget(new MeetingListPanel(m_container, column), 1);
    return column;
}

// Lays out the side list, a divider and the detail area from left to right. The detail area is a
// stack of three: empty state, compact list and meeting detail, of which renderWorkspace shows
// one.
void MeetingPage::buildWorkspace()
{
    m_workspace = new QWidget(this);
    m_workspace->setObjectName(MCPDebugKeys::meetingWorkspace());
    auto *body = new QHBoxLayout(m_workspace);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_sideList = buildListColumn(QStringLiteral("meeting_side_list"), m_workspace);
    body->addWidget(m_sideList);
    m_sideDivider = pageDivider(m_workspace, true);
    body->addWidget(m_sideDivider);
    auto *detailArea = new QWidget(m_workspace);
    // Has to exist before the build steps below, because each of them adds its page to this stack.
    m_detailStack = new QStackedLayout(detailArea);
    body->addWidget(detailArea, 1);

    buildEmptyState(detailArea);

    m_compactList = buildListColumn(QStringLiteral("meeting_compact_list"), detailArea);
    m_detailStack->addWidget(m_compactList);

    buildDetail(detailArea);
    m_root->addWidget(m_workspace);
}

// Builds the page shown on wide layouts when no meeting is selected: an icon, a hint and a create
// button.
void MeetingPage::buildEmptyState(QWidget *detailArea)
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_emptyState = new QWidget(detailArea);
    m_emptyState->setObjectName(MCPDebugKeys::meetingEmptyState());
    auto *emptyOuter = new QVBoxLayout(m_emptyState);
    auto *empty = new QWidget(m_emptyState);
    empty->setMaximumWidth(420);
    auto *emptyColumn = new QVBoxLayout(empty);
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(AppIcons::icon(QStringLiteral("mic_off"), theme.colorScheme.onSurfaceVariant, 64).pixmap(64));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(
        pageText(m_container, QStringLiteral("meeting.select_hint"), QStringLiteral("选择一个会议或创建新会议")),
        empty);
    hint->setObjectName(MCPDebugKeys::meetingSelectHint());
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    // A wrapping label asks for little width; the hint may use most of the 420.
    hint->setMinimumWidth(300);
    emptyColumn->addWidget(hint);
    auto *createEmpty =
        new QPushButton(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.onPrimary, 18),
                        pageText(m_container, QStringLiteral("meeting.new"), QStringLiteral("新建会议")), empty);
    createEmpty->setObjectName(MCPDebugKeys::meetingCreateEmptyButton());
    createEmpty->setProperty("variant", QStringLiteral("filled"));
    connect(createEmpty, &QPushButton::clicked, this, &MeetingPage::showCreateDialog);
    emptyColumn->addWidget(createEmpty, 0, Qt::AlignHCenter);
    // Equal stretches above and below keep the block centred vertically.
    emptyOuter->addStretch();
    emptyOuter->addWidget(empty, 0, Qt::AlignHCenter);
    emptyOuter->addStretch();
    m_detailStack->addWidget(m_emptyState);
}

// Builds the header, transcript slot and summary slot from top to bottom. Texts and icons that
// depend on state are left to renderWorkspace, as are the summary panel and the recording bar,
// which need a selected meeting.
void MeetingPage::buildDetail(QWidget *detailArea)
{
    m_detail = new QWidget(detailArea);
    m_detail->setObjectName(MCPDebugKeys::meetingDetail());
    auto *column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(m_detail);
    header->setObjectName(MCPDebugKeys::meetingDetailHeader());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 6, 8, 6);
    m_listToggle = new QToolButton(header);
    m_listToggle->setObjectName(MCPDebugKeys::meetingToggleListButton());
    m_listToggle->setAutoRaise(true);
    // The mode is read at click time, so this one connection serves both layouts: compact opens
    // the drawer, wide flips the stored showList flag.
    connect(m_listToggle, &QToolButton::clicked, this, [this] {
        if (m_compact)
            openDrawer();
        else
            m_container.notifier(meetingUIProvider).toggleList();
    });
    row->addWidget(m_listToggle);
    m_recordingDot = new QLabel(header);
    m_recordingDot->setObjectName(MCPDebugKeys::meetingRecordingDot());
    // Together with the 4px radius set in renderWorkspace, an 8 by 8 label is drawn as a circle.
    m_recordingDot->setFixedSize(8, 8);
    row->addWidget(m_recordingDot);
    m_title = new QLabel(header);
    m_title->setObjectName(MCPDebugKeys::meetingDetailTitle());
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    row->addWidget(m_title, 1);
    m_speakers = new QToolButton(header);
    m_speakers->setObjectName(MCPDebugKeys::meetingSpeakerManageButton());
    m_speakers->setAutoRaise(true);
    // The id is read on each click, since this button outlives any one selection. Nothing opens
    // when the selection is gone.
    connect(m_speakers, &QToolButton::clicked, this, [this] {
        if (const std::optional<QString> id = m_container.read(selectedMeetingIdProvider))
            SpeakerManagementDialog::open(this, m_container, *id);
    });
    row->addWidget(m_speakers);
    m_summaryToggle = new QToolButton(header);
    m_summaryToggle->setObjectName(MCPDebugKeys::meetingToggleSummaryButton());
    m_summaryToggle->setAutoRaise(true);
    connect(m_summaryToggle, &QToolButton::clicked, this,
            [this] { m_container.notifier(meetingUIProvider).toggleSummary(); });
    row->addWidget(m_summaryToggle);
    column->addWidget(header);
    column->addWidget(pageDivider(m_detail, false));
    m_transcriptSlot = new QWidget(m_detail);
    m_transcriptSlot->setObjectName(MCPDebugKeys::meetingTranscriptSlot());
    auto *transcriptLayout = new QVBoxLayout(m_transcriptSlot);
    transcriptLayout->setContentsMargins(0, 0, 0, 0);
    // The list gets the container and no meeting id, so it does not have to be replaced when the
    // selection changes.
    transcriptLayout->addWidget(new UtteranceList(m_container, m_transcriptSlot));
    column->addWidget(m_transcriptSlot, 1);
    m_summarySlot = new QWidget(m_detail);
    auto *summaryLayout = new QVBoxLayout(m_summarySlot);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    // Added without stretch: the transcript takes the spare height, and the empty slot waits for
    // its panel.
    column->addWidget(m_summarySlot);
    m_detailStack->addWidget(m_detail);
}

// Brings the whole workspace in line with the providers and the current width. It can be called
// repeatedly and at any time, as it reads its state afresh and creates the summary panel and
// controls only when they are missing.
void MeetingPage::renderWorkspace()
{
    // Resize and change events can arrive before the workspace exists or while a gate covers it.
    // Testing m_workspace first also keeps m_root from being used before the constructor has set
    // it.
    if (!m_workspace || m_root->currentWidget() != m_workspace)
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    const MeetingUIState ui = m_container.read(meetingUIProvider);
    const std::optional<QString> selected = m_container.read(selectedMeetingIdProvider);
    const int status = meetingStatusValueIn(m_container, selected);
    // From status 4 on the summary is shown whatever the user's flag says, which is why its toggle
    // is hidden further down.
    const bool summaryVisible = ui.showSummary || status >= 4;

    m_sideList->setVisible(ui.showList && !m_compact);
    // isVisibleTo asks whether the list would show inside the workspace. Plain isVisible would be
    // false while the page itself is hidden and would drop the divider too.
    m_sideDivider->setVisible(m_sideList->isVisibleTo(m_workspace));
    m_sideList->setFixedWidth(int(AppLayoutConstraints::listSidePanelWidth(width())));
    // Without a selection the compact list fills the page itself, so a drawer over it would be a
    // duplicate. The summary panel and controls keep their last meeting until another selection
    // arrives.
    if (!selected) {
        closeDrawer();
        m_detailStack->setCurrentWidget(m_compact ? m_compactList : m_emptyState);
        return;
    }
    m_detailStack->setCurrentWidget(m_detail);

    m_listToggle->setIcon(AppIcons::icon(ui.showList ? QStringLiteral("menu_open") : QStringLiteral("menu"),
                                         theme.colorScheme.onSurface, 20));
    m_listToggle->setToolTip(
        m_compact     ? pageText(m_container, QStringLiteral("meeting.open_list"), QStringLiteral("打开会议列表"))
        : ui.showList ? pageText(m_container, QStringLiteral("meeting.hide_list"), QStringLiteral("隐藏列表"))
                      : pageText(m_container, QStringLiteral("meeting.show_list"), QStringLiteral("显示列表")));
    const RecordingState recording = m_container.read(recordingStateProvider);
    m_recordingDot->setVisible(recording != RecordingState::idle);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    // The error colour marks active recording; the other states that are not idle share the
    // warning colour.
    m_recordingDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;")
            .arg((recording == RecordingState::recording ? visual.error : visual.warning).name()));
    // The default title stays when the list is not loaded or does not contain the selected id.
    QString title = pageText(m_container, QStringLiteral("meeting.default_title"), QStringLiteral("会议"));
    const AsyncValue<QList<MeetingInfo>> list = m_container.read(meetingListProvider);
    if (const QList<MeetingInfo> *meetings = list.valueOrNull()) {
        for (const MeetingInfo &meeting : *meetings) {
            if (meeting.id == *selected) {
                title = meeting.title;
                break;
            }
        }
    }
    m_title->setText(title);
    m_speakers->setIcon(AppIcons::icon(QStringLiteral("people_outline"), theme.colorScheme.onSurface, 20));
    m_speakers->setToolTip(pageText(m_container, QStringLiteral("meeting.speaker_mgmt"), QStringLiteral("说话人管理")));
    m_summaryToggle->setVisible(status < 4);
    m_summaryToggle->setIcon(
        AppIcons::icon(ui.showSummary ? QStringLiteral("summarize") : QStringLiteral("summarize_outlined"),
                       theme.colorScheme.onSurface, 20));
    m_summaryToggle->setToolTip(
        ui.showSummary ? pageText(m_container, QStringLiteral("meeting.hide_summary"), QStringLiteral("隐藏纪要"))
                       : pageText(m_container, QStringLiteral("meeting.show_summary"), QStringLiteral("显示纪要")));

    // Each meeting gets a summary panel of its own.
    const QString summaryKey = QStringLiteral("summary_") + *selected;
    // The key stored on the panel tells which meeting it was made for. Going from a to b finds
    // "summary_a" where "summary_b" is wanted and drops the panel; hiding and showing it for one
    // meeting keeps the same panel and its state.
    if (m_summaryPanel && m_summaryPanel->property("summaryKey").toString() != summaryKey) {
        delete m_summaryPanel;
        m_summaryPanel = nullptr;
    }
    if (summaryVisible && !m_summaryPanel) {
        // autoGenerateSummary is handed over at construction, so a later change of the flag does
        // not reach an existing panel through this code.
        m_summaryPanel = new MeetingSummaryPanel(m_container, ui.autoGenerateSummary, m_summarySlot);
        m_summaryPanel->setProperty("summaryKey", summaryKey);
        m_summarySlot->layout()->addWidget(m_summaryPanel);
    }
    if (m_summaryPanel) {
        m_summaryPanel->setVisible(summaryVisible);
        // The height follows the window, not the page, and is set again on each render, including
        // those from a resize.
        m_summaryPanel->setFixedHeight(meetingSummaryPanelHeight(window()->height()));
    }

    // The recording bar is created once, on the first selection, and lands below the summary slot
    // because it is appended last. Later selections only retarget it through setMeeting.
    if (!m_controls) {
        ProviderContainer *container = &m_container;
        m_controls = new RecordingControls(m_container, *selected, status, m_detail);
        connect(m_controls, &RecordingControls::summaryRequested, this,
                [container] { container->notifier(meetingUIProvider).requestSummary(); });
        m_detail->layout()->addWidget(m_controls);
    } else {
        m_controls->setMeeting(*selected, status);
    }
    if (m_drawer && !m_compact)
        closeDrawer();
}

// Shows the list over the page. It needs compact mode and a selection, because in the other cases
// a list is already part of the layout or can be toggled there.
void MeetingPage::openDrawer()
{
    if (!m_compact || !m_container.read(selectedMeetingIdProvider))
        return;
    if (!m_drawer) {
        auto *scrim = new DrawerScrim(this);
        scrim->setObjectName(MCPDebugKeys::meetingDrawerScrim());
        scrim->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 80);"));
        // A plain widget does not paint a stylesheet background without this attribute, and the
        // dimming would be missing.
        scrim->setAttribute(Qt::WA_StyledBackground);
        scrim->onPress = [this] { closeDrawer(); };
        m_scrim = scrim;
        m_drawer = buildListColumn(QStringLiteral("meeting_drawer"), this);
        m_drawer->setAttribute(Qt::WA_StyledBackground);
        m_drawer->setAutoFillBackground(true);
    }
    placeDrawer();
    // Children added to a visible parent start hidden, so both need show. The drawer is raised
    // after the scrim, or the scrim would cover it and take its presses.
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
}

// Destroys both widgets instead of hiding them, so the next opening builds a new column. Clearing
// the pointers matters, as m_drawer being null is what marks the drawer as closed.
void MeetingPage::closeDrawer()
{
    if (!m_drawer)
        return;
    delete m_drawer;
    delete m_scrim;
    m_drawer = nullptr;
    m_scrim = nullptr;
}

// Neither widget belongs to a layout, so their geometry has to be set by hand on opening and after
// each resize.
void MeetingPage::placeDrawer()
{
    if (!m_drawer)
        return;
    m_scrim->setGeometry(rect());
    // At most 304 wide, and 85% of the page when that is less: a 320 page gives 272, a 400 page
    // would give 340 and is held to 304. The rest of the scrim stays free to press.
    m_drawer->setGeometry(0, 0, std::min(304, int(width() * 0.85)), height());
}

void MeetingPage::showCreateDialog()
{
    MeetingCreateDialog::open(this, m_container);
}

// Updates the mode before rendering, since renderWorkspace relies on m_compact. It renders even
// when the mode stays the same, because the side list width and summary height follow the size.
void MeetingPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    if (compact != m_compact) {
        m_compact = compact;
        if (!compact)
            closeDrawer();
    }
    placeDrawer();
    renderWorkspace();
}

// Icon colours and translated texts are set in renderWorkspace, so a new palette or language needs
// another pass.
void MeetingPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        renderWorkspace();
}
