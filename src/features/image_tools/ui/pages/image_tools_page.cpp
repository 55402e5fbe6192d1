/*
 * Shows a searchable catalogue of picture tools under a collapsing header and opens the one
 * chosen. The constructor builds the lasting frame, refresh() fills in the texts and the
 * quick-action cards, and rebuildList() makes the category sections from allCategories() passed
 * through filteredCategories(). Both store closures that paint what they built, so recolour() can
 * apply a new theme without making the widgets again. These closures hold raw widget pointers and
 * have to be replaced together with the widgets. A card hands its id to navigateToTool(), while
 * typing and a changed width class lead back to rebuildList().
 */
#include "features/image_tools/ui/pages/image_tools_page.h"

#include "core/debug/keys/image_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/follow_theme_and_language.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/code_batch/image_batch_barcode_page.h"
#include "features/image_tools/ui/pages/code_batch/image_batch_qrcode_page.h"
#include "features/image_tools/ui/pages/image_barcode/image_barcode_page.h"
#include "features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.h"
#include "features/image_tools/ui/pages/image_color_analysis/image_color_analysis_page.h"
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "features/image_tools/ui/pages/image_crop/image_crop_page.h"
#include "features/image_tools/ui/pages/image_effects/image_effects_page.h"
#include "features/image_tools/ui/pages/image_exif/image_exif_page.h"
#include "features/image_tools/ui/pages/image_info/image_info_page.h"
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"
#include "features/image_tools/ui/pages/image_qrcode/image_qrcode_page.h"
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"
#include "features/image_tools/ui/pages/image_rotate/image_rotate_page.h"
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"
#include "features/image_tools/ui/pages/image_watermark/image_watermark_page.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The English tables, read once on the first search.
const I18nService &englishTables()
{
    // A function-local static is initialised once, on the first call, and that call is made by
    // filteredCategories() when it has something to search for. Opening the page without searching
    // therefore does not load the tables.
    static const I18nService tables = [] {
        try {
            return I18nService::load(tessaramundelion::common::LANGUAGE_EN_US);
        } catch (const std::exception &error) {
            // Without them the search matches the interface language only.
            Log::w(QStringLiteral("英文翻译表读取失败"), LogError(error));
            // The empty service becomes the value of the static, so a failed load is logged once
            // and not tried again while the program runs.
            return I18nService();
        }
    }();
    return tables;
}

