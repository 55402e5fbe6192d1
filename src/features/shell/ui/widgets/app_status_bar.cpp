/*
 * Draws the strip along the window's bottom and the rotating chip of transfers in it. Watchers
 * store the newest theme, texts and groups; TransferTicker::rebuild derives from them the visible
 * lines, the timer, the line to show and the chip's width, and painting only draws that result.
 * AppStatusBar makes the chip when the window is wide enough, deletes it when it is not, and sends
 * a click on it to the task monitor. The widths added up in rebuild and in the chip's paintEvent
 * describe one layout and have to change together.
 */
#include "features/shell/ui/widgets/app_status_bar.h"

#include "core/async/clock.h"
#include "core/connection/connection_provider.h"
#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/icons/app_icons.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/shell_text.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds kTickInterval{3000};
const QString kAppVersion = QStringLiteral("1.0.0");

} // namespace

// Language and both kinds of groups trigger a full rebuild because the lines are made from all
// three. A theme change needs only a repaint, since neither the lines nor the chip's width depend
// on colours.
TransferTicker::TransferTicker(ProviderContainer &container, TimerFactory &timers, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_timers(timers)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::statusBarTicker());
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
    setMaximumWidth(320);
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        update();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        setAccessibleName(shellText(tables, QStringLiteral("task_monitor.status_bar.view_transfer_tasks")));
        rebuild();
    });
    m_watcher.watch(lanTransferGroupsProvider, [this](const LanTransferGroups &groups) {
        m_lan = *groups;
        rebuild();
    });
    m_watcher.watch(kbIngestGroupsProvider, [this](const KBImportGroups &groups) {
        m_kb = *groups;
        rebuild();
    });
}

// Defined here because the header only forward-declares Timer, and the unique_ptr needs the
// complete type to delete it.
TransferTicker::~TransferTicker() = default;

// Runs on each change of data or language and on each timer tick, and works everything out afresh
// from the stored groups.
void TransferTicker::rebuild()
{
    const QList<TransferStatusLine> lines = buildTransferStatusLines(m_lan, m_kb, m_tables ? &*m_tables : nullptr);
    m_visible = visibleTransferLines(lines, m_limiter);
    const int count = int(m_visible.size());
    const bool anyTerminal =
        std::any_of(m_visible.cbegin(), m_visible.cend(), [](const TransferStatusLine &line) { return line.terminal; });
    // Several lines need the timer to take turns, and a finished line needs it to count the ticks
    // it has been shown. A single running line needs neither.
    if (count > 1 || anyTerminal) {
        // The timer is replaced only when the line count or the presence of a finished line
        // changes. Otherwise frequent progress updates would keep restarting the 3-second period
        // and the chip would never turn.
        if (!m_timer || m_timerCount != count || m_timerTerminal != anyTerminal) {
            m_timerCount = count;
            m_timerTerminal = anyTerminal;
            m_timer = m_timers.periodic(kTickInterval, [this] {
                ++m_tick;
                // With three lines the rotation runs 0, 1, 2, 0. With a single finished line it
                // stays at 0 and only the tick count moves on.
                m_rotation = m_timerCount >= 2 ? (m_rotation + 1) % m_timerCount : 0;
                rebuild();
            });
        }
    } else {
        // m_tick is not reset along with the rest, so the tick numbers given to the limiter go on
        // rising when a new timer starts.
        m_timer.reset();
        m_timerCount = -1;
        m_rotation = 0;
    }
    if (m_visible.isEmpty()) {
        m_shown.reset();
        setAccessibleName(QString());
        setFixedWidth(0);
        hide();
        return;
    }
    m_shown = m_visible.at(m_rotation % count);
    // The chip is painted; screen readers read the line from its name.
    setAccessibleName(m_shown->label);
    // Several rebuilds within one tick pass the same key and tick number, so a burst of data
    // changes does not look like several ticks of display.
    if (m_shown->terminal)
        m_limiter.markDisplayed(m_shown->identityKey(), m_tick);
    setMinimumWidth(0);
    setMaximumWidth(320);
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    const int text = QFontMetrics(labelFont).horizontalAdvance(m_shown->label);
    // Left edge 8, icon 14, gap 5, text, then 97 for the bar and trailing text of a running line,
    // 18 for the icon shown with several lines, and right edge 8. A running line of 100 pixels
    // among several gives 250; a finished one alone gives 135. Beyond 320 the width is capped and
    // paintEvent shortens the label.
    setFixedWidth(
        std::min(320, 8 + 14 + 5 + text + (m_shown->terminal ? 0 : 6 + 50 + 5 + 36) + (count > 1 ? 18 : 0) + 8));
    show();
    update();
}

QColor TransferTicker::colorFor(TickerTone tone) const
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    switch (tone) {
    case TickerTone::primary:
        return m_theme.colorScheme.primary;
    case TickerTone::tertiary:
        return m_theme.colorScheme.tertiary;
    case TickerTone::warning:
        return status.warning;
    case TickerTone::success:
        return status.success;
    }
    // Reached only by a value outside the four named tones.
    return m_theme.colorScheme.primary;
}

