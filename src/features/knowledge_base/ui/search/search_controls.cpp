/*
 * Builds three widgets that edit the search settings: scope and mode, the knowledge bases that
 * limit a local search, and the LAN target. The settings live in providers, and a click writes to
 * their notifiers. The first two widgets watch those providers and mirror every change, while the
 * LAN picker reads its selection only when it shows a catalog. Both lists arrive as AsyncValue, so
 * each show() handles loading, then error, then data. Constructors register their watches after
 * the child widgets exist, because the callbacks use them. Text is set in retranslate(), and
 * colours are renewed from changeEvent().
 */
#include "features/knowledge_base/ui/search/search_controls.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/search_providers.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

QString searchText(ProviderContainer &container, const QString &key, const QString &fallback = {})
{
    return i18n::tr(&container, key, fallback);
}

// The strings are the segment ids the SearchControlBar constructor registers, so both places must
// change together. The switch has no default label, which lets the compiler warn when a new
// enumerator is not handled.
QString scopeValue(SearchScope scope)
{
    switch (scope) {
    case SearchScope::local:
        return QStringLiteral("local");
    case SearchScope::lan:
        return QStringLiteral("lan");
    case SearchScope::knowledgeNetwork:
        break;
    }
    return QStringLiteral("dht");
}

// Gives the segment id for a mode, the reverse of the mapping in the mode selector's
// selectionChanged handler. An id that differs from the ones passed to addSegment() would leave
// setSelected() without a matching segment.
QString searchModeValue(SearchMode mode)
{
    switch (mode) {
    case SearchMode::fullText:
        return QStringLiteral("fulltext");
    case SearchMode::hybrid:
        return QStringLiteral("hybrid");
    case SearchMode::semantic:
        break;
    }
    return QStringLiteral("semantic");
}

// The label-medium, semi-bold caption of a control group or the chip band.
void styleCaption(QLabel *label)
{
    // The colour is written into the label's style sheet as a fixed value, so applyTheme() has to
    // call this again after a theme change.
    const ThemeData &theme = ThemeContextX::of(label);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.outline, 1.0, 600));
}

// Puts the caption above its control in a new widget. Adding them to the layout reparents both to
// the group, so hiding, moving or deleting the group takes them along.
QWidget *controlGroup(QLabel *caption, QWidget *control, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption);
    column->addWidget(control);
    return group;
}

