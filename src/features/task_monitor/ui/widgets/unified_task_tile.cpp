/*
 * Builds one row of the task monitor: status glyph, title, subtitle or progress bar, and action
 * buttons. The row watches its task by id, and each new snapshot goes through showTask into
 * refresh, which pushes it into the child widgets and picks one of three layouts: retrying, failed
 * or progress. Language and theme changes run the same refresh, so text and colours are recomputed
 * from the last snapshot kept. Clicks go the other way: the buttons start an asynchronous cancel,
 * retry or delete, and a busy flag they share swaps them for a spinner until it ends.
 */
#include "features/task_monitor/ui/widgets/unified_task_tile.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/task_monitor.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/status_badge.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"
#include "features/task_monitor/ui/widgets/task_graph_dialog.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

// Colours the glyph in TaskStatusIcon. Cancelled leaves the switch and gets the neutral tone. With
// no default label, a compiler that checks enum switches can point out a status added later.
StatusTone statusTone(MonitorTaskStatus status)
{
    switch (status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
    case MonitorTaskStatus::paused:
    case MonitorTaskStatus::retrying:
        return StatusTone::warning;
    case MonitorTaskStatus::processing:
        return StatusTone::info;
    case MonitorTaskStatus::completed:
        return StatusTone::success;
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::retryExhausted:
        return StatusTone::error;
    case MonitorTaskStatus::cancelled:
        break;
    }
    return StatusTone::neutral;
}

// Shared by relayout and refresh, so the view error and retry buttons appear for the same statuses
// as the failure subtitle.
bool isFailed(MonitorTaskStatus status)
{
    return status == MonitorTaskStatus::failed || status == MonitorTaskStatus::retryExhausted;
}

// Copies the widget's font and changes only its size, so family and weight still follow the
// widget. Takes fractions, as in the 8.5 points of the subtitle.
QFont pointFont(const QWidget *widget, double points)
{
    QFont f = widget->font();
    f.setPointSizeF(points);
    return f;
}

} // namespace

// The clock's callback only requests a repaint; paintEvent reads the angle itself. The clock
// starts unwanted because the initial status, pending, does not turn.
TaskStatusIcon::TaskStatusIcon(QWidget *parent)
    : QWidget(parent)
    , m_spin(new SpinClock(this, [this] { update(); }))
{
    setFixedSize(20, 20);
    m_spin->setWanted(false);
}

TaskStatusIcon::~TaskStatusIcon() = default;

QString TaskStatusIcon::iconName() const
{
    switch (m_status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
        return QStringLiteral("hourglass_empty");
    case MonitorTaskStatus::processing:
        return QStringLiteral("sync");
    case MonitorTaskStatus::completed:
        return QStringLiteral("check_circle");
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::retryExhausted:
        return QStringLiteral("error");
    case MonitorTaskStatus::cancelled:
        return QStringLiteral("cancel");
    case MonitorTaskStatus::paused:
        return QStringLiteral("pause_circle");
    case MonitorTaskStatus::retrying:
        // Retrying leaves the switch and takes the schedule glyph below, apart from the hourglass
        // of pending and queued tasks.
        break;
    }
    return QStringLiteral("schedule");
}

// Sets the turning flag and the clock together: paintEvent goes by the flag, while the clock
// supplies the repaints that make the turn visible.
void TaskStatusIcon::setStatus(MonitorTaskStatus status)
{
    m_status = status;
    m_turning = status == MonitorTaskStatus::processing;
    m_spin->setWanted(m_turning);
    update();
}

void TaskStatusIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Colour and glyph are looked up at every paint, so a theme change needs a repaint and no
    // stored pixmap to renew.
    const QPixmap glyph = AppIcons::icon(iconName(), statusToneColor(statusTone(m_status), this), 20).pixmap(20, 20);
    if (m_turning) {
        // Rotation is about the painter's origin, so the origin moves to the centre, (10, 10) in
        // this 20 by 20 widget, and back after turning. Without the two shifts the glyph would
        // swing around its top left corner. Other statuses skip this and are drawn upright
        // whatever angle the clock holds.
        p.translate(width() / 2.0, height() / 2.0);
        // The arrows turn clockwise.
        p.rotate(m_spin->angle());
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    p.drawPixmap(0, 0, glyph);
}

TaskProgressBar::TaskProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TaskProgressBar::~TaskProgressBar() = default;

void TaskProgressBar::setProgress(double percent)
{
    m_progress = percent;
    update();
}

void TaskProgressBar::setColor(const QColor &color)
{
    m_color = color;
    update();
}

