/*
 * Declares the status strip and the transfer chip it hosts. AppStatusBar creates and deletes the
 * chip as its width changes, so a pointer from ticker() should not be kept across a resize. In the
 * chip, watchers fill the groups, texts and theme, rebuild derives m_visible and m_shown from
 * them, and painting reads those two.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/shell/presentation/models/status_bar_ticker.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class AppRouter;
class QHBoxLayout;
class QLabel;
class Timer;
class TimerFactory;

// The rotating chip of transfer and ingest groups. Finished groups show on
// at most three ticks of its 3-second timer.
class TransferTicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferTicker)

public:
    // Both the container and the timer factory are held by reference and must outlive the chip.
    TransferTicker(ProviderContainer &container, TimerFactory &timers, QWidget *parent = nullptr);
    ~TransferTicker() override;

    int tick() const { return m_tick; }

Q_SIGNALS:
    void openRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    QColor colorFor(TickerTone tone) const;

    ProviderContainer &m_container;
    TimerFactory &m_timers;
    QList<LanTransferGroup> m_lan;
    QList<KBImportGroup> m_kb;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    StatusBarTerminalDisplayLimiter m_limiter;
    QList<TransferStatusLine> m_visible;
    // Empty whenever m_visible is empty after a rebuild; paintEvent then draws nothing.
    std::optional<TransferStatusLine> m_shown;
    int m_rotation = 0;
    int m_tick = 0;
    std::unique_ptr<Timer> m_timer;
    // The value -1 stands for no running timer and equals no real line count.
    int m_timerCount = -1;
    bool m_timerTerminal = false;
    // Declared last so that it is destroyed first, before the fields its callbacks write to.
    ProviderWatcher m_watcher;
};

// The strip along the window's bottom: the ticker on wide windows and the version.
class AppStatusBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStatusBar)

public:
    AppStatusBar(ProviderContainer &container, AppRouter &router, QWidget *parent = nullptr);
    ~AppStatusBar() override;

    // Null while the bar is narrower than 900 pixels.
    TransferTicker *ticker() const { return m_ticker; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    ProviderContainer &m_container;
    AppRouter &m_router;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_tickerGap = nullptr;
    TransferTicker *m_ticker = nullptr;
    QWidget *m_versionGap = nullptr;
    QLabel *m_version = nullptr;
    ProviderWatcher m_watcher;
};