// Raised on the shown text, so screen readers announce a changed status.
void announce(QLabel *label)
{
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// The segments start with empty labels and no icons. retranslate() and applyTheme() find them
// again by id, so the ids given here are the keys for everything that follows.
SearchControlBar::SearchControlBar(ProviderContainer &container, QWidget *parent)
    : DividedBand(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::searchControls());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    m_scopes = new SegmentedButton(this);
    m_scopes->setObjectName(MCPDebugKeys::searchScope());
    m_scopes->addSegment(QStringLiteral("local"), QString(), QStringLiteral("search_scope_local"));
    m_scopes->addSegment(QStringLiteral("lan"), QString(), QStringLiteral("search_scope_lan"));
    m_scopes->addSegment(QStringLiteral("dht"), QString(), QStringLiteral("search_scope_dht"));
    // The segment cannot be clicked, but it can still be shown as selected: when the provider
    // holds knowledgeNetwork, scopeValue() yields "dht" and the watch below selects it.
    m_scopes->segment(QStringLiteral("dht"))->setEnabled(false);
    m_modes = new SegmentedButton(this);
    m_modes->setObjectName(MCPDebugKeys::searchMode());
    m_modes->addSegment(QStringLiteral("fulltext"), QString());
    m_modes->addSegment(QStringLiteral("hybrid"), QString());
    m_modes->addSegment(QStringLiteral("semantic"), QString());
    m_scopeCaption = new QLabel(this);
    m_modeCaption = new QLabel(this);

    // A plain QBoxLayout rather than a QHBoxLayout, because setCompact() turns its direction at
    // run time.
    m_groups = new QBoxLayout(QBoxLayout::LeftToRight);
    m_groups->setSpacing(24);
    m_groups->addWidget(controlGroup(m_scopeCaption, m_scopes, this), 1, Qt::AlignBottom);
    m_groups->addWidget(controlGroup(m_modeCaption, m_modes, this), 1, Qt::AlignBottom);
    outer->addLayout(m_groups);

    // Only "local" and "lan" are written to the provider. For another id the button is put back to
    // the stored scope, so with lan stored the selection returns to "lan" and the control does not
    // disagree with the state.
    connect(m_scopes, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        if (value == QLatin1String("local"))
            m_container.notifier(searchScopeProvider).set(SearchScope::local);
        else if (value == QLatin1String("lan"))
            m_container.notifier(searchScopeProvider).set(SearchScope::lan);
        else
            m_scopes->setSelected(scopeValue(m_container.read(searchScopeProvider)));
    });
    // Ids other than "fulltext" and "semantic" map to hybrid, so the provider receives a valid
    // mode whatever the string is.
    connect(m_modes, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        m_container.notifier(searchModeProvider)
            .set(value == QLatin1String("fulltext")   ? SearchMode::fullText
                 : value == QLatin1String("semantic") ? SearchMode::semantic
                                                      : SearchMode::hybrid);
    });
    // These two watches also cover changes made elsewhere: the buttons follow the providers, not
    // just their own clicks.
    m_watcher.watch(searchScopeProvider, [this](SearchScope scope) { m_scopes->setSelected(scopeValue(scope)); });
    m_watcher.watch(searchModeProvider, [this](SearchMode mode) { m_modes->setSelected(searchModeValue(mode)); });
    // The constructor does not call retranslate() itself; captions and segment labels get their
    // text through this callback.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    applyTheme();
}

SearchControlBar::~SearchControlBar() = default;

// Only labels change here. The ids stay the same in every language, so the selection and the click
// handlers are unaffected by a switch.
void SearchControlBar::retranslate()
{
    m_scopeCaption->setText(searchText(m_container, QStringLiteral("search.scope.label"), QStringLiteral("搜索范围")));
    m_modeCaption->setText(searchText(m_container, QStringLiteral("search.mode.label"), QStringLiteral("搜索模式")));
    m_scopes->setSegmentLabel(QStringLiteral("local"),
                              searchText(m_container, QStringLiteral("search.scope.local"), QStringLiteral("本机")));
    m_scopes->setSegmentLabel(QStringLiteral("lan"),
                              searchText(m_container, QStringLiteral("search.scope.lan"), QStringLiteral("LAN")));
    m_scopes->setSegmentLabel(QStringLiteral("dht"), searchText(m_container, QStringLiteral("search.scope.dht"),
                                                                QStringLiteral("Lumivast共享网络")));
    m_modes->setSegmentLabel(QStringLiteral("fulltext"),
                             searchText(m_container, QStringLiteral("search.mode.fulltext"), QStringLiteral("全文")));
    m_modes->setSegmentLabel(QStringLiteral("hybrid"),
                             searchText(m_container, QStringLiteral("search.mode.hybrid"), QStringLiteral("混合")));
    m_modes->setSegmentLabel(QStringLiteral("semantic"),
                             searchText(m_container, QStringLiteral("search.mode.semantic"), QStringLiteral("语义")));
}

