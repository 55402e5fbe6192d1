/*
 * Builds a settings page out of titled cards whose text comes from translation keys, apart from
 * one literal value, the app data path. The constructor lays the cards out once on m_column, while
 * the builders register labels in m_texts and tiles in m_stateTiles. Later changes work on those
 * widgets in place: a language change refills the texts, a theme change rewrites the style sheet
 * and redraws the icons, and a new column width moves the chips and turns the card pair. Widgets
 * carry their role and icon name as dynamic properties, which applyTheme relies on.
 */
#include "features/settings/ui/pages/version_scope/version_scope_page.h"

#include "core/debug/keys/settings.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/layout/centred_page_scroll.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/settings/ui/widgets/settings_subpage_bar.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace {

const CentredPageColumn kScopeColumn{.compactMaxWidth = 1040, .maxWidth = 1040, .top = true};

// Role names the page's style sheet colours by.
void setRole(QWidget *widget, const char *role)
{
    // The sheet set in applyTheme selects on this property. Qt does not match selectors again when
    // a dynamic property changes later, so the role has to be set before the sheet is applied, or
    // the widget polished again by hand.
    widget->setProperty("scopeRole", QString::fromLatin1(role));
}

// Leaves the label blank and only records the icon name and size as properties. applyTheme looks
// for labels with a non-empty scopeIcon and draws the pixmap in the current colours, so an icon
// added after that call stays empty until the next theme change.
QLabel *iconLabel(const QString &icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setProperty("scopeIcon", icon);
    label->setProperty("scopeIconSize", size);
    return label;
}

// Returns a label without text. The caller fills it, through keyed for a translated line or with
// setText for a literal one.
QLabel *wrapped(QWidget *parent, const char *role)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    setRole(label, role);
    return label;
}

// Stacks the items with a one pixel line between neighbours, so three items get two dividers and a
// single item gets none. Adding an item to the layout reparents it to the box, which is why
// callers can create the items on m_column first.
QWidget *withDividers(const QList<QWidget *> &items, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(box);
            divider->setFixedHeight(1);
            setRole(divider, "divider");
            column->addWidget(divider);
        }
        column->addWidget(items[i]);
    }
    return box;
}

} // namespace

// A processing route or an experiment: icon, title over lines or a
// description, and a state chip beside the header (under it when compact).
class ScopeStateTile final : public QWidget
{
public:
    ScopeStateTile(const QString &icon, QWidget *parent)
        : QWidget(parent)
    {
        // The grid uses one row: the icon in column 0, the body in column 1, and the chip in
        // column 2 while it sits beside the header. Only the body column stretches, so spare width
        // goes to the text.
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(8);
        m_grid->addWidget(iconLabel(icon, 22, this), 0, 0, Qt::AlignTop);
        m_body = new QVBoxLayout;
        m_body->setSpacing(6);
        m_grid->addLayout(m_body, 0, 1);
        m_grid->setColumnStretch(1, 1);
        m_chip = new QLabel(this);
        m_chip->setObjectName(MCPDebugKeys::versionScopeStateChip());
        setRole(m_chip, "chip");
        // The body is still empty at this point, so the chip has to start in the grid.
        setChipUnder(false);
    }

    // Builders append to this layout directly. The title must go in first, because setChipUnder
    // counts on it being item 0.
    QVBoxLayout *body() const { return m_body; }
    QLabel *chip() const { return m_chip; }

    // Moves the one chip between the two layouts. In a body of a title and two lines, the chip
    // goes in at index 1 and the lines move from 1 and 2 to 2 and 3. The title must be in the body
    // before this is called with true.
    void setChipUnder(bool under)
    {
        // removeWidget looks only at the items of its own layout and does nothing when the chip is
        // not among them. Clearing both therefore works from either position, and also on the
        // first call, when neither holds it. The label itself is not deleted.
        m_grid->removeWidget(m_chip);
        m_body->removeWidget(m_chip);
        // Under the title, before the lines or the description.
        if (under)
            m_body->insertWidget(1, m_chip, 0, Qt::AlignLeft);
        else
            m_grid->addWidget(m_chip, 0, 2, Qt::AlignRight | Qt::AlignTop);
        m_under = under;
    }
    bool chipUnder() const { return m_under; }

private:
    QGridLayout *m_grid = nullptr;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_chip = nullptr;
    bool m_under = false;
};

