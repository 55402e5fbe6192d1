/*
 * Lets the user pick a LAN peer for asset sync and shows the comparison with it, side by side on a
 * wide page and in one column on a narrow one. The peer list and the detail panel are built once
 * and moved between the two arrangements, while the peer tiles are rebuilt on each completed
 * render. Provider changes queue a render, which resolves the peer, shows a loading or error view
 * in place of the body if the LAN settings cannot be used yet, and otherwise refreshes the list
 * and passes the context on to the panel. Clicks and typing write to providers and come back by
 * the same route, so the container is the one source for selection and search.
 */
#include "features/text_analysis/ui/widgets/lan_analysis_asset_sync_tab.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/text_analysis.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"
#include "features/lan_sharing/ui/widgets/lan_setup_prompt.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/text_analysis/presentation/providers/lan_analysis_asset_sync_providers.h"
#include "features/text_analysis/ui/widgets/analysis_asset_sync_widgets.h"

#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAction>
#include <QtGui/QHideEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Inputs for the width of the search field in arrangeHeader: a share of the header width and two
// limits in pixels.
constexpr double kSearchFactor = 0.36;
constexpr double kSearchMin = 180;
constexpr double kSearchMax = 240;

// Returned without a parent, so the caller has to put it into a layout that adopts it. There is no
// horizontal bar, which means the content must be able to shrink to the given width; the labels in
// the peer tiles ignore their text width for that reason.
QScrollArea *verticalScroll(const QString &key, QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// The normalised form is used both for the diff query and for the access message, so the two refer
// to the same space.
QString spaceIdOf(ProviderContainer &container)
{
    return normalizeAnalysisSpaceId(container.read(activeSpaceIdProvider));
}

} // namespace

// The stored choice wins while that peer is still eligible, otherwise the first eligible peer
// steps in. With peers a and b, a stored b gives b, and a stored c or nothing stored gives a.
// Without eligible peers there is no result, even if an id is stored.
std::optional<LanPeerInfo> resolveAnalysisAssetSyncPeer(const QList<LanPeerInfo> &eligible,
                                                        const std::optional<QString> &storedId)
{
    if (eligible.isEmpty())
        return std::nullopt;
    if (storedId) {
        for (const LanPeerInfo &peer : eligible) {
            if (peer.nodeId == *storedId)
                return peer;
        }
    }
    return eligible.first();
}

LanAnalysisAssetSyncTab::LanAnalysisAssetSyncTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    // The order of construction matters. Peer list and detail panel start without a parent and get
    // one when applyWidth() first inserts them into a column, so buildBody() must have made the
    // columns by then. applyTheme() and render() in turn use widgets from the earlier steps.
    setObjectName(MCPDebugKeys::textAnalysisAssetSync());
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(16, 16, 16, 16);

    buildPeerList();

    m_detail = new AnalysisAssetSyncDetailPanel(container);

    buildBody();

    // textEdited reports typing and not setText(), so the text that render() writes into the field
    // does not come back here as a new search.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_container.notifier(analysisAssetSyncPeerSearchProvider).set(text); });
    // Clearing the field from code does not emit textEdited either, so the provider has to be
    // reset by hand; otherwise the next render would put the old search text back.
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_container.notifier(analysisAssetSyncPeerSearchProvider).set(QString());
    });
    // Reloads the LAN settings together with the peers, because both decide what the list shows.
    // The click does not wait for the peer refresh.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        m_container.invalidate(lanShareConfigProvider);
        fireAndForget(m_container.notifier(lanPeersProvider).refresh());
    });

    // One handler fits providers of different types because it ignores the new value: render()
    // reads them all again, and several changes in a row end in one pass.
    const auto changed = [this](const auto &) { scheduleRender(); };
    m_watcher.watch(activeSpaceIdProvider, changed);
    m_watcher.watch(selectedLanguageProvider, changed);
    m_watcher.watch(analysisAssetSyncPeersProvider, changed);
    m_watcher.watch(filteredAnalysisAssetSyncPeersProvider, changed);
    m_watcher.watch(analysisAssetSyncPeerSearchProvider, changed);
    m_watcher.watch(lanShareConfigProvider, changed);
    m_watcher.watch(selectedAnalysisAssetSyncPeerProvider, changed);
    applyTheme();
    applyWidth();
    render();
}

