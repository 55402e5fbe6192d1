/*
 * Builds the page that shows the state of the LAN channel and its peers: a scrolling header with
 * status, tiles, search and panels, above a stack that holds either a host for swapped-in content
 * or the paged peer list. User actions change a few fields (view, filter text, page tokens), then
 * call syncQueries() and scheduleRender(); provider changes just ask for a render. syncQueries()
 * turns those fields into page queries with one subscription each, and mergedPages() reads the
 * same queries back in order. Dialog answers and service calls can arrive after the page is gone,
 * so they hold it through a QPointer and test it before use.
 */
#include "features/lan_sharing/ui/pages/peers/lan_peers_page.h"
#include "core/async/outcome.h"
#include "core/debug/keys/lan_sharing.h"
#include "features/lan_sharing/ui/widgets/compute/compute_status_panel.h"
#include "features/lan_sharing/ui/widgets/p2p/p2p_status_panel.h"
#include "features/lan_sharing/ui/widgets/p2p/space_capability_policy_panel.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "features/lan_sharing/presentation/providers/peer_search_provider.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_list_page.h"
#include "features/lan_sharing/ui/pages/local_shares/local_shares_page.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_dialogs.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page_parts.h"
#include "features/lan_sharing/ui/pages/remote_browser/remote_browser_page.h"
#include "features/lan_sharing/ui/pages/topology/lan_topology_page.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"
#include "features/lan_sharing/ui/widgets/lan_setup_prompt.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Icon, a live text and a control at the end: the error and loaded rows.
QWidget *statusRow(QWidget *parent, QLabel *&icon, QLabel *&label, QWidget *trailing)
{
    // The icon and label come back through the reference parameters, so the caller's members are
    // set once this returns. The trailing control may be created without a parent, since it is
    // moved under the row here. Stretch 1 on the label gives the wrapped text all the width that
    // the icon and the control leave.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    icon = new QLabel(row);
    icon->setFixedSize(20, 20);
    layout->addWidget(icon);
    label = new QLabel(row);
    // The loading label and both rows made here carry this same object name, so a lookup by name
    // can match several labels. Code in the page tells them apart by the member pointers.
    label->setObjectName(MCPDebugKeys::lanStatus());
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    trailing->setParent(row);
    layout->addWidget(trailing);
    return row;
}

} // namespace

// ---- page ----

