/*
 * Turns a peer list, a local label and a view transform into a painted, clickable graph. Changes
 * to peers, label, box or theme go through relayout, which caches positions, link styles and
 * fitted names; painting and hit testing then read those caches. Positions, styles and names share
 * the peer's index, so they must be rebuilt together. Animation ticks repaint the links over a
 * cached picture of the nodes, and mouse events are mapped back through the same view transform to
 * find a node.
 */
#include "features/lan_sharing/ui/widgets/topology/lan_topology_graph.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

QColor topologyWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Rounds to whole pixels and keeps at least 1, because Qt rejects a pixel size of zero or less; a
// size of 0.3 gives 1 and 10.6 gives 11.
QFont pixelFont(double size, int weight)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The name is drawn as ordinary text in the icon font, so it must be one that font maps to a
// symbol. The text box reaches a full size out from the centre on each side, which leaves room for
// centring. Changes the painter's font and pen without restoring them.
void drawGlyph(QPainter &painter, const QString &name, const QPointF &centre, double size, const QColor &color)
{
    QFont font(AppIcons::fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(size))));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(centre.x() - size, centre.y() - size, 2 * size, 2 * size), Qt::AlignCenter, name);
}

} // namespace

LanTopologyLinkStyle lanTopologyLinkStyle(const LanPeerInfo &peer, const QWidget *themed)
{
    const ColorScheme &scheme = ThemeContextX::of(themed).colorScheme;
    // Offline is tested first, so a peer that is offline keeps the dotted outline colour even when
    // it has the product capability.
    if (!peer.online)
        return {topologyWithAlpha(scheme.outlineVariant, 100), true};
    if (lanPeerHasProductCapability(peer))
        return {topologyWithAlpha(ThemeContextX::statusVisual(themed).success, 200), false};
    return {topologyWithAlpha(scheme.primary, 180), false};
}

LanTopologyGraph::LanTopologyGraph(ProviderContainer *container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::lanTopologyGraph());
    setMouseTracking(false);
    m_ants = new QVariantAnimation(this);
    m_ants->setStartValue(0.0);
    m_ants->setEndValue(1.0);
    m_ants->setDuration(2000);
    // Loops without end, and the value runs from 0 to 1 in each loop. Nothing starts it here:
    // showEvent does, so a graph that has not been shown does not tick.
    m_ants->setLoopCount(-1);
    connect(m_ants, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // The press is held as an index, so it is checked against the current list before use. A
        // drag, a release or a new peer list clears it or stops the timer first.
        if (!m_pressed || *m_pressed >= m_peers.size())
            return;
        // Tells the release that follows that this press is already spent, so opening the menu
        // does not also count as a tap.
        m_longPressFired = true;
        Q_EMIT peerContextMenuRequested(m_peers.at(*m_pressed), m_pressGlobal);
    });
    relayout();
}

LanTopologyGraph::~LanTopologyGraph() = default;

void LanTopologyGraph::setPeers(const QList<LanPeerInfo> &peers)
{
    // An equal list leaves the layout, the cached nodes and a press in progress untouched, so
    // repeated refreshes with the same data cost only the comparison.
    if (peers == m_peers)
        return;
    m_peers = peers;
    // The pressed index refers to the old list and could name another peer in the new one, so the
    // press is dropped and its timer stopped before the layout changes.
    m_pressed.reset();
    m_longPress->stop();
    relayout();
}

void LanTopologyGraph::setLocalLabel(const QString &label)
{
    if (label == m_localLabel)
        return;
    m_localLabel = label;
    relayout();
}

void LanTopologyGraph::setContentBox(std::optional<QRectF> box)
{
    m_box = box;
    relayout();
}

void LanTopologyGraph::setViewTransform(const QTransform &transform)
{
    m_view = transform;
    // The node layer has the view baked into its pixels, so it must be redrawn on a pan or zoom.
    // The layout is in content coordinates and stays valid.
    m_nodeLayerDirty = true;
    update();
}

