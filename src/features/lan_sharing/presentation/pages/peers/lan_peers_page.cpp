/*
 * Shows the LAN channel's state, its capabilities and the peers that can be reached through it.
 * Provider changes and user input end in one queued render, which reads the providers afresh and
 * fills widgets that are built once in the constructor. The peer list is paged: the view, the
 * filter text, the active space and the page tokens make a list of queries, and the page stays
 * subscribed to exactly those. The lower half shows either replaceable content or the lasting list
 * section, and two state strings remember what was put there last. Asynchronous work holds the
 * page through a guarded pointer, because the page may be gone when it finishes.
 */
#include "features/lan_sharing/presentation/pages/peers/lan_peers_page.h"
#include "features/lan_sharing/presentation/widgets/compute/compute_status_panel.h"
#include "features/lan_sharing/presentation/widgets/p2p/p2p_status_panel.h"
#include "features/lan_sharing/presentation/widgets/p2p/space_capability_policy_panel.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/layout/app_layout_constraints.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/empty_state.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/presentation/pages/access_control/peer_access_control_list_page.h"
#include "features/lan_sharing/presentation/pages/local_shares/local_shares_page.h"
#include "features/lan_sharing/presentation/pages/peers/lan_peer_dialogs.h"
#include "features/lan_sharing/presentation/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/presentation/pages/remote_browser/remote_browser_page.h"
#include "features/lan_sharing/presentation/pages/topology/lan_topology_page.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/peer_search_provider.h"
#include "features/lan_sharing/presentation/widgets/lan_page_app_bar.h"
#include "features/settings/presentation/providers/lan_share_providers.h"
#include "features/settings/presentation/widgets/lan_password_dialog.h"
#include "features/settings/presentation/widgets/lan_setup_prompt.h"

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

// The alpha runs from 0 to 255, unlike withOpacity(), which is given fractions such as 0.16 in
// this page.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// One row of the capability strip. Object names, icons and translation keys are read as Latin-1,
// but the fallback texts hold Chinese and have to be read as UTF-8.
struct TileDefinition
{
    LanPeerView view;
    LanServiceCapabilityType type;
    const char *key;
    const char *icon;
    const char *titleKey;
    const char *titleFallback;
    const char *captionKey;
    const char *captionFallback;
};

// The order matters: buildOverview() makes one tile for each row, and renderOverview() uses the
// same index for the row and its tile. The channel's caption is empty here because it depends on
// whether the channel is open and is chosen while rendering.
const TileDefinition kTiles[] = {
    {LanPeerView::all, LanServiceCapabilityType::channel, "lan_capability_channel", "hub", "lan.capability.channel",
     "LAN 通道", "", ""},
    {LanPeerView::fileSharing, LanServiceCapabilityType::fileSharing, "lan_capability_file_sharing", "folder_shared",
     "lan.capability.file_sharing", "文件共享", "lan.capability.file_sharing_detail", "远端目录浏览与文件传输"},
    {LanPeerView::compute, LanServiceCapabilityType::compute, "lan_capability_compute", "memory",
     "lan.capability.compute", "模型算力", "lan.capability.compute_detail", "仅调度已运行的 LAN 模型"},
    {LanPeerView::kbSearch, LanServiceCapabilityType::kbSearch, "lan_capability_kb_search", "plagiarism",
     "lan.capability.kb_search", "知识检索", "lan.capability.kb_search_detail", "节点授权后开放检索能力"},
    {LanPeerView::analysisAssetSync, LanServiceCapabilityType::analysisAssetSync,
     "lan_capability_analysis_asset_sync", "sync", "lan.capability.analysis_asset_sync", "分析资产同步",
     "lan.capability.analysis_asset_sync_detail", "词典、实体、关系与依存规则资产"},
};

QList<LanPeerInfo> onlinePeers(const QList<LanPeerInfo> &peers)
{
    QList<LanPeerInfo> online;
    std::copy_if(peers.begin(), peers.end(), std::back_inserter(online),
                 [](const LanPeerInfo &peer) { return peer.online; });
    return online;
}

// Icon, a live text and a control at the end: the error and loaded rows.
QWidget *statusRow(QWidget *parent, QLabel *&icon, QLabel *&label, QWidget *trailing)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    icon = new QLabel(row);
    icon->setFixedSize(20, 20);
    layout->addWidget(icon);
    label = new QLabel(row);
    label->setObjectName(QStringLiteral("lan_status"));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    // The caller creates the control without a parent; from here on the row owns it and destroys
    // it with itself.
    trailing->setParent(row);
    layout->addWidget(trailing);
    return row;
}

// Gives an empty list when there is no value yet. Loading and error flags are not looked at, so
// callers that must tell "none found" from "not known" have to check the value themselves.
QList<LanPeerInfo> currentPeers(const AsyncValue<QList<LanPeerInfo>> &value)
{
    return value.valueOrNull() ? *value.valueOrNull() : QList<LanPeerInfo>{};
}

} // namespace

// ---- capability tile ----

LanCapabilityMetric::LanCapabilityMetric(QString icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon))
{
    // A click flips the checked mark by itself, but the page's next render sets it from the chosen
    // view. Clicking the tile that is already selected therefore leaves it selected in the end.
    // Auto-exclusion stays off since the page, not the button group, decides which tile is marked.
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(72);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(22, 22);
    row->addWidget(m_iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(this);
    m_value = new ElidedLabel(this);
    m_caption = new ElidedLabel(this);
    for (ElidedLabel *label : {m_title, m_value, m_caption}) {
        // The texts cover much of the tile, so mouse events have to pass through them to reach the
        // button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
}

LanCapabilityMetric::~LanCapabilityMetric() = default;

// Fills the tile for one render. Being active colours the icon and title with the accent, while
// being selected is separate and comes from the checked mark. The announcement becomes the
// accessible name, so a screen reader gets title, value and caption in one sentence instead of
// three loose labels.
void LanCapabilityMetric::setContent(const QString &icon, const QString &title, const QString &value,
                                     const QString &caption, const QColor &accent, bool active,
                                     const QString &announcement)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_icon = icon;
    m_accent = accent;
    m_active = active;
    const QColor tone = active ? accent : semantic.textSecondary;
    m_iconLabel->setPixmap(AppIcons::pixmap(icon, tone, 22, devicePixelRatioF()));
    m_title->setText(title);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, tone, 1.0, 700));
    m_value->setText(value);
    m_value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textPrimary));
    m_caption->setText(caption);
    m_caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textTertiary));
    setAccessibleName(announcement);
    // The accent and the active flag are read again in paintEvent(), and no child label repaints
    // the tile's frame for them.
    update();
}

QString LanCapabilityMetric::title() const
{
    return m_title->text();
}
QString LanCapabilityMetric::value() const
{
    return m_value->text();
}
QString LanCapabilityMetric::caption() const
{
    return m_caption->text();
}

// The height follows the texts but never drops under 72. The width of 190 is only a hint, as
// updateTileWidths() gives the tiles a fixed width.
QSize LanCapabilityMetric::sizeHint() const
{
    return QSize(190, std::max(72, layout()->sizeHint().height()));
}

void LanCapabilityMetric::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QPen border;
    // Selected comes before active, so the chosen tile keeps its strong accent frame even when no
    // peer offers the capability.
    if (isChecked()) {
        fill = withOpacity(m_accent, 0.16);
        border = QPen(m_accent, 1.4);
    } else if (m_active) {
        fill = withOpacity(m_accent, 0.10);
        border = QPen(withOpacity(m_accent, 0.28), 1);
    } else {
        fill = withOpacity(scheme.surfaceContainerHighest, 0.55);
        border = QPen(withAlpha(scheme.outlineVariant, 80), 1);
    }
    painter.setPen(border);
    painter.setBrush(fill);
    // A pen is centred on its path, so the inset of 0.7, half of the widest border of 1.4, keeps
    // the stroke inside the widget instead of being clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is 2 wide and therefore inset by 1. It is drawn last, so it stays visible
        // over the fill and the border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

