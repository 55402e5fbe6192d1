/*
 * Builds the peer graph's pan-and-zoom canvas and the page that hosts it. The viewer keeps one
 * view transform; drags, wheel, buttons and the fit after a resize each compute a new one and hand
 * it to setTransform(), which passes it on to the graph. The page watches the peers, share config
 * and network status, and a change in one of them runs render(), which rereads all three and lets
 * showPeers() choose the skeleton, the error host or the viewer in a stack. Colours and icons are
 * applied by applyTheme() in both classes, once at construction and again on a theme change.
 */
#include "features/lan_sharing/ui/pages/topology/lan_topology_page.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"
#include "features/lan_sharing/presentation/utils/lan_display_utils.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The smallest canvas, in content units. With the inset taken off both sides, the graph gets at
// least 1200 - 48 = 1152 by 760 - 48 = 712 to lay itself out in.
constexpr double kCanvasMinWidth = 1200;
constexpr double kCanvasMinHeight = 760;
constexpr double kCanvasInset = 24;

// Placeholder of the graph while the peers load: this node, five peers and
// the zoom buttons, linked by thin lines.
class TopologySkeleton final : public QWidget
{
public:
    // The blocks get no common layout: each is a fixed-size child that resizeEvent() places by
    // hand, so that it sits on the ends of the lines drawn in paintEvent().
    explicit TopologySkeleton(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        m_local = new QWidget(this);
        auto *column = new QVBoxLayout(m_local);
        column->setContentsMargins(16, 0, 16, 0);
        column->setSpacing(0);
        column->addWidget(new ShimmerBox(64, 64, 32), 0, Qt::AlignHCenter);
        column->addSpacing(8);
        column->addWidget(new ShimmerBox(144, 16, 4), 0, Qt::AlignHCenter);
        column->addSpacing(4);
        column->addWidget(new ShimmerBox(104, 12, 4), 0, Qt::AlignHCenter);
        // resizeEvent() centres this block by subtracting half its size, 88 and 58, so those
        // offsets must change together with this size.
        m_local->setFixedSize(176, 116);
        for (auto &remote : m_remotes) {
            remote = new QWidget(this);
            // Half of this size, 84 and 34, is the offset used in resizeEvent() to centre the
            // block on its point.
            remote->setFixedSize(168, 68);
            auto *row = new QHBoxLayout(remote);
            row->setContentsMargins(0, 10, 0, 10);
            row->setSpacing(8);
            row->addWidget(new ShimmerBox(48, 48, 24));
            auto *bars = new QVBoxLayout;
            bars->setSpacing(4);
            bars->addStretch();
            bars->addWidget(new ShimmerBox(96, 14, 4));
            bars->addWidget(new ShimmerBox(68, 10, 4));
            bars->addStretch();
            row->addLayout(bars);
            row->addStretch();
        }
        m_buttons = new QWidget(this);
        auto *buttons = new QHBoxLayout(m_buttons);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(4);
        for (int i = 0; i < 3; ++i)
            buttons->addWidget(new ShimmerBox(44, 44, 8));
        // Three 44 px boxes with two 4 px gaps make 140 px, so the row fits exactly without a
        // layout pass.
        m_buttons->setFixedSize(3 * 44 + 2 * 4, 44);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QSizeF box = area();
        const QPointF c(box.width() / 2, box.height() / 2);
        // The limits keep a 16 px edge: 192 is the block's 176 plus 16. std::clamp needs its lower
        // bound not to exceed the upper one; area() is at least 360 wide, so the upper bound here
        // is at least 168.
        m_local->move(int(std::clamp(c.x() - 88, 16.0, std::max(16.0, box.width() - 192))), int(c.y() - 58));
        const auto points = placeholders(box);
        for (std::size_t i = 0; i < m_remotes.size(); ++i) {
            const QPointF p = points[i];
            // A point near the edge is pulled inwards. At width 360 the second point lies at 0.78
            // * 360 = 280.8, less 84 gives 196.8, and the limit 360 - 184 moves the block to 176.
            m_remotes[i]->move(int(std::clamp(p.x() - 84, 16.0, std::max(16.0, box.width() - 184))),
                               int(std::clamp(p.y() - 34, 16.0, std::max(16.0, box.height() - 84))));
        }
        // Uses the real widget size instead of area(), so the buttons stay in the visible corner
        // even when the widget is smaller than 360 by 460.
        m_buttons->move(width() - 16 - m_buttons->width(), height() - 16 - m_buttons->height());
    }
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
        QPainter painter(this);
        painter.fillRect(rect(), scheme.surface);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(scheme.outlineVariant, 1.2));
        const QSizeF box = area();
        const QPointF c(box.width() / 2, box.height() / 2);
        // Children paint over their parent, so the blocks cover both ends of each line and only
        // the stretch between them shows.
        for (const QPointF &p : placeholders(box))
            painter.drawLine(c, p);
    }