// Maps percent to 0..1: 37.5 gives 0.375, 120 gives 1 and -5 gives 0.
double TaskProgressBar::fraction() const
{
    // Handled before the clamp because NaN would pass through std::clamp unchanged. NaN > 0 is
    // false, so NaN gives 0; positive infinity gives 1 and negative infinity 0.
    if (!std::isfinite(m_progress))
        return m_progress > 0 ? 1.0 : 0.0;
    return std::clamp(m_progress / 100.0, 0.0, 1.0);
}

void TaskProgressBar::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeContextX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    p.setBrush(theme.colorScheme.surfaceContainerHighest);
    p.drawRoundedRect(track, 2, 2);
    // At zero only the track is drawn. At 37.5 percent on a 120 pixel track the fill is 45 pixels
    // wide, in the theme's primary colour unless setColor has given another.
    if (fraction() > 0) {
        p.setBrush(m_color.value_or(theme.colorScheme.primary));
        p.drawRoundedRect(QRectF(0, 0, track.width() * fraction(), track.height()), 2, 2);
    }
}

TaskActionButtons::TaskActionButtons(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    // The layout must exist before the first addButton call, which adds to layout(). The order of
    // those calls is the order on screen.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_graph = addButton(QStringLiteral("account_tree"), QStringLiteral("graph"));
    m_cancel = addButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    m_viewError = addButton(QStringLiteral("info"), QStringLiteral("view_error"));
    m_retry = addButton(QStringLiteral("refresh"), QStringLiteral("retry"));
    m_delete = addButton(QStringLiteral("delete"), QStringLiteral("delete"));
    // Created without a colour; relayout supplies it from the theme. It gets the size of a button,
    // so the row keeps its height when the two are swapped.
    m_spinner = new ProgressRing(QColor(), 18, 2, this);
    m_spinner->setFixedSize(32, 32);
    row->addWidget(m_spinner);
    connect(m_graph, &QToolButton::clicked, this, &TaskActionButtons::openGraph);
    connect(m_cancel, &QToolButton::clicked, this, [this] { run(QStringLiteral("cancel")); });
    connect(m_viewError, &QToolButton::clicked, this, &TaskActionButtons::showErrorDetails);
    connect(m_retry, &QToolButton::clicked, this, [this] { run(QStringLiteral("retry")); });
    connect(m_delete, &QToolButton::clicked, this, &TaskActionButtons::confirmDelete);
    // Both calls use every button pointer, and relayout the spinner too, so they come after all of
    // them are created.
    retranslate();
    relayout();
}

TaskActionButtons::~TaskActionButtons() = default;

// Stores the icon name and action key as properties on the button: relayout reads the first to
// recolour the icon, setTask the second to build the object name.
QToolButton *TaskActionButtons::addButton(const QString &icon, const QString &key)
{
    auto *button = new QToolButton(this);
    button->setProperty("iconName", icon);
    button->setProperty("actionKey", key);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(18, 18));
    layout()->addWidget(button);
    return button;
}

QString TaskActionButtons::text(const QString &key, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, {}, args);
}

void TaskActionButtons::retranslate()
{
    m_graph->setToolTip(text(QStringLiteral("task_monitor.graph.title")));
    m_cancel->setToolTip(text(QStringLiteral("task_monitor.cancel")));
    m_viewError->setToolTip(text(QStringLiteral("task_monitor.view_error")));
    m_retry->setToolTip(text(QStringLiteral("task_monitor.retry")));
    m_delete->setToolTip(text(QStringLiteral("task_monitor.delete")));
}

// Leaves the busy flag alone, so a snapshot that arrives during an action updates the task but
// keeps the spinner showing until run finishes.
void TaskActionButtons::setTask(const TaskSnapshotInfo &task)
{
    m_task = task;
    m_graph->setObjectName(MCPDebugKeys::taskGraphButton(task.id));
    // Yields names such as task_monitor_cancel_ followed by the slug of the task id, so the
    // buttons of different rows can be told apart. The graph button takes its name from its own
    // key function above.
    for (QToolButton *button : {m_cancel, m_viewError, m_retry, m_delete})
        button->setObjectName(QStringLiteral("task_monitor_%1_%2")
                                  .arg(button->property("actionKey").toString(), MCPDebugKeys::slug(task.id)));
    relayout();
}

// Derives icons, colours and visibility from the theme, m_task and m_busy alone, so it can be
// called again after any of them changes. While busy only the spinner is visible; otherwise the
// graph button is always there and the others depend on the status.
void TaskActionButtons::relayout()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor muted = ThemeContextX::semantic(this).textSecondary;
    for (QToolButton *button : {m_graph, m_cancel, m_viewError, m_retry, m_delete}) {
        const QColor color = button == m_delete ? theme.colorScheme.error : muted;
        button->setIcon(AppIcons::icon(button->property("iconName").toString(), color, 18));
    }
    m_spinner->setColor(theme.colorScheme.primary);
    m_spinner->setVisible(m_busy);
    m_graph->setVisible(!m_busy);
    m_cancel->setVisible(!m_busy && m_task.isActive());
    m_viewError->setVisible(!m_busy && isFailed(m_task.status));
    m_retry->setVisible(!m_busy && isFailed(m_task.status));
    m_delete->setVisible(!m_busy && m_task.isTerminal());
}