// ---- page ----

LanPeersPage::LanPeersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_watcher(container, this)
{
    setObjectName(QStringLiteral("lan_peers_page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar(column);

    m_header = new QScrollArea(this);
    m_header->setObjectName(QStringLiteral("lan_peers_header"));
    m_header->setWidgetResizable(true);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header may take less than its preferred height but no more, which leaves the remaining
    // space to the peer list. updateHeaderHeight() sets the actual ceiling.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *headerContent = new QWidget;
    headerContent->setObjectName(QStringLiteral("lan_peers_header_content"));
    auto *headerColumn = new QVBoxLayout(headerContent);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    m_header->setWidget(headerContent);
    buildStatusBar();
    headerColumn->addWidget(m_statusBar);
    buildOverview();
    headerColumn->addWidget(m_overview);
    // Panels of the space policy, compute and P2P go into these slots.
    m_policySlot = new QWidget(headerContent);
    m_policySlot->setObjectName(QStringLiteral("lan_space_policy_slot"));
    headerColumn->addWidget(m_policySlot);
    buildSearchBar();
    headerColumn->addWidget(m_searchBar);
    m_computeSlot = new QWidget(headerContent);
    m_computeSlot->setObjectName(QStringLiteral("lan_compute_panel_slot"));
    headerColumn->addWidget(m_computeSlot);
    m_p2pSlot = new QWidget(headerContent);
    m_p2pSlot->setObjectName(QStringLiteral("lan_p2p_panel_slot"));
    headerColumn->addWidget(m_p2pSlot);
    // The slots get their layouts before any panel is added. Visibility is later switched on the
    // slot and not on the panel, so the page needs to know nothing about the panel inside.
    for (QWidget *slot : {m_policySlot, m_computeSlot, m_p2pSlot}) {
        new QVBoxLayout(slot);
        slot->layout()->setContentsMargins(0, 0, 0, 0);
    }
    auto *policy = new SpaceCapabilityPolicyPanel(m_container, m_policySlot);
    static_cast<QVBoxLayout *>(m_policySlot->layout())->setContentsMargins(16, 4, 16, 4);
    m_policySlot->layout()->addWidget(policy);
    m_computeSlot->layout()->addWidget(new ComputeStatusPanel(m_container, m_computeSlot));
    m_p2pSlot->layout()->addWidget(new P2PStatusPanel(m_container, m_p2pSlot));
    column->addWidget(m_header);

    // The stack has two pages: a host whose content is swapped for notices, skeletons and search
    // results, and the list section, which is built once. Keeping the section alive means that the
    // filter field does not lose its text or its focus while the rows below it change.
    m_lower = new QStackedWidget(this);
    m_lowerHost = new QWidget;
    m_lowerHost->setObjectName(QStringLiteral("lan_peers_lower"));
    new QVBoxLayout(m_lowerHost);
    m_lowerHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_lower->addWidget(m_lowerHost);
    buildListSection();
    m_lower->addWidget(m_listSection);
    column->addWidget(m_lower, 1);

    // Needs the widgets from the build steps above, because it sets texts, icons and colours on
    // them without checking for null. It also comes before the first render, which fills in the
    // parts that depend on state.
    applyTheme();
    // The callbacks ignore the value they are given and only ask for a render, which reads the
    // providers itself. Several changes in a row thus cost one render and cannot show an outdated
    // value.
    m_watcher.watch(lanShareConfigProvider, [this](const AsyncValue<LanGlobalConfig> &) { scheduleRender(); });
    m_watcher.watch(lanPeersProvider, [this](const AsyncValue<QList<LanPeerInfo>> &) { scheduleRender(); });
    m_watcher.watch(peerSearchProvider, [this](const PeerSearchState &) { scheduleRender(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { scheduleRender(); });
    render();
}

LanPeersPage::~LanPeersPage()
{
    // The listeners capture this page, so they are dropped while its members are all still there.
    m_querySubscriptions.clear();
}

QString LanPeersPage::t(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

void LanPeersPage::buildAppBar(QVBoxLayout *column)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("lan_peers_app_bar"));
    // updateHeaderHeight() subtracts the same 56 to learn how much room is left under the bar; the
    // two have to change together.
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(2);
    m_title = new ElidedLabel(bar);
    m_title->setObjectName(QStringLiteral("lan_peers_title"));
    row->addWidget(m_title, 1);
    m_searchButton = lanAppBarButton(QStringLiteral("lan_search_toggle"), bar);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { setSearchShown(!m_showSearch); });
    m_topologyButton = lanAppBarButton(QStringLiteral("lan_topology_open_page"), bar);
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

// Builds the loading, error and loaded rows side by side once. renderStatusBar() then shows at
// most one of them, which keeps the labels alive and lets it compare the old text with the new
// before announcing a change.
void LanPeersPage::buildStatusBar()
{
    m_statusBar = new QFrame;
    m_statusBar->setObjectName(QStringLiteral("lan_status_bar"));
    auto *column = new QVBoxLayout(m_statusBar);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    m_statusLoading = new QWidget(m_statusBar);
    auto *loading = new QVBoxLayout(m_statusLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    m_statusLoadingLabel = new QLabel(m_statusLoading);
    m_statusLoadingLabel->setObjectName(QStringLiteral("lan_status"));
    loading->addWidget(m_statusLoadingLabel);
    auto *progress = new QProgressBar(m_statusLoading);
    // A range from 0 to 0 makes Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(3);
    loading->addWidget(progress);
    column->addWidget(m_statusLoading);

    m_statusRetry = new QPushButton;
    m_statusRetry->setObjectName(QStringLiteral("lan_status_retry"));
    m_statusRetry->setProperty("variant", QStringLiteral("text"));
    connect(m_statusRetry, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(lanShareConfigProvider).refresh()); });
    m_statusError = statusRow(m_statusBar, m_statusErrorIcon, m_statusErrorLabel, m_statusRetry);
    column->addWidget(m_statusError);

    m_switch = new QCheckBox;
    m_switch->setObjectName(QStringLiteral("lan_channel_switch"));
    // Listens to clicked and not to toggled: clicked comes from the user, whereas toggled would
    // also fire when a render sets the box to the recorded state and would send that state back as
    // a request.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool value) { onSwitchMoved(value); });
    m_statusLoaded = statusRow(m_statusBar, m_statusIcon, m_statusLabel, m_switch);
    column->addWidget(m_statusLoaded);

    // The action passes through onSetupAction() as an int and is cast back to its enumeration
    // there.
    m_setupPrompt = new LanSetupPrompt(
        &m_container, [this](LanSetupPromptAction action) { return onSetupAction(int(action)); }, m_statusBar);
    column->addWidget(m_setupPrompt);
}

void LanPeersPage::buildOverview()
{
    m_overview = new QFrame;
    m_overview->setObjectName(QStringLiteral("lan_capability_overview"));
    auto *wrap = new WrapLayout(m_overview, 10, 10);
    wrap->setContentsMargins(16, 12, 16, 12);
    for (const TileDefinition &tileDef : kTiles) {
        auto *tile = new LanCapabilityMetric(QString::fromLatin1(tileDef.icon), m_overview);
        tile->setObjectName(QString::fromLatin1(tileDef.key));
        // The view is copied out of the table row, so the click handler holds a plain value and no
        // reference to the loop variable.
        const LanPeerView view = tileDef.view;
        connect(tile, &QAbstractButton::clicked, this, [this, view] { selectPeerView(view); });
        wrap->addWidget(tile);
        m_tiles << tile;
    }
}

void LanPeersPage::buildSearchBar()
{
    m_searchBar = new QFrame;
    m_searchBar->setObjectName(QStringLiteral("lan_search_bar"));
    auto *column = new QVBoxLayout(m_searchBar);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(6);
    auto *modes = new QWidget(m_searchBar);
    auto *wrap = new WrapLayout(modes, 8, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_searchModeLabel = new QLabel(modes);
    wrap->addWidget(m_searchModeLabel);
    m_searchLocal = new QPushButton(modes);
    m_searchLocal->setObjectName(QStringLiteral("lan_search_mode_local"));
    m_searchNetwork = new QPushButton(modes);
    m_searchNetwork->setObjectName(QStringLiteral("lan_search_mode_network"));
    for (QPushButton *chip : {m_searchLocal, m_searchNetwork}) {
        // Being checkable lets the two buttons work as a choice, but they do not exclude each
        // other by themselves. renderSearchBar() sets both marks from the provider's mode.
        chip->setCheckable(true);
        chip->setProperty("variant", QStringLiteral("outlined"));
        wrap->addWidget(chip);
    }
    connect(m_searchLocal, &QPushButton::clicked, this,
            [this] { m_container.notifier(peerSearchProvider).setMode(PeerSearchMode::local); });
    connect(m_searchNetwork, &QPushButton::clicked, this,
            [this] { m_container.notifier(peerSearchProvider).setMode(PeerSearchMode::network); });
    m_searchHint = new QLabel(modes);
    m_searchHint->setObjectName(QStringLiteral("lan_search_network_hint"));
    m_searchHint->setFixedSize(16, 16);
    wrap->addWidget(m_searchHint);
    column->addWidget(modes);

    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(QStringLiteral("lan_search_field"));
    m_searchLeading = m_searchField->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchClear = m_searchField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_searchClear->setObjectName(QStringLiteral("lan_search_clear"));
    m_searchClear->setVisible(false);
    // Emptying the field is not enough, since its text change only hides the clear button. The
    // provider has to be cleared too, or its last results would go on covering the peer list.
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_searchField->clear();
        m_container.notifier(peerSearchProvider).clear();
    });
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchClear->setVisible(!text.isEmpty()); });
    // The search starts on Return and not with each key, unlike the list's own filter, which
    // reacts to every change of its text.
    connect(m_searchField, &QLineEdit::returnPressed, this,
            [this] { fireAndForget(m_container.notifier(peerSearchProvider).search(m_searchField->text())); });
    column->addWidget(m_searchField);

    m_searchMessage = new QLabel(m_searchBar);
    m_searchMessage->setObjectName(QStringLiteral("lan_search_message"));
    m_searchMessage->setWordWrap(true);
    // The message may be text that the search provider reports, so it is shown as it is; markup
    // inside it must not be interpreted.
    m_searchMessage->setTextFormat(Qt::PlainText);
    column->addWidget(m_searchMessage);
    // Stays hidden until the app bar's button turns the search on; render() applies that flag.
    m_searchBar->hide();
}

