/*
 * Shows the stored file records page by page and lets the user search, filter, select and delete
 * them. A control's signal changes the query, the filter or the selection; the first two then
 * start a reset load, and load() fetches a page, stores it in m_records and hands it to the list
 * model. refreshView() derives the visible page and the state of the controls from the members, so
 * code that changes a member calls it afterwards. Loads and deletions are coroutines on this
 * widget, so after each wait they check that it still exists before touching it.
 */
#include "features/knowledge_base/ui/widgets/kb_file_records_widget.h"

#include "core/async/clock.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "features/knowledge_base/ui/widgets/kb_file_record_list.h"
#include "features/knowledge_base/ui/widgets/kb_file_records_toolbar.h"
#include "features/knowledge_base/ui/widgets/kb_load_error_view.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// How many records one request asks for; further ones come through the next page token.
constexpr int kPageSize = 50;
// The pause in typing after which a search starts, so that a quickly typed word costs one request
// and not one per letter.
constexpr std::chrono::milliseconds kSearchDebounce{350};

// Gives the segment value the toolbar registered for this filter; filterOf() is the way back, and
// the three strings must agree in both and in the toolbar. The orphaned case leaves the switch so
// that the function returns on every path.
QString filterValue(KBFileReferenceFilter filter)
{
    switch (filter) {
    case KBFileReferenceFilter::all:
        return QStringLiteral("all");
    case KBFileReferenceFilter::referenced:
        return QStringLiteral("referenced");
    case KBFileReferenceFilter::orphaned:
        break;
    }
    return QStringLiteral("orphaned");
}

// An unknown value falls back to the unfiltered list.
KBFileReferenceFilter filterOf(const QString &value)
{
    if (value == QLatin1String("referenced"))
        return KBFileReferenceFilter::referenced;
    if (value == QLatin1String("orphaned"))
        return KBFileReferenceFilter::orphaned;
    return KBFileReferenceFilter::all;
}

// The returned widget has no parent; the stack it is added to becomes its owner.
QWidget *fileSkeleton()
{
    auto *bars = new QWidget;
    bars->setObjectName(MCPDebugKeys::knowledgeFilePoolSkeleton());
    auto *column = new QVBoxLayout(bars);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    for (int i = 0; i < 8; ++i)
        column->addWidget(new ShimmerBox(std::nullopt, 72, 12, bars));
    column->addStretch();
    return new ShimmerLoading(bars);
}

} // namespace

KBFileRecordsWidget::KBFileRecordsWidget(ProviderContainer &container, int reloadCount, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_reloadCount(reloadCount)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::knowledgeFilePool());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);

    // The order of insertion matters: the skeleton is page 0, the error host page 1 and the
    // content page 2. refreshView() and currentView() address the pages by these numbers.
    m_views->addWidget(fileSkeleton());
    m_errorHost = new QWidget;
    m_errorHost->setObjectName(MCPDebugKeys::knowledgeFilePoolError());
    auto *errorLayout = new QVBoxLayout(m_errorHost);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    m_views->addWidget(m_errorHost);
    buildContent();

    // Comes after buildContent() because retranslate() writes to the toolbar, the footer and the
    // empty page.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    applyTheme();
    // Comes last: load() runs up to its first wait within this call and already goes through
    // refreshView(), which needs the finished widgets.
    startLoad(true);
}

KBFileRecordsWidget::~KBFileRecordsWidget() = default;

