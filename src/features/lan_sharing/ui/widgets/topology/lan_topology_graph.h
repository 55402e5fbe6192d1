#pragma once

#include "features/lan_sharing/domain/models/lan_peer_models.h"
#include "features/lan_sharing/presentation/screens/topology/lan_topology_layout.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QTimer;
class QVariantAnimation;

// How one link is drawn.
struct LanTopologyLinkStyle
{
    QColor color;
    bool dotted = false;
    bool operator==(const LanTopologyLinkStyle &) const = default;
};
LanTopologyLinkStyle lanTopologyLinkStyle(const LanPeerInfo &peer, const QWidget *themed = nullptr);

// The radial picture of the LAN: this node in the centre, every peer on an
// ellipse around it, linked by marching ants (online) or dots (offline).
// Links and nodes are painted in one pass on each tick of a 2 s animation.
// The graph lays itself out in its box (its whole rect unless a box is set)
// and paints through a view transform, so a pan-and-zoom viewer can drive it.
class LanTopologyGraph final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanTopologyGraph)

public:
    explicit LanTopologyGraph(ProviderContainer *container, QWidget *parent = nullptr);
    ~LanTopologyGraph() override;

    void setPeers(const QList<LanPeerInfo> &peers);
    QList<LanPeerInfo> peers() const { return m_peers; }
    void setLocalLabel(const QString &label);

    // In content coordinates; none means the widget's rect.
    void setContentBox(std::optional<QRectF> box);
    // Content to widget coordinates.
    void setViewTransform(const QTransform &transform);
    QTransform viewTransform() const { return m_view; }

    LanTopologyLayout graphLayout() const;
    // The peer whose node lies under a widget position, topmost first.
    std::optional<int> peerAt(const QPointF &widgetPosition) const;
    // The link animation's value, 0..1.
    double animationValue() const;
    void setAnimationValue(double value);
    bool isAnimating() const;
    // Paints one frame as a tick would (the bench measures this).
    void paintFrame(QPainter &painter);

    static constexpr int kLongPressMs = 500;

Q_SIGNALS:
    // An online peer's node was tapped.
    void peerTapped(const LanPeerInfo &peer);
    // A right click or a long press on a node.
    void peerContextMenuRequested(const LanPeerInfo &peer, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct NodeText
    {
        QString name;
        bool offline = false;
    };
    QRectF box() const;
    void relayout();
    void paintLinks(QPainter &painter) const;
    void paintSelf(QPainter &painter) const;
    void paintPeer(QPainter &painter, int index) const;

    ProviderContainer *m_container = nullptr;
    QList<LanPeerInfo> m_peers;
    QString m_localLabel;
    std::optional<QRectF> m_box;
    QTransform m_view;
    LanTopologyLayout m_layout;
    QList<LanTopologyLinkStyle> m_linkStyles;
    QList<QString> m_names;
    QString m_selfLabel;
    QString m_offlineText;
    QPixmap m_nodeLayer;
    bool m_nodeLayerDirty = true;
    QVariantAnimation *m_ants = nullptr;
    QTimer *m_longPress = nullptr;
    std::optional<int> m_pressed;
    QPoint m_pressGlobal;
    bool m_longPressFired = false;
};