LanTopologyLayout LanTopologyGraph::graphLayout() const
{
    return m_layout;
}

QRectF LanTopologyGraph::box() const
{
    return m_box.value_or(QRectF(rect()));
}

void LanTopologyGraph::relayout()
{
    const QRectF area = box();
    // The layout is computed for an area starting at the origin, then positions and centre are
    // shifted by the box's corner. With a box at (50, 20), a node placed at (100, 100) ends at
    // (150, 120).
    m_layout = computeLanTopologyLayout(area.size(), m_peers);
    for (QPointF &position : m_layout.positions)
        position += area.topLeft();
    m_layout.centre += area.topLeft();

    const double s = m_layout.scale;
    // These fonts must match the name font in paintPeer, or a name cut to fit here would be drawn
    // at another width. The size follows the scale within limits: scale 0.7 gives 8 pixels, 1
    // gives 10, and 1.5 gives 12.
    const QFontMetricsF online(pixelFont(std::clamp(10 * s, 8.0, 12.0), 500));
    const QFontMetricsF offline(pixelFont(std::clamp(10 * s, 8.0, 12.0), 400));
    m_linkStyles.clear();
    m_names.clear();
    for (const LanPeerInfo &peer : m_peers) {
        m_linkStyles << lanTopologyLinkStyle(peer, this);
        m_names << (peer.online ? online : offline)
                       .elidedText(peer.displayNameWithAddress(), Qt::ElideRight, 2 * m_layout.peerRadius);
    }
    const QString label = m_localLabel.trimmed().isEmpty()
                              ? i18n::tr(m_container, QStringLiteral("lan.local_machine"), QStringLiteral("本机"))
                              : m_localLabel;
    m_selfLabel = label;
    m_offlineText = i18n::tr(m_container, QStringLiteral("lan.offline"), QStringLiteral("离线"));
    m_nodeLayerDirty = true;
    update();
}

std::optional<int> LanTopologyGraph::peerAt(const QPointF &widgetPosition) const
{
    // A view that cannot be inverted, such as one scaled to zero, has no content point for the
    // mouse, so nothing is hit.
    bool invertible = false;
    const QPointF content = m_view.inverted(&invertible).map(widgetPosition);
    if (!invertible)
        return std::nullopt;
    const double r = m_layout.peerRadius;
    // Walks backwards because later peers are painted over earlier ones. The hit area is a square
    // around the node, label included: with radius 40 at (100, 100) it covers 60 to 140 both ways.
    // At zoom 2 without a pan, widget point (240, 200) maps to (120, 100) and hits it.
    for (int i = int(m_layout.positions.size()) - 1; i >= 0; --i) {
        const QPointF p = m_layout.positions.at(i);
        if (QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r).contains(content))
            return i;
    }
    return std::nullopt;
}

double LanTopologyGraph::animationValue() const
{
    return m_ants->currentValue().toDouble();
}

void LanTopologyGraph::setAnimationValue(double value)
{
    // Seeks by time, so 0.25 lands at 500 ms of the 2000. With endless loops, 1 is the start of
    // the next round and reads back as 0.
    m_ants->setCurrentTime(int(std::lround(std::clamp(value, 0.0, 1.0) * m_ants->duration())));
    update();
}

bool LanTopologyGraph::isAnimating() const
{
    return m_ants->state() == QAbstractAnimation::Running;
}

void LanTopologyGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(painter);
}