// A new sheet re-polishes the widget and all below it: set only when it changes.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// A clickable card: the catalogue's tool cards and quick actions.
// A card that opens something: by click, or by Enter or Space once Tab has
// reached it; the keyboard focus draws a ring around it.
class ClickableCard final : public QFrame
{
public:
    // Takes the action that a mouse click, a key press and the accessible press all run. It may be
    // empty: each of the three tests it first, because calling an empty std::function throws.
    ClickableCard(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab only: a click opens the card and leaves no ring behind.
        setFocusPolicy(Qt::TabFocus);
        exposeAsPushButton(this, [this] {
            if (m_onTap)
                m_onTap();
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // Only a left release inside the card counts, so pressing and then dragging off the card
        // cancels the click. The action runs as the last step, and the handler does not touch the
        // card after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that do not press the card go to the base class, which leaves them unaccepted so
        // that a parent can still handle them.
        if (isPressKey(event) && m_onTap)
            m_onTap();
        else
            QFrame::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QFrame::focusInEvent(event);
        // paintEvent() draws the ring only while the card has focus, so gaining or losing focus
        // has to ask for a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent *event) override
    {
        // The frame and its style sheet background are drawn first, so that the ring lies on top
        // of them.
        QFrame::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at each paint, so the ring needs no closure of its own when the
        // theme changes.
        painter.setPen(QPen(ThemeContextX::of(this).colorScheme.primary, 2));
        // A pen 2 wide reaches 1 pixel to each side of its path. Moving the rectangle in by 1
        // keeps the whole ring inside the card, and the radius of 12 matches the cards'
        // border-radius.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }

private:
    std::function<void()> m_onTap;
};

// Falls back to the secondary colour for a scheme without a valid tertiary one. recolour()
// compares the validity of tertiary between two themes because of this choice.
QColor tertiaryOf(const ColorScheme &scheme)
{
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

// Header heights in pixels: at the top of the list, and the least it shrinks to while scrolling.
constexpr int kHeaderExpanded = 140;
constexpr int kHeaderCollapsed = 56;

} // namespace

// The build helpers create widgets without their final texts, and refresh() then fills them. It
// must run after all of them, since it uses the header, the search field, the quick row and the
// list without testing for null.
ImageToolsPage::ImageToolsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(ThemeContextX::of(this))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::imageToolsPage());
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    // A bar that is always there keeps the width for the cards the same when a search shortens the
    // list until it no longer overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::imageToolsContent());
    auto *column = new QVBoxLayout(content);
    // The page scrolls as one: its content never gets less than its layout needs.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(16);

    // The header goes in at index 0, above the scroll area that was added earlier. It is built
    // later because it connects to that area's scroll bar, and it stays outside the area so that
    // it does not scroll away.
    outer->insertWidget(0, buildHeader(scroll));
    column->addLayout(buildSearchRow(content));
    column->addWidget(buildQuickActions(content));
    // This container lasts as long as the page; rebuildList() replaces only what its layout holds.
    m_list = new QWidget(content);
    m_list->setObjectName(MCPDebugKeys::imageToolsCategories());
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(20, 0, 20, 0); // 12 when narrow, set on each rebuild
    m_listLayout->setSpacing(24);
    column->addWidget(m_list);
    column->addStretch();
    scroll->setWidget(content);
    paintThemeBackground({this, content});
    refresh();
    // Two callbacks are handed over: the full refresh() and the lighter recolour(), which itself
    // turns to refresh() when more than colours differ.
    followThemeAndLanguage(
        this, m_watcher, [this] { refresh(); }, [this] { recolour(); });
}

// The header is pinned above the scrolling list and collapses from its full
// height to the bar height as the list scrolls.
QWidget *ImageToolsPage::buildHeader(QScrollArea *scroll)
{
    m_header = new QWidget(this);
    m_header->setObjectName(MCPDebugKeys::imageToolsHeader());
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setFixedHeight(kHeaderExpanded);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    headerRow->setSpacing(14);
    m_headerTile = new QWidget(m_header);
    m_headerTile->setObjectName(MCPDebugKeys::imageToolsHeaderIcon());
    m_headerTile->setAttribute(Qt::WA_StyledBackground);
    auto *tileRow = new QHBoxLayout(m_headerTile);
    // These margins and the 28 pixel icon make the tile 48 high, the number that the scroll
    // handler below subtracts from the header height.
    tileRow->setContentsMargins(10, 10, 10, 10);
    m_headerIcon = makeIconLabel(QStringLiteral("image"), m_theme.colorScheme.primary, 28, m_headerTile);
    tileRow->addWidget(m_headerIcon);
    headerRow->addWidget(m_headerTile, 0, Qt::AlignBottom);
    m_title = new QLabel(m_header);
    m_title->setObjectName(MCPDebugKeys::imageToolsTitle());
    headerRow->addWidget(m_title, 1, Qt::AlignBottom);
    // With m_header as the context object the connection ends when the header is destroyed, and
    // headerRow, which is the header's own layout, goes with it.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_header, [this, headerRow](int offset) {
        // Each pixel scrolled takes one off the header until the lower limit. An offset of 70
        // gives 140 - 70 = 70, and from an offset of 84 on it stays at 56.
        const int height = std::max(kHeaderCollapsed, kHeaderExpanded - offset);
        m_header->setFixedHeight(height);
        // Splits what the 48 pixel tile leaves free between top and bottom. A height of 70 gives
        // (70 - 48) / 2 = 11, the collapsed 56 gives 4, and the full 140 would give 46 but is held
        // at 20.
        const int vertical = std::clamp((height - 48) / 2, 4, 20);
        headerRow->setContentsMargins(20, vertical, 20, vertical);
    });
    return m_header;
}

QLayout *ImageToolsPage::buildSearchRow(QWidget *content)
{
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(20, 0, 20, 0);
    m_search = new QLineEdit(content);
    m_search->setObjectName(MCPDebugKeys::imageToolsSearch());
    m_search->setMinimumHeight(40);
    // Typing, the clear button and setText() all arrive here, so setQuery() is the one place that
    // reacts to a new search.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
    searchRow->addWidget(m_search, 1);
    m_clearSearch = makeIconButton(QStringLiteral("clear"), QString(), m_theme.colorScheme.onSurfaceVariant, content);
    m_clearSearch->setObjectName(MCPDebugKeys::imageToolsSearchClear());
    // Hidden at first because the query starts empty; setQuery() shows it as soon as there is text
    // to clear.
    m_clearSearch->setVisible(false);
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_search->clear(); });
    searchRow->addWidget(m_clearSearch);
    return searchRow;
}

// The quick actions' title and row; refresh() fills the row.
QWidget *ImageToolsPage::buildQuickActions(QWidget *content)
{
    m_quickActions = new QWidget(content);
    m_quickActions->setObjectName(MCPDebugKeys::imageToolsQuickActions());
    auto *quickColumn = new QVBoxLayout(m_quickActions);
    quickColumn->setContentsMargins(20, 0, 20, 0);
    m_quickTitle = new QLabel(m_quickActions);
    m_quickTitle->setObjectName(MCPDebugKeys::imageToolsQuickTitle());
    quickColumn->addWidget(m_quickTitle);
    // The row gets no parent here, as addLayout() below puts it under the column.
    m_quickRow = new QHBoxLayout;
    m_quickRow->setSpacing(12);
    quickColumn->addLayout(m_quickRow);
    return m_quickActions;
}

