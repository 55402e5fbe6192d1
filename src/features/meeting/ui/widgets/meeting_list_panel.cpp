/*
 * Shows the paged meeting list and the dialog that creates a meeting. The panel stacks a loading
 * skeleton, the list and a temporary page for the error or empty state; changes in the list or
 * selection providers lead to render, which rebuilds what is shown. Rows, menus and the dialog
 * never edit the list widget: they call the providers, and the result comes back through the
 * watcher. Deleting and creating run as coroutines that may outlive their widgets, so they hold
 * guarded pointers and check them after each wait.
 */
#include "features/meeting/ui/widgets/meeting_list_panel.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/domain/models/meeting_errors.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QString text(ProviderContainer &c, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&c, key, fallback, args);
}

// What a row shows for a status. The size is the icon's edge length, and buildRow also publishes
// the name and size as widget properties.
struct StatusIcon
{
    QString name;
    QColor color;
    int size;
};

// Maps the raw status number to an icon. Only 2, 3, 4 and 6 have their own; any other number, such
// as 5, gets the grey circle, so an unknown status still draws.
StatusIcon statusIconFor(int status, const QWidget *widget)
{
    const StatusVisualTheme visual = ThemeContextX::statusVisual(widget);
    switch (status) {
    case 2:
        return {QStringLiteral("fiber_manual_record"), visual.error, 12};
    case 3:
        return {QStringLiteral("pause_circle"), visual.warning, 16};
    case 4:
        return {QStringLiteral("check_circle"), visual.success, 16};
    case 6:
        return {QStringLiteral("verified"), visual.info, 16};
    default:
        return {QStringLiteral("circle_outlined"), QColor(0x9E, 0x9E, 0x9E), 16};
    }
}

// A meeting row: a press anywhere but on its menu button selects it.
class MeetingListTile final : public QFrame
{
public:
    std::function<void()> onClick;

protected:
    // The click counts on release, and only inside the row, so dragging out before letting go
    // cancels it. An unset onClick is ignored.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

} // namespace

// Labels a meeting by the full 24-hour spans since it was created, not by calendar days. Created
// at 23:00 and viewed at 01:00, it is 0 days old and shows 23:00; after 30 hours it counts as 1
// and reads as yesterday; 6 days and 23 hours give 6 days ago; from 7 days on it shows month/day,
// such as 3/5. A time in the future gives zero or less and shows the clock time.
QString meetingListDateLabel(ProviderContainer &container, const QDateTime &createdAt, const QDateTime &now)
{
    const qint64 days = createdAt.msecsTo(now) / 86'400'000;
    const QDateTime local = createdAt.toLocalTime();
    if (days <= 0)
        return local.toString(QStringLiteral("HH:mm"));
    if (days == 1)
        return text(container, QStringLiteral("meeting.time.yesterday"), QStringLiteral("昨天"));
    if (days < 7)
        return text(container, QStringLiteral("meeting.time.days_ago"), QStringLiteral("{days}天前"),
                    {{QStringLiteral("days"), QString::number(days)}});
    return QStringLiteral("%1/%2").arg(local.date().month()).arg(local.date().day());
}

MeetingListPanel::MeetingListPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingListPanel());
    m_stack = new QStackedLayout(this);

    m_skeleton = new QWidget(this);
    m_skeleton->setObjectName(MCPDebugKeys::meetingListSkeleton());
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(0);
    for (int i = 0; i < 12; ++i) {
        auto *tile = new ShimmerListTile(32, 140, 100);
        tile->setFixedHeight(48);
        rows->addWidget(tile);
    }
    rows->addStretch();
    auto *holder = new QWidget;
    holder->setLayout(rows);
    auto *shimmer = new ShimmerLoading(holder, m_skeleton);
    auto *skeletonLayout = new QVBoxLayout(m_skeleton);
    skeletonLayout->setContentsMargins(0, 0, 0, 0);
    skeletonLayout->addWidget(shimmer);
    m_stack->addWidget(m_skeleton);

    m_list = new QListWidget(this);
    m_list->setObjectName(MCPDebugKeys::meetingList());
    m_list->setFrameShape(QFrame::NoFrame);
    // Scrolling per pixel makes the scroll bar values pixels, which the distance test in onScroll
    // relies on.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view's own selection stays off because the highlight comes from
    // selectedMeetingIdProvider, by way of buildRow.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // A list too short to scroll never changes its value, so the range is watched as well. With
    // maximum and value both 0 the distance is 0, and onScroll asks for the next page.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });
    m_stack->addWidget(m_list);

    // Both callbacks ignore the value they are given, since render reads the providers itself and
    // needs the list and the selection together.
    m_watcher = std::make_unique<ProviderWatcher>(container, this);
    m_watcher->watch(meetingListProvider, [this](const auto &) { render(); });
    m_watcher->watch(selectedMeetingIdProvider, [this](const auto &) { render(); });
}

