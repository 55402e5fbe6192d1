/*
 * Shows the compute receipts of lanComputeAuditProvider, with text search, an outcome filter and a
 * detail view. The constructor builds the loading, failure and loaded views in m_body before it
 * subscribes to the providers; show() then picks the view for a new value and passes receipts
 * through m_model into m_filter, which the list reads. Filter, data, text and theme changes end in
 * showLoaded(), which picks list or empty view and calls updateShown() for the highlight and side
 * detail. applyLayout() decides by page width whether the side pane shows, and activateRow()
 * follows that decision. Refresh and load more go to the provider's notifier.
 */
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_page.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_list.h"
#include "features/lan_sharing/ui/widgets/compute/lan_compute_audit_detail.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// Used twice: as the spacing between list and side pane, and as the gap in the check that decides
// whether both fit. Keeping one constant makes the check count the space the layout really takes.
constexpr int kSideGap = 12;

// The label belongs to parent. Word wrap lets a long translation break into lines instead of
// widening the pane.
QLabel *centred(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Sends an accessibility alert for the widget, so a screen reader can report a view change that
// moves no focus. show() calls it after switching m_body, when the widget's view is already the
// current one.
void announce(QWidget *widget)
{
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// The order matters: the views come first because the watcher callbacks and render() use their
// widgets without null checks. Labels are created empty here and get their words in applyTexts(),
// so a language change needs no rebuild.
LanComputeAuditPage::LanComputeAuditPage(ProviderContainer &container, QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanComputeAuditPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LanPageAppBar(QStringLiteral("lan_compute_audit_bar"), this);
    m_refresh = m_bar->addAction(MCPDebugKeys::lanComputeAuditRefresh(), QStringLiteral("refresh"), QString());
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { m_container.notifier(lanComputeAuditProvider).refresh(); });
    column->addWidget(m_bar);
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // The order of these three calls fixes the page indexes in m_body: loading 0, failure 1,
    // loaded 2. show() selects the failure view by index 1, so a view added before it would break
    // that.
    buildLoadingView();
    buildErrorView();
    buildLoadedView();
    // Runs after the controls and m_filter exist. The initial "all" selection was made before this
    // connection, so it does not call showLoaded() on a half-built page.
    connectFilters();
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
    m_watcher.watch(lanComputeAuditProvider, [this](const AsyncValue<LanComputeAuditState> &value) { show(value); });
    // Colours, icons and layout are applied once here, since the build methods leave them unset.
    render();
}

void LanComputeAuditPage::buildLoadingView()
{
    // Loading: a spinner in a live region.
    m_loading = new QWidget;
    m_loading->setObjectName(MCPDebugKeys::lanComputeAuditStatus());
    auto *loading = new QVBoxLayout(m_loading);
    auto *ring = new ProgressRing(QColor(), 32, 3, m_loading);
    loading->addStretch();
    loading->addWidget(ring, 0, Qt::AlignCenter);
    m_loadingText = centred(m_loading);
    m_loadingText->hide();
    loading->addStretch();
    m_body->addWidget(m_loading);
}

void LanComputeAuditPage::buildErrorView()
{
    // Failure: scrolls when the height is short.
    auto *errorScroll = lanVerticalScroll(QStringLiteral("lan_compute_audit_error_scroll"));
    m_error = new QWidget;
    m_error->setObjectName(MCPDebugKeys::lanComputeAuditStatus());
    auto *error = new QVBoxLayout(m_error);
    error->addStretch();
    m_errorIcon = centred(m_error);
    error->addWidget(m_errorIcon);
    error->addSpacing(12);
    m_errorText = centred(m_error);
    m_errorText->setObjectName(MCPDebugKeys::lanComputeAuditErrorText());
    error->addWidget(m_errorText);
    error->addSpacing(16);
    m_retry = new QPushButton(m_error);
    m_retry->setObjectName(MCPDebugKeys::lanComputeAuditRetry());
    m_retry->setProperty("variant", QStringLiteral("filled"));
    // A retry is the same call as the toolbar refresh; the button changes no view itself, because
    // the new provider value reaches show().
    connect(m_retry, &QPushButton::clicked, this, [this] { m_container.notifier(lanComputeAuditProvider).refresh(); });
    error->addWidget(m_retry, 0, Qt::AlignCenter);
    error->addStretch();
    errorScroll->setWidget(m_error);
    m_body->addWidget(errorScroll);
}

// Puts filters, list and footer in one column that takes the stretch, with the side pane to its
// right. buildSidePane() adds to m_row, so m_row must exist before that call.
void LanComputeAuditPage::buildLoadedView()
{
    // Loaded: the list pane and, when there is room, the detail beside it.
    m_loaded = new QWidget;
    m_loaded->setObjectName(MCPDebugKeys::lanComputeAuditLoaded());
    m_row = new QHBoxLayout(m_loaded);
    m_row->setSpacing(kSideGap);
    auto *pane = new QWidget(m_loaded);
    auto *paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    buildFilters(pane, paneColumn);
    buildRecordList(pane, paneColumn);
    buildFooter(pane, paneColumn);
    m_row->addWidget(pane, 1);

    buildSidePane();
    m_body->addWidget(m_loaded);
    fitStackToCurrent(m_content);
}

void LanComputeAuditPage::buildFilters(QWidget *pane, QVBoxLayout *paneColumn)
{
    // A QBoxLayout rather than a QHBoxLayout, so that applyLayout() can turn the same row into a
    // column on a compact page.
    m_filters = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filters->setContentsMargins(0, 12, 0, 8);
    m_filters->setSpacing(12);
    m_search = new QLineEdit(pane);
    m_search->setObjectName(MCPDebugKeys::lanComputeAuditSearch());
    m_searchIcon = addDecorativeIcon(m_search, QIcon());
    m_clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(MCPDebugKeys::lanComputeAuditSearchClear());
    m_clear->setVisible(false);
    // Clearing goes through the line edit, so textChanged fires and the handler in
    // connectFilters() resets the query and hides this action.
    connect(m_clear, &QAction::triggered, m_search, &QLineEdit::clear);
    m_filters->addWidget(m_search, 1);
    m_outcomes = new SegmentedButton(pane);
    m_outcomes->setObjectName(MCPDebugKeys::lanComputeAuditOutcome());
    // The first argument is the segment's id. connectFilters() compares these ids and applyTexts()
    // uses them to set labels, so a renamed id has to change in all three places.
    m_outcomes->addSegment(QStringLiteral("all"), QString(), QStringLiteral("lan_compute_audit_filter_all"));
    m_outcomes->addSegment(QStringLiteral("succeeded"), QString(), QStringLiteral("lan_compute_audit_filter_success"));
    m_outcomes->addSegment(QStringLiteral("failed"), QString(), QStringLiteral("lan_compute_audit_filter_failed"));
    m_outcomes->setSelected(QStringLiteral("all"));
    m_filters->addWidget(m_outcomes, 0, Qt::AlignLeft);
    paneColumn->addLayout(m_filters);
}

// Chains m_model to m_filter to the list. Rows reported by the list are therefore rows of
// m_filter, not of m_model, and activateRow() must be given such filtered rows.
void LanComputeAuditPage::buildRecordList(QWidget *pane, QVBoxLayout *paneColumn)
{
    m_model = new LanComputeAuditRecordModel(this);
    m_filter = new LanComputeAuditFilterModel(this);
    m_filter->setSourceModel(m_model);
    // The delegate receives a lookup function rather than finished strings. The function captures
    // this, so it must not be called after the page is gone; the page is passed as the delegate's
    // parent.
    m_delegate = new LanComputeAuditTileDelegate(
        [this](const char *key, const char *fallback) { return t(key, fallback); }, this);
    m_content = new QStackedWidget(pane);
    m_list = new QListView;
    m_list->setObjectName(MCPDebugKeys::lanComputeAuditList());
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_filter);
    m_list->setItemDelegate(m_delegate);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view measure one row and reuse the size for the rest, which is right only while the
    // delegate gives rows the same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    m_content->addWidget(m_list);
    m_empty = new QWidget;
    m_empty->setObjectName(MCPDebugKeys::lanComputeAuditEmpty());
    auto *empty = new QVBoxLayout(m_empty);
    empty->addStretch();
    m_emptyIcon = centred(m_empty);
    empty->addWidget(m_emptyIcon);
    empty->addSpacing(12);
    m_emptyText = centred(m_empty);
    m_emptyText->setObjectName(MCPDebugKeys::lanComputeAuditEmptyText());
    empty->addWidget(m_emptyText);
    empty->addStretch();
    m_content->addWidget(m_empty);
    paneColumn->addWidget(m_content, 1);
}

