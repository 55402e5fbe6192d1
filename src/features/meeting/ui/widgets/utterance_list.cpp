/*
 * Shows a meeting's transcript as a scrolling list that follows new lines, loads older ones near
 * the top and lets a line be copied or edited in place. A change in the utterance provider runs a
 * render that picks a loading, error, empty or content page and hands the items to the model, from
 * which the view and delegate paint. Copy and edit buttons are real widgets laid over the visible
 * rows and placed again after scrolls, resizes and model changes. A shared following flag decides
 * whether the list moves to the end, and measurements are taken only after the view has settled
 * its layout.
 */
#include "features/meeting/ui/widgets/utterance_list.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/meeting.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/widgets/utterance_delegate.h"
#include "features/meeting/ui/widgets/utterance_list_model.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// In scroll bar units, and strict: with a maximum of 1000, a value of 901 still follows the end
// and 900 does not.
constexpr int kFollowDistance = 100;
constexpr int kLoadMoreDistance = 80;

QString utteranceText(ProviderContainer &c, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&c, key, fallback, args);
}

// A widget that goes on a later pass must not be found by its key meanwhile.
void retireKeys(QWidget *widget)
{
    // The search below covers nested children too, so the buttons inside a box or an editor lose
    // their keys along with it.
    widget->setObjectName(QString());
    for (QObject *child : widget->findChildren<QObject *>())
        child->setObjectName(QString());
}

// Picks the rows to repaint on a spin tick. A row that draws something turning must match here, or
// it would stand still until another repaint.
bool spins(const UtteranceRowView &row)
{
    return row.partial || row.speaker == UtteranceRowView::Speaker::identifying
           || row.translation == UtteranceRowView::Translation::running;
}

} // namespace

// One line per final utterance, each ending in a newline. A list that is empty or holds only
// partial lines gives an empty string, which copyAll takes as nothing to copy.
QString meetingTranscriptText(const QList<UtteranceItem> &items)
{
    QString text;
    for (const UtteranceItem &item : items) {
        if (!item.isPartial)
            text += QStringLiteral("[%1] %2: %3\n").arg(item.formattedTime(), item.speakerName, item.text);
    }
    return text;
}

// The order matters: buildView creates the model, delegate and view that connectModel, buildCaret
// and buildScrollAnimation use. The provider is watched last, because render touches all of them
// as well as both animations.
UtteranceList::UtteranceList(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingUtteranceList());
    m_stack = new QStackedLayout(this);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildToolbar(column);
    buildView(column);
    m_stack->addWidget(m_content);

    connectModel();

    buildCaret();
    buildScrollAnimation();

    m_watcher = std::make_unique<ProviderWatcher>(container, this);
    m_watcher->watch(utteranceListProvider, [this](const auto &) { render(); });
}

void UtteranceList::buildToolbar(QVBoxLayout *column)
{
    auto *toolbar = new QWidget(m_content);
    toolbar->setObjectName(MCPDebugKeys::meetingUtteranceToolbar());
    toolbar->setAttribute(Qt::WA_StyledBackground);
    // The selector names the toolbar itself, so the border is not passed on to the label and
    // buttons inside it. Its text has to stay equal to the toolbar's object name.
    toolbar->setStyleSheet(QStringLiteral("#meeting_utterance_toolbar { border-bottom: 1px solid %1; }")
                               .arg(ThemeContextX::of(this).colorScheme.outlineVariant.name()));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 4, 12, 4);
    m_count = new QLabel(toolbar);
    m_count->setObjectName(MCPDebugKeys::meetingUtteranceCount());
    row->addWidget(m_count);
    row->addStretch();
    const ThemeData &theme = ThemeContextX::of(this);
    auto *copyAllButton = new QPushButton(
        AppIcons::icon(QStringLiteral("content_copy"), theme.colorScheme.onSurface, 14),
        utteranceText(m_container, QStringLiteral("meeting.copy_all"), QStringLiteral("复制全部")), toolbar);
    copyAllButton->setObjectName(MCPDebugKeys::meetingCopyAllUtterancesButton());
    copyAllButton->setProperty("variant", QStringLiteral("text"));
    connect(copyAllButton, &QPushButton::clicked, this, &UtteranceList::copyAll);
    row->addWidget(copyAllButton);
    m_bottom = new QPushButton(
        AppIcons::icon(QStringLiteral("arrow_downward"), theme.colorScheme.onSurface, 14),
        utteranceText(m_container, QStringLiteral("meeting.back_to_bottom"), QStringLiteral("回到底部")), toolbar);
    m_bottom->setObjectName(MCPDebugKeys::meetingScrollUtterancesBottomButton());
    m_bottom->setProperty("variant", QStringLiteral("text"));
    m_bottom->hide();
    connect(m_bottom, &QPushButton::clicked, this, [this] {
        // Set first, because scrollToBottom returns at once while the list is not following.
        m_following = true;
        scrollToBottom();
    });
    row->addWidget(m_bottom);
    column->addWidget(toolbar);
}