void LanTopologyGraph::paintFrame(QPainter &painter)
{
    // The nodes only change with the layout, the view or the theme: they are
    // drawn once into a layer, and each tick paints the links under it.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // The size test also catches a resize or a move to a screen with another pixel ratio. A resize
    // with a content box set skips relayout, so the dirty flag alone would miss it.
    if (m_nodeLayerDirty || m_nodeLayer.size() != pixels) {
        m_nodeLayer = QPixmap(pixels);
        // Set before a painter opens on the pixmap, so the nodes are drawn in widget units yet
        // fill the full device resolution.
        m_nodeLayer.setDevicePixelRatio(dpr);
        m_nodeLayer.fill(Qt::transparent);
        QPainter layer(&m_nodeLayer);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setRenderHint(QPainter::TextAntialiasing);
        layer.setTransform(m_view);
        paintSelf(layer);
        for (int i = 0; i < m_peers.size(); ++i)
            paintPeer(layer, i);
        m_nodeLayerDirty = false;
    }
    const QTransform base = painter.worldTransform();
    painter.setRenderHint(QPainter::Antialiasing);
    // Combined with the painter's own transform rather than replacing it, so a caller can paint
    // the frame at an offset. The base is put back before the layer is drawn, since the layer
    // already contains the view and would otherwise be transformed twice.
    painter.setTransform(m_view, true);
    paintLinks(painter);
    painter.setWorldTransform(base);
    painter.drawPixmap(0, 0, m_nodeLayer);
}