// Brings the whole page up to date with the current language and theme. It renews m_theme before
// anything else, since styleHeader(), setSearchIcons(), the closures and rebuildList() all read
// their colours and fonts from that member.
void ImageToolsPage::refresh()
{
    m_theme = ThemeContextX::of(this);
    const ColorScheme &scheme = m_theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    styleHeader();
    m_title->setText(i18n::tr(&m_container, QStringLiteral("image_tools.full.title"), QStringLiteral("图片工具")));
    applyTextStyle(m_title, m_theme.textTheme.titleLarge, scheme.onSurface);
    // The bold face and the larger size are set on top of the text style, so this has to follow
    // applyTextStyle(). A titleLarge of 22 would give a title of 26 pixels.
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(int(std::lround(m_theme.textTheme.titleLarge.size)) + 4);
    m_title->setFont(titleFont);

    m_search->setPlaceholderText(
        i18n::tr(&m_container, QStringLiteral("image_tools.full.search_hint"), QStringLiteral("搜索图片工具...")));
    // The field has no visible label, so the hint also serves as its accessible name and is
    // renewed with the language.
    m_search->setAccessibleName(m_search->placeholderText());
    // This has to come before the tooltip below, because the first call is what creates
    // m_searchIcon.
    setSearchIcons();
    // Qt makes the magnifier a button, which a reader lists: it is named.
    m_searchIcon->setToolTip(i18n::tr(&m_container, QStringLiteral("common.search"), QStringLiteral("搜索")));
    m_clearSearch->setToolTip(
        i18n::tr(&m_container, QStringLiteral("image_tools.common.clear"), QStringLiteral("清除")));

    m_quickTitle->setText(
        i18n::tr(&m_container, QStringLiteral("image_tools.full.quick_tools"), QStringLiteral("常用工具")));
    applyTextStyle(m_quickTitle, m_theme.textTheme.titleMedium, scheme.onSurface);
    QFont quickFont = m_quickTitle->font();
    quickFont.setBold(true);
    m_quickTitle->setFont(quickFont);
    // The old cards leave the row before new ones are made. m_quickCards is emptied with them,
    // since resizeEvent() goes through that list and would otherwise reach cards that are gone.
    clearLayout(m_quickRow);
    m_quickCards.clear();
    struct Quick
    {
        QString key, fallback, id, icon;
        QColor colour;
    };
    // The order counts: the painting closure below finds its colour by position in an array that
    // runs success, primary, secondary, warning. A new, moved or removed entry needs the same
    // change there.
    const QList<Quick> quick{{QStringLiteral("image_tools.full.quick_compress"), QStringLiteral("快速压缩"),
                              QStringLiteral("compress"), QStringLiteral("compress"), status.success},
                             {QStringLiteral("image_tools.full.quick_resize"), QStringLiteral("批量调整"),
                              QStringLiteral("resize"), QStringLiteral("photo_size_select_large"), scheme.primary},
                             {QStringLiteral("image_tools.full.quick_watermark"), QStringLiteral("添加水印"),
                              QStringLiteral("watermark"), QStringLiteral("branding_watermark"), scheme.secondary},
                             {QStringLiteral("image_tools.full.quick_convert"), QStringLiteral("格式转换"),
                              QStringLiteral("convert"), QStringLiteral("swap_horiz"), status.warning}};
    const int cardWidth = int(quickActionCardWidth(width()));
    // The closures point at the cards just removed from the row, so they go before a recolour()
    // can run them.
    m_quickColours.clear();
    for (int i = 0; i < quick.size(); ++i) {
        const Quick &action = quick[i];
        // The id is copied because the click action outlives both the loop and the local list that
        // action refers to.
        const QString id = action.id;
        auto *card = new ClickableCard([this, id] { navigateToTool(id); }, m_quickActions);
        card->setObjectName(MCPDebugKeys::imageToolQuickAction(id));
        card->setFixedWidth(cardWidth);
        auto *cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(12, 12, 12, 12);
        auto *icon = makeIconLabel(action.icon, action.colour, 24, card);
        cardRow->addWidget(icon);
        const QString name = i18n::tr(&m_container, action.key, action.fallback);
        card->setAccessibleName(name);
        auto *label = makeTextLabel(name, m_theme.textTheme.bodyMedium, scheme.onSurface, card);
        // Longer labels take a second line rather than lose their end.
        label->setWordWrap(true);
        cardRow->addWidget(label, 1);
        m_quickRow->addWidget(card);
        m_quickCards << card;
        const QString iconName = action.icon;
        // Everything on the card that depends on colour is set in here. The closure reads m_theme
        // when it runs and captures no colour, which is why recolour() can call it again later.
        m_quickColours.push_back([this, card, icon, iconName, label, i] {
            const StatusVisualTheme now = ThemeDataVisualX::statusVisual(m_theme);
            const ColorScheme &colours = m_theme.colorScheme;
            // Same order as the list of quick actions. For i = 2, the watermark card, this picks
            // the secondary colour.
            const QColor colour = std::array{now.success, colours.primary, colours.secondary, now.warning}[size_t(i)];
            setSheet(card, QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                               .arg(card->objectName(), cssColor(withOpacity(colour, 0.08)),
                                    cssColor(withOpacity(colour, 0.25))));
            icon->setPixmap(AppIcons::pixmap(iconName, colour, 24));
            setSheet(label, textSheet(colours.onSurface));
        });
        // Run once straight away, so that the first painting and a later recolouring go through
        // the same code.
        m_quickColours.back()();
    }
    // Takes up the remaining width, so that the cards of fixed width stay together on the left. It
    // is added again each time because the row was cleared.
    m_quickRow->addStretch();
    rebuildList();
}

