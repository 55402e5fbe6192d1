/*
 * Shows the classifier page: a header with an add button, two tabs, and below them the panel of
 * the selected tab. The page keeps one panel at a time and builds a new one on each tab change. A
 * panel watches its list provider, stores the latest value and rebuilds its whole body from it, as
 * a list, an error view or a loading placeholder. Adding, editing, deleting and reviewing go
 * through dialogs and notifiers, and the list changes on screen when the provider publishes, not
 * by direct edits to the tiles. Work that finishes later checks through a QPointer that its widget
 * still exists before it reports anything.
 */
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_category_tile.h"
#include "features/classifier_manager/ui/widgets/category_form_dialog.h"
#include "features/classifier_manager/ui/widgets/review_detail_dialog.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// Handed to the access check as it stands, without passing through text(), so it isn't looked up
// under a translation key here.
const QString kFeatureName = QStringLiteral("分类器");

// Looks the key up at the moment of the call and returns a plain string, so a widget that is
// already built keeps the wording it got.
QString text(ProviderContainer &container, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}

// The key becomes the object name. The variant is stored as a dynamic property and also picks the
// icon colour: "filled" takes onPrimary, every other variant takes primary. An empty icon name
// gives a button with text alone.
QPushButton *button(QWidget *parent, const QString &key, const QString &label, const QString &icon, const char *variant)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(key);
    b->setProperty("variant", QString::fromLatin1(variant));
    if (!icon.isEmpty()) {
        const ThemeData &theme = ThemeContextX::of(parent);
        const bool filled = qstrcmp(variant, "filled") == 0;
        b->setIcon(AppIcons::icon(icon, filled ? theme.colorScheme.onPrimary : theme.colorScheme.primary, 18));
    }
    return b;
}

// Swaps the panel's content and updates the caller's pointer through the reference. Adding the
// widget to the layout also gives it a parent, which is how the views built without one get an
// owner. The next widget must not be null.
void replaceBody(QVBoxLayout *layout, QWidget *&body, QWidget *next)
{
    // The old body may hold the very button whose click led here, such as a retry, so it is
    // deleted later instead of at once.
    if (body)
        deleteWidgetLater(body);
    body = next;
    layout->addWidget(body, 1);
}

// Renders again when the active space changes (the blocked view names it).
void watchActiveSpace(ProviderWatcher &watcher, QString &spaceId, std::function<void()> render)
{
    // The current id is read before watching, so the caller's copy is filled in even if no change
    // ever arrives, and a notification that repeats the same id causes no rebuild. The callback
    // keeps a reference to spaceId, so that variable must live as long as the watch does; both
    // panels pass a member.
    spaceId = watcher.container().read(activeSpaceIdProvider);
    watcher.watch(activeSpaceIdProvider, [&spaceId, render = std::move(render)](const QString &next) {
        if (next == spaceId)
            return;
        // Stored before render(), because the error view built there reads the new id.
        spaceId = next;
        render();
    });
}

// Returns the scroll area without a parent and hands back the inner layout through the reference,
// so the caller adds its rows to column and gives the scroll area to a layout. Rows should take
// scroll->widget() as their parent, not the scroll area.
QScrollArea *scrollingColumn(QVBoxLayout *&column)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal scroll bar can be
    // turned off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // The layout is already installed on the content at this point, as QScrollArea expects; a
    // layout added after setWidget would leave the content without a proper size.
    scroll->setWidget(content);
    return scroll;
}