void KBFileRecordsWidget::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::knowledgeFilePoolContent());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildToolbar(content, column);
    m_divider = new QWidget(content);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);

    m_body = new QStackedWidget(content);
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(8, 8, 8, 8);
    listColumn->setSpacing(8);
    m_model = new KBFileRecordListModel(this);
    m_list = new QListView(listPage);
    m_list->setObjectName(MCPDebugKeys::knowledgeFilePoolList());
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use that for the rest, so the delegate has to give each
    // row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // Qt's own selection is off because the ticked rows are kept in m_selectedIds. A click is
    // still reported and goes to toggleRecord().
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The subtitle is built on request through text(), so it is in the current language whenever
    // the delegate asks for it, and nothing translated is stored in the model.
    m_list->setItemDelegate(new KBFileRecordDelegate(
        [this](qint64 sizeBytes, int referenceCount) {
            return formatBytes(sizeBytes) + QStringLiteral(" · ")
                   + text(QStringLiteral("kb.file_records.reference_count"), QStringLiteral("{count} 个知识库引用"),
                          {{QStringLiteral("count"), referenceCount}});
        },
        m_list));
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { toggleRecord(index.data(KBFileRecordListModel::IdRole).toString()); });
    listColumn->addWidget(m_list, 1);

    buildFooter(listPage, listColumn);
    m_body->addWidget(listPage);

    m_empty = new QWidget;
    m_empty->setObjectName(MCPDebugKeys::knowledgeFilePoolEmpty());
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyIcon);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch();
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    m_views->addWidget(content);
}

void KBFileRecordsWidget::buildToolbar(QWidget *content, QVBoxLayout *column)
{
    m_toolbar = new KBFileRecordsToolbar(content);
    connect(m_toolbar->clearAction(), &QAction::triggered, this, &KBFileRecordsWidget::clearSearch);
    // textChanged also fires when code changes the field, which keeps the clear action in step
    // with the text. textEdited fires for user input alone, so emptying the field in clearSearch()
    // does not schedule another search.
    connect(m_toolbar->search(), &QLineEdit::textChanged, this, [this] { refreshView(); });
    connect(m_toolbar->search(), &QLineEdit::textEdited, this, &KBFileRecordsWidget::scheduleSearch);
    connect(m_toolbar->search(), &QLineEdit::returnPressed, this, &KBFileRecordsWidget::submitSearch);
    connect(m_toolbar->filter(), &SegmentedButton::selectionChanged, this,
            [this](const QString &value) { setReferenceFilter(filterOf(value)); });
    // clicked, not toggled: refreshView() sets the check state from code, and toggled would turn
    // that into a new selection change.
    connect(m_toolbar->selectAll(), &QCheckBox::clicked, this, &KBFileRecordsWidget::toggleSelectAllVisible);
    connect(m_toolbar->refresh(), &QToolButton::clicked, this, [this] { startLoad(true); });
    connect(m_toolbar->deleteButton(), &QPushButton::clicked, this, &KBFileRecordsWidget::deleteSelected);
    column->addWidget(m_toolbar);
}

// The retry button, the load-more button and the spinner share one centred place, and
// refreshView() decides which of them shows. Both buttons ask for the next page; after a failure
// the token is unchanged, so retry requests the same page again.
void KBFileRecordsWidget::buildFooter(QWidget *listPage, QVBoxLayout *listColumn)
{
    m_footer = new QWidget(listPage);
    m_footer->setObjectName(MCPDebugKeys::knowledgeFilePoolFooter());
    auto *footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addStretch();
    m_retryFooter = new QPushButton(m_footer);
    m_retryFooter->setObjectName(MCPDebugKeys::knowledgeFilePoolRetryMore());
    m_retryFooter->setProperty("variant", QStringLiteral("outlined"));
    connect(m_retryFooter, &QPushButton::clicked, this, [this] { startLoad(false); });
    footerLayout->addWidget(m_retryFooter);
    m_loadMore = new QPushButton(m_footer);
    m_loadMore->setObjectName(MCPDebugKeys::knowledgeFilePoolLoadMore());
    m_loadMore->setProperty("variant", QStringLiteral("text"));
    connect(m_loadMore, &QPushButton::clicked, this, [this] { startLoad(false); });
    footerLayout->addWidget(m_loadMore);
    m_moreSpinner = new ProgressRing(QColor(), 20, 2.5, m_footer);
    footerLayout->addWidget(m_moreSpinner);
    footerLayout->addStretch();
    listColumn->addWidget(m_footer);
}

