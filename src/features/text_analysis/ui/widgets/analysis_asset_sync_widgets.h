#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"
#include "features/text_analysis/domain/models/analysis_asset_sync_models.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class EmptyState;
class QGridLayout;
class QToolButton;
class QVBoxLayout;

// A small rounded chip: an icon and one line of text cut with an ellipsis.
QWidget *analysisSyncMetaChip(const QString &icon, const QString &text, QWidget *parent = nullptr);

// The centred hint of the sync tab: a large icon, a title and a message.
EmptyState *analysisSyncHint(const QString &icon, const QString &title, const QString &message, const QString &key,
                             QWidget *parent = nullptr);

// One asset of a diff section: its name and four chips, and the section's
// pull button beside the content from 360 wide, under it when narrower.
class AnalysisSyncAssetTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisSyncAssetTile)

public:
    static constexpr int kSideBySideWidth = 360;

    AnalysisSyncAssetTile(const AnalysisAssetManifestView &asset, QToolButton *action, QWidget *parent = nullptr);
    ~AnalysisSyncAssetTile() override;

    QToolButton *action() const { return m_action; }
    QWidget *content() const { return m_content; }
    bool actionBeside() const { return m_beside; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(bool beside);

    QWidget *m_content = nullptr;
    QToolButton *m_action = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_beside = true;
};

// The right side of the sync tab: for the resolved peer the header with the
// pull buttons, scope and policy, the progress box while an operation runs
// and the diff of this node with the peer. Rendered once per pass after any
// input changes.
class AnalysisAssetSyncDetailPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisAssetSyncDetailPanel)

public:
    explicit AnalysisAssetSyncDetailPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~AnalysisAssetSyncDetailPanel() override;

    void setContext(std::optional<LanPeerInfo> peer, QString spaceId, QString language);
    const std::optional<LanAnalysisAssetSyncDiffQuery> &query() const { return m_query; }
    // Renders what is pending at once (tests).
    void renderNow();

protected:
    void changeEvent(QEvent *event) override;

private:
    void scheduleRender();
    void render();
    void followQuery();
    QWidget *buildHeader(const LanPeerInfo &peer, bool running, int eligibleCount);
    QWidget *buildSelectors(bool running);
    QWidget *buildProgress(bool running);
    QWidget *buildDiff(const AnalysisAssetDiffView &diff, bool running, AnalysisSyncPolicy policy);
    QWidget *buildSection(const QString &key, const QString &title, const QString &subtitle,
                          const QList<AnalysisAssetManifestView> &assets, const QString &actionIcon,
                          const QString &actionTooltip, bool running, AnalysisSyncPolicy policy, QWidget *parent);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<LanPeerInfo> m_peer;
    QString m_spaceId;
    QString m_language;
    std::optional<LanAnalysisAssetSyncDiffQuery> m_query;
    Subscription m_diffSubscription;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    bool m_renderQueued = false;
};
