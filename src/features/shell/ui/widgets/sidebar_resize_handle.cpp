/*
 * Turns drags and key presses on a 16 px strip into requests for a new sidebar width. Nothing here
 * changes the width: widthRequested() carries the wish out, and the owner reports the accepted
 * width through setCurrentWidth(), from which the next request starts. Dragging and focus also
 * switch the bar to its active look.
 */
#include "features/shell/ui/widgets/sidebar_resize_handle.h"

#include "core/debug/keys/shell.h"
#include "core/theme/theme_extensions.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace {

// A screen reader reads the handle as the focusable separator it is: the
// arrow keys move it, its description says the width.
QAccessibleInterface *resizeHandleFactory(const QString &className, QObject *object)
{
    // Qt asks the factory about objects of other classes too; null leaves those to the other
    // factories.
    if (className == QLatin1String("SidebarResizeHandle") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
    return nullptr;
}

} // namespace

SidebarResizeHandle::SidebarResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    // A static local runs its initialiser once, so further handles do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(resizeHandleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(MCPDebugKeys::sidebarResizeHandle());
    setFixedWidth(16);
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::StrongFocus);
}

SidebarResizeHandle::~SidebarResizeHandle() = default;

void SidebarResizeHandle::setTheme(const ThemeData &theme)
{
    m_theme = theme;
    update();
}

void SidebarResizeHandle::setTexts(const QString &label, const QString &value, const QString &hint)
{
    setAccessibleName(label);
    setAccessibleDescription(value + QLatin1Char('\n') + hint);
    setToolTip(value + QLatin1Char('\n') + hint);
}

void SidebarResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppVisualTheme visual = ThemeDataVisualX::visual(m_theme);
    // Keyboard focus is shown the same way as a drag, by a wider bar in the active colour.
    const bool active = m_dragging || hasFocus();
    const double barWidth = active ? 4 : 3;
    if (m_dragging)
        painter.fillRect(QRectF(6.5, 0, 1, height()), withOpacity(visual.resizeHandleActive, 0.3));
    painter.fillRect(QRectF(6.5, 0, barWidth, height()), active ? visual.resizeHandleActive : visual.resizeHandle);
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global coordinates, because the handle itself moves as the sidebar changes width and local
    // ones would shift with it.
    m_lastX = event->globalPosition().x();
    update();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const double x = event->globalPosition().x();
    // Each move adds only the step since the last one: at width 240, a pointer going from 500 to
    // 507 asks for 247. The steps add up only if setCurrentWidth() is called in between.
    Q_EMIT widthRequested(m_width + (x - m_lastX));
    m_lastX = x;
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    update();
}

void SidebarResizeHandle::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const double width = m_width;
    switch (event->key()) {
    case Qt::Key_Left:
        Q_EMIT widthRequested(width - (shift ? 24 : 8));
        break;
    case Qt::Key_Right:
        Q_EMIT widthRequested(width + (shift ? 24 : 8));
        break;
    case Qt::Key_Home:
        Q_EMIT widthRequested(200);
        break;
    case Qt::Key_End:
        Q_EMIT widthRequested(400);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before accept(), so keys not handled here can travel on to the parent.
        return;
    }
    event->accept();
}

void SidebarResizeHandle::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void SidebarResizeHandle::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
