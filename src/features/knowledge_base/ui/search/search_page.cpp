/*
 * Builds the knowledge search page and keeps it in step with the providers of the container. User
 * actions write to providers: a search stores the trimmed query and then starts the request, and
 * the watchers set up in the constructor bring the outcome back to showScope, showResults and
 * updatePromotion. A stacked widget inside the scroll area holds the welcome, skeleton, failure,
 * empty and list pages, and showResults picks one of them. The builders leave texts and colours
 * out; retranslate and applyTheme fill them in, and both end by refreshing the parts that depend
 * on current state. The widgets must therefore exist before any watcher or theme pass runs.
 */
#include "features/knowledge_base/ui/search/search_page.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/ad/ui/region/search_promotion_region.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/knowledge_base/presentation/providers/search_providers.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

namespace {

// The comparison is strict: a page 599 wide stacks its bars, one 600 wide keeps them side by side.
constexpr int kCompactWidth = 600;
// Measured in scroll bar units from the bottom end: with a maximum of 1400, a value of 1200 is the
// first that asks for another page.
constexpr int kLoadMoreDistance = 200;

// Enter within the field searches; the field's own return press is the submit action.
class EnterFilter final : public QObject
{
public:
    EnterFilter(std::function<void()> onEnter, QObject *parent)
        : QObject(parent)
        , m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad; both have to be
            // tested for either to search.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // Returning true ends the event here, so the line edit does not handle the same
                // key press as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

// Labels that only carry a pixmap pass wrap as false; text labels keep wrapping so that they can
// shrink with the page.
QLabel *centredLabel(QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    return label;
}

// The identity of the promotion request: a change of any part asks anew.
QString promotionIdentity(ProviderContainer &container)
{
    // The generation is part of the identity, so the same profile id with a new generation counts
    // as a change. Without a profile the part is an empty string and the other parts keep their
    // positions.
    const std::optional<ProfileIdentityScope> profile = container.read(profileIdentityScopeProvider);
    // Each list is joined with a separator that is unlikely in its values, so neighbours cannot
    // run together: the ids "a" and "bc" give a different string than "ab" and "c". The query
    // "cat" with scope value 1 and mode value 0 begins as cat, 1, 0 with 0x1F between them.
    const QStringList parts{
        container.read(searchQueryProvider),
        QString::number(int(container.read(searchScopeProvider))),
        QString::number(int(container.read(searchModeProvider))),
        container.read(selectedSearchKbIdsProvider).join(QChar(0)),
        profile ? profile->profileId + QLatin1Char('#') + QString::number(profile->generation) : QString(),
        container.read(activeSpaceIdProvider),
    };
    return parts.join(QChar(0x1F));
}

} // namespace

// Creates the widgets from top to bottom, then registers the watchers, then styles. The watcher
// callbacks use the member pointers without null checks, so a new watch belongs after the widgets
// it touches.
SearchPage::SearchPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::searchPage());
    // The bars stack below 600, so the side-by-side layout must not hold the page wider.
    setMinimumSize(360, 0);
    setFocusPolicy(Qt::ClickFocus);
    // Has to be set before buildQueryBar, which hands it to the promotion settings button, and
    // before the promotion region is made.
    m_focusNode = this;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildQueryBar(column);

    m_controls = new SearchControlBar(m_container, this);
    column->addWidget(m_controls);
    // An empty slot between the controls and the hint. showScope puts the filter of the current
    // scope here, so the filter can be exchanged without disturbing the order of the column.
    m_filterHost = new QVBoxLayout;
    m_filterHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_filterHost);
    auto *hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(16, 8, 16, 8);
    m_hintBox = new QWidget(this);
    m_hintBox->setObjectName(MCPDebugKeys::searchScopeHint());
    // Lets this plain widget paint the background and border that showHint gives it through a
    // style sheet.
    m_hintBox->setAttribute(Qt::WA_StyledBackground);
    auto *hintBox = new QHBoxLayout(m_hintBox);
    hintBox->setContentsMargins(12, 8, 12, 8);
    hintBox->setSpacing(8);
    m_hintIcon = new QLabel(m_hintBox);
    m_hintIcon->setObjectName(MCPDebugKeys::searchScopeHintIcon());
    hintBox->addWidget(m_hintIcon, 0, Qt::AlignTop);
    m_hint = new QLabel(m_hintBox);
    m_hint->setObjectName(MCPDebugKeys::searchScopeHintText());
    m_hint->setWordWrap(true);
    hintBox->addWidget(m_hint, 1);
    hintRow->addWidget(m_hintBox);
    column->addLayout(hintRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(MCPDebugKeys::searchResultsScroll());
    // With no focus policy of its own, the scroll area lets a click on the results fall through to
    // the page, which accepts click focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The body follows the width of the viewport, which is what makes the wrapping labels inside
    // it wrap.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    // Starts with a default request; updatePromotion replaces it once the request built from the
    // providers differs.
    m_promotion = new SearchPromotionRegion(m_container, PromotionRequest(), m_focusNode, body);
    bodyColumn->addWidget(m_promotion);
    m_results = new QStackedWidget(body);
    bodyColumn->addWidget(m_results, 1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    // Needs both m_results and m_scroll: it adds the pages to the first and connects to the scroll
    // bar of the second.
    buildResults();

    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_watcher.watch(searchScopeProvider, [this](SearchScope scope) { showScope(scope); });
    m_watcher.watch(searchResultsProvider, [this](const AsyncValue<SearchState> &value) { showResults(value); });
    m_watcher.watch(isSearchingProvider, [this](bool searching) {
        m_submit->setEnabled(!searching);
        m_ring->setVisible(searching);
    });
    // An empty query selects the welcome page in showResults, so a change of query alone can
    // change the page, even when the results provider reports nothing new.
    m_watcher.watch(searchQueryProvider, [this](const QString &) {
        updatePromotion();
        showResults(m_container.read(searchResultsProvider));
    });
    // This and the next watchers cover the remaining parts of the promotion identity. The scope is
    // missing here because showScope already ends with updatePromotion.
    m_watcher.watch(searchModeProvider, [this](SearchMode) { updatePromotion(); });
    m_watcher.watch(selectedSearchKbIdsProvider, [this](const QStringList &) { updatePromotion(); });
    m_watcher.watch(profileIdentityScopeProvider,
                    [this](const std::optional<ProfileIdentityScope> &) { updatePromotion(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { updatePromotion(); });
    // The locale is not part of the identity string; it travels as a separate field of the request
    // and so needs its own watch.
    m_watcher.watch(localeProvider, [this](const QLocale &) { updatePromotion(); });
    applyTheme();
}

SearchPage::~SearchPage() = default;

// Builds the title, the promotion settings button, the query field and the submit button with its
// ring. The title and the row of controls are separate items of m_bar, so relayoutBar can put one
// above the other by changing a single direction.
void SearchPage::buildQueryBar(QVBoxLayout *column)
{
    m_queryBar = new DividedBand(this);
    m_queryBar->setObjectName(MCPDebugKeys::searchQueryBar());
    m_bar = new QBoxLayout(QBoxLayout::LeftToRight, m_queryBar);
    m_bar->setContentsMargins(16, 12, 16, 12);
    m_bar->setSpacing(24);
    m_title = new QLabel(m_queryBar);
    m_title->setObjectName(MCPDebugKeys::searchTitle());
    m_bar->addWidget(m_title);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *settings = new PromotionSettingsButton(m_container, m_focusNode, m_queryBar);
    row->addWidget(settings);
    m_query = new QLineEdit(m_queryBar);
    m_query->setObjectName(MCPDebugKeys::searchQueryInput());
    // The icons of this action and of the clear action stay empty until applyTheme draws them in
    // the current colours.
    m_searchIcon = addDecorativeIcon(m_query, QIcon());
    m_clear = m_query->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(MCPDebugKeys::searchClear());
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] { onClear(); });
    // Typing only shows or hides the clear button; the query is read on submit.
    connect(m_query, &QLineEdit::textChanged, this,
            [this](const QString &value) { m_clear->setVisible(!value.isEmpty()); });
    // The field is the parent of the filter, so both are destroyed together and the filter never
    // outlives the page its callback uses.
    m_query->installEventFilter(new EnterFilter([this] { onSearch(); }, m_query));
    row->addWidget(m_query, 1);
    m_submit = new QPushButton(m_queryBar);
    m_submit->setObjectName(MCPDebugKeys::searchSubmit());
    m_submit->setProperty("variant", QStringLiteral("filled"));
    connect(m_submit, &QPushButton::clicked, this, [this] { onSearch(); });
    row->addWidget(m_submit);
    m_ring = new ProgressRing(QColor(), 18, 2, m_queryBar);
    m_ring->setObjectName(MCPDebugKeys::searchSubmitRing());
    m_ring->hide();
    row->addWidget(m_ring);
    m_bar->addLayout(row, 1);
    column->addWidget(m_queryBar);
}

// Adds the five pages to the stack. Their order does not matter later, since showResults selects
// by pointer, but the first one added, the welcome page, is current until something else is
// chosen.
void SearchPage::buildResults()
{
    buildWelcome();

    // Loading: eight skeleton cards.
    auto *bars = new QWidget;
    bars->setObjectName(MCPDebugKeys::searchSkeletonCards());
    auto *barColumn = new QVBoxLayout(bars);
    barColumn->setSpacing(8);
    for (int i = 0; i < 8; ++i)
        barColumn->addWidget(new ShimmerBox(std::nullopt, 72, 12, bars));
    barColumn->addStretch();
    m_skeleton = new ShimmerLoading(bars);
    m_skeleton->setObjectName(MCPDebugKeys::searchSkeleton());
    m_results->addWidget(m_skeleton);

    buildFailure();

    // No results.
    m_empty = new EmptyState(QStringLiteral("search_off"), QString(), QString());
    m_empty->setObjectName(MCPDebugKeys::searchEmpty());
    m_results->addWidget(m_empty);

    // Results, with a footer for a further page.
    m_list = new QWidget;
    m_list->setObjectName(MCPDebugKeys::searchResultList());
    m_listLayout = new QVBoxLayout(m_list);
    // The footer and a stretch are the fixed end of the list. showList inserts cards in front of
    // the footer, so they stay in order and the stretch pushes everything to the top.
    m_listFooter = centredLabel(m_list);
    m_listFooter->setObjectName(MCPDebugKeys::searchResultFooter());
    m_listLayout->addWidget(m_listFooter);
    m_listLayout->addStretch();
    m_results->addWidget(m_list);
    fitStackToCurrent(m_results);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll bar is shared by all pages of the stack, so movement on another page must not
        // request more results.
        if (m_results->currentWidget() != m_list)
            return;
        // With a maximum of 1400, 1200 leaves 200 and loads, while 1199 leaves 201 and does not.
        // Each further value change inside this zone calls loadMore again; nothing is remembered
        // here.
        if (m_scroll->verticalScrollBar()->maximum() - value <= kLoadMoreDistance)
            m_container.notifier(searchResultsProvider).loadMore();
    });
}