// The peer list.
void LanAnalysisAssetSyncTab::buildPeerList()
{
    m_peerList = new QFrame;
    m_peerList->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerList());
    auto *listColumn = new QVBoxLayout(m_peerList);
    listColumn->setContentsMargins(12, 12, 12, 12);
    listColumn->setSpacing(10);
    // Stays empty here. arrangeHeader() puts the title, search field and refresh button in, as
    // their cells depend on the width.
    m_header = new QGridLayout;
    m_header->setHorizontalSpacing(8);
    m_header->setVerticalSpacing(8);
    m_title = new QLabel(QStringLiteral("可同步节点"), m_peerList);
    m_title->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerTitle());
    m_refresh = new QToolButton(m_peerList);
    m_refresh->setObjectName(MCPDebugKeys::textAnalysisAssetSyncRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("刷新"));
    m_refresh->setAccessibleName(QStringLiteral("刷新"));
    m_search = new QLineEdit(m_peerList);
    m_search->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerSearch());
    m_search->setPlaceholderText(QStringLiteral("搜索节点"));
    // The search text lives in the provider, so a tab built later starts with the search that is
    // in force.
    m_search->setText(m_container.read(analysisAssetSyncPeerSearchProvider));
    addDecorativeIcon(m_search,
                      AppIcons::icon(QStringLiteral("search"), ThemeContextX::semantic(this).textTertiary, 18));
    m_clear =
        m_search->addAction(AppIcons::icon(QStringLiteral("clear"), ThemeContextX::semantic(this).textTertiary, 18),
                            QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("清除"));
    m_clear->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerSearchClear());
    listColumn->addLayout(m_header);
    m_divider = new QFrame(m_peerList);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFixedHeight(1);
    listColumn->addWidget(m_divider);
    m_guide = new LanSetupPrompt(
        &m_container, [this](LanSetupPromptAction action) { return onGuideAction(int(action)); }, m_peerList);
    listColumn->addWidget(m_guide);
    // The tiles get a container of their own, so renderPeers() can empty its layout completely
    // without touching the header or the guide.
    m_tilesBody = new QWidget(m_peerList);
    m_tiles = new QVBoxLayout(m_tilesBody);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(4);
    listColumn->addWidget(m_tilesBody);
    // The header arrangement depends on the width of the list, which can change without the tab
    // itself being resized, for instance when the layout switches to one column.
    m_peerList->installEventFilter(this);
}

// Side by side: each column scrolls; otherwise one scrolling column.
void LanAnalysisAssetSyncTab::buildBody()
{
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_sideView = new QWidget(m_body);
    auto *sideRow = new QHBoxLayout(m_sideView);
    sideRow->setContentsMargins(0, 0, 0, 0);
    sideRow->setSpacing(kGap);
    auto *left = new QWidget;
    m_leftColumn = new QVBoxLayout(left);
    m_leftColumn->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item of its column. applyWidth() inserts the content before it,
    // which keeps a short list at the top instead of spreading it over the full height. The other
    // two columns work the same way.
    m_leftColumn->addStretch(1);
    m_leftScroll = verticalScroll(QStringLiteral("text_analysis_asset_sync_left"), left);
    auto *right = new QWidget;
    m_rightColumn = new QVBoxLayout(right);
    m_rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightColumn->addStretch(1);
    m_rightScroll = verticalScroll(QStringLiteral("text_analysis_asset_sync_right"), right);
    // The left side has no stretch because applyWidth() gives it a fixed width; the detail side
    // takes all that remains.
    sideRow->addWidget(m_leftScroll, 0);
    sideRow->addWidget(m_rightScroll, 1);
    bodyLayout->addWidget(m_sideView);
    auto *single = new QWidget;
    m_singleColumn = new QVBoxLayout(single);
    m_singleColumn->setContentsMargins(0, 0, 0, 0);
    m_singleColumn->setSpacing(kGap);
    m_singleColumn->addStretch(1);
    m_columnScroll = verticalScroll(QStringLiteral("text_analysis_asset_sync_column"), single);
    bodyLayout->addWidget(m_columnScroll);
    m_root->addWidget(m_body);
}

