#pragma once

#include "core/async/clock.h"
#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"
#include "features/lan_sharing/presentation/screens/peers/lan_peer_paging.h"
#include "features/lan_sharing/ui/pages/peers/lan_capability_metric.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProviderContainer;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QAction;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class LanSetupPrompt;
class QMenu;
class ResponsiveDialog;
class ElidedLabel;
struct LanGlobalConfig;

// The LAN peers page at "/lan-sharing": the channel's status bar and switch,
// five capability tiles that choose the list's view, the search bar and the
// paged peer list with its filter and summary; the app bar opens the
// topology page.
class LanPeersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeersPage)

public:
    explicit LanPeersPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanPeersPage() override;

    LanPeerView view() const { return m_view; }
    QString filterText() const { return m_filterText; }
    QStringList pageTokens() const { return m_pageTokens; }
    bool isSearchShown() const { return m_showSearch; }
    // What the lower part shows: "closed", "skeleton", "peers_failed",
    // "access_blocked", "empty", "list" or "search".
    QString lowerState() const { return m_lowerState; }
    // What the list's query body shows: "skeleton", "no_match", "query_failed",
    // "access_blocked" or "rows".
    QString queryBodyState() const { return m_queryBodyState; }
    PeerPagedResult mergedPages() const;

    void selectPeerView(LanPeerView view);
    void setSearchShown(bool shown);
    // Reloads the record, the peers, the network status and every page.
    void refreshPeers();

    static constexpr std::chrono::milliseconds kRefreshDelay{1000};

    // What the rows, the search results and the topology do with one peer.
    // "nickname", "access_control", "browse" and "info"; others do nothing.
    void handlePeerAction(const LanPeerInfo &peer, const QString &action);
    // Online peers only.
    void openRemoteBrowser(const LanPeerInfo &peer);
    void openTopologyPage();
    QMenu *showPeerContextMenu(const LanPeerInfo &peer, const QPoint &globalPos);
    ResponsiveDialog *showPeerInfoDialog(const LanPeerInfo &peer);
    ResponsiveDialog *showNicknameDialog(const LanPeerInfo &peer);
    // Looks up the peer's rule (a failure counts as none), then opens the
    // editor; a saved rule refreshes the page.
    QCoro::Task<> showAccessControlDialog(LanPeerInfo peer);
    QCoro::Task<> setPeerNickname(QString nodeId, QString nickname);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString t(const QString &key, const QString &fallback, const TrArgs &args = {}) const;
    void buildAppBar(QVBoxLayout *column);
    void buildStatusBar();
    void buildOverview();
    void buildSearchBar();
    void buildListSection();
    void applyTheme();

    void scheduleRender();
    void render();
    void renderStatusBar(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers);
    void renderOverview(const AsyncValue<LanGlobalConfig> &config, const QList<LanPeerInfo> &peers);
    void renderSearchBar();
    void renderSearchResults();
    void renderPeerList(const AsyncValue<LanGlobalConfig> &config, const AsyncValue<QList<LanPeerInfo>> &peers);
    void renderQueryBody(const PeerPagedResult &merged);
    void renderSummary(const QList<LanPeerInfo> &peers, qint64 total);
    void layoutFilterStrip();
    void updateTileWidths();
    void updateHeaderHeight();

    // Watches one cached page per token while the paged list is shown.
    void syncQueries();
    bool pagedListActive() const;
    void resetPeerPagination();
    void onFilterChanged(const QString &text);
    void loadMore();
    void retryCurrentPages();
    void retryLastPage();

    void onSwitchMoved(bool value);
    void enableWithPassword(const QString &password);
    void refreshLater();
    QCoro::Task<> onSetupAction(int action);

    QWidget *makeNotice(const QString &icon, const QColor &iconColor, int iconSize, const QString &title,
                        const QColor &titleColor, const QString &message, const QColor &messageColor,
                        QPushButton *action);
    void setLowerContent(QWidget *content);
    void setQueryBodyContent(QWidget *content);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;

    bool m_showSearch = false;
    QString m_filterText;
    LanPeerView m_view = LanPeerView::all;
    QString m_queryScopeKey;
    QStringList m_pageTokens{QString()};
    QList<LanPeerQuery> m_queries;
    std::vector<Subscription> m_querySubscriptions;
    bool m_renderQueued = false;
    QString m_lowerState;
    QString m_queryBodyState;
    std::unique_ptr<Timer> m_refreshTimer;

    // App bar.
    ElidedLabel *m_title = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_topologyButton = nullptr;
    QToolButton *m_sharesButton = nullptr;
    QToolButton *m_accessButton = nullptr;
    QToolButton *m_refreshButton = nullptr;

    // Header.
    QScrollArea *m_header = nullptr;
    QFrame *m_statusBar = nullptr;
    QWidget *m_statusLoading = nullptr;
    QLabel *m_statusLoadingLabel = nullptr;
    QWidget *m_statusError = nullptr;
    QLabel *m_statusErrorIcon = nullptr;
    QLabel *m_statusErrorLabel = nullptr;
    QPushButton *m_statusRetry = nullptr;
    QWidget *m_statusLoaded = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusLabel = nullptr;
    QCheckBox *m_switch = nullptr;
    LanSetupPrompt *m_setupPrompt = nullptr;
    QFrame *m_overview = nullptr;
    QList<LanCapabilityMetric *> m_tiles;
    QWidget *m_policySlot = nullptr;
    QFrame *m_searchBar = nullptr;
    QLabel *m_searchModeLabel = nullptr;
    QPushButton *m_searchLocal = nullptr;
    QPushButton *m_searchNetwork = nullptr;
    QLabel *m_searchHint = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_searchLeading = nullptr;
    QAction *m_searchClear = nullptr;
    QLabel *m_searchMessage = nullptr;
    QWidget *m_computeSlot = nullptr;
    QWidget *m_p2pSlot = nullptr;

    // Below the header.
    QStackedWidget *m_lower = nullptr;
    QWidget *m_lowerHost = nullptr;
    QWidget *m_listSection = nullptr;
    QFrame *m_filterStrip = nullptr;
    QLabel *m_filterIcon = nullptr;
    ElidedLabel *m_filterTitle = nullptr;
    QLabel *m_filterCount = nullptr;
    QLineEdit *m_filterField = nullptr;
    QWidget *m_queryBodyHost = nullptr;
    QFrame *m_summary = nullptr;
};