// Holds the spinner, the error line and the load-more button. updateFooter() chooses among them
// from the provider state, while showLoaded() decides whether the footer as a whole is visible.
void LanComputeAuditPage::buildFooter(QWidget *pane, QVBoxLayout *paneColumn)
{
    m_footer = new QWidget(pane);
    m_footer->setObjectName(MCPDebugKeys::lanComputeAuditFooter());
    // Keeps a small strip under the list even when spinner, error and button are all hidden.
    m_footer->setMinimumHeight(24);
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 8, 0, 8);
    m_footerSpinner = new ProgressRing(QColor(), 20, 2, m_footer);
    footer->addWidget(m_footerSpinner, 0, Qt::AlignCenter);
    m_footerError = centred(m_footer);
    m_footerError->setObjectName(MCPDebugKeys::lanComputeAuditFooterError());
    footer->addWidget(m_footerError);
    m_loadMore = new QPushButton(m_footer);
    m_loadMore->setObjectName(MCPDebugKeys::lanComputeAuditLoadMore());
    m_loadMore->setProperty("variant", QStringLiteral("outlined"));
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { m_container.notifier(lanComputeAuditProvider).loadMore(); });
    footer->addWidget(m_loadMore, 0, Qt::AlignCenter);
    paneColumn->addWidget(m_footer);
}