void SearchControlBar::applyTheme()
{
    // Restyling can itself raise change events that lead back here through changeEvent(). The flag
    // turns such a nested call into a no-op and prevents endless recursion.
    if (m_styling)
        return;
    m_styling = true;
    setFill(ThemeContextX::of(this).colorScheme.surfaceContainerLow);
    styleCaption(m_scopeCaption);
    styleCaption(m_modeCaption);
    // The icons are made for one colour, so all six are built again with the current theme's
    // onSurface instead of being recoloured in place.
    const QColor icon = ThemeContextX::of(this).colorScheme.onSurface;
    m_scopes->setSegmentIcon(QStringLiteral("local"), AppIcons::icon(QStringLiteral("computer"), icon, 16));
    m_scopes->setSegmentIcon(QStringLiteral("lan"), AppIcons::icon(QStringLiteral("lan"), icon, 16));
    m_scopes->setSegmentIcon(QStringLiteral("dht"), AppIcons::icon(QStringLiteral("public"), icon, 16));
    m_modes->setSegmentIcon(QStringLiteral("fulltext"), AppIcons::icon(QStringLiteral("text_fields"), icon, 16));
    m_modes->setSegmentIcon(QStringLiteral("hybrid"), AppIcons::icon(QStringLiteral("merge_type"), icon, 16));
    m_modes->setSegmentIcon(QStringLiteral("semantic"), AppIcons::icon(QStringLiteral("psychology"), icon, 16));
    m_styling = false;
}