void LanPeersPage::buildListSection()
{
    m_listSection = new QWidget;
    m_listSection->setObjectName(QStringLiteral("lan_peer_list"));
    auto *column = new QVBoxLayout(m_listSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_filterStrip = new QFrame(m_listSection);
    m_filterStrip->setObjectName(QStringLiteral("lan_peer_filter"));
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
    m_filterTitle->setObjectName(QStringLiteral("lan_peer_filter_title"));
    titleRow->addWidget(m_filterTitle);
    m_filterCount = new QLabel(title);
    m_filterCount->setObjectName(QStringLiteral("lan_peer_filter_count"));
    titleRow->addWidget(m_filterCount);
    titleRow->addStretch();
    // This is only a starting arrangement. layoutFilterStrip() moves the field beside or below the
    // title as soon as the list is shown and the width is known.
    strip->addWidget(title, 0, 0);
    m_filterField = new QLineEdit(m_filterStrip);
    m_filterField->setObjectName(QStringLiteral("lan_peer_local_search"));
    m_filterField->setClearButtonEnabled(true);
    // The name is how applyTheme() finds this action again to set its icon, as no member keeps it.
    // Renaming it in one place would leave the lookup with a null pointer.
    m_filterField->addAction(QIcon(), QLineEdit::LeadingPosition)->setObjectName(QStringLiteral("lan_filter_icon"));
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) { onFilterChanged(text); });
    strip->addWidget(m_filterField, 0, 1);
    column->addWidget(m_filterStrip);

    // The rows have a host of their own, so replacing them does not touch the filter strip above
    // or the summary below.
    m_queryBodyHost = new QWidget(m_listSection);
    m_queryBodyHost->setObjectName(QStringLiteral("lan_peer_query_body"));
    new QVBoxLayout(m_queryBodyHost);
    m_queryBodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_queryBodyHost, 1);

    m_summary = new QFrame(m_listSection);
    m_summary->setObjectName(QStringLiteral("lan_peer_summary"));
    auto *wrap = new WrapLayout(m_summary, 12, 4);
    wrap->setContentsMargins(16, 8, 16, 8);
    column->addWidget(m_summary);
}

// ---- state ----

void LanPeersPage::selectPeerView(LanPeerView view)
{
    // The view is stored before syncQueries() runs, since the queries are built from it. Page
    // tokens belong to the view they were handed out for, so paging starts over with the first
    // page.
    m_view = view;
    resetPeerPagination();
    {
        // Without the block, clearing the field would run onFilterChanged() and do the reset and
        // the query sync a second time. The stored filter text is therefore cleared by hand below.
        const QSignalBlocker block(m_filterField);
        m_filterField->clear();
    }
    m_filterText.clear();
    syncQueries();
    scheduleRender();
}

void LanPeersPage::setSearchShown(bool shown)
{
    if (shown == m_showSearch)
        return;
    m_showSearch = shown;
    // Closing the search drops both the typed text and the results, so opening it again starts
    // empty and the peer list comes back at once.
    if (!shown) {
        m_searchField->clear();
        m_container.notifier(peerSearchProvider).clear();
    }
    // Rendered directly and not queued, so the bar is already visible when its field asks for the
    // focus.
    render();
    if (shown)
        m_searchField->setFocus();
}

// Reloads the config and the peer list and invalidates the network status and the page queries.
// The page tokens stay, so a reader who has loaded three pages is not sent back to the first.
void LanPeersPage::refreshPeers()
{
    fireAndForget(m_container.notifier(lanShareConfigProvider).refresh());
    fireAndForget(m_container.notifier(lanPeersProvider).refresh());
    m_container.invalidate(lanNetworkStatusProvider);
    m_container.invalidate(lanPeerQueryProvider);
}

void LanPeersPage::resetPeerPagination()
{
    // The first page is asked for with an empty token, so a fresh list holds one empty string and
    // not nothing. An empty list would leave no token to build the first query from.
    m_pageTokens = QStringList{QString()};
}

void LanPeersPage::onFilterChanged(const QString &text)
{
    m_filterText = text;
    // Tokens handed out for the old text say nothing about the new one, so typing always goes back
    // to the first page.
    resetPeerPagination();
    syncQueries();
    scheduleRender();
}

void LanPeersPage::loadMore()
{
    // The next token is read from the merged pages before the queries change. It joins the token
    // list, and syncQueries() then subscribes to the longer list of pages. Pages already loaded
    // keep their queries, so their rows do not have to be fetched again.
    const PeerPagedResult merged = mergedPages();
    appendPeerPageToken(m_pageTokens, merged.nextPageToken);
    syncQueries();
    scheduleRender();
}

// Used when the list could not be shown at all: the queries are all asked again, with the tokens
// unchanged.
void LanPeersPage::retryCurrentPages()
{
    for (const LanPeerQuery &query : m_queries)
        m_container.invalidate(lanPeerQueryProvider(query));
}

// Used when loading more has failed. Only the last query is repeated, so the rows from the earlier
// pages stay as they are.
void LanPeersPage::retryLastPage()
{
    if (!m_queries.isEmpty())
        m_container.invalidate(lanPeerQueryProvider(m_queries.last()));
}

