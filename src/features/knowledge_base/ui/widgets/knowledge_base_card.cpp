/*
 * Draws one knowledge base as a tappable card and reports what the user asks for through signals;
 * opening, editing and deleting are left to whoever connects to them. The constructor calls
 * build(), which stacks title row, description, label chips and statistics from the stored
 * knowledge base. Colours are baked into style sheets and pixmaps, so a new theme means building
 * again: changeEvent() queues rebuild(), which deletes the children and the layout and calls
 * build() once more. The theme remembered by build() tells both of them whether that work is
 * needed.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_card.h"

#include "core/debug/keys/classifier_manager.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace {

// Shared by shownLabels() and moreLabelsText(), so chips and counter add up to the whole list:
// five labels give three chips and "+2".
constexpr int kShownLabels = 3;
// Widest a chip may get, in pixels; the tooltip still holds the whole label.
constexpr int kChipMaxWidth = 120;

// The pixmap is made for the parent's device pixel ratio at this moment, while the fixed size is
// in logical pixels. The parent is dereferenced, so it must not be null.
QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(name, color, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

ElidingLabel *elidedLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidingLabel(parent);
    label->setFullText(text);
    return label;
}

} // namespace

// The knowledge base is moved in and has no setter, so changed data needs a new card. The object
// name comes from the id, which keeps it stable when the name changes; the visible name goes to
// screen readers.
KnowledgeBaseCard::KnowledgeBaseCard(ProviderContainer &container, KnowledgeBase knowledgeBase, QWidget *parent)
    : TappableCard([this] { Q_EMIT openRequested(); }, parent)
    , m_container(container)
    , m_knowledgeBase(std::move(knowledgeBase))
{
    setAccessibleName(m_knowledgeBase.name);
    setObjectName(QStringLiteral("knowledge_card_") + MCPDebugKeys::slug(m_knowledgeBase.id));
    build();
}

KnowledgeBaseCard::~KnowledgeBaseCard() = default;

// Gives the count and the size, leaving out whichever is zero, and falls back to the creation date
// when both are. The result is therefore never empty: 3 documents with 0 bytes give just the count
// text. buildStats() relies on this order when it picks icons.
QStringList KnowledgeBaseCard::statisticsTexts(ProviderContainer *container, const KnowledgeBase &knowledgeBase)
{
    QStringList texts;
    if (knowledgeBase.documentCount > 0)
        texts << i18n::tr(container, QStringLiteral("kb.card.documents"), QStringLiteral("{count} 文档"),
                          {{QStringLiteral("count"), knowledgeBase.documentCount}});
    if (knowledgeBase.totalSizeBytes > 0)
        texts << knowledgeBase.formattedSize();
    if (knowledgeBase.documentCount <= 0 && knowledgeBase.totalSizeBytes <= 0) {
        // Converted to local time first, since a moment late in the evening in UTC can already be
        // the next day for the user.
        const QDate date = knowledgeBase.createdAt.toLocalTime().date();
        texts << i18n::tr(container, QStringLiteral("kb.card.created"), QStringLiteral("{month}/{day} 创建"),
                          {{QStringLiteral("month"), date.month()}, {QStringLiteral("day"), date.day()}});
    }
    return texts;
}

// mid() stops at the end of the list, so shorter and empty lists come back whole.
QStringList KnowledgeBaseCard::shownLabels(const QStringList &labels)
{
    return labels.mid(0, kShownLabels);
}

// Four labels give "+1"; at three or fewer the empty string tells buildLabels() to leave the
// counter out.
QString KnowledgeBaseCard::moreLabelsText(const QStringList &labels)
{
    return labels.size() > kShownLabels ? QStringLiteral("+%1").arg(labels.size() - kShownLabels) : QString();
}

// Expects a card without a layout, because a widget accepts just one; rebuild() clears the old one
// before calling this.
void KnowledgeBaseCard::build()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Stored before any style sheet is set, so change events caused by the styling below find the
    // current theme here and do not queue a rebuild.
    m_builtTheme = theme;
    const ColorScheme &scheme = theme.colorScheme;
    // The class selector confines background and border to the card itself; without it the child
    // labels would inherit the rule and draw their own frames.
    setStyleSheet(
        QStringLiteral("KnowledgeBaseCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), ThemeContextX::cssColor(scheme.outlineVariant)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    const bool indexed = m_knowledgeBase.isIndexed;
    auto *folder = iconLabel(indexed ? QStringLiteral("folder") : QStringLiteral("folder_open"),
                             indexed ? scheme.primary : scheme.onSurfaceVariant, 48, this);
    folder->setObjectName(indexed ? MCPDebugKeys::knowledgeCardMarkFilled()
                                  : MCPDebugKeys::knowledgeCardMarkOutlined());
    top->addWidget(folder, 0, Qt::AlignTop);
    buildTitle(top);
    buildMenu(top);
    column->addLayout(top);

    buildDescription(column);
    buildLabels(column);
    // Takes up the spare height, so the statistics stay at the bottom edge however short the
    // description and labels are.
    column->addStretch();

    buildStats(column);
}

// Fills the middle of the top row: the name with its optional default badge, and below it the
// index line, which is left out entirely while the knowledge base is not indexed.
void KnowledgeBaseCard::buildTitle(QHBoxLayout *top)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const bool indexed = m_knowledgeBase.isIndexed;
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto *name = elidedLabel(m_knowledgeBase.name, this);
    name->setObjectName(MCPDebugKeys::knowledgeCardName());
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 700));
    // As wide as it needs, cut when the row is short; the badge follows it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameRow->addWidget(name);
    if (m_knowledgeBase.isDefault) {
        auto *badge =
            new QLabel(i18n::tr(&m_container, QStringLiteral("kb.default_badge"), QStringLiteral("默认")), this);
        badge->setObjectName(MCPDebugKeys::knowledgeCardDefault());
        badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 1px 6px; }")
                .arg(ThemeContextX::cssColor(scheme.primaryContainer),
                     ThemeContextX::cssColor(scheme.onPrimaryContainer)));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    titleBlock->addLayout(nameRow);
    if (indexed) {
        auto *indexRow = new QHBoxLayout;
        indexRow->setSpacing(4);
        indexRow->addWidget(iconLabel(QStringLiteral("check_circle"), status.success, 14, this));
        auto *built =
            new QLabel(i18n::tr(&m_container, QStringLiteral("kb.index_built"), QStringLiteral("索引已构建")), this);
        built->setObjectName(MCPDebugKeys::knowledgeCardIndexBuilt());
        built->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, status.success));
        indexRow->addWidget(built);
        indexRow->addStretch();
        titleBlock->addLayout(indexRow);
    }
    // The stretch factor gives the title block the width left between the folder icon and the menu
    // button.
    top->addLayout(titleBlock, 1);
}

void KnowledgeBaseCard::buildMenu(QHBoxLayout *top)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(MCPDebugKeys::knowledgeActions(m_knowledgeBase.id));
    menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), scheme.onSurfaceVariant, 20));
    menuButton->setAutoRaise(true);
    // Opens the menu on press, without a separate default action; the style sheet below hides the
    // arrow Qt would draw for it.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu() does not take ownership, so the button is made the parent. When rebuild() deletes
    // the button, the menu and its actions go too.
    auto *menu = new QMenu(menuButton);
    QAction *edit = menu->addAction(AppIcons::icon(QStringLiteral("edit"), scheme.onSurface, 18),
                                    i18n::tr(&m_container, QStringLiteral("common.edit"), QStringLiteral("编辑")));
    edit->setObjectName(MCPDebugKeys::edit());
    connect(edit, &QAction::triggered, this, &KnowledgeBaseCard::editRequested);
    QAction *remove = menu->addAction(AppIcons::icon(QStringLiteral("delete"), scheme.error, 18),
                                      i18n::tr(&m_container, QStringLiteral("common.delete"), QStringLiteral("删除")));
    remove->setObjectName(MCPDebugKeys::knowledgeDeleteAction(m_knowledgeBase.id));
    // Just passes the request on; the card neither asks for confirmation nor removes itself.
    connect(remove, &QAction::triggered, this, &KnowledgeBaseCard::removeRequested);
    menuButton->setMenu(menu);
    top->addWidget(menuButton, 0, Qt::AlignTop);
}

// An empty description is replaced by a muted placeholder, so the row is present either way.
void KnowledgeBaseCard::buildDescription(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const bool hasDescription = !m_knowledgeBase.description.isEmpty();
    auto *description = new ElidingLabel(this);
    description->setObjectName(MCPDebugKeys::knowledgeCardDescription());
    description->setMaximumLines(2);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setFullText(
        hasDescription ? m_knowledgeBase.description
                       : i18n::tr(&m_container, QStringLiteral("kb.no_description"), QStringLiteral("暂无描述")));
    // Uses the stored description and not the shown text, so the placeholder gets no tooltip.
    description->setToolTip(m_knowledgeBase.description);
    description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium,
                                                      hasDescription ? scheme.onSurface : scheme.onSurfaceVariant));
    column->addWidget(description);
}

// Adds nothing for an empty label list, not even an empty row, so the column has no extra gap.
void KnowledgeBaseCard::buildLabels(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    if (!m_knowledgeBase.labels.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (const QString &label : shownLabels(m_knowledgeBase.labels)) {
            // Cut with an ellipsis, also when the row is too short for all three.
            auto *chip = new ElidingLabel(this);
            chip->setObjectName(MCPDebugKeys::knowledgeCardLabel());
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; }")
                                    .arg(ThemeContextX::cssColor(scheme.secondaryContainer),
                                         ThemeContextX::cssColor(scheme.onSecondaryContainer)));
            chip->setContentsMargins(8, 2, 8, 2);
            // Preferred lets a chip shrink below its size hint in a narrow row, while Fixed keeps
            // its height from growing.
            chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            chip->setMaximumWidth(kChipMaxWidth);
            chip->setFullText(label);
            chip->setToolTip(label);
            chips->addWidget(chip);
        }
        const QString more = moreLabelsText(m_knowledgeBase.labels);
        if (!more.isEmpty()) {
            auto *counter = new QLabel(more, this);
            counter->setObjectName(MCPDebugKeys::knowledgeCardMoreLabels());
            counter->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, scheme.onSurfaceVariant));
            chips->addWidget(counter);
        }
        chips->addStretch();
        column->addLayout(chips);
    }
}

// Pairs each text from statisticsTexts() with an icon by position, so the tests here and there
// must stay the same and in the same order.
void KnowledgeBaseCard::buildStats(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *stats = new QHBoxLayout;
    stats->setSpacing(6);
    const QStringList texts = statisticsTexts(&m_container, m_knowledgeBase);
    // With 0 documents and 2048 bytes both lists hold one entry, the size text and "storage". A
    // new statistic has to be added in both places.
    QStringList icons;
    if (m_knowledgeBase.documentCount > 0)
        icons << QStringLiteral("description");
    if (m_knowledgeBase.totalSizeBytes > 0)
        icons << QStringLiteral("storage");
    // No icon so far means neither number was positive, which is the case where statisticsTexts()
    // returns the creation date.
    if (icons.isEmpty())
        icons << QStringLiteral("schedule");
    for (int i = 0; i < texts.size(); ++i) {
        stats->addWidget(iconLabel(icons.value(i), scheme.onSurfaceVariant, 16, this));
        auto *value = new QLabel(texts.at(i), this);
        value->setObjectName(MCPDebugKeys::knowledgeCardStat());
        value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, scheme.onSurfaceVariant));
        stats->addWidget(value);
        stats->addSpacing(8);
    }
    stats->addStretch();
    // Added after the stretch, so the sharing mark sits at the right edge, apart from the
    // statistics.
    if (m_knowledgeBase.enableNetworkSharing) {
        auto *globe = iconLabel(QStringLiteral("public"), scheme.primary, 16, this);
        globe->setObjectName(MCPDebugKeys::knowledgeCardShared());
        stats->addWidget(globe);
    }
    column->addLayout(stats);
}

void KnowledgeBaseCard::changeEvent(QEvent *event)
{
    TappableCard::changeEvent(event);
    // Style sheets being polished send palette changes too, from inside layout
    // passes: rebuild later, and only for a theme other than the one built with.
    if (ThemeContextX::isThemeChange(event) && !m_rebuildPending && !(ThemeContextX::of(this) == m_builtTheme)) {
        // One theme switch can send several change events; the flag folds them into a single
        // queued rebuild.
        m_rebuildPending = true;
        // Queued on the card itself, so Qt drops the call if the card is destroyed before it runs.
        QMetaObject::invokeMethod(this, &KnowledgeBaseCard::rebuild, Qt::QueuedConnection);
    }
}

void KnowledgeBaseCard::rebuild()
{
    // Cleared before the early return and before build(), so a later theme change can queue a
    // rebuild again.
    m_rebuildPending = false;
    // The theme may have gone back before the queued call ran: from light to dark to light leaves
    // nothing to do.
    if (ThemeContextX::of(this) == m_builtTheme)
        return;
    // Rebuilt whole: it holds only what the knowledge base says.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // Deleting the child widgets leaves the layout object in place, and build() could not install
    // a new one beside it. The nested row layouts are deleted with it.
    delete layout();
    build();
}
