/*
 * Wraps a child widget in a margin and paints a focus ring there. Focus changes anywhere in the
 * application update m_shown, while theme changes set the margin and create or delete the ring
 * widget. The ring's paint callback reads m_shown and the theme at each repaint, so a change needs
 * only update().
 */
#include "core/widgets/focus/desktop_focus_outline.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// The ring itself: transparent to the pointer, painted over the child.
class FocusRing final : public QWidget
{
public:
    explicit FocusRing(QWidget *parent, std::function<void(QPainter &, const QRectF &)> paint)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setObjectName(MCPDebugKeys::desktopFocusOutlineDecoration());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter &, const QRectF &)> m_paint;
};

} // namespace

DesktopFocusOutline::DesktopFocusOutline(QWidget *child, double borderRadius, QWidget *focusSource, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_focusSource(focusSource)
    , m_radius(borderRadius)
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    applyTheme();
    // A focus the child already holds sends no signal, so the state is read once here.
    onFocusChanged();
}

DesktopFocusOutline::~DesktopFocusOutline() = default;

void DesktopFocusOutline::setFocusSource(QWidget *focusSource)
{
    m_focusSource = focusSource;
    onFocusChanged();
}

void DesktopFocusOutline::onFocusChanged()
{
    const QWidget *focused = QApplication::focusWidget();
    bool shown = false;
    // The source is a QPointer: once it is destroyed, the rule for the child below applies again.
    if (m_focusSource)
        shown = focused == m_focusSource;
    else
        shown = focused && m_child && (focused == m_child || m_child->isAncestorOf(focused));
    // Focus moving between two widgets inside the child changes nothing, so no repaint is asked
    // for.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_ring)
        m_ring->update();
}

void DesktopFocusOutline::applyTheme()
{
    const std::optional<DesktopInteractionTheme> interaction = ThemeContextX::interaction(this);
    if (!interaction) {
        // No interaction settings: the child alone, no ring and no reserved room.
        delete m_ring;
        // Null makes a later theme with settings build the ring anew. m_shown is still kept up to
        // date meanwhile, so that ring starts in the right state.
        m_ring = nullptr;
        layout()->setContentsMargins(0, 0, 0, 0);
        return;
    }
    // Margins are whole pixels, so the sum is rounded up to keep the ring off the child: a gap of
    // 2 and a width of 1.5 reserve 4.
    const int outset = static_cast<int>(std::ceil(interaction->focusRingGap + interaction->focusRingWidth));
    layout()->setContentsMargins(outset, outset, outset, outset);
    if (!m_ring) {
        m_ring = new FocusRing(this, [this](QPainter &painter, const QRectF &area) {
            const std::optional<DesktopInteractionTheme> theme = ThemeContextX::interaction(this);
            if (!theme || !m_shown)
                return;
            const double w = theme->focusRingWidth;
            painter.setPen(QPen(theme->focusRing, w));
            painter.setBrush(Qt::NoBrush);
            const double outer = m_radius + theme->focusRingGap + w;
            // The pen is centred on its path, so the path is inset by half the width to keep the
            // stroke inside the area: with a width of 2 it runs 1 in and covers 0 to 2.
            painter.drawRoundedRect(area.adjusted(w / 2, w / 2, -w / 2, -w / 2), outer, outer);
        });
        // The ring is not in the layout, so its geometry is set by hand, here and in
        // resizeEvent(). A child created after its parent is visible also stays hidden until
        // shown.
        m_ring->setGeometry(rect());
        m_ring->show();
    }
    m_ring->raise();
    m_ring->update();
}

void DesktopFocusOutline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_ring) {
        m_ring->setGeometry(rect());
        m_ring->raise();
    }
}

void DesktopFocusOutline::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