// Sets the colours of the header, its tile and its icon only, which lets both refresh() and
// recolour() call it. The sheets select by object name, so the gradients do not spread to the
// child widgets.
void ImageToolsPage::styleHeader()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    setSheet(m_header, QStringLiteral("#image_tools_header { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                      "stop:0 %1, stop:1 %2); }")
                           .arg(cssColor(withOpacity(scheme.primaryContainer, 0.6)),
                                cssColor(withOpacity(scheme.secondaryContainer, 0.4))));
    setSheet(m_headerTile, QStringLiteral("#image_tools_header_icon { border-radius: 12px; background: "
                                          "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                               .arg(cssColor(scheme.primaryContainer), cssColor(scheme.secondaryContainer)));
    m_headerIcon->setPixmap(AppIcons::pixmap(QStringLiteral("image"), scheme.primary, 28));
}

void ImageToolsPage::setSearchIcons()
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    const QIcon searchIcon = AppIcons::icon(QStringLiteral("search"), semantic.textSecondary, 18);
    // The magnifier is created once and afterwards just gets a new icon. Adding an action on each
    // call would put one more magnifier into the field with every refresh.
    if (m_searchIcon)
        m_searchIcon->setIcon(searchIcon);
    else {
        m_searchIcon = m_search->addAction(searchIcon, QLineEdit::LeadingPosition);
        connect(m_searchIcon, &QAction::triggered, m_search, [this] { m_search->setFocus(Qt::OtherFocusReason); });
    }
    m_clearSearch->setIcon(AppIcons::icon(QStringLiteral("clear"), semantic.textSecondary, 20));
}

// Applies a changed theme without rebuilding, which keeps the existing cards and with them the
// keyboard focus. This works only while the new theme differs in colours alone.
void ImageToolsPage::recolour()
{
    // m_theme still holds the theme that the widgets were built with. The comparison below needs
    // that old value, so the member is overwritten only afterwards.
    const ThemeData &now = ThemeContextX::of(this);
    // Rebuilt all the same when more than colours changed, or when a colour
    // the cards fall back from comes or goes.
    const bool sameShapes =
        sameTextShapes(m_theme.textTheme, now.textTheme) && m_theme.card.fill.isValid() == now.card.fill.isValid()
        && m_theme.colorScheme.primaryContainer.isValid() == now.colorScheme.primaryContainer.isValid()
        && m_theme.colorScheme.tertiary.isValid() == now.colorScheme.tertiary.isValid();
    if (!sameShapes) {
        // refresh() fetches the theme itself and rebuilds the cards and their closures, so nothing
        // is left to do here.
        refresh();
        return;
    }
    // Has to come before the calls below, as they and the closures read m_theme and would
    // otherwise paint the old colours again.
    m_theme = now;
    styleHeader();
    setSheet(m_title, textSheet(now.colorScheme.onSurface));
    setSheet(m_quickTitle, textSheet(now.colorScheme.onSurface));
    setSearchIcons();
    for (const auto &colour : m_quickColours)
        colour();
    // The list closures look up their category by position. This list must therefore hold the same
    // categories in the same order as the one rebuildList() used, which it does for an unchanged
    // query and unchanged texts.
    const QList<ImageToolCategory> shown = filteredCategories(allCategories(m_theme, &m_container), m_query);
    for (const auto &colour : m_listColours)
        colour(shown);
}

ImageToolsPage::~ImageToolsPage() = default;

