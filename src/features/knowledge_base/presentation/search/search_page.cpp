/*
 * Builds the search page and its control widgets, with providers in the shared container holding
 * the search state. Input handlers write the query, scope, mode and filters to those providers,
 * and watchers bring each change back to the widgets, so a click and a change made elsewhere take
 * the same path. A submit stores the trimmed query before it starts the search, because the search
 * call takes no arguments. The result area is a stack that shows one page at a time, chosen from
 * the async search state and the stored query. The same providers also form the identity of the
 * promotion request, which is renewed when a part of it changes.
 */
#include "features/knowledge_base/presentation/search/search_page.h"

#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/icons/app_icons.h"
#include "features/ad/presentation/region/search_promotion_region.h"
#include "features/ad/presentation/settings/promotion_settings_page.h"
#include "features/knowledge_base/presentation/providers/search_providers.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// The comparison in relayoutBar() is strict: a page 599 wide stacks its bars, one 600 wide keeps
// them side by side. With the page's minimum width of 360, the stacked form covers 360 to 599.
constexpr int kCompactWidth = 600;

// Serves the helpers and widgets that have no text() method of their own. A caller that leaves out
// the fallback hands an empty string to the lookup.
QString searchText(ProviderContainer &container, const QString &key, const QString &fallback = {})
{
    return i18n::tr(&container, key, fallback);
}

// Gives the segment id for a scope. The strings must equal the ids registered in the
// SearchControlBar constructor, because the selection travels as a string in both directions. The
// switch has no default, so a compiler can warn about a new enumerator, and the return after it
// still covers knowledgeNetwork as "dht".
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

// Gives the segment id for a mode, under the same rule as scopeValue(): the ids must match the
// registered segments. The way back is the mode handler in SearchControlBar, so a new mode has to
// be added in both places.
QString modeValue(SearchMode mode)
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

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // A palette role instead of a fixed colour lets the caption follow the palette in use.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Adding the control to the column makes the group its parent, whatever parent it was created
// with. The caption and its control then move as one item when setCompact() turns the layout.
QWidget *controlGroup(const QString &title, QWidget *control, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption(title, group));
    column->addWidget(control);
    return group;
}

// Raised on the shown text, so screen readers announce a changed status.
void announce(QLabel *label)
{
    // The event can live on the stack because updateAccessibility() does not take ownership of it.
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// Enter within the field searches; the field's own return press is the submit action.
class EnterFilter final : public QObject
{
public:
    // The parent owns the filter. SearchPage passes the query field as parent, so the filter lives
    // exactly as long as the field it watches.
    EnterFilter(std::function<void()> onEnter, QObject *parent)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
            // tested. Modifiers are not looked at, so Shift+Enter submits too.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // Consuming the event keeps it from the line edit, so one key press does not also
                // raise the field's own returnPressed signal.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The callback may hold a raw pointer to the page: the page is an ancestor of the field that
    // owns this filter, so it outlives the call.
    std::function<void()> m_onEnter;
};

} // namespace