MeetingListPanel::~MeetingListPanel() = default;

// Rebuilds the visible page from the current provider state. The previous error or empty page goes
// first, then the first matching case wins: skeleton, error, empty, list.
void MeetingListPanel::render()
{
    const AsyncValue<QList<MeetingInfo>> list = m_container.read(meetingListProvider);
    if (m_state) {
        // Later: its retry button may be the sender of this render.
        m_stack->removeWidget(m_state);
        // The old page lives on until the event loop deletes it. It gives up its name and hides
        // now, so that a lookup by name cannot find it beside its successor.
        m_state->setObjectName(QString());
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
    }
    // The skeleton is for a load with nothing to show yet. A reload that still carries a value or
    // an error keeps showing that instead.
    if (list.isLoading() && !list.hasValue() && !list.hasError()) {
        m_stack->setCurrentWidget(m_skeleton);
        return;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    // The error is tested first, so it wins over a value still held, and the list is looked into
    // only when there is no error.
    if (list.hasError() || list.valueOrNull()->isEmpty()) {
        m_state = new QWidget(this);
        auto *column = new QVBoxLayout(m_state);
        column->setAlignment(Qt::AlignCenter);
        auto *icon = new QLabel(m_state);
        auto *title = new QLabel(m_state);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(title);
        if (list.hasError()) {
            m_state->setObjectName(MCPDebugKeys::meetingListError());
            icon->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), theme.colorScheme.error, 40).pixmap(40));
            title->setObjectName(MCPDebugKeys::meetingListErrorTitle());
            title->setText(
                text(m_container, QStringLiteral("meeting.list.load_failed"), QStringLiteral("会议列表加载失败")));
            // The message from meetingUserVisibleError is the fallback: if the error also has a
            // key, its translation replaces the message.
            const MeetingError error(list.error());
            QString message = meetingUserVisibleError(error);
            if (const std::optional<QString> key = meetingUserVisibleErrorKey(error))
                message = text(m_container, *key, message);
            auto *detail = new QLabel(message, m_state);
            detail->setObjectName(MCPDebugKeys::meetingListErrorMessage());
            detail->setWordWrap(true);
            detail->setAlignment(Qt::AlignCenter);
            detail->setStyleSheet(
                ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
            column->addWidget(detail);
            auto *retry = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                                          text(m_container, QStringLiteral("common.retry"), QStringLiteral("重试")),
                                          m_state);
            retry->setObjectName(MCPDebugKeys::meetingListRetryButton());
            retry->setProperty("variant", QStringLiteral("filled"));
            connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(meetingListProvider); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        } else {
            m_state->setObjectName(MCPDebugKeys::meetingListEmpty());
            icon->setPixmap(AppIcons::icon(QStringLiteral("inbox"), theme.colorScheme.onSurfaceVariant, 40).pixmap(40));
            title->setText(text(m_container, QStringLiteral("meeting.empty_list"), QStringLiteral("暂无会议记录")));
        }
        m_stack->addWidget(m_state);
        m_stack->setCurrentWidget(m_state);
        return;
    }

    const std::optional<QString> selected = m_container.read(selectedMeetingIdProvider);
    // Read before clear, which discards the rows and the scroll position with them; it is handed
    // back to the bar once the rows are in.
    const int offset = m_list->verticalScrollBar()->value();
    m_list->clear();
    for (const MeetingInfo &meeting : *list.valueOrNull()) {
        auto *item = new QListWidgetItem(m_list);
        // An empty selection equals no id, so then no row is highlighted.
        QWidget *row = buildRow(meeting, selected == meeting.id);
        // Only the height counts: the rows of this vertical list fill the viewport's width, and a
        // hint of 0 does not ask for sideways scrolling.
        item->setSizeHint(QSize(0, 56));
        m_list->setItemWidget(item, row);
    }
    // While more pages exist a busy bar follows the last meeting, so the widget then holds one
    // item more than the list has meetings.
    if (m_container.notifier(meetingListProvider).hasMore()) {
        auto *item = new QListWidgetItem(m_list);
        auto *spinner = new QProgressBar;
        spinner->setObjectName(MCPDebugKeys::meetingListMoreSpinner());
        // An empty range of 0 to 0 turns the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(24, 4);
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->addWidget(spinner, 0, Qt::AlignCenter);
        item->setSizeHint(QSize(0, 32));
        m_list->setItemWidget(item, box);
    }
    m_list->verticalScrollBar()->setValue(offset);
    m_stack->setCurrentWidget(m_list);
}