// Centred icon, title in a colour, the public text and an outlined retry.
QWidget *plainErrorView(ProviderContainer &container, const QString &key, const QString &icon, const QString &title,
                        const std::exception_ptr &error, bool refreshIcon, std::function<void()> retry)
{
    // The box starts without a parent and gets one in replaceBody. The stretches before and after
    // the rows share the spare height, which centres the group vertically.
    auto *box = new QWidget;
    box->setObjectName(key);
    const ThemeData &theme = ThemeContextX::of(box);
    const StatusVisualTheme status = ThemeContextX::statusVisual(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch(1);
    auto *mark = new QLabel(box);
    mark->setPixmap(AppIcons::pixmap(icon, status.error, 48, box->devicePixelRatioF()));
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    auto *heading = new QLabel(title, box);
    heading->setObjectName(MCPDebugKeys::classifierErrorTitle());
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, status.error));
    column->addWidget(heading);
    // The error passes through publicErrorMessage, so the label shows the text meant for users
    // instead of the raw exception.
    auto *message = new QLabel(publicErrorMessage(error), box);
    message->setObjectName(MCPDebugKeys::classifierErrorMessage());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.bodyMedium, ThemeContextX::semantic(box).textSecondary));
    // Full width: a wrapped label under an alignment would lose its height for width.
    column->addWidget(message);
    // The button's name is derived from the view's key, so the category and review error views
    // have distinct retry buttons.
    QPushButton *again = button(box, key + QStringLiteral("_retry"),
                                text(container, QStringLiteral("common.retry"), QStringLiteral("重试")),
                                refreshIcon ? QStringLiteral("refresh") : QString(), "outlined");
    // The box is the context object, so the connection ends when the box is destroyed.
    QObject::connect(again, &QPushButton::clicked, box, [retry = std::move(retry)] { retry(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The blocked view when the failure blocks the page, else nothing.
QWidget *blockedView(ProviderContainer &container, const std::exception_ptr &error, const QString &spaceId,
                     std::function<void()> retry)
{
    // A null result means that the failure isn't an access block, and the caller then falls back
    // to plainErrorView. The space id is passed along so that the view can refer to the space that
    // was active when it was built.
    const std::optional<AccessBlock> block = AccessBlock::fromError(error, kFeatureName, spaceId);
    if (!block)
        return nullptr;
    return new PermissionBlockedView(
        *block,
        [retry = std::move(retry)]() -> QCoro::Task<> {
            // The view expects a coroutine, but the retry is only started here and not awaited.
            // For the review panel this means that the refresh may still be running when the
            // coroutine has finished.
            retry();
            co_return;
        },
        &container);
}

// The connection uses the parent as its context, so the parent has to be a widget that lives at
// least as long as the button should work.
QToolButton *refreshButton(ProviderContainer &container, QWidget *parent, std::function<void()> refresh)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(MCPDebugKeys::classifierReviewRefresh());
    b->setAutoRaise(true);
    b->setToolTip(text(container, QStringLiteral("common.refresh"), QStringLiteral("刷新")));
    b->setIcon(AppIcons::icon(QStringLiteral("refresh"), ThemeContextX::of(parent).colorScheme.onSurfaceVariant, 20));
    QObject::connect(b, &QToolButton::clicked, parent, [refresh = std::move(refresh)] { refresh(); });
    return b;
}

} // namespace

// ---- category panel

CategoryListPanel::CategoryListPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::classifierCategoryPanel());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Set up before the list is watched, so m_spaceId is already filled in when the first value,
    // possibly an error, is rendered.
    watchActiveSpace(m_watcher, m_spaceId, [this] { render(); });
    // The constructor doesn't build a body itself, so the panel stays empty until a watch callback
    // calls render().
    m_watcher.watch(classifierListProvider, [this](const AsyncValue<QList<CategoryEntry>> &value) {
        m_value = value;
        render();
    });
}

CategoryListPanel::~CategoryListPanel() = default;

// Builds a complete new body from m_value on every call, whether the list or the active space
// changed. Nothing is carried over from the old body, so the scroll position starts again at the
// top. The loading placeholder is handed over as a builder, so it is created only when it is
// wanted.
void CategoryListPanel::render()
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<CategoryEntry>>(
        m_value,
        [this](const QList<CategoryEntry> &entries) { return entries.isEmpty() ? buildEmpty() : buildList(entries); },
        [this](std::exception_ptr error) { return buildError(error); }, [] { return new ClassifierSkeleton; }, 1);
    replaceBody(m_layout, m_body, next);
}