private:
    // Has a lower limit so that the blocks do not collapse onto each other in a tiny widget; what
    // does not fit is cut off by the widget's edge.
    QSizeF area() const { return QSizeF(std::max(360, width()), std::max(460, height())); }
    // Fixed fractions of the area, in the same order as m_remotes: the block at an index belongs
    // to the line end at that index.
    static std::array<QPointF, 5> placeholders(QSizeF box)
    {
        const double w = box.width();
        const double h = box.height();
        return {QPointF(0.2 * w, 0.28 * h), QPointF(0.78 * w, 0.26 * h), QPointF(0.28 * w, 0.72 * h),
                QPointF(0.72 * w, 0.70 * h), QPointF(0.5 * w, 0.18 * h)};
    }

    QWidget *m_local = nullptr;
    std::array<QWidget *, 5> m_remotes{};
    QWidget *m_buttons = nullptr;
};

// Leaves out icon and tooltip, since both depend on theme and language and are set in
// LanTopologyViewer::applyTheme().
QToolButton *zoomButton(const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    return button;
}

} // namespace

// ---- viewer ----

LanTopologyViewer::LanTopologyViewer(ProviderContainer *container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::lanTopologyViewer());
    m_graph = new LanTopologyGraph(container, this);
    // A starting box for the time before the first resize event, which replaces it with one based
    // on the real canvas size.
    m_graph->setContentBox(
        QRectF(kCanvasInset, kCanvasInset, kCanvasMinWidth - 2 * kCanvasInset, kCanvasMinHeight - 2 * kCanvasInset));
    m_controls = new QFrame(this);
    m_controls->setObjectName(MCPDebugKeys::lanTopologyZoomControls());
    auto *shadow = new QGraphicsDropShadowEffect(m_controls);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_controls->setGraphicsEffect(shadow);
    m_zoomOut = zoomButton(MCPDebugKeys::lanTopologyZoomOut(), m_controls);
    m_zoomReset = zoomButton(MCPDebugKeys::lanTopologyZoomReset(), m_controls);
    m_zoomIn = zoomButton(MCPDebugKeys::lanTopologyZoomIn(), m_controls);
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomOut(); });
    connect(m_zoomReset, &QToolButton::clicked, this, [this] { reset(); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomIn(); });
    // placeControls() casts this layout back to QBoxLayout to turn it between row and column, so
    // it has to stay a box layout.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, m_controls);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    row->addWidget(m_zoomOut);
    row->addWidget(m_zoomReset);
    row->addWidget(m_zoomIn);
    // Must follow the creation of the controls, because it dereferences the frame and all three
    // buttons.
    applyTheme();
}

LanTopologyViewer::~LanTopologyViewer() = default;

// The canvas grows with the widget but never falls below the minimum, separately per axis: a
// viewport of 1600 by 700 gives a canvas of 1600 by 760.
QSizeF LanTopologyViewer::canvasSize() const
{
    return QSizeF(std::max<double>(width(), kCanvasMinWidth), std::max<double>(height(), kCanvasMinHeight));
}

double LanTopologyViewer::scale() const
{
    // The length of each matrix row is the scale of that axis, and it would stay right if the
    // transform also held a rotation, where m11 alone would not.
    const double sx = std::hypot(m_transform.m11(), m_transform.m12());
    const double sy = std::hypot(m_transform.m21(), m_transform.m22());
    return std::max(sx, sy);
}

// Changes to the view go through here so that m_transform and the graph's copy of the view stay in
// step.
void LanTopologyViewer::setTransform(const QTransform &transform)
{
    m_transform = transform;
    m_graph->setViewTransform(transform);
}

