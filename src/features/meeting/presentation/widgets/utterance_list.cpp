/*
 * Shows the selected meeting's transcript as a column of tiles under a toolbar, or a loading,
 * error or empty panel when there are no rows. A watcher on utteranceListProvider calls
 * UtteranceList::render(), which picks the panel or hands the items to the tiles by position.
 * Edits, retries and requests for older pages go back through the provider, and their results
 * return by the same watcher. Two flags steer scrolling: m_following keeps the view at the end,
 * and m_loadingMore admits one page request at a time. Work that depends on finished layout, or
 * that would delete a button during its own click, is put off with zero-delay timers.
 */
#include "features/meeting/presentation/widgets/utterance_list.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

QString utteranceText(ProviderContainer &c, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&c, key, fallback, args);
}

// The key becomes the object name, by which the button can be looked up, and the parent owns the
// button.
QToolButton *actionButton(const QString &icon, const QColor &color, const QString &tooltip, const QString &key,
                          QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(AppIcons::icon(icon, color, 14));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    return button;
}

} // namespace

// Partial lines are left out, so a transcript with nothing final gives an empty string, which
// copyAll() takes as nothing to copy. The three values go into one arg() call, which replaces all
// markers in a single pass; a "%3" spoken in a name or text is therefore left as it is.
QString meetingTranscriptText(const QList<UtteranceItem> &items)
{
    QString text;
    for (const UtteranceItem &item : items) {
        if (!item.isPartial)
            text += QStringLiteral("[%1] %2: %3\n").arg(item.formattedTime(), item.speakerName, item.text);
    }
    return text;
}