// The pane starts with just the placeholder. updateShown() later adds a detail widget to the same
// layout and hides the placeholder, so one of the two fills the pane.
void LanComputeAuditPage::buildSidePane()
{
    m_side = new QFrame(m_loaded);
    m_side->setObjectName(MCPDebugKeys::lanComputeAuditSide());
    m_sideLayout = new QVBoxLayout(m_side);
    // The detail paints the surface; the rounded frame stays clear of it.
    m_sideLayout->setContentsMargins(6, 6, 6, 6);
    m_placeholder = centred(m_side);
    m_placeholder->setObjectName(MCPDebugKeys::lanComputeAuditPlaceholder());
    m_sideLayout->addWidget(m_placeholder);
    m_row->addWidget(m_side);
}

// Both handlers change m_filter first and call showLoaded() afterwards, since that method reads
// the filtered row count.
void LanComputeAuditPage::connectFilters()
{
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) {
        m_clear->setVisible(!query.isEmpty());
        m_filter->setQuery(query);
        showLoaded();
    });
    connect(m_outcomes, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        // An id other than "succeeded" or "failed" falls through to all, so an unknown value
        // widens the list instead of emptying it.
        m_filter->setOutcome(value == QLatin1String("succeeded") ? LanComputeAuditOutcome::succeeded
                             : value == QLatin1String("failed")  ? LanComputeAuditOutcome::failed
                                                                 : LanComputeAuditOutcome::all);
        showLoaded();
    });
}

LanComputeAuditPage::~LanComputeAuditPage() = default;

QString LanComputeAuditPage::t(const char *key, const char *fallback) const
{
    return lanTr(&m_container, key, fallback);
}

// Reads the state back from the two stacks rather than from a stored flag, so it cannot drift from
// what is displayed. With m_body on the loaded view and m_content on m_empty it returns "empty".
QString LanComputeAuditPage::bodyState() const
{
    if (m_body->currentWidget() == m_loading)
        return QStringLiteral("loading");
    if (m_body->currentWidget() != m_loaded)
        return QStringLiteral("error");
    return m_content->currentWidget() == m_list ? QStringLiteral("list") : QStringLiteral("empty");
}