// A path of nothing but blanks comes back as nullopt, the same as no path at all, so buildDataCard
// has a single missing case to handle. Blanks inside the path are kept.
std::optional<QString> VersionScopeAndDataPage::trimmedPath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The order of steps matters. m_column must exist before a card is built on it, buildScopePair
// must set m_pair before placeForWidth uses it, and applyTheme must follow the builders because it
// draws only the icons it finds. The cards appear on the page in the order they are added here.
VersionScopeAndDataPage::VersionScopeAndDataPage(ProviderContainer &container, std::optional<QString> appDataPath,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_appDataPath(trimmedPath(appDataPath))
{
    setObjectName(MCPDebugKeys::versionScopePage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new SettingsSubpageBar(container, QStringLiteral("version_scope"), this);
    // The bar's title label is registered too, so it follows language changes along with the
    // cards.
    keyed(bar->titleLabel(), QStringLiteral("settings.scope.title"));
    outer->addWidget(bar);
    auto *scroll = new CentredPageScroll(this, kScopeColumn);
    scroll->setObjectName(MCPDebugKeys::versionScopeScroll());
    outer->addWidget(scroll, 1);
    m_column = scroll->content();
    // The arrangement depends on the width of the column, which can differ from that of the page,
    // so the filter listens on the column.
    m_column->installEventFilter(this);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(variantCard());

    buildScopePair(column);
    buildProcessingCard(column);
    buildExperimentalCard(column);
    buildLimitsCard(column);
    buildDataCard(column);
    column->addStretch(1);

    // Keyed labels have no text until retranslate runs, and this callback is its only caller. The
    // service passed in is ignored because retranslate looks texts up through the container.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    applyTheme();
    // Settles the arrangement for the width the column has now; later widths arrive through
    // eventFilter.
    placeForWidth(m_column->width());
}

// Puts two cards in a box layout whose direction placeForWidth switches, so the same widgets serve
// both the stacked and the side by side form.
void VersionScopeAndDataPage::buildScopePair(QVBoxLayout *column)
{
    auto *pairBox = new QWidget(m_column);
    m_pair = new QBoxLayout(QBoxLayout::TopToBottom, pairBox);
    m_pair->setContentsMargins(0, 0, 0, 0);
    m_pair->setSpacing(16);
    m_pair->addWidget(
        scopeCard(QStringLiteral("version_scope_core_card"), QStringLiteral("home_work"),
                  QStringLiteral("settings.scope.core.title"),
                  {scopeLine(QStringLiteral("settings.scope.core.lite.local"), QStringLiteral("check_circle")),
                   scopeLine(QStringLiteral("settings.scope.core.lite.output"), QStringLiteral("check_circle")),
                   scopeLine(QStringLiteral("settings.scope.core.lite.backend"), QStringLiteral("check_circle"))}),
        1);
    m_pair->addWidget(
        scopeCard(QStringLiteral("version_scope_remote_card"), QStringLiteral("toll"),
                  QStringLiteral("settings.scope.remote.title"),
                  {scopeLine(QStringLiteral("settings.scope.remote.lite.local_only"), QStringLiteral("check_circle"))}),
        1);
    column->addWidget(pairBox);
}

// Turns a table of four routes into tiles and places them in one card, between a description and a
// notice. A tile goes into routeTiles for the card's layout and into m_stateTiles so that
// placeForWidth can reach its chip.
void VersionScopeAndDataPage::buildProcessingCard(QVBoxLayout *column)
{
    // The const char fields are read as Latin-1, so they should stay plain ASCII. The entries in
    // lines are translation keys, and their number may vary: two for the first route, three for
    // the second, four for the third.
    struct Route
    {
        const char *key, *icon, *title, *state;
        QStringList lines;
    };
    const QList<Route> routes{
        {"version_scope_processing_local",
         "laptop",
         "settings.scope.processing.local.title",
         "settings.scope.processing.local.state",
         {QStringLiteral("settings.scope.processing.local.lite.primary"),
          QStringLiteral("settings.scope.processing.local.lite.node")}},
        {MCPDebugKeys::text::versionScopeProcessingLan,
         "lan",
         "settings.scope.processing.lan.title",
         "settings.scope.processing.state.unavailable",
         {QStringLiteral("settings.scope.processing.lan.transfer"),
          QStringLiteral("settings.scope.processing.lan.direct_search"),
          QStringLiteral("settings.scope.processing.lan.control")}},
        {"version_scope_processing_dht",
         "public",
         "settings.scope.processing.dht.title",
         "settings.scope.processing.state.unavailable",
         {QStringLiteral("settings.scope.processing.dht.transfer"),
          QStringLiteral("settings.scope.processing.dht.background"),
          QStringLiteral("settings.scope.processing.dht.file"), QStringLiteral("settings.scope.processing.dht.relay")}},
        {"version_scope_processing_cloud",
         "cloud",
         "settings.scope.processing.cloud.title",
         "settings.scope.processing.state.unavailable",
         {QStringLiteral("settings.scope.processing.cloud.transfer"),
          QStringLiteral("settings.scope.processing.cloud.proxy")}},
    };
    QList<QWidget *> routeTiles;
    for (const Route &route : routes) {
        auto *tile = new ScopeStateTile(QString::fromLatin1(route.icon), m_column);
        tile->setObjectName(QString::fromLatin1(route.key));
        tile->body()->addWidget(keyed(wrapped(tile, "tileTitle"), QString::fromLatin1(route.title)));
        for (const QString &line : route.lines)
            tile->body()->addWidget(scopeLine(line, QStringLiteral("arrow_right")));
        // The chip's text is a translation key like the others; three of the four routes share the
        // same unavailable key.
        keyed(tile->chip(), QString::fromLatin1(route.state));
        m_stateTiles << tile;
        routeTiles << tile;
    }
    // The parts are created on m_column because the card does not exist yet while its arguments
    // are evaluated. withDividers and scopeCard then move them to their final parents.
    column->addWidget(scopeCard(
        QStringLiteral("version_scope_processing_card"), QStringLiteral("route"),
        QStringLiteral("settings.scope.processing.title"),
        {keyed(wrapped(m_column, "secondary"), QStringLiteral("settings.scope.processing.description")),
         withDividers(routeTiles, m_column), noticePanel(QStringLiteral("settings.scope.processing.authorization"))}));
}

void VersionScopeAndDataPage::buildExperimentalCard(QVBoxLayout *column)
{
    // Builds and registers one tile as the loop in buildProcessingCard does, but with a single
    // description in place of the lines. The cast makes the lambda return QWidget, the element
    // type of the list withDividers takes.
    const auto experiment = [this](const char *key, const char *icon, const char *title, const char *description,
                                   const char *state) {
        auto *tile = new ScopeStateTile(QString::fromLatin1(icon), m_column);
        tile->setObjectName(QString::fromLatin1(key));
        tile->body()->addWidget(keyed(wrapped(tile, "tileTitle"), QString::fromLatin1(title)));
        tile->body()->addWidget(keyed(wrapped(tile, "secondary"), QString::fromLatin1(description)));
        keyed(tile->chip(), QString::fromLatin1(state));
        m_stateTiles << tile;
        return static_cast<QWidget *>(tile);
    };
    // The first entry is a plain line and not a tile, so it has no chip and stays out of
    // m_stateTiles. Together with the two tiles that makes three items and two dividers.
    column->addWidget(scopeCard(
        QStringLiteral("version_scope_experimental_card"), QStringLiteral("science"),
        QStringLiteral("settings.scope.experimental.title"),
        {withDividers(
            {scopeLine(QStringLiteral("settings.scope.experimental.lite_unavailable"), QStringLiteral("block")),
             experiment("version_scope_dht_notice", "public", "settings.scope.experimental.dht.title",
                        "settings.scope.experimental.dht.desc", "settings.scope.experimental.dht.control"),
             experiment("version_scope_mcp_notice", "extension", "settings.scope.experimental.mcp.title",
                        "settings.scope.experimental.mcp.desc", "settings.scope.experimental.state.unavailable")},
            m_column)}));
}

// These are plain lines without dividers, separated only by the card's own spacing of 12 pixels.
// None has a chip, so placeForWidth has nothing to move in this card.
void VersionScopeAndDataPage::buildLimitsCard(QVBoxLayout *column)
{
    column->addWidget(
        scopeCard(QStringLiteral("version_scope_known_limits_card"), QStringLiteral("info_outline"),
                  QStringLiteral("settings.scope.limits.title"),
                  {scopeLine(QStringLiteral("settings.scope.limits.experimental"), QStringLiteral("check_circle")),
                   scopeLine(QStringLiteral("settings.scope.limits.market"), QStringLiteral("check_circle")),
                   scopeLine(QStringLiteral("settings.scope.limits.enterprise"), QStringLiteral("check_circle")),
                   scopeLine(QStringLiteral("settings.scope.limits.remote"), QStringLiteral("check_circle"))}));
}

// The app data row passes either a value or a key. With a path, valueKey is empty and the tile
// shows the path itself; without one, valueKey names the unavailable text and value is empty. The
// output row passes a key in both cases, as it has no literal value to show.
void VersionScopeAndDataPage::buildDataCard(QVBoxLayout *column)
{
    column->addWidget(scopeCard(
        QStringLiteral("version_scope_data_card"), QStringLiteral("folder_copy"),
        QStringLiteral("settings.scope.data.title"),
        {keyed(wrapped(m_column, "secondary"), QStringLiteral("settings.scope.data.description")),
         withDividers({dataPathTile(QStringLiteral("version_scope_app_data_path"),
                                    QStringLiteral("settings.scope.data.app_root"),
                                    QStringLiteral("settings.scope.data.app_root.desc"),
                                    m_appDataPath ? QString() : QStringLiteral("settings.scope.data.path.unavailable"),
                                    m_appDataPath.value_or(QString())),
                       dataPathTile(QStringLiteral("version_scope_output_path"),
                                    QStringLiteral("settings.scope.data.output_location"),
                                    QStringLiteral("settings.scope.data.output_location.desc"),
                                    QStringLiteral("settings.scope.data.output_location.value"), {})},
                      m_column),
         keyed(wrapped(m_column, "tileTitle"), QStringLiteral("settings.scope.data.categories.title")),
         scopeLine(QStringLiteral("settings.scope.data.categories.lite_app"), QStringLiteral("check_circle")),
         scopeLine(QStringLiteral("settings.scope.data.categories.output"), QStringLiteral("check_circle")),
         noticePanel(QStringLiteral("settings.scope.data.backup_notice"))}));
}

VersionScopeAndDataPage::~VersionScopeAndDataPage() = default;

// Registers the label for retranslate without setting any text, and returns it so the call can sit
// inside addWidget. m_texts keeps raw pointers and no code removes entries, so a registered label
// must live as long as the page; deleting one earlier would leave a dangling pointer for the next
// language change.
QLabel *VersionScopeAndDataPage::keyed(QLabel *label, const QString &key)
{
    m_texts.append({label, key});
    return label;
}

QWidget *VersionScopeAndDataPage::variantCard()
{
    auto *card = new QFrame(m_column);
    card->setObjectName(MCPDebugKeys::versionScopeVariantCard());
    setRole(card, "card");
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // The head row is a widget of its own because the card already has a column layout and a
    // widget can hold only one.
    auto *head = new QWidget(card);
    auto *row = new WrapLayout(head, 10, 8);
    row->addWidget(iconLabel(QStringLiteral("offline_bolt"), 28, head));
    row->addWidget(keyed(wrapped(head, "large"), QStringLiteral("settings.scope.variant.label")));
    // This chip gets the look of the state chips through its role, but it is not in m_stateTiles,
    // so placeForWidth does not move it.
    QLabel *chip = keyed(new QLabel(head), QStringLiteral("settings.scope.variant.lite"));
    setRole(chip, "chip");
    row->addWidget(chip);
    column->addWidget(head);
    column->addWidget(keyed(wrapped(card, "body"), QStringLiteral("settings.scope.variant.lite.desc")));
    column->addWidget(keyed(wrapped(card, "secondary"), QStringLiteral("settings.scope.description")));
    return card;
}

// Frames an icon and title above the children, which keep their list order. The card becomes the
// parent of the children and deletes them with itself, so a widget can be passed to one card only.
QWidget *VersionScopeAndDataPage::scopeCard(const QString &key, const QString &icon, const QString &titleKey,
                                            const QList<QWidget *> &children)
{
    auto *card = new QFrame(m_column);
    card->setObjectName(key);
    setRole(card, "card");
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconLabel(icon, 22, card));
    header->addWidget(keyed(wrapped(card, "cardTitle"), titleKey), 1);
    column->addLayout(header);
    for (QWidget *child : children) {
        child->setParent(card);
        column->addWidget(child);
    }
    // Collects extra height at the bottom instead of between the children. In the side by side
    // pair the first card has three lines and the second has one, and this keeps the second card's
    // line up under its title.
    column->addStretch(1);
    return card;
}

QWidget *VersionScopeAndDataPage::scopeLine(const QString &textKey, const QString &icon)
{
    auto *line = new QWidget(m_column);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the icon beside the first line when the text wraps; the label has the
    // row's only stretch and takes the remaining width.
    row->addWidget(iconLabel(icon, 18, line), 0, Qt::AlignTop);
    row->addWidget(keyed(wrapped(line, "body"), textKey), 1);
    return line;
}

QWidget *VersionScopeAndDataPage::noticePanel(const QString &textKey)
{
    auto *panel = new QFrame(m_column);
    setRole(panel, "notice");
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    QLabel *icon = iconLabel(QStringLiteral("warning_amber"), 20, panel);
    // Makes applyTheme draw this icon in onSecondaryContainer, the colour of the text beside it,
    // to suit the panel's secondaryContainer background. Icons without the property get the
    // primary colour.
    icon->setProperty("scopeIconRole", QStringLiteral("notice"));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(keyed(wrapped(panel, "noticeText"), textKey), 1);
    return panel;
}

// Shows a title, a description and a value box. A non-empty valueKey wins and value is then
// ignored. The box's object name is derived from that of the tile: version_scope_output_path gives
// version_scope_output_path_value.
QWidget *VersionScopeAndDataPage::dataPathTile(const QString &key, const QString &titleKey,
                                               const QString &descriptionKey, const QString &valueKey,
                                               const QString &value)
{
    auto *tile = new QWidget(m_column);
    tile->setObjectName(key);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(keyed(wrapped(tile, "tileTitle"), titleKey));
    column->addWidget(keyed(wrapped(tile, "small"), descriptionKey));
    auto *valueBox = wrapped(tile, "value");
    valueBox->setObjectName(key + QStringLiteral("_value"));
    valueBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A path may contain characters that Qt's automatic format detection would take for markup;
    // plain text shows them as they are.
    valueBox->setTextFormat(Qt::PlainText);
    // The style rule for the value role sets no padding, so the space around the text comes from
    // these margins.
    valueBox->setContentsMargins(12, 10, 12, 10);
    // A literal value is set once and stays out of m_texts, so a language change leaves it alone.
    // A keyed one is filled by retranslate.
    if (valueKey.isEmpty())
        valueBox->setText(value);
    else
        keyed(valueBox, valueKey);
    column->addWidget(valueBox);
    return tile;
}

// Reads the direction from the layout instead of a separate flag, so the answer matches what was
// last set. placeForWidth uses it to tell whether anything has to change.
bool VersionScopeAndDataPage::cardsSideBySide() const
{
    return m_pair->direction() == QBoxLayout::LeftToRight;
}

// Covers the labels registered through keyed, in the bar as well as in the cards. Only texts are
// replaced, so the chips and cards stay where placeForWidth put them.
void VersionScopeAndDataPage::retranslate()
{
    for (const auto &[label, key] : m_texts)
        label->setText(i18n::tr(&m_container, key));
}

// Qt updates the geometry before it delivers the resize event, so width() already gives the new
// width. The event is only observed: the base class result is returned and the column still
// receives it.
bool VersionScopeAndDataPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_column && event->type() == QEvent::Resize)
        placeForWidth(m_column->width());
    return QWidget::eventFilter(watched, event);
}

