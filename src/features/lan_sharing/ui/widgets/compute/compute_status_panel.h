#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_compute_models.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include <optional>

class ComputeModelPoolSummary;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;
class QWidget;

// Load of one resource: the value text and the bar fraction (none: empty bar).
struct ComputeMetric
{
    QString text;
    std::optional<double> fraction;
};

ComputeMetric computeCpuMetric(const ComputeNodeResources &resources, const QString &unknownText);
ComputeMetric computeMemoryMetric(const ComputeNodeResources &resources, const QString &unknownText);
ComputeMetric computeGpuMetric(const ComputeGpuInfo &gpu, const QString &inactiveText);

// The node's LAN peer: by node id, else by the whole address. A peer's own
// name is chosen by that peer, so it never links it to another node.
std::optional<LanPeerInfo> findPeerForComputeNode(const ComputeNodeInfo &node, const QList<LanPeerInfo> &peers);
QString computeNodeDisplayLabel(const ComputeNodeInfo &node, const QList<LanPeerInfo> &peers);
bool computeNodeMatchesPanelSearch(const ComputeNodeInfo &node, const QString &query, const QList<LanPeerInfo> &peers);

// A status dot; its halo grows and fades while active, unless motion is reduced.
class ComputePulsingDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComputePulsingDot)

public:
    explicit ComputePulsingDot(QWidget *parent = nullptr);
    ~ComputePulsingDot() override;

    void setColor(const QColor &color);
    void setActive(bool active);
    void setReducedMotion(bool reduced);
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncAnimation();

    QColor m_color;
    bool m_active = false;
    bool m_reducedMotion = false;
    QVariantAnimation *m_animation = nullptr;
};

// The compute view's block: whether this node shares compute, the online
// nodes with their load and a search.
class ComputeStatusPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComputeStatusPanel)

public:
    explicit ComputeStatusPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~ComputeStatusPanel() override;

    ComputeModelPoolSummary *modelPool() const { return m_pool; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *key, const QString &fallback, const TrArgs &args = {}) const;
    void scheduleRender();
    void render();
    void renderContent(const ComputeStatus &status);
    QWidget *nodeTile(const ComputeNodeInfo &node, bool local, const QString &label, bool compact);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> m_search;
    // Kept across renders: it holds the selected model and its answer.
    ComputeModelPoolSummary *m_pool = nullptr;
    QString m_query;
    bool m_renderPending = false;
    bool m_searchHadFocus = false;
};