// Sets the words that do not depend on data, then refreshes the ones that do. Accessible names are
// copied from the text just set, so they must follow it.
void LanComputeAuditPage::applyTexts()
{
    m_bar->setTitle(t("lan.compute_audit.title", "LAN 算力执行记录"));
    m_refresh->setToolTip(t("lan.refresh", "刷新"));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_loading->setAccessibleName(t("lan.compute_audit.loading", "正在加载 LAN 算力执行记录"));
    m_errorText->setText(t("lan.compute_audit.load_failed", "执行记录加载失败"));
    m_error->setAccessibleName(m_errorText->text());
    m_retry->setText(t("lan.retry", "重试"));
    m_search->setPlaceholderText(t("lan.compute_audit.search_hint", "搜索节点、模型或执行 ID"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_clear->setToolTip(t("lan.clear", "清除"));
    m_outcomes->setSegmentLabel(QStringLiteral("all"), t("lan.compute_audit.filter_all", "全部"));
    m_outcomes->setSegmentLabel(QStringLiteral("succeeded"), t("lan.compute_audit.filter_success", "成功"));
    m_outcomes->setSegmentLabel(QStringLiteral("failed"), t("lan.compute_audit.filter_failed", "失败"));
    m_placeholder->setText(t("lan.compute_audit.select_record", "选择一条记录查看审计详情"));
    // The load-more button reads either "load more" or "retry" depending on the state, so its
    // label is redone from the current value. Without a value there is nothing to label yet and
    // the footer is left alone.
    const AsyncValue<LanComputeAuditState> current = m_container.read(lanComputeAuditProvider);
    if (const LanComputeAuditState *state = current.valueOrNull())
        updateFooter(*state);
    // Redoes the empty message in the new language and, through updateShown(), repaints the list.
    showLoaded();
}

// Reapplies what depends on the theme or on the pixel ratio. Pixmaps and style sheets hold fixed
// colours, so they have to be made again here after a theme change.
void LanComputeAuditPage::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const qreal ratio = devicePixelRatioF();
    // Searching the children reaches both the loading and the footer spinner without naming them,
    // and also rings inside an open detail.
    for (ProgressRing *ring : findChildren<ProgressRing *>())
        ring->setColor(c.primary);
    m_errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), c.error, 48, ratio));
    m_errorText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, c.onSurface));
    m_emptyText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, c.onSurfaceVariant));
    m_footerError->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, c.error));
    m_placeholder->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, c.onSurfaceVariant));
    m_searchIcon->setIcon(AppIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18));
    m_clear->setIcon(AppIcons::icon(QStringLiteral("clear"), c.onSurfaceVariant, 18));
    m_loadMore->setIcon(AppIcons::icon(QStringLiteral("expand_more"), c.primary, 18));
    // The selector works only while the object name set in buildSidePane() is exactly
    // lan_compute_audit_side.
    m_side->setStyleSheet(
        QStringLiteral("#lan_compute_audit_side { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(c.surfaceContainerLow), ThemeContextX::cssColor(c.outlineVariant)));
    applyLayout();
    // The empty view's icon is drawn in showLoaded() with a theme colour, so it is renewed there.
    showLoaded();
    m_list->viewport()->update();
}

void LanComputeAuditPage::resizeEvent(QResizeEvent *event)
{
    LanPushedPage::resizeEvent(event);
    applyLayout();
}

// Adapts margins, filter direction and side pane to the page width. Runs on resize and from
// render().
void LanComputeAuditPage::applyLayout()
{
    const double bodyWidth = width();
    const int padding = int(AppLayoutConstraints::pagePadding(bodyWidth));
    m_row->setContentsMargins(padding, 0, padding, padding);
    const bool compact = AppLayoutConstraints::isCompact(bodyWidth);
    m_filters->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The padding on both sides is taken off first, because the list and pane share what is left.
    // With a padding of 16, a 1000 wide page is judged as 968, and the pane's width is computed
    // from the same 968.
    const bool side = AppLayoutConstraints::canUseAdaptiveSidePanel(bodyWidth - 2 * padding, kSideGap);
    m_side->setVisible(side);
    if (side)
        m_side->setFixedWidth(int(AppLayoutConstraints::toolSidePanelWidth(bodyWidth - 2 * padding)));
    // The detail is touched only when the pane appears or disappears, so dragging the window edge
    // does not go through updateShown() at each step. The flag is set first because updateShown()
    // reads it.
    if (side != m_sidePanelShown) {
        m_sidePanelShown = side;
        updateShown();
    }
}

// Maps a provider value to a view. Loading without a value shows the spinner, an error shows the
// failure view, and loading with earlier data keeps the list on screen with refresh disabled.
void LanComputeAuditPage::show(const AsyncValue<LanComputeAuditState> &value)
{
    m_refresh->setEnabled(!value.isLoading());
    if (value.isLoading() && !value.hasValue()) {
        m_body->setCurrentWidget(m_loading);
        announce(m_loading);
        return;
    }
    if (value.hasError()) {
        // Index 1 is the scroll area around m_error, added second in the constructor.
        m_body->setCurrentIndex(1);
        announce(m_error);
        // Puts the keyboard on the one useful action of this view.
        m_retry->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The returns above have taken out loading without a value and errors, so a value is present
    // and the dereference relies on that.
    const LanComputeAuditState &state = *value.valueOrNull();
    // Records and footer come before showLoaded(), which reads the row counts, the offersMore
    // property and the spinner's visibility.
    m_model->setRecords(state.records);
    updateFooter(state);
    m_body->setCurrentWidget(m_loaded);
    showLoaded();
}

// Shows the spinner while more records load, otherwise the button if there is more or the last
// attempt failed. With hasMore false and an error text, the error line is visible and the button
// reads "retry".
void LanComputeAuditPage::updateFooter(const LanComputeAuditState &state)
{
    m_footerSpinner->setVisible(state.isLoadingMore);
    const bool offer = !state.isLoadingMore && (state.hasMore || !state.loadMoreError.isEmpty());
    m_footerError->setVisible(offer && !state.loadMoreError.isEmpty());
    m_footerError->setText(state.loadMoreError);
    m_loadMore->setVisible(offer);
    m_loadMore->setText(state.loadMoreError.isEmpty() ? t("lan.compute_audit.load_more", "加载更多")
                                                      : t("lan.retry", "重试"));
    // Stored on the footer so that showLoaded() can judge its visibility after a filter change,
    // when no state is at hand.
    m_footer->setProperty("offersMore", state.hasMore || !state.loadMoreError.isEmpty());
}

// The list, or the empty view when the filter lets nothing through.
void LanComputeAuditPage::showLoaded()
{
    // The two counts tell the empty cases apart. With 5 records and a query matching none, any is
    // false and loaded is true, giving the "no match" text; with 0 records both are false and the
    // "no records yet" text is used.
    const bool any = m_filter->rowCount() > 0;
    m_content->setCurrentWidget(any ? m_list : m_empty);
    const bool loaded = m_model->rowCount() > 0;
    m_emptyIcon->setPixmap(AppIcons::pixmap(loaded ? QStringLiteral("search_off") : QStringLiteral("receipt_long"),
                                            ThemeContextX::of(this).colorScheme.outline, 48, devicePixelRatioF()));
    m_emptyText->setText(loaded ? t("lan.compute_audit.empty_filtered", "没有匹配的执行记录")
                                : t("lan.compute_audit.empty", "暂无 LAN 算力执行记录"));
    // The footer stays when the filter hides every row but more can be loaded, since a later batch
    // may match. isVisibleTo() reads the spinner's own setting; isVisible() would be false
    // whenever the footer itself is hidden.
    m_footer->setVisible(any || m_footer->property("offersMore").toBool() || m_footerSpinner->isVisibleTo(m_footer));
    updateShown();
}

// Prefers the user's selection while it passes the filter, then the first filtered row if the side
// pane is open. The selection is not cleared when filtered out, so it returns once the filter lets
// it through. Without the pane, an earlier selection is still returned while its row is listed.
std::optional<QString> LanComputeAuditPage::shownExecutionId() const
{
    if (m_selectedExecutionId) {
        const int row = m_filter->rowOf(*m_selectedExecutionId);
        if (row >= 0)
            return m_selectedExecutionId;
    }
    if (m_sidePanelShown && m_filter->rowCount() > 0)
        return m_filter->record(0).executionId;
    return std::nullopt;
}

QString LanComputeAuditPage::highlightedExecutionId() const
{
    return m_delegate->highlighted();
}

// Brings the highlight and the side detail in line with shownExecutionId(). Without the pane it
// stops after the highlight; applyLayout() calls it again when the pane comes back.
void LanComputeAuditPage::updateShown()
{
    if (!m_filter)
        return;
    const std::optional<QString> shown = shownExecutionId();
    m_delegate->setHighlighted(shown.value_or(QString()));
    m_list->viewport()->update();
    if (!m_sidePanelShown)
        return;
    const int row = shown ? m_filter->rowOf(*shown) : -1;
    // m_detail is a QPointer, so it turns null when the widget is deleted, and deleting it while
    // null does nothing. The code below can test it without a separate reset.
    if (row < 0) {
        delete m_detail;
        m_placeholder->show();
        return;
    }
    const LanComputeReceiptAuditRecord &record = m_filter->record(row);
    // Keeps the existing widget when the record is unchanged, so typing in the search box does not
    // rebuild it. Records are compared rather than ids, so a differing record with the same id
    // gets a new detail.
    if (m_detail && m_detail->record() == record)
        return;
    delete m_detail;
    m_placeholder->hide();
    m_detail = new LanComputeAuditDetail(m_container, record, m_side);
    m_sideLayout->addWidget(m_detail);
}

void LanComputeAuditPage::activateRow(int row)
{
    // Rows outside the filtered range are ignored, for instance one noted before the filter shrank
    // the list.
    if (row < 0 || row >= m_filter->rowCount())
        return;
    // Takes a copy, so the record does not depend on the model while the selection changes or the
    // new page is built.
    const LanComputeReceiptAuditRecord record = m_filter->record(row);
    if (m_sidePanelShown) {
        m_selectedExecutionId = record.executionId;
        updateShown();
        return;
    }
    Navigator::pushFrom(this, new LanComputeAuditDetailPage(m_container, record));
}
