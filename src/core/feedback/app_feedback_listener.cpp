#include "core/feedback/app_feedback_listener.h"

#include "core/async/clock.h"
#include "core/debug/keys/core.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/log/log.h"
#include "core/widgets/snack_bar/app_snack_bar.h"

#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

const char *const kKeepClearProperty = "keepClearOfNotices";
const char *const kKeepTextClearProperty = "keepTextClearOfNotices";
// Between a bar and the control it keeps clear of.
constexpr int kKeepClearGap = 8;
// Between a bar and a text it keeps beside.
constexpr int kBesideTextGap = 16;
// The narrowest the content beside a side panel may leave a bar.
constexpr int kMinimumBesideWidth = 360;

// Puts the shown bar back in its place when a control it keeps clear of
// appears, goes, moves or changes size (a result card that comes after the
// notice, a bottom bar shown with the first file), also when it moves with a
// widget it lies in (a scroll area scrolled to a field that took the focus).
class KeepClearWatch final : public QObject
{
public:
    explicit KeepClearWatch(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        control->installEventFilter(this);
        watchAncestors();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            watchAncestors();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            placeAgain();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A control is often marked before it is put in its page.
    void watchAncestors()
    {
        for (QWidget *up = m_control->parentWidget(); up && !qobject_cast<AppFeedbackListener *>(up);
             up = up->parentWidget()) {
            if (!m_ancestors.contains(up)) {
                up->installEventFilter(this);
                m_ancestors << up;
            }
        }
    }

    void placeAgain()
    {
        for (QObject *up = m_control->parent(); up; up = up->parent()) {
            if (auto *listener = qobject_cast<AppFeedbackListener *>(up)) {
                if (listener->currentSnackBar())
                    listener->placeCurrentBarLater();
                return;
            }
        }
    }

    QWidget *m_control;
    QList<QPointer<QWidget>> m_ancestors;
};

// The part of `part` (in control's coordinates) that shows inside host: cut
// by every widget between them (a scroll area's viewport hides what is
// scrolled away).
QRect keepClearArea(const QWidget *control, const QRect &part, const QWidget *host)
{
    QRect area = part.translated(control->mapTo(host, QPoint()));
    for (const QWidget *up = control->parentWidget(); up && up != host; up = up->parentWidget())
        area &= QRect(up->mapTo(host, QPoint()), up->size());
    return area & host->rect();
}

QRect keepClearArea(const QWidget *control, const QWidget *host)
{
    return keepClearArea(control, control->rect(), host);
}

// Where a label draws its text, in its own coordinates: the lines as they
// wrap and align, not the width the layout stretched the label to.
QRect drawnTextRect(const QLabel *label)
{
    const QString text = Qt::mightBeRichText(label->text())
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : label->text();
    const QRect contents = label->contentsRect();
    const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
                      | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    return label->fontMetrics().boundingRect(contents, flags, text) & contents;
}

// The texts the labels of `area` show inside host.
QList<QRect> keepClearTexts(const QWidget *area, const QWidget *host)
{
    QList<QRect> texts;
    for (const QLabel *label : area->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty())
            continue;
        const QRect text = keepClearArea(label, drawnTextRect(label), host);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// A tool page's side panel holds its controls from top to bottom, where no
// height clears them all: the bar keeps to the content beside it while the
// content leaves it room. Returns the right edge for the bar.
int besideSidePanels(const QWidget *host, int left, int right)
{
    for (const AdaptiveSidePanelLayout *layout : host->findChildren<AdaptiveSidePanelLayout *>()) {
        if (!layout->isSideBySide() || !layout->isVisible() || !layout->scope()->isVisible())
            continue;
        const QRect panel = keepClearArea(layout->scope(), host);
        const int edge = panel.left() - kKeepClearGap;
        if (!panel.isEmpty() && edge < right && edge - left >= kMinimumBesideWidth)
            right = edge;
    }
    return right;
}

} // namespace

void AppFeedbackListener::keepClearOfNotices(QWidget *control)
{
    if (!control || control->property(kKeepClearProperty).toBool())
        return;
    control->setProperty(kKeepClearProperty, true);
    new KeepClearWatch(control);
}

void AppFeedbackListener::keepTextClearOfNotices(QWidget *area)
{
    if (!area || area->property(kKeepTextClearProperty).toBool())
        return;
    area->setProperty(kKeepTextClearProperty, true);
    new KeepClearWatch(area);
}

AppFeedbackListener::AppFeedbackListener(ProviderContainer &container, QWidget *child, QWidget *parent,
                                         const QString &initialLocation, TimerFactory *timers)
    : QWidget(parent)
    , m_container(container)
    , m_timers(timers ? *timers : systemTimers())
    , m_child(child)
    , m_location(initialLocation)
{
    setObjectName(MCPDebugKeys::appFeedbackListener());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    m_subscription = m_container.listen(
        appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *previous,
                                    const std::optional<AppFeedbackEvent> &next) { onEvent(previous, next); });
}

AppFeedbackListener::~AppFeedbackListener() = default;

void AppFeedbackListener::setContentLeftInset(double inset)
{
    m_contentLeftInset = inset;
}

void AppFeedbackListener::onEvent(const std::optional<AppFeedbackEvent> *previous,
                                  const std::optional<AppFeedbackEvent> &next)
{
    if (!next || (previous && *previous && (*previous)->id == next->id))
        return;
    const int id = next->id;
    m_waitingId = id;
    AppFeedbackEvent event = *next;
    // After the current pass: only the latest event of a burst is still waiting then.
    QMetaObject::invokeMethod(
        this,
        [this, id, event = std::move(event)] {
            if (m_waitingId != id)
                return;
            showSnackBar(buildSnackBar(event));
        },
        Qt::QueuedConnection);
}