void LanTopologyGraph::paintLinks(QPainter &painter) const
{
    const double t = animationValue();
    const QPointF c = m_layout.centre;
    // Batched by colour: one call per style instead of one per dash.
    QHash<QRgb, QList<QLineF>> dashes;
    QHash<QRgb, QList<QPointF>> dots;
    for (int i = 0; i < m_layout.positions.size(); ++i) {
        const QPointF v = m_layout.positions.at(i) - c;
        const double d = std::hypot(v.x(), v.y());
        // A peer on top of the centre has no direction, and dividing by its distance would break
        // the unit vector.
        if (d < 1)
            continue;
        const QPointF unit = v / d;
        // Links start and end inside the node areas, and the nodes are painted over them later.
        // With a peer 200 away, self radius 50 and peer radius 40, the link runs from 30 to 176, a
        // length of 146.
        const QPointF start = c + unit * 0.6 * m_layout.selfRadius;
        const QPointF end = m_layout.positions.at(i) - unit * 0.6 * m_layout.peerRadius;
        const QPointF along = end - start;
        const double length = std::hypot(along.x(), along.y());
        if (length < 1)
            continue;
        const LanTopologyLinkStyle &style = m_linkStyles.at(i);
        if (style.dotted) {
            QList<QPointF> &points = dots[style.color.rgba()];
            // One dot every 6 units from the start: a length of 146 gives 25 dots, at 0 to 144.
            // They do not depend on the animation value, so they stand still.
            for (double at = 0; at < length; at += 6)
                points << start + unit * at;
            continue;
        }
        QList<QLineF> &lines = dashes[style.color.rgba()];
        for (const auto &[from, to] : lanTopologyAntDashes(length, t))
            lines << QLineF(start + unit * from, start + unit * to);
    }
    for (auto it = dashes.cbegin(); it != dashes.cend(); ++it) {
        QPen pen(QColor::fromRgba(it.key()), 2);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(it.value());
    }
    for (auto it = dots.cbegin(); it != dots.cend(); ++it) {
        // Round points 1.6 across: the dots of radius 0.8.
        QPen pen(QColor::fromRgba(it.key()), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPoints(it.value().constData(), int(it.value().size()));
    }
}

void LanTopologyGraph::paintSelf(QPainter &painter) const
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const double s = m_layout.scale;
    const double disc = 44 * s;
    const QFont labelFont = pixelFont(std::clamp(10 * s, 9.0, 12.0), 700);
    const QFontMetricsF metrics(labelFont);
    const double side = 2 * m_layout.selfRadius;
    const QRectF labelBox(0, 0, side, 2 * metrics.height());
    // The measured height may exceed the two-line box. That excess is how the code below detects a
    // label that needs cutting, while the height used for placement is capped at two lines.
    const QRectF measured = metrics.boundingRect(labelBox, Qt::AlignHCenter | Qt::TextWordWrap, m_selfLabel);
    const double labelHeight = std::min(measured.height(), 2 * metrics.height());
    const double total = disc + 4 + labelHeight;
    const QPointF c = m_layout.centre;
    // Disc, gap and label are centred as one block, so the disc sits above the node's centre. At
    // scale 1 with a label 30 high, the total is 78 and the disc's centre lies 17 above.
    const double top = c.y() - total / 2;
    const QPointF discCentre(c.x(), top + disc / 2);

    QRadialGradient glow(discCentre, disc / 2 + 14);
    // The fade begins at the disc's edge: at scale 1 that is 22 of 36, about 0.61 of the glow's
    // radius. The part inside is covered by the disc drawn next.
    glow.setColorAt(disc / 2 / (disc / 2 + 14), topologyWithAlpha(scheme.primary, 60));
    glow.setColorAt(1, topologyWithAlpha(scheme.primary, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(discCentre, disc / 2 + 14, disc / 2 + 14);
    QLinearGradient fill(discCentre - QPointF(disc / 2, disc / 2), discCentre + QPointF(disc / 2, disc / 2));
    fill.setColorAt(0, scheme.primary);
    fill.setColorAt(1, scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary);
    painter.setBrush(fill);
    painter.drawEllipse(discCentre, disc / 2, disc / 2);
    drawGlyph(painter, QStringLiteral("devices"), discCentre, 22 * s, scheme.onPrimary);

    painter.setFont(labelFont);
    painter.setPen(scheme.primary);
    QString text = m_selfLabel;
    if (measured.height() > 2 * metrics.height() + 0.5) {
        // Two lines at most: the second ends in an ellipsis.
        text = metrics.elidedText(m_selfLabel, Qt::ElideRight, side * 2 - metrics.averageCharWidth() * 2);
    }
    painter.drawText(QRectF(c.x() - side / 2, top + disc + 4, side, labelHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

void LanTopologyGraph::paintPeer(QPainter &painter, int index) const
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const LanPeerInfo &peer = m_peers.at(index);
    const double s = m_layout.scale;
    const double disc = 38 * s;
    const QFont nameFont = pixelFont(std::clamp(10 * s, 8.0, 12.0), peer.online ? 500 : 400);
    const QFont offlineFont = pixelFont(std::clamp(9 * s, 8.0, 11.0), 400);
    const double nameHeight = QFontMetricsF(nameFont).height();
    const double offlineHeight = peer.online ? 0 : QFontMetricsF(offlineFont).height();
    // The offline text adds a row to the centred block, so an offline peer's disc sits slightly
    // higher than an online one's.
    const double total = disc + 3 + nameHeight + offlineHeight;
    const QPointF p = m_layout.positions.at(index);
    const double side = 2 * m_layout.peerRadius;
    const double top = p.y() - total / 2;
    const QPointF discCentre(p.x(), top + disc / 2);

    painter.setBrush(peer.online ? scheme.secondaryContainer : scheme.surfaceContainerHighest);
    painter.setPen(QPen(peer.online ? scheme.secondary : scheme.outlineVariant, 1.5));
    painter.drawEllipse(discCentre, disc / 2, disc / 2);
    drawGlyph(painter, QStringLiteral("computer"), discCentre, 20 * s,
              peer.online ? scheme.onSecondaryContainer : scheme.outline);

    const double dot = 12 * s;
    // The status dot sits at the lower right, its box reaching 1 past the disc's box. At scale 1
    // its centre is 19 + 1 - 6 = 14 right of and below the disc's centre.
    const QPointF dotCentre(discCentre.x() + disc / 2 + 1 - dot / 2, discCentre.y() + disc / 2 + 1 - dot / 2);
    painter.setPen(QPen(scheme.surface, 2));
    painter.setBrush(peer.online ? status.success : status.neutral);
    painter.drawEllipse(dotCentre, dot / 2, dot / 2);

    if (!peer.sharedKnowledgeBases.isEmpty()) {
        // The badge font works out to 10.67, rounded to 11 pixels, and does not follow the graph's
        // scale; the badge widens with the number of digits.
        QFont badgeFont = pixelFont(8 * 96.0 / 72.0, 700);
        const QString count = QString::number(peer.sharedKnowledgeBases.size());
        const QFontMetricsF metrics(badgeFont);
        const QRectF badge(discCentre.x() - disc / 2 - 2, discCentre.y() - disc / 2 - 2,
                           metrics.horizontalAdvance(count) + 6, metrics.height() + 2);
        painter.setPen(QPen(scheme.surface, 1));
        painter.setBrush(scheme.primary);
        painter.drawRoundedRect(badge, 6, 6);
        painter.setFont(badgeFont);
        painter.setPen(scheme.onPrimary);
        painter.drawText(badge, Qt::AlignCenter, count);
    }

    painter.setFont(nameFont);
    painter.setPen(peer.online ? scheme.onSurface : scheme.outline);
    const QRectF nameRect(p.x() - side / 2, top + disc + 3, side, nameHeight);
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop, m_names.value(index));
    if (!peer.online) {
        painter.setFont(offlineFont);
        painter.setPen(scheme.outline);
        painter.drawText(QRectF(nameRect.left(), nameRect.bottom(), side, offlineHeight),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetricsF(offlineFont).elidedText(m_offlineText, Qt::ElideRight, side));
    }
}

void LanTopologyGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a content box set, the layout does not depend on the widget's size.
    if (!m_box)
        relayout();
}

void LanTopologyGraph::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting after the pause in hideEvent resumes the links where they stopped instead of
    // jumping back to 0.
    if (m_ants->state() != QAbstractAnimation::Running)
        m_ants->start();
}

void LanTopologyGraph::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ants->pause();
}