// Expects a list that isn't empty, since render() sends an empty one to buildEmpty(). The tiles
// appear in the order the provider gave.
QWidget *CategoryListPanel::buildList(const QList<CategoryEntry> &entries)
{
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = scrollingColumn(column);
    scroll->setObjectName(MCPDebugKeys::classifierCategoryList());
    QWidget *content = scroll->widget();
    for (int i = 0; i < entries.size(); ++i) {
        const CategoryEntry entry = entries.at(i);
        auto *tile = new CategoryTile(m_container, entry, content);
        // The entry and its index are captured by value, because the list passed in needn't
        // outlive this call. The index is the position in the published list at this moment: the
        // third tile passes 2. The list may have changed by the time the form is submitted, which
        // is why the form also remembers the labels it was loaded with.
        connect(tile, &CategoryTile::editRequested, this, [this, entry, i] { showEditDialog(entry, i); });
        connect(tile, &CategoryTile::deleteRequested, this, [this, entry] { showDeleteDialog(entry); });
        column->addWidget(tile);
    }
    column->addStretch(1);
    return scroll;
}

QWidget *CategoryListPanel::buildEmpty()
{
    QPushButton *add = button(this, MCPDebugKeys::classifierEmptyAddButton(),
                              text(m_container, QStringLiteral("classifier.add"), QStringLiteral("添加分类")),
                              QStringLiteral("add"), "outlined");
    connect(add, &QPushButton::clicked, this, &CategoryListPanel::addRequested);
    auto *empty = new EmptyState(
        QStringLiteral("category"),
        text(m_container, QStringLiteral("classifier.emptyTitle"), QStringLiteral("暂无分类")),
        text(m_container, QStringLiteral("classifier.emptyHint"), QStringLiteral("添加自定义分类，丰富文本分类能力")),
        add);
    empty->setObjectName(MCPDebugKeys::classifierCategoryEmpty());
    return empty;
}

// Tries the access view first and shows the general error when the failure isn't a block. The
// retry holds the container rather than the panel, and invalidating the provider makes it load
// again; the result comes back through the watch.
QWidget *CategoryListPanel::buildError(const std::exception_ptr &error)
{
    ProviderContainer *container = &m_container;
    auto retry = [container] { container->invalidate(classifierListProvider); };
    if (QWidget *blocked = blockedView(m_container, error, m_spaceId, retry))
        return blocked;
    return plainErrorView(m_container, MCPDebugKeys::classifierCategoryError(), QStringLiteral("error_outline"),
                          text(m_container, QStringLiteral("common.load_failed"), QStringLiteral("加载失败")), error,
                          false, retry);
}

void CategoryListPanel::showEditDialog(const CategoryEntry &entry, int index)
{
    // The form state lives in one shared provider, so it must be loaded before the dialog opens;
    // otherwise the dialog would show what the previous use left behind.
    m_container.notifier(categoryFormProvider).loadForEdit(entry);
    QPointer<CategoryListPanel> self(this);
    ProviderContainer *container = &m_container;
    // The success message appears only if the category was stored and this panel still exists.
    // After a tab change in the meantime the callback stays silent, though the stored change
    // remains.
    CategoryFormDialog::open(this, m_container, entry, index, [self, container](bool stored) {
        if (stored && self)
            ScaffoldMessengerX::showSuccess(
                *container, text(*container, QStringLiteral("classifier.editSuccess"), QStringLiteral("分类修改成功")));
    });
}