// The outer row and m_body last as long as the tile; render() replaces only what is inside m_body.
UtteranceTile::UtteranceTile(ProviderContainer &container, UtteranceItem item, EditAction edit, QWidget *parent)
    : QWidget(parent), m_container(container), m_item(std::move(item)), m_edit(std::move(edit))
{
    setObjectName(QStringLiteral("meeting_utterance_tile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_body = new QWidget(this);
    row->addWidget(m_body, 1);
    render();
}

void UtteranceTile::setItem(UtteranceItem item)
{
    // Skipping equal items matters because the list calls this for every existing tile on each
    // update, and a rebuild would lose the text selection and the cursor position. m_editing is
    // left alone, so a changed item does not close an open editor.
    if (item == m_item)
        return;
    m_item = std::move(item);
    render();
}

void UtteranceTile::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    // What the user has typed must be read before the editor is deleted below. If the item says
    // "a" and the field says "ab" when a new item arrives, the rebuilt field starts with "ab";
    // without an open editor it starts from the item's text.
    QString editedText = m_editor ? m_editor->toPlainText() : m_item.text;
    // A widget refuses a second layout while it still has one, so the old layout goes first.
    // Deleting a layout does not delete the widgets in it, hence the separate sweep. It takes
    // direct children only, because their own children die with them and would otherwise be
    // deleted twice.
    delete m_body->layout();
    qDeleteAll(m_body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The old editor was among the deleted children; the pointer is set again only if the tile is
    // still in editing mode.
    m_editor = nullptr;
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);
    auto *time = new QLabel(m_item.formattedTime(), m_body);
    time->setFixedWidth(50);
    time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    time->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
    row->addWidget(time, 0, Qt::AlignTop);
    auto *bar = new QWidget(m_body);
    bar->setFixedSize(3, 36);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(m_item.color().name()));
    row->addWidget(bar, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *header = new QHBoxLayout;
    auto *speaker = new QLabel(m_item.speakerName, m_body);
    speaker->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(m_item.color().name()));
    header->addWidget(speaker);
    auto *sequence = new QLabel(QStringLiteral("#%1").arg(m_item.sequence), m_body);
    sequence->setStyleSheet(QStringLiteral("font-size: 9px; font-family: monospace; color: %1;")
                                .arg(theme.colorScheme.onSurfaceVariant.name()));
    header->addWidget(sequence);
    header->addStretch();
    column->addLayout(header);
    if (m_editing) {
        auto *editRow = new QHBoxLayout;
        m_editor = new QPlainTextEdit(editedText, m_body);
        m_editor->setObjectName(QStringLiteral("meeting_utterance_edit_field"));
        m_editor->setMaximumHeight(96);
        editRow->addWidget(m_editor, 1);
        auto *confirm = actionButton(QStringLiteral("check"), visual.success,
                                     utteranceText(m_container, QStringLiteral("meeting.utterance.confirm_edit"), QStringLiteral("确认编辑")),
                                     MCPDebugKeys::meetingUtteranceEditConfirm(m_item.id), m_body);
        // The handler cannot await, so the coroutine is started detached; confirmEdit() guards
        // itself against the tile being deleted meanwhile.
        connect(confirm, &QToolButton::clicked, this, [this] { fireAndForget(confirmEdit()); });
        auto *cancel = actionButton(QStringLiteral("close"), visual.error,
                                    utteranceText(m_container, QStringLiteral("meeting.utterance.cancel_edit"), QStringLiteral("取消编辑")),
                                    MCPDebugKeys::meetingUtteranceEditCancel(m_item.id), m_body);
        connect(cancel, &QToolButton::clicked, this, [this] {
            m_editing = false;
            m_editor->setPlainText(m_item.text);
            // render() deletes the cancel button, whose clicked signal is still being delivered
            // here, so the rebuild waits for the next pass of the event loop.
            QTimer::singleShot(0, this, &UtteranceTile::render);
        });
        editRow->addWidget(confirm, 0, Qt::AlignTop);
        editRow->addWidget(cancel, 0, Qt::AlignTop);
        column->addLayout(editRow);
        m_editor->setFocus();
    } else {
        auto *text = new QLabel(m_body);
        text->setObjectName(QStringLiteral("meeting_utterance_text"));
        text->setWordWrap(true);
        // Without this, QLabel would guess the format and might render a line that looks like HTML
        // as markup.
        text->setTextFormat(Qt::PlainText);
        if (m_item.isPartial) {
            // The caret marks a line still being recognised.
            text->setText(m_item.text + QStringLiteral("▏"));
            text->setStyleSheet(QStringLiteral("font-style: italic; font-size: 14px; color: %1;")
                                    .arg(theme.colorScheme.onSurfaceVariant.name()));
        } else {
            text->setText(m_item.text);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        column->addWidget(text);
        if (!m_item.isPartial) {
            // Status 4 shows the translated text if there is any, 2 and 3 show the progress text,
            // and 5 and 6 show the failure text. Any other value, and 4 with an empty translation,
            // adds no label at all.
            const int status = m_item.translationStatus.value();
            QLabel *translation = nullptr;
            if (status == 4 && !m_item.translatedText.isEmpty()) {
                translation = new QLabel(m_item.translatedText, m_body);
                translation->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.secondary.name()));
            } else if (status == 2 || status == 3) {
                translation = new QLabel(utteranceText(m_container, QStringLiteral("meeting.translation.processing"), QStringLiteral("翻译中")), m_body);
            } else if (status == 5 || status == 6) {
                translation = new QLabel(utteranceText(m_container, QStringLiteral("meeting.translation.failed"), QStringLiteral("翻译暂时失败")), m_body);
                translation->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
            }
            if (translation) {
                translation->setObjectName(QStringLiteral("meeting_utterance_translation"));
                translation->setWordWrap(true);
                column->addWidget(translation);
            }
        }
    }
    row->addLayout(column, 1);
    // Partial lines can be neither copied nor edited, and while editing the confirm and cancel
    // buttons take the place of these two.
    if (!m_item.isPartial && !m_editing) {
        auto *copy = actionButton(QStringLiteral("content_copy"), theme.colorScheme.onSurfaceVariant,
                                  utteranceText(m_container, QStringLiteral("common.copy"), QStringLiteral("复制")),
                                  MCPDebugKeys::meetingUtteranceCopy(m_item.id), m_body);
        // m_item is read at the time of the click, so the copied text is that of the item the tile
        // holds then.
        connect(copy, &QToolButton::clicked, this, [this] {
            Platform::instance().clipboard->setText(m_item.text);
            m_container.notifier(appFeedbackProvider)
                .success(utteranceText(m_container, QStringLiteral("meeting.utterance.copied"), QStringLiteral("已复制发言")));
        });
        auto *edit = actionButton(QStringLiteral("edit"), theme.colorScheme.onSurfaceVariant,
                                  utteranceText(m_container, QStringLiteral("common.edit"), QStringLiteral("编辑")),
                                  MCPDebugKeys::meetingUtteranceEdit(m_item.id), m_body);
        connect(edit, &QToolButton::clicked, this, [this] {
            m_editing = true;
            // Deferred for the same reason as in cancel: the rebuild deletes the button being
            // clicked.
            QTimer::singleShot(0, this, &UtteranceTile::render);
        });
        row->addWidget(copy, 0, Qt::AlignTop);
        row->addWidget(edit, 0, Qt::AlignTop);
    }
}

