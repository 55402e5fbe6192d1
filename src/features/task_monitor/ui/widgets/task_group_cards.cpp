/*
 * Draws the cards that bundle related tasks, plus the section header and row-limit notice used
 * with them. A concrete card copies its data in setGroup() or setTasks(), and its refresh() turns
 * that copy into calls to setHeader(), setProgress() and setSections() of the base class. A click
 * on the header runs the same refresh(), so the stored copy must be enough to redraw without the
 * panel. Rows are not created here: setSections() asks the tile source for them by id and later
 * releases them by taking them out of the layout.
 */
#include "features/task_monitor/ui/widgets/task_group_cards.h"

#include "core/debug/keys/task_monitor.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/status_badge.h"
#include "core/widgets/icons/app_icons.h"
#include "features/task_monitor/ui/widgets/unified_task_tile.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace {

QString cssColor(const QColor &color)
{
    return ThemeContextX::cssColor(color);
}

// Keeps the input order. TaskCategory::unspecified switches the category filter off, but inactive
// tasks are still dropped. The result is uncapped, because its size becomes the total in the
// notice.
QList<TaskSnapshotInfo> activeOfCategory(const QList<TaskSnapshotInfo> &tasks, TaskCategory category)
{
    QList<TaskSnapshotInfo> visible;
    for (const TaskSnapshotInfo &task : tasks) {
        if (task.isActive() && (category == TaskCategory::unspecified || task.category == category))
            visible.append(task);
    }
    return visible;
}

// A list shorter than limit gives all its ids, and a limit of 0 gives none. The limit must not be
// negative, since mid() reads a length of -1 as everything up to the end.
QStringList idsOf(const QList<TaskSnapshotInfo> &tasks, int limit)
{
    QStringList ids;
    for (const TaskSnapshotInfo &task : tasks.mid(0, limit))
        ids.append(task.id);
    return ids;
}

} // namespace

TaskSectionHeader::TaskSectionHeader(const QString &title, int count, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 4);
    row->setSpacing(8);
    auto *mark = new QWidget(this);
    mark->setFixedSize(3, 14);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(cssColor(color)));
    row->addWidget(mark);
    m_title = new QLabel(title, this);
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    row->addWidget(m_title);
    auto *badge = new StatusBadge(this);
    badge->setColor(color);
    badge->setText(QString::number(count));
    row->addWidget(badge);
    row->addStretch();
}

TaskSectionHeader::~TaskSectionHeader() = default;

QString TaskSectionHeader::title() const
{
    return m_title->text();
}

ActiveTaskWindowNotice::ActiveTaskWindowNotice(ProviderContainer &container, int shown, int total, QWidget *parent)
    : QWidget(parent)
    , m_shown(shown)
    , m_total(total)
{
    setObjectName(MCPDebugKeys::taskMonitorWindowNotice());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 8);
    m_label = new QLabel(i18n::tr(&container, QStringLiteral("task_monitor.active_group_window"), {},
                                  {{QStringLiteral("shown"), shown}, {QStringLiteral("total"), total}}),
                         this);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall,
                                                  ThemeContextX::semantic(this).textSecondary));
    layout->addWidget(m_label);
}

ActiveTaskWindowNotice::~ActiveTaskWindowNotice() = default;

QString ActiveTaskWindowNotice::text() const
{
    return m_label->text();
}