// Builds the page shown while there is no query: a glyph, a title, a text and three tip cards. The
// labels are kept in members and in m_tips because their texts and pixmaps are set later and again
// on each change of language or theme.
void SearchPage::buildWelcome()
{
    // Welcome.
    m_welcome = new QWidget;
    m_welcome->setObjectName(MCPDebugKeys::searchWelcome());
    auto *welcome = new QVBoxLayout(m_welcome);
    welcome->addStretch();
    m_welcomeGlyph = centredLabel(m_welcome, false);
    welcome->addWidget(m_welcomeGlyph);
    welcome->addSpacing(20);
    m_welcomeTitle = centredLabel(m_welcome);
    welcome->addWidget(m_welcomeTitle);
    welcome->addSpacing(8);
    m_welcomeText = centredLabel(m_welcome);
    welcome->addWidget(m_welcomeText);
    welcome->addSpacing(32);
    auto *tipHost = new QWidget(m_welcome);
    auto *tips = new WrapLayout(tipHost, 16, 16);
    // The order is a contract with retranslate, which assigns titles and descriptions by index:
    // full text, hybrid, semantic. Adding an icon here requires an entry in both of its lists.
    for (const char *icon : {"text_fields", "merge_type", "psychology"}) {
        auto *card = new QFrame(tipHost);
        card->setObjectName(MCPDebugKeys::searchQuickTip());
        card->setFrameShape(QFrame::StyledPanel);
        card->setFixedWidth(200);
        auto *tipColumn = new QVBoxLayout(card);
        tipColumn->setContentsMargins(16, 16, 16, 16);
        tipColumn->setSpacing(0);
        // The icon name is kept next to the labels so that applyTheme can draw the glyph again in
        // a new colour.
        QuickTip tip{QString::fromLatin1(icon), centredLabel(card, false), centredLabel(card), centredLabel(card)};
        tipColumn->addWidget(tip.glyph);
        tipColumn->addSpacing(8);
        tipColumn->addWidget(tip.title);
        tipColumn->addSpacing(4);
        tipColumn->addWidget(tip.description);
        tips->addWidget(card);
        m_tips.append(tip);
    }
    // Room for three cards in one row: 3 * 200 for the cards, 2 * 16 for the gaps and 8 spare make
    // 640. In less width the cards wrap.
    tipHost->setMaximumWidth(3 * 200 + 2 * 16 + 8);
    auto *tipRow = new QHBoxLayout;
    tipRow->addStretch(1);
    // The factor 100 against 1 on each side gives the cards nearly all the width until they reach
    // their maximum; the two outer stretches then share the rest and centre them.
    tipRow->addWidget(tipHost, 100);
    tipRow->addStretch(1);
    welcome->addLayout(tipRow);
    welcome->addStretch();
    m_results->addWidget(m_welcome);
}

