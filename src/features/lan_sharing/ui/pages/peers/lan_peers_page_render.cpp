/*
 * Paints the LAN peers page from the current provider values. Change requests are folded into one
 * queued pass, which syncs the page queries, reads the channel record and the peer list, and hands
 * both to the status bar, the capability tiles and the lower part. The lower part shows either
 * search results or the peer list, and the list has its own query body, filter count and summary.
 * Two stored state names, one for the lower part and one for the query body, let some passes keep
 * the widgets already shown instead of building them again.
 */
#include "core/debug/keys/lan_sharing.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page.h"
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

QList<LanPeerInfo> onlinePeers(const QList<LanPeerInfo> &peers)
{
    QList<LanPeerInfo> online;
    std::copy_if(peers.begin(), peers.end(), std::back_inserter(online),
                 [](const LanPeerInfo &peer) { return peer.online; });
    return online;
}

// Turns a missing value into an empty list, so the result alone cannot tell loading or failure
// from having no peers. renderPeerList checks the async value itself for that.
QList<LanPeerInfo> currentPeers(const AsyncValue<QList<LanPeerInfo>> &value)
{
    return value.valueOrNull() ? *value.valueOrNull() : QList<LanPeerInfo>{};
}

} // namespace

// ---- rendering ----

void LanPeersPage::scheduleRender()
{
    // A pass is already waiting and will read the values as they stand when it runs, so several
    // calls in a row cost one render.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    // Queued, so the work starts only after the caller has returned to the event loop. With the
    // page as context object, Qt drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

void LanPeersPage::render()
{
    // Cleared before any work, so a change reported while this pass is running queues another pass
    // instead of being lost.
    m_renderQueued = false;
    // Comes before the drawing, since the list below reads m_queries and the merged pages.
    syncQueries();
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    const AsyncValue<QList<LanPeerInfo>> peers = m_container.read(lanPeersProvider);
    renderStatusBar(config, currentPeers(peers));
    renderOverview(config, currentPeers(peers));
    // The two panels follow the chosen view, so in the file sharing, knowledge search and asset
    // sync views both are hidden.
    m_computeSlot->setVisible(m_view == LanPeerView::compute);
    m_p2pSlot->setVisible(m_view == LanPeerView::all);
    m_searchBar->setVisible(m_showSearch);
    m_searchButton->setIcon(AppIcons::icon(m_showSearch ? QStringLiteral("search_off") : QStringLiteral("search"),
                                           ThemeContextX::of(this).colorScheme.onSurface, 22));
    if (m_showSearch)
        renderSearchBar();
    const PeerSearchState search = m_container.read(peerSearchProvider);
    // Results alone are not enough: hiding the search bar brings the peer list back even while the
    // provider still holds results. An open bar without results also leaves the list in place.
    if (m_showSearch && search.results)
        renderSearchResults();
    else
        renderPeerList(config, peers);
    // Done last, because the visibility changes and texts set above alter the height that the
    // header's content asks for.
    updateHeaderHeight();
}

// Shows at most one of three rows: loading, error or loaded. A record wins over the other two, so
// a reload or failed refresh that still carries the old record keeps the switch and status text on
// screen. With no record, no loading and no error, all three rows are hidden.
void LanPeersPage::renderStatusBar(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const LanGlobalConfig *record = config.valueOrNull();
    const bool loading = !record && config.isLoading();
    const bool failed = !record && !loading && config.hasError();
    m_statusLoading->setVisible(loading);
    m_statusError->setVisible(failed);
    m_statusLoaded->setVisible(record);
    // Points to the label of the row on show. It stays null when there is none, which skips the
    // text update at the end.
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
        m_statusErrorIcon->setPixmap(
            AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 20, devicePixelRatioF()));
        m_statusErrorLabel->setStyleSheet(
            QStringLiteral("font-size: 13px; color: %1;").arg(ThemeContextX::cssColor(status.onErrorContainer)));
        m_statusRetry->setText(t(QStringLiteral("lan.retry"), QStringLiteral("重试")));
    } else if (record) {
        const bool open = record->enabled;
        // Peers that have not loaded arrive as an empty list, so an open channel then reads as 0
        // online nodes.
        const auto online = std::count_if(peers.begin(), peers.end(), [](const LanPeerInfo &p) { return p.online; });
        live = m_statusLabel;
        text = open ? t(QStringLiteral("lan.channel_enabled"), QStringLiteral("LAN 通道已开启 · {count} 个在线节点"),
                        {{QStringLiteral("count"), QString::number(online)}})
                    : t(QStringLiteral("lan.channel_disabled"), QStringLiteral("LAN 通道已关闭"));
        const QColor tone = open ? status.success : status.neutral;
        m_statusIcon->setPixmap(
            AppIcons::pixmap(open ? QStringLiteral("wifi_tethering") : QStringLiteral("portable_wifi_off"), tone, 20,
                             devicePixelRatioF()));
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500; color: %1;")
                                         .arg(ThemeContextX::cssColor(open ? status.success : semantic.textSecondary)));
        {
            // setChecked emits toggled when the value changes. Signals are held back so that
            // writing the record into the switch does not look like the user moving it.
            const QSignalBlocker block(m_switch);
            m_switch->setChecked(open);
        }
        m_switch->setAccessibleName(t(QStringLiteral("lan.capability.channel"), QStringLiteral("LAN 通道")));
        background = open ? ThemeContextX::cssColor(status.successContainer)
                          : ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest, 0.5);
        // The prompt's wording depends on the open state, so it is set again on each pass, but
        // only while there is no password, which is also the only time the prompt is visible.
        if (!record->hasPassword)
            m_setupPrompt->setSituation(false, open, true,
                                        t(QStringLiteral("lan.channel_discovery"), QStringLiteral("LAN 节点发现")),
                                        t(QStringLiteral("lan.current_channel"), QStringLiteral("当前 LAN 通道")));
    }
    m_setupPrompt->setVisible(record && !record->hasPassword);
    // The rule names the bar by its id, so the color does not spread to the labels and buttons
    // inside it.
    m_statusBar->setStyleSheet(QStringLiteral("#lan_status_bar { background: %1; }").arg(background));
    // Many passes end with the same text. Comparing first means that assistive tools hear of a new
    // name only when the wording has changed, for example when the online count goes from 2 to 3.
    if (live && live->text() != text) {
        live->setText(text);
        live->setAccessibleName(text);
        QAccessibleEvent event(live, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Fills each tile from the kTiles row at the same index, so m_tiles may not be longer than the
// table or in another order. The channel tile reflects the switch; the others count peers by
// capability.
void LanPeersPage::renderOverview(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // A missing record counts as closed, so during the first load the channel tile reads as not
    // enabled.
    const bool open = config.valueOrNull() && config.valueOrNull()->enabled;
    // Offline peers are dropped before the capability counts. With five file-sharing peers of
    // which two are offline, the file tile can count 3 at most.
    const QList<LanPeerInfo> online = onlinePeers(peers);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const lan_peers_page_parts::TileDefinition &tileDef = lan_peers_page_parts::kTiles[i];
        const QString title = t(QString::fromLatin1(tileDef.titleKey), QString::fromUtf8(tileDef.titleFallback));
        QString value;
        QString caption;
        QColor accent;
        bool active = false;
        QString icon = QString::fromLatin1(tileDef.icon);
        if (tileDef.view == LanPeerView::all) {
            active = open;
            value = open ? t(QStringLiteral("lan.capability.enabled"), QStringLiteral("已开启"))
                         : t(QStringLiteral("lan.capability.disabled"), QStringLiteral("未开启"));
            caption =
                open ? t(QStringLiteral("lan.capability.online_nodes"), QStringLiteral("{count} 个在线节点"),
                         {{QStringLiteral("count"), QString::number(online.size())}})
                     : t(QStringLiteral("lan.capability.enable_to_discover"), QStringLiteral("开启后可发现和连接节点"));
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
            // Taken by the asset sync row, the one row without a case of its own. An invalid
            // tertiary color falls back to the secondary one, which the compute tile uses too.
            default:
                accent = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
                break;
            }
        }
        if (icon == QStringLiteral("hub_outlined"))
            icon = QStringLiteral("hub");
        LanCapabilityMetric *tile = m_tiles.at(i);
        // Checked and active are separate: checked follows the chosen view, while active follows
        // the open channel or a count above 0. A tile can therefore be chosen while it is
        // inactive.
        tile->setChecked(m_view == tileDef.view);
        tile->setContent(icon, title, value, caption, accent, active,
                         t(QStringLiteral("lan.capability.metric_semantics"),
                           QStringLiteral("{label}，{value}，{detail}"),
                           {{QStringLiteral("label"), title},
                            {QStringLiteral("value"), value},
                            {QStringLiteral("detail"), caption}}));
    }
    updateTileWidths();
}