QCoro::Task<> UtteranceTile::confirmEdit()
{
    if (!m_editor || !m_edit)
        co_return;
    // The list may delete this tile while the edit is under way, so nothing of it may be touched
    // after the await until this pointer has been checked.
    QPointer<UtteranceTile> self = this;
    auto editing = m_edit(m_item.id, m_editor->toPlainText());
    const bool stored = co_await editing;
    // When the edit was not stored, the editor stays open with the typed text, so the user can try
    // again.
    if (!self || !stored)
        co_return;
    // The list may already have passed the edited item to setItem() during the await. m_editing
    // was still true then, so the field was rebuilt; only clearing the flag here lets render() put
    // the label back.
    m_editing = false;
    // With the pointer cleared, render() no longer reads the typed text; the widget itself is
    // still a child of m_body and is deleted in the sweep.
    m_editor = nullptr;
    render();
}

UtteranceList::UtteranceList(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("meeting_utterance_list"));
    // m_content stays in the stack for the life of the widget, while render() creates and removes
    // the m_state panel as needed.
    m_stack = new QStackedLayout(this);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *toolbar = new QWidget(m_content);
    toolbar->setObjectName(QStringLiteral("meeting_utterance_toolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 4, 12, 4);
    m_count = new QLabel(toolbar);
    m_count->setObjectName(QStringLiteral("meeting_utterance_count"));
    row->addWidget(m_count);
    row->addStretch();
    const ThemeData &theme = ThemeContextX::of(this);
    auto *copyAllButton = new QPushButton(AppIcons::icon(QStringLiteral("content_copy"), theme.colorScheme.onSurface, 14),
                                          utteranceText(container, QStringLiteral("meeting.copy_all"), QStringLiteral("复制全部")), toolbar);
    copyAllButton->setObjectName(QStringLiteral("meeting_copy_all_utterances_button"));
    copyAllButton->setProperty("variant", QStringLiteral("text"));
    connect(copyAllButton, &QPushButton::clicked, this, &UtteranceList::copyAll);
    row->addWidget(copyAllButton);
    m_bottom = new QPushButton(AppIcons::icon(QStringLiteral("arrow_downward"), theme.colorScheme.onSurface, 14),
                               utteranceText(container, QStringLiteral("meeting.back_to_bottom"), QStringLiteral("回到底部")), toolbar);
    m_bottom->setObjectName(QStringLiteral("meeting_scroll_utterances_bottom_button"));
    m_bottom->setProperty("variant", QStringLiteral("text"));
    connect(m_bottom, &QPushButton::clicked, this, [this] {
        // The flag must be set first, since scrollToBottom() does nothing while the view is not
        // following.
        m_following = true;
        scrollToBottom();
    });
    row->addWidget(m_bottom);
    column->addWidget(toolbar);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("meeting_utterance_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so the word-wrapped labels wrap to it.
    m_scroll->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The stretch stays the last entry of the layout and pushes the tiles to the top when they do
    // not fill the view.
    m_rows->addStretch();
    m_scroll->setWidget(rows);
    // valueChanged also fires for setValue() calls made by this class, so onScroll() runs after
    // programmatic scrolling too.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &UtteranceList::onScroll);
    column->addWidget(m_scroll, 1);
    m_stack->addWidget(m_content);

    // Set up last, because render() needs the stack, the count label, the button and the rows
    // built above.
    m_watcher = std::make_unique<ProviderWatcher>(container, this);
    m_watcher->watch(utteranceListProvider, [this](const auto &) { render(); });
}

// Defined here, where ProviderWatcher is a complete type, as std::unique_ptr requires to delete
// it.
UtteranceList::~UtteranceList() = default;

void UtteranceList::render()
{
    const AsyncValue<QList<UtteranceItem>> list = m_container.read(utteranceListProvider);
    // An empty list counts as no data and leads to a panel, not to an empty column of rows.
    const bool hasData = list.hasValue() && !list.valueOrNull()->isEmpty();
    if (list.isLoading() && m_stack->currentWidget() == m_content && hasData)
        return; // a retry keeps the rows until its result
    if (m_state) {
        m_stack->removeWidget(m_state);
        // The retry button inside the old panel may still be delivering its click, so the panel is
        // deleted later instead of at once. Until then it is hidden and has no name, so a lookup
        // by object name finds only the new panel.
        m_state->setObjectName(QString());
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    if (!hasData) {
        m_state = new QWidget(this);
        auto *column = new QVBoxLayout(m_state);
        // The placeholder rows are for a first load only. A reload after an error keeps the error
        // panel, and a reload of an empty transcript keeps the empty one, as long as the loading
        // value still carries that error or list.
        if (list.isLoading() && !list.hasValue() && !list.hasError()) {
            m_state->setObjectName(QStringLiteral("meeting_utterance_loading"));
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
            title->setObjectName(QStringLiteral("meeting_utterance_state_title"));
            title->setAlignment(Qt::AlignCenter);
            auto *detail = new QLabel(m_state);
            detail->setObjectName(QStringLiteral("meeting_utterance_state_detail"));
            detail->setWordWrap(true);
            detail->setAlignment(Qt::AlignCenter);
            detail->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
            column->addWidget(icon, 0, Qt::AlignHCenter);
            column->addWidget(title);
            column->addWidget(detail);
            // Reached only without rows to show: if a value holds both an error and a nonempty
            // list, hasData is true and the rows are shown instead.
            if (list.hasError()) {
                m_state->setObjectName(QStringLiteral("meeting_utterance_error"));
                icon->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), theme.colorScheme.error, 40).pixmap(40));
                title->setText(utteranceText(m_container, QStringLiteral("meeting.utterance.load_failed"), QStringLiteral("发言记录加载失败")));
                detail->setText(publicErrorMessage(list.error()));
                auto *retry = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                                              utteranceText(m_container, QStringLiteral("common.retry"), QStringLiteral("重试")), m_state);
                retry->setObjectName(QStringLiteral("meeting_utterance_retry_button"));
                retry->setProperty("variant", QStringLiteral("filled"));
                // Invalidating makes the provider build again, which requests the first page anew.
                connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(utteranceListProvider); });
                column->addWidget(retry, 0, Qt::AlignHCenter);
            } else {
                m_state->setObjectName(QStringLiteral("meeting_utterance_empty"));
                icon->setPixmap(AppIcons::icon(QStringLiteral("chat_bubble_outline"), theme.colorScheme.onSurfaceVariant, 40).pixmap(40));
                title->setText(utteranceText(m_container, QStringLiteral("meeting.no_utterances"), QStringLiteral("暂无发言记录")));
                detail->setText(utteranceText(m_container, QStringLiteral("meeting.utterance_empty_hint"),
                                              QStringLiteral("开始录制后，发言将实时显示在这里")));
            }
        }
        m_stack->addWidget(m_state);
        m_stack->setCurrentWidget(m_state);
        // The tiles are not removed here; they wait in the hidden m_content and take new items
        // when data next arrives.
        return;
    }
    const QList<UtteranceItem> &items = *list.valueOrNull();
    // render() runs on every change, so the flag keeps a second subscription from being made. The
    // callback holds a QPointer because the stream belongs to the container and may outlive this
    // widget.
    if (!m_subscribed) {
        m_subscribed = true;
        QPointer<UtteranceList> self = this;
        m_insertions = m_container.notifier(utteranceListProvider).onInserted().subscribe([self](const int &) {
            if (self)
                self->scrollToBottom();
        });
    }
    // The count includes partial lines, which copyAll() leaves out.
    m_count->setText(utteranceText(m_container, QStringLiteral("meeting.utterance_count"), QStringLiteral("{count} 条发言"),
                                   {{QStringLiteral("count"), QString::number(items.size())}}));
    m_bottom->setVisible(!m_following);
    // Tiles belong to positions: each keeps its state and takes the item now there.
    const UtteranceTile::EditAction edit = [container = &m_container](QString id, QString text) {
        return container->notifier(utteranceListProvider).editUtterance(std::move(id), std::move(text));
    };
    // Surplus tiles go from the end: with 5 tiles and 3 items, the last two are deleted and the
    // first three take the new items. Deleting a tile also removes it from the layout.
    while (m_tiles.size() > items.size())
        delete m_tiles.takeLast();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i < m_tiles.size()) {
            m_tiles[i]->setItem(items[i]);
        } else {
            auto *tile = new UtteranceTile(m_container, items[i], edit);
            // The index keeps new tiles ahead of the trailing stretch: with 3 tiles the layout
            // counts 4 entries, so the new one goes in at 3.
            m_rows->insertWidget(m_rows->count() - 1, tile);
            m_tiles.append(tile);
        }
    }
    m_stack->setCurrentWidget(m_content);
    scrollToBottom();
}