namespace {

// Cancels, retries or deletes the task, as action says.
QCoro::Task<> runTaskAction(ProviderContainer &container, QString action, QString taskId)
{
    if (action == QLatin1String("cancel")) {
        auto call = cancelUnifiedTask(container, taskId);
        co_await std::move(call);
    } else if (action == QLatin1String("retry")) {
        auto call = retryUnifiedTask(container, taskId);
        co_await std::move(call);
    } else {
        auto call = deleteUnifiedTask(container, taskId);
        co_await std::move(call);
    }
}

} // namespace

// Runs one action at a time: a call made while another is under way is dropped. The flag is set
// before the coroutine starts, so it already holds if the action finishes at once.
void TaskActionButtons::run(const QString &action)
{
    if (m_busy)
        return;
    m_busy = true;
    relayout();
    QPointer<TaskActionButtons> self(this);
    ProviderContainer *container = &m_container;
    // Copied now, so the action keeps its target even if setTask replaces m_task while it runs.
    const QString taskId = m_task.id;
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame but not captures, which would die with the temporary lambda at the
    // first suspension.
    fireAndForget([](QPointer<TaskActionButtons> self, ProviderContainer *container, QString action,
                     QString taskId) -> QCoro::Task<> {
        auto call = awaitOutcome(runTaskAction(*container, action, taskId), publicFailure);
        const Outcome<void> done = co_await call;
        // The row may have been deleted during the wait, for instance when its panel stopped
        // listing the task. Nothing is touched then, neither the widget nor the container, and a
        // failure goes unreported.
        if (!self)
            co_return;
        if (!done)
            container->notifier(appFeedbackProvider)
                .error(i18n::tr(container, QStringLiteral("task_monitor.operation_failed"), {},
                                {{QStringLiteral("error"), done.failure()}}));
        // Reached after success and failure alike, so the buttons come back either way. Success
        // gives no message here; the new status arrives through the row's own watch.
        self->m_busy = false;
        self->relayout();
    }(self, container, action, taskId));
}

// Asks before deleting and names the task by its display name, or by its id when that is empty.
void TaskActionButtons::confirmDelete()
{
    if (m_busy)
        return;
    const QString name = m_task.displayName.isEmpty() ? m_task.id : m_task.displayName;
    QPointer<TaskActionButtons> self(this);
    ResponsiveDialog *dialog = AppDialog::confirmDanger(
        this, text(QStringLiteral("task_monitor.confirm_delete")),
        text(QStringLiteral("task_monitor.confirm_delete_message"), {{QStringLiteral("name"), name}}),
        [self](std::optional<bool> confirmed) {
            // Only an explicit yes deletes; a dialog closed without an answer counts as no. The
            // pointer check covers a row that vanished while the dialog was open, and run tests
            // the busy flag again.
            if (self && confirmed.value_or(false))
                self->run(QStringLiteral("delete"));
        },
        text(QStringLiteral("common.delete")), text(QStringLiteral("common.cancel")));
    dialog->setObjectName(MCPDebugKeys::taskMonitorDeleteDialog());
}

// Shows the same failure text as the row's subtitle, which is limited to two lines there.
void TaskActionButtons::showErrorDetails()
{
    ResponsiveDialog *dialog = AppDialog::info(this, text(QStringLiteral("task_monitor.error_details")),
                                               text(taskFailureTextKey(m_task)), {}, text(QStringLiteral("common.ok")));
    dialog->setObjectName(MCPDebugKeys::taskMonitorErrorDialog());
}

void TaskActionButtons::openGraph()
{
    // The root id is read once, at the click, and not watched, so the dialog opens on the root
    // known at that moment.
    const QString root = m_container.read(taskRootIdProvider(m_task.id));
    showTaskGraphDialog(m_container, this, root, m_task.spaceId);
}

// Joins two translated parts with a dot: the time of the next retry, or a plain waiting text when
// none is set, then the retry count. The time is converted to local time and shown without a date,
// as in 14:05:09.
QString retryingSubtitle(ProviderContainer *container, const TaskSnapshotInfo &task)
{
    const QString when =
        task.nextRetryAt
            ? i18n::tr(container, QStringLiteral("task_monitor.retrying.next_at"), {},
                       {{QStringLiteral("time"), task.nextRetryAt->toLocalTime().toString(QStringLiteral("HH:mm:ss"))}})
            : i18n::tr(container, QStringLiteral("task_monitor.retrying.waiting"));
    return when + QStringLiteral(" · ")
           + i18n::tr(container, QStringLiteral("task_monitor.retrying.count"), {},
                      {{QStringLiteral("count"), task.retryCount}});
}