void SearchPage::buildFailure()
{
    // Failure.
    m_error = new QWidget;
    m_error->setObjectName(MCPDebugKeys::searchFailed());
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch();
    m_errorIcon = centredLabel(m_error, false);
    errorColumn->addWidget(m_errorIcon);
    errorColumn->addSpacing(12);
    m_errorText = centredLabel(m_error);
    m_errorText->setObjectName(MCPDebugKeys::searchFailedText());
    errorColumn->addWidget(m_errorText);
    errorColumn->addSpacing(16);
    m_retry = new QPushButton(m_error);
    m_retry->setObjectName(MCPDebugKeys::searchRetry());
    m_retry->setProperty("variant", QStringLiteral("tonal"));
    // Retry takes the same path as the submit button, so it searches for what the field holds now,
    // which may differ from the query that failed.
    connect(m_retry, &QPushButton::clicked, this, [this] { onSearch(); });
    errorColumn->addWidget(m_retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    m_results->addWidget(m_error);
}

QString SearchPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Sets every text again from the current language. It does not switch the page of the stack, so it
// can run at any time after the widgets exist.
void SearchPage::retranslate()
{
    m_title->setText(text(QStringLiteral("search.title"), QStringLiteral("Knowledge Search")));
    // The page takes a click's focus: a reader names it by its title.
    setAccessibleName(m_title->text());
    m_query->setPlaceholderText(text(QStringLiteral("search.hint"), QStringLiteral("Enter keywords...")));
    m_query->setAccessibleName(text(QStringLiteral("search.hint"), QStringLiteral("Enter keywords")));
    m_clear->setToolTip(text(QStringLiteral("search.clear"), QStringLiteral("Clear")));
    m_submit->setText(text(QStringLiteral("search.btn"), QStringLiteral("Search")));
    m_welcomeTitle->setText(text(QStringLiteral("search.welcome"), QStringLiteral("Search knowledge base")));
    m_welcomeText->setText(
        text(QStringLiteral("search.welcome.desc"), QStringLiteral("Enter keywords to find related content")));
    // Both lists follow the order in which buildWelcome filled m_tips; the loop below reads them
    // with at(), so they must have at least as many entries as there are tips.
    const QStringList titles{
        text(QStringLiteral("search.fulltext"), QStringLiteral("Full-text Search")),
        text(QStringLiteral("search.hybrid"), QStringLiteral("Hybrid Search")),
        text(QStringLiteral("search.semantic"), QStringLiteral("Semantic Search")),
    };
    const QStringList descriptions{
        text(QStringLiteral("search.fulltext.desc"), QStringLiteral("BM25 algorithm")),
        text(QStringLiteral("search.hybrid.desc"), QStringLiteral("Tokenization + vectors")),
        text(QStringLiteral("search.semantic.desc"), QStringLiteral("Natural language understanding")),
    };
    for (int i = 0; i < m_tips.size(); ++i) {
        m_tips[i].title->setText(titles.at(i));
        m_tips[i].description->setText(descriptions.at(i));
    }
    m_errorText->setText(text(QStringLiteral("search.failed"), QStringLiteral("Search failed")));
    m_retry->setText(text(QStringLiteral("common.retry"), QStringLiteral("Retry")));
    m_empty->setTexts(
        text(QStringLiteral("search.empty.title"), QStringLiteral("未找到结果")),
        text(QStringLiteral("search.empty.description"), QStringLiteral("可以更换关键词或缩小知识库范围后重试。")));
    // The hint text depends on the scope as well as the language, so it is worked out anew instead
    // of being set here.
    showHint();
    // The list footer is translated too. Passing the same state again leaves the existing cards
    // alone, because their ids match, and only renews the footer.
    const AsyncValue<SearchState> results = m_container.read(searchResultsProvider);
    if (const SearchState *state = results.valueOrNull())
        showList(*state);
}

// Applies colours, fonts and icons from the current theme. Pixmaps are rendered for one colour and
// one pixel ratio, so they have to be drawn again here and cannot simply be recoloured.
void SearchPage::applyTheme()
{
    // Stops re-entry: if the styling below raises a change event on the page that counts as a
    // theme change, changeEvent would call this method again while it is still running.
    if (m_styling)
        return;
    m_styling = true;
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const TextTheme &t = theme.textTheme;
    const qreal ratio = devicePixelRatioF();
    m_queryBar->setFill(c.surface);
    m_title->setStyleSheet(ThemeContextX::textCss(t.headlineSmall, c.onSurface, 1.0, 700));
    // The selector spells out the object name given in buildQueryBar through
    // MCPDebugKeys::searchQueryInput(); the two must agree or the rule no longer matches the
    // field.
    m_query->setStyleSheet(QStringLiteral("QLineEdit#search_query_input { background: %1; border-radius: 12px; }")
                               .arg(ThemeContextX::cssColor(c.surfaceContainerHighest, 80.0 / 255.0)));
    m_searchIcon->setIcon(AppIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 20));
    m_clear->setIcon(AppIcons::icon(QStringLiteral("clear"), c.onSurfaceVariant, 20));
    m_submit->setIcon(AppIcons::icon(QStringLiteral("search"), c.onPrimary, 20));
    m_ring->setColor(c.primary);
    m_welcomeGlyph->setPixmap(
        AppIcons::pixmap(QStringLiteral("manage_search"), withOpacity(c.primary, 80.0 / 255.0), 80, ratio));
    m_welcomeTitle->setStyleSheet(ThemeContextX::textCss(t.titleLarge, c.onSurface, 180.0 / 255.0));
    m_welcomeText->setStyleSheet(ThemeContextX::textCss(t.bodyMedium, c.outline));
    for (const QuickTip &tip : std::as_const(m_tips)) {
        tip.glyph->setPixmap(AppIcons::pixmap(tip.icon, c.primary, 32, ratio));
        tip.title->setStyleSheet(ThemeContextX::textCss(t.titleSmall, c.onSurface, 1.0, 700));
        tip.description->setStyleSheet(ThemeContextX::textCss(t.bodySmall, c.outline));
    }
    m_errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), c.error, 48, ratio));
    m_errorText->setStyleSheet(ThemeContextX::textCss(t.titleMedium, c.onSurface));
    m_listFooter->setStyleSheet(ThemeContextX::textCss(t.bodySmall, c.onSurfaceVariant));
    // The hint has different colours per scope, so showHint chooses them; it runs while m_styling
    // is still set.
    showHint();
    m_styling = false;
}

void SearchPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Shared by Enter, the submit button and Retry. Surrounding blanks are dropped, so "  cat "
// searches for "cat"; a field with only blanks leaves the current query and results as they are.
void SearchPage::onSearch()
{
    const QString query = m_query->text().trimmed();
    if (query.isEmpty())
        return;
    // search() takes no argument, so the query must be in its provider before the call.
    m_container.notifier(searchQueryProvider).set(query);
    m_container.notifier(searchResultsProvider).search();
}

// Resets field, query and results together. Clearing the field also hides the clear button through
// textChanged, and the empty query leads showResults to the welcome page unless a loading or error
// state takes precedence.
void SearchPage::onClear()
{
    m_query->clear();
    m_container.notifier(searchQueryProvider).set(QString());
    m_container.notifier(searchResultsProvider).clear();
    // Puts the cursor back into the field so that the user can type a new query straight away.
    m_query->setFocus(Qt::OtherFocusReason);
}

void SearchPage::showScope(SearchScope scope)
{
    // m_filter is a QPointer, so it becomes null with the deletion. The knowledgeNetwork scope
    // creates no filter and relies on this: the check below then finds null and not a dangling
    // pointer. Deleting the widget also takes it out of m_filterHost.
    delete m_filter;
    if (scope == SearchScope::local)
        m_filter = new KnowledgeBaseFilterChips(m_container, this);
    else if (scope == SearchScope::lan)
        m_filter = new LanTargetPicker(m_container, this);
    if (m_filter)
        m_filterHost->addWidget(m_filter);
    showHint();
    updatePromotion();
}