// Builds one row without a parent; setItemWidget in render then hands it to the list. The row is a
// snapshot, so a changed title, status or selection shows up only through the next render.
QWidget *MeetingListPanel::buildRow(const MeetingInfo &meeting, bool selected)
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new MeetingListTile;
    row->setObjectName(QStringLiteral("meeting_list_tile_") + meeting.id);
    row->setProperty("selected", selected);
    // QLabel is a QFrame too, so the rule names this row's id. A plain QFrame rule would paint the
    // labels as well.
    row->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 8px; background: %2; }")
                           .arg(row->objectName(),
                                selected ? theme.colorScheme.primaryContainer.name() : QStringLiteral("transparent")));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 4, 4);
    const StatusIcon status = statusIconFor(meeting.status.value(), this);
    auto *icon = new QLabel(row);
    icon->setObjectName(MCPDebugKeys::meetingListStatusIcon());
    icon->setProperty("iconName", status.name);
    icon->setProperty("iconSize", status.size);
    icon->setPixmap(AppIcons::icon(status.name, status.color, status.size).pixmap(status.size));
    // One fixed width for the 12 and 16 pixel icons keeps the titles of all rows aligned.
    icon->setFixedWidth(20);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(row);
    title->setObjectName(MCPDebugKeys::meetingListTileTitle());
    QFont font = title->font();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    title->setFont(font);
    title->setText(meeting.title);
    title->setMinimumWidth(0);
    // Ignoring the natural width lets the layout squeeze a long title instead of pushing the menu
    // button out of the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QString sub = meetingListDateLabel(m_container, meeting.createdAt, QDateTime::currentDateTimeUtc());
    if (meeting.durationMs > 0)
        sub += QStringLiteral("  ") + meeting.formattedDuration();
    auto *subtitle = new QLabel(sub, row);
    subtitle->setObjectName(MCPDebugKeys::meetingListTileSubtitle());
    subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *menuButton = new QToolButton(row);
    menuButton->setObjectName(MCPDebugKeys::meetingListTileMenu());
    menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), theme.colorScheme.onSurfaceVariant, 18));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(menuButton);
    QAction *remove = menu->addAction(text(m_container, QStringLiteral("common.delete"), QStringLiteral("删除")));
    remove->setObjectName(MCPDebugKeys::meetingListTileDelete());
    remove->setData(QStringLiteral("delete"));
    // The meeting is captured by value, because the parameter refers to an element of render's
    // list, which is gone by the time the menu is used.
    connect(remove, &QAction::triggered, this, [this, meeting] { confirmDelete(meeting); });
    menuButton->setMenu(menu);
    layout->addWidget(menuButton);
    // The click only writes the selection. The highlight follows when the watcher sees the change
    // and render builds the rows again.
    row->onClick = [this, id = meeting.id] { m_container.notifier(selectedMeetingIdProvider).select(id); };
    return row;
}