void UtteranceList::buildView(QVBoxLayout *column)
{
    m_model = new UtteranceListModel(*m_container.read(meetingTimersProvider), this);
    m_delegate = new UtteranceDelegate(m_container, m_model, this);
    m_view = new UtteranceListView(m_content);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_delegate->setView(m_view);
    // The viewport, not this widget, has the size the rows are laid out in, so its resizes are
    // caught in eventFilter.
    m_view->viewport()->installEventFilter(this);
    column->addWidget(m_view, 1);
}

void UtteranceList::connectModel()
{
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &UtteranceList::onScroll);
    // The range also moves when rows get a new height without any scroll, and the buttons would
    // then stand beside the wrong rows.
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &UtteranceList::scheduleSync);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &UtteranceList::scheduleSync);
    // Before the view estimates the new rows: another meeting's heights are not looked up.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, m_delegate, &UtteranceDelegate::clearMeasures);
    // The view connected to this signal earlier, in setModel, so its own reset handling has run by
    // now and does not close the editors opened here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset closes the editors; the drafts are kept by line.
        for (const QString &id : m_model->editingIds())
            m_view->openPersistentEditor(m_model->index(m_model->rowOf(id)));
        scheduleSync();
    });
    // The view measures a changed row again by itself.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &UtteranceList::scheduleSync);
    // A repaint is enough for a reveal: a partial line is measured whole, so its height stays the
    // same and no layout is needed.
    connect(m_model, &UtteranceListModel::revealed, this, [this](int row) { m_view->update(m_model->index(row)); });
    connect(m_model, &UtteranceListModel::editingChanged, this, [this](const QString &id, bool editing) {
        const QModelIndex at = m_model->index(m_model->rowOf(id));
        if (editing) {
            m_view->openPersistentEditor(at);
            return;
        }
        // The editor is deleted on a later pass; its keys go at once.
        if (QWidget *editor = m_view->indexWidget(at))
            retireKeys(editor);
        m_view->closePersistentEditor(at);
    });
    // Each keystroke goes to the model, so typed text does not depend on the life of the editor
    // widget, which a reset destroys.
    connect(m_delegate, &UtteranceDelegate::draftEdited, m_model, &UtteranceListModel::setDraft);
    connect(m_delegate, &UtteranceDelegate::editCancelled, this,
            [this](const QString &id) { m_model->setEditing(id, false); });
    connect(m_delegate, &UtteranceDelegate::editConfirmed, this,
            [this](const QString &id, const QString &text) { fireAndForget(confirmEdit(id, text)); });
}

// One caret for every partial line: transparent to opaque over 600 ms and back.
void UtteranceList::buildCaret()
{
    m_caret = new QVariantAnimation(this);
    m_caret->setStartValue(0.0);
    m_caret->setKeyValueAt(0.5, 1.0);
    m_caret->setEndValue(0.0);
    m_caret->setDuration(1200);
    m_caret->setLoopCount(-1);
    // The values are linear between the keys: 0.5 at 300 ms, 1.0 at 600 ms, 0.5 again at 900 ms.
    // The delegate holds the one opacity, so all partial lines blink in step, and only those rows
    // are repainted.
    connect(m_caret, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_delegate->setCaretOpacity(value.toDouble());
        updateVisibleRows([](const UtteranceRowView &row) { return row.partial; });
    });
    m_spin = new SpinClock(m_view->viewport(), [this] {
        m_delegate->setSpinAngle(m_spin->angle());
        updateVisibleRows(spins);
    });
    // Off until followAnimations finds a row that needs it, so an idle list causes no repaints.
    m_spin->setWanted(false);
}