// Tells whether page queries are worth sending. A config that is not known yet does not hold them
// back; a config known to be disabled does. The peers must have loaded without error and contain
// at least one entry, so a node that sees nobody sends no paged queries.
bool LanPeersPage::pagedListActive() const
{
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    if (config.valueOrNull() && !config.valueOrNull()->enabled)
        return false;
    const AsyncValue<QList<LanPeerInfo>> peers = m_container.read(lanPeersProvider);
    if (peers.isLoading() || peers.hasError() || !peers.valueOrNull())
        return false;
    return !peers.valueOrNull()->isEmpty();
}

// Brings the subscriptions in line with the view, the filter, the space and the tokens. It is
// called on each render as well as after changes of state, so it has to be cheap when nothing is
// different. If paging is not active, the wanted list is empty and the subscriptions are dropped,
// while the tokens and the scope key are kept for later.
void LanPeersPage::syncQueries()
{
    QList<LanPeerQuery> queries;
    if (pagedListActive()) {
        const QString space = m_container.read(activeSpaceIdProvider);
        const QString scope = buildPeerQueryScopeKey(space, m_view, m_filterText);
        // A change of space reaches the page only as a render, with nobody resetting the tokens
        // for it. Comparing the scope key catches this case, so tokens from one space are not used
        // in another.
        if (scope != m_queryScopeKey) {
            m_queryScopeKey = scope;
            resetPeerPagination();
        }
        queries = peerPageQueries(space, m_view, m_filterText, m_pageTokens);
    }
    // Stops here when the queries are the same, which also keeps a render from subscribing anew
    // and setting off further renders.
    if (queries == m_queries)
        return;
    // Listen to the new pages before letting go of the old, so pages kept in
    // both stay cached.
    std::vector<Subscription> next;
    for (const LanPeerQuery &query : queries)
        next.push_back(m_container.listen(
            lanPeerQueryProvider(query),
            [this](const AsyncValue<LanPeerQueryResult> *, const AsyncValue<LanPeerQueryResult> &) { scheduleRender(); }));
    m_querySubscriptions.swap(next);
    m_queries = queries;
    // After the swap this vector holds the old subscriptions, so clearing it is what lets them go.
    next.clear();
}

PeerPagedResult LanPeersPage::mergedPages() const
{
    QList<AsyncValue<LanPeerQueryResult>> pages;
    // Read in token order, so the merged rows follow the order in which the pages were asked for.
    for (const LanPeerQuery &query : m_queries)
        pages << m_container.read(lanPeerQueryProvider(query));
    return mergePeerPages(pages);
}

// ---- channel ----