LanPeersPage::LanPeersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanPeersPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar(column);

    m_header = new QScrollArea(this);
    m_header->setObjectName(MCPDebugKeys::lanPeersHeader());
    m_header->setWidgetResizable(true);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Maximum makes the size hint the upper limit of the header's height, so spare room goes to
    // m_lower, which is added with stretch 1. When the header gets less than its content needs,
    // the content scrolls vertically.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *headerContent = new QWidget;
    headerContent->setObjectName(MCPDebugKeys::lanPeersHeaderContent());
    auto *headerColumn = new QVBoxLayout(headerContent);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    // The scroll area takes ownership of the content here. The status bar, overview and search bar
    // are created without a parent and come under headerContent when they are added to its column,
    // so each must be added right after it is built.
    m_header->setWidget(headerContent);
    buildStatusBar();
    headerColumn->addWidget(m_statusBar);
    buildOverview();
    headerColumn->addWidget(m_overview);
    // Panels of the space policy, compute and P2P go into these slots.
    m_policySlot = new QWidget(headerContent);
    m_policySlot->setObjectName(MCPDebugKeys::lanSpacePolicySlot());
    headerColumn->addWidget(m_policySlot);
    buildSearchBar();
    headerColumn->addWidget(m_searchBar);
    m_computeSlot = new QWidget(headerContent);
    m_computeSlot->setObjectName(MCPDebugKeys::lanComputePanelSlot());
    headerColumn->addWidget(m_computeSlot);
    m_p2pSlot = new QWidget(headerContent);
    m_p2pSlot->setObjectName(MCPDebugKeys::lanP2pPanelSlot());
    headerColumn->addWidget(m_p2pSlot);
    // A QVBoxLayout made with a widget as its parent installs itself there, which is why the
    // pointer is not kept and layout() finds it afterwards. This has to come before the panels are
    // added below, or layout() would be null.
    for (QWidget *slot : {m_policySlot, m_computeSlot, m_p2pSlot}) {
        new QVBoxLayout(slot);
        slot->layout()->setContentsMargins(0, 0, 0, 0);
    }
    auto *policy = new SpaceCapabilityPolicyPanel(m_container, m_policySlot);
    // Replaces the zero margins just set, for this slot alone; the compute and P2P panels stay
    // flush with the header's edges.
    static_cast<QVBoxLayout *>(m_policySlot->layout())->setContentsMargins(16, 4, 16, 4);
    m_policySlot->layout()->addWidget(policy);
    m_computeSlot->layout()->addWidget(new ComputeStatusPanel(m_container, m_computeSlot));
    m_p2pSlot->layout()->addWidget(new P2PStatusPanel(m_container, m_p2pSlot));
    column->addWidget(m_header);

    m_lower = new QStackedWidget(this);
    // The first widget added to a QStackedWidget becomes its current one, so the host shows until
    // the stack is switched to the list section.
    m_lowerHost = new QWidget;
    m_lowerHost->setObjectName(MCPDebugKeys::lanPeersLower());
    new QVBoxLayout(m_lowerHost);
    m_lowerHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_lower->addWidget(m_lowerHost);
    buildListSection();
    m_lower->addWidget(m_listSection);
    column->addWidget(m_lower, 1);

    // Needs every build step above to be done, because it dereferences the widgets they create
    // without null checks. The first render() comes after the watches are set up and is called
    // directly, not scheduled, so the page is filled before the constructor returns.
    applyTheme();
    m_watcher.watch(lanShareConfigProvider, [this](const AsyncValue<LanGlobalConfig> &) { scheduleRender(); });
    m_watcher.watch(lanPeersProvider, [this](const AsyncValue<QList<LanPeerInfo>> &) { scheduleRender(); });
    m_watcher.watch(peerSearchProvider, [this](const PeerSearchState &) { scheduleRender(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { scheduleRender(); });
    render();
}

LanPeersPage::~LanPeersPage()
{
    // The page listeners capture this. Dropping them in the destructor body, while all members
    // still exist, means no callback can reach a half-destroyed page, whatever order the members
    // are declared in.
    m_querySubscriptions.clear();
}

QString LanPeersPage::t(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

void LanPeersPage::buildAppBar(QVBoxLayout *column)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::lanPeersAppBar());
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(2);
    // The title takes the spare width and is cut with an ellipsis when the five buttons leave too
    // little. Its text, like the icons and tooltips of the buttons, is set in applyTheme().
    m_title = new ElidedLabel(bar);
    m_title->setObjectName(MCPDebugKeys::lanPeersTitle());
    row->addWidget(m_title, 1);
    m_searchButton = lanAppBarButton(QStringLiteral("lan_search_toggle"), bar);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { setSearchShown(!m_showSearch); });
    m_topologyButton = lanAppBarButton(MCPDebugKeys::lanTopologyOpenPage(), bar);
    connect(m_topologyButton, &QToolButton::clicked, this, [this] { openTopologyPage(); });
    m_sharesButton = lanAppBarButton(QStringLiteral("lan_manage_shares"), bar);
    connect(m_sharesButton, &QToolButton::clicked, this,
            [this] { Navigator::pushFrom(this, new LocalSharesPage(m_container)); });
    m_accessButton = lanAppBarButton(QStringLiteral("lan-access-control-manage"), bar);
    connect(m_accessButton, &QToolButton::clicked, this,
            [this] { Navigator::pushFrom(this, new PeerAccessControlListPage(m_container)); });
    m_refreshButton = lanAppBarButton(QStringLiteral("lan_refresh"), bar);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { refreshPeers(); });
    for (QToolButton *button : {m_searchButton, m_topologyButton, m_sharesButton, m_accessButton, m_refreshButton})
        row->addWidget(button);
    column->addWidget(bar);
}