// The number serves purely as a change signal: going from 3 to 4 reloads from the first page,
// while passing 4 again does nothing.
void KBFileRecordsWidget::setReloadCount(int reloadCount)
{
    if (reloadCount == m_reloadCount)
        return;
    m_reloadCount = reloadCount;
    startLoad(true);
}

// Mirrors the order in which the constructor filled the stack.
KBFileRecordsWidget::View KBFileRecordsWidget::currentView() const
{
    switch (m_views->currentIndex()) {
    case 0:
        return View::skeleton;
    case 1:
        return View::error;
    default:
        return View::content;
    }
}

// "Visible" means loaded, not scrolled into sight. An empty list counts as not selected; otherwise
// the select-all box would be ticked with nothing to select.
bool KBFileRecordsWidget::allVisibleSelected() const
{
    if (m_records.isEmpty())
        return false;
    for (const KBFile &record : m_records) {
        if (!m_selectedSet.contains(record.id))
            return false;
    }
    return true;
}

// Lets signal handlers, which cannot wait, start the coroutine.
void KBFileRecordsWidget::startLoad(bool reset)
{
    fireAndForget(load(reset));
}

// A reset drops what is loaded and fetches the first page; otherwise the page after
// m_nextPageToken is appended. The state is switched and shown before the wait, and the result is
// applied after it.
QCoro::Task<> KBFileRecordsWidget::load(bool reset)
{
    // A further page is not requested during a reset, since its token belongs to the list being
    // replaced. A reset may start during another reset and overtakes it.
    if (m_loadingMore || (!reset && m_loading))
        co_return;
    // Tells an overtaken answer from the current one. If one reset takes number 5 and the next one
    // 6, the answer to the first finds 5 against 6 and is dropped. A further page keeps the
    // current number.
    const quint64 generation = reset ? ++m_resetGeneration : m_resetGeneration;
    if (reset) {
        m_loading = true;
        // The selection goes with the records, so no id stays ticked for a row that the new query
        // may not bring back.
        m_records.clear();
        m_model->setRecords({});
        setSelection({});
        m_nextPageToken.reset();
    } else {
        m_loadingMore = true;
    }
    m_error = nullptr;
    refreshView();

    // The coroutine does not keep the widget alive, so it needs a pointer that turns null when the
    // widget is destroyed.
    QPointer<KBFileRecordsWidget> self(this);
    const KBFileRecordsLoader loader = m_container.read(kbFileRecordsLoaderProvider);
    auto call = awaitOutcome(loader(kPageSize, reset ? std::nullopt : m_nextPageToken, m_query, m_referenceFilter), {});
    const Outcome<FileListResult> page = co_await call;
    // Gone, or overtaken by a newer reset: that one owns the view now.
    if (!self || generation != m_resetGeneration)
        co_return;
    if (page) {
        if (reset)
            m_records = page->files;
        else
            m_records.append(page->files);
        // The model gets the whole list each time, also after an append, so m_records stays the
        // single source for its rows.
        m_model->setRecords(m_records);
        m_model->setSelection(m_selectedSet);
        // An empty token means that there is no further page, and the load-more button then stays
        // hidden.
        m_nextPageToken = page->nextPageToken;
        m_total = page->total;
    } else {
        // Records that are already loaded stay, as do the token and the total. With nothing loaded
        // the error fills the page, and its view must be built before refreshView() shows the
        // host; otherwise the footer offers the retry.
        m_error = page.error();
        if (m_records.isEmpty())
            buildErrorView();
    }
    // Reached only by the load that is still current; an overtaken one leaves before this, so it
    // cannot clear the flag of the reset that replaced it.
    m_loading = false;
    m_loadingMore = false;
    refreshView();
}

// Each edit puts a new timer in m_debounce. The trimmed text is compared with the running query
// when the timer fires, so adding a space to "abc", or typing a letter and removing it again,
// starts no load.
void KBFileRecordsWidget::scheduleSearch(const QString &text)
{
    TimerFactory *timers = m_container.read(timerFactoryProvider);
    m_debounce = timers->singleShot(kSearchDebounce, [this, text] {
        const QString trimmed = text.trimmed();
        if (trimmed == m_query)
            return;
        m_query = trimmed;
        startLoad(true);
    });
}

