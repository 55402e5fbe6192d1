/*
 * Builds loading placeholders: boxes sharing one moving gradient, and tiles and cards arranged
 * from such boxes. The container's looping animation sets a phase and repaints the widgets below
 * it. Each box, while painting, climbs its parents to the container, takes the gradient for that
 * phase and shifts it into its own coordinates. Without a container above it, a box paints in a
 * flat theme colour. The cards paint just their background and leave the rest to their child
 * boxes.
 */
#include "core/widgets/cards/shimmer.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {
// Reads the fill from the theme at each paint, so the cards keep no colour that could go stale.
void paintCard(QWidget *widget)
{
    const ThemeData &theme = ThemeContextX::of(widget);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card.fill);
    painter.drawRoundedRect(QRectF(widget->rect()), 12, 12);
}
} // namespace

ShimmerLoading::ShimmerLoading(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::shimmerLoading());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    m_sweep = new QVariantAnimation(this);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1500);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPhase(value.toDouble()); });
    m_sweep->start();
}

ShimmerLoading::~ShimmerLoading() = default;

void ShimmerLoading::setPhase(double phase)
{
    m_phase = phase;
    update();
    // The boxes draw from this widget's phase, so they must repaint with it. The search is
    // recursive and reaches boxes nested inside tiles and cards.
    for (QWidget *box : findChildren<QWidget *>())
        box->update();
}

QBrush ShimmerLoading::brush() const
{
    const SemanticColors colors = ThemeContextX::semantic(this);
    // The gradient spans the width and slides from fully left to fully right.
    const double w = std::max(1, width());
    // For a width of 200, phase 0 gives -200 (the gradient ends at the left edge), 0.5 gives 0 and
    // 1 gives 200 (it starts at the right edge).
    const double offset = (m_phase * 2 - 1) * w;
    QLinearGradient gradient(offset, 0, offset + w, 0);
    gradient.setColorAt(0, colors.surfaceMuted);
    // The highlight lies between 0.35 and 0.65. Both ends hold the base tone, which the pad spread
    // continues outwards, so at phases 0 and 1 the widget shows the base tone alone and the loop's
    // jump back can't be seen.
    gradient.setColorAt(0.35, colors.surfaceMuted);
    gradient.setColorAt(0.5, colors.surfaceSubtle);
    gradient.setColorAt(0.65, colors.surfaceMuted);
    gradient.setColorAt(1.0, colors.surfaceMuted);
    gradient.setSpread(QGradient::PadSpread);
    return QBrush(gradient);
}

ShimmerLoading *ShimmerLoading::enclosing(const QWidget *widget)
{
    // The search starts at the parent, so a container passed in doesn't find itself. A null widget
    // gives null.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *shimmer = qobject_cast<ShimmerLoading *>(w))
            return shimmer;
    return nullptr;
}

ShimmerBox::ShimmerBox(std::optional<double> width, double height, double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setObjectName(MCPDebugKeys::shimmerBox());
    setFixedHeight(static_cast<int>(std::lround(height)));
    // An infinite or NaN width counts as no width, since it can't be rounded to pixels.
    if (width && std::isfinite(*width))
        setFixedWidth(static_cast<int>(std::lround(*width)));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ShimmerBox::~ShimmerBox() = default;

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (ShimmerLoading *shimmer = ShimmerLoading::enclosing(this)) {
        QBrush brush = shimmer->brush();
        // Moves the gradient back by the box's position in the container, so the band runs on
        // across separate boxes: for a box at x 56, the container's x 100 falls on the box's own x
        // 44.
        brush.setTransform(QTransform::fromTranslate(-mapTo(shimmer, QPoint()).x(), -mapTo(shimmer, QPoint()).y()));
        painter.setBrush(brush);
    } else {
        painter.setBrush(ThemeContextX::statusVisual(this).neutral);
    }
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

ShimmerListTile::ShimmerListTile(double leadingSize, double firstLineWidth, double secondLineWidth, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::shimmerListTile());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new ShimmerBox(leadingSize, leadingSize, 8, this));
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    lines->addWidget(new ShimmerBox(firstLineWidth, 16, 4, this));
    lines->addWidget(new ShimmerBox(secondLineWidth, 12, 4, this));
    row->addLayout(lines);
    // Takes up the spare width, so the tile's contents stay at the left.
    row->addStretch(1);
}

ShimmerListTile::~ShimmerListTile() = default;

ShimmerCardTile::ShimmerCardTile(double height, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::shimmerCardTile());
    setFixedHeight(static_cast<int>(std::lround(height)));
    // Both paddings leave room for the 40-high leading box: 72 - 2 * 16 = 40, and a card of 64
    // still has 64 - 2 * 12 = 40.
    const int vertical = height >= 72 ? 16 : 12;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, vertical, 16, vertical);
    layout->addWidget(new ShimmerListTile(40, 160, 240, this), 0, Qt::AlignVCenter);
}

ShimmerCardTile::~ShimmerCardTile() = default;

void ShimmerCardTile::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

ShimmerGridCard::ShimmerGridCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::shimmerGridCard());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new ShimmerBox(48, 48, 12, this));
    column->addSpacing(4);
    column->addWidget(new ShimmerBox(120, 16, 4, this));
    column->addWidget(new ShimmerBox(std::nullopt, 12, 4, this));
    column->addWidget(new ShimmerBox(std::nullopt, 12, 4, this));
    // Pushes the last box down to the card's bottom padding.
    column->addStretch(1);
    column->addWidget(new ShimmerBox(100, 12, 4, this));
}

ShimmerGridCard::~ShimmerGridCard() = default;

void ShimmerGridCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}