// Stacks header, progress row and body but fills in no content. refresh() is not called here,
// because a virtual call from a base constructor would not reach the derived class; content
// arrives with setGroup() or setTasks().
TaskGroupCard::TaskGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_tiles(std::move(tiles))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 10, 12, 6);
    headerRow->setSpacing(10);
    m_icon = new QLabel(m_header);
    headerRow->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new QLabel(m_header);
    // A title can contain a peer's name, so it is shown literally. By default QLabel guesses the
    // format and could render a name that looks like markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    titleRow->addWidget(m_title);
    m_badge = new StatusBadge(m_header);
    m_badge->hide();
    titleRow->addWidget(m_badge);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    m_summary = new QLabel(m_header);
    m_summary->setTextFormat(Qt::PlainText);
    texts->addWidget(m_summary);
    headerRow->addLayout(texts, 1);
    m_arrow = new QLabel(m_header);
    headerRow->addWidget(m_arrow, 0, Qt::AlignVCenter);
    column->addWidget(m_header);

    m_progressRow = new QWidget(this);
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(12, 0, 12, 8);
    progress->setSpacing(8);
    m_bar = new TaskProgressBar(m_progressRow);
    progress->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_percent = new QLabel(m_progressRow);
    progress->addWidget(m_percent);
    column->addWidget(m_progressRow);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body);
    setFrameShape(QFrame::NoFrame);
}

TaskGroupCard::~TaskGroupCard() = default;

QString TaskGroupCard::text(const QString &key, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, {}, args);
}

// Two segments read as "first · second". No segments give an empty string, which callers check
// before adding their own part and which makes setHeader() hide the summary line.
QString TaskGroupCard::summaryOf(const QList<SummarySegment> &segments) const
{
    QStringList parts;
    for (const SummarySegment &segment : segments)
        parts.append(text(segment.key, {{QStringLiteral("count"), segment.count}}));
    return parts.join(QStringLiteral(" · "));
}

// The flag must change before refresh(), because setHeader() picks the arrow from it and
// setSections() decides by it whether to fill the body.
void TaskGroupCard::toggle()
{
    m_expanded = !m_expanded;
    refresh();
}

void TaskGroupCard::mousePressEvent(QMouseEvent *event)
{
    // Plain child widgets leave a press unaccepted, so Qt passes it up to the card with its
    // position mapped. The header's geometry and event->pos() are then both in the card's
    // coordinates and can be compared directly.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->pos())) {
        toggle();
        return;
    }
    QFrame::mousePressEvent(event);
}

QString TaskGroupCard::titleText() const
{
    return m_title->text();
}

QString TaskGroupCard::summaryText() const
{
    return m_summary->text();
}

bool TaskGroupCard::showsProgress() const
{
    // isHidden() reads the row's own flag, so the answer holds while the card itself is off
    // screen; isVisible() would be false then.
    return !m_progressRow->isHidden();
}

QList<UnifiedTaskTile *> TaskGroupCard::rows() const
{
    return m_rows;
}

ActiveTaskWindowNotice *TaskGroupCard::notice() const
{
    return m_notice;
}

void TaskGroupCard::setHeader(const QString &icon, const QColor &iconColor, const QString &title,
                              const QString &summary, const std::optional<QString> &badge)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_icon->setPixmap(AppIcons::icon(icon, iconColor, 20).pixmap(20, 20));
    m_title->setText(title);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(semantic.textPrimary)));
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());
    m_summary->setStyleSheet(
        ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall, semantic.textSecondary));
    m_badge->setVisible(badge.has_value());
    if (badge) {
        m_badge->setColor(iconColor);
        m_badge->setText(*badge);
    }
    m_arrow->setPixmap(AppIcons::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                      semantic.textSecondary, 20)
                           .pixmap(20, 20));
}

void TaskGroupCard::setProgress(std::optional<double> percent)
{
    m_progressRow->setVisible(percent.has_value());
    if (!percent)
        return;
    m_bar->setProgress(*percent);
    // llround() rounds halves away from zero, so 42.5 shows as 43% and 42.4 as 42%. It has no
    // defined result for NaN or infinity, so those are printed as text, such as nan%.
    m_percent->setText((std::isfinite(*percent) ? QString::number(std::llround(*percent)) : QString::number(*percent))
                       + QLatin1Char('%'));
    m_percent->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeContextX::semantic(this).textSecondary)));
}