// Loads the next page when less than 120 pixels remain below. With a maximum of 1000, a value of
// 880 leaves 120 and does nothing, while 881 leaves 119 and loads. Signals that arrive while
// another page of the stack is showing are ignored.
void MeetingListPanel::onScroll()
{
    QScrollBar *bar = m_list->verticalScrollBar();
    if (m_stack->currentWidget() != m_list || bar->maximum() - bar->value() >= 120)
        return;
    auto &notifier = m_container.notifier(meetingListProvider);
    if (notifier.hasMore())
        fireAndForget(notifier.loadMore());
}

// Asks before deleting. The meeting being recorded gets a warning and no dialog.
void MeetingListPanel::confirmDelete(const MeetingInfo &meeting)
{
    if (m_container.read(recordingMeetingIdProvider) == meeting.id) {
        m_container.notifier(appFeedbackProvider)
            .warning(text(m_container, QStringLiteral("meeting.list.recording_delete_blocked"),
                          QStringLiteral("正在录制中，无法删除")));
        return;
    }
    // The panel may be destroyed before the answer or the deletion arrives, so it is held by a
    // guarded pointer. The container is a plain pointer and must outlive both.
    QPointer<MeetingListPanel> self = this;
    ProviderContainer *container = &m_container;
    AppDialog::confirmDanger(
        this, text(m_container, QStringLiteral("meeting.confirm_delete_title"), QStringLiteral("确认删除")),
        text(m_container, QStringLiteral("meeting.confirm_delete_irreversible"),
             QStringLiteral("确定删除会议「{title}」吗？\n此操作不可恢复。"),
             {{QStringLiteral("title"), meeting.title}}),
        [self, container, id = meeting.id](std::optional<bool> answer) {
            // Only an explicit yes continues; a refusal and an empty answer both end here.
            if (answer != true)
                return;
            // The coroutine takes its data as parameters, which are copied into its frame.
            // Captures would live in this temporary lambda, which is destroyed while the coroutine
            // is still suspended.
            fireAndForget(
                [](QPointer<MeetingListPanel> self, ProviderContainer *container, QString id) -> QCoro::Task<> {
                    auto deleting = container->notifier(meetingListProvider).deleteMeeting(id);
                    const bool deleted = co_await deleting;
                    if (!self || !deleted)
                        co_return;
                    // The selection is read after the wait, since the user may have picked another
                    // meeting meanwhile. It is cleared only if it still names the deleted one.
                    if (self->m_container.read(selectedMeetingIdProvider) == id)
                        self->m_container.notifier(selectedMeetingIdProvider).select(std::nullopt);
                }(self, container, id));
        });
}