void LanPeersPage::updateTileWidths()
{
    // The width the strip has without a scroll bar: the header only scrolls
    // when its ceiling is reached.
    // One pixel spare so a row that fits exactly does not wrap on rounding.
    const int inner = width() - 33;
    // Rounded down, since a fraction too much per tile could push the last one into another row. A
    // page 833 pixels wide passes 800 on, and one narrower than 33 passes 0 instead of a negative
    // width.
    const int width = int(std::floor(capabilityMetricWidth(inner > 0 ? inner : 0)));
    for (LanCapabilityMetric *tile : m_tiles)
        tile->setFixedWidth(width);
}

// Caps the header at its content's height or at the limit for the body, whichever is smaller. With
// content of 420 and a limit of 300, the cap is 300 and the scroll bar may appear; with a limit of
// 500, the cap is 420 and the bar stays off.
void LanPeersPage::updateHeaderHeight()
{
    const int body = height() - 56;
    // No value means no ceiling, and the content then gets its full height.
    const std::optional<double> limit = lanPeerHeaderMaxHeight(body);
    // The tiles wrap, so the content's height depends on the width it gets.
    QWidget *inner = m_header->widget();
    const int available = width();
    const int content = inner->hasHeightForWidth() ? inner->heightForWidth(available) : inner->sizeHint().height();
    const int wanted = limit ? std::min(content, int(*limit)) : content;
    // A bar that shows up while everything fits would narrow the tiles into
    // another row.
    m_header->setVerticalScrollBarPolicy(content > wanted ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Only a ceiling: the page may still shrink the header below it.
    m_header->setMinimumHeight(0);
    // Held at 0 or above because Qt does not accept a negative maximum size.
    m_header->setMaximumHeight(std::max(0, wanted));
}

// Mirrors the search provider's state into the bar. The text in the field is left alone, so a pass
// that runs while the user is typing loses nothing.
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
    m_searchLeading->setIcon(
        AppIcons::icon(state.isSearching ? QStringLiteral("hourglass_top") : QStringLiteral("manage_search"),
                       semantic.textSecondary, 20));
    m_searchField->setProperty("searching", state.isSearching);
    if (state.errorMsg) {
        // An unmatched search is reported with a fixed marker, which is swapped for translated
        // text here. Other messages are shown as they come.
        const bool notFound = *state.errorMsg == PeerSearchState::kNotFound;
        m_searchMessage->setText(notFound ? t(QStringLiteral("lan.not_found"), QStringLiteral("未找到匹配节点"))
                                          : *state.errorMsg);
        // A search that ended with an empty result is not a failure, so its message gets the muted
        // color. With no result set at all, the message keeps the error color.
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

// Needs the results to be set, since they are dereferenced without another check; render makes
// sure of that just before the call. The whole result view is built again on each pass.
void LanPeersPage::renderSearchResults()
{
    const PeerSearchState state = m_container.read(peerSearchProvider);
    // renderPeerList never produces this name, so once the search closes it finds a difference and
    // puts its own content back.
    m_lowerState = QStringLiteral("search");
    if (state.results->isEmpty()) {
        setLowerContent(
            EmptyState::search(t(QStringLiteral("lan.not_found"), QStringLiteral("未找到匹配节点")),
                               t(QStringLiteral("lan.try_other_keywords"), QStringLiteral("请尝试其他关键词"))));
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(MCPDebugKeys::lanSearchResults());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    for (const LanPeerInfo &peer : *state.results) {
        auto *card = new LanPeerSearchCard(&m_container, peer, content);
        connect(card, &LanPeerSearchCard::openRequested, this,
                [this](const LanPeerInfo &found) { showPeerInfoDialog(found); });
        column->addWidget(card);
    }
    // The stretch takes up the spare height, so a few cards stay together at the top.
    column->addStretch();
    // The scroll area now owns the content widget and, through it, the cards, so deleting the
    // scroll area frees them all.
    scroll->setWidget(content);
    setLowerContent(scroll);
}

// Also brings the host to the front, as the stack may be showing the list section. Going the other
// way, renderPeerList only switches the stack and leaves the host's content as it was.
void LanPeersPage::setLowerContent(QWidget *content)
{
    replaceLanContent(m_lowerHost, content);
    m_lower->setCurrentWidget(m_lowerHost);
}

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

// Settles on one state name first, then builds or keeps widgets to match. A closed channel comes
// before everything, even when peers are known. Loading and failure count only without a value, so
// a failed refresh that still carries 8 peers goes on showing the list.
void LanPeersPage::renderPeerList(const AsyncValue<LanGlobalConfig> &config,
                                  const AsyncValue<QList<LanPeerInfo>> &peers)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const auto refreshButton = [this](const QString &key, const QString &text) {
        auto *button = new QPushButton(
            AppIcons::icon(QStringLiteral("refresh"), ThemeContextX::of(this).colorScheme.onPrimary, 18), text);
        button->setObjectName(key);
        button->setProperty("variant", QStringLiteral("filled"));
        connect(button, &QPushButton::clicked, this, [this] { refreshPeers(); });
        return button;
    };
    QString state;
    // Needs a record that says closed. While the record is missing, the peers alone decide the
    // state.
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
        // Failures that fromError recognises get the blocked view instead of the plain failure
        // notice, and the callback handed to that view reloads the page.
        if (const auto block = AccessBlock::fromError(peers.error(), QStringLiteral("LAN 通道"), space)) {
            state = QStringLiteral("access_blocked");
            // Built only on entering the state, so later passes leave the view on screen
            // untouched.
            if (m_lowerState != state)
                setLowerContent(new PermissionBlockedView(
                    *block,
                    [self = QPointer<LanPeersPage>(this)]() -> QCoro::Task<> {
                        // The callback may run after the page is gone. The guarded pointer is null
                        // by then, and nothing happens.
                        if (self)
                            self->refreshPeers();
                        co_return;
                    },
                    &m_container));
            m_lowerState = state;
            return;
        }
    }
    // Unlike the notices, the list is refreshed on every pass, because paging, filter and view
    // change its contents while the state name stays the same.
    if (state == QStringLiteral("list")) {
        m_lowerState = state;
        m_lower->setCurrentWidget(m_listSection);
        const PeerPagedResult merged = mergedPages();
        const QList<LanPeerInfo> live = currentPeers(peers);
        // The total from the pages is preferred, so 50 loaded rows with a total of 120 read as
        // 50/120. Until a total is known, the size of the live peer list stands in.
        const qint64 total = merged.totalCount.value_or(live.size());
        m_filterTitle->setText(t(lanPeerViewLabel(m_view).key, lanPeerViewLabel(m_view).fallback));
        m_filterCount->setText(QStringLiteral("%1/%2").arg(merged.items.size()).arg(total));
        renderQueryBody(merged);
        // The summary is fed from the merged rows, not from the live peer list, so its figures
        // agree with the rows shown.
        QList<LanPeerInfo> shown;
        for (const LanPeerListItem &item : merged.items)
            shown << item.peer;
        renderSummary(shown, total);
        layoutFilterStrip();
        return;
    }
    // A notice whose state has not changed is kept. The failure notice is the exception: its
    // message comes from the current error, which may differ from the last one.
    if (state == m_lowerState && state != QStringLiteral("peers_failed"))
        return;
    m_lowerState = state;
    if (state == QStringLiteral("closed")) {
        // Has no button, since the remedy is the channel switch in the status bar.
        setLowerContent(makeNotice(
            QStringLiteral("portable_wifi_off"), semantic.textTertiary, 64,
            t(QStringLiteral("lan.channel_not_enabled"), QStringLiteral("LAN 通道未开启")), semantic.textSecondary,
            t(QStringLiteral("lan.channel_enable_hint"), QStringLiteral("请先开启顶部的 LAN 通道开关")),
            semantic.textTertiary, nullptr));
    } else if (state == QStringLiteral("skeleton")) {
        setLowerContent(new LanPeersSkeleton);
    } else if (state == QStringLiteral("peers_failed")) {
        setLowerContent(makeNotice(
            QStringLiteral("error_outline"), status.error, 48,
            t(QStringLiteral("lan.load_peers_failed"), QStringLiteral("加载节点列表失败")), status.error,
            publicErrorMessage(peers.error()), status.neutral,
            refreshButton(QStringLiteral("lan_peers_retry"), t(QStringLiteral("lan.retry"), QStringLiteral("重试")))));
    } else {
        setLowerContent(makeNotice(
            QStringLiteral("devices"), semantic.textTertiary, 64,
            t(QStringLiteral("lan.channel_empty"), QStringLiteral("未发现 LAN 节点")), semantic.textSecondary,
            t(QStringLiteral("lan.channel_empty_hint"), QStringLiteral("请确保目标设备已开启 LAN 通道并连接同一网络")),
            semantic.textTertiary,
            refreshButton(MCPDebugKeys::lanPeersRefresh(), t(QStringLiteral("lan.refresh"), QStringLiteral("刷新")))));
    }
}

// Draws the query part of the list section from the merged pages. The checks run in a fixed order:
// first load, then rows or no match, then refused access, then any other failure.
void LanPeersPage::renderQueryBody(const PeerPagedResult &merged)
{
    if (merged.isInitialLoading) {
        // The placeholder is put in once, so repeated passes during the first load do not replace
        // it.
        if (m_queryBodyState != QStringLiteral("skeleton"))
            setQueryBodyContent(new LanPeersSkeleton);
        m_queryBodyState = QStringLiteral("skeleton");
        return;
    }
    // An error counts only when there is nothing to show: 20 rows together with an initial error
    // still draw the 20 rows. Without an error, an empty result means that nothing matched.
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
        content.showSpaceBadge = m_view != LanPeerView::all;
        content.primaryBrowse = m_view == LanPeerView::fileSharing;
        content.compact = AppLayoutConstraints::isCompact(width());
        // An empty token marks the last page, so there is nothing further to load.
        content.hasMore = !merged.nextPageToken.isEmpty();
        content.loadingMore = merged.isLoadingMore;
        content.shown = int(merged.items.size());
        // Falls back to the number of loaded rows, so without a total, shown and total are equal.
        // The filter count falls back to the live peer list instead.
        content.total = merged.totalCount.value_or(merged.items.size());
        if (merged.loadMoreError)
            content.loadMoreError = publicErrorMessage(merged.loadMoreError);
        content.hasQuery = !m_queries.isEmpty();
        // The rows are rebuilt with every change; the reader's place stays.
        int scrolled = 0;
        // Has to be read before the new list replaces the old one. With no previous list, as after
        // the skeleton, the position starts at 0.
        if (auto *previous = m_queryBodyHost->findChild<LanPeerListView *>())
            scrolled = previous->scrollPosition();
        auto *list = new LanPeerListView(&m_container, content);
        list->setScrollPosition(scrolled);
        // Connects the tiles that exist right after construction, so the list has to create them
        // in its constructor. A tile added later would get no handlers from here.
        for (LanPeerDirectoryTile *tile : list->findChildren<LanPeerDirectoryTile *>()) {
            connect(tile, &LanPeerDirectoryTile::browseRequested, this,
                    [this](const LanPeerInfo &peer) { openRemoteBrowser(peer); });
            connect(tile, &LanPeerDirectoryTile::infoRequested, this,
                    [this](const LanPeerInfo &peer) { showPeerInfoDialog(peer); });
            connect(tile, &LanPeerDirectoryTile::menuActionChosen, this,
                    [this](const LanPeerInfo &peer, const QString &action) { handlePeerAction(peer, action); });
        }
        connect(list, &LanPeerListView::loadMoreRequested, this, [this] { loadMore(); });
        connect(list, &LanPeerListView::retryLastRequested, this, [this] { retryLastPage(); });
        setQueryBodyContent(list);
        return;
    }
    const QString space = m_container.read(activeSpaceIdProvider);
    // The same split as for a failed peer list, but the callback only retries the current pages
    // instead of reloading the whole page.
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
    // Built again on each pass, so the message follows the current error.
    auto *error = new LanPeerQueryError(t(QStringLiteral("lan.load_nodes_failed"), QStringLiteral("加载节点失败")),
                                        publicErrorMessage(merged.initialError),
                                        t(QStringLiteral("lan.retry"), QStringLiteral("重试")));
    connect(error, &LanPeerQueryError::retryRequested, this, [this] { retryCurrentPages(); });
    setQueryBodyContent(error);
}