void LanPeersPage::onSwitchMoved(bool value)
{
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    const bool hasPassword = config.valueOrNull() && config.valueOrNull()->hasPassword;
    // Switching off, or switching on with a password already set, goes straight to the provider.
    // Switching on without one takes the other path and asks for a password first.
    if (!value || hasPassword) {
        QPointer<LanPeersPage> self(this);
        // The lambda captures nothing and takes what it needs as parameters. Those are copied into
        // the coroutine's frame, whereas captures live in the lambda object, which is gone once
        // this method returns while the task may still be suspended.
        auto toggle = [](QPointer<LanPeersPage> page, ProviderContainer *container, bool on) -> QCoro::Task<> {
            auto task = container->notifier(lanShareConfigProvider).toggle(QStringLiteral("enabled"), on);
            co_await task;
            // Only opening the channel is followed by a delayed refresh. The page is checked after
            // the wait because it may have been closed in the meantime.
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
    // The click has already ticked the box, although nothing is enabled yet. This render puts it
    // back to the recorded state until the password has been accepted.
    scheduleRender();
}

// Sets the password and opens the channel in one provider call. The result is an optional message:
// none means success, and a message is shown to the user. The delayed refresh follows in both
// cases, so the switch ends up showing what is really recorded.
void LanPeersPage::enableWithPassword(const QString &password)
{
    auto run = [](QPointer<LanPeersPage> page, ProviderContainer *container, QString secret) -> QCoro::Task<> {
        auto task = container->notifier(lanShareConfigProvider).enableWithPassword(std::move(secret));
        const std::optional<QString> failure = co_await task;
        // The container is used below only while the page still exists; if it has gone, the error
        // message is skipped as well.
        if (!page)
            co_return;
        if (failure)
            ScaffoldMessengerX::showError(*container, *failure);
        page->refreshLater();
    };
    fireAndForget(run(QPointer<LanPeersPage>(this), &m_container, password));
}

// Waits for kRefreshDelay before reloading. The timer comes from a provider and not straight from
// Qt, so its source can be replaced. The member holds one timer at a time, and the callback checks
// that the page still exists.
void LanPeersPage::refreshLater()
{
    QPointer<LanPeersPage> self(this);
    m_refreshTimer = m_container.read(timerFactoryProvider)->singleShot(kRefreshDelay, [self] {
        if (self)
            self->refreshPeers();
    });
}

QCoro::Task<> LanPeersPage::onSetupAction(int action)
{
    // Other actions of the prompt need nothing from this page and end here.
    if (LanSetupPromptAction(action) != LanSetupPromptAction::setPassword)
        co_return;
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    // The task does not wait for the user's answer or for the save, which is started on its own in
    // the callback. A cancelled or empty password changes nothing.
    LanPasswordDialog::show(container, this, [self, container](std::optional<QString> password) {
        if (!self || !password || password->isEmpty())
            return;
        // Stores the password without opening the channel, unlike enableWithPassword(). It needs
        // only the container and not the page, so a failure is reported even if the page has been
        // closed during the save.
        auto save = [](ProviderContainer *c, QString secret) -> QCoro::Task<> {
            auto task = c->notifier(lanShareConfigProvider).setPassword(std::move(secret));
            const std::optional<QString> failure = co_await task;
            if (failure)
                ScaffoldMessengerX::showError(*c, *failure);
        };
        fireAndForget(save(container, *password));
    });
}

// ---- rendering ----

void LanPeersPage::scheduleRender()
{
    // One queued render is enough for any number of changes before it runs: if config, peers and
    // space change in the same turn of the event loop, the first queues a render and the other two
    // return here.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    // The queued call is tied to this object, so Qt discards it if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
}

void LanPeersPage::render()
{
    // Cleared before the work starts, so a change that happens during this render queues another
    // one and is not lost.
    m_renderQueued = false;
    // Comes before the page results are read further down, as it decides which queries they are
    // read from.
    syncQueries();
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    const AsyncValue<QList<LanPeerInfo>> peers = m_container.read(lanPeersProvider);
    renderStatusBar(config, currentPeers(peers));
    renderOverview(config, currentPeers(peers));
    // The compute panel belongs to the compute view and the P2P panel to the view of all peers;
    // other views show neither. The space policy panel is not switched here and stays visible in
    // every view.
    m_computeSlot->setVisible(m_view == LanPeerView::compute);
    m_p2pSlot->setVisible(m_view == LanPeerView::all);
    m_searchBar->setVisible(m_showSearch);
    m_searchButton->setIcon(AppIcons::icon(m_showSearch ? QStringLiteral("search_off") : QStringLiteral("search"),
                                           ThemeContextX::of(this).colorScheme.onSurface, 22));
    if (m_showSearch)
        renderSearchBar();
    // Results take the place of the peer list as soon as the provider has any, and an empty result
    // list counts too. Merely opening the search bar leaves the list in place.
    const PeerSearchState search = m_container.read(peerSearchProvider);
    if (m_showSearch && search.results)
        renderSearchResults();
    else
        renderPeerList(config, peers);
    // Runs last because the visible panels, the messages and the tile widths set above all change
    // the height the header needs.
    updateHeaderHeight();
}

void LanPeersPage::renderStatusBar(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const LanGlobalConfig *record = config.valueOrNull();
    // A known config outranks both loading and failing. During a reload the bar therefore keeps
    // the last known state and the switch stays usable, instead of flashing the progress row.
    const bool loading = !record && config.isLoading();
    const bool failed = !record && !loading && config.hasError();
    m_statusLoading->setVisible(loading);
    m_statusError->setVisible(failed);
    m_statusLoaded->setVisible(record);
    QLabel *live = nullptr;
    QString text;
    QString background = QStringLiteral("transparent");
    if (loading) {
        live = m_statusLoadingLabel;
        text = t(QStringLiteral("lan.status.loading"), QStringLiteral("正在读取 LAN 状态"));
        m_statusLoadingLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    } else if (failed) {
        live = m_statusErrorLabel;
        text = t(QStringLiteral("lan.status.error"), QStringLiteral("无法读取网络状态，当前执行策略未改变"));
        background = ThemeContextX::cssColor(status.errorContainer);
        m_statusErrorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 20,
                                                      devicePixelRatioF()));
        m_statusErrorLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;")
                                              .arg(ThemeContextX::cssColor(status.onErrorContainer)));
        m_statusRetry->setText(t(QStringLiteral("lan.retry"), QStringLiteral("重试")));
    } else if (record) {
        const bool open = record->enabled;
        // Counted over the full peer list and not over the loaded pages, so the filter and the
        // chosen view do not change this number.
        const auto online = std::count_if(peers.begin(), peers.end(), [](const LanPeerInfo &p) { return p.online; });
        live = m_statusLabel;
        text = open ? t(QStringLiteral("lan.channel_enabled"), QStringLiteral("LAN 通道已开启 · {count} 个在线节点"),
                        {{QStringLiteral("count"), QString::number(online)}})
                    : t(QStringLiteral("lan.channel_disabled"), QStringLiteral("LAN 通道已关闭"));
        const QColor tone = open ? status.success : status.neutral;
        m_statusIcon->setPixmap(AppIcons::pixmap(open ? QStringLiteral("wifi_tethering")
                                                      : QStringLiteral("portable_wifi_off"),
                                                 tone, 20, devicePixelRatioF()));
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500; color: %1;")
                                         .arg(ThemeContextX::cssColor(open ? status.success : semantic.textSecondary)));
        {
            // Setting the box from the record must not look like a change made by the user to
            // whoever listens to its signals.
            const QSignalBlocker block(m_switch);
            m_switch->setChecked(open);
        }
        m_switch->setAccessibleName(t(QStringLiteral("lan.capability.channel"), QStringLiteral("LAN 通道")));
        background = open ? ThemeContextX::cssColor(status.successContainer)
                          : ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest, 0.5);
        if (!record->hasPassword)
            m_setupPrompt->setSituation(false, open, true,
                                        t(QStringLiteral("lan.channel_discovery"), QStringLiteral("LAN 节点发现")),
                                        t(QStringLiteral("lan.current_channel"), QStringLiteral("当前 LAN 通道")));
    }
    // Follows the missing password alone, so the prompt is shown with the channel open as well as
    // closed.
    m_setupPrompt->setVisible(record && !record->hasPassword);
    m_statusBar->setStyleSheet(QStringLiteral("#lan_status_bar { background: %1; }").arg(background));
    // Assistive technology is told only when the wording really changes. Renders are frequent, and
    // announcing the same status with each of them would have a screen reader repeat it over and
    // over.
    if (live && live->text() != text) {
        live->setText(text);
        live->setAccessibleName(text);
        QAccessibleEvent event(live, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void LanPeersPage::renderOverview(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const bool open = config.valueOrNull() && config.valueOrNull()->enabled;
    // The tiles count peers that are online; an offline peer that lists a capability adds nothing
    // to them.
    const QList<LanPeerInfo> online = onlinePeers(peers);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const TileDefinition &tileDef = kTiles[i];
        const QString title = t(QString::fromLatin1(tileDef.titleKey), QString::fromUtf8(tileDef.titleFallback));
        QString value;
        QString caption;
        QColor accent;
        bool active = false;
        QString icon = QString::fromLatin1(tileDef.icon);
        // The channel tile takes its state from the config, whereas the others are active once at
        // least one online peer offers their capability. The channel can therefore be active with
        // a count of 0.
        if (tileDef.view == LanPeerView::all) {
            active = open;
            value = open ? t(QStringLiteral("lan.capability.enabled"), QStringLiteral("已开启"))
                         : t(QStringLiteral("lan.capability.disabled"), QStringLiteral("未开启"));
            caption = open ? t(QStringLiteral("lan.capability.online_nodes"), QStringLiteral("{count} 个在线节点"),
                               {{QStringLiteral("count"), QString::number(online.size())}})
                           : t(QStringLiteral("lan.capability.enable_to_discover"),
                               QStringLiteral("开启后可发现和连接节点"));
            accent = open ? status.success : status.neutral;
            if (open)
                icon = QStringLiteral("hub_outlined");
        } else {
            const int count = countPeersWithCapability(online, tileDef.type);
            active = count > 0;
            value = t(QStringLiteral("lan.capability.node_count"), QStringLiteral("{count} 个节点"),
                      {{QStringLiteral("count"), QString::number(count)}});
            caption = t(QString::fromLatin1(tileDef.captionKey), QString::fromUtf8(tileDef.captionFallback));
            switch (tileDef.view) {
            case LanPeerView::fileSharing:
                accent = status.success;
                break;
            case LanPeerView::compute:
                accent = scheme.secondary;
                break;
            case LanPeerView::kbSearch:
                accent = status.info;
                break;
            default:
                // A theme may come without a tertiary colour; the secondary one then stands in, so
                // the tile is not painted with an invalid colour.
                accent = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
                break;
            }
        }
        if (icon == QStringLiteral("hub_outlined"))
            icon = QStringLiteral("hub");
        LanCapabilityMetric *tile = m_tiles.at(i);
        // This puts back the mark a click may have flipped, so exactly the tile of the current
        // view ends up checked.
        tile->setChecked(m_view == tileDef.view);
        tile->setContent(icon, title, value, caption, accent, active,
                         t(QStringLiteral("lan.capability.metric_semantics"), QStringLiteral("{label}，{value}，{detail}"),
                           {{QStringLiteral("label"), title},
                            {QStringLiteral("value"), value},
                            {QStringLiteral("detail"), caption}}));
    }
    // Runs after the texts are set and before render() measures the header, because the widths
    // decide how many rows the tiles wrap into.
    updateTileWidths();
}

void LanPeersPage::updateTileWidths()
{
    // The width the strip has without a scroll bar: the header only scrolls
    // when its ceiling is reached.
    // One pixel spare so a row that fits exactly does not wrap on rounding.
    const int inner = width() - 33;
    // The 33 is made of the strip's two margins of 16 and the spare pixel: a page 800 wide leaves
    // 767. Very narrow pages are held at 0, and rounding down keeps the tiles of a row from adding
    // up to more than the room there is.
    const int width = int(std::floor(capabilityMetricWidth(inner > 0 ? inner : 0)));
    for (LanCapabilityMetric *tile : m_tiles)
        tile->setFixedWidth(width);
}

// Limits the header so that the list keeps some room. With content of 420 and a limit of 300 the
// header gets 300 and may scroll; with content of 240 it gets 240 and no scroll bar. Without a
// limit the content's own height counts.
void LanPeersPage::updateHeaderHeight()
{
    const int body = height() - 56;
    const std::optional<double> limit = lanPeerHeaderMaxHeight(body);
    // The tiles wrap, so the content's height depends on the width it gets.
    QWidget *inner = m_header->widget();
    const int available = width();
    // A wrapping layout has no single height, so it is asked what it needs at this width. The
    // plain size hint serves only content whose height does not depend on its width.
    const int content =
        inner->hasHeightForWidth() ? inner->heightForWidth(available) : inner->sizeHint().height();
    const int wanted = limit ? std::min(content, int(*limit)) : content;
    // A bar that shows up while everything fits would narrow the tiles into
    // another row.
    m_header->setVerticalScrollBarPolicy(content > wanted ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Only a ceiling: the page may still shrink the header below it.
    m_header->setMinimumHeight(0);
    m_header->setMaximumHeight(std::max(0, wanted));
}

void LanPeersPage::renderSearchBar()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const PeerSearchState state = m_container.read(peerSearchProvider);
    const bool network = state.mode == PeerSearchMode::network;
    m_searchLocal->setChecked(!network);
    m_searchNetwork->setChecked(network);
    m_searchHint->setVisible(network);
    m_searchField->setPlaceholderText(
        network ? t(QStringLiteral("lan.search_hint_network"), QStringLiteral("输入 IP:Port（如 192.168.1.100:50051）"))
                : t(QStringLiteral("lan.search_hint_local"), QStringLiteral("输入节点 ID 或 IP 地址（本地缓存搜索）")));
    m_searchLeading->setIcon(AppIcons::icon(state.isSearching ? QStringLiteral("hourglass_top")
                                                              : QStringLiteral("manage_search"),
                                            semantic.textSecondary, 20));
    m_searchField->setProperty("searching", state.isSearching);
    if (state.errorMsg) {
        // The provider reports "nothing found" as a fixed marker and not as readable text, so it
        // is translated here. Other messages are shown as they come.
        const bool notFound = *state.errorMsg == PeerSearchState::kNotFound;
        m_searchMessage->setText(notFound ? t(QStringLiteral("lan.not_found"), QStringLiteral("未找到匹配节点"))
                                          : *state.errorMsg);
        // A message that arrives with an empty result list means that the search worked and found
        // nothing, so it is shown in a quiet colour. Without a result list it is a failure and
        // gets the error colour.
        const bool quiet = state.results && state.results->isEmpty();
        m_searchMessage->setStyleSheet(
            ThemeContextX::textCss(theme.textTheme.bodySmall, quiet ? semantic.textSecondary : status.error));
        m_searchMessage->setProperty("tone", quiet ? QStringLiteral("secondary") : QStringLiteral("error"));
        m_searchMessage->show();
    } else {
        m_searchMessage->clear();
        m_searchMessage->hide();
    }
}

// May be called only when the search state has results, which render() checks first; the optional
// is read here without another test.
void LanPeersPage::renderSearchResults()
{
    const PeerSearchState state = m_container.read(peerSearchProvider);
    // Overwrites the remembered state, so that renderPeerList() sees a difference once the search
    // is closed and rebuilds its notice instead of leaving the results on screen.
    m_lowerState = QStringLiteral("search");
    if (state.results->isEmpty()) {
        setLowerContent(EmptyState::search(t(QStringLiteral("lan.not_found"), QStringLiteral("未找到匹配节点")),
                                           t(QStringLiteral("lan.try_other_keywords"), QStringLiteral("请尝试其他关键词"))));
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("lan_search_results"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // The cards are built anew on each render, and their callback opens the same info dialog as a
    // tile of the peer list.
    for (const LanPeerInfo &peer : *state.results)
        column->addWidget(new LanPeerSearchCard(&m_container, peer,
                                                [this](const LanPeerInfo &found) { showPeerInfoDialog(found); },
                                                content));
    column->addStretch();
    scroll->setWidget(content);
    setLowerContent(scroll);
}

// Also brings the host to the front, since the list section may be the page showing. The
// remembered state is left to the callers, which set it next to this call.
void LanPeersPage::setLowerContent(QWidget *content)
{
    replaceLanContent(m_lowerHost, content);
    m_lower->setCurrentWidget(m_lowerHost);
}

// Changes only the area between the filter strip and the summary and leaves the stack as it is;
// the list section is already in front by then.
void LanPeersPage::setQueryBodyContent(QWidget *content)
{
    replaceLanContent(m_queryBodyHost, content);
}

QWidget *LanPeersPage::makeNotice(const QString &icon, const QColor &iconColor, int iconSize, const QString &title,
                                  const QColor &titleColor, const QString &message, const QColor &messageColor,
                                  QPushButton *action)
{
    return new LanPeerStateNotice(icon, iconColor, iconSize, title, titleColor, message, messageColor, action);
}

void LanPeersPage::renderPeerList(const AsyncValue<LanGlobalConfig> &config, const AsyncValue<QList<LanPeerInfo>> &peers)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const auto refreshButton = [this](const QString &key, const QString &text) {
        auto *button = new QPushButton(AppIcons::icon(QStringLiteral("refresh"),
                                                      ThemeContextX::of(this).colorScheme.onPrimary, 18),
                                       text);
        button->setObjectName(key);
        button->setProperty("variant", QStringLiteral("filled"));
        connect(button, &QPushButton::clicked, this, [this] { refreshPeers(); });
        return button;
    };
    QString state;
    // The order of these tests is the rule. A closed channel hides peers that are still known from
    // before. Loading and failing count only while there is no value, so an old list stays up
    // during a reload. An empty list comes last, when the answer is known and contains nobody.
    if (config.valueOrNull() && !config.valueOrNull()->enabled)
        state = QStringLiteral("closed");
    else if (peers.isLoading() && !peers.valueOrNull())
        state = QStringLiteral("skeleton");
    else if (peers.hasError() && !peers.valueOrNull())
        state = QStringLiteral("peers_failed");
    else if (currentPeers(peers).isEmpty())
        state = QStringLiteral("empty");
    else
        state = QStringLiteral("list");

    if (state == QStringLiteral("peers_failed")) {
        const QString space = m_container.read(activeSpaceIdProvider);
        // A failure caused by missing access gets its own view, which explains the block for this
        // space. Other errors find no block here and go on to the ordinary notice with a retry
        // button.
        if (const auto block = AccessBlock::fromError(peers.error(), QStringLiteral("LAN 通道"), space)) {
            state = QStringLiteral("access_blocked");
            // The view is built once on entering this state; later renders leave it alone, so
            // whatever the user is doing in it is not interrupted.
            if (m_lowerState != state)
                setLowerContent(new PermissionBlockedView(
                    *block,
                    [self = QPointer<LanPeersPage>(this)]() -> QCoro::Task<> {
                        if (self)
                            self->refreshPeers();
                        co_return;
                    },
                    &m_container));
            m_lowerState = state;
            return;
        }
    }
    if (state == QStringLiteral("list")) {
        m_lowerState = state;
        m_lower->setCurrentWidget(m_listSection);
        const PeerPagedResult merged = mergedPages();
        const QList<LanPeerInfo> live = currentPeers(peers);
        // If the pages report no total, the number of known peers stands in. The counter then
        // reads "50/120" with 50 loaded rows and 120 in total.
        const qint64 total = merged.totalCount.value_or(live.size());
        m_filterTitle->setText(t(lanPeerViewLabel(m_view).key, lanPeerViewLabel(m_view).fallback));
        m_filterCount->setText(QStringLiteral("%1/%2").arg(merged.items.size()).arg(total));
        renderQueryBody(merged);
        // The summary counts what is listed, so it is fed from the merged pages and not from the
        // full peer list.
        QList<LanPeerInfo> shown;
        for (const LanPeerListItem &item : merged.items)
            shown << item.peer;
        renderSummary(shown, total);
        layoutFilterStrip();
        return;
    }
    // The other notices do not change while their state lasts, so they are kept. The failure
    // notice contains the error's text, which may differ from one attempt to the next, and is
    // therefore built again.
    if (state == m_lowerState && state != QStringLiteral("peers_failed"))
        return;
    m_lowerState = state;
    if (state == QStringLiteral("closed")) {
        setLowerContent(makeNotice(QStringLiteral("portable_wifi_off"), semantic.textTertiary, 64,
                                   t(QStringLiteral("lan.channel_not_enabled"), QStringLiteral("LAN 通道未开启")),
                                   semantic.textSecondary,
                                   t(QStringLiteral("lan.channel_enable_hint"), QStringLiteral("请先开启顶部的 LAN 通道开关")),
                                   semantic.textTertiary, nullptr));
    } else if (state == QStringLiteral("skeleton")) {
        setLowerContent(new LanPeersSkeleton);
    } else if (state == QStringLiteral("peers_failed")) {
        setLowerContent(makeNotice(QStringLiteral("error_outline"), status.error, 48,
                                   t(QStringLiteral("lan.load_peers_failed"), QStringLiteral("加载节点列表失败")),
                                   status.error, publicErrorMessage(peers.error()), status.neutral,
                                   refreshButton(QStringLiteral("lan_peers_retry"),
                                                 t(QStringLiteral("lan.retry"), QStringLiteral("重试")))));
    } else {
        setLowerContent(makeNotice(
            QStringLiteral("devices"), semantic.textTertiary, 64,
            t(QStringLiteral("lan.channel_empty"), QStringLiteral("未发现 LAN 节点")), semantic.textSecondary,
            t(QStringLiteral("lan.channel_empty_hint"), QStringLiteral("请确保目标设备已开启 LAN 通道并连接同一网络")),
            semantic.textTertiary,
            refreshButton(QStringLiteral("lan_peers_refresh"), t(QStringLiteral("lan.refresh"), QStringLiteral("刷新")))));
    }
}

void LanPeersPage::renderQueryBody(const PeerPagedResult &merged)
{
    if (merged.isInitialLoading) {
        // The skeleton is kept while the first page loads, instead of being replaced by a new one
        // with each render. The other branches rebuild their content whenever they run.
        if (m_queryBodyState != QStringLiteral("skeleton"))
            setQueryBodyContent(new LanPeersSkeleton);
        m_queryBodyState = QStringLiteral("skeleton");
        return;
    }
    // Rows outrank an error: if some page delivered items, they are shown and a failure to load
    // more appears within the list. Only an error without any item reaches the code below. No
    // error and no items means that nothing matches.
    if (!merged.initialError || !merged.items.isEmpty()) {
        if (merged.items.isEmpty()) {
            m_queryBodyState = QStringLiteral("no_match");
            setQueryBodyContent(
                EmptyState::search(t(QStringLiteral("lan.not_found"), QStringLiteral("未找到匹配节点")),
                                   t(QStringLiteral("lan.try_other_keywords"), QStringLiteral("请尝试其他关键词"))));
            return;
        }
        m_queryBodyState = QStringLiteral("rows");
        LanPeerListContent content;
        content.items = merged.items;
        // In the view of all peers the badge for the space is left out; the file sharing view
        // additionally puts browsing first.
        content.showSpaceBadge = m_view != LanPeerView::all;
        content.primaryBrowse = m_view == LanPeerView::fileSharing;
        content.compact = AppLayoutConstraints::isCompact(width());
        content.hasMore = !merged.nextPageToken.isEmpty();
        content.loadingMore = merged.isLoadingMore;
        content.shown = int(merged.items.size());
        content.total = merged.totalCount.value_or(merged.items.size());
        if (merged.loadMoreError)
            content.loadMoreError = publicErrorMessage(merged.loadMoreError);
        content.hasQuery = !m_queries.isEmpty();
        // The rows are rebuilt with every change; the reader's place stays.
        int scrolled = 0;
        // Has to be read before setQueryBodyContent() replaces the old list. After a skeleton or
        // an empty result there is no old list, and the new one starts at the top.
        if (auto *previous = m_queryBodyHost->findChild<LanPeerListView *>())
            scrolled = previous->scrollPosition();
        auto *list = new LanPeerListView(&m_container, content);
        list->setScrollPosition(scrolled);
        // The tiles are created by the list's constructor, so they can be looked up right here.
        // They are new with each rebuild, which is why the connections are made again each time.
        for (LanPeerDirectoryTile *tile : list->findChildren<LanPeerDirectoryTile *>()) {
            connect(tile, &LanPeerDirectoryTile::browseRequested, this,
                    [this](const LanPeerInfo &peer) { openRemoteBrowser(peer); });
            connect(tile, &LanPeerDirectoryTile::infoRequested, this,
                    [this](const LanPeerInfo &peer) { showPeerInfoDialog(peer); });
            connect(tile, &LanPeerDirectoryTile::menuActionChosen, this,
                    [this](const LanPeerInfo &peer, const QString &action) { handlePeerAction(peer, action); });
        }
        connect(list, &LanPeerListView::loadMoreRequested, this, [this] { loadMore(); });
        // Repeats only the page that failed, whereas the full error view below asks for all of
        // them again.
        connect(list, &LanPeerListView::retryLastRequested, this, [this] { retryLastPage(); });
        setQueryBodyContent(list);
        return;
    }
    const QString space = m_container.read(activeSpaceIdProvider);
    // The same distinction as for the whole peer list, but for the page queries: here the retry
    // asks for the current pages and does not reload the config and the peers.
    if (const auto block = AccessBlock::fromError(merged.initialError, QStringLiteral("LAN 通道"), space)) {
        m_queryBodyState = QStringLiteral("access_blocked");
        setQueryBodyContent(new PermissionBlockedView(
            *block,
            [self = QPointer<LanPeersPage>(this)]() -> QCoro::Task<> {
                if (self)
                    self->retryCurrentPages();
                co_return;
            },
            &m_container));
        return;
    }
    m_queryBodyState = QStringLiteral("query_failed");
    auto *error = new LanPeerQueryError(t(QStringLiteral("lan.load_nodes_failed"), QStringLiteral("加载节点失败")),
                                        publicErrorMessage(merged.initialError),
                                        t(QStringLiteral("lan.retry"), QStringLiteral("重试")));
    connect(error, &LanPeerQueryError::retryRequested, this, [this] { retryCurrentPages(); });
    setQueryBodyContent(error);
}

void LanPeersPage::renderSummary(const QList<LanPeerInfo> &peers, qint64 total)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    QLayout *wrap = m_summary->layout();
    // Empties the strip before refilling it. Deleting a layout item does not delete its widget, so
    // the chip is released separately; otherwise the old chips would stay visible under the new
    // ones.
    while (QLayoutItem *item = wrap->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    const auto online = std::count_if(peers.begin(), peers.end(), [](const LanPeerInfo &p) { return p.online; });
    const qsizetype offline = peers.size() - online;
    // Added up peer by peer, so a knowledge base of the same name on two peers counts twice.
    qsizetype kbs = 0;
    for (const LanPeerInfo &peer : peers)
        kbs += peer.sharedKnowledgeBases.size();
    // When everything is listed one number is enough; otherwise both are shown, such as 50 of 120.
    const QString count = total == peers.size()
        ? t(QStringLiteral("lan.peer_count_total"), QStringLiteral("共 {count} 个节点"),
            {{QStringLiteral("count"), QString::number(total)}})
        : t(QStringLiteral("lan.peer_count_displaying"), QStringLiteral("显示 {shown}/{total} 个节点"),
            {{QStringLiteral("shown"), QString::number(peers.size())}, {QStringLiteral("total"), QString::number(total)}});
    auto *first = new LanSummaryChip(QStringLiteral("hub"), std::nullopt, std::nullopt, count, true);
    first->setObjectName(QStringLiteral("lan_peer_summary_total"));
    wrap->addWidget(first);
    wrap->addWidget(new LanSummaryChip({}, status.success, std::nullopt,
                                       t(QStringLiteral("lan.nodes_online"), QStringLiteral("{count} 在线"),
                                         {{QStringLiteral("count"), QString::number(online)}}),
                                       false));
    // The online chip is shown even at 0, while the offline and knowledge base chips appear only
    // when there is something to count.
    if (offline > 0)
        wrap->addWidget(new LanSummaryChip({}, status.neutral, std::nullopt,
                                           t(QStringLiteral("lan.nodes_offline"), QStringLiteral("{count} 离线"),
                                             {{QStringLiteral("count"), QString::number(offline)}}),
                                           false));
    if (kbs > 0)
        wrap->addWidget(new LanSummaryChip(QStringLiteral("local_library"), std::nullopt, status.info,
                                           t(QStringLiteral("lan.shared_kbs"), QStringLiteral("{count} 个共享知识库"),
                                             {{QStringLiteral("count"), QString::number(kbs)}}),
                                           false));
}

void LanPeersPage::layoutFilterStrip()
{
    auto *grid = static_cast<QGridLayout *>(m_filterStrip->layout());
    // Before the strip has been laid out its width can be 0; the page's own width then serves as
    // the estimate.
    const int w = m_filterStrip->width() > 0 ? m_filterStrip->width() : width();
    // The field takes 34 percent of the width within limits: 700 gives 238, 600 would give 204 and
    // is raised to 220, and 1000 would give 340 and is cut to 300.
    const int field = int(std::clamp(0.34 * w, 220.0, 300.0));
    // One row needs 360 beside the field for the title and the count. At 560 the field is 220 wide
    // and 580 would be needed, so it moves below the title.
    const bool oneRow = !AppLayoutConstraints::isCompact(w) && w >= field + 360;
    QWidget *title = grid->itemAtPosition(0, 0) ? grid->itemAtPosition(0, 0)->widget() : nullptr;
    if (!title)
        title = m_filterTitle->parentWidget();
    // Both widgets leave the grid before they are placed again, so the field does not keep its
    // cell from the other arrangement.
    grid->removeWidget(title);
    grid->removeWidget(m_filterField);
    if (oneRow) {
        grid->addWidget(title, 0, 0);
        grid->addWidget(m_filterField, 0, 1);
        grid->setHorizontalSpacing(12);
        m_filterField->setFixedWidth(field);
        m_filterField->setFixedHeight(34);
    } else {
        grid->addWidget(title, 0, 0);
        grid->addWidget(m_filterField, 1, 0);
        grid->setVerticalSpacing(6);
        // Lifts the fixed width that the single row arrangement set; without this the field would
        // stay narrow instead of filling its own row.
        m_filterField->setMinimumWidth(0);
        m_filterField->setMaximumWidth(QWIDGETSIZE_MAX);
        m_filterField->setFixedHeight(32);
    }
}

void LanPeersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tile widths come first, since the number of rows they wrap into decides the height that
    // the header asks for next.
    updateTileWidths();
    updateHeaderHeight();
    // Only the list section has an arrangement that this page picks by width. Its rows are rebuilt
    // in a queued render, so dragging the window's edge does not rebuild them once for every
    // event.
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
    // The texts and colours that do not depend on state are set by applyTheme(); the queued render
    // then renews those that do, such as the status row and the tiles.
    if (ThemeContextX::isThemeChange(event)) {
        applyTheme();
        scheduleRender();
    }
}

void LanPeersPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted from the theme on each repaint, so the background needs no style sheet of its own.
    painter.fillRect(rect(), ThemeContextX::of(this).colorScheme.surface);
}

