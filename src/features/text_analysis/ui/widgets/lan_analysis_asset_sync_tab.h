#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class AnalysisAssetSyncDetailPanel;
class LanSetupPrompt;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The peer that the tab shows: the stored one while it is eligible, else the
// first eligible peer, else none. The search plays no part.
std::optional<LanPeerInfo> resolveAnalysisAssetSyncPeer(const QList<LanPeerInfo> &eligible,
                                                        const std::optional<QString> &storedId);

// The asset sync tab of the text analysis page: the eligible peers with a
// search and the LAN set-up guide on the left, the detail panel of the
// resolved peer on the right (under it when narrow).
class LanAnalysisAssetSyncTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanAnalysisAssetSyncTab)

public:
    static constexpr double kSidePanelFactor = 0.32;
    static constexpr double kSideMin = 280;
    static constexpr double kSideMax = 360;
    static constexpr int kGap = 16;
    static constexpr int kHighlightMs = 200;

    explicit LanAnalysisAssetSyncTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanAnalysisAssetSyncTab() override;

    QLineEdit *searchField() const { return m_search; }
    QAction *clearAction() const { return m_clear; }
    LanSetupPrompt *guide() const { return m_guide; }
    bool sideBySide() const { return m_sideBySide; }
    const std::optional<LanPeerInfo> &resolvedPeer() const { return m_resolved; }
    // Renders what is pending at once (tests).
    void renderNow();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPeerList();
    void buildBody();
    void scheduleRender();
    void render();
    void renderPeers(const QList<LanPeerInfo> &eligible, const QList<LanPeerInfo> &filtered,
                     const std::optional<QString> &selectedId);
    void applyWidth();
    void arrangeHeader();
    void applyTheme();
    QWidget *peerTile(const LanPeerInfo &peer, bool selected, std::optional<double> shownHighlight);
    void paintHighlight(QWidget *tile, double progress);
    QCoro::Task<> onGuideAction(int action);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<LanPeerInfo> m_resolved;
    bool m_renderQueued = false;
    bool m_sideBySide = false;
    bool m_layoutKnown = false;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_stateView = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_sideView = nullptr;
    QScrollArea *m_leftScroll = nullptr;
    QScrollArea *m_rightScroll = nullptr;
    QVBoxLayout *m_leftColumn = nullptr;
    QVBoxLayout *m_rightColumn = nullptr;
    QScrollArea *m_columnScroll = nullptr;
    QVBoxLayout *m_singleColumn = nullptr;

    QFrame *m_peerList = nullptr;
    QGridLayout *m_header = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QFrame *m_divider = nullptr;
    LanSetupPrompt *m_guide = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    QWidget *m_tilesBody = nullptr;
    AnalysisAssetSyncDetailPanel *m_detail = nullptr;
};