void LanPeersPage::buildStatusBar()
{
    m_statusBar = new QFrame;
    m_statusBar->setObjectName(MCPDebugKeys::lanStatusBar());
    auto *column = new QVBoxLayout(m_statusBar);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    // Loading, error and loaded are three separate widgets in one column, all built once here. A
    // change of state can therefore show one and hide the others without rebuilding the bar.
    m_statusLoading = new QWidget(m_statusBar);
    auto *loading = new QVBoxLayout(m_statusLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    m_statusLoadingLabel = new QLabel(m_statusLoading);
    m_statusLoadingLabel->setObjectName(MCPDebugKeys::lanStatus());
    loading->addWidget(m_statusLoadingLabel);
    auto *progress = new QProgressBar(m_statusLoading);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage, as the length of
    // the load is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(3);
    loading->addWidget(progress);
    column->addWidget(m_statusLoading);

    m_statusRetry = new QPushButton;
    m_statusRetry->setObjectName(MCPDebugKeys::lanStatusRetry());
    m_statusRetry->setProperty("variant", QStringLiteral("text"));
    connect(m_statusRetry, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(lanShareConfigProvider).refresh()); });
    m_statusError = statusRow(m_statusBar, m_statusErrorIcon, m_statusErrorLabel, m_statusRetry);
    column->addWidget(m_statusError);

    m_switch = new QCheckBox;
    m_switch->setObjectName(MCPDebugKeys::lanChannelSwitch());
    // clicked fires for the user's own clicks but not for setChecked(), unlike toggled. Code that
    // sets the switch to match the config therefore does not come back into onSwitchMoved() and
    // start another change.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool value) { onSwitchMoved(value); });
    m_statusLoaded = statusRow(m_statusBar, m_statusIcon, m_statusLabel, m_switch);
    column->addWidget(m_statusLoaded);

    // onSetupAction() takes an int, so the enum value is converted here and cast back there; both
    // ends must keep using LanSetupPromptAction.
    m_setupPrompt = new LanSetupPrompt(
        &m_container, [this](LanSetupPromptAction action) { return onSetupAction(int(action)); }, m_statusBar);
    column->addWidget(m_setupPrompt);
}

void LanPeersPage::buildOverview()
{
    m_overview = new QFrame;
    m_overview->setObjectName(MCPDebugKeys::lanCapabilityOverview());
    auto *wrap = new WrapLayout(m_overview, 10, 10);
    wrap->setContentsMargins(16, 12, 16, 12);
    for (const lan_peers_page_parts::TileDefinition &tileDef : lan_peers_page_parts::kTiles) {
        auto *tile = new LanCapabilityMetric(QString::fromLatin1(tileDef.icon), m_overview);
        tile->setObjectName(QString::fromLatin1(tileDef.key));
        // Copied into a local so that the lambda captures this tile's view by value. The tiles
        // enter m_tiles in the order of kTiles, so the same index finds a tile and its definition.
        const LanPeerView view = tileDef.view;
        connect(tile, &QAbstractButton::clicked, this, [this, view] { selectPeerView(view); });
        wrap->addWidget(tile);
        m_tiles << tile;
    }
}

void LanPeersPage::buildSearchBar()
{
    m_searchBar = new QFrame;
    m_searchBar->setObjectName(MCPDebugKeys::lanSearchBar());
    auto *column = new QVBoxLayout(m_searchBar);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(6);
    auto *modes = new QWidget(m_searchBar);
    auto *wrap = new WrapLayout(modes, 8, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_searchModeLabel = new QLabel(modes);
    wrap->addWidget(m_searchModeLabel);
    m_searchLocal = new QPushButton(modes);
    m_searchLocal->setObjectName(MCPDebugKeys::lanSearchModeLocal());
    m_searchNetwork = new QPushButton(modes);
    m_searchNetwork->setObjectName(MCPDebugKeys::lanSearchModeNetwork());
    for (QPushButton *chip : {m_searchLocal, m_searchNetwork}) {
        chip->setCheckable(true);
        chip->setProperty("variant", QStringLiteral("outlined"));
        wrap->addWidget(chip);
    }
    connect(m_searchLocal, &QPushButton::clicked, this,
            [this] { m_container.notifier(peerSearchProvider).setMode(PeerSearchMode::local); });
    connect(m_searchNetwork, &QPushButton::clicked, this,
            [this] { m_container.notifier(peerSearchProvider).setMode(PeerSearchMode::network); });
    m_searchHint = new QLabel(modes);
    m_searchHint->setObjectName(MCPDebugKeys::lanSearchNetworkHint());
    m_searchHint->setFixedSize(16, 16);
    wrap->addWidget(m_searchHint);
    column->addWidget(modes);

    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(MCPDebugKeys::lanSearchField());
    m_searchLeading = addDecorativeIcon(m_searchField, QIcon());
    // Starts with an empty icon; applyTheme() supplies the coloured one and the tooltip. The
    // action shows only while the field has text, which the textChanged handler below keeps up to
    // date.
    m_searchClear = m_searchField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_searchClear->setObjectName(MCPDebugKeys::lanSearchClear());
    m_searchClear->setVisible(false);
    // Clearing the field hides this action through textChanged but does not touch the search
    // itself, so the provider has to be cleared as well or its old results would stay.
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_searchField->clear();
        m_container.notifier(peerSearchProvider).clear();
    });
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchClear->setVisible(!text.isEmpty()); });
    // A search starts on Enter, not while typing. The text goes to the provider as it stands in
    // the field.
    connect(m_searchField, &QLineEdit::returnPressed, this,
            [this] { fireAndForget(m_container.notifier(peerSearchProvider).search(m_searchField->text())); });
    column->addWidget(m_searchField);

    m_searchMessage = new QLabel(m_searchBar);
    m_searchMessage->setObjectName(MCPDebugKeys::lanSearchMessage());
    m_searchMessage->setWordWrap(true);
    // Plain text keeps the label from reading markup into a message: something like <b> appears as
    // typed characters.
    m_searchMessage->setTextFormat(Qt::PlainText);
    column->addWidget(m_searchMessage);
    m_searchBar->hide();
}