void UtteranceList::copyAll()
{
    const AsyncValue<QList<UtteranceItem>> list = m_container.read(utteranceListProvider);
    // The list is read at the time of the click; while there is no value, the text is empty and
    // the check below ends the call.
    const QString text = list.valueOrNull() ? meetingTranscriptText(*list.valueOrNull()) : QString();
    // Nothing final to copy: keep the clipboard and claim nothing.
    if (text.isEmpty())
        return;
    Platform::instance().clipboard->setText(text);
    m_container.notifier(appFeedbackProvider)
        .success(utteranceText(m_container, QStringLiteral("meeting.utterance.copied_all"), QStringLiteral("已复制全部发言")));
}

void UtteranceList::scrollToBottom()
{
    if (!m_following)
        return;
    QPointer<UtteranceList> self = this;
    // The scroll bar's maximum covers new rows only after they are laid out, so the jump waits for
    // the next pass. The flag is tested again there because the user may have scrolled away in
    // between.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_following)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void UtteranceList::onScroll()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Being less than 100 from the end counts as following. With a maximum of 1000, a value of 950
    // follows and 900 does not; when everything fits, both are 0 and the view follows.
    m_following = bar->maximum() - bar->value() < 100;
    // Near the top an older page is requested. The flag stops the many signals of one scroll
    // movement from starting a request each.
    if (bar->value() < 80 && !m_loadingMore)
        fireAndForget(loadMoreKeepingAnchor());
}

QCoro::Task<> UtteranceList::loadMoreKeepingAnchor()
{
    auto &notifier = m_container.notifier(utteranceListProvider);
    // Tested before the flag is set, as this early return would otherwise leave m_loadingMore true
    // and block later requests.
    if (!notifier.hasMore())
        co_return;
    m_loadingMore = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Both values must be taken before the load, since they describe the layout without the new
    // rows.
    const int maximum = bar->maximum();
    const int offset = bar->value();
    QPointer<UtteranceList> self = this;
    auto loading = notifier.loadMore();
    co_await loading;
    if (!self)
        co_return;
    // After the next pass the prepended rows are laid out.
    QTimer::singleShot(0, this, [self, maximum, offset] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        // Moving by the growth of the maximum keeps the same rows in view. With an offset of 40
        // and a maximum growing from 1000 to 1600, the target is 640; if the load failed and
        // nothing grew, it is 40 again.
        const int target = std::clamp(offset + bar->maximum() - maximum, bar->minimum(), bar->maximum());
        bar->setValue(target);
        // Cleared after setValue(), so the onScroll() call it triggers cannot start another load.
        // loadMore() returns normally after a failed request, so the flag is cleared in that case
        // too.
        self->m_loadingMore = false;
    });
}