void SearchControlBar::changeEvent(QEvent *event)
{
    DividedBand::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// The layout direction is the only record of the compact state, so there is no separate flag that
// could drift from what is on screen.
bool SearchControlBar::isStacked() const
{
    return m_groups->direction() == QBoxLayout::TopToBottom;
}

// Switches both groups between a row and a column. A call that matches the present direction
// returns false before touching anything, so it can be repeated on every resize without causing
// another layout pass.
bool SearchControlBar::setCompact(bool compact)
{
    if (compact == isStacked())
        return false;
    m_groups->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_groups->setSpacing(compact ? 12 : 24);
    // Stacked, each segmented button spans the width; side by side they keep
    // their own width and share the bottom edge.
    const QSizePolicy::Policy horizontal = compact ? QSizePolicy::Expanding : QSizePolicy::Maximum;
    m_scopes->setSizePolicy(horizontal, QSizePolicy::Fixed);
    m_modes->setSizePolicy(horizontal, QSizePolicy::Fixed);
    // An empty alignment lets a group fill its cell, which the full-width form needs. AlignBottom
    // keeps the groups at their hinted height on a common lower edge. Both items in m_groups are
    // widgets, so widget() is not null here.
    for (int i = 0; i < m_groups->count(); ++i)
        m_groups->setAlignment(m_groups->itemAt(i)->widget(), compact ? Qt::Alignment() : Qt::AlignBottom);
    // The inner layout is recomputed at once, so a caller that gets true can already read the new
    // sizes. updateGeometry() then tells the parent layout that the size hint has changed.
    layout()->activate();
    updateGeometry();
    return true;
}

// The stack's page order is fixed: 0 is loading, 1 is failure and 2 is the chip band. show()
// selects pages by these numbers, so a page inserted between them would shift what it displays.
KnowledgeBaseFilterChips::KnowledgeBaseFilterChips(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::searchKbFilter());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);

    // The pages are created without a parent; addWidget() on the stack takes ownership of each.
    auto *loading = new QWidget;
    loading->setFixedHeight(48);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(16, 0, 16, 0);
    auto *bar = new QProgressBar(loading);
    bar->setObjectName(MCPDebugKeys::searchKbFilterLoading());
    // Equal minimum and maximum put the bar into its busy state, since the load has no measurable
    // progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    loadingRow->addWidget(bar);
    m_views->addWidget(loading);

    auto *failure = new QWidget;
    failure->setObjectName(MCPDebugKeys::searchKbFilterFailed());
    auto *failureRow = new QHBoxLayout(failure);
    failureRow->setSpacing(4);
    failureRow->addStretch();
    m_failedIcon = new QLabel(failure);
    failureRow->addWidget(m_failedIcon);
    m_failedText = new QLabel(failure);
    m_failedText->setAlignment(Qt::AlignCenter);
    failureRow->addWidget(m_failedText);
    failureRow->addSpacing(4);
    m_retry = new QPushButton(failure);
    m_retry->setObjectName(MCPDebugKeys::searchKbFilterRetry());
    m_retry->setProperty("variant", QStringLiteral("text"));
    // Retry only invalidates the provider. The new loading state and result come back through the
    // watch on searchKbListProvider, which calls show().
    connect(m_retry, &QPushButton::clicked, this, [this] { m_container.invalidate(searchKbListProvider); });
    failureRow->addWidget(m_retry);
    failureRow->addStretch();
    m_views->addWidget(failure);

    m_band = new DividedBand;
    m_band->setObjectName(MCPDebugKeys::searchKbFilterBand());
    auto *bandRow = new QHBoxLayout(m_band);
    bandRow->setContentsMargins(16, 8, 16, 8);
    bandRow->setSpacing(0);
    m_caption = new QLabel(m_band);
    bandRow->addWidget(m_caption);
    bandRow->addSpacing(12);
    m_all = new FilterChip(m_band);
    m_all->setObjectName(MCPDebugKeys::searchKbFilterAll());
    m_all->setCheckable(true);
    // An empty id list stands for no restriction, so choosing "all" clears the selection rather
    // than listing every id. syncChecks() reads it the same way.
    connect(m_all, &FilterChip::clicked, this, [this] { m_container.notifier(selectedSearchKbIdsProvider).set({}); });
    bandRow->addWidget(m_all);
    bandRow->addSpacing(6);
    // Many knowledge bases scroll sideways instead of widening the page.
    auto *scroll = new QScrollArea(m_band);
    // The chips sit in their own scroll area, while the caption and the "all" chip stay outside it
    // and remain in view when the row is scrolled.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chipRow = new QWidget;
    m_chips = new QHBoxLayout(m_chipRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(0);
    scroll->setWidget(m_chipRow);
    // The strip's height is fixed from a chip's size hint at construction: a hint of 32 gives 44.
    scroll->setFixedHeight(m_all->sizeHint().height() + 12);
    bandRow->addWidget(scroll, 1);
    m_views->addWidget(m_band);
    fitStackToCurrent(m_views);

    // The list and the selection are watched separately. A new list rebuilds the chips, while a
    // changed selection only updates their check marks, so a click does not recreate the chip
    // being clicked.
    m_watcher.watch(searchKbListProvider, [this](const AsyncValue<QList<KnowledgeBase>> &value) { show(value); });
    m_watcher.watch(selectedSearchKbIdsProvider, [this](const QStringList &) { syncChecks(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    applyTheme();
}

KnowledgeBaseFilterChips::~KnowledgeBaseFilterChips() = default;

// The chips for single knowledge bases are left out because they show the bases' own names, which
// are not translated.
void KnowledgeBaseFilterChips::retranslate()
{
    m_failedText->setText(searchText(m_container, QStringLiteral("search.kb_filter.load_failed")));
    m_retry->setText(searchText(m_container, QStringLiteral("common.retry"), QStringLiteral("Retry")));
    m_caption->setText(searchText(m_container, QStringLiteral("search.kb_filter.label")));
    m_all->setText(searchText(m_container, QStringLiteral("search.kb_filter.all")));
}

void KnowledgeBaseFilterChips::applyTheme()
{
    if (m_styling)
        return;
    m_styling = true;
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor error = ThemeContextX::statusVisual(this).error;
    // A pixmap has a fixed colour and resolution, so it is drawn again here for the current error
    // colour and device pixel ratio.
    m_failedIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), error, 16, devicePixelRatioF()));
    m_failedText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, error));
    m_band->setFill(theme.colorScheme.surfaceContainerLow);
    styleCaption(m_caption);
    m_styling = false;
}