// Makes the catalogue anew on each call, with texts in the current language and colours from the
// given theme. Nothing is cached, so callers get a new list whenever either has changed.
QList<ImageToolCategory> ImageToolsPage::allCategories(const ThemeData &theme, ProviderContainer *container)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const QColor tertiary = tertiaryOf(scheme);
    // The texts given as fixed Chinese are the built-in fallbacks of their keys.
    const auto text = [container](const QString &key, const char *fallback) {
        return i18n::tr(container, key, QString::fromUtf8(fallback));
    };
    // The id has several uses: it forms the translation key, the page is chosen by it, and the
    // card's object name is made from it. For "crop" the name is looked up under
    // image_tools.catalog.tool.crop.name. The badge is shown as written, without translation.
    const auto tool = [&text](const char *id, const char *name, const char *description, const char *icon,
                              const char *badge = "") {
        const QString key = QStringLiteral("image_tools.catalog.tool.") + QString::fromUtf8(id);
        return ImageToolItem{QString::fromUtf8(icon), text(key + QStringLiteral(".name"), name),
                             text(key + QStringLiteral(".description"), description), QString::fromUtf8(id),
                             QString::fromUtf8(badge)};
    };
    // The category id serves only to form the translation keys and is not stored in the result.
    // The colour is stored, and it tints the icon tiles of the category and of its tools.
    const auto category = [&text](const char *id, const char *name, const char *description, const char *icon,
                                  const QColor &color, QList<ImageToolItem> tools) {
        const QString key = QStringLiteral("image_tools.catalog.category.") + QString::fromUtf8(id);
        return ImageToolCategory{text(key + QStringLiteral(".name"), name),
                                 text(key + QStringLiteral(".description"), description), QString::fromUtf8(icon),
                                 color, std::move(tools)};
    };
    // The order here is the order on the page. Each tool id needs a branch in createToolPage(); a
    // card whose id is unknown there opens nothing and leaves just a log entry.
    return {
        category("basic", "基础编辑", "调整图片大小、裁剪、旋转等", "edit", scheme.primary,
                 {tool("resize", "调整大小", "自定义尺寸或按比例缩放", "photo_size_select_large"),
                  tool("crop", "裁剪图片", "自由裁剪或按比例裁剪", "crop"),
                  tool("rotate", "旋转翻转", "任意角度旋转和镜像翻转", "rotate_right")}),
        category("watermark", "图片水印", "添加文字或图片水印保护版权", "branding_watermark", scheme.secondary,
                 {tool("watermark", "文字水印", "自定义字体、颜色、位置", "text_fields"),
                  tool("image_watermark", "图片水印", "使用Logo或图片作为水印", "image"),
                  tool("batch_watermark", "批量水印", "批量为多张图片添加水印", "layers", "HOT")}),
        category("codes", "二维码 / 条形码", "生成和识别二维码、条形码", "qr_code", tertiary,
                 {tool("qrcode_generate", "生成二维码", "支持自定义样式和Logo", "qr_code"),
                  tool("batch_qrcode", "批量生成二维码", "批量生成多个二维码", "grid_view"),
                  tool("qrcode_decode", "识别二维码", "从图片中识别二维码内容", "qr_code_scanner"),
                  tool("barcode", "条形码工具", "生成各类条形码", "view_week"),
                  tool("batch_barcode", "批量生成条形码", "批量生成多个条形码", "view_column")}),
        category("optimize", "图片优化", "压缩图片减小文件大小", "auto_fix_high", status.success,
                 {tool("compress", "智能压缩", "自动优化压缩质量和大小", "compress", "HOT"),
                  tool("batch_compress", "批量压缩", "一次压缩多张图片", "photo_library"),
                  tool("strip_exif", "移除元数据", "删除EXIF等隐私信息", "delete_sweep")}),
        category("effects", "图片效果", "滤镜、调色、特效等", "auto_awesome", status.warning,
                 {tool("effects", "颜色调整", "亮度、对比度、饱和度", "tune"),
                  tool("filters", "滤镜效果", "复古、怀旧、黑白等滤镜", "filter_vintage"),
                  tool("blur", "模糊锐化", "高斯模糊和图片锐化", "blur_on"),
                  tool("border", "添加边框", "为图片添加装饰边框", "border_style")}),
        category("compose", "图片合成", "拼接、叠加", "dashboard", tertiary,
                 {tool("stitch", "图片拼接", "横向、纵向或网格拼接", "view_column"),
                  tool("overlay", "图片叠加", "多图层叠加和混合", "layers")}),
        category("info", "图片信息", "查看图片详细信息", "info_outline", scheme.onSurfaceVariant,
                 {tool("image_info", "基本信息", "尺寸、格式、文件大小等", "info"),
                  tool("exif_info", "EXIF信息", "查看拍摄参数和GPS信息", "camera_alt"),
                  tool("color_analysis", "色彩分析", "提取图片主色调", "palette")}),
    };
}

// Keeps the tools that match the query and drops categories left without one. Searching for " Crop
// " looks for "Crop" without regard to case, so the tool with the id "crop" is found in any
// interface language. Category names and descriptions are not searched.
QList<ImageToolCategory> ImageToolsPage::filteredCategories(const QList<ImageToolCategory> &all, const QString &query)
{
    const QString needle = query.trimmed();
    // A query of nothing but spaces also ends here and gives the full catalogue, without loading
    // the English tables.
    if (needle.isEmpty())
        return all;
    // A tool is also found by its other names: its id and its English name
    // and description.
    const I18nService &english = englishTables();
    // One hit in any of the five texts is enough. The query is looked for as one piece, so several
    // words have to appear next to each other in the same text.
    const auto matches = [&needle, &english](const ImageToolItem &tool) {
        const QString key = QStringLiteral("image_tools.catalog.tool.") + tool.id;
        const QStringList names{tool.name, tool.description, tool.id, english.tr(key + QStringLiteral(".name")),
                                english.tr(key + QStringLiteral(".description"))};
        return std::any_of(names.cbegin(), names.cend(),
                           [&needle](const QString &name) { return name.contains(needle, Qt::CaseInsensitive); });
    };
    QList<ImageToolCategory> filtered;
    for (const ImageToolCategory &category : all) {
        // Copying the category keeps its name, icon and colour and leaves the input untouched;
        // only the copy's tools are emptied and refilled.
        ImageToolCategory matching = category;
        matching.tools.clear();
        for (const ImageToolItem &tool : category.tools) {
            if (matches(tool))
                matching.tools << tool;
        }
        // Dropping a category moves the later ones up, so positions in the result are not
        // positions in the full catalogue.
        if (!matching.tools.isEmpty())
            filtered << matching;
    }
    return filtered;
}