LanAnalysisAssetSyncTab::~LanAnalysisAssetSyncTab()
{
    // Both live in one of the columns; the columns go with this widget.
    m_watcher.clear();
}

// The order is deliberate: rendering the tab may hand the panel a new context, which merely marks
// the panel as pending, and the second call then carries that out. The other way round the panel
// would still show the previous peer.
void LanAnalysisAssetSyncTab::renderNow()
{
    if (m_renderQueued)
        render();
    m_detail->renderNow();
}

// Queued rather than immediate, because a click on a peer tile changes a watched provider while
// that tile is still handling the click, and a render replaces the tiles.
void LanAnalysisAssetSyncTab::scheduleRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

void LanAnalysisAssetSyncTab::render()
{
    m_renderQueued = false;
    applyWidth();
    const QString spaceId = spaceIdOf(m_container);
    const QString language = m_container.read(selectedLanguageProvider);
    const QList<LanPeerInfo> eligible = m_container.read(analysisAssetSyncPeersProvider);
    const QList<LanPeerInfo> filtered = m_container.read(filteredAnalysisAssetSyncPeersProvider);
    const std::optional<QString> stored = m_container.read(selectedAnalysisAssetSyncPeerProvider);
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);

    // Resolved before the LAN settings are looked at, so the fallback choice is stored even in a
    // pass that ends early with the loading or error view.
    m_resolved = resolveAnalysisAssetSyncPeer(eligible, stored);
    // Writes the fallback back, for example a when the stored b is no longer eligible. That write
    // triggers one more render, in which the stored and the resolved id agree, so it does not
    // repeat itself.
    if (m_resolved && (!stored || *stored != m_resolved->nodeId)) {
        // Stored after this frame, so the watchers never change a value while it is read.
        QPointer<LanAnalysisAssetSyncTab> self(this);
        const QString id = m_resolved->nodeId;
        QMetaObject::invokeMethod(
            this,
            [self, id] {
                if (self)
                    self->m_container.notifier(selectedAnalysisAssetSyncPeerProvider).set(id);
            },
            Qt::QueuedConnection);
    }

    // The loading ring, the access view and the error hint share this one slot. Emptying it first
    // means a pass shows at most one of them and a successful pass none.
    if (m_stateView) {
        m_root->removeWidget(m_stateView);
        delete m_stateView;
        m_stateView = nullptr;
    }
    // A reload that still has the earlier settings does not count as loading, so the page does not
    // blink away on each refresh. An error hides the body even if older settings are at hand.
    const bool loading = config.isLoading() && !config.hasValue();
    if (loading || config.hasError()) {
        m_body->hide();
        if (loading) {
            auto *ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 32, 3, this);
            ring->setObjectName(MCPDebugKeys::textAnalysisAssetSyncLoading());
            auto *holder = new QWidget(this);
            auto *center = new QVBoxLayout(holder);
            center->addWidget(ring, 0, Qt::AlignCenter);
            m_stateView = holder;
        } else if (const std::optional<AccessBlock> block =
                       AccessBlock::fromError(config.error(), QStringLiteral("LAN 分析资产同步"), spaceId)) {
            // Errors that AccessBlock recognises get a view that explains the missing access and
            // can try again; others fall through to a plain hint. The reload holds the container
            // and not the view, because invalidating the settings leads to a render that deletes
            // the view.
            ProviderContainer *container = &m_container;
            const auto reload = [container]() -> QCoro::Task<> {
                container->invalidate(lanShareConfigProvider);
                co_return;
            };
            m_stateView = new PermissionBlockedView(*block, reload, container, this);
        } else {
            m_stateView = analysisSyncHint(QStringLiteral("error_outline"), QStringLiteral("局域网配置读取失败"),
                                           publicErrorMessage(config.error()),
                                           QStringLiteral("text_analysis_asset_sync_config_error"), this);
        }
        m_root->addWidget(m_stateView);
        return;
    }
    m_body->show();
    const LanGlobalConfig *record = config.valueOrNull();
    // Stands in when the settings are neither loading nor failed but hold no value. It is a named
    // local because the reference below may refer to it until the end of the method.
    const LanGlobalConfig fallback;
    const LanGlobalConfig &lan = record ? *record : fallback;
    m_guide->setSituation(lan.hasPassword, lan.enabled, lan.shareAnalysisAssetSync, QStringLiteral("分析资产同步"),
                          QStringLiteral("已授权的当前 space"));
    const QString search = m_container.read(analysisAssetSyncPeerSearchProvider);
    // While the user types, field and provider already agree, so the field is left alone;
    // setText() would move the cursor and drop the selection. They differ when the search was
    // changed elsewhere, as hideEvent() does.
    if (m_search->text() != search) {
        m_search->setText(search);
        m_search->setCursorPosition(int(search.size()));
    }
    m_clear->setVisible(!search.isEmpty());
    // Depends on the eligible peers and not on the filtered ones. If a search matches nobody, the
    // field has to remain so that the search can be changed.
    m_search->setVisible(!eligible.isEmpty());
    arrangeHeader();
    // Highlights the resolved peer rather than the stored id, so the right tile is marked already
    // in the pass that still has the write-back ahead of it.
    renderPeers(eligible, filtered, m_resolved ? std::optional<QString>(m_resolved->nodeId) : std::nullopt);
    // Passes the resolved peer on, or none. The early return above skips this, so the panel keeps
    // its former context while the body is hidden.
    m_detail->setContext(m_resolved, spaceId, language);
}