void KnowledgeBaseFilterChips::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Shows one of the three pages, or hides the whole widget when the list is empty. Loading and
// error return before the selection and the chips are touched, so a reload or a failed request
// does not lose what the user picked.
void KnowledgeBaseFilterChips::show(const AsyncValue<QList<KnowledgeBase>> &value)
{
    if (value.isLoading()) {
        setVisible(true);
        m_views->setCurrentIndex(0);
        return;
    }
    if (value.hasError()) {
        Log::d(QStringLiteral("[KbFilterChips] Knowledge-base list unavailable"));
        // An earlier empty list may have hidden the widget, so it has to be made visible again or
        // the retry button could not be reached.
        setVisible(true);
        m_views->setCurrentIndex(1);
        return;
    }
    const QList<KnowledgeBase> list = value.value();
    // The selection is matched to the new list before the chips are built, so the syncChecks()
    // call at the end reads the result of this step.
    m_container.notifier(selectedSearchKbIdsProvider).retainListed(list);
    // The old chips and spacers go first; otherwise the new list would be added behind the
    // previous one.
    clearLayout(m_chips);
    setVisible(!list.isEmpty());
    if (list.isEmpty())
        return;
    for (const KnowledgeBase &knowledgeBase : list) {
        auto *chip = new FilterChip(m_chipRow);
        chip->setObjectName(QStringLiteral("search_kb_filter_") + knowledgeBase.id);
        // syncChecks() reads this property to match a chip to its knowledge base. The visible text
        // would not do, because two bases may share a name.
        chip->setProperty("knowledgeBaseId", knowledgeBase.id);
        chip->setCheckable(true);
        chip->setText(knowledgeBase.name);
        // The id is captured by value because the loop variable is gone when the click comes. The
        // toggle starts from the provider's list, not the chip's check mark: with {a, b} selected,
        // clicking a leaves {b}, and clicking b then leaves an empty list, which checks "all".
        connect(chip, &FilterChip::clicked, this, [this, id = knowledgeBase.id] {
            QStringList next = m_container.read(selectedSearchKbIdsProvider);
            if (next.contains(id))
                next.removeOne(id);
            else
                next.append(id);
            m_container.notifier(selectedSearchKbIdsProvider).set(next);
        });
        m_chips->addWidget(chip);
        m_chips->addSpacing(6);
    }
    // The stretch takes up the spare width, so a few chips stay together at the start of the row.
    m_chips->addStretch();
    m_views->setCurrentIndex(2);
    // The chips are new and unchecked, and an unchanged selection gives its watch no reason to
    // run, so the marks are set here.
    syncChecks();
}

// Derives every check mark from the provider. The "all" chip is a child of m_band, not m_chipRow,
// so the search below does not find it and it is set on its own. With {b} selected, "all" is
// unchecked and only b is checked.
void KnowledgeBaseFilterChips::syncChecks()
{
    const QStringList selected = m_container.read(selectedSearchKbIdsProvider);
    m_all->setChecked(selected.isEmpty());
    for (FilterChip *chip : m_chipRow->findChildren<FilterChip *>())
        chip->setChecked(selected.contains(chip->property("knowledgeBaseId").toString()));
}

LanTargetPicker::LanTargetPicker(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::searchLanPicker());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    auto *content = new QVBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(MCPDebugKeys::searchLanStatus());
    m_status->setWordWrap(true);
    m_targets = new ElidingComboBox(this);
    m_targets->setObjectName(MCPDebugKeys::searchLanTarget());
    // The width follows a minimum of 12 characters instead of the longest entry, so a long label
    // does not widen the page.
    m_targets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_targets->setMinimumContentsLength(12);
    m_partial = new QLabel(this);
    m_partial->setObjectName(MCPDebugKeys::searchLanPartial());
    m_partial->setWordWrap(true);
    content->addWidget(m_status);
    content->addWidget(m_targets);
    content->addWidget(m_partial);
    row->addLayout(content, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(MCPDebugKeys::searchLanRefresh());
    m_refresh->setAutoRaise(true);
    // The chosen target is cleared before the catalog is invalidated, so the reloaded list starts
    // with no selection instead of carrying over a choice from the old one.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        m_container.notifier(selectedLanTargetProvider).set(std::nullopt);
        m_container.invalidate(lanCatalogProvider);
    });
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    // activated fires for user choices only, so the setCurrentIndex() call in show() does not
    // write to the provider. The index is valid for m_catalog.entries because show() adds the
    // items in the same order; the range check also rejects -1.
    connect(m_targets, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_catalog.entries.size())
            m_container.notifier(selectedLanTargetProvider).set(m_catalog.entries[index].target);
    });
    // Calls show() with its default second argument, so changes of the catalog are announced,
    // unlike the repaint in retranslate().
    m_watcher.watch(lanCatalogProvider, [this](const AsyncValue<LanSearchCatalog> &value) { show(value); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), ThemeContextX::of(this).colorScheme.onSurface, 20));
}