// Animates a fraction from 0 to 1 instead of a scroll position, so the target can change during
// the run. The starting position is in m_scrollFrom, set by scrollToBottom.
void UtteranceList::buildScrollAnimation()
{
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setStartValue(0.0);
    m_scrollAnimation->setEndValue(1.0);
    m_scrollAnimation->setDuration(200);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Aimed at the end as it stands now, which grows while lines arrive.
        const int end = m_view->verticalScrollBar()->maximum();
        // Halfway through the 200 ms the eased value is 0.875. From 400 to an end of 1000 that
        // gives 400 + 525 = 925; if the end has grown to 1200 by then, it gives 1100. At 1.0 the
        // result is exactly the current end.
        setScrollValue(m_scrollFrom + int(std::lround((end - m_scrollFrom) * value.toDouble())));
    });
}

UtteranceList::~UtteranceList() = default;

bool UtteranceList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        scheduleSync();
    return QWidget::eventFilter(watched, event);
}

// The heights are dropped before the relayout, since a cached measure records width and text but
// not the font, and would be taken as still valid.
void UtteranceList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || ThemeContextX::isThemeChange(event)) {
        m_delegate->clearMeasures();
        m_view->relayout();
        m_view->viewport()->update();
    }
}

// Chooses the page for the provider's current state. The state panel is built anew on each pass
// that gets beyond the early return, while the content page lives as long as the list and is only
// refilled.
void UtteranceList::render()
{
    const AsyncValue<QList<UtteranceItem>> list = m_container.read(utteranceListProvider);
    // A loaded but empty list counts as no data, so it gets the empty panel and not a blank view.
    const bool hasData = list.hasValue() && !list.valueOrNull()->isEmpty();
    if (list.isLoading() && m_stack->currentWidget() == m_content && hasData)
        return; // a retry keeps the rows until its result
    if (m_state) {
        m_stack->removeWidget(m_state);
        // The old panel lives on until deleteLater takes effect, and its replacement may carry the
        // same key. Without the name only the new one is found.
        m_state->setObjectName(QString());
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    if (!hasData) {
        // Clears the rows behind the panel too, which closes off their animations and leaves no
        // old lines to show when content returns.
        showItems({});
        m_state = new QWidget(this);
        auto *column = new QVBoxLayout(m_state);
        // Placeholders are for a first load only. Loading again after an error keeps the error
        // panel, and loading again over an empty list keeps the empty one.
        if (list.isLoading() && !list.hasValue() && !list.hasError()) {
            m_state->setObjectName(MCPDebugKeys::meetingUtteranceLoading());
            auto *rows = new QWidget;
            auto *rowsLayout = new QVBoxLayout(rows);
            for (int i = 0; i < 5; ++i)
                rowsLayout->addWidget(new ShimmerListTile(32, 120, 240));
            rowsLayout->addStretch();
            column->addWidget(new ShimmerLoading(rows, m_state));
        } else {
            column->setAlignment(Qt::AlignCenter);
            auto *icon = new QLabel(m_state);
            auto *title = new QLabel(m_state);
            title->setObjectName(MCPDebugKeys::meetingUtteranceStateTitle());
            title->setAlignment(Qt::AlignCenter);
            auto *detail = new QLabel(m_state);
            detail->setObjectName(MCPDebugKeys::meetingUtteranceStateDetail());
            detail->setWordWrap(true);
            detail->setAlignment(Qt::AlignCenter);
            detail->setStyleSheet(
                ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
            column->addWidget(icon, 0, Qt::AlignHCenter);
            column->addWidget(title);
            column->addWidget(detail);
            if (list.hasError()) {
                m_state->setObjectName(MCPDebugKeys::meetingUtteranceError());
                icon->setPixmap(
                    AppIcons::icon(QStringLiteral("error_outline"), theme.colorScheme.error, 40).pixmap(40));
                title->setText(utteranceText(m_container, QStringLiteral("meeting.utterance.load_failed"),
                                             QStringLiteral("发言记录加载失败")));
                detail->setText(publicErrorMessage(list.error()));
                auto *retry = new QPushButton(
                    AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                    utteranceText(m_container, QStringLiteral("common.retry"), QStringLiteral("重试")), m_state);
                retry->setObjectName(MCPDebugKeys::meetingUtteranceRetryButton());
                retry->setProperty("variant", QStringLiteral("filled"));
                // Only invalidates the provider; the new state comes back through the watcher and
                // render, so the panel is not changed here.
                connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(utteranceListProvider); });
                column->addWidget(retry, 0, Qt::AlignHCenter);
            } else {
                m_state->setObjectName(MCPDebugKeys::meetingUtteranceEmpty());
                title->setStyleSheet(
                    ThemeContextX::textCss(theme.textTheme.bodyLarge, theme.colorScheme.onSurfaceVariant));
                icon->setPixmap(
                    AppIcons::icon(QStringLiteral("chat_bubble_outline"), theme.colorScheme.onSurfaceVariant, 40)
                        .pixmap(40));
                title->setText(utteranceText(m_container, QStringLiteral("meeting.no_utterances"),
                                             QStringLiteral("暂无发言记录")));
                detail->setText(utteranceText(m_container, QStringLiteral("meeting.utterance_empty_hint"),
                                              QStringLiteral("开始录制后，发言将实时显示在这里")));
            }
        }
        m_stack->addWidget(m_state);
        m_stack->setCurrentWidget(m_state);
        return;
    }
    const QList<UtteranceItem> &items = *list.valueOrNull();
    // Render runs many times, and without this flag each pass with rows would subscribe again. The
    // callback checks a QPointer, so it does nothing once the list is gone.
    if (!m_subscribed) {
        m_subscribed = true;
        QPointer<UtteranceList> self = this;
        m_insertions = m_container.notifier(utteranceListProvider).onInserted().subscribe([self](const int &) {
            if (self)
                self->scrollToBottom();
        });
    }
    m_count->setText(utteranceText(m_container, QStringLiteral("meeting.utterance_count"),
                                   QStringLiteral("{count} 条发言"),
                                   {{QStringLiteral("count"), QString::number(items.size())}}));
    m_bottom->setVisible(!m_following);
    showItems(items);
    m_stack->setCurrentWidget(m_content);
    // Has an effect only while following; someone reading further up is not moved.
    scrollToBottom();
}