// The hint line of the shown scope, in that scope's colours.
void SearchPage::showHint()
{
    // Read from the provider and not passed in, because retranslate and applyTheme call this too
    // and have no scope at hand.
    const SearchScope scope = m_container.read(searchScopeProvider);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const qreal ratio = devicePixelRatioF();
    m_hint->setProperty("scope", int(scope));
    switch (scope) {
    case SearchScope::lan:
        m_hint->setText(text(QStringLiteral("search.lan.hint")));
        m_hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, c.onSurface));
        // The lan hint is bare text: no icon, no box, no margins. It returns early so that the
        // shared lines after the switch do not bring the icon and margins back.
        m_hintIcon->hide();
        m_hintBox->setStyleSheet(QString());
        m_hintBox->layout()->setContentsMargins(0, 0, 0, 0);
        return;
    case SearchScope::local:
        m_hint->setText(
            text(QStringLiteral("search.scope.local_only_hint"),
                 QStringLiteral("当前入口仅搜索本机资料；局域网与Lumivast共享网络搜索将在权限和计费规则就绪后开放。")));
        m_hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, c.onSurfaceVariant));
        m_hintIcon->setPixmap(AppIcons::pixmap(QStringLiteral("lock"), c.onSurfaceVariant, 16, ratio));
        // The selector has to equal the object name of m_hintBox; it also keeps the rule from
        // spreading to the labels inside the box.
        m_hintBox->setStyleSheet(QStringLiteral("#search_scope_hint { background: %1; border-radius: 8px; }")
                                     .arg(ThemeContextX::cssColor(c.surfaceContainerLow)));
        break;
    case SearchScope::knowledgeNetwork: {
        const StatusVisualTheme status = ThemeContextX::statusVisual(this);
        m_hint->setText(text(QStringLiteral("search.scope.remote_unavailable"),
                             QStringLiteral("远端搜索尚未在此入口开放，请先使用本地知识库搜索。")));
        m_hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, status.onWarningContainer));
        m_hintIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), status.warning, 16, ratio));
        m_hintBox->setStyleSheet(
            QStringLiteral("#search_scope_hint { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(ThemeContextX::cssColor(status.warningContainer), ThemeContextX::cssColor(status.warningBorder)));
        break;
    }
    }
    // Undoes what the lan case may have left behind, a hidden icon and zero margins, for the two
    // scopes that show a box.
    m_hintIcon->show();
    m_hintBox->layout()->setContentsMargins(12, 8, 12, 8);
}