// Replaces the whole content of the list with tiles or with one of two hints. No eligible peer and
// no match for the search are separate cases, because the user has to do something different about
// each.
void LanAnalysisAssetSyncTab::renderPeers(const QList<LanPeerInfo> &eligible, const QList<LanPeerInfo> &filtered,
                                          const std::optional<QString> &selectedId)
{
    // A tile rebuilt while its highlight moves carries on from where it is.
    QHash<QString, double> shown;
    // takeAt() hands over the layout item but not the widget, so both need releasing. The widget
    // goes later, as it may still be handling an event. The highlight property exists on peer
    // tiles and not on hints, which is how the two are told apart.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        if (QWidget *old = item->widget(); old && old->property("highlight").isValid())
            shown.insert(old->property("peerId").toString(), old->property("highlight").toDouble());
        deleteWidgetLater(item->widget());
        delete item;
    }
    if (eligible.isEmpty()) {
        m_tiles->addWidget(
            analysisSyncHint(QStringLiteral("hub"), QStringLiteral("没有可同步节点"),
                             QStringLiteral("需要对端在线、使用相同 LAN 密码，并开放当前 space 的分析资产同步能力。"),
                             QStringLiteral("text_analysis_asset_sync_no_peers"), m_tilesBody));
        return;
    }
    if (filtered.isEmpty()) {
        m_tiles->addWidget(analysisSyncHint(QStringLiteral("search_off"), QStringLiteral("没有匹配节点"),
                                            QStringLiteral("可按节点备注、机器昵称、IP 或 ID 搜索。"),
                                            QStringLiteral("text_analysis_asset_sync_no_match"), m_tilesBody));
        return;
    }
    // A tile caught at 0.4 in the middle of a fade hands that number to its successor, which
    // continues from 0.4. A peer without an earlier tile gets no start value.
    for (const LanPeerInfo &peer : filtered)
        m_tiles->addWidget(
            peerTile(peer, selectedId && *selectedId == peer.nodeId,
                     shown.contains(peer.nodeId) ? std::optional<double>(shown.value(peer.nodeId)) : std::nullopt));
}