// Enter searches at once instead of after the pause. Storing the query before the load also keeps
// the same term from being fetched twice, as both ways compare with m_query.
void KBFileRecordsWidget::submitSearch()
{
    m_debounce.reset();
    const QString trimmed = m_toolbar->search()->text().trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    startLoad(true);
}

void KBFileRecordsWidget::clearSearch()
{
    // Both are checked because they can differ: text typed within the last 350 ms is in the field
    // but not yet in m_query.
    if (m_toolbar->search()->text().isEmpty() && m_query.isEmpty())
        return;
    m_debounce.reset();
    m_toolbar->search()->clear();
    m_query.clear();
    startLoad(true);
}

void KBFileRecordsWidget::setReferenceFilter(KBFileReferenceFilter filter)
{
    if (filter == m_referenceFilter) {
        // No load is needed, but the filter control is set to m_referenceFilter again, in case its
        // own state has moved away from it.
        refreshView();
        return;
    }
    m_referenceFilter = filter;
    startLoad(true);
}

// The list keeps the order of ticking and is what gets deleted; the set answers the lookups. They
// must hold the same ids, so changes to the selection go through here. The view is not refreshed,
// which is left to the caller.
void KBFileRecordsWidget::setSelection(QStringList ids)
{
    m_selectedIds = std::move(ids);
    m_selectedSet = QSet<QString>(m_selectedIds.cbegin(), m_selectedIds.cend());
    m_model->setSelection(m_selectedSet);
}

// A partial selection is completed, not cleared: with a, b and c loaded and b ticked, the first
// click gives b, a, c and the next one gives none. Clearing removes just the ids of loaded
// records.
void KBFileRecordsWidget::toggleSelectAllVisible()
{
    QStringList ids = m_selectedIds;
    if (!allVisibleSelected()) {
        for (const KBFile &record : m_records) {
            if (!ids.contains(record.id))
                ids.append(record.id);
        }
    } else {
        QSet<QString> loaded;
        for (const KBFile &record : m_records)
            loaded.insert(record.id);
        ids.removeIf([&loaded](const QString &id) { return loaded.contains(id); });
    }
    setSelection(std::move(ids));
    refreshView();
}

void KBFileRecordsWidget::toggleRecord(const QString &id)
{
    // An index that yields no id gives an empty string, which must not enter the selection.
    if (id.isEmpty())
        return;
    QStringList ids = m_selectedIds;
    // removeOne() reports whether the id was there, so one call both unticks a ticked record and
    // tells when to tick it.
    if (!ids.removeOne(id))
        ids.append(id);
    setSelection(std::move(ids));
    refreshView();
}

// Deletion asks twice, and the second dialog opens from the answer to the first. A dialog closed
// without an answer counts as a refusal.
void KBFileRecordsWidget::deleteSelected()
{
    if (m_selectedIds.isEmpty() || m_deleting)
        return;
    // The ids are copied now and passed through both dialogs, so the number shown in the second
    // one and the files deleted match the selection at the time of the click.
    const QStringList ids = m_selectedIds;
    QPointer<KBFileRecordsWidget> self(this);
    AppDialog::confirmDanger(
        this, text(QStringLiteral("kb.file_records.delete.first_title")),
        text(QStringLiteral("kb.file_records.delete.first_message")),
        [self, ids](std::optional<bool> confirmed) {
            // The widget may be gone by the time the user answers, so the callbacks hold the
            // guarded pointer and check it before use.
            if (!confirmed.value_or(false) || !self)
                return;
            AppDialog::confirmDanger(
                self, self->text(QStringLiteral("kb.file_records.delete.second_title")),
                self->text(QStringLiteral("kb.file_records.delete.second_message"), {},
                           {{QStringLiteral("count"), int(ids.size())}}),
                [self, ids](std::optional<bool> sure) {
                    if (sure.value_or(false) && self)
                        fireAndForget(self->runDeletion(ids));
                },
                self->text(QStringLiteral("kb.file_records.delete.confirm")),
                self->text(QStringLiteral("common.cancel"), QStringLiteral("取消")),
                MCPDebugKeys::knowledgeFilePoolDeleteSecondConfirm());
        },
        text(QStringLiteral("common.continue_action")), text(QStringLiteral("common.cancel"), QStringLiteral("取消")),
        MCPDebugKeys::knowledgeFilePoolDeleteFirstConfirm());
}