// Binds both segmented buttons to their providers in two directions: a user's choice goes to the
// provider, and the provider's value sets the selected segment. The segments must exist before the
// watches at the end are registered, since their callbacks select a segment by id.
SearchControlBar::SearchControlBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_watcher(container, this)
{
    setObjectName(QStringLiteral("search_controls"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    m_scopes = new SegmentedButton(this);
    m_scopes->addSegment(QStringLiteral("local"), searchText(container, QStringLiteral("search.scope.local"), QStringLiteral("本机")),
                         QStringLiteral("search_scope_local"));
    m_scopes->addSegment(QStringLiteral("lan"), searchText(container, QStringLiteral("search.scope.lan"), QStringLiteral("LAN")),
                         QStringLiteral("search_scope_lan"));
    m_scopes->addSegment(QStringLiteral("dht"),
                         searchText(container, QStringLiteral("search.scope.dht"), QStringLiteral("Lumivast共享网络")),
                         QStringLiteral("search_scope_dht"));
    const QColor iconColor = palette().color(QPalette::ButtonText);
    m_scopes->setSegmentIcon(QStringLiteral("local"), AppIcons::icon(QStringLiteral("computer"), iconColor, 16));
    m_scopes->setSegmentIcon(QStringLiteral("lan"), AppIcons::icon(QStringLiteral("lan"), iconColor, 16));
    m_scopes->setSegmentIcon(QStringLiteral("dht"), AppIcons::icon(QStringLiteral("public"), iconColor, 16));
    // The network segment stays visible but cannot be clicked, so the choices open to the user
    // here are local and LAN.
    m_scopes->segment(QStringLiteral("dht"))->setEnabled(false);
    m_modes = new SegmentedButton(this);
    m_modes->setObjectName(QStringLiteral("search_mode"));
    m_scopes->setObjectName(QStringLiteral("search_scope"));
    m_modes->addSegment(QStringLiteral("fulltext"), searchText(container, QStringLiteral("search.mode.fulltext"), QStringLiteral("全文")));
    m_modes->addSegment(QStringLiteral("hybrid"), searchText(container, QStringLiteral("search.mode.hybrid"), QStringLiteral("混合")));
    m_modes->addSegment(QStringLiteral("semantic"), searchText(container, QStringLiteral("search.mode.semantic"), QStringLiteral("语义")));
    m_modes->setSegmentIcon(QStringLiteral("fulltext"), AppIcons::icon(QStringLiteral("text_fields"), iconColor, 16));
    m_modes->setSegmentIcon(QStringLiteral("hybrid"), AppIcons::icon(QStringLiteral("merge_type"), iconColor, 16));
    m_modes->setSegmentIcon(QStringLiteral("semantic"), AppIcons::icon(QStringLiteral("psychology"), iconColor, 16));

    // The layout has no parent until addLayout() below hands it to the outer column. It is a plain
    // QBoxLayout because setCompact() later changes its direction, which a QHBoxLayout type would
    // hide from the reader.
    m_groups = new QBoxLayout(QBoxLayout::LeftToRight);
    m_groups->setSpacing(24);
    m_groups->addWidget(controlGroup(searchText(container, QStringLiteral("search.scope.label"), QStringLiteral("搜索范围")), m_scopes, this), 1,
                        Qt::AlignBottom);
    m_groups->addWidget(controlGroup(searchText(container, QStringLiteral("search.mode.label"), QStringLiteral("搜索模式")), m_modes, this), 1,
                        Qt::AlignBottom);
    outer->addLayout(m_groups);

    // Values other than "local" and "lan" are not stored; the control is put back to the scope the
    // provider holds. With lan stored, a selection of "dht" ends in setSelected("lan"), so the
    // button and the provider agree again.
    connect(m_scopes, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        if (value == QLatin1String("local"))
            m_container.notifier(searchScopeProvider).set(SearchScope::local);
        else if (value == QLatin1String("lan"))
            m_container.notifier(searchScopeProvider).set(SearchScope::lan);
        else
            m_scopes->setSelected(scopeValue(m_container.read(searchScopeProvider)));
    });
    // Reverses modeValue(). A value that is neither "fulltext" nor "semantic" becomes hybrid,
    // which is also the initial mode.
    connect(m_modes, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        m_container.notifier(searchModeProvider)
            .set(value == QLatin1String("fulltext") ? SearchMode::fullText
                 : value == QLatin1String("semantic") ? SearchMode::semantic
                                                      : SearchMode::hybrid);
    });
    // The providers are the source of truth, so a scope or mode set from elsewhere moves the
    // segments as well.
    m_watcher.watch(searchScopeProvider, [this](SearchScope scope) { m_scopes->setSelected(scopeValue(scope)); });
    m_watcher.watch(searchModeProvider, [this](SearchMode mode) { m_modes->setSelected(modeValue(mode)); });
}

// The layout direction is the one record of the compact state, so there is no separate flag that
// could fall out of step with it.
bool SearchControlBar::isStacked() const { return m_groups->direction() == QBoxLayout::TopToBottom; }

// Returns true when the arrangement really changed, which relayoutBar() uses to decide whether the
// page must be laid out again. The early return spares that work on resizes that stay on one side
// of the limit.
bool SearchControlBar::setCompact(bool compact)
{
    if (compact == isStacked())
        return false;
    m_groups->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_groups->setSpacing(compact ? 12 : 24);
    // Stacked, each group spans the width; side by side they share the bottom edge.
    for (int i = 0; i < m_groups->count(); ++i)
        m_groups->setAlignment(m_groups->itemAt(i)->widget(), compact ? Qt::Alignment() : Qt::AlignBottom);
    // Activating first brings this widget's own layout up to date; updateGeometry() then tells the
    // parent layout that the size hint has changed, as stacked groups need more height.
    layout()->activate();
    updateGeometry();
    return true;
}