QWidget *LanAnalysisAssetSyncTab::peerTile(const LanPeerInfo &peer, bool selected, std::optional<double> shownHighlight)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    ProviderContainer *container = &m_container;
    const QString id = peer.nodeId;
    // The click stores the id and changes nothing on the tile; the highlight follows from the
    // render this causes. The handler copies the id, since the peer belongs to a list that is gone
    // by the time of the click.
    auto *tile = new TappableCard(
        [container, id] { container->notifier(selectedAnalysisAssetSyncPeerProvider).set(id); }, m_tilesBody);
    const QString key = MCPDebugKeys::textAnalysisAssetSyncPeer(peer.nodeId);
    tile->setObjectName(key);
    tile->setProperty("selected", selected);
    // Read back by renderPeers() on the next pass to match the old highlight with the new tile of
    // the same peer.
    tile->setProperty("peerId", peer.nodeId);
    tile->setAccessibleName(peer.displayNameWithAddress());
    // The highlight fades in or out only when the selection moves; a tile
    // seen for the first time shows its state at once.
    const double target = selected ? 1.0 : 0.0;
    // A tile that becomes selected goes from 0 to 1 and the one that loses the selection from 1 to
    // 0. Without a known start both numbers are equal and nothing moves. Comparing the doubles
    // exactly works, because a finished fade ends on the very end value it was given.
    const double from = shownHighlight.value_or(target);
    paintHighlight(tile, from);
    if (from != target) {
        // With reduced motion the tile jumps straight to its final state.
        if (m_container.read(reducedMotionProvider)) {
            paintHighlight(tile, target);
        } else {
            // Owned by the tile, so replacing the tile in the middle of a fade ends the animation
            // with it; one that runs to its end deletes itself.
            auto *fade = new QVariantAnimation(tile);
            fade->setDuration(kHighlightMs);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            fade->setStartValue(from);
            fade->setEndValue(target);
            connect(fade, &QVariantAnimation::valueChanged, tile,
                    [this, tile](const QVariant &value) { paintHighlight(tile, value.toDouble()); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(tile);
    icon->setPixmap(AppIcons::pixmap(
        QStringLiteral("lan"), selected ? theme.colorScheme.primary : semantic.textTertiary, 20, devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    TextStyle nameStyle = theme.textTheme.bodyMedium;
    if (selected)
        nameStyle.weight = 600;
    auto *name = new QLabel(tile);
    name->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerLabel());
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(ThemeContextX::textCss(nameStyle, semantic.textPrimary));
    // Without Ignored the full name would set a minimum width for the tile and keep the list from
    // getting narrower. It also means that changing the text does not change the label's width.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The tooltip is more than a hint here: eventFilter() takes the full name from it whenever it
    // shortens the visible text again.
    name->setToolTip(peer.displayNameWithAddress());
    name->setText(peer.displayNameWithAddress());
    texts->addWidget(name);
    auto *nodeId = new QLabel(peer.nodeId, tile);
    nodeId->setTextFormat(Qt::PlainText);
    nodeId->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textTertiary));
    nodeId->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(nodeId);
    row->addLayout(texts, 1);
    auto *dot = new QLabel(tile);
    dot->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerStatus());
    // Eight pixels square with a radius of four gives a round dot.
    dot->setFixedSize(8, 8);
    const QColor dotColor = peer.online ? ThemeContextX::statusVisual(this).success : semantic.textTertiary;
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(ThemeContextX::cssColor(dotColor)));
    row->addWidget(dot);
    // Long names end in an ellipsis at the tile's width.
    name->installEventFilter(this);
    return tile;
}

// Draws one step of the highlight, from 0 for none to 1 for full, and records it in a property so
// that a rebuild can pick it up. The object name must be set before the first call, because the
// style selector is made from it.
void LanAnalysisAssetSyncTab::paintHighlight(QWidget *tile, double progress)
{
    tile->setProperty("highlight", progress);
    tile->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
            .arg(tile->objectName(),
                 ThemeContextX::cssColor(ThemeContextX::of(this).colorScheme.primaryContainer, progress)));
}