QCoro::Task<> KBFileRecordsWidget::runDeletion(QStringList ids)
{
    // Checked again because deleteSelected() tested the flag before the dialogs, and another
    // deletion may have begun since.
    if (m_deleting)
        co_return;
    m_deleting = true;
    refreshView();
    QPointer<KBFileRecordsWidget> self(this);
    ProviderContainer &container = m_container;
    const KBFileRecordsDeleter deleter = container.read(kbFileRecordsDeleterProvider);
    auto call = awaitOutcome(deleter(std::move(ids)), publicFailure);
    const Outcome<int> deleted = co_await call;
    if (!self)
        co_return;
    if (deleted) {
        container.invalidate(knowledgeBaseListProvider);
        container.notifier(appFeedbackProvider)
            .success(text(QStringLiteral("kb.file_records.deleted"), {}, {{QStringLiteral("count"), *deleted}}));
        // The reload is awaited with m_deleting still set, so the delete button stays disabled
        // until the reload has finished. The reset also empties the selection, which still names
        // the deleted files.
        auto reload = load(true);
        co_await std::move(reload);
        if (!self)
            co_return;
    } else {
        // Records and selection are left as they were, so the user can try again without ticking
        // the files anew.
        container.notifier(appFeedbackProvider)
            .error(text(QStringLiteral("kb.file_records.delete_failed"), {},
                        {{QStringLiteral("error"), deleted.failure()}}));
    }
    m_deleting = false;
    refreshView();
}

// The view takes its error and texts when it is created, so a new error or another language needs
// a new view.
void KBFileRecordsWidget::buildErrorView()
{
    if (m_errorContent) {
        // Hidden at once because the old view lives on until the event loop deletes it. It is not
        // deleted directly since its own retry button can lead here through startLoad() while the
        // click is still being handled.
        m_errorContent->hide();
        m_errorContent->deleteLater();
        m_errorContent = nullptr;
    }
    m_errorContent = createKBLoadErrorView(
        m_errorHost, m_container, m_error, text(QStringLiteral("kb.management"), QStringLiteral("知识库管理")),
        text(QStringLiteral("kb.file_pool.load_failed")), text(QStringLiteral("common.retry")),
        MCPDebugKeys::knowledgeFilePool(), [this] { startLoad(true); });
    m_errorHost->layout()->addWidget(m_errorContent);
}