// Chooses the page by precedence: loading, then error, then a missing query or state, then no
// hits, then the list. A failure recorded inside the state, as opposed to an error of the value
// itself, does not reach the failure page; showList reports it in the footer.
void SearchPage::showResults(const AsyncValue<SearchState> &value)
{
    if (value.isLoading()) {
        m_results->setCurrentWidget(m_skeleton);
        return;
    }
    if (value.hasError()) {
        m_results->setCurrentWidget(m_error);
        return;
    }
    const SearchState *state = value.valueOrNull();
    // The query is checked as well as the state, so results still held by the provider are not
    // shown once the query is empty.
    if (m_container.read(searchQueryProvider).isEmpty() || !state) {
        m_results->setCurrentWidget(m_welcome);
        return;
    }
    if (state->results.isEmpty()) {
        m_results->setCurrentWidget(m_empty);
        return;
    }
    // The list is filled before it becomes visible, so the cards of an earlier search do not flash
    // up.
    showList(*state);
    m_results->setCurrentWidget(m_list);
}

// Appends the cards a further page added; another sequence starts anew, so
// the scroll position is kept while pages arrive.
void SearchPage::showList(const SearchState &state)
{
    QStringList ids;
    for (const SearchResultItem &item : state.results)
        ids.append(item.id);
    // True when the ids already shown are a prefix of the new ones. With a, b shown, the sequence
    // a, b, c extends and adds only c; b, c or a alone starts anew. With nothing shown the prefix
    // is empty and any sequence extends it.
    const bool extends = ids.size() >= m_shownIds.size() && ids.mid(0, m_shownIds.size()) == m_shownIds;
    if (!extends) {
        // The search goes by object name among direct children, so the footer, which has another
        // name, survives. findChildren returns its own list, which makes deleting inside the loop
        // possible.
        for (QWidget *card : m_list->findChildren<QWidget *>(MCPDebugKeys::searchResult(), Qt::FindDirectChildrenOnly))
            delete card;
        m_shownIds.clear();
    }
    // Starts behind the cards already present. Cards are matched by id alone, so one that stays
    // keeps the text it was created with.
    for (qsizetype i = m_shownIds.size(); i < state.results.size(); ++i) {
        const SearchResultItem &item = state.results.at(i);
        // Title and snippet are escaped because the label renders rich text: a title "a<b" must
        // appear as written and not open a tag. Passing both to one arg() call also keeps a "%2"
        // inside a title from being replaced by the snippet.
        auto *card = new QLabel(
            QStringLiteral("<b>%1</b><br>%2").arg(item.title.toHtmlEscaped(), item.snippet.toHtmlEscaped()), m_list);
        card->setObjectName(MCPDebugKeys::searchResult());
        card->setWordWrap(true);
        card->setTextFormat(Qt::RichText);
        m_listLayout->insertWidget(m_listLayout->indexOf(m_listFooter), card);
    }
    m_shownIds = ids;
    // Loading wins over an error, so a new attempt replaces the failure text. With neither, the
    // footer is emptied and then hidden, so it takes no space below the cards.
    if (state.isLoadingMore)
        m_listFooter->setText(text(QStringLiteral("common.loading"), QStringLiteral("Loading...")));
    else if (!state.error.isEmpty())
        m_listFooter->setText(text(QStringLiteral("search.failed"), QStringLiteral("Search failed")));
    else
        m_listFooter->clear();
    m_listFooter->setVisible(!m_listFooter->text().isEmpty());
}

