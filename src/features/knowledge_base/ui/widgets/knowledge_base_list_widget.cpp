/*
 * Shows the knowledge bases as a grid of square cards, or a skeleton, an error view or an empty
 * page in its place. render() reads the list provider and rebuilds the view on every change of
 * list or language, and after a theme change. The grid's scroll area is a lasting page of the
 * stack, while the other views are temporary pages held in m_stateView. layoutGrid() sizes and
 * places cards and skeleton tiles, and also runs on resize. Opening, editing and deleting go
 * through the container's notifiers, whose list changes come back through the watch.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_list_widget.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "features/knowledge_base/ui/widgets/kb_load_error_view.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_card.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

namespace {

// Used for the real grid and for the hand-placed skeleton tiles, so that the cards appear where
// their placeholders were.
constexpr int kGap = 16;
constexpr int kSkeletonCards = 6;

} // namespace

KnowledgeBaseListWidget::KnowledgeBaseListWidget(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::knowledgeBaseList());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridHost = new QWidget(m_scroll);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(kGap, kGap, kGap, kGap);
    m_grid->setSpacing(kGap);
    // Keeps a few cards together in the top left corner instead of spreading them over the free
    // space.
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_scroll->setWidget(m_gridHost);
    m_stack->addWidget(m_scroll);
    // Both callbacks ignore the value they get, because render() reads the current list itself.
    m_watcher.watch(knowledgeBaseListProvider, [this](const AsyncValue<QList<KnowledgeBase>> &) { render(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
}

KnowledgeBaseListWidget::~KnowledgeBaseListWidget() = default;

QString KnowledgeBaseListWidget::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Nothing is reused between two calls: the old page and cards go first, then exactly one of the
// four views is built. m_view records which one, so that resizeEvent() knows whether there are
// tiles to place.
void KnowledgeBaseListWidget::render()
{
    const AsyncValue<QList<KnowledgeBase>> value = m_container.read(knowledgeBaseListProvider);
    // Deletion is deferred because the call may come from inside the old view, for example when
    // its retry button invalidates the list. Hiding it takes it off the screen at once.
    if (m_stateView) {
        m_stateView->hide();
        m_stateView->deleteLater();
        m_stateView = nullptr;
    }
    // Deleting a card also removes it from the grid layout, so no empty cells stay behind.
    qDeleteAll(m_cards);
    m_cards.clear();
    // The placeholders belong to the old skeleton's grid, so only the pointers are dropped. Left
    // in the list, they would be moved by layoutGrid() after their deletion.
    m_skeletonCards.clear();
    const ThemeData &theme = ThemeContextX::of(this);
    // changeEvent() compares the current theme with this copy to tell whether the view is out of
    // date.
    m_renderedTheme = theme;
    // The order of the tests matters: value.value() is read only once loading and error are ruled
    // out.
    if (value.isLoading()) {
        m_view = View::skeleton;
        // Placed by hand: a placeholder that does not fit is cut, not squeezed.
        auto *grid = new QWidget;
        for (int i = 0; i < kSkeletonCards; ++i)
            m_skeletonCards << new ShimmerGridCard(grid);
        m_stateView = new ShimmerLoading(grid, m_stack);
        m_stateView->setObjectName(MCPDebugKeys::knowledgeGridSkeleton());
        // A placeholder: what does not fit is cut, it never makes the page taller.
        m_stateView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // The tiles sit in no layout, so they have no place or size until this call.
        layoutGrid();
    } else if (value.hasError()) {
        m_view = View::error;
        // The retry callback only invalidates the list provider. The new state then arrives
        // through the watch and renders again.
        m_stateView = createKBLoadErrorView(
            m_stack, m_container, value.error(), text(QStringLiteral("kb.page_title"), QStringLiteral("知识库")),
            text(QStringLiteral("common.load_failed"), QStringLiteral("加载失败")),
            text(QStringLiteral("common.retry"), QStringLiteral("重试")), QStringLiteral("knowledge_list"),
            [this] { m_container.invalidate(knowledgeBaseListProvider); });
    } else if (value.value().isEmpty()) {
        m_view = View::empty;
        auto *panel = new QWidget(m_stack);
        auto *column = new QVBoxLayout(panel);
        column->setSpacing(12);
        // This stretch and the one at the end centre the content vertically.
        column->addStretch();
        auto *icon = new QLabel(panel);
        icon->setAlignment(Qt::AlignCenter);
        // The pixmap is drawn for the screen's pixel ratio, so the icon stays sharp on a scaled
        // display.
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("folder_open"), theme.colorScheme.onSurfaceVariant, 72,
                                         devicePixelRatioF()));
        column->addWidget(icon);
        auto *title = new QLabel(text(QStringLiteral("kb.empty"), QStringLiteral("暂无知识库")), panel);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(
            ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface, 1.0, 600));
        column->addWidget(title);
        auto *hint = new QLabel(text(QStringLiteral("kb.empty.create_hint"),
                                     QStringLiteral("先创建一个知识库，然后即可选择文件或文件夹导入。")),
                                panel);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant));
        column->addWidget(hint);
        auto *create =
            new QPushButton(text(QStringLiteral("kb.empty.create_action"), QStringLiteral("创建第一个知识库")), panel);
        create->setObjectName(MCPDebugKeys::knowledgeCreateEmpty());
        create->setProperty("variant", QStringLiteral("filled"));
        create->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.onPrimary, 18));
        // This widget opens no form for a new knowledge base; it passes the click on as its own
        // signal.
        connect(create, &QPushButton::clicked, this, &KnowledgeBaseListWidget::createRequested);
        column->addWidget(create, 0, Qt::AlignHCenter);
        column->addStretch();
        m_stateView = panel;
    } else {
        m_view = View::grid;
        // Each handler captures its own copy of the knowledge base, because the list being walked
        // is gone when this function returns.
        for (const KnowledgeBase &knowledgeBase : value.value()) {
            auto *card = new KnowledgeBaseCard(m_container, knowledgeBase, m_gridHost);
            connect(card, &KnowledgeBaseCard::openRequested, this, [this, knowledgeBase] {
                m_container.notifier(selectedKnowledgeBaseProvider).select(knowledgeBase);
            });
            connect(card, &KnowledgeBaseCard::editRequested, this,
                    [this, knowledgeBase] { editKnowledgeBase(knowledgeBase); });
            connect(card, &KnowledgeBaseCard::removeRequested, this,
                    [this, knowledgeBase] { confirmDelete(knowledgeBase); });
            m_cards << card;
        }
        layoutGrid();
        showStackPage(m_stack, m_scroll);
        // The grid has its lasting page and no m_stateView, so it must not reach the lines below,
        // which add that view to the stack.
        return;
    }
    m_stack->addWidget(m_stateView);
    showStackPage(m_stack, m_stateView);
}

namespace {

// Square tiles in columns across the width, 16 px apart and around.
int tileSide(int width, int columns)
{
    // The outer margins and the gaps between columns come off before dividing. With a width of
    // 1000 and 3 columns this is (1000 - 32 - 32) / 3 = 312. A width too small for the gaps would
    // give zero or less, so the side is at least 1.
    return qMax(1, (width - 2 * kGap - (columns - 1) * kGap) / columns);
}

} // namespace

// Serves both views, since the list that is not in use is empty. The column count comes from the
// current width, so a resize can move a card to another row.
void KnowledgeBaseListWidget::layoutGrid()
{
    m_columns = AppLayoutConstraints::gridCrossAxisCount(width());
    const int side = tileSide(width(), m_columns);
    // Index 4 with 3 columns and a side of 312 falls in column 1 of row 1, so x and y are both 16
    // + 328 = 344.
    for (int i = 0; i < m_skeletonCards.size(); ++i)
        m_skeletonCards.at(i)->setGeometry(kGap + (i % m_columns) * (side + kGap),
                                           kGap + (i / m_columns) * (side + kGap), side, side);
    for (int i = 0; i < m_cards.size(); ++i) {
        KnowledgeBaseCard *card = m_cards.at(i);
        // Taken out first, so that a card already in the layout does not end up with two cells
        // when the column count changes.
        m_grid->removeWidget(card);
        card->setFixedSize(side, side);
        m_grid->addWidget(card, i / m_columns, i % m_columns);
    }
}

// The error and empty views have no tiles, so for them only the column count is kept current.
void KnowledgeBaseListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view == View::grid || m_view == View::skeleton)
        layoutGrid();
    else
        m_columns = AppLayoutConstraints::gridCrossAxisCount(width());
}

void KnowledgeBaseListWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new application style sheet repolishes every widget and sends these
    // from inside that walk: deleting cards there would leave it dangling.
    if (ThemeContextX::isThemeChange(event) && !m_renderPending && !(ThemeContextX::of(this) == m_renderedTheme)) {
        // One theme change can send several events. The flag folds them into a single queued
        // render.
        m_renderPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before rendering, so that a later theme change can queue again.
                m_renderPending = false;
                // Checked again because a list or language change may have rendered with the new
                // theme while this call was waiting.
                if (!(ThemeContextX::of(this) == m_renderedTheme))
                    render();
            },
            Qt::QueuedConnection);
    }
}

// The save callback captures the container and the id but not this widget, so it does not depend
// on the page still being there.
void KnowledgeBaseListWidget::editKnowledgeBase(const KnowledgeBase &knowledgeBase)
{
    ProviderContainer *container = &m_container;
    const QString id = knowledgeBase.id;
    KnowledgeBaseFormDialog::open(
        this, m_container, knowledgeBase, [container, id](KnowledgeBaseFormValues values) -> QCoro::Task<> {
            auto update = container->notifier(knowledgeBaseListProvider).updateKnowledgeBase(id, std::move(values));
            // A failure of the update is thrown here and passes on to the form that awaits this
            // callback, which then stays open.
            co_await std::move(update);
        });
}

// Deleting needs the knowledge base's name typed in, so the name is passed both for the message
// and as the text to match. The answer comes later, so the callback holds a copy of the id and a
// guarded pointer to this widget.
void KnowledgeBaseListWidget::confirmDelete(const KnowledgeBase &knowledgeBase)
{
    const TrArgs name{{QStringLiteral("name"), knowledgeBase.name}};
    QPointer<KnowledgeBaseListWidget> self(this);
    const QString id = knowledgeBase.id;
    AppDialog::confirmNamedDanger(
        this, i18n::tr(&m_container, QStringLiteral("kb.delete.title"), QStringLiteral("确认删除")),
        i18n::tr(&m_container, QStringLiteral("kb.delete.message"),
                 QStringLiteral("确定要删除知识库「{name}」吗？\n此操作将删除所有相关文件和索引，不可恢复。"), name),
        knowledgeBase.name,
        i18n::tr(&m_container, QStringLiteral("common.type_name_to_confirm"), QStringLiteral("输入“{name}”以确认"),
                 name),
        MCPDebugKeys::knowledgeDeleteNameInput(id),
        [self, id](std::optional<bool> confirmed) {
            // No answer counts as a refusal, and if the widget is gone nothing is deleted.
            if (self && confirmed.value_or(false))
                fireAndForget(self->deleteKnowledgeBase(id));
        },
        i18n::tr(&m_container, QStringLiteral("common.delete"), QStringLiteral("删除")),
        i18n::tr(&m_container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
        MCPDebugKeys::knowledgeDeleteConfirm(id), MCPDebugKeys::knowledgeDeleteCancel(id));
}

// id is taken by value because the coroutine can outlast the caller's string.
QCoro::Task<> KnowledgeBaseListWidget::deleteKnowledgeBase(QString id)
{
    // Copied to a local because the widget may be destroyed during the wait. The code after
    // co_await uses only locals, no members.
    ProviderContainer *container = &m_container;
    // awaitOutcome() turns a failure into a value, with publicFailure supplying the text for the
    // notice, so the code below can branch on it without a catch. Success shows no notice here.
    auto deletion = awaitOutcome(container->notifier(knowledgeBaseListProvider).deleteKnowledgeBase(id), publicFailure);
    const Outcome<void> deleted = co_await deletion;
    // The notice goes to the application's channel, so it is shown even when
    // the page was left meanwhile.
    if (!deleted)
        container->notifier(appFeedbackProvider)
            .error(i18n::tr(container, QStringLiteral("kb.operation_failed"), QStringLiteral("操作失败：{error}"),
                            {{QStringLiteral("error"), deleted.failure()}}));
}