void LanTopologyViewer::applyScale(double delta)
{
    const double current = scale();
    // A scale of zero cannot be multiplied back to another value, and the factor below would
    // divide by it.
    if (current == 0)
        return;
    const double target = std::clamp(current + delta, kMinScale, kMaxScale);
    const double factor = target / current;
    // Scaling in content coordinates keeps the translation: anchored at the
    // canvas's top left corner on screen.
    setTransform(QTransform::fromScale(factor, factor) * m_transform);
}

// Takes the tighter axis. A canvas of 1200 by 760 in a viewport of 900 by 600 gives min(0.75,
// 0.789) = 0.75 and offsets 0 and (600 - 570) / 2 = 15. In a viewport 360 wide the ratio 0.3 is
// raised to 0.35, so the canvas is 420 wide and overhangs by 30 on both sides. The canvas must not
// be empty, which canvasSize() guarantees.
QTransform LanTopologyViewer::fitTransform(QSizeF canvas, QSizeF viewport)
{
    const double s =
        std::clamp(std::min(viewport.width() / canvas.width(), viewport.height() / canvas.height()), kMinScale, 1.0);
    QTransform transform;
    // QTransform applies the operation added last first, so points are scaled and then moved; the
    // offset is therefore in viewport pixels and must come before scale().
    transform.translate((viewport.width() - canvas.width() * s) / 2, (viewport.height() - canvas.height() * s) / 2);
    transform.scale(s, s);
    return transform;
}

// Each new size replaces the user's pan and zoom with a fresh fit; a repeated event with the same
// size leaves them alone.
void LanTopologyViewer::scheduleFit()
{
    const QSize viewport = size();
    if (viewport.width() <= 0 || viewport.height() <= 0 || m_fittedViewport == viewport)
        return;
    // Recorded before the timer fires, so further events with this size do not queue a second fit.
    m_fittedViewport = viewport;
    // After the frame in which the size is first seen; never once gone.
    QTimer::singleShot(0, this, [this, viewport] {
        // If the size has changed again in the meantime this fit is dropped, as the later resize
        // has queued its own.
        if (size() == viewport)
            setTransform(fitTransform(canvasSize(), QSizeF(viewport)));
    });
}

void LanTopologyViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSizeF canvas = canvasSize();
    m_graph->setGeometry(rect());
    // The graph's layout area follows the canvas, not the viewport: at 1600 by 900 it is 1552 by
    // 852, and at 800 by 600 it stays at 1152 by 712.
    m_graph->setContentBox(
        QRectF(kCanvasInset, kCanvasInset, canvas.width() - 2 * kCanvasInset, canvas.height() - 2 * kCanvasInset));
    placeControls();
    scheduleFit();
}

void LanTopologyViewer::placeControls()
{
    const bool vertical = AppLayoutConstraints::isCompact(width());
    if (vertical != m_vertical || !m_controls->layout()) {
        m_vertical = vertical;
        static_cast<QBoxLayout *>(m_controls->layout())
            ->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
    // The new size must be settled after a change of direction and before the move, which measures
    // from the bottom right corner.
    m_controls->adjustSize();
    m_controls->move(width() - 16 - m_controls->width(), height() - 16 - m_controls->height());
    // The graph is a sibling that fills the whole viewer, so the controls have to be stacked above
    // it to be seen and clicked.
    m_controls->raise();
}

// Corrects a proposed drag per axis. At scale 1 a 1200 wide canvas with its margin spans -240 to
// 1440; in a 1200 wide viewport a pan to 300 leaves the left edge at 60, so 60 is taken back and
// the pan ends at 240. Zooming, reset and fit set their transforms without this limit.
QTransform LanTopologyViewer::clampedPan(const QTransform &candidate) const
{
    const QSizeF canvas = canvasSize();
    const QRectF boundary = candidate.mapRect(
        QRectF(QPointF(-kBoundaryMargin, -kBoundaryMargin), canvas + QSizeF(2 * kBoundaryMargin, 2 * kBoundaryMargin)));
    double dx = 0;
    double dy = 0;
    if (boundary.width() >= width()) {
        if (boundary.left() > 0)
            dx = -boundary.left();
        else if (boundary.right() < width())
            dx = width() - boundary.right();
    } else {
        // The bounds are narrower than the viewport and cannot cover it, so this axis keeps its
        // current offset. At scale 0.35 the 1680 wide bounds shrink to 588, and a 1200 wide
        // viewport does not pan sideways.
        dx = m_transform.dx() - candidate.dx();
    }
    if (boundary.height() >= height()) {
        if (boundary.top() > 0)
            dy = -boundary.top();
        else if (boundary.bottom() < height())
            dy = height() - boundary.bottom();
    } else {
        dy = m_transform.dy() - candidate.dy();
    }
    // Multiplied on the right, the correction acts after the scaling and so counts in screen
    // pixels, like dx and dy.
    return candidate * QTransform::fromTranslate(dx, dy);
}

void LanTopologyViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The stored position also serves as the flag that a drag is running.
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void LanTopologyViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    const QPointF delta = event->position() - *m_dragFrom;
    // Moves on with each event, so the delta is the step since the last one. Movement swallowed by
    // the limit is not saved up, and turning back pans at once.
    m_dragFrom = event->position();
    setTransform(clampedPan(m_transform * QTransform::fromTranslate(delta.x(), delta.y())));
}