void LanTopologyGraph::mousePressEvent(QMouseEvent *event)
{
    m_pressed.reset();
    m_longPressFired = false;
    if (event->button() == Qt::LeftButton)
        m_pressed = peerAt(event->position());
    if (!m_pressed) {
        // Empty space and other buttons belong to the viewer around the graph.
        event->ignore();
        return;
    }
    m_pressGlobal = event->globalPosition().toPoint();
    m_longPress->start();
    event->accept();
}

void LanTopologyGraph::mouseMoveEvent(QMouseEvent *event)
{
    // Horizontal and vertical travel are added up: a move of 4 and 4 still counts as a press, 5
    // and 4 ends it. The event is ignored either way, so a surrounding viewer can pan.
    if (m_pressed && (event->globalPosition().toPoint() - m_pressGlobal).manhattanLength() > 8) {
        // A drag is no tap and no long press.
        m_longPress->stop();
        m_pressed.reset();
    }
    event->ignore();
}

void LanTopologyGraph::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    // Copied before the member is cleared, so the press is over on every path, including the early
    // return.
    const std::optional<int> pressed = m_pressed;
    m_pressed.reset();
    if (!pressed || m_longPressFired || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The release must land on the node that was pressed; sliding onto a neighbour or empty space
    // gives no tap.
    if (peerAt(event->position()) == pressed && *pressed < m_peers.size()) {
        // A copy, so a slot that replaces the peer list during the signal does not invalidate the
        // peer it was handed.
        const LanPeerInfo peer = m_peers.at(*pressed);
        // Offline peers take no taps; their context menu still opens.
        if (peer.online)
            Q_EMIT peerTapped(peer);
    }
    event->accept();
}

void LanTopologyGraph::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<int> index = peerAt(event->pos());
    if (!index) {
        event->ignore();
        return;
    }
    Q_EMIT peerContextMenuRequested(m_peers.at(*index), event->globalPos());
    event->accept();
}

void LanTopologyGraph::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Link colours are cached by relayout and node colours are baked into the layer, so a plain
    // repaint would keep the old theme.
    if (ThemeContextX::isThemeChange(event))
        relayout();
}