// Rebuilds the body on each call. shown and total decide only whether the notice appears and are
// not checked against the ids in sections, so the caller must pass matching numbers: 50 and 60
// give a notice, 50 and 50 none.
void TaskGroupCard::setSections(const QList<Section> &sections, int shown, int total, bool divider)
{
    // Rows stay owned by the panel's cache: take them out before clearing.
    for (UnifiedTaskTile *row : std::as_const(m_rows))
        m_bodyLayout->removeWidget(row);
    m_rows.clear();
    clearLayout(m_bodyLayout);
    // The previous notice goes with the old layout contents, so notice() stays null unless this
    // pass adds a new one.
    m_notice = nullptr;
    m_body->setVisible(m_expanded);
    // A collapsed card requests no tiles, and rows() stays empty because m_rows was cleared above.
    if (!m_expanded) {
        m_bodyLayout->addSpacing(4);
        return;
    }
    if (divider) {
        auto *line = new QWidget(m_body);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ThemeContextX::semantic(this).divider)));
        m_bodyLayout->addWidget(line);
    }
    for (const Section &section : sections) {
        if (section.taskIds.isEmpty())
            continue;
        if (!section.title.isEmpty()) {
            auto *heading = new QLabel(section.title, m_body);
            heading->setContentsMargins(12, 8, 12, 2);
            QFont bold = font();
            bold.setBold(true);
            heading->setFont(bold);
            heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(section.color)));
            m_bodyLayout->addWidget(heading);
        }
        for (const QString &id : section.taskIds) {
            // The result is used unchecked, so the source must return a tile for each id. The
            // panel's source hands tiles out under the panel's list widget; they move into this
            // body here. Changing the parent hides a widget, hence the show() below.
            UnifiedTaskTile *row = m_tiles(id);
            row->setParent(m_body);
            m_bodyLayout->addWidget(row);
            row->show();
            m_rows.append(row);
        }
    }
    if (shown < total) {
        m_notice = new ActiveTaskWindowNotice(m_container, shown, total, m_body);
        m_bodyLayout->addWidget(m_notice);
    }
    m_bodyLayout->addSpacing(4);
}

KBImportGroupCard::KBImportGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent)
    : TaskGroupCard(container, std::move(tiles), parent)
{
    setObjectName(MCPDebugKeys::taskMonitorKbGroup());
}

KBImportGroupCard::~KBImportGroupCard() = default;

// Replaces only the data and leaves the expanded flag alone, so a card that the panel reuses stays
// open or collapsed across updates.
void KBImportGroupCard::setGroup(const KBImportGroup &group, TaskCategory category)
{
    m_group = group;
    m_category = category;
    refresh();
}

void KBImportGroupCard::refresh()
{
    QString summary = summaryOf(m_group.summarySegments());
    // With 3 of 10 chunks done the part reads "3/10 chunks"; with none done it is left out. The
    // separator goes in only after existing text, so the line never starts with a dot.
    if (m_group.doneChunks >= 1) {
        const QString chunks = QString::number(m_group.doneChunks) + QLatin1Char('/')
                               + QString::number(m_group.totalChunks) + QStringLiteral(" chunks");
        summary = summary.isEmpty() ? chunks : summary + QStringLiteral(" · ") + chunks;
    }
    setHeader(QStringLiteral("menu_book"), ThemeContextX::of(this).colorScheme.tertiary, m_group.title(), summary);
    // With no active task the progress row is hidden. Both figures belong to the whole group and
    // are not narrowed by m_category here.
    setProgress(m_group.activeCount >= 1 ? std::optional<double>(m_group.averageProgress) : std::nullopt);
    // Filter first, cap second: 60 matching tasks give 50 rows and a notice of 50 of 60. With 50
    // or fewer, both sizes are equal and no notice appears.
    const QList<TaskSnapshotInfo> visible = activeOfCategory(m_group.tasks, m_category);
    const QStringList ids = idsOf(visible, kMaxRows);
    setSections({{QString(), QColor(), ids}}, int(ids.size()), int(visible.size()), false);
}

PeerGroupSection::PeerGroupSection(ProviderContainer &container, TaskTileSource tiles, QWidget *parent)
    : TaskGroupCard(container, std::move(tiles), parent)
{
    setObjectName(MCPDebugKeys::taskMonitorPeerGroup());
}