LanTargetPicker::~LanTargetPicker() = default;

void LanTargetPicker::retranslate()
{
    m_targets->setPlaceholderText(searchText(m_container, QStringLiteral("search.lan.target")));
    // The accessible name repeats the placeholder, which is no longer visible once a target is
    // chosen.
    m_targets->setAccessibleName(m_targets->placeholderText());
    m_partial->setText(searchText(m_container, QStringLiteral("search.lan.partial_directory")));
    m_refresh->setToolTip(searchText(m_container, QStringLiteral("common.refresh")));
    // The status line depends on the catalog's state, so show() runs again to choose its text in
    // the new language. Passing false keeps screen readers from announcing a status that has not
    // changed.
    show(m_container.read(lanCatalogProvider), false);
}

void LanTargetPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        m_refresh->setIcon(
            AppIcons::icon(QStringLiteral("refresh"), ThemeContextX::of(this).colorScheme.onSurface, 20));
}

// Redraws the picker from one catalog state. It begins with only the status label visible, so the
// loading and error branches just set the text and return, and the data branch reveals what it
// needs.
void LanTargetPicker::show(const AsyncValue<LanSearchCatalog> &value, bool alert)
{
    m_targets->hide();
    m_partial->hide();
    m_status->show();
    if (value.isLoading()) {
        m_status->setText(searchText(m_container, QStringLiteral("search.lan.loading")));
        if (alert)
            announce(m_status);
        return;
    }
    if (value.hasError()) {
        m_status->setText(searchText(m_container, QStringLiteral("search.lan.error")));
        if (alert)
            announce(m_status);
        return;
    }
    // The copy must be replaced together with the combo box items, because the activated handler
    // uses an item's index to look up its target here.
    m_catalog = value.value();
    m_targets->clear();
    const std::optional<LanSearchTarget> selected = m_container.read(selectedLanTargetProvider);
    // Stays -1 when nothing is selected or the selected target is not in this catalog.
    int current = -1;
    for (const LanSearchEntry &entry : m_catalog.entries) {
        const QString label = entry.label + QStringLiteral(" · ") + entry.target.peerNodeId();
        m_targets->addItem(label);
        // The tooltip carries the whole label, since the box may be too narrow to show it.
        m_targets->setItemData(m_targets->count() - 1, label, Qt::ToolTipRole);
        if (selected && *selected == entry.target)
            current = m_targets->count() - 1;
    }
    // Set explicitly even for -1, because a combo box may make its first added item current by
    // itself. That would display a target the user never chose; -1 shows the placeholder instead.
    m_targets->setCurrentIndex(current);
    // The box and the status label exclude each other: with entries the box is shown, without them
    // the label with the "empty" text.
    m_targets->setVisible(!m_catalog.entries.isEmpty());
    m_status->setVisible(m_catalog.entries.isEmpty());
    m_status->setText(searchText(m_container, QStringLiteral("search.lan.empty")));
    // Independent of the entry count, so the notice can appear below the box or below the "empty"
    // text.
    if (m_catalog.partial) {
        m_partial->show();
        if (alert)
            announce(m_partial);
    }
}
