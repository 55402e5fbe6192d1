#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/ui/widgets/topology/lan_topology_graph.h"

#include <QtCore/QSize>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ProviderContainer;
class QFrame;
class QLabel;
class QStackedWidget;
class QToolButton;
class EmptyState;

// The canvas under the topology graph: pans (dragging empty space, kept
// within 240 of the canvas) and zooms (wheel and buttons, 0.35 … 3.0)
// through one view transform, and fits itself once to each new size.
class LanTopologyViewer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanTopologyViewer)

public:
    static constexpr double kMinScale = 0.35;
    static constexpr double kMaxScale = 3.0;
    static constexpr double kBoundaryMargin = 240;

    LanTopologyViewer(ProviderContainer *container, QWidget *parent = nullptr);
    ~LanTopologyViewer() override;

    LanTopologyGraph *graph() const { return m_graph; }
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &transform);
    // The largest scale on either axis.
    double scale() const;
    QSizeF canvasSize() const;
    void applyScale(double delta);
    void zoomIn() { applyScale(0.2); }
    void zoomOut() { applyScale(-0.2); }
    void reset() { setTransform(QTransform()); }

    // Centred and shrunk to fit, never enlarged.
    static QTransform fitTransform(QSizeF canvas, QSizeF viewport);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleFit();
    void placeControls();
    void applyTheme();
    // Keeps the canvas plus its margin covering the viewport on each axis it can.
    QTransform clampedPan(const QTransform &candidate) const;

    LanTopologyGraph *m_graph = nullptr;
    QFrame *m_controls = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_zoomReset = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QTransform m_transform;
    std::optional<QSize> m_fittedViewport;
    std::optional<QPointF> m_dragFrom;
    ProviderContainer *m_container = nullptr;
    bool m_vertical = false;
};

// The full-screen topology page pushed from the peers page: the graph on
// a pannable, zoomable canvas, the online summary, a shimmering placeholder
// while the peers load and an error view when none can be shown.
class LanTopologyPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanTopologyPage)

public:
    explicit LanTopologyPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanTopologyPage() override;

    LanTopologyViewer *viewer() const { return m_viewer; }
    QString summaryText() const;
    // Shows a state of the peers: the provider's, or one a test hands in.
    void showPeers(const AsyncValue<QList<LanPeerInfo>> &peers);
    QString errorMessage() const;
    // "skeleton", "error" or "graph".
    QString bodyState() const;

Q_SIGNALS:
    void peerTapped(const LanPeerInfo &peer);
    void peerContextMenuRequested(const LanPeerInfo &peer, const QPoint &globalPosition);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void applyTheme();
    QString t(const char *key, const char *fallback) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_back = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_skeleton = nullptr;
    EmptyState *m_error = nullptr;
    QString m_errorText;
    QWidget *m_errorHost = nullptr;
    LanTopologyViewer *m_viewer = nullptr;
};