PeerGroupSection::~PeerGroupSection() = default;

void PeerGroupSection::setGroup(const LanTransferGroup &group, TaskCategory category)
{
    m_group = group;
    m_category = category;
    refresh();
}

void PeerGroupSection::refresh()
{
    QString summary = summaryOf(m_group.summarySegments());
    // A rate of zero adds nothing, so a group that moves no data shows just its segment counts.
    if (m_group.bytesPerSecond > 0) {
        const QString speed = formatSpeed(m_group.bytesPerSecond);
        summary = summary.isEmpty() ? speed : summary + QStringLiteral(" · ") + speed;
    }
    const QColor color = m_group.isDownload ? ThemeContextX::of(this).colorScheme.primary
                                            : ThemeContextX::statusVisual(this).warning;
    // The peer key stands in when the peer has no name.
    const QString title = text(m_group.isDownload ? QStringLiteral("task_monitor.lan.download_from")
                                                  : QStringLiteral("task_monitor.lan.upload_to"),
                               {{QStringLiteral("name"), m_group.peerName.value_or(m_group.peerKey)}});
    setHeader(m_group.isDownload ? QStringLiteral("download") : QStringLiteral("upload"), color, title, summary);
    setProgress(m_group.activeCount >= 1 ? std::optional<double>(m_group.averageProgress) : std::nullopt);
    const QList<TaskSnapshotInfo> visible = activeOfCategory(m_group.tasks, m_category);
    const QStringList ids = idsOf(visible, kMaxRows);
    setSections({{QString(), QColor(), ids}}, int(ids.size()), int(visible.size()), false);
}

SubAgentGroupCard::SubAgentGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent)
    : TaskGroupCard(container, std::move(tiles), parent)
{
    setObjectName(MCPDebugKeys::taskMonitorSubAgentGroup());
}

SubAgentGroupCard::~SubAgentGroupCard() = default;

// all feeds only the finished count in the badge; the other two lists feed the rows. A task that
// is in all but in neither of them is counted and gets no row.
void SubAgentGroupCard::setTasks(const QList<TaskSnapshotInfo> &all, const QList<TaskSnapshotInfo> &processing,
                                 const QList<TaskSnapshotInfo> &waiting)
{
    m_all = all;
    m_processing = processing;
    m_waiting = waiting;
    refresh();
}

void SubAgentGroupCard::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor tint = theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
    // The selector is the class name, so background and border apply to the card and not to the
    // widgets inside it. Renaming the class means changing this string too, or the card loses its
    // frame.
    setStyleSheet(QStringLiteral("SubAgentGroupCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(ThemeContextX::cssColor(tint, 0.06), ThemeContextX::cssColor(tint, 0.5)));
    int finished = 0;
    for (const TaskSnapshotInfo &task : m_all)
        finished += task.isTerminal() ? 1 : 0;
    setHeader(QStringLiteral("auto_awesome"), tint, text(QStringLiteral("task_monitor.llm_chat_tasks")), QString(),
              QString::number(finished) + QLatin1Char('/') + QString::number(m_all.size()));
    setProgress(std::nullopt);
    // Running tasks use up the row limit first and waiting ones get what is left: 45 running and
    // 10 waiting give 45 and 5 rows, with a notice of 50 of 55. running holds at most kMaxRows
    // ids, so the second limit cannot go below 0; at 0 the waiting heading disappears too.
    const QStringList running = idsOf(m_processing, kMaxRows);
    const QStringList waiting = idsOf(m_waiting, kMaxRows - int(running.size()));
    setSections(
        {{text(QStringLiteral("task_monitor.status.processing")), theme.colorScheme.primary, running},
         {text(QStringLiteral("task_monitor.section.waiting")), ThemeContextX::statusVisual(this).warning, waiting}},
        int(running.size() + waiting.size()), int(m_processing.size() + m_waiting.size()), true);
}