// Works out the arrangement from the width alone. Moving chips changes heights and can cause
// further resizes of the column; while the width gives the same two answers, those calls end at
// the early return and move nothing.
void VersionScopeAndDataPage::placeForWidth(int width)
{
    const bool side = AppLayoutConstraints::isMediumOrWider(width);
    const bool under = AppLayoutConstraints::isCompact(width);
    // m_placed lets the first call through even when the result equals the starting state of
    // stacked cards with chips beside the header.
    if (m_placed && side == cardsSideBySide() && under == m_chipsUnder)
        return;
    m_placed = true;
    m_pair->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_chipsUnder = under;
    for (ScopeStateTile *tile : m_stateTiles)
        tile->setChipUnder(under);
}

void VersionScopeAndDataPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are written into the style sheet and the icon pixmaps as fixed values, so both have
    // to be produced again for a new theme.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void VersionScopeAndDataPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const TextTheme &text = theme.textTheme;
    const auto css = [](const TextStyle &style, const QColor &color, int weight) {
        return ThemeContextX::textCss(style, color, 1.0, weight);
    };
    // For the role card the selector becomes [scopeRole="card"], which matches widgets of any
    // class by their property. The two-argument arg call fills both places in one pass, so a
    // percent sign in the body is not taken for a placeholder.
    const auto rule = [](const char *role, const QString &body) {
        return QStringLiteral("[scopeRole=\"%1\"] { %2 }").arg(QLatin1String(role), body);
    };
    const auto labelRule = [&](const char *role, const QString &labelCss) { return rule(role, labelCss); };
    QStringList rules;
    rules << rule("card", QStringLiteral("background: %1; border: 1px solid %2; border-radius: 16px;")
                              .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow),
                                   ThemeContextX::cssColor(scheme.outlineVariant)));
    rules << rule("divider",
                  QStringLiteral("background: %1; border: none;").arg(ThemeContextX::cssColor(scheme.outlineVariant)));
    rules << rule("notice", QStringLiteral("background: %1; border: none; border-radius: 12px;")
                                .arg(ThemeContextX::cssColor(scheme.secondaryContainer)));
    rules << labelRule("noticeText", css(text.bodyMedium, scheme.onSecondaryContainer, 400));
    // The first arg call fills %1 and %2 with the colours and leaves %3 for the second, which puts
    // in the font size: a size of 12 gives font-size: 12px.
    rules << rule("chip",
                  QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-size: %3px;")
                      .arg(ThemeContextX::cssColor(scheme.surfaceContainerHighest),
                           ThemeContextX::cssColor(scheme.onSurfaceVariant))
                      .arg(text.labelMedium.size));
    rules << labelRule("large", css(text.titleLarge, scheme.onSurface, 700));
    rules << labelRule("cardTitle", css(text.titleMedium, scheme.onSurface, 600));
    rules << labelRule("tileTitle", css(text.titleSmall, scheme.onSurface, 600));
    rules << labelRule("body", css(text.bodyMedium, scheme.onSurface, 400));
    rules << labelRule("secondary", css(text.bodyMedium, scheme.onSurfaceVariant, 400));
    rules << labelRule("small", css(text.bodySmall, scheme.onSurfaceVariant, 400));
    rules << rule("value", QStringLiteral("background: %1; color: %2; border-radius: 10px; font-size: %3px;")
                               .arg(ThemeContextX::cssColor(scheme.surfaceContainerHighest),
                                    ThemeContextX::cssColor(scheme.onSurface))
                               .arg(text.bodyMedium.size));
    // The sheet goes on the column and not on the page, so the style change it causes reaches the
    // column and its descendants without coming back through the page's changeEvent. The subpage
    // bar lies outside the column and is not touched by these rules.
    m_column->setStyleSheet(rules.join(QLatin1Char('\n')));
    // A style sheet cannot recolour a pixmap, so the icons are drawn again here. The search covers
    // all descendants of the column; text labels have no scopeIcon property, give an empty name
    // and are skipped.
    for (QLabel *icon : m_column->findChildren<QLabel *>()) {
        const QString name = icon->property("scopeIcon").toString();
        if (name.isEmpty())
            continue;
        const int size = icon->property("scopeIconSize").toInt();
        const QColor color = icon->property("scopeIconRole").toString() == QLatin1String("notice")
                                 ? scheme.onSecondaryContainer
                                 : scheme.primary;
        icon->setPixmap(AppIcons::icon(name, color, size).pixmap(size, size));
    }
}