// Serves the peer list and the name labels. It reacts to their resizes without consuming them, so
// the widgets still get their own resize handling.
bool LanAnalysisAssetSyncTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_peerList && event->type() == QEvent::Resize)
        arrangeHeader();
    // The labels are recognised by object name, so that name must stay reserved for QLabels, as
    // the cast below depends on it.
    if (event->type() == QEvent::Resize && watched->objectName() == MCPDebugKeys::textAnalysisAssetSyncPeerLabel()) {
        auto *label = static_cast<QLabel *>(watched);
        // Shortening starts from the full name and not from the text on display. Otherwise a label
        // that was once narrow would keep its cut text after getting wider.
        const QString full = label->toolTip();
        const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, label->width()));
        if (label->text() != shown)
            label->setText(shown);
    }
    return QWidget::eventFilter(watched, event);
}

// Places the three header widgets in one row, or the search field in a second row across all three
// columns. Runs on each resize of the list and on each completed render.
void LanAnalysisAssetSyncTab::arrangeHeader()
{
    // The list column has margins of 12 on the left and right, so 24 pixels are not available to
    // the header; change both places together.
    const double width = m_peerList->width() - 24;
    const double searchWidth = AppLayoutConstraints::proportionalWidth(width, kSearchFactor, kSearchMin, kSearchMax);
    // Besides the compact check, the row needs 280 pixels next to the search field: with a field
    // of 180 it takes at least 460, so 459 goes to two rows.
    const bool oneRow = !AppLayoutConstraints::isCompact(width) && width >= 280 + searchWidth;
    // Taken out before being placed again, as a grid would otherwise keep a second entry for the
    // same widget in its old cell.
    m_header->removeWidget(m_title);
    m_header->removeWidget(m_search);
    m_header->removeWidget(m_refresh);
    if (oneRow) {
        m_header->addWidget(m_title, 0, 0);
        m_header->addWidget(m_search, 0, 1);
        m_header->addWidget(m_refresh, 0, 2);
        m_search->setFixedWidth(int(searchWidth));
    } else {
        m_header->addWidget(m_title, 0, 0);
        m_header->addWidget(m_refresh, 0, 2);
        m_header->addWidget(m_search, 1, 0, 1, 3);
        // Undoes setFixedWidth() from the one-row case, which pins both the minimum and the
        // maximum. With one of them left in place the field could not follow the width of its own
        // row.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_header->setColumnStretch(0, 1);
}

// Chooses the arrangement and moves the two permanent parts when it changes. Both render() and
// resizeEvent() call it, so it is written to do little when the arrangement stays the same.
void LanAnalysisAssetSyncTab::applyWidth()
{
    // The root layout has margins of 16 on both sides, which makes 32; a tab narrower than that
    // counts as 0 wide and not as negative.
    const double width = std::max(0, this->width() - 32);
    const bool side = AppLayoutConstraints::canUseToolSidePanel(width, kGap, kSideMax, kSideMin, kSidePanelFactor);
    // While the arrangement stays the same only the left width is adjusted and no widget changes
    // its parent. m_layoutKnown makes the first call go past this, since the parts are in no
    // column at all until then.
    if (m_layoutKnown && side == m_sideBySide) {
        if (side)
            m_leftScroll->setFixedWidth(
                int(AppLayoutConstraints::proportionalWidth(width, kSidePanelFactor, kSideMin, kSideMax)));
        return;
    }
    m_layoutKnown = true;
    m_sideBySide = side;
    if (side) {
        // Inserting a widget into another layout takes it out of the old one and gives it the new
        // parent, so the same list and panel move over with their content.
        m_leftColumn->insertWidget(0, m_peerList);
        m_rightColumn->insertWidget(0, m_detail);
        m_leftScroll->setFixedWidth(
            int(AppLayoutConstraints::proportionalWidth(width, kSidePanelFactor, kSideMin, kSideMax)));
        // The old arrangement is hidden before the new one appears, so the two do not share the
        // space in between.
        m_columnScroll->hide();
        m_sideView->show();
    } else {
        m_singleColumn->insertWidget(0, m_peerList);
        // Index 1 puts the panel under the list and still before the closing stretch.
        m_singleColumn->insertWidget(1, m_detail);
        m_sideView->hide();
        m_columnScroll->show();
    }
}

void LanAnalysisAssetSyncTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void LanAnalysisAssetSyncTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        // The permanent widgets are recoloured directly, while the tiles carry their colours from
        // when they were built and get new ones through the render. The detail panel handles the
        // theme change on its own.
        applyTheme();
        scheduleRender();
    }
}

void LanAnalysisAssetSyncTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window still shows the tab; leaving it (another tab, or the
    // page) starts the next visit with no search and the whole scope. The
    // chosen peer and the conflict policy stay.
    if (event->spontaneous())
        return;
    // The tab is already hidden, so the field is not cleared here; the provider change queues a
    // render that brings it in line. The scope change reaches the detail panel through the panel's
    // own watcher.
    m_container.notifier(analysisAssetSyncPeerSearchProvider).set(QString());
    m_container.notifier(selectedAnalysisAssetSyncScopeProvider).set(AnalysisAssetSyncScope::all);
}

// Covers the widgets that outlive a render. The selector repeats the object name of the list, so
// the border does not spread to the labels inside, which are QFrames too.
void LanAnalysisAssetSyncTab::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_peerList->setStyleSheet(QStringLiteral("QFrame#text_analysis_asset_sync_peer_list { border: 1px solid %1; "
                                             "border-radius: 12px; }")
                                  .arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, semantic.textPrimary));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 20));
    m_divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(ThemeContextX::cssColor(semantic.divider)));
}

// Carries out the step the setup guide offers. Each branch changes the LAN settings through their
// provider, which this tab watches, so the guide is updated by the following render and not from
// here.
QCoro::Task<> LanAnalysisAssetSyncTab::onGuideAction(int action)
{
    // Copied into a local because the coroutine may be suspended while the tab is destroyed. After
    // an await nothing here goes through the tab any more.
    ProviderContainer *container = &m_container;
    switch (LanSetupPromptAction(action)) {
    case LanSetupPromptAction::setPassword:
        // Showing the dialog does not hold this task up: the task ends while the dialog may still
        // be open, and the password is saved later from the callback. A cancelled dialog or an
        // empty password leaves the settings as they are.
        LanPasswordDialog::show(container, this, [container](std::optional<QString> password) {
            if (!password || password->isEmpty())
                return;
            // A coroutine lambda keeps its captures in the lambda object, which is gone once the
            // callback returns, while its parameters live in the coroutine's own frame. That is
            // why the container and the password are passed as arguments and nothing is captured.
            auto save = [](ProviderContainer *c, QString secret) -> QCoro::Task<> {
                auto task = c->notifier(lanShareConfigProvider).setPassword(std::move(secret));
                // An empty result means the password was stored; otherwise it holds the message to
                // show. The messenger is reached through the container, so the message does not
                // need this tab to exist.
                const std::optional<QString> failure = co_await task;
                if (failure)
                    ScaffoldMessengerX::showError(*c, *failure);
            };
            fireAndForget(save(container, *password));
        });
        co_return;
    case LanSetupPromptAction::enableLan: {
        auto task = container->notifier(lanShareConfigProvider).toggle(QStringLiteral("enabled"), true);
        co_await task;
        co_return;
    }
    // Switches on sharing of analysis assets by its settings key, separate from the general LAN
    // switch above, so a user may need both steps one after the other.
    case LanSetupPromptAction::enableCapability: {
        auto task =
            container->notifier(lanShareConfigProvider).toggle(QStringLiteral("share_analysis_asset_sync"), true);
        co_await task;
        co_return;
    }
    }
}