// Gives the width of one quick-action card for a page width. At 360 the room is 336 and the card
// 161.28, which the callers cut to 161. At 700 it is 660 * 0.2 = 132, and at 1000 the computed 192
// is held at 180.
double ImageToolsPage::quickActionCardWidth(double width)
{
    const bool narrow = width < 600;
    const double padding = narrow ? 12 : 20;
    // On a page narrower than its padding the room becomes 0 instead of negative. Widget widths
    // are not negative, which the clamp needs for its limits to be in order.
    const double room = std::clamp(width - 2 * padding, 0.0, width);
    // Below 32 the lower limit of the next clamp would make the card wider than the room. A page
    // width of 50 leaves 50 - 24 = 26, and the card gets just that.
    if (room < 32)
        return room;
    return std::clamp(room * (narrow ? 0.48 : 0.2), 32.0, 180.0);
}

// Makes a new page for a tool id and returns it without a parent, so the caller has to hand it on
// or delete it. An id that no branch knows gives nullptr.
QWidget *ImageToolsPage::createToolPage(ProviderContainer &container, const QString &id)
{
    // Several ids may lead to one page. These two open it in the same way, while the QR code,
    // watermark and effects branches pass on a second argument that tells their ids apart.
    if (id == QLatin1String("compress") || id == QLatin1String("batch_compress"))
        return new ImageCompressPage(container);
    if (id == QLatin1String("strip_exif") || id == QLatin1String("metadata_remove"))
        return new ImageMetadataRemovePage(container);
    if (id == QLatin1String("resize"))
        return new ImageResizePage(container);
    if (id == QLatin1String("crop"))
        return new ImageCropPage(container);
    if (id == QLatin1String("rotate"))
        return new ImageRotatePage(container);
    if (id == QLatin1String("qrcode_generate") || id == QLatin1String("qrcode_decode"))
        return new ImageQRCodePage(container, id == QLatin1String("qrcode_decode") ? 1 : 0);
    if (id == QLatin1String("barcode"))
        return new ImageBarcodePage(container);
    if (id == QLatin1String("batch_barcode"))
        return new ImageBatchBarcodePage(container);
    if (id == QLatin1String("batch_qrcode"))
        return new ImageBatchQrcodePage(container);
    if (id == QLatin1String("stitch"))
        return new ImageStitchHorizontalPage(container);
    if (id == QLatin1String("overlay"))
        return new ImageOverlayPage(container);
    if (id == QLatin1String("batch_watermark"))
        return new ImageBatchWatermarkPage(container);
    if (id == QLatin1String("watermark") || id == QLatin1String("image_watermark"))
        return new ImageWatermarkPage(container, id == QLatin1String("image_watermark") ? QStringLiteral("image")
                                                                                        : QStringLiteral("text"));
    if (id == QLatin1String("exif_info"))
        return new ImageExifPage(container);
    if (id == QLatin1String("image_info"))
        return new ImageInfoPage(container);
    if (id == QLatin1String("color_analysis"))
        return new ImageColorAnalysisPage(container);
    // The position in this list is passed to the effects page, so "blur" becomes 2. Reordering the
    // entries changes what each id opens.
    static const QStringList effectTabs{QStringLiteral("effects"), QStringLiteral("filters"), QStringLiteral("blur"),
                                        QStringLiteral("border")};
    if (const qsizetype tab = effectTabs.indexOf(id); tab >= 0)
        return new ImageEffectsPage(container, int(tab));
    return nullptr;
}

// Returns what the navigator reports, or false when the id is unknown. In that case the current
// page stays as it is.
bool ImageToolsPage::navigateToTool(const QString &id)
{
    // "convert" is a quick action without an entry in the catalogue and has no branch in
    // createToolPage(). It goes to a named route, so it has to be caught before the lookup.
    if (id == QLatin1String("convert"))
        return Navigator::go(this, QStringLiteral("/convert"));
    QWidget *page = createToolPage(m_container, id);
    if (!page) {
        Log::d(QStringLiteral("未注册的图片工具路由: ") + id);
        return false;
    }
    return Navigator::pushFrom(this, page);
}

// Sets the search text from the field or from code and updates whatever depends on it. m_query
// keeps the text as typed; filteredCategories() trims it for itself.
void ImageToolsPage::setQuery(const QString &query)
{
    // When code calls setQuery("crop") on an empty field, setText() emits textChanged and a nested
    // call does all the work. The outer call then finds m_query already equal and returns, so the
    // list is built once.
    if (m_search->text() != query)
        m_search->setText(query); // comes back through textChanged
    if (m_query == query)
        return;
    m_query = query;
    // The clear button and the quick actions take turns: the button shows while there is text, the
    // quick actions while there is none.
    m_clearSearch->setVisible(!m_query.isEmpty());
    m_quickActions->setVisible(m_query.isEmpty());
    rebuildList();
}