// Holds three stack pages that show() picks by number: 0 for loading, 1 for failure, 2 for the
// chips. The order of the addWidget() calls on the stack fixes these numbers, so a new page
// belongs at the end or show() must change with it.
KnowledgeBaseFilterChips::KnowledgeBaseFilterChips(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_watcher(container, this)
{
    setObjectName(QStringLiteral("search_kb_filter"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);

    auto *loading = new QWidget;
    loading->setFixedHeight(48);
    auto *loadingRow = new QHBoxLayout(loading);
    auto *bar = new QProgressBar(loading);
    bar->setObjectName(QStringLiteral("search_kb_filter_loading"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage, as the length of
    // the load is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    loadingRow->addWidget(bar);
    m_views->addWidget(loading);

    auto *failure = new QWidget;
    failure->setObjectName(QStringLiteral("search_kb_filter_failed"));
    auto *failureRow = new QHBoxLayout(failure);
    failureRow->setSpacing(4);
    failureRow->addStretch();
    // One colour value serves both the icon and the text: name() yields "#ba1a1a" for the style
    // sheet, so the two cannot drift apart.
    const QColor error(0xBA, 0x1A, 0x1A);
    auto *icon = new QLabel(failure);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), error, 16, devicePixelRatioF()));
    failureRow->addWidget(icon);
    auto *message = new QLabel(searchText(container, QStringLiteral("search.kb_filter.load_failed")), failure);
    message->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
    failureRow->addWidget(message);
    failureRow->addSpacing(4);
    auto *retry = new QPushButton(searchText(container, QStringLiteral("common.retry"), QStringLiteral("Retry")), failure);
    retry->setObjectName(QStringLiteral("search_kb_filter_retry"));
    retry->setFlat(true);
    // Retry touches nothing in the view itself. It invalidates the list provider, and the watch
    // below carries each state that follows to show().
    connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(searchKbListProvider); });
    failureRow->addWidget(retry);
    failureRow->addStretch();
    m_views->addWidget(failure);

    m_chipRow = new QWidget;
    m_chips = new QHBoxLayout(m_chipRow);
    m_chips->setContentsMargins(16, 8, 16, 8);
    m_chips->setSpacing(6);
    m_views->addWidget(m_chipRow);

    // A new list rebuilds the chips, while a changed selection just updates their checks. A click
    // on a chip takes the second path, so the chip is not deleted while its own clicked signal is
    // still running.
    m_watcher.watch(searchKbListProvider, [this](const AsyncValue<QList<KnowledgeBase>> &value) { show(value); });
    m_watcher.watch(selectedSearchKbIdsProvider, [this](const QStringList &) { syncChecks(); });
}

// Tests loading, then error, then the value, and value() is read after the first two are ruled
// out. Both early branches make the widget visible again, because an empty list may have hidden it
// before.
void KnowledgeBaseFilterChips::show(const AsyncValue<QList<KnowledgeBase>> &value)
{
    if (value.isLoading()) {
        setVisible(true);
        m_views->setCurrentIndex(0);
        return;
    }
    if (value.hasError()) {
        Log::d(QStringLiteral("[KbFilterChips] Knowledge-base list unavailable"));
        setVisible(true);
        m_views->setCurrentIndex(1);
        return;
    }
    const QList<KnowledgeBase> list = value.value();
    // Prunes the selection before the new chips are made, so the syncChecks() at the end works on
    // ids that still exist. With a and b selected and a new list of b and c, b remains. If nothing
    // remains, the selection is empty and means all knowledge bases.
    m_container.notifier(selectedSearchKbIdsProvider).retainListed(list);
    // takeAt() hands over the layout item without deleting it or its widget, so both are deleted
    // here. For the spacing and the stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Without knowledge bases there is nothing to filter, so the whole widget disappears, "All"
    // chip included.
    setVisible(!list.isEmpty());
    if (list.isEmpty())
        return;
    m_chips->addWidget(caption(searchText(m_container, QStringLiteral("search.kb_filter.label")), m_chipRow));
    m_chips->addSpacing(6);
    auto *all = new FilterChip(m_chipRow);
    all->setObjectName(QStringLiteral("search_kb_filter_all"));
    all->setText(searchText(m_container, QStringLiteral("search.kb_filter.all")));
    // "All" is stored as an empty list and not as the full set of ids. This chip gets no
    // knowledgeBaseId property, which is how syncChecks() recognises it.
    connect(all, &FilterChip::clicked, this, [this] { m_container.notifier(selectedSearchKbIdsProvider).set({}); });
    m_chips->addWidget(all);
    for (const KnowledgeBase &knowledgeBase : list) {
        auto *chip = new FilterChip(m_chipRow);
        chip->setObjectName(QStringLiteral("search_kb_filter_") + knowledgeBase.id);
        chip->setProperty("knowledgeBaseId", knowledgeBase.id);
        chip->setText(knowledgeBase.name);
        // The id is captured by value because the list it comes from ends with show(). The
        // selection is read at click time, so each toggle starts from the current state: from {a},
        // a click on b gives {a, b}, then a click on a gives {b}, and a click on b gives the empty
        // list, which means all.
        connect(chip, &FilterChip::clicked, this, [this, id = knowledgeBase.id] {
            QStringList next = m_container.read(selectedSearchKbIdsProvider);
            if (next.contains(id))
                next.removeOne(id);
            else
                next.append(id);
            m_container.notifier(selectedSearchKbIdsProvider).set(next);
        });
        m_chips->addWidget(chip);
    }
    m_chips->addStretch();
    m_views->setCurrentIndex(2);
    // The new chips start without checks, and an unchanged selection raises no notification that
    // would set them, so they are set here.
    syncChecks();
}

