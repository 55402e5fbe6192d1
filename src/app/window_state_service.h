#pragma once

#include "platform/window_manager.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>

#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;
class ScreenRetriever;
class Timer;
class TimerFactory;

inline const QString kWindowXKey = QStringLiteral("window_x");
inline const QString kWindowYKey = QStringLiteral("window_y");
inline const QString kWindowWidthKey = QStringLiteral("window_width");
inline const QString kWindowHeightKey = QStringLiteral("window_height");

// Remembers the main window's bounds across runs. Moves and resizes are saved
// at most every 500 ms; a maximised or full-screen window saves nothing. A
// close request first passes the close guard (which may ask the user and
// never call back), then saves, hides the window and calls the close handler.
class WindowStateService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowStateService)

public:
    // Any of the seams may be missing; the service then does what it can.
    WindowStateService(WindowManager *window, PreferenceStore *store, ScreenRetriever *screens, TimerFactory &timers,
                       QObject *parent = nullptr);
    ~WindowStateService() override;

    // The saved width and height when both exist; never throws.
    static std::optional<QSize> readSavedSize(PreferenceStore *store);
    // The size the window opens at: the saved size (never below minimum),
    // else fallback, kept inside the available area of the screen it opens
    // on (the saved position's, else the primary screen). A screen smaller
    // than minimum still gets minimum.
    static QSize openingSize(PreferenceStore *store, ScreenRetriever *screens, QSize fallback, QSize minimum);

    // Starts tracking: restores the position (inside a present screen) and
    // turns on close prevention.
    void init();
    void persist();
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    using CloseGuard = std::function<void(std::function<void()> proceed)>;
    void setCloseGuard(CloseGuard guard) { m_closeGuard = std::move(guard); }
    // The guard of the application: every page in window holding typed work
    // asks first (LeaveGuards).
    static CloseGuard typedWorkGuard(QWidget *window);
    bool persistPending() const { return m_pendingTimer != nullptr; }

private:
    void restorePosition();
    void schedulePersist();
    void onCloseRequested();
    void close();

    QPointer<WindowManager> m_window;
    PreferenceStore *m_store;
    ScreenRetriever *m_screens;
    TimerFactory &m_timers;
    std::unique_ptr<Timer> m_pendingTimer;
    std::function<void()> m_closeHandler;
    CloseGuard m_closeGuard;
};