// Sorts the page width into 0 for compact, 2 for wide and 1 for what lies between. A width of 0 is
// raised to 1 first.
int ImageToolsPage::widthClass() const
{
    const double w = std::max(width(), 1);
    return AppLayoutConstraints::isWide(w) ? 2 : AppLayoutConstraints::isCompact(w) ? 0 : 1;
}

// Runs for each step of a resize, so it does the cheap work every time and the costly work only
// when needed. Quick cards have a fixed width and must be given a new one here.
void ImageToolsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int cardWidth = int(quickActionCardWidth(width()));
    for (QWidget *card : m_quickCards)
        card->setFixedWidth(cardWidth);
    // A rebuild replaces each section and card, so it waits until the width moves into another
    // class. Within a class the margins and the grid settings would come out the same.
    if (widthClass() != m_builtWidthClass)
        rebuildList();
}

// Replaces all sections with those that match the current query. It is called after a refresh, a
// new query or a change of width class, and relies on m_theme being up to date.
void ImageToolsPage::rebuildList()
{
    // Stored before anything is built, so that resizeEvent() compares with the class these
    // sections were made for.
    m_builtWidthClass = widthClass();
    const int margin = m_builtWidthClass == 0 ? 12 : 20;
    m_listLayout->setContentsMargins(margin, 0, margin, 0);
    // Takes away the old sections or the old message. Their closures remain in m_listColours until
    // it is cleared further down, so no recolouring may happen in between.
    clearLayout(m_listLayout);
    const ColorScheme &scheme = m_theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    const bool wide = m_builtWidthClass == 2;
    const bool narrow = m_builtWidthClass == 0;
    const QList<ImageToolCategory> shown = filteredCategories(allCategories(m_theme, &m_container), m_query);
    // Stays null when there is something to show; otherwise the label is the only entry and the
    // loop below does not run.
    QLabel *none = nullptr;
    if (shown.isEmpty()) {
        none = makeTextLabel(
            i18n::tr(&m_container, QStringLiteral("image_tools.full.no_match"), QStringLiteral("没有匹配的工具")),
            m_theme.textTheme.bodyMedium, semantic.textSecondary, m_list);
        none->setObjectName(MCPDebugKeys::imageToolsNoMatch());
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        none->setContentsMargins(0, 48, 0, 48);
        m_listLayout->addWidget(none);
    }
    m_listColours.clear();
    if (none) {
        // The message belongs to no category, so its closure ignores the list it is given.
        m_listColours.push_back([this, none](const QList<ImageToolCategory> &) {
            setSheet(none, textSheet(ThemeDataVisualX::semantic(m_theme).textSecondary));
        });
    }
    for (int categoryIndex = 0; categoryIndex < shown.size(); ++categoryIndex) {
        const ImageToolCategory &category = shown[categoryIndex];
        auto *section = new QWidget(m_list);
        section->setObjectName(MCPDebugKeys::imageToolCategory());
        // All sections share one object name. These two properties tell them apart and let the
        // name and the number of tools be read without going through the labels.
        section->setProperty("categoryName", category.name);
        section->setProperty("toolCount", int(category.tools.size()));
        auto *sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(12);
        auto *headerRow = new QHBoxLayout;
        headerRow->setSpacing(10);
        auto *iconTile = new QLabel(section);
        iconTile->setFixedSize(36, 36);
        iconTile->setAlignment(Qt::AlignCenter);
        headerRow->addWidget(iconTile);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *name = makeTextLabel(category.name, m_theme.textTheme.titleMedium, scheme.onSurface, section);
        QFont nameFont = name->font();
        nameFont.setBold(true);
        name->setFont(nameFont);
        names->addWidget(name);
        auto *about = makeTextLabel(category.description, m_theme.textTheme.bodySmall, semantic.textSecondary, section);
        names->addWidget(about);
        headerRow->addLayout(names, 1);
        auto *count = makeTextLabel(i18n::tr(&m_container, QStringLiteral("image_tools.common.tool_count"),
                                             QStringLiteral("{count} 个工具"),
                                             {{QStringLiteral("count"), int(category.tools.size())}}),
                                    m_theme.textTheme.bodySmall, semantic.textSecondary, section);
        count->setObjectName(MCPDebugKeys::imageToolCategoryCount());
        headerRow->addWidget(count);
        sectionColumn->addLayout(headerRow);
        // category refers into the local list, which is gone once this method returns. The closure
        // therefore keeps its own copy of the icon name.
        const QString categoryIcon = category.icon;
        // Takes the colour from the list passed in, by position, because the category colours
        // themselves come from the theme. Texts are not touched, as a new language goes through
        // refresh().
        m_listColours.push_back(
            [this, categoryIndex, iconTile, categoryIcon, name, about, count](const QList<ImageToolCategory> &now) {
                const SemanticColors texts = ThemeDataVisualX::semantic(m_theme);
                setSheet(iconTile, QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                       .arg(cssColor(withOpacity(now[categoryIndex].color, 0.12))));
                iconTile->setPixmap(AppIcons::pixmap(categoryIcon, now[categoryIndex].color, 20));
                setSheet(name, textSheet(m_theme.colorScheme.onSurface));
                setSheet(about, textSheet(texts.textSecondary));
                setSheet(count, textSheet(texts.textSecondary));
            });
        m_listColours.back()(shown);

        auto *grid = new ImagePreviewGrid(wide ? 240 : 220, narrow ? 1.65 : 1.95, 12, section);
        QList<QWidget *> cards;
        for (const ImageToolItem &tool : category.tools) {
            const QString id = tool.id;
            // The card has no parent yet; it is collected in cards and handed to the grid by
            // setTiles() once all tools of the category are done.
            auto *card = new ClickableCard([this, id] { navigateToTool(id); }, nullptr);
            card->setObjectName(MCPDebugKeys::homeFeature(id));
            card->setToolTip(tool.name);
            card->setAccessibleName(tool.name);
            auto *cardColumn = new QVBoxLayout(card);
            // The tile's height follows its width: two lines of description
            // with their descenders fit at the narrowest tiles.
            cardColumn->setContentsMargins(12, 10, 12, 10);
            cardColumn->setSpacing(4);
            auto *top = new QHBoxLayout;
            auto *toolIcon = new QLabel(card);
            toolIcon->setFixedSize(36, 36);
            toolIcon->setAlignment(Qt::AlignCenter);
            top->addWidget(toolIcon);
            top->addStretch();
            // Stays null for a tool without a badge, and the painting closure tests for that.
            QLabel *badge = nullptr;
            if (!tool.badge.isEmpty()) {
                badge = new QLabel(tool.badge, card);
                badge->setObjectName(MCPDebugKeys::imageToolBadge());
                top->addWidget(badge, 0, Qt::AlignTop);
            }
            cardColumn->addLayout(top);
            auto *toolName = makeTextLabel(tool.name, m_theme.textTheme.bodyMedium, scheme.onSurface, card);
            QFont toolFont = toolName->font();
            toolFont.setWeight(QFont::DemiBold);
            toolName->setFont(toolFont);
            cardColumn->addWidget(toolName);
            auto *description =
                makeTextLabel(tool.description, m_theme.textTheme.bodySmall, semantic.textSecondary, card);
            description->setWordWrap(true);
            // Room for two whole lines, whatever height the grid leaves the card.
            description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // A fixed height keeps the cards of a row even, whether the text needs one line or
            // two. With a line spacing of 16 this gives 16 * 2 + 2 = 34 pixels.
            description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 2);
            cardColumn->addWidget(description);
            cardColumn->addStretch();
            cards << card;
            // Copied for the same reason as the category icon: tool refers into the local list and
            // does not outlive this call.
            const QString toolIconName = tool.icon;
            const QString badgeText = tool.badge;
            m_listColours.push_back([this, categoryIndex, card, toolIcon, toolIconName, badge, badgeText, toolName,
                                     description](const QList<ImageToolCategory> &now) {
                const ColorScheme &colours = m_theme.colorScheme;
                const StatusVisualTheme states = ThemeDataVisualX::statusVisual(m_theme);
                // Themes without a card fill use the surface colour. recolour() rebuilds the page
                // when the fill becomes valid or invalid between two themes.
                const QColor cardFill = m_theme.card.fill.isValid() ? m_theme.card.fill : colours.surface;
                setSheet(card, QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                   .arg(card->objectName(), cssColor(cardFill), cssColor(m_theme.divider.color)));
                setSheet(toolIcon, QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                       .arg(cssColor(withOpacity(now[categoryIndex].color, 0.12))));
                toolIcon->setPixmap(AppIcons::pixmap(toolIconName, now[categoryIndex].color, 20));
                if (badge) {
                    // The success pair is the starting value and stays for "NEW". "HOT" takes the
                    // primary pair, and any other text takes the tertiary container pair.
                    QColor background = states.successContainer;
                    QColor foreground = states.onSuccessContainer;
                    if (badgeText == QLatin1String("HOT")) {
                        // Background and text colour are switched together. Without a valid
                        // primary container both come from the plain primary pair, so the text
                        // colour still belongs to its background.
                        const bool containers = colours.primaryContainer.isValid();
                        background = containers ? colours.primaryContainer : colours.primary;
                        foreground = containers ? colours.onPrimaryContainer : colours.onPrimary;
                    } else if (badgeText != QLatin1String("NEW")) {
                        background = colours.tertiaryContainer;
                        foreground = colours.onTertiaryContainer;
                    }
                    setSheet(badge, QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; "
                                                   "padding: 1px 6px; font-size: 10px; font-weight: bold; }")
                                        .arg(cssColor(background), cssColor(foreground)));
                }
                setSheet(toolName, textSheet(colours.onSurface));
                setSheet(description, textSheet(ThemeDataVisualX::semantic(m_theme).textSecondary));
            });
            // Paints the new card at once with the list it was built from, in which categoryIndex
            // is valid by construction.
            m_listColours.back()(shown);
        }
        // The grid gets the cards in catalogue order, after the loop has made all of them.
        grid->setTiles(cards);
        sectionColumn->addWidget(grid);
        m_listLayout->addWidget(section);
    }
}