ResponsiveDialog *CategoryListPanel::showDeleteDialog(const CategoryEntry &entry)
{
    QPointer<CategoryListPanel> self(this);
    // The answer is optional: no value, from a dialog closed without a choice, counts the same as
    // false, and nothing is deleted. The callback owns a copy of the entry, since the tile it came
    // from may be gone by the time the user answers.
    return AppDialog::confirmDanger(
        this, text(m_container, QStringLiteral("classifier.deleteTitle"), QStringLiteral("删除分类")),
        text(m_container, QStringLiteral("classifier.deleteHint"),
             QStringLiteral("删除后该分类将从本地索引中移除。若已共享到知识网络，共享数据不受影响。")),
        [self, entry](std::optional<bool> confirmed) {
            if (self && confirmed.value_or(false))
                fireAndForget(self->deleteCategory(entry));
        },
        text(m_container, QStringLiteral("common.delete"), QStringLiteral("删除")),
        text(m_container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
        MCPDebugKeys::classifierDeleteConfirm(), true);
}

// The entry is taken by value because the coroutine may outlive the caller's copy. A failed call
// becomes an Outcome carrying a text for the user instead of an exception, so both results can be
// handled in one place. The tile itself disappears when the notifier publishes its new list.
QCoro::Task<> CategoryListPanel::deleteCategory(CategoryEntry entry)
{
    QPointer<CategoryListPanel> self(this);
    ProviderContainer &container = m_container;
    auto remove =
        awaitOutcome(container.notifier(classifierListProvider).removeCategory(entry.labelIds()), publicFailure);
    const Outcome<void> removed = co_await remove;
    // The panel may have been destroyed during the wait, so nothing may touch its members before
    // this check. The container reference was taken before the wait for the same reason.
    if (!self)
        co_return;
    if (!removed)
        ScaffoldMessengerX::showError(container, removed.failure());
    else
        ScaffoldMessengerX::showSuccess(
            container, text(container, QStringLiteral("classifier.deleteSuccess"), QStringLiteral("分类已删除")));
}

// ---- review panel

ReviewItemPanel::ReviewItemPanel(ProviderContainer &container, std::optional<QString> reviewId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_reviewId(std::move(reviewId))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::classifierReviewPanel());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    watchActiveSpace(m_watcher, m_spaceId, [this] { render(); });
    // Each value goes through render(), which also gives a review id passed to the constructor its
    // chance to open.
    m_watcher.watch(reviewItemsProvider, [this](const AsyncValue<QList<ReviewItem>> &value) {
        m_value = value;
        render();
    });
}

ReviewItemPanel::~ReviewItemPanel() = default;

// An unchanged id does nothing. A new one is tried at once, without waiting for the next render.
void ReviewItemPanel::setReviewId(std::optional<QString> reviewId)
{
    if (reviewId == m_reviewId)
        return;
    m_reviewId = std::move(reviewId);
    maybeOpenInitialReview();
}

void ReviewItemPanel::render()
{
    // Runs whatever state the list is in, so a requested review can open while the list is still
    // loading or has failed; getById() fetches the item on its own if it isn't cached.
    maybeOpenInitialReview();
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<ReviewItem>>(
        m_value, [this](const QList<ReviewItem> &items) { return buildList(items); },
        [this](std::exception_ptr error) { return buildError(error); }, [] { return new ClassifierSkeleton; }, 1);
    replaceBody(m_layout, m_body, next);
}

// Opens the requested review once, although render() calls this again and again. With the id " r1
// ", the first call trims it, remembers "r1" and schedules the opening; later calls find the same
// id and return. A change to "r2" differs from the remembered id and opens again. A missing or
// blank id opens nothing. The memory belongs to this panel, so a panel built anew starts without
// it.
void ReviewItemPanel::maybeOpenInitialReview()
{
    const QString id = m_reviewId.value_or(QString()).trimmed();
    if (id.isEmpty() || m_lastOpenedReviewId == id)
        return;
    // Remembered before the timer is set, so another render that comes before the timer fires
    // doesn't schedule a second dialog.
    m_lastOpenedReviewId = id;
    // After the current pass, like a post-frame step.
    QPointer<ReviewItemPanel> self(this);
    // A delay of zero runs the step from the event loop after the current handler has returned, so
    // the dialog doesn't open in the middle of a render or of the constructor. With the panel as
    // context, the timer doesn't fire once the panel is destroyed.
    QTimer::singleShot(0, this, [self, id] {
        if (self)
            fireAndForget(self->openInitialReview(id));
    });
}