void LanPeersPage::buildListSection()
{
    m_listSection = new QWidget;
    m_listSection->setObjectName(MCPDebugKeys::lanPeerList());
    auto *column = new QVBoxLayout(m_listSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_filterStrip = new QFrame(m_listSection);
    m_filterStrip->setObjectName(MCPDebugKeys::lanPeerFilter());
    auto *strip = new QGridLayout(m_filterStrip);
    strip->setContentsMargins(12, 6, 12, 6);
    auto *title = new QWidget(m_filterStrip);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    m_filterIcon = new QLabel(title);
    m_filterIcon->setFixedSize(16, 16);
    titleRow->addWidget(m_filterIcon);
    m_filterTitle = new ElidedLabel(title);
    m_filterTitle->setObjectName(MCPDebugKeys::lanPeerFilterTitle());
    titleRow->addWidget(m_filterTitle);
    m_filterCount = new QLabel(title);
    m_filterCount->setObjectName(MCPDebugKeys::lanPeerFilterCount());
    titleRow->addWidget(m_filterCount);
    titleRow->addStretch();
    strip->addWidget(title, 0, 0);
    m_filterField = new QLineEdit(m_filterStrip);
    m_filterField->setObjectName(MCPDebugKeys::lanPeerLocalSearch());
    m_filterField->setClearButtonEnabled(true);
    // The action is not kept in a member. applyTheme() finds it among the field's children by this
    // name and uses the result without a null check, so the name here and the lookup there must
    // change together.
    addDecorativeIcon(m_filterField, QIcon())->setObjectName(MCPDebugKeys::lanFilterIcon());
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) { onFilterChanged(text); });
    strip->addWidget(m_filterField, 0, 1);
    column->addWidget(m_filterStrip);

    m_queryBodyHost = new QWidget(m_listSection);
    m_queryBodyHost->setObjectName(MCPDebugKeys::lanPeerQueryBody());
    new QVBoxLayout(m_queryBodyHost);
    m_queryBodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_queryBodyHost, 1);

    m_summary = new QFrame(m_listSection);
    m_summary->setObjectName(MCPDebugKeys::lanPeerSummary());
    auto *wrap = new WrapLayout(m_summary, 12, 4);
    wrap->setContentsMargins(16, 8, 16, 8);
    column->addWidget(m_summary);
}

// ---- state ----

void LanPeersPage::selectPeerView(LanPeerView view)
{
    m_view = view;
    // Tokens belong to the results of the view just left, so they go before syncQueries() builds
    // queries for the new one.
    resetPeerPagination();
    {
        // Without the blocker, clear() would emit textChanged and run onFilterChanged(), which
        // would sync and schedule a render in the middle of this switch. The block ends with the
        // inner scope, so later typing is heard again.
        const QSignalBlocker block(m_filterField);
        m_filterField->clear();
    }
    // The blocked signal would have updated this copy of the text, so it is cleared by hand. After
    // a filter of "abc", skipping this would leave the field empty while the queries still
    // filtered by "abc".
    m_filterText.clear();
    syncQueries();
    scheduleRender();
}

void LanPeersPage::setSearchShown(bool shown)
{
    // Asking for the state already in place does nothing, so a repeated hide does not clear the
    // provider again and a repeated show does not move the focus.
    if (shown == m_showSearch)
        return;
    m_showSearch = shown;
    // Hiding the bar also drops the typed text and the provider's search state, so the next
    // opening starts from nothing.
    if (!shown) {
        m_searchField->clear();
        m_container.notifier(peerSearchProvider).clear();
    }
    // Rendered at once instead of scheduled, so the page reflects the new state before the field
    // is given the focus.
    render();
    if (shown)
        m_searchField->setFocus();
}

void LanPeersPage::refreshPeers()
{
    fireAndForget(m_container.notifier(lanShareConfigProvider).refresh());
    fireAndForget(m_container.notifier(lanPeersProvider).refresh());
    // Unlike the two refresh() calls above, these providers are only marked stale. The query
    // provider is named without a query, which covers the whole family of pages, where
    // retryLastPage() names a single one. m_pageTokens is left alone, so pages already opened with
    // load-more stay part of the list.
    m_container.invalidate(lanNetworkStatusProvider);
    m_container.invalidate(lanPeerQueryProvider);
}