// Loading comes before an error, and an error takes the whole page only if no records are loaded.
// In both cases the function returns early, so the toolbar and footer keep their last state until
// the content page shows again.
void KBFileRecordsWidget::refreshView()
{
    if (m_loading) {
        showStackPage(m_views, m_views->widget(0));
        return;
    }
    if (m_error && m_records.isEmpty()) {
        showStackPage(m_views, m_views->widget(1));
        return;
    }
    showStackPage(m_views, m_views->widget(2));
    const bool busy = isBusy();
    QLineEdit *search = m_toolbar->search();
    search->setEnabled(!busy);
    m_toolbar->clearAction()->setVisible(!search->text().isEmpty());
    m_toolbar->clearAction()->setEnabled(!busy);
    m_toolbar->filter()->setEnabled(!busy);
    m_toolbar->filter()->setSelected(filterValue(m_referenceFilter));
    m_toolbar->selectAll()->setChecked(allVisibleSelected());
    m_toolbar->selectAll()->setEnabled(!m_records.isEmpty() && !busy);
    // Shows loaded against total, such as 50 of 120, until something is ticked; from then on it
    // shows the number of ticked records.
    m_toolbar->count()->setText(m_selectedIds.isEmpty() ? text(QStringLiteral("kb.file_records.loaded_count"), {},
                                                               {{QStringLiteral("total"), m_total},
                                                                {QStringLiteral("loaded"), int(m_records.size())}})
                                                        : text(QStringLiteral("kb.file_records.selected_count"), {},
                                                               {{QStringLiteral("count"), int(m_selectedIds.size())}}));
    m_toolbar->refresh()->setEnabled(!busy);
    m_toolbar->deleteButton()->setEnabled(!m_selectedIds.isEmpty() && !m_deleting);
    m_toolbar->setDeleting(m_deleting);
    showStackPage(m_body, m_body->widget(m_records.isEmpty() ? 1 : 0));

    // The footer shows one of its three parts. With 50 records and a token it offers load more,
    // during the request the spinner, and after a failure just the retry button. Without a token,
    // a request or an error it disappears.
    const bool failedMore = m_error && !m_records.isEmpty();
    m_footer->setVisible(failedMore || m_loadingMore || m_nextPageToken.has_value());
    m_retryFooter->setVisible(failedMore);
    m_retryFooter->setEnabled(!busy);
    m_moreSpinner->setVisible(!failedMore && m_loadingMore);
    m_loadMore->setVisible(!failedMore && !m_loadingMore && m_nextPageToken.has_value());
    // The count text and the visible controls may have changed width, so the toolbar rows are
    // measured again at the end.
    m_toolbar->relayout();
}

QString KBFileRecordsWidget::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

void KBFileRecordsWidget::retranslate()
{
    m_toolbar->search()->setPlaceholderText(text(QStringLiteral("kb.file_records.search_hint")));
    m_toolbar->clearAction()->setToolTip(text(QStringLiteral("common.clear"), QStringLiteral("清除")));
    SegmentedButton *filter = m_toolbar->filter();
    filter->setSegmentLabel(QStringLiteral("all"), text(QStringLiteral("kb.file_records.filter.all")));
    filter->setSegmentLabel(QStringLiteral("referenced"), text(QStringLiteral("kb.file_records.filter.referenced")));
    filter->setSegmentLabel(QStringLiteral("orphaned"), text(QStringLiteral("kb.file_records.filter.orphaned")));
    m_toolbar->refresh()->setToolTip(text(QStringLiteral("common.refresh"), QStringLiteral("刷新")));
    m_toolbar->deleteButton()->setText(text(QStringLiteral("common.delete"), QStringLiteral("删除")));
    m_retryFooter->setText(text(QStringLiteral("kb.file_records.retry_load")));
    m_loadMore->setText(text(QStringLiteral("notification.load_more"), QStringLiteral("加载更多")));
    m_emptyText->setText(text(QStringLiteral("kb.file_records.empty")));
    // The error view has its texts built in, so it is replaced when it is the page on show.
    if (m_error && m_records.isEmpty() && !m_loading)
        buildErrorView();
    // Sets the count label, whose text depends on the current numbers and is therefore not set
    // above.
    refreshView();
    // The rows have no widgets whose text could be set; a repaint makes them fetch their subtitles
    // in the new language.
    m_list->viewport()->update();
}

void KBFileRecordsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measures this widget's width and not the toolbar's, so the choice of shape does not depend
    // on the size the current shape asks for.
    m_toolbar->setMediumLayout(AppLayoutConstraints::isMediumOrWider(width()));
}

void KBFileRecordsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Icons and style sheets carry fixed colours and have to be made anew for each theme. The toolbar
// is left out because it handles its own theme changes.
void KBFileRecordsWidget::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(semantic.divider)));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_retryFooter->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    m_moreSpinner->setColor(scheme.primary);
    m_emptyIcon->setPixmap(AppIcons::icon(QStringLiteral("folder_off"), semantic.textTertiary, 72).pixmap(72, 72));
    m_emptyText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textSecondary));
    refreshView();
}