// Fetches the item and then shows it in the same dialog that a tap on a tile opens. The id is a
// copy, so a later setReviewId() can't change it during the wait.
QCoro::Task<> ReviewItemPanel::openInitialReview(QString id)
{
    QPointer<ReviewItemPanel> self(this);
    ProviderContainer &container = m_container;
    auto fetch = awaitOutcome(container.notifier(reviewItemsProvider).getById(id), publicFailure);
    const Outcome<ReviewItem> item = co_await fetch;
    if (!self)
        co_return;
    // The failure is shown once. The id is already remembered as opened, so the next render
    // doesn't try it again.
    if (!item) {
        ScaffoldMessengerX::showError(container, text(container, QStringLiteral("review.load_failed"),
                                                      QStringLiteral("审核条目读取失败：{error}"),
                                                      {{QStringLiteral("error"), item.failure()}}));
        co_return;
    }
    openReview(*item);
}

void ReviewItemPanel::openReview(const ReviewItem &item)
{
    ReviewDetailDialog::open(this, m_container, item);
}

// Handles the empty list as well, unlike the category panel, so that the refresh button stays
// within reach when there is nothing to review.
QWidget *ReviewItemPanel::buildList(const QList<ReviewItem> &items)
{
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = scrollingColumn(column);
    scroll->setObjectName(MCPDebugKeys::classifierReviewList());
    QWidget *content = scroll->widget();
    // The button's handler keeps this plain pointer instead of the panel, so the notifier must
    // outlive the button.
    ReviewItemsNotifier *notifier = &m_container.notifier(reviewItemsProvider);
    // The desktop's stand-in for pulling the list down.
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(refreshButton(m_container, content, [notifier] { fireAndForget(notifier->refresh()); }));
    column->addLayout(top);
    if (items.isEmpty()) {
        auto *empty = new EmptyState(
            QStringLiteral("rate_review"),
            text(m_container, QStringLiteral("classifier.review.emptyTitle"), QStringLiteral("暂无审核条目")),
            text(m_container, QStringLiteral("classifier.review.emptyHint"),
                 QStringLiteral("新的共享分类审核会通过通知提醒，打开页面后按需拉取详情。")),
            nullptr, content);
        empty->setObjectName(MCPDebugKeys::classifierReviewEmpty());
        // The stretch lets the message fill the height below the button. The early return skips
        // the trailing stretch, which would compete for that space.
        column->addWidget(empty, 1);
        return scroll;
    }
    for (const ReviewItem &item : items) {
        auto *tile = new ReviewItemTile(m_container, item, content);
        // The item is copied into the handler, so a tap shows it as it was when this list was
        // built.
        connect(tile, &ReviewItemTile::tapped, this, [this, item] { openReview(item); });
        column->addWidget(tile);
    }
    column->addStretch(1);
    return scroll;
}

// Follows the same order as the category panel's error view, but the retry calls the notifier's
// refresh() instead of invalidating the provider.
QWidget *ReviewItemPanel::buildError(const std::exception_ptr &error)
{
    ReviewItemsNotifier *notifier = &m_container.notifier(reviewItemsProvider);
    auto retry = [notifier] { fireAndForget(notifier->refresh()); };
    if (QWidget *blocked = blockedView(m_container, error, m_spaceId, retry))
        return blocked;
    return plainErrorView(
        m_container, MCPDebugKeys::classifierReviewError(), QStringLiteral("cloud_off"),
        text(m_container, QStringLiteral("classifier.review.loadFailed"), QStringLiteral("审核条目读取失败")), error,
        true, retry);
}

// ---- page