void UtteranceList::showItems(const QList<UtteranceItem> &items)
{
    m_model->setItems(items);
    followAnimations();
}

// Has to run after each setItems, since both animations depend on the items. A caret that is
// already running is left alone, so a new partial line does not break the blink.
void UtteranceList::followAnimations()
{
    if (m_model->hasPartial() && m_caret->state() != QAbstractAnimation::Running)
        m_caret->start();
    else if (!m_model->hasPartial())
        m_caret->stop();
    const QList<UtteranceItem> &items = m_model->items();
    m_spin->setWanted(std::any_of(items.cbegin(), items.cend(), utteranceSpins));
}

// Repaints the visible rows that the predicate accepts. The walk starts at the row under the top
// edge, so a tick costs as much as the screen holds, not the whole meeting.
template <typename Wanted>
void UtteranceList::updateVisibleRows(Wanted wanted)
{
    const QRect area = m_view->viewport()->rect();
    // No row may lie under this point even though rows exist; the walk then starts at row 0. An
    // empty model starts at rowCount, so the loop does not run.
    QModelIndex at = m_view->indexAt(QPoint(area.center().x(), 0));
    if (!at.isValid() && m_model->rowCount() > 0)
        at = m_model->index(0);
    for (int row = at.isValid() ? at.row() : m_model->rowCount(); row < m_model->rowCount(); ++row) {
        const QRect rect = m_view->visualRect(m_model->index(row));
        // Rows stand in order from top to bottom, so the first one below the area ends the search.
        if (rect.top() > area.bottom())
            break;
        if (rect.intersects(area) && wanted(m_model->rowView(row)))
            m_view->viewport()->update(rect);
    }
}

// Several signals in one pass lead to a single sync, run from the event loop after the view has
// handled the change itself. The timer is bound to this object and does not fire after its
// destruction.
void UtteranceList::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, &UtteranceList::syncRowActions);
}