// Releasing any button ends the drag, not just the left one.
void LanTopologyViewer::mouseReleaseEvent(QMouseEvent *)
{
    m_dragFrom.reset();
    unsetCursor();
}

void LanTopologyViewer::wheelEvent(QWheelEvent *event)
{
    const double current = scale();
    if (current == 0 || event->angleDelta().y() == 0)
        return;
    // The zoom is exponential: a usual wheel notch of 120 multiplies the scale by 1.0015^120,
    // about 1.197, and a notch back divides by the same amount. Clamping comes before the factor
    // is taken, so at a limit the factor is 1 and the view does not drift.
    const double target = std::clamp(current * std::pow(1.0015, event->angleDelta().y()), kMinScale, kMaxScale);
    const double factor = target / current;
    const QPointF at = event->position();
    // Zoom about the pointer.
    setTransform(m_transform * QTransform::fromTranslate(-at.x(), -at.y()) * QTransform::fromScale(factor, factor)
                 * QTransform::fromTranslate(at.x(), at.y()));
    event->accept();
}

void LanTopologyViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeContextX::of(this).colorScheme.surface);
}

void LanTopologyViewer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void LanTopologyViewer::applyTheme()
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    // The selector works by object name, so it must match the name given to the frame in the
    // constructor.
    m_controls->setStyleSheet(QStringLiteral("#lan_topology_zoom_controls { background: %1; border-radius: 8px; }")
                                  .arg(ThemeContextX::cssColor(scheme.surfaceContainerHigh)));
    const auto text = [this](const char *key, const char *fallback) {
        return i18n::tr(m_container, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    m_zoomOut->setIcon(AppIcons::icon(QStringLiteral("remove"), scheme.onSurfaceVariant, 20));
    m_zoomOut->setToolTip(text("lan.topology.zoom_out", "缩小"));
    m_zoomReset->setIcon(AppIcons::icon(QStringLiteral("center_focus_strong"), scheme.onSurfaceVariant, 20));
    m_zoomReset->setToolTip(text("lan.topology.zoom_reset", "重置缩放"));
    m_zoomIn->setIcon(AppIcons::icon(QStringLiteral("add"), scheme.onSurfaceVariant, 20));
    m_zoomIn->setToolTip(text("lan.topology.zoom_in", "放大"));
}

// ---- page ----

LanTopologyPage::LanTopologyPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanTopologyPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::lanTopologyAppBar());
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(MCPDebugKeys::lanTopologyBack());
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(22, 22));
    // The navigator is looked up at the click because the page may still have no parent while it
    // is being built.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    row->addWidget(m_back);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::lanTopologyTitle());
    row->addWidget(m_title, 1);
    m_summary = new QLabel(bar);
    m_summary->setObjectName(MCPDebugKeys::lanTopologySummary());
    m_summary->setMaximumWidth(120);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_summary);
    column->addWidget(bar);

    m_body = new QStackedWidget(this);
    // The first widget added to a QStackedWidget becomes the current one, so the page starts out
    // on the skeleton.
    m_skeleton = new ShimmerLoading(new TopologySkeleton);
    m_body->addWidget(m_skeleton);
    m_errorHost = new QWidget;
    m_errorHost->setObjectName(MCPDebugKeys::lanTopologyError());
    auto *errorColumn = new QVBoxLayout(m_errorHost);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_errorHost);
    m_viewer = new LanTopologyViewer(&container);
    connect(m_viewer->graph(), &LanTopologyGraph::peerTapped, this, &LanTopologyPage::peerTapped);
    connect(m_viewer->graph(), &LanTopologyGraph::peerContextMenuRequested, this,
            &LanTopologyPage::peerContextMenuRequested);
    m_body->addWidget(m_viewer);
    column->addWidget(m_body, 1);

    applyTheme();
    // The watches come last because render() uses the widgets built above. The callbacks ignore
    // their argument, since the view combines all three values.
    m_watcher.watch(lanPeersProvider, [this](const AsyncValue<QList<LanPeerInfo>> &) { render(); });
    m_watcher.watch(lanShareConfigProvider, [this](const AsyncValue<LanGlobalConfig> &) { render(); });
    m_watcher.watch(lanNetworkStatusProvider, [this](const AsyncValue<NetworkStatusInfo> &) { render(); });
}