ClassifierManagementPage::ClassifierManagementPage(ProviderContainer &container, std::optional<QString> reviewId,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_reviewId(std::move(reviewId))
{
    setObjectName(MCPDebugKeys::classifierManagementPage());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 8);
    auto *title = new QLabel(text(container, QStringLiteral("classifier.title"), QStringLiteral("分类管理")), this);
    title->setObjectName(MCPDebugKeys::classifierTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface));
    header->addWidget(title, 1);
    QPushButton *add = button(this, MCPDebugKeys::classifierAddButton(),
                              text(container, QStringLiteral("classifier.add"), QStringLiteral("添加分类")),
                              QStringLiteral("add"), "filled");
    // The button sits in the header outside the panels, so a category can be added from either
    // tab.
    connect(add, &QPushButton::clicked, this, [this] { showAddDialog(); });
    header->addWidget(add);
    outer->addLayout(header);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(MCPDebugKeys::classifierTabs());
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    const QColor tabIcon = theme.colorScheme.onSurfaceVariant;
    m_tabs->addTab(AppIcons::icon(QStringLiteral("label"), tabIcon, 18),
                   text(container, QStringLiteral("classifier.tab.local"), QStringLiteral("本地分类")));
    m_tabs->addTab(AppIcons::icon(QStringLiteral("rate_review"), tabIcon, 18),
                   text(container, QStringLiteral("classifier.tab.review"), QStringLiteral("审核条目")));
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    outer->addLayout(tabRow);
    m_panelHost = new QVBoxLayout;
    m_panelHost->setContentsMargins(8, 0, 8, 0);
    outer->addLayout(m_panelHost, 1);
    // Connected after the tabs were added, because QTabBar makes the first tab current and signals
    // it while tabs are being added. That signal has no receiver yet, so the first panel is built
    // by the explicit call below, and just once.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    showTab(0);
}

ClassifierManagementPage::~ClassifierManagementPage() = default;

int ClassifierManagementPage::selectedTab() const
{
    return m_tabs->currentIndex();
}

// Goes through the tab bar, so the panel changes by way of currentChanged. Selecting the tab that
// is already current emits nothing and leaves its panel as it is.
void ClassifierManagementPage::selectTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

void ClassifierManagementPage::setReviewId(std::optional<QString> reviewId)
{
    // Kept even when no review panel exists, and the tab isn't switched. If "r1" arrives while the
    // category tab is shown, nothing opens yet; selecting tab 1 later builds the review panel with
    // "r1", and its render then opens the item.
    m_reviewId = std::move(reviewId);
    if (m_reviewPanel)
        m_reviewPanel->setReviewId(m_reviewId);
}

// Index 1 gives the review panel and any other value the category panel. The old panel goes before
// the new one is built, so scroll position and the memory of the opened review start afresh.
void ClassifierManagementPage::showTab(int index)
{
    // A tab's panel keeps no state once the tab is left.
    for (QWidget *panel :
         {static_cast<QWidget *>(m_categoryPanel.data()), static_cast<QWidget *>(m_reviewPanel.data())}) {
        deleteWidgetLater(panel);
    }
    // The deletion is deferred, so the guarded pointers would not turn null by themselves yet.
    // Clearing them keeps setReviewId() from reaching a panel that is about to go.
    m_categoryPanel.clear();
    m_reviewPanel.clear();
    if (index == 1) {
        m_reviewPanel = new ReviewItemPanel(m_container, m_reviewId, this);
        m_panelHost->addWidget(m_reviewPanel, 1);
    } else {
        m_categoryPanel = new CategoryListPanel(m_container, this);
        // The empty list's own add button leads to the same dialog as the one in the header.
        connect(m_categoryPanel, &CategoryListPanel::addRequested, this, &ClassifierManagementPage::showAddDialog);
        m_panelHost->addWidget(m_categoryPanel, 1);
    }
}

void ClassifierManagementPage::showAddDialog()
{
    // Clears the shared form state first, so the dialog doesn't start with values from an earlier
    // add or edit.
    m_container.notifier(categoryFormProvider).reset();
    QPointer<ClassifierManagementPage> self(this);
    ProviderContainer *container = &m_container;
    // No entry and no index are passed, which marks this as an add; the edit path passes both. A
    // new category reaches the list through its provider, so the callback has nothing to do beyond
    // the message.
    CategoryFormDialog::open(this, m_container, std::nullopt, std::nullopt, [self, container](bool stored) {
        if (stored && self)
            ScaffoldMessengerX::showSuccess(
                *container, text(*container, QStringLiteral("classifier.addSuccess"), QStringLiteral("分类添加成功")));
    });
}