void TransferTicker::paintEvent(QPaintEvent *)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = colorFor(m_shown->tone);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(chip, withOpacity(color, 0.08));
    double x = 8;
    painter.drawPixmap(QPointF(x, (height() - 14) / 2.0), AppIcons::pixmap(m_shown->icon, color, 14));
    x += 14 + 5;
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    labelFont.setWeight(QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(color);
    // Everything to the right of the label, by the same sums as in rebuild. For the 250-pixel
    // chip, x is 27 and 123 is reserved, which leaves 100 for the label.
    const double reserved = (m_shown->terminal ? 0 : 6 + 50 + 5 + 36) + (m_visible.size() > 1 ? 18 : 0) + 8;
    const double labelWidth = std::max(0.0, width() - x - reserved);
    painter.drawText(QRectF(x, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_shown->label, Qt::ElideRight, int(labelWidth)));
    x += labelWidth;
    if (!m_shown->terminal) {
        x += 6;
        const QRectF track(x, (height() - 4) / 2.0, 50, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeDataVisualX::statusVisual(m_theme).neutralContainer);
        painter.drawRoundedRect(track, 2, 2);
        // A missing progress counts as 0 and values outside 0 to 1 are clamped, so the filled part
        // stays within the track: 0.5 fills 25 of its 50 pixels.
        const double progress = std::clamp(m_shown->progress.value_or(0), 0.0, 1.0);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(track.x(), track.y(), 50 * progress, 4), 2, 2);
        x += 50 + 5;
        QFont trailingFont = labelFont;
        trailingFont.setWeight(QFont::DemiBold);
        painter.setFont(trailingFont);
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, 36, height()), Qt::AlignLeft | Qt::AlignVCenter, m_shown->trailing);
    }
    // Placed from the right edge, not from x. The 18 pixels reserved for it are the icon's 12 and
    // a gap of 6.
    if (m_visible.size() > 1)
        painter.drawPixmap(
            QPointF(width() - 8 - 12, (height() - 12) / 2.0),
            AppIcons::pixmap(QStringLiteral("unfold_more"), ThemeDataVisualX::semantic(m_theme).textTertiary, 12));
}

// The chip only reports the click; where it leads is decided by AppStatusBar.
void TransferTicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT openRequested();
}

AppStatusBar::AppStatusBar(ProviderContainer &container, AppRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(router)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::appStatusBar());
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 6, 16, 6);
    m_row->setSpacing(0);
    // The stretch is item 0 and pushes the rest to the right. The gaps and the version follow as
    // items 1 to 3, an order that the insert position in relayout depends on.
    m_row->addStretch(1);
    m_tickerGap = new QWidget(this);
    m_tickerGap->setFixedWidth(12);
    m_row->addWidget(m_tickerGap);
    m_versionGap = new QWidget(this);
    m_versionGap->setFixedWidth(12);
    m_version = new QLabel(this);
    m_version->setObjectName(MCPDebugKeys::statusBarVersion());
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = m_version->font();
    font.setPixelSize(12);
    m_version->setFont(font);
    m_row->addWidget(m_versionGap);
    m_row->addWidget(m_version);

    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        setShellTextColor(m_version, theme.colorScheme.onSurfaceVariant);
        update();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        const QString text =
            shellText(tables, QStringLiteral("app.version"), {}, {{QStringLiteral("version"), kAppVersion}});
        m_version->setText(text);
        // The tooltip also serves as the store of the full text, which relayout reads back to
        // shorten the label.
        m_version->setToolTip(text);
        relayout();
    });
    // Rebuilds with the connection state, though nothing shows it.
    m_watcher.watch(connectionNotifierProvider, [this](const NodeAgentConnectionState &) { update(); });
    relayout();
}

AppStatusBar::~AppStatusBar() = default;

void AppStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Runs on each resize and each change of the version text. At 1000 pixels the chip and both gaps
// show; at 700 the chip and its gap are gone; at 500 the second gap goes too and the version may
// take 72 pixels instead of 180.
void AppStatusBar::relayout()
{
    const int w = width();
    const bool wide = w >= 900;
    if (wide && !m_ticker) {
        // A new chip starts with a fresh limiter and tick count, so narrowing and widening the
        // window begins the count for finished groups again.
        m_ticker = new TransferTicker(m_container, systemTimers(), this);
        connect(m_ticker, &TransferTicker::openRequested, this,
                [this] { m_router.go(QStringLiteral("/task-monitor")); });
        // Position 2 lies between the two gaps, before the gap that leads to the version.
        m_row->insertWidget(2, m_ticker);
    } else if (!wide && m_ticker) {
        delete m_ticker;
        // Cleared so that ticker() reports no chip and the next wide layout makes a new one.
        m_ticker = nullptr;
    }
    m_tickerGap->setVisible(wide);
    m_versionGap->setVisible(w >= 600);
    const int maxWidth = w < 600 ? 72 : 180;
    m_version->setMaximumWidth(maxWidth);
    // Shortening starts from the full text each time. The label may already hold a shortened one,
    // from which a wider window could not bring back the rest.
    const QString full = m_version->toolTip();
    m_version->setText(m_version->fontMetrics().elidedText(full, Qt::ElideRight, maxWidth));
}

void AppStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppVisualTheme visual = ThemeDataVisualX::visual(m_theme);
    painter.fillRect(rect(), visual.statusBarBackground);
    painter.setPen(visual.shellDivider);
    painter.drawLine(0, 0, width(), 0);
}