// Sets the texts, icons and style sheets that do not depend on the channel or the peers. The style
// sheets address their frame by object name, so borders and backgrounds do not spread to the
// widgets inside; a renamed object would silently lose its style.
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
        // The search button's icon is only a first value, because render() replaces it according
        // to whether the search is open.
        b.button->setIcon(AppIcons::icon(QString::fromLatin1(b.icon), scheme.onSurface, 22));
        b.button->setToolTip(t(QString::fromLatin1(b.key), QString::fromUtf8(b.fallback)));
    }
    const QString divider = ThemeContextX::cssColor(withAlpha(scheme.outlineVariant, 60));
    m_overview->setStyleSheet(QStringLiteral("#lan_capability_overview { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(ThemeContextX::cssColor(scheme.surface), divider));
    m_searchBar->setStyleSheet(QStringLiteral("#lan_search_bar { background: %1; border-bottom: 1px solid %2; }")
                                   .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), divider));
    m_searchModeLabel->setText(t(QStringLiteral("lan.search_mode_label"), QStringLiteral("搜索模式：")));
    m_searchModeLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
    m_searchLocal->setText(t(QStringLiteral("lan.search_local"), QStringLiteral("本地缓存")));
    m_searchNetwork->setText(t(QStringLiteral("lan.search_network"), QStringLiteral("网络直连")));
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
    m_filterField->findChild<QAction *>(QStringLiteral("lan_filter_icon"))
        ->setIcon(AppIcons::icon(QStringLiteral("search"), semantic.textTertiary, 16));
    m_filterField->setStyleSheet(
        QStringLiteral("#lan_peer_local_search { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 0 6px; font-size: 12px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerHighest, 0.35),
                 ThemeContextX::cssColor(withAlpha(scheme.outlineVariant, 80))));
    m_summary->setStyleSheet(QStringLiteral("#lan_peer_summary { background: %1; border-top: 1px solid %2; }")
                                 .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), divider));
}