void AppFeedbackListener::locationChanged(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    m_waitingId.reset();
    QMetaObject::invokeMethod(
        this, [this] { hideCurrentSnackBar(); }, Qt::QueuedConnection);
}

AppSnackBar *AppFeedbackListener::buildSnackBar(const AppFeedbackEvent &event) const
{
    SnackBarOptions options;
    options.title = event.title;
    if (event.actionLabel && event.onAction)
        options.action = SnackBarAction{*event.actionLabel, event.onAction};
    options.margin = AppSnackBar::marginForContext(this, m_contentLeftInset);
    switch (event.severity) {
    case AppFeedbackSeverity::success:
        return AppSnackBar::success(event.message, std::move(options));
    case AppFeedbackSeverity::info:
        return AppSnackBar::info(event.message, std::move(options));
    case AppFeedbackSeverity::warning:
        return AppSnackBar::warning(event.message, std::move(options));
    case AppFeedbackSeverity::error:
        break;
    }
    options.diagnosticId = event.diagnosticId;
    if (event.errorGuidance) {
        const std::optional<I18nService> tables = [this]() -> std::optional<I18nService> {
            try {
                return m_container.read(effectiveI18nProvider);
            } catch (const std::exception &error) {
                // No tables: the guidance reads in its fallback text.
                Log::w(QStringLiteral("反馈的指引未读到翻译表"), LogError(error));
                return std::nullopt;
            }
        }();
        options.guidanceLines = guidanceLines(*event.errorGuidance, tables ? &*tables : nullptr);
    }
    return AppSnackBar::error(event.message, std::move(options));
}

void AppFeedbackListener::showSnackBar(AppSnackBar *bar)
{
    hideCurrentSnackBar();
    if (!bar)
        return;
    bar->setParent(this);
    m_bar = bar;
    connect(bar, &AppSnackBar::actionPressed, this, [this, bar] {
        if (m_bar == bar)
            hideCurrentSnackBar();
    });
    if (const auto duration = bar->displayDuration()) {
        QPointer<AppSnackBar> shown = bar;
        m_barTimer = m_timers.singleShot(*duration, [this, shown] {
            if (shown && m_bar == shown)
                hideCurrentSnackBar();
        });
    }
    placeBar();
    bar->show();
    bar->raise();
}

void AppFeedbackListener::hideCurrentSnackBar()
{
    m_barTimer.reset();
    if (AppSnackBar *bar = m_bar) {
        m_bar = nullptr;
        bar->hide();
        bar->deleteLater();
    }
}

void AppFeedbackListener::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

void AppFeedbackListener::placeBar()
{
    if (!m_bar)
        return;
    // The margin is measured against the window; map it into this host.
    const QWidget *window = this->window();
    const QPoint origin = window == this ? QPoint() : mapTo(window, QPoint());
    const QMarginsF m = m_bar->margin();
    const int left = std::max(0, static_cast<int>(m.left()) - origin.x());
    const int right =
        besideSidePanels(this, left, std::max(0, (window->width() - static_cast<int>(m.right())) - origin.x()));
    const int barWidth = std::max(0, std::min(right, width()) - left);
    const auto heightFor = [this](int width) {
        return m_bar->hasHeightForWidth() ? m_bar->heightForWidth(width) : m_bar->sizeHint().height();
    };
    QList<QRect> controls;
    QList<QRect> texts;
    for (const QWidget *control : findChildren<QWidget *>()) {
        if (!control->isVisible())
            continue;
        if (control->property(kKeepClearProperty).toBool())
            controls << keepClearArea(control, this);
        if (control->property(kKeepTextClearProperty).toBool())
            texts << keepClearTexts(control, this);
    }
    const auto meets = [](const QRect &area, const QRect &bar) {
        return !area.isEmpty() && area.top() < bar.bottom() + 1 + kKeepClearGap && area.bottom() >= bar.top()
               && area.left() <= bar.right() && area.right() >= bar.left();
    };
    // From the foot up: beside the texts the bar would meet where that leaves
    // it room, else above them, and above every kept-clear control it would meet.
    int bottom = height() - static_cast<int>(m.bottom());
    QRect place;
    for (int round = 0; round < 256; ++round) {
        place = QRect(left, bottom - heightFor(barWidth), barWidth, heightFor(barWidth));
        // A narrower bar may need more lines: its height settles in a few steps.
        for (int step = 0; step < 3; ++step) {
            const QRect full(left, bottom - place.height(), barWidth, place.height());
            int edge = -1;
            for (const QRect &text : std::as_const(texts)) {
                if (meets(text, full))
                    edge = std::max(edge, text.right() + 1 + kBesideTextGap);
            }
            const int narrowed = left + barWidth - edge;
            if (edge < 0 || narrowed < kMinimumBesideWidth)
                break;
            place = QRect(edge, bottom - heightFor(narrowed), narrowed, heightFor(narrowed));
        }
        if (place.top() <= 0)
            break;
        const QRect *blocker = nullptr;
        for (const QList<QRect> *areas : {&controls, &texts}) {
            for (const QRect &area : *areas) {
                if (!blocker && meets(area, place))
                    blocker = &area;
            }
        }
        if (!blocker)
            break;
        bottom = blocker->top() - kKeepClearGap;
    }
    place.moveTop(std::max(0, place.top()));
    m_bar->setGeometry(place);
}

void AppFeedbackListener::placeCurrentBar()
{
    placeBar();
}

void AppFeedbackListener::placeCurrentBarLater()
{
    // Every row of a scrolled list reports the move: the bar is placed once.
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placeQueued = false;
            placeBar();
        },
        Qt::QueuedConnection);
}
