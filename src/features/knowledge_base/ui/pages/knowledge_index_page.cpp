/*
 * Shows the knowledge base section as two nested stacks. The outer one switches between the main
 * page and a detail widget that exists while a knowledge base is selected; the inner one switches
 * between the list and the file pool. The selection provider drives the outer stack and the
 * header's segmented button the inner one, so creating a knowledge base just selects it and the
 * detail page follows. Texts and colours are filled in by retranslate and applyTheme, not while
 * the widgets are built. The constructor also starts the one-time offer of the quick setup.
 */
#include "features/knowledge_base/ui/pages/knowledge_index_page.h"

#include "core/async/next_pass.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/feature_guide_card.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "features/knowledge_base/ui/widgets/kb_file_records_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_detail_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_list_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_quick_setup_dialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

namespace {

// Segment ids that the selector hands back when clicked; the visible labels are set apart from
// them in retranslate.
const QString kKnowledgeBasesView = QStringLiteral("knowledgeBases");
const QString kFilePoolView = QStringLiteral("filePool");
constexpr int kActionSpacing = 8;
constexpr int kTitleMinimumWidth = 280;

// The header's actions prefer one row; given less room they wrap.
class HeaderActions final : public QWidget
{
public:
    using QWidget::QWidget;
    // Reports the width of all actions in a single row. Items of 200, 90 and 110 give 200 + 8 + 90
    // + 8 + 110 = 416, plus the margins; the height is that of the tallest item. Without a layout
    // the result is an empty size.
    QSize sizeHint() const override
    {
        // Measured as the wrap layout measures its items, so one row fits exactly.
        QSize row(0, 0);
        for (int i = 0; layout() && i < layout()->count(); ++i) {
            const QLayoutItem *item = layout()->itemAt(i);
            // A hidden widget's item counts as empty, so the hidden create button takes neither
            // width nor a gap.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            row.setWidth(row.width() + (row.width() > 0 ? kActionSpacing : 0) + hint.width());
            row.setHeight(qMax(row.height(), hint.height()));
        }
        const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
        return row.grownBy(margins);
    }

protected:
    bool event(QEvent *event) override
    {
        // A child's new size changes the row: the header must ask again.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }
};

} // namespace

KnowledgeIndexPage::KnowledgeIndexPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::knowledgeIndexPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
    // Must come before the watchers, whose callbacks use the stacks, labels and buttons made here.
    buildMain();
    m_watcher.watch(selectedKnowledgeBaseProvider, [this](const std::optional<KnowledgeBase> &) { showSelection(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    fireAndForget(promptOnce());
}

KnowledgeIndexPage::~KnowledgeIndexPage() = default;

QString KnowledgeIndexPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

void KnowledgeIndexPage::buildMain()
{
    m_main = new QWidget(m_pages);
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(m_main);
    // A plain QBoxLayout, because layoutHeader turns it from a row into a column on narrow pages.
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(24, 20, 24, 12);
    m_headerLayout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    m_iconTile = new QLabel(header);
    m_iconTile->setFixedSize(44, 44);
    m_iconTile->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_iconTile, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidingLabel(header);
    m_title->setObjectName(MCPDebugKeys::knowledgePageTitle());
    titles->addWidget(m_title);
    m_subtitle = new ElidingLabel(header);
    m_subtitle->setObjectName(MCPDebugKeys::knowledgePageSubtitle());
    // Shown whole: it wraps beside the actions rather than being cut.
    m_subtitle->setMaximumLines(8);
    titles->addWidget(m_subtitle);
    titles->addStretch();
    titleRow->addLayout(titles, 1);
    // The title row takes the spare width; the actions, added with stretch 0, get what their size
    // hint asks for.
    m_headerLayout->addLayout(titleRow, 1);
    auto *actions = new HeaderActions(header);
    auto *wrap = new WrapLayout(actions, kActionSpacing, kActionSpacing);
    m_actionsWrap = wrap;
    wrap->setContentsMargins(0, 0, 0, 0);
    m_viewSelector = new SegmentedButton(actions);
    m_viewSelector->setObjectName(MCPDebugKeys::knowledgeViewSelector());
    // Added without labels; retranslate finds the segments by id and names them.
    m_viewSelector->addSegment(kKnowledgeBasesView, QString(), QStringLiteral("knowledge_view_bases"));
    m_viewSelector->addSegment(kFilePoolView, QString(), QStringLiteral("knowledge_view_file_pool"));
    m_viewSelector->setSelected(kKnowledgeBasesView);
    // Connected after the first setSelected, so choosing the initial segment does not run
    // setHomeView while the body stack is still missing.
    connect(m_viewSelector, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        setHomeView(value == kFilePoolView ? HomeView::filePool : HomeView::knowledgeBases);
    });
    wrap->addWidget(m_viewSelector);
    m_refresh = new QPushButton(actions);
    m_refresh->setObjectName(MCPDebugKeys::knowledgeRefresh());
    m_refresh->setProperty("variant", QStringLiteral("outlined"));
    connect(m_refresh, &QPushButton::clicked, this, &KnowledgeIndexPage::refresh);
    wrap->addWidget(m_refresh);
    m_create = new QPushButton(actions);
    m_create->setObjectName(MCPDebugKeys::knowledgeCreateHeader());
    m_create->setProperty("variant", QStringLiteral("filled"));
    connect(m_create, &QPushButton::clicked, this, &KnowledgeIndexPage::startCreate);
    wrap->addWidget(m_create);
    m_headerLayout->addWidget(actions, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // Left empty here. retranslate finds it by object name and puts the guide card into its
    // layout.
    auto *guideHost = new QWidget(m_main);
    guideHost->setObjectName(MCPDebugKeys::knowledgeGuideHost());
    auto *guideLayout = new QVBoxLayout(guideHost);
    guideLayout->setContentsMargins(24, 0, 24, 12);
    column->addWidget(guideHost);
    auto *line = new QFrame(m_main);
    line->setObjectName(MCPDebugKeys::knowledgeDivider());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    column->addWidget(line);

    // Starts with the list alone; setHomeView adds the file pool on the first visit.
    m_body = new QStackedWidget(m_main);
    m_list = new KnowledgeBaseListWidget(m_container, m_body);
    connect(m_list, &KnowledgeBaseListWidget::createRequested, this, &KnowledgeIndexPage::startCreate);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
    m_pages->addWidget(m_main);
}

void KnowledgeIndexPage::retranslate()
{
    m_title->setFullText(text(QStringLiteral("kb.page_title"), QStringLiteral("知识库")));
    m_subtitle->setFullText(
        text(QStringLiteral("kb.page_subtitle"), QStringLiteral("管理您的知识库，上传文档并进行智能检索")));
    m_viewSelector->setSegmentLabel(kKnowledgeBasesView,
                                    text(QStringLiteral("kb.page_title"), QStringLiteral("知识库")));
    m_viewSelector->setSegmentLabel(kFilePoolView, text(QStringLiteral("kb.file_pool"), QStringLiteral("文件池")));
    m_refresh->setText(text(QStringLiteral("common.refresh"), QStringLiteral("刷新")));
    m_create->setText(text(QStringLiteral("knowledge.new"), QStringLiteral("新建知识库")));

    // The guide card takes its texts when made: a new language makes a new one.
    auto *host = m_main->findChild<QWidget *>(MCPDebugKeys::knowledgeGuideHost());
    // The first card opens expanded; a later one takes over the state of the card it replaces, so
    // changing the language does not unfold a card the user closed.
    bool expanded = true;
    if (auto *old = host->findChild<FeatureGuideCard *>()) {
        expanded = old->isExpanded();
        // Deleted at once and not later, so the host does not hold two cards when the new one is
        // added.
        delete old;
    }
    // Made without a parent and handed to the card through the options below.
    auto *prepare = new QPushButton(text(QStringLiteral("kb.guide.prepare_action")));
    prepare->setObjectName(MCPDebugKeys::knowledgeQuickSetupOpen());
    prepare->setProperty("variant", QStringLiteral("outlined"));
    QPointer<KnowledgeIndexPage> self(this);
    connect(prepare, &QPushButton::clicked, this, [this] { showKnowledgeQuickSetupDialog(this, m_container); });
    FeatureGuideCardOptions options;
    options.expandTooltip = text(QStringLiteral("common.expand"), QStringLiteral("展开"));
    options.collapseTooltip = text(QStringLiteral("common.collapse"), QStringLiteral("收起"));
    options.action = prepare;
    options.initiallyExpanded = expanded;
    auto *guide = new FeatureGuideCard(
        text(QStringLiteral("kb.guide.title")), text(QStringLiteral("kb.guide.description")),
        {{text(QStringLiteral("kb.guide.create_title")), text(QStringLiteral("kb.guide.create_description"))},
         {text(QStringLiteral("kb.guide.import_title")), text(QStringLiteral("kb.guide.import_description"))},
         {text(QStringLiteral("kb.guide.search_title")), text(QStringLiteral("kb.guide.search_description"))}},
        std::move(options), host);
    guide->setObjectName(MCPDebugKeys::knowledgeGuide());
    host->layout()->addWidget(guide);
    // Comes before layoutHeader, which measures the title and so needs the font set here.
    applyTheme();
    layoutHeader();
}

void KnowledgeIndexPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_iconTile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                                  .arg(ThemeContextX::cssColor(scheme.primaryContainer)));
    // Colour and pixel ratio are fixed when the pixmap is drawn, so it is made again at each theme
    // change.
    m_iconTile->setPixmap(
        AppIcons::pixmap(QStringLiteral("library_books"), scheme.onPrimaryContainer, 24, devicePixelRatioF()));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
    m_subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    m_create->setIcon(AppIcons::icon(QStringLiteral("add"), scheme.onPrimary, 18));
    // Relies on the name buildMain gave the divider; with the name changed in one place only, this
    // lookup would return null.
    m_main->findChild<QFrame *>(MCPDebugKeys::knowledgeDivider())
        ->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(scheme.outlineVariant)));
}

void KnowledgeIndexPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutHeader();
}

// Adapts the header to the page width. It runs on every resize, and also after a change of texts
// or of the create button's visibility, since both alter the widths it works from.
void KnowledgeIndexPage::layoutHeader()
{
    const bool compact = AppLayoutConstraints::isCompact(width());
    m_headerLayout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Beside the title the actions wrap towards the right, and the title keeps
    // room for itself before they take it.
    m_actionsWrap->setRunAlignment((compact ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
    // A title that wants 350 pixels is guaranteed 280, one that wants 120 just those 120. In
    // compact mode the title has its own row, so it needs no reserve.
    m_title->setMinimumWidth(compact ? 0 : qMin(m_title->sizeHint().width(), kTitleMinimumWidth));
    m_actionsWrap->invalidate();
    // Its one-row width changes with the texts and the create button.
    m_actionsWrap->parentWidget()->updateGeometry();
}

void KnowledgeIndexPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void KnowledgeIndexPage::setHomeView(HomeView view)
{
    m_view = view;
    m_viewSelector->setSelected(view == HomeView::filePool ? kFilePoolView : kKnowledgeBasesView);
    // Creating applies to knowledge bases only. The button has to be shown or hidden before
    // layoutHeader, because the one-row width of the actions depends on it.
    m_create->setVisible(view == HomeView::knowledgeBases);
    layoutHeader();
    if (view == HomeView::filePool) {
        // Built on first use and then kept, so switching back and forth does not rebuild it. It
        // starts from the current reload count.
        if (!m_filePool) {
            m_filePool = new KBFileRecordsWidget(m_container, m_reloadCount, m_body);
            m_body->addWidget(m_filePool);
        }
        showStackPage(m_body, m_filePool);
    } else {
        showStackPage(m_body, m_list);
    }
}

// Refreshes the visible view alone: the list through its provider, the file pool by a raised
// count.
void KnowledgeIndexPage::refresh()
{
    if (m_view == HomeView::knowledgeBases) {
        fireAndForget(m_container.notifier(knowledgeBaseListProvider).refresh());
        return;
    }
    ++m_reloadCount;
    // The pool is missing until its view is first opened.
    if (m_filePool)
        m_filePool->setReloadCount(m_reloadCount);
}

void KnowledgeIndexPage::startCreate()
{
    // The callback captures the container and not the page, so a create still running when the
    // page is destroyed does not touch it.
    ProviderContainer *container = &m_container;
    KnowledgeBaseFormDialog::open(
        this, m_container, std::nullopt, [container](KnowledgeBaseFormValues values) -> QCoro::Task<> {
            auto create = container->notifier(knowledgeBaseListProvider).createKnowledgeBase(std::move(values));
            // If creating throws, the error leaves through this task and the selection stays as it
            // was.
            KnowledgeBase created = co_await std::move(create);
            // No page is opened here: the selection watcher calls showSelection, which does it.
            container->notifier(selectedKnowledgeBaseProvider).select(created);
        });
}

// Replaces the detail widget on each reported change, even between two knowledge bases, so no
// state of the old one carries over to the new.
void KnowledgeIndexPage::showSelection()
{
    const std::optional<KnowledgeBase> selected = m_container.read(selectedKnowledgeBaseProvider);
    if (m_detail) {
        m_detail->hide();
        // Hidden now but deleted from the event loop, so a detail widget whose own handler changed
        // the selection is not destroyed while that handler still runs.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!selected) {
        showStackPage(m_pages, m_main);
        return;
    }
    // The widget is built from the selected value itself, so selected has to be checked for empty
    // first, as above.
    m_detail = new KnowledgeBaseDetailWidget(m_container, *selected, m_pages);
    m_pages->addWidget(m_detail);
    showStackPage(m_pages, m_detail);
}

// Offers the quick setup if the stored preferences ask for it. It runs detached from the
// constructor, so the page may be gone after any wait and is checked before it is used as the
// dialog's parent.
QCoro::Task<> KnowledgeIndexPage::promptOnce()
{
    QPointer<KnowledgeIndexPage> self(this);
    ProviderContainer *container = &m_container;
    // After the first frame: the page is on screen before the dialog.
    co_await NextEventLoopPass();
    if (!self)
        co_return;
    // The shared pointer keeps the preferences alive through the waits, even when the page goes
    // first.
    std::shared_ptr<KnowledgeQuickSetupPreferences> preferences =
        container->read(knowledgeQuickSetupPreferencesProvider);
    auto should = preferences->shouldShowPrompt();
    const bool show = co_await std::move(should);
    if (!show || !self)
        co_return;
    auto dialog = showKnowledgeQuickSetupDialog(self, *container);
    co_await std::move(dialog);
    // Written once the dialog's task has finished, not when it opens; if the program ends before
    // that, the prompt is not marked as shown. The page is not needed for it, so self is not
    // checked again.
    auto mark = preferences->markPromptShown();
    co_await std::move(mark);
}