// Rebuilds the chips from the rows shown. For 12 rows out of 30 with 9 online, they give 12/30, 9
// online and 3 offline. The offline and knowledge base chips are left out at 0, while the online
// chip stays.
void LanPeersPage::renderSummary(const QList<LanPeerInfo> &peers, qint64 total)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    QLayout *wrap = m_summary->layout();
    // takeAt hands over the layout item but does not delete its widget, so each is freed
    // separately: the widget later through the event loop, the item at once. A null item ends the
    // loop.
    while (QLayoutItem *item = wrap->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    const auto online = std::count_if(peers.begin(), peers.end(), [](const LanPeerInfo &p) { return p.online; });
    const qsizetype offline = peers.size() - online;
    qsizetype kbs = 0;
    // Adds up the peers' own lists without merging them, so a knowledge base listed by two peers
    // counts as 2.
    for (const LanPeerInfo &peer : peers)
        kbs += peer.sharedKnowledgeBases.size();
    // Equal figures mean that no further nodes are waiting to be loaded, so the short wording is
    // enough.
    const QString count = total == peers.size()
                              ? t(QStringLiteral("lan.peer_count_total"), QStringLiteral("共 {count} 个节点"),
                                  {{QStringLiteral("count"), QString::number(total)}})
                              : t(QStringLiteral("lan.peer_count_displaying"),
                                  QStringLiteral("显示 {shown}/{total} 个节点"),
                                  {{QStringLiteral("shown"), QString::number(peers.size())},
                                   {QStringLiteral("total"), QString::number(total)}});
    auto *first = new LanSummaryChip(QStringLiteral("hub"), std::nullopt, std::nullopt, count, true);
    first->setObjectName(MCPDebugKeys::lanPeerSummaryTotal());
    wrap->addWidget(first);
    wrap->addWidget(new LanSummaryChip({}, status.success, std::nullopt,
                                       t(QStringLiteral("lan.nodes_online"), QStringLiteral("{count} 在线"),
                                         {{QStringLiteral("count"), QString::number(online)}}),
                                       false));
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

// Puts the title and the filter field side by side or one above the other. The field wants 34
// percent of the width, held between 220 and 300, and one row needs 360 more than that. At 800 the
// field is 272 and the needed 632 fits, unless the width counts as compact; at 570 the field is
// 220 and the needed 580 does not fit.
void LanPeersPage::layoutFilterStrip()
{
    auto *grid = static_cast<QGridLayout *>(m_filterStrip->layout());
    // A strip that has no width yet borrows the page's width for the decision.
    const int w = m_filterStrip->width() > 0 ? m_filterStrip->width() : width();
    const int field = int(std::clamp(0.34 * w, 220.0, 300.0));
    const bool oneRow = !AppLayoutConstraints::isCompact(w) && w >= field + 360;
    // Looked up before the removal below, which empties the cell. If the cell is already empty,
    // the parent of the title label is used.
    QWidget *title = grid->itemAtPosition(0, 0) ? grid->itemAtPosition(0, 0)->widget() : nullptr;
    if (!title)
        title = m_filterTitle->parentWidget();
    grid->removeWidget(title);
    // Both widgets leave the grid first, so the field does not keep its old cell when it moves
    // between column 1 and row 1.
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
        // The fixed width of the one-row form set both the minimum and the maximum. Both have to
        // be released here, or the field would keep that width instead of filling its row.
        m_filterField->setMinimumWidth(0);
        m_filterField->setMaximumWidth(QWIDGETSIZE_MAX);
        m_filterField->setFixedHeight(32);
    }
}