void LanPeersPage::resetPeerPagination()
{
    // The list starts with one default token, which stands for the first page; loadMore() adds to
    // it from there. It is never left empty by a reset, so an active list still has a first page
    // to ask for.
    m_pageTokens = QStringList{QString()};
}

void LanPeersPage::onFilterChanged(const QString &text)
{
    m_filterText = text;
    // The old tokens continue a result set filtered by the previous text, so paging starts over
    // with each change of the field, including a single typed character.
    resetPeerPagination();
    syncQueries();
    scheduleRender();
}

void LanPeersPage::loadMore()
{
    const PeerPagedResult merged = mergedPages();
    // The token comes from the merged result of the pages held now, so it continues after the last
    // of them. If the append leaves the list as it was, the queries come out equal and
    // syncQueries() returns early, so nothing is requested twice.
    appendPeerPageToken(m_pageTokens, merged.nextPageToken);
    syncQueries();
    scheduleRender();
}

void LanPeersPage::retryCurrentPages()
{
    // Marks each page of the current list stale but keeps the queries and their subscriptions, so
    // the results arrive through the listeners already in place.
    for (const LanPeerQuery &query : m_queries)
        m_container.invalidate(lanPeerQueryProvider(query));
}

void LanPeersPage::retryLastPage()
{
    // The last query is the page added most recently. Retrying it alone leaves the earlier pages
    // as they are, so rows already loaded need not be fetched again.
    if (!m_queries.isEmpty())
        m_container.invalidate(lanPeerQueryProvider(m_queries.last()));
}

bool LanPeersPage::pagedListActive() const
{
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    // A config without a value does not rule the list out; only one that is present and says
    // disabled does.
    if (config.valueOrNull() && !config.valueOrNull()->enabled)
        return false;
    const AsyncValue<QList<LanPeerInfo>> peers = m_container.read(lanPeersProvider);
    // The loading and error states are tested before the value, so a peer list that still carries
    // an older value while it reloads counts as inactive too.
    if (peers.isLoading() || peers.hasError() || !peers.valueOrNull())
        return false;
    return !peers.valueOrNull()->isEmpty();
}

void LanPeersPage::syncQueries()
{
    // Stays empty when the list is inactive, which releases all page subscriptions below. The
    // scope key and tokens are kept in that case, so the same pages are asked for when the list
    // comes back with the same space, view and filter.
    QList<LanPeerQuery> queries;
    if (pagedListActive()) {
        const QString space = m_container.read(activeSpaceIdProvider);
        const QString scope = buildPeerQueryScopeKey(space, m_view, m_filterText);
        // Changing the view or filter resets the tokens at the source, but a change of the active
        // space does not, so it is caught here through the key. This must happen before
        // peerPageQueries() uses the tokens, or the new space would be paged with tokens from the
        // old one.
        if (scope != m_queryScopeKey) {
            m_queryScopeKey = scope;
            resetPeerPagination();
        }
        queries = peerPageQueries(space, m_view, m_filterText, m_pageTokens);
    }
    // Equal queries keep their subscriptions, which makes it cheap to call this when nothing
    // relevant may have changed.
    if (queries == m_queries)
        return;
    // Listen to the new pages before letting go of the old, so pages kept in
    // both stay cached.
    std::vector<Subscription> next;
    for (const LanPeerQuery &query : queries)
        next.push_back(m_container.listen(lanPeerQueryProvider(query),
                                          [this](const AsyncValue<LanPeerQueryResult> *,
                                                 const AsyncValue<LanPeerQueryResult> &) { scheduleRender(); }));
    // After the swap, next holds the old subscriptions, and clearing it last releases them once
    // m_queries is already up to date. Going from pages A, B to A, B, C, pages A and B briefly
    // have two listeners each and never drop to none.
    m_querySubscriptions.swap(next);
    m_queries = queries;
    next.clear();
}

PeerPagedResult LanPeersPage::mergedPages() const
{
    // Pages are read in query order, and those still loading or failed are passed along as they
    // are, so the merge can report them. Without queries it gets an empty list.
    QList<AsyncValue<LanPeerQueryResult>> pages;
    for (const LanPeerQuery &query : m_queries)
        pages << m_container.read(lanPeerQueryProvider(query));
    return mergePeerPages(pages);
}

// ---- channel ----