UnifiedTaskTile::UnifiedTaskTile(ProviderContainer &container, const QString &taskId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_taskId(taskId)
    , m_watcher(container, this)
{
    setObjectName(QStringLiteral("task_monitor_row_") + MCPDebugKeys::slug(taskId));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(12);
    m_icon = new TaskStatusIcon(m_body);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new ElidingLabel(m_body);
    m_title->setFont(pointFont(this, 10));
    // Plain text keeps a task name that contains markup, such as <b>, shown literally instead of
    // rendered.
    m_title->setTextFormat(Qt::PlainText);
    // The ignored width hint keeps a long title from widening the row; the label takes the space
    // the layout leaves it and elides the rest.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(m_body);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    m_progressRow = new QWidget(m_body);
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_bar = new TaskProgressBar(m_progressRow);
    progress->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_percent = new QLabel(m_progressRow);
    progress->addWidget(m_percent);
    texts->addWidget(m_progressRow);
    row->addLayout(texts, 1);
    m_actions = new TaskActionButtons(container, m_body);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);

    // The watches come last because their callbacks use the widgets built above.
    m_watcher.watch(unifiedTaskByIdProvider(taskId),
                    [this](const std::optional<TaskSnapshotInfo> &task) { showTask(task); });
    // A new language changes the tooltips, which retranslate sets, and the subtitle, which refresh
    // composes again from the stored snapshot.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        m_actions->retranslate();
        refresh();
    });
}

UnifiedTaskTile::~UnifiedTaskTile() = default;

void UnifiedTaskTile::showTask(const std::optional<TaskSnapshotInfo> &task)
{
    m_task = task;
    refresh();
}

QString UnifiedTaskTile::titleText() const
{
    return m_fullTitle;
}

void UnifiedTaskTile::elideTitle()
{
    // The member is declared as a plain QLabel, so this cast holds only as long as the constructor
    // creates an ElidingLabel for it.
    static_cast<ElidingLabel *>(m_title)->setFullText(m_fullTitle);
}

QString UnifiedTaskTile::subtitleText() const
{
    // Returns the percent text when the progress layout is in use. isHidden reports the explicit
    // hide made in refresh, so the answer is right even before the window is shown, when isVisible
    // would be false.
    return m_subtitle->isHidden() ? m_percent->text() : m_subtitle->text();
}

// Rebuilds the whole row from m_task. Each branch below sets the visibility of both the subtitle
// and the progress row, since the previous status may have left either one showing.
void UnifiedTaskTile::refresh()
{
    // A task that left the map collapses to nothing.
    m_body->setVisible(m_task.has_value());
    if (!m_task) {
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) pins both the minimum and the maximum, so both are released here;
    // otherwise a task that comes back would stay at zero height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const TaskSnapshotInfo &task = *m_task;
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_icon->setStatus(task.status);
    const QString title = task.displayName.isEmpty() ? task.id : task.displayName;
    m_fullTitle = title;
    elideTitle();
    m_title->setToolTip(title);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textPrimary)));
    QFont small = pointFont(this, 8.5);
    m_subtitle->setFont(small);
    m_percent->setFont(small);
    // Also recolours the button icons through relayout, which is how a theme change reaches them.
    m_actions->setTask(task);
    if (task.status == MonitorTaskStatus::retrying) {
        m_progressRow->hide();
        m_subtitle->show();
        m_subtitle->setWordWrap(false);
        m_subtitle->setText(retryingSubtitle(&m_container, task));
        m_subtitle->setStyleSheet(
            QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(ThemeContextX::statusVisual(this).warning)));
    } else if (isFailed(task.status)) {
        m_progressRow->hide();
        m_subtitle->show();
        m_subtitle->setWordWrap(true);
        // Limits the wrapped text to two lines: a line spacing of 14 gives 30 pixels. The small
        // font has to be set on the label before this, as the height is measured from it.
        m_subtitle->setMaximumHeight(m_subtitle->fontMetrics().lineSpacing() * 2 + 2);
        m_subtitle->setText(i18n::tr(&m_container, taskFailureTextKey(task)));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(theme.colorScheme.error)));
    } else {
        m_subtitle->hide();
        m_progressRow->show();
        m_bar->setProgress(task.progress);
        // One decimal is always shown, so 50 reads 50.0%.
        m_percent->setText(QString::number(task.progress, 'f', 1) + QLatin1Char('%'));
        m_percent->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    }
}

// The style sheets and icons hold colours worked out when refresh ran, so they do not follow a new
// theme until it runs again.
void UnifiedTaskTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        refresh();
}