void KnowledgeBaseFilterChips::syncChecks()
{
    const QStringList selected = m_container.read(selectedSearchKbIdsProvider);
    for (FilterChip *chip : m_chipRow->findChildren<FilterChip *>()) {
        const QString id = chip->property("knowledgeBaseId").toString();
        // Qt ignores setChecked() on a button that is not checkable, so this call has to come
        // first.
        chip->setCheckable(true);
        // A chip without the property yields an empty id and is checked when nothing is selected.
        // For an empty selection that checks "All" alone; for {b} it checks just the chip of b.
        chip->setChecked(id.isEmpty() ? selected.isEmpty() : selected.contains(id));
    }
}

// Shows the LAN catalogue as a combo box with a status line and a note about partial results. Row
// i of the box stands for entry i of m_catalog, so the two must be filled together and in the same
// order.
LanTargetPicker::LanTargetPicker(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_watcher(container, this)
{
    setObjectName(QStringLiteral("search_lan_picker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    auto *content = new QVBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("search_lan_status"));
    m_status->setWordWrap(true);
    m_targets = new QComboBox(this);
    m_targets->setObjectName(QStringLiteral("search_lan_target"));
    m_targets->setPlaceholderText(searchText(container, QStringLiteral("search.lan.target")));
    m_partial = new QLabel(searchText(container, QStringLiteral("search.lan.partial_directory")), this);
    m_partial->setObjectName(QStringLiteral("search_lan_partial"));
    m_partial->setWordWrap(true);
    content->addWidget(m_status);
    content->addWidget(m_targets);
    content->addWidget(m_partial);
    row->addLayout(content, 1);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("search_lan_refresh"));
    refresh->setToolTip(searchText(container, QStringLiteral("common.refresh")));
    refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), palette().color(QPalette::ButtonText), 20));
    // The target is dropped before the catalogue is invalidated, so the old choice does not stay
    // in force during the reload, and show() finds no entry to select again.
    connect(refresh, &QToolButton::clicked, this, [this] {
        m_container.notifier(selectedLanTargetProvider).set(std::nullopt);
        m_container.invalidate(lanCatalogProvider);
    });
    row->addWidget(refresh, 0, Qt::AlignTop);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so restoring the
    // selection in show() does not write back to the provider.
    connect(m_targets, &QComboBox::activated, this, [this](int index) {
        // Keeps the lookup within the stored catalogue, also for an index of -1.
        if (index >= 0 && index < m_catalog.entries.size())
            m_container.notifier(selectedLanTargetProvider).set(m_catalog.entries[index].target);
    });
    m_watcher.watch(lanCatalogProvider, [this](const AsyncValue<LanSearchCatalog> &value) { show(value); });
}

// Hides the box and the note first and shows the status, then each outcome reveals what it needs.
// Loading and failure can therefore return early without leaving old targets on screen.
void LanTargetPicker::show(const AsyncValue<LanSearchCatalog> &value)
{
    m_targets->hide();
    m_partial->hide();
    m_status->show();
    if (value.isLoading()) {
        m_status->setText(searchText(m_container, QStringLiteral("search.lan.loading")));
        announce(m_status);
        return;
    }
    if (value.hasError()) {
        m_status->setText(searchText(m_container, QStringLiteral("search.lan.error")));
        announce(m_status);
        return;
    }
    // The catalogue is kept as a member because the combo box handler turns a row into a target
    // later, after this call has ended.
    m_catalog = value.value();
    m_targets->clear();
    const std::optional<LanSearchTarget> selected = m_container.read(selectedLanTargetProvider);
    // -1 means no selection and lets the combo box show its placeholder.
    int current = -1;
    for (const LanSearchEntry &entry : m_catalog.entries) {
        // The node id follows the label, so entries that share a label can still be told apart.
        // The tooltip repeats the text in full for a box too narrow to show it.
        const QString label = entry.label + QStringLiteral(" · ") + entry.target.peerNodeId();
        m_targets->addItem(label);
        m_targets->setItemData(m_targets->count() - 1, label, Qt::ToolTipRole);
        // The entry is matched by target and not by row, so the choice survives a new order: a
        // target that was in row 0 and is now in row 2 gives current = 2.
        if (selected && *selected == entry.target)
            current = m_targets->count() - 1;
    }
    // Set once after all rows are in, so the selection comes from the provider and not from what
    // adding items does to the index.
    m_targets->setCurrentIndex(current);
    m_targets->setVisible(!m_catalog.entries.isEmpty());
    // The box and the status are shown in turn: the box when there are entries, the text when
    // there are none.
    m_status->setVisible(m_catalog.entries.isEmpty());
    m_status->setText(searchText(m_container, QStringLiteral("search.lan.empty")));
    // The note does not depend on the entries, so a partial catalogue that is empty shows both the
    // empty text and the note.
    if (m_catalog.partial) {
        m_partial->show();
        announce(m_partial);
    }
}