// Builds and shows the dialog without blocking. It deletes itself on closing, so the returned
// pointer is good only until then, and the container must outlive it.
ResponsiveDialog *MeetingCreateDialog::open(QWidget *parent, ProviderContainer &container)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(MCPDebugKeys::meetingCreateDialog());
    dialog->setTitle(text(container, QStringLiteral("meeting.create.title"), QStringLiteral("新建会议")));
    QScrollArea *scroll = responsiveDialogScrollArea(parent, 320);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *titleLabel =
        new QLabel(text(container, QStringLiteral("meeting.create.title_label"), QStringLiteral("会议标题")));
    auto *title = new QLineEdit;
    title->setObjectName(MCPDebugKeys::meetingCreateTitleField());
    title->setPlaceholderText(
        text(container, QStringLiteral("meeting.create.title_hint"), QStringLiteral("例如：产品评审会议")));
    titleLabel->setBuddy(title);
    auto *descLabel =
        new QLabel(text(container, QStringLiteral("meeting.create.desc_label"), QStringLiteral("会议描述（可选）")));
    auto *description = new QPlainTextEdit;
    description->setObjectName(MCPDebugKeys::meetingCreateDescriptionField());
    description->setTabChangesFocus(true);
    // The field is kept between two and four text lines high, plus 16 pixels. A line spacing of 17
    // gives 50 to 84 pixels.
    const int line = description->fontMetrics().lineSpacing();
    description->setMinimumHeight(line * 2 + 16);
    description->setMaximumHeight(line * 4 + 16);
    column->addWidget(titleLabel);
    column->addWidget(title);
    column->addWidget(descLabel);
    column->addWidget(description);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    const int width = int(AppLayoutConstraints::dialogWidthForWindow(parent ? parent->window()->width() : 800));
    scroll->setMinimumWidth(width);
    dialog->setContent(scroll);

    auto *cancel = new QPushButton(text(container, QStringLiteral("common.cancel"), QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::meetingCreateCancelButton());
    cancel->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a QDialog are auto-default, so a focused Cancel would take over the Enter
    // key. Switching that off leaves Enter to the create button.
    cancel->setAutoDefault(false);
    dialog->addAction(cancel);
    auto *create =
        new QPushButton(text(container, QStringLiteral("meeting.create.button"), QStringLiteral("创建")), dialog);
    create->setObjectName(MCPDebugKeys::meetingCreateSubmitButton());
    create->setProperty("variant", QStringLiteral("filled"));
    create->setDefault(true);
    // The spinner is a child of the button but in no layout, so busy has to place it by hand.
    auto *spinner = new QProgressBar(create);
    spinner->setObjectName(MCPDebugKeys::meetingCreateSpinner());
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    spinner->hide();
    dialog->addAction(create);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    QPointer<ResponsiveDialog> guard = dialog;
    auto submit = [guard, &container, title, description, cancel, create, spinner]() {
        // Trimming comes before the test, so a title of blanks alone is refused and the dialog
        // stays open for another try.
        const QString name = title->text().trimmed();
        if (name.isEmpty()) {
            container.notifier(appFeedbackProvider)
                .warning(
                    text(container, QStringLiteral("meeting.create.title_required"), QStringLiteral("请输入会议标题")));
            return;
        }
        // Kept before busy empties the button, so that a failure can restore it. The button is
        // disabled meanwhile, so this never picks up the emptied text.
        const QString label = create->text();
        // Locks or unlocks both buttons, which also prevents a second submission during the first.
        // It holds plain widget pointers, so it may run only while the dialog exists. The spinner
        // is centred: a button of 80 by 32 puts it at 32, 8.
        auto busy = [=](bool on) {
            cancel->setEnabled(!on);
            create->setEnabled(!on);
            create->setText(on ? QString() : label);
            spinner->move((create->width() - spinner->width()) / 2, (create->height() - spinner->height()) / 2);
            spinner->setVisible(on);
        };
        busy(true);
        // Parameters instead of captures, for the same lifetime reason as in confirmDelete.
        fireAndForget([](QPointer<ResponsiveDialog> guard, ProviderContainer *container, QString name, QString desc,
                         std::function<void(bool)> busy) -> QCoro::Task<> {
            auto creating = container->notifier(meetingListProvider).createMeeting(name, desc);
            const std::optional<MeetingInfo> meeting = co_await creating;
            // Escape can still close the dialog while the request runs. Deletion on close is
            // deferred, so a closed dialog may still exist, and visibility is tested besides the
            // guard. In either case the result changes neither the selection nor the feedback.
            if (!guard || !guard->isVisible())
                co_return;
            // On failure the form becomes usable again with its text intact, so the user can
            // retry.
            if (!meeting) {
                busy(false);
                container->notifier(appFeedbackProvider)
                    .error(text(*container, QStringLiteral("meeting.create.failed"),
                                QStringLiteral("创建失败，请检查后端连接")));
                co_return;
            }
            container->notifier(selectedMeetingIdProvider).select(meeting->id);
            guard->accept();
        }(guard, &container, name, description->toPlainText().trimmed(), busy));
    };
    // With the dialog as context the connection ends with it, so submit never runs on deleted
    // widgets.
    QObject::connect(create, &QPushButton::clicked, dialog, submit);
    dialog->open();
    title->setFocus();
    return dialog;
}