LanTopologyPage::~LanTopologyPage() = default;

QString LanTopologyPage::t(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QString LanTopologyPage::summaryText() const
{
    return m_summary->text();
}

// Read from the visible widget instead of a separate flag, so the two cannot disagree.
QString LanTopologyPage::bodyState() const
{
    if (m_body->currentWidget() == m_skeleton)
        return QStringLiteral("skeleton");
    if (m_body->currentWidget() == m_errorHost)
        return QStringLiteral("error");
    return QStringLiteral("graph");
}

QString LanTopologyPage::errorMessage() const
{
    // m_errorText outlives the error view, so it is reported only while that view is showing.
    return m_error && m_body->currentWidget() == m_errorHost ? m_errorText : QString();
}

void LanTopologyPage::render()
{
    showPeers(m_container.read(lanPeersProvider));
}

// Only the peers come from the argument; the name and network status are still read from the
// container. Label and summary are updated in every state, so with no peers the summary reads 0/0.
void LanTopologyPage::showPeers(const AsyncValue<QList<LanPeerInfo>> &peersValue)
{
    const QList<LanPeerInfo> peers = peersValue.valueOrNull() ? *peersValue.valueOrNull() : QList<LanPeerInfo>{};
    const AsyncValue<LanGlobalConfig> config = m_container.read(lanShareConfigProvider);
    const AsyncValue<NetworkStatusInfo> network = m_container.read(lanNetworkStatusProvider);
    std::optional<NetworkStatusInfo> status;
    if (network.valueOrNull())
        status = *network.valueOrNull();
    const QString name = config.valueOrNull() ? config.valueOrNull()->displayName : QString();
    m_viewer->graph()->setLocalLabel(formatLocalLanNodeLabel(name, status, t("lan.local_machine", "本机")));

    const auto online = std::count_if(peers.begin(), peers.end(), [](const LanPeerInfo &p) { return p.online; });
    m_summary->setText(i18n::tr(&m_container, QStringLiteral("lan.topology.online_summary"),
                                QStringLiteral("{online}/{total} 在线"),
                                {{QStringLiteral("online"), QString::number(online)},
                                 {QStringLiteral("total"), QString::number(peers.size())}}));

    // Skeleton and error need an empty list: a reload or failure that still carries peers keeps
    // the graph. Loading is tested first and wins over an error, and an empty list with neither
    // goes to the graph.
    if (peers.isEmpty() && peersValue.isLoading()) {
        m_body->setCurrentWidget(m_skeleton);
        return;
    }
    if (peers.isEmpty() && peersValue.hasError()) {
        // Deleting the old view also takes it out of the host's layout, so repeated errors do not
        // pile up. On the first error the pointer is null and the delete does nothing.
        delete m_error;
        m_errorText = publicErrorMessage(peersValue.error());
        m_error = new EmptyState(QStringLiteral("route"), t("lan.topology.unavailable", "拓扑数据暂不可用"),
                                 m_errorText, nullptr, m_errorHost);
        m_errorHost->layout()->addWidget(m_error);
        m_body->setCurrentWidget(m_errorHost);
        return;
    }
    m_viewer->graph()->setPeers(peers);
    m_body->setCurrentWidget(m_viewer);
}

void LanTopologyPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Leaves the summary's text alone, because showPeers() writes it from the current data.
void LanTopologyPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), scheme.onSurface, 22));
    m_back->setToolTip(t("lan.back", "返回"));
    m_title->setText(t("lan.topology.title", "LAN 拓扑图"));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface));
    m_summary->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, scheme.onSurfaceVariant));
    update();
}

void LanTopologyPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeContextX::of(this).colorScheme.surface);
}
