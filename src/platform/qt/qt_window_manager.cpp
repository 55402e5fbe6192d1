/*
 * Drives one attached top-level widget and reports its events as signals. Calls before attach(),
 * or after the widget is destroyed, do nothing or return empty values. Centring can take two
 * passes: center() sets m_centreWhenFramed when a shown window has no frame yet, and eventFilter()
 * calls it again at the first Move event that finds one.
 */
#include "platform/qt/qt_window_manager.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

QtWindowManager::QtWindowManager(QObject *parent)
    : WindowManager(parent)
{
}

QtWindowManager::~QtWindowManager()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void QtWindowManager::attach(QWidget *window)
{
    // The old window gives up the filter first, else its events would still pass through here.
    // Attaching null just detaches.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

QSize QtWindowManager::size() const
{
    return m_window ? m_window->size() : QSize();
}

void QtWindowManager::setSize(QSize size)
{
    if (m_window)
        m_window->resize(size);
}

QPoint QtWindowManager::position() const
{
    return m_window ? m_window->pos() : QPoint();
}

void QtWindowManager::setPosition(QPoint position)
{
    if (m_window)
        m_window->move(position);
}

QRect QtWindowManager::bounds() const
{
    // Joins the frame's corner with the content size, the pair that move() and resize() take. Qt's
    // geometry() starts at the content's corner, so restoring from it would shift the window by
    // its frame.
    return m_window ? QRect(m_window->pos(), m_window->size()) : QRect();
}

void QtWindowManager::setMinimumSize(QSize size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void QtWindowManager::setTitle(const QString &title)
{
    if (m_window)
        m_window->setWindowTitle(title);
}

void QtWindowManager::center()
{
    if (!m_window)
        return;
    const QScreen *screen = m_window->isVisible() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const bool shown = m_window->isVisible() && m_window->windowHandle();
    // Zero in both directions until the window manager has added a frame.
    const QSize decorations = m_window->frameGeometry().size() - m_window->size();
    // A window manager frames a shown window a moment later: centre it
    // again once the frame is known.
    m_centreWhenFramed = shown && decorations.isNull() && !(m_window->windowFlags() & Qt::FramelessWindowHint);
    // The size was bounded to the screen before the frame was known: the
    // window gives up what its frame needs, or its bottom ends off the screen.
    if (shown) {
        // With 1920x1040 available and a 10x40 frame, a 1000x1030 window shrinks to 1000x1000; its
        // frame then measures 1010x1040 and goes to x 455, y 0 of that area. The minimum size is
        // applied last, so it wins over fitting the screen.
        const QSize fitting =
            m_window->size().boundedTo(available.size() - decorations).expandedTo(m_window->minimumSize());
        if (fitting != m_window->size())
            m_window->resize(fitting);
    }
    const QSize frame = m_window->size() + decorations;
    const QPoint topLeft(available.x() + (available.width() - frame.width()) / 2,
                         available.y() + (available.height() - frame.height()) / 2);
    // A shown window knows its decorations: place its frame, not its client
    // area (moving a shown widget lets some platforms add the frame again).
    if (shown)
        m_window->windowHandle()->setFramePosition(topLeft);
    else
        m_window->move(topLeft);
}

bool QtWindowManager::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

bool QtWindowManager::isFullScreen() const
{
    return m_window && m_window->isFullScreen();
}

bool QtWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QtWindowManager::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

bool QtWindowManager::isPreventClose() const
{
    return m_preventClose;
}

void QtWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void QtWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void QtWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

bool QtWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return WindowManager::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Move:
        // center() clears the flag before it moves a framed window, so the Move events it causes
        // do not centre again, and the user can drag the window freely afterwards.
        if (m_centreWhenFramed && m_window->frameGeometry().size() != m_window->size())
            center();
        Q_EMIT moved();
        break;
    case QEvent::Resize:
        Q_EMIT resized();
        break;
    case QEvent::WindowStateChange: {
        // Compares the maximized bit alone: minimizing a maximized window keeps the bit set and
        // emits neither signal.
        const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMaximized;
        const bool is = m_window->windowState() & Qt::WindowMaximized;
        if (!was && is)
            Q_EMIT maximized();
        else if (was && !is)
            Q_EMIT unmaximized();
        break;
    }
    case QEvent::Close:
        if (m_preventClose) {
            // ignore() tells Qt the close was refused, and returning true keeps the event from the
            // widget's own close handling.
            event->ignore();
            Q_EMIT closeRequested();
            return true;
        }
        break;
    default:
        break;
    }
    return WindowManager::eventFilter(watched, event);
}