namespace {

QWidget *quickTip(const QString &icon, const QString &title, const QString &description, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("search_quick_tip"));
    card->setFrameShape(QFrame::StyledPanel);
    // The welcome page computes the width of the tip row from this 200, so the two numbers have to
    // change together.
    card->setFixedWidth(200);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto *glyph = new QLabel(card);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setPixmap(AppIcons::pixmap(icon, card->palette().color(QPalette::Highlight), 32, card->devicePixelRatioF()));
    column->addWidget(glyph);
    column->addSpacing(4);
    auto *heading = new QLabel(title, card);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *detail = new QLabel(description, card);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(detail);
    return card;
}

// The identity of the promotion request: a change of any part asks anew.
QString promotionIdentity(ProviderContainer &container)
{
    // The query read below is the submitted one, so typing alone does not alter the identity.
    // Profile p in generation 3 gives "p#3", so a new generation of the same profile counts as a
    // change; without a profile the part is empty but keeps its place.
    const std::optional<ProfileIdentityScope> profile = container.read(profileIdentityScopeProvider);
    const QStringList parts{
        container.read(searchQueryProvider),
        QString::number(int(container.read(searchScopeProvider))),
        QString::number(int(container.read(searchModeProvider))),
        container.read(selectedSearchKbIdsProvider).join(QChar(0)),
        profile ? profile->profileId + QLatin1Char('#') + QString::number(profile->generation) : QString(),
        container.read(activeSpaceIdProvider),
    };
    // Parts are joined with 0x1F and the knowledge base ids with a null character, so neighbouring
    // values do not run together: the ids a, bc and ab, c give different strings.
    return parts.join(QChar(0x1F));
}

} // namespace