void LanPeersPage::onSwitchMoved(bool value)
{
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    // A config that has not loaded counts as having no password, so switching on then asks for
    // one.
    const bool hasPassword = config.valueOrNull() && config.valueOrNull()->hasPassword;
    // Switching off goes straight through, as does switching on with a stored password. With value
    // true and hasPassword false, the channel is not touched until the dialog returns a password.
    if (!value || hasPassword) {
        QPointer<LanPeersPage> self(this);
        // The lambda captures nothing and takes all it needs as parameters. Parameters are moved
        // or copied into the coroutine's frame, while captures live in the lambda object, which is
        // gone once this function returns and the task is still waiting. The container is a plain
        // pointer and has to outlive the call.
        auto toggle = [](QPointer<LanPeersPage> page, ProviderContainer *container, bool on) -> QCoro::Task<> {
            auto task = container->notifier(lanShareConfigProvider).toggle(QStringLiteral("enabled"), on);
            co_await task;
            // The page may have been closed during the wait, so it is tested only now. The delayed
            // refresh follows switching on, not switching off.
            if (page && on)
                page->refreshLater();
        };
        fireAndForget(toggle(self, &m_container, value));
        return;
    }
    QPointer<LanPeersPage> self(this);
    LanPasswordDialog::show(&m_container, this, [self](std::optional<QString> password) {
        if (!self)
            return;
        if (!password || password->isEmpty()) {
            // Cancelled: the switch shows the record again.
            self->scheduleRender();
            return;
        }
        self->enableWithPassword(*password);
    });
    // The click has already moved the switch although the channel is still off, so a render is
    // requested here as well as on cancel.
    scheduleRender();
}

void LanPeersPage::enableWithPassword(const QString &password)
{
    auto run = [](QPointer<LanPeersPage> page, ProviderContainer *container, QString secret) -> QCoro::Task<> {
        auto task = container->notifier(lanShareConfigProvider).enableWithPassword(std::move(secret));
        // An empty optional means success; otherwise it holds the message to show. When the page
        // is gone, neither the message nor the refresh follows.
        const std::optional<QString> failure = co_await task;
        if (!page)
            co_return;
        if (failure)
            ScaffoldMessengerX::showError(*container, *failure);
        // Runs after a failure too, so the page reloads the real state whichever way the call
        // ended.
        page->refreshLater();
    };
    fireAndForget(run(QPointer<LanPeersPage>(this), &m_container, password));
}

void LanPeersPage::refreshLater()
{
    QPointer<LanPeersPage> self(this);
    // The handle is kept in a member, so a second call replaces the one from an earlier call. When
    // the delay ends, the page is tested again before the refresh.
    m_refreshTimer = m_container.read(timerFactoryProvider)->singleShot(kRefreshDelay, [self] {
        if (self)
            self->refreshPeers();
    });
}

QCoro::Task<> LanPeersPage::onSetupAction(int action)
{
    // Any other action ends here without effect. The task never awaits the dialog or the save, so
    // its completion does not mean that a password was stored.
    if (LanSetupPromptAction(action) != LanSetupPromptAction::setPassword)
        co_return;
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    LanPasswordDialog::show(container, this, [self, container](std::optional<QString> password) {
        if (!self || !password || password->isEmpty())
            return;
        // Stores the password without switching the channel on, unlike enableWithPassword(). It
        // holds the container and not the page, so a failure is still reported if the page closes
        // while the save is running.
        auto save = [](ProviderContainer *c, QString secret) -> QCoro::Task<> {
            auto task = c->notifier(lanShareConfigProvider).setPassword(std::move(secret));
            const std::optional<QString> failure = co_await task;
            if (failure)
                ScaffoldMessengerX::showError(*c, *failure);
        };
        fireAndForget(save(container, *password));
    });
}

void LanPeersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Tile widths come first: they decide how many rows the tiles wrap into, and so how tall the
    // header's content is.
    updateTileWidths();
    updateHeaderHeight();
    // The filter strip and rows matter only while the list is the lower part. The strip is laid
    // out within the resize, while the rows wait for the scheduled render.
    if (m_lowerState == QStringLiteral("list")) {
        layoutFilterStrip();
        // The rows change between compact and wide.
        m_queryBodyState.clear();
        scheduleRender();
    }
}

void LanPeersPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        applyTheme();
        // applyTheme() does not reach what depends on the current state, such as the status icon
        // and label, so a render follows to bring those into the new theme.
        scheduleRender();
    }
}

void LanPeersPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeContextX::of(this).colorScheme.surface);
}

void LanPeersPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_title->setText(t(QStringLiteral("lan.title"), QStringLiteral("LAN 通道")));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface));
    const struct
    {
        QToolButton *button;
        const char *icon;
        const char *key;
        const char *fallback;
    } buttons[] = {
        {m_searchButton, "search", "lan.search_node", "搜索节点"},
        {m_topologyButton, "account_tree", "lan.open_topology_full", "独立打开拓扑图"},
        {m_sharesButton, "folder_shared", "lan.manage_shares", "管理本机共享"},
        {m_accessButton, "admin_panel_settings", "lan.access_control_title", "黑白名单管理"},
        {m_refreshButton, "refresh", "lan.refresh", "刷新"},
    };
    for (const auto &b : buttons) {
        // Icon names and keys are plain ASCII, so Latin-1 is enough for them. The fallbacks hold
        // Chinese text and must go through fromUtf8(), or each character would turn into several
        // wrong ones.
        b.button->setIcon(AppIcons::icon(QString::fromLatin1(b.icon), scheme.onSurface, 22));
        b.button->setToolTip(t(QString::fromLatin1(b.key), QString::fromUtf8(b.fallback)));
    }
    const QString divider = ThemeContextX::cssColor(lan_peers_page_parts::withAlpha(scheme.outlineVariant, 60));
    // The # selector limits the style to the frame itself, so its children do not get the
    // background and border as well. It works only while the id equals the object name given in
    // the build method; the same holds for the other frames styled below.
    m_overview->setStyleSheet(
        QStringLiteral("#lan_capability_overview { background: %1; border-bottom: 1px solid %2; }")
            .arg(ThemeContextX::cssColor(scheme.surface), divider));
    m_searchBar->setStyleSheet(QStringLiteral("#lan_search_bar { background: %1; border-bottom: 1px solid %2; }")
                                   .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), divider));
    m_searchModeLabel->setText(t(QStringLiteral("lan.search_mode_label"), QStringLiteral("搜索模式：")));
    m_searchModeLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
    m_searchLocal->setText(t(QStringLiteral("lan.search_local"), QStringLiteral("本地缓存")));
    m_searchNetwork->setText(t(QStringLiteral("lan.search_network"), QStringLiteral("网络直连")));
    // Drawn for the screen's pixel ratio: at a ratio of 2, a 16-unit icon needs 32 pixels to stay
    // sharp.
    m_searchHint->setPixmap(AppIcons::pixmap(QStringLiteral("info_outline"), scheme.primary, 16, devicePixelRatioF()));
    m_searchHint->setToolTip(t(QStringLiteral("lan.network_mode_hint"),
                               QStringLiteral("网络直连模式：输入 IP:Port\n将发起完整安全握手后连接节点")));
    m_searchClear->setIcon(AppIcons::icon(QStringLiteral("clear"), semantic.textSecondary, 18));
    m_searchClear->setToolTip(t(QStringLiteral("lan.clear"), QStringLiteral("清除")));
    m_filterStrip->setStyleSheet(QStringLiteral("#lan_peer_filter { background: %1; border-bottom: 1px solid %2; }")
                                     .arg(ThemeContextX::cssColor(scheme.surface), divider));
    m_filterIcon->setPixmap(AppIcons::pixmap(QStringLiteral("hub"), semantic.textTertiary, 16, devicePixelRatioF()));
    m_filterTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, scheme.onSurface, 1.0, 600));
    m_filterCount->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
    m_filterField->setPlaceholderText(t(QStringLiteral("lan.search_node"), QStringLiteral("搜索节点")));
    m_filterField->findChild<QAction *>(MCPDebugKeys::lanFilterIcon())
        ->setIcon(AppIcons::icon(QStringLiteral("search"), semantic.textTertiary, 16));
    m_filterField->setStyleSheet(
        QStringLiteral("#lan_peer_local_search { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 0 6px; font-size: 12px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerHighest, 0.35),
                 ThemeContextX::cssColor(lan_peers_page_parts::withAlpha(scheme.outlineVariant, 80))));
    m_summary->setStyleSheet(QStringLiteral("#lan_peer_summary { background: %1; border-top: 1px solid %2; }")
                                 .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), divider));
}

// ---- peer actions ----

void LanPeersPage::handlePeerAction(const LanPeerInfo &peer, const QString &action)
{
    // Menu choices arrive here as strings, so these literals must match the values of the menu
    // entries. An unknown or empty action falls through without effect.
    if (action == QStringLiteral("nickname"))
        showNicknameDialog(peer);
    else if (action == QStringLiteral("access_control"))
        fireAndForget(showAccessControlDialog(peer));
    else if (action == QStringLiteral("browse"))
        openRemoteBrowser(peer);
    else if (action == QStringLiteral("info"))
        showPeerInfoDialog(peer);
}