// Builds the request from the current provider values and passes it on only if it differs from the
// one the region holds. One user action may notify several watchers, and this comparison keeps
// repeated calls from setting the same request again.
void SearchPage::updatePromotion()
{
    if (!m_promotion)
        return;
    // QLocale names use an underscore; "zh_CN" becomes "zh-CN" for the request.
    const QString locale = m_container.read(localeProvider).name().replace(QLatin1Char('_'), QLatin1Char('-'));
    const PromotionRequest request(promotionIdentity(m_container), locale, PromotionPage::search);
    if (!(request == m_promotion->request()))
        m_promotion->setRequest(request);
}

void SearchPage::relayoutBar()
{
    const bool compact = width() < kCompactWidth;
    bool changed = m_controls->setCompact(compact);
    // The present direction of the layout serves as the memory of the last mode, so direction and
    // spacing are touched only when the width crosses the limit and not on every resize.
    if (compact != (m_bar->direction() == QBoxLayout::TopToBottom)) {
        m_bar->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_bar->setSpacing(compact ? 12 : 24);
        changed = true;
    }
    // The stacked bars are taller: lay the page out again at once.
    if (changed) {
        // Invalidating drops the cached sizes and activating lays out immediately, so the page is
        // not painted once with the old bar heights.
        layout()->invalidate();
        layout()->activate();
    }
}

void SearchPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutBar();
}