// Returns the button box of a line: the one it already has, else one from the pool, else a new
// one. The caller sets the position and shows it.
QWidget *UtteranceList::rowActions(const QString &id)
{
    if (QWidget *existing = m_actions.value(id))
        return existing;
    // Boxes of rows that left the screen are used again: scrolling through a
    // long meeting creates no widgets.
    QWidget *box = m_actionPool.isEmpty() ? nullptr : m_actionPool.takeLast();
    if (!box) {
        // A child of the viewport, because visualRect gives viewport coordinates and
        // syncRowActions uses them for the geometry as they are.
        box = new QWidget(m_view->viewport());
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *copy =
            utteranceActionButton(box, QString(), QStringLiteral("content_copy"),
                                  utteranceText(m_container, QStringLiteral("common.copy"), QStringLiteral("复制")));
        copy->setProperty("action", QStringLiteral("copy"));
        connect(copy, &QToolButton::clicked, this, [this, box] {
            // The line is read from the box at the time of the click, not captured, because a
            // pooled box serves different lines over time. A line that is no longer in the model
            // gives a negative row and the click is ignored.
            const int at = m_model->rowOf(box->property("utteranceId").toString());
            if (at < 0)
                return;
            Platform::instance().clipboard->setText(m_model->item(at).text);
            m_container.notifier(appFeedbackProvider)
                .success(utteranceText(m_container, QStringLiteral("meeting.utterance.copied"),
                                       QStringLiteral("已复制发言")));
        });
        auto *edit =
            utteranceActionButton(box, QString(), QStringLiteral("edit"),
                                  utteranceText(m_container, QStringLiteral("common.edit"), QStringLiteral("编辑")));
        edit->setProperty("action", QStringLiteral("edit"));
        connect(edit, &QToolButton::clicked, this,
                [this, box] { m_model->setEditing(box->property("utteranceId").toString(), true); });
        row->addWidget(copy);
        row->addWidget(edit);
    }
    box->setObjectName(MCPDebugKeys::meetingUtteranceActions());
    box->setProperty("utteranceId", id);
    // Keys are set on every use, since retireKeys emptied them when the box went to the pool. The
    // action property survives that and tells the two buttons apart.
    for (QToolButton *button : box->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool copy = button->property("action").toString() == QStringLiteral("copy");
        button->setObjectName(copy ? MCPDebugKeys::meetingUtteranceCopy(id) : MCPDebugKeys::meetingUtteranceEdit(id));
    }
    m_actions.insert(id, box);
    return box;
}

// Gives each visible row that has actions its buttons and returns all other boxes to the pool.
// Running it twice in a row changes nothing, so extra calls do no harm.
void UtteranceList::syncRowActions()
{
    // Cleared before the layout settles, so a range change caused by settling can schedule another
    // pass.
    m_syncPending = false;
    m_view->settleLayout();
    QSet<QString> shown;
    const QRect area = m_view->viewport()->rect();
    // While a state panel is in front, the set stays empty and the loop below takes back every
    // box.
    if (m_stack->currentWidget() == m_content && m_model->rowCount() > 0) {
        QModelIndex at = m_view->indexAt(QPoint(area.center().x(), 0));
        for (int row = at.isValid() ? at.row() : 0; row < m_model->rowCount(); ++row) {
            const QRect rect = m_view->visualRect(m_model->index(row));
            if (rect.top() > area.bottom())
                break;
            if (!rect.intersects(area) || !m_model->rowView(row).actions)
                continue;
            const QString &id = m_model->item(row).id;
            QWidget *box = rowActions(id);
            box->setGeometry(UtteranceDelegate::actionsRect(rect));
            box->show();
            shown.insert(id);
        }
    }
    // Rows that left the screen give their buttons up to the pool, without
    // their keys.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        // The iterator advances only here; in the other branch erase already returns the next
        // entry.
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        retireKeys(it.value());
        it.value()->hide();
        m_actionPool.append(it.value());
        it = m_actions.erase(it);
    }
}

// The arguments are taken by value because the coroutine goes on after the signal that passed them
// by reference has returned.
QCoro::Task<> UtteranceList::confirmEdit(QString id, QString text)
{
    QPointer<UtteranceList> self = this;
    // The editor is looked up anew each time: during the wait rows can move and a reset can
    // replace the widget, so a pointer from before could be stale.
    const auto editorOf = [this](const QString &line) {
        const int row = m_model->rowOf(line);
        return row < 0 ? nullptr : qobject_cast<UtteranceEditor *>(m_view->indexWidget(m_model->index(row)));
    };
    if (UtteranceEditor *editor = editorOf(id))
        editor->setBusy(true);
    // Sent exactly as typed: an empty text is an edit as well.
    auto editing = m_container.notifier(utteranceListProvider).editUtterance(id, text);
    const bool stored = co_await editing;
    if (!self)
        co_return;
    // Success ends the editing state, and editingChanged then closes the editor. On failure the
    // editor stays open with its text and is released for another try.
    if (stored) {
        m_model->setEditing(id, false);
    } else if (UtteranceEditor *editor = editorOf(id)) {
        editor->setBusy(false);
    }
}