// ---- peer actions ----

void LanPeersPage::handlePeerAction(const LanPeerInfo &peer, const QString &action)
{
    // The action is a plain string chosen in a tile's menu or in the context menu. The four names
    // here have to match the ones the menus send; an unknown one is ignored without a message.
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
    // The check sits here and not at the callers, so tiles, menus and the topology page all get
    // the same rule: an offline peer cannot be browsed.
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
    // The topology page is pushed above this one and calls back into it. The guarded pointer turns
    // those calls into nothing if this page has gone.
    QPointer<LanPeersPage> self(this);
    Navigator::pushFrom(this, new LanTopologyPage(
                                  m_container,
                                  [self](const LanPeerInfo &peer) {
                                      if (self)
                                          self->openRemoteBrowser(peer);
                                  },
                                  [self](const LanPeerInfo &peer, const QPoint &globalPos) {
                                      if (self)
                                          self->showPeerContextMenu(peer, globalPos);
                                  }));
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
    menu->setObjectName(QStringLiteral("lan_peer_context_menu"));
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
        // No value means that the dialog was cancelled. An empty string is a real answer and is
        // passed on; for a peer with an empty nickname effectiveName() falls back to the name and
        // then to the node id.
        if (self && nickname)
            fireAndForget(self->setPeerNickname(nodeId, *nickname));
    });
}

