/*
 * Restores and saves the main window's bounds through a preference store and carries a close
 * request through to the close handler. The static size functions need no service object, so the
 * window can be sized first; init then connects the signals, restores the position and turns on
 * close prevention. Moves and resizes are saved after a delay, while maximize changes and closing
 * save at once. Standard exceptions thrown while reading or writing the state are logged, and the
 * window carries on without it.
 */
#include "app/window_state_service.h"

#include "core/async/clock.h"
#include "core/navigation/leave_guard.h"
#include "platform/preference_store.h"
#include "platform/screen_retriever.h"
#include "platform/window_manager.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds kPersistDelay{500};

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The available area of the screen the rectangle lies on most, else the
// primary screen's.
std::optional<QRect> targetArea(const ScreenRetriever &screens, const QRect &window)
{
    const QList<ScreenInfo> all = screens.screens();
    std::optional<QRect> best;
    // Starting at 0 with a strict comparison means a screen without overlap is not chosen, and a
    // tie keeps the screen listed first. A 1000 x 800 window with 300 columns on one screen and
    // 700 on the next scores 240000 against 560000, so the second wins.
    qint64 bestArea = 0;
    for (const ScreenInfo &screen : all) {
        const QRect overlap = screen.availableGeometry.intersected(window);
        // Widening before the multiplication keeps large bounds from overflowing int.
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen.availableGeometry;
        }
    }
    if (best)
        return best;
    if (const std::optional<ScreenInfo> primary = screens.primaryScreen())
        return primary->availableGeometry;
    if (!all.isEmpty())
        return all.first().availableGeometry;
    return std::nullopt;
}

// The start is applied last, so a window larger than the area keeps its left or top edge visible.
// With start 0 and length 1920, a value of 2500 and extent 800 gives 1120; a value of 100 and
// extent 2000 gives min(100, -80), then 0.
int clampInto(int value, int start, int length, int extent)
{
    return std::max(start, std::min(value, start + length - extent));
}

} // namespace

WindowStateService::WindowStateService(WindowManager *window, PreferenceStore *store, ScreenRetriever *screens,
                                       TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(store)
    , m_screens(screens)
    , m_timers(timers)
{
}

WindowStateService::~WindowStateService() = default;

std::optional<QSize> WindowStateService::readSavedSize(PreferenceStore *store)
{
    try {
        if (!store)
            return std::nullopt;
        const std::optional<double> width = store->getDouble(kWindowWidthKey);
        const std::optional<double> height = store->getDouble(kWindowHeightKey);
        // One dimension alone is useless, so a half-written pair counts as no saved size.
        if (!width || !height)
            return std::nullopt;
        return QSize(qRound(*width), qRound(*height));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[WindowState] Failed to read saved size: ") + errorText(error);
        return std::nullopt;
    }
}

QSize WindowStateService::openingSize(PreferenceStore *store, ScreenRetriever *screens, QSize fallback, QSize minimum)
{
    const std::optional<QSize> saved = readSavedSize(store);
    QSize size = saved ? saved->expandedTo(minimum) : fallback;
    if (!screens)
        return size;
    // Stays null unless the saved size and both coordinates were read. A null rectangle overlaps
    // no screen, which makes targetArea fall back to the primary one.
    QRect at;
    try {
        const std::optional<double> x = store ? store->getDouble(kWindowXKey) : std::nullopt;
        const std::optional<double> y = store ? store->getDouble(kWindowYKey) : std::nullopt;
        if (saved && x && y)
            at = QRect(QPoint(qRound(*x), qRound(*y)), size);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[WindowState] Failed to read saved position: ") + errorText(error);
    }
    if (const std::optional<QRect> area = targetArea(*screens, at); area && !area->isEmpty())
        size = size.boundedTo(area->size()).expandedTo(minimum);
    return size;
}

// Call this once: a second call would connect each signal again.
void WindowStateService::init()
{
    if (!m_window)
        return;
    connect(m_window, &WindowManager::moved, this, &WindowStateService::schedulePersist);
    connect(m_window, &WindowManager::resized, this, &WindowStateService::schedulePersist);
    connect(m_window, &WindowManager::maximized, this, &WindowStateService::persist);
    connect(m_window, &WindowManager::unmaximized, this, &WindowStateService::persist);
    connect(m_window, &WindowManager::closeRequested, this, &WindowStateService::onCloseRequested);
    restorePosition();
    m_window->setPreventClose(true);
}

void WindowStateService::restorePosition()
{
    try {
        if (!m_store)
            return;
        const std::optional<double> x = m_store->getDouble(kWindowXKey);
        const std::optional<double> y = m_store->getDouble(kWindowYKey);
        if (!x || !y)
            return;
        QPoint position(qRound(*x), qRound(*y));
        // A screen that was unplugged since must not leave the window out of reach.
        if (m_screens) {
            // The clamp uses the window's present size, so the opening size has to be set before
            // init.
            const QSize size = m_window->size();
            if (const std::optional<QRect> area = targetArea(*m_screens, QRect(position, size))) {
                position.setX(clampInto(position.x(), area->x(), area->width(), size.width()));
                position.setY(clampInto(position.y(), area->y(), area->height(), size.height()));
            }
        }
        m_window->setPosition(position);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[WindowState] Failed to restore position: ") + errorText(error);
    }
}

void WindowStateService::persist()
{
    try {
        // Skipping these states leaves the last normal bounds in the store, ready for the next
        // run.
        if (!m_window || !m_store || m_window->isFullScreen() || m_window->isMaximized())
            return;
        // One reading of the bounds gives all four keys.
        const QRect bounds = m_window->bounds();
        m_store->setDouble(kWindowXKey, bounds.x());
        m_store->setDouble(kWindowYKey, bounds.y());
        m_store->setDouble(kWindowWidthKey, bounds.width());
        m_store->setDouble(kWindowHeightKey, bounds.height());
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[WindowState] Failed to persist window state: ") + errorText(error);
    }
}

void WindowStateService::schedulePersist()
{
    // Later events neither restart nor extend the wait, and the bounds are read when it ends.
    // Moves at 0, 200 and 400 ms give one save at about 500 ms, holding the position of that
    // moment.
    if (m_pendingTimer)
        return;
    m_pendingTimer = m_timers.singleShot(kPersistDelay, [this] {
        // The timer object is released after its callback returns.
        auto done = std::move(m_pendingTimer);
        // m_pendingTimer is already null here, so a move reported from now on can start a new
        // wait.
        persist();
        Q_UNUSED(done);
    });
}

WindowStateService::CloseGuard WindowStateService::typedWorkGuard(QWidget *window)
{
    // The guard may outlive the window; the weak pointer then reads as null instead of dangling.
    QPointer<QWidget> guarded(window);
    return [guarded](std::function<void()> proceed) { LeaveGuards::leave(guarded, std::move(proceed)); };
}

void WindowStateService::onCloseRequested()
{
    if (!m_closeGuard) {
        close();
        return;
    }
    // The guard may answer much later, when the service could be gone; proceed then does nothing.
    QPointer<WindowStateService> self(this);
    m_closeGuard([self] {
        if (self)
            self->close();
    });
}

void WindowStateService::close()
{
    // Saving directly keeps a move made less than 500 ms before closing.
    persist();
    if (m_window)
        m_window->hide();
    if (m_closeHandler)
        m_closeHandler();
}