void UtteranceList::copyAll()
{
    const AsyncValue<QList<UtteranceItem>> list = m_container.read(utteranceListProvider);
    const QString text = list.valueOrNull() ? meetingTranscriptText(*list.valueOrNull()) : QString();
    // Nothing final to copy: keep the clipboard and claim nothing.
    if (text.isEmpty())
        return;
    Platform::instance().clipboard->setText(text);
    m_container.notifier(appFeedbackProvider)
        .success(utteranceText(m_container, QStringLiteral("meeting.utterance.copied_all"),
                               QStringLiteral("已复制全部发言")));
}

// setValue calls onScroll before it returns. The flag tells that handler the move is the list's
// own, so it neither ends following nor loads older lines.
void UtteranceList::setScrollValue(int value)
{
    m_autoScroll = true;
    m_view->verticalScrollBar()->setValue(value);
    m_autoScroll = false;
}

void UtteranceList::scrollToBottom()
{
    if (!m_following)
        return;
    QPointer<UtteranceList> self = this;
    // Put off to the event loop so the new rows are in place first. Following is checked again
    // there, because the user may have scrolled away in between.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_following)
            return;
        self->m_view->settleLayout();
        QScrollBar *bar = self->m_view->verticalScrollBar();
        if (bar->value() == bar->maximum())
            return;
        // Stored before the start, since the animation's handler computes from it. The stop is
        // needed because starting a running animation has no effect and would leave it on its old
        // course.
        self->m_scrollFrom = bar->value();
        self->m_scrollAnimation->stop();
        self->m_scrollAnimation->start();
    });
}

void UtteranceList::onScroll(int value)
{
    // Called directly, not scheduled, so the buttons move in the same pass as their rows. It comes
    // before the early return because automatic moves need it as well.
    syncRowActions();
    // The list's own moves toward the end decide nothing, nor the view's
    // moves that keep the rows on screen in place.
    if (m_autoScroll || m_view->isAdjusting())
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    m_following = bar->maximum() - value < kFollowDistance;
    // A scroll away from the end must also stop a running animation, or its next step would pull
    // the user back down.
    if (!m_following)
        m_scrollAnimation->stop();
    if (value < kLoadMoreDistance && !m_loadingMore)
        fireAndForget(loadMoreKeepingAnchor());
}

// Loads the older page and keeps the lines on screen where they are, by comparing the scroll range
// before and after.
QCoro::Task<> UtteranceList::loadMoreKeepingAnchor()
{
    auto &notifier = m_container.notifier(utteranceListProvider);
    if (!notifier.hasMore())
        co_return;
    // Set before the first wait, so further scroll events near the top do not start a second load.
    m_loadingMore = true;
    // Both maximums are read after settling. A range still changing from estimated to measured
    // heights would otherwise be counted as added rows.
    m_view->settleLayout();
    QScrollBar *bar = m_view->verticalScrollBar();
    const int maximum = bar->maximum();
    const int offset = bar->value();
    QPointer<UtteranceList> self = this;
    auto loading = notifier.loadMore();
    co_await loading;
    if (!self)
        co_return;
    // The older page stands above what is on screen: move down by what it added.
    const AsyncValue<QList<UtteranceItem>> list = m_container.read(utteranceListProvider);
    // Fills the model here as well, so the range below includes the new page whether or not render
    // has run yet.
    if (list.hasValue() && !list.valueOrNull()->isEmpty())
        showItems(*list.valueOrNull());
    m_view->settleLayout();
    // The distance to the end stays the same: an offset of 40 with the maximum going from 2000 to
    // 2600 gives 640, and 1960 remain below in both cases. The loading flag is still set, so the
    // onScroll this causes cannot load another page.
    bar->setValue(std::clamp(offset + bar->maximum() - maximum, bar->minimum(), bar->maximum()));
    // Needed even after setValue, which sends no signal when the value does not change.
    syncRowActions();
    m_loadingMore = false;
}