// Takes both strings by value, since a coroutine keeps its parameters across the wait but not what
// references point to.
QCoro::Task<> LanPeersPage::setPeerNickname(QString nodeId, QString nickname)
{
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    try {
        // Looked up inside the try block, so a failure to get the service is reported in the same
        // way as a failed call.
        LanGlobalConfigGrpcService *service = container->read(lanGlobalConfigGrpcServiceProvider);
        auto call = service->setPeerNickname(std::move(nodeId), std::move(nickname));
        co_await call;
    } catch (...) {
        if (self)
            ScaffoldMessengerX::showError(*container, publicErrorMessage(std::current_exception()));
    }
    // Reloads after a failure as well, so the list shows the nickname that is really stored.
    if (self)
        self->refreshPeers();
}

// The peer is copied into the coroutine because its node id and name are needed again after the
// lookup, when the caller's object may have been replaced by a new render.
QCoro::Task<> LanPeersPage::showAccessControlDialog(LanPeerInfo peer)
{
    QPointer<LanPeersPage> self(this);
    ProviderContainer *container = &m_container;
    std::optional<PeerAccessControlRecord> rule;
    try {
        PeerAccessControlRepository *repository = container->read(peerAccessControlRepositoryProvider);
        auto lookup = repository->find(peer.nodeId);
        rule = co_await lookup;
    } catch (...) {
        // No rule yet, as far as the editor is concerned.
        rule.reset();
    }
    // Has to follow the wait directly: the dialog below uses this page as its parent.
    if (!self)
        co_return;
    showPeerAccessControlDialog(container, this, peer.displayNameWithAddress(), rule,
                                [self](bool saved) {
                                    // Closing the editor without saving changes no rule, so only a
                                    // saved one leads to a reload.
                                    if (saved && self)
                                        self->refreshPeers();
                                },
                                peer.nodeId);
}