void LanPeersPage::openRemoteBrowser(const LanPeerInfo &peer)
{
    // The check sits here because the topology page connects its tap signal straight to this
    // method; taps and the browse action are thus both ignored for an offline peer.
    if (!peer.online)
        return;
    PageTransitionDurations fade;
    fade.forward = std::chrono::milliseconds(RemoteBrowserPage::kEnterMs);
    fade.reverse = std::chrono::milliseconds(RemoteBrowserPage::kExitMs);
    fade.forwardCurve = QEasingCurve::OutCubic;
    Navigator::pushFrom(this, new RemoteBrowserPage(m_container, peer.nodeId, peer.displayNameWithAddress()), fade);
}

void LanPeersPage::openTopologyPage()
{
    auto *topology = new LanTopologyPage(m_container);
    // Connected before the page is pushed, so its first signals already have a receiver. With this
    // page as the context object, Qt drops both connections when it is destroyed.
    connect(topology, &LanTopologyPage::peerTapped, this, &LanPeersPage::openRemoteBrowser);
    connect(topology, &LanTopologyPage::peerContextMenuRequested, this,
            [this](const LanPeerInfo &peer, const QPoint &globalPos) { showPeerContextMenu(peer, globalPos); });
    Navigator::pushFrom(this, topology);
}

QMenu *LanPeersPage::showPeerContextMenu(const LanPeerInfo &peer, const QPoint &globalPos)
{
    QPointer<LanPeersPage> self(this);
    QMenu *menu = ContextMenuRegion::popup(
        this, lanPeerContextMenuEntries(&m_container, peer),
        [self, peer](const QVariant &value) {
            if (self)
                self->handlePeerAction(peer, value.toString());
        },
        globalPos, 20);
    menu->setObjectName(MCPDebugKeys::lanPeerContextMenu());
    // Rows 48 high, one line each.
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 20px 0 12px; }"));
    return menu;
}

ResponsiveDialog *LanPeersPage::showPeerInfoDialog(const LanPeerInfo &peer)
{
    return showLanPeerInfoDialog(&m_container, this, peer);
}

ResponsiveDialog *LanPeersPage::showNicknameDialog(const LanPeerInfo &peer)
{
    QPointer<LanPeersPage> self(this);
    const QString nodeId = peer.nodeId;
    return showLanNicknameDialog(&m_container, this, peer, [self, nodeId](std::optional<QString> nickname) {
        // No value means the dialog was cancelled. An empty nickname is a value and is passed on,
        // unlike an empty password in the dialogs above, which counts as a cancel.
        if (self && nickname)
            fireAndForget(self->setPeerNickname(nodeId, *nickname));
    });
}

QCoro::Task<> LanPeersPage::setPeerNickname(QString nodeId, QString nickname)
{
    // Both strings are taken by value so that they live in the coroutine's frame. The guard and
    // the container pointer are made before the wait, since members must not be reached through
    // this afterwards until the guard has been tested.
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    LanGlobalConfigGrpcService *service = container->read(lanGlobalConfigGrpcServiceProvider);
    // awaitOutcome() delivers a failure as part of the result, so the code below can branch on it
    // and still refresh after a failed call.
    auto call = awaitOutcome(service->setPeerNickname(std::move(nodeId), std::move(nickname)), publicFailure);
    const Outcome<void> named = co_await call;
    if (!named && self)
        ScaffoldMessengerX::showError(*container, named.failure());
    if (self)
        self->refreshPeers();
}

QCoro::Task<> LanPeersPage::showAccessControlDialog(LanPeerInfo peer)
{
    // The peer is a by-value parameter because it is used again after the wait, for the dialog's
    // title and id; a reference could have ended by then.
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    PeerAccessControlRepository *repository = container->read(peerAccessControlRepositoryProvider);
    auto lookup = awaitOutcome(repository->find(peer.nodeId), {});
    const Outcome<std::optional<PeerAccessControlRecord>> found = co_await lookup;
    // Past this test, this can be used directly, as nothing below suspends again. The callback
    // runs later still and therefore tests the guard once more.
    if (!self)
        co_return;
    // A failed lookup is no rule yet, as far as the editor is concerned.
    const std::optional<PeerAccessControlRecord> rule = found ? *found : std::nullopt;
    showPeerAccessControlDialog(
        container, this, peer.displayNameWithAddress(), rule,
        [self](bool saved) {
            if (saved && self)
                self->refreshPeers();
        },
        peer.nodeId);
}