// Builds the widgets first and registers the watches last, because their callbacks use the filter
// host, the hint, the result stack, the submit button and the promotion region. A new watch
// belongs at the end for the same reason.
SearchPage::SearchPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_watcher(container, this)
{
    setObjectName(QStringLiteral("SearchPage"));
    // The bars stack below 600, so the side-by-side layout must not hold the page wider.
    setMinimumSize(360, 0);
    // A click on an empty part of the page moves the focus here and out of the query field. The
    // page also serves as the focus node handed to the promotion widgets.
    setFocusPolicy(Qt::ClickFocus);
    m_focusNode = this;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("search_query_bar"));
    m_bar = new QBoxLayout(QBoxLayout::LeftToRight, bar);
    m_bar->setContentsMargins(16, 12, 16, 12);
    m_title = new QLabel(text(QStringLiteral("search.title"), QStringLiteral("Knowledge Search")), bar);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_bar->addWidget(m_title);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *settings = new PromotionSettingsButton(m_container, m_focusNode, bar);
    row->addWidget(settings);
    m_query = new QLineEdit(bar);
    m_query->setObjectName(QStringLiteral("search_query_input"));
    m_query->setPlaceholderText(text(QStringLiteral("search.hint"), QStringLiteral("Enter keywords...")));
    m_query->setAccessibleName(text(QStringLiteral("search.hint"), QStringLiteral("Enter keywords")));
    m_query->addAction(AppIcons::icon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), 20),
                       QLineEdit::LeadingPosition);
    auto *clear = m_query->addAction(AppIcons::icon(QStringLiteral("clear"), palette().color(QPalette::PlaceholderText), 20),
                                     QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("search_clear"));
    clear->setToolTip(text(QStringLiteral("search.clear"), QStringLiteral("Clear")));
    // Starts hidden because the field is empty; the textChanged handler below shows the action as
    // soon as there is text. Typing changes nothing else, since the query provider is written on
    // submit and on clear.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] { onClear(); });
    connect(m_query, &QLineEdit::textChanged, this, [clear](const QString &value) { clear->setVisible(!value.isEmpty()); });
    m_query->installEventFilter(new EnterFilter([this] { onSearch(); }, m_query));
    row->addWidget(m_query, 1);
    m_submit = new QPushButton(text(QStringLiteral("search.btn"), QStringLiteral("Search")), bar);
    m_submit->setObjectName(QStringLiteral("search_submit"));
    m_submit->setIcon(AppIcons::icon(QStringLiteral("search"), palette().color(QPalette::ButtonText), 20));
    connect(m_submit, &QPushButton::clicked, this, [this] { onSearch(); });
    row->addWidget(m_submit);
    m_ring = new ProgressRing(palette().color(QPalette::Highlight), 18, 2, bar);
    m_ring->setObjectName(QStringLiteral("search_submit_ring"));
    m_ring->hide();
    row->addWidget(m_ring);
    m_bar->addLayout(row, 1);
    column->addWidget(bar);

    m_controls = new SearchControlBar(m_container, this);
    column->addWidget(m_controls);
    // An empty layout that keeps the place between the controls and the hint. showScope() puts the
    // filter of the current scope into it.
    m_filterHost = new QVBoxLayout;
    m_filterHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_filterHost);
    m_hintBox = new QWidget(this);
    m_hintBox->setObjectName(QStringLiteral("search_scope_hint"));
    auto *hintRow = new QHBoxLayout(m_hintBox);
    hintRow->setContentsMargins(16, 8, 16, 8);
    m_hint = new QLabel(m_hintBox);
    m_hint->setWordWrap(true);
    hintRow->addWidget(m_hint, 1);
    column->addWidget(m_hintBox);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("search_results_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    // Starts with a default request, which updatePromotion() replaces once it is called. The
    // region sits in the same scrolled body as the results and therefore scrolls with them.
    m_promotion = new SearchPromotionRegion(m_container, PromotionRequest(), m_focusNode, body);
    bodyColumn->addWidget(m_promotion);
    m_results = new QStackedWidget(body);
    bodyColumn->addWidget(m_results, 1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    // Welcome.
    m_welcome = new QWidget;
    m_welcome->setObjectName(QStringLiteral("search_welcome"));
    auto *welcome = new QVBoxLayout(m_welcome);
    welcome->addStretch();
    auto *glyph = new QLabel(m_welcome);
    QColor primary = palette().color(QPalette::Highlight);
    primary.setAlpha(80);
    glyph->setPixmap(AppIcons::pixmap(QStringLiteral("manage_search"), primary, 80, devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    welcome->addWidget(glyph);
    welcome->addSpacing(20);
    auto *heading = new QLabel(text(QStringLiteral("search.welcome"), QStringLiteral("Search knowledge base")), m_welcome);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    welcome->addWidget(heading);
    welcome->addSpacing(8);
    auto *description = new QLabel(text(QStringLiteral("search.welcome.desc"), QStringLiteral("Enter keywords to find related content")), m_welcome);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    welcome->addWidget(description);
    welcome->addSpacing(32);
    auto *tipHost = new QWidget(m_welcome);
    auto *tips = new WrapLayout(tipHost, 16, 16);
    tips->addWidget(quickTip(QStringLiteral("text_fields"), text(QStringLiteral("search.fulltext"), QStringLiteral("Full-text Search")),
                             text(QStringLiteral("search.fulltext.desc"), QStringLiteral("BM25 algorithm")), tipHost));
    tips->addWidget(quickTip(QStringLiteral("merge_type"), text(QStringLiteral("search.hybrid"), QStringLiteral("Hybrid Search")),
                             text(QStringLiteral("search.hybrid.desc"), QStringLiteral("Tokenization + vectors")), tipHost));
    tips->addWidget(quickTip(QStringLiteral("psychology"), text(QStringLiteral("search.semantic"), QStringLiteral("Semantic Search")),
                             text(QStringLiteral("search.semantic.desc"), QStringLiteral("Natural language understanding")),
                             tipHost));
    // Comes to 640: three cards of 200 and two gaps of 16 make 632, and 8 are left as slack. In a
    // narrower page the cards can wrap to further rows.
    tipHost->setMaximumWidth(3 * 200 + 2 * 16 + 8);
    auto *tipRow = new QHBoxLayout;
    tipRow->addStretch(1);
    // The stretch of 100 against 1 on each side gives the tips nearly all the width until they
    // reach their maximum; what is left then goes to both sides and centres them.
    tipRow->addWidget(tipHost, 100);
    tipRow->addStretch(1);
    welcome->addLayout(tipRow);
    welcome->addStretch();
    m_results->addWidget(m_welcome);

    // Loading: eight skeleton cards.
    auto *bars = new QWidget;
    bars->setObjectName(QStringLiteral("search_skeleton_cards"));
    auto *barColumn = new QVBoxLayout(bars);
    barColumn->setSpacing(8);
    for (int i = 0; i < 8; ++i)
        barColumn->addWidget(new ShimmerBox(std::nullopt, 72, 12, bars));
    barColumn->addStretch();
    // The wrapper and not the column of cards goes into the stack, so showResults() must select
    // m_skeleton.
    m_skeleton = new ShimmerLoading(bars);
    m_skeleton->setObjectName(QStringLiteral("search_skeleton"));
    m_results->addWidget(m_skeleton);

    // Failure.
    m_error = new QWidget;
    m_error->setObjectName(QStringLiteral("search_failed"));
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch();
    auto *errorIcon = new QLabel(m_error);
    errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), QColor(0xBA, 0x1A, 0x1A), 48, devicePixelRatioF()));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorIcon);
    errorColumn->addSpacing(12);
    auto *errorText = new QLabel(text(QStringLiteral("search.failed"), QStringLiteral("Search failed")), m_error);
    errorText->setObjectName(QStringLiteral("search_failed_text"));
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    errorColumn->addSpacing(16);
    auto *retry = new QPushButton(text(QStringLiteral("common.retry"), QStringLiteral("Retry")), m_error);
    retry->setObjectName(QStringLiteral("search_retry"));
    // Retry takes the normal submit path, so it searches for what the field holds now, which may
    // differ from the query that failed. With an empty field it does nothing.
    connect(retry, &QPushButton::clicked, this, [this] { onSearch(); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    m_results->addWidget(m_error);

    // No results.
    m_empty = new EmptyState(QStringLiteral("search_off"), text(QStringLiteral("search.empty.title"), QStringLiteral("未找到结果")),
                             text(QStringLiteral("search.empty.description"), QStringLiteral("可以更换关键词或缩小知识库范围后重试。")));
    m_empty->setObjectName(QStringLiteral("search_empty"));
    m_results->addWidget(m_empty);

    // Results.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("search_result_list"));
    m_listLayout = new QVBoxLayout(m_list);
    m_results->addWidget(m_list);
    // Loads the next page when at most 200 pixels remain below the view: with a maximum of 1000, a
    // value of 800 triggers it and 799 does not. Further steps within that zone call it again. The
    // returned task is not awaited, as the outcome arrives through the watch on
    // searchResultsProvider.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll area is shared by all pages of the stack, so scrolling the welcome page or
        // the skeleton must not ask for more results.
        if (m_results->currentWidget() != m_list)
            return;
        if (m_scroll->verticalScrollBar()->maximum() - value <= 200)
            m_container.notifier(searchResultsProvider).loadMore();
    });

    m_watcher.watch(searchScopeProvider, [this](SearchScope scope) { showScope(scope); });
    m_watcher.watch(searchResultsProvider, [this](const AsyncValue<SearchState> &value) { showResults(value); });
    m_watcher.watch(isSearchingProvider, [this](bool searching) {
        m_submit->setEnabled(!searching);
        m_ring->setVisible(searching);
    });
    // showResults() also depends on whether the query is empty, so a change of the query alone has
    // to run it again with the results at hand.
    m_watcher.watch(searchQueryProvider, [this](const QString &) {
        updatePromotion();
        showResults(m_container.read(searchResultsProvider));
    });
    // These watches and the two above for scope and query cover the parts of promotionIdentity()
    // and the locale. A part added there needs a watch here, or the promotion stays on the old
    // request until something else changes.
    m_watcher.watch(searchModeProvider, [this](SearchMode) { updatePromotion(); });
    m_watcher.watch(selectedSearchKbIdsProvider, [this](const QStringList &) { updatePromotion(); });
    m_watcher.watch(profileIdentityScopeProvider, [this](const std::optional<ProfileIdentityScope> &) { updatePromotion(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { updatePromotion(); });
    m_watcher.watch(localeProvider, [this](const QLocale &) { updatePromotion(); });
}

QString SearchPage::text(const QString &key, const QString &fallback) const
{
    // The container is held by reference, so this const method can still pass a non-const pointer
    // to it.
    return i18n::tr(&m_container, key, fallback);
}

// Shared by the Enter filter, the submit button and the retry button. The text is trimmed, so "
// rust " searches for "rust", and a field of spaces returns early and leaves the current results
// in place.
void SearchPage::onSearch()
{
    const QString query = m_query->text().trimmed();
    if (query.isEmpty())
        return;
    // The query must be stored first: search() has no parameter for it. The search also runs when
    // the query equals the last one, which is what makes a retry work.
    m_container.notifier(searchQueryProvider).set(query);
    m_container.notifier(searchResultsProvider).search();
}

// Empties the field, the stored query and the results, but keeps scope, mode and filters. Between
// the second and third step the old results still exist; showResults() covers this by testing for
// an empty query before it looks at them. The focus returns to the field for the next query.
void SearchPage::onClear()
{
    m_query->clear();
    m_container.notifier(searchQueryProvider).set(QString());
    m_container.notifier(searchResultsProvider).clear();
    m_query->setFocus(Qt::OtherFocusReason);
}

void SearchPage::showScope(SearchScope scope)
{
    // The filter is destroyed and not merely hidden, which also ends its watches. Leaving the LAN
    // scope thus takes away the picker's interest in the catalogue, whose listing is cancelled
    // when nobody shows it. Qt removes a deleted widget from its layout by itself.
    delete m_filter;
    if (scope == SearchScope::local)
        m_filter = new KnowledgeBaseFilterChips(m_container, this);
    else if (scope == SearchScope::lan)
        m_filter = new LanTargetPicker(m_container, this);
    if (m_filter)
        m_filterHost->addWidget(m_filter);
    switch (scope) {
    case SearchScope::lan:
        m_hint->setText(text(QStringLiteral("search.lan.hint")));
        // Clears the warning colours that the network scope sets below; otherwise they would stay
        // after a switch back.
        m_hintBox->setStyleSheet(QString());
        break;
    case SearchScope::local:
        m_hint->setText(text(QStringLiteral("search.scope.local_only_hint"),
                             QStringLiteral("当前入口仅搜索本机资料；局域网与Lumivast共享网络搜索将在权限和计费规则就绪后开放。")));
        m_hintBox->setStyleSheet(QString());
        break;
    case SearchScope::knowledgeNetwork:
        m_hint->setText(text(QStringLiteral("search.scope.remote_unavailable"),
                             QStringLiteral("远端搜索尚未在此入口开放，请先使用本地知识库搜索。")));
        // The id selector limits the background and border to the box. Without it the label inside
        // would get its own frame, since a style sheet also applies to child widgets.
        m_hintBox->setStyleSheet(QStringLiteral("#search_scope_hint { background: #FFF4E5; border: 1px solid #F0B45A; border-radius: 8px; }"
                                                " QLabel { color: #7A4B00; }"));
        break;
    }
    m_hint->setProperty("scope", int(scope));
    // The scope is part of the promotion identity and has no separate watch for it, so the update
    // is made here.
    updatePromotion();
}

// Picks the stack page in a fixed order: loading, failure, welcome, no results, list. The cases
// returned on early leave the old cards in the hidden list, and they are replaced the next time
// results are shown.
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
    // An empty query wins over results that are still held, so clearing leads to the welcome page
    // at once and not to an old list or the "no results" page.
    if (m_container.read(searchQueryProvider).isEmpty() || !state) {
        m_results->setCurrentWidget(m_welcome);
        return;
    }
    if (state->results.isEmpty()) {
        m_results->setCurrentWidget(m_empty);
        return;
    }
    // The list is rebuilt from the whole state, so a page added by loadMore() recreates the
    // earlier cards too. The trailing stretch is an item without a widget and is removed in the
    // same loop.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SearchResultItem &item : state->results) {
        // The label renders rich text, so title and snippet are escaped: "a<b" appears as typed
        // and is not read as markup. Passing both to one arg() call fills the places in a single
        // pass, so a title that contains "%2" is not replaced by the snippet.
        auto *card = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(item.title.toHtmlEscaped(), item.snippet.toHtmlEscaped()), m_list);
        card->setObjectName(QStringLiteral("search_result"));
        card->setWordWrap(true);
        card->setTextFormat(Qt::RichText);
        m_listLayout->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top and do not spread over the page.
    m_listLayout->addStretch();
    m_results->setCurrentWidget(m_list);
}

// Many watches end here, often for the same user action. The comparison with the region's current
// request drops the calls that change nothing, so searching again for the same query keeps the
// promotion shown.
void SearchPage::updatePromotion()
{
    if (!m_promotion)
        return;
    // QLocale writes names with an underscore, and the request gets them with a hyphen: zh_CN
    // becomes zh-CN.
    const QString locale = m_container.read(localeProvider).name().replace(QLatin1Char('_'), QLatin1Char('-'));
    const PromotionRequest request(promotionIdentity(m_container), locale, PromotionPage::search);
    if (!(request == m_promotion->request()))
        m_promotion->setRequest(request);
}

// Switches the control bar and the query bar at the same width. Going from 640 to 590 turns both
// and lays the page out again; going on to 500 changes nothing, as both already stand in the
// compact form.
void SearchPage::relayoutBar()
{
    const bool compact = width() < kCompactWidth;
    bool changed = m_controls->setCompact(compact);
    // As in SearchControlBar, the direction itself is the state. The gap goes from 24 between
    // neighbours in a row to 12 between stacked rows.
    if (compact != (m_bar->direction() == QBoxLayout::TopToBottom)) {
        m_bar->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_bar->setSpacing(compact ? 12 : 24);
        changed = true;
    }
    // The stacked bars are taller: lay the page out again at once.
    if (changed) {
        layout()->invalidate();
        layout()->activate();
    }
}

void SearchPage::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first. width() already returns the new size here, so
    // relayoutBar() decides on the current width.
    QWidget::resizeEvent(event);
    relayoutBar();
}
