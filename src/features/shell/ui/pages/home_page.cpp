/*
 * Builds the home page: a welcome band, a search field and a grid of tiles that lead to the main
 * features. Theme, language and query are its inputs; a change of one is stored and followed by
 * rebuild(), which filters the features, replaces the tiles and refreshes the texts. The grid
 * works out its own height by asking each tile how tall it must be, so tiles need their content
 * before they reach setTiles(). Resizing the page adjusts only the band and the title row; the
 * grid reacts to its own resize.
 */
#include "features/shell/ui/pages/home_page.h"

#include "core/debug/keys/shell.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/widgets/shell_text.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

// Colours are chosen by route; one without a case here, such as "/settings", gets the neutral
// status colour.
QColor accentFor(const HomeFeatureItem &item, const ThemeData &theme)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    if (item.route == QLatin1String("/image-tools"))
        return theme.colorScheme.secondary;
    if (item.route == QLatin1String("/document-tools"))
        return theme.colorScheme.tertiary;
    if (item.route == QLatin1String("/convert"))
        return status.success;
    return status.neutral;
}

} // namespace

// A large feature tile: icon on an accent tint, title and description.
class HomeFeatureTile final : public QWidget
{
public:
    HomeFeatureTile(const HomeFeatureItem &item, QWidget *parent)
        : QWidget(parent)
        , m_item(item)
    {
        // The action given here is the same navigation that a click or an activating key performs
        // below.
        exposeAsPushButton(this, [this] { Navigator::go(this, m_item.route); });
        setObjectName(MCPDebugKeys::homeFeature(item.route));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint on enter and leave, which the hover border in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    const HomeFeatureItem &item() const { return m_item; }

    // The height that shows the whole title and description at this width.
    int heightForWidth(int width) const override
    {
        // A width of 300 leaves 252 for text; the lower bound keeps the room positive when the
        // tile is narrower than its insets.
        const int room = std::max(1, width - 2 * kInset);
        // With a one-line title the description starts at 92 + 28 + 4 = 124, so a description 34
        // high needs 124 + 34 + 12 = 170.
        return descriptionTop(room) + wrappedHeight(bodyFont(), room, m_description) + kBottom;
    }

    // The needed height depends on these texts but the grid is not told of a change, so call this
    // before setTiles().
    void setContent(const QString &title, const QString &description, const QColor &accent, const ThemeData &theme)
    {
        m_title = title;
        m_description = description;
        m_accent = accent;
        m_theme = theme;
        setAccessibleName(title);
        setAccessibleDescription(description);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-wide antialiased border on whole pixels instead of
        // smearing it over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 20, 20);
        // A theme may leave the card fill unset; the surface colour then takes its place.
        painter.fillPath(path, m_theme.card.fill.isValid() ? m_theme.card.fill : m_theme.colorScheme.surface);
        painter.setPen(QPen(underMouse() ? m_accent : m_theme.colorScheme.outlineVariant, 1));
        painter.drawPath(path);
        if (hasFocus()) {
            // The keyboard ring: wider than the hover border and in the focus colour.
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 19, 19);
            painter.setPen(QPen(m_theme.colorScheme.primary, 3));
            painter.drawPath(ring);
        }
        const QRectF iconBox(24, 24, 52, 52);
        QPainterPath iconPath;
        iconPath.addRoundedRect(iconBox, 14, 14);
        painter.fillPath(iconPath, withOpacity(m_accent, 0.14));
        // An offset of 12 centres the 28-wide icon in its box: (52 - 28) / 2.
        painter.drawPixmap(QPointF(iconBox.x() + 12, iconBox.y() + 12), AppIcons::pixmap(m_item.icon, m_accent, 28));
        const int room = std::max(1, width() - 2 * kInset);
        painter.setFont(titleFont());
        painter.setPen(m_theme.colorScheme.onSurface);
        // The title's box ends one gap above the description, using the same descriptionTop() as
        // heightForWidth(), so painting and measuring agree.
        painter.drawText(QRect(kInset, kTitleTop, room, descriptionTop(room) - kTitleGap - kTitleTop),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_title);
        painter.setFont(bodyFont());
        painter.setPen(m_theme.colorScheme.onSurfaceVariant);
        const int top = descriptionTop(room);
        // The clamp covers a tile that is momentarily shorter than its text needs.
        painter.drawText(QRect(kInset, top, room, std::max(0, height() - top - kBottom)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_description);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release inside the tile, so a press dragged off it and let go elsewhere does
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Navigator::go(this, m_item.route);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go to the base class, which ignores them so that the parent widgets can still
        // act on them.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            Navigator::go(this, m_item.route);
        else
            QWidget::keyPressEvent(event);
    }

private:
    static constexpr int kInset = 24;
    // The icon box ends at 24 + 52 = 76, so the title starts 16 below it. Keep this in step with
    // iconBox in paintEvent().
    static constexpr int kTitleTop = 92;
    static constexpr int kTitleLine = 28;
    static constexpr int kTitleGap = 4;
    static constexpr int kBottom = 12;

    QFont titleFont() const
    {
        QFont title = font();
        title.setPixelSize(18);
        title.setWeight(QFont::Bold);
        return title;
    }
    QFont bodyFont() const
    {
        QFont body = font();
        body.setPixelSize(13);
        return body;
    }
    static int wrappedHeight(const QFont &font, int width, const QString &text)
    {
        // The height of 10000 is just ample room; only the width limits the wrapping. The wrap
        // flag has to match the one used for drawing.
        return QFontMetrics(font).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
    }
    // A title too long for one line takes a second, and the description moves down.
    int descriptionTop(int room) const
    {
        // The minimum keeps descriptions level for short titles. A title 44 high moves the
        // description to 92 + 44 + 4 = 140.
        return kTitleTop + std::max(kTitleLine, wrappedHeight(titleFont(), room, m_title)) + kTitleGap;
    }

    HomeFeatureItem m_item;
    QString m_title;
    QString m_description;
    QColor m_accent;
    ThemeData m_theme;
};

// Tiles laid out at the widths the grid rules give, 20 apart, at the grid's
// shape or taller where a title or a description needs more lines.
class HomeTileGrid final : public QWidget
{
public:
    explicit HomeTileGrid(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(MCPDebugKeys::homeFeatureGrid());
        // The height comes from relayout(), so the surrounding layout may stretch only the width.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Replaces the list without deleting the former tiles; the caller has to dispose of them
    // first.
    void setTiles(QList<HomeFeatureTile *> tiles)
    {
        m_tiles = std::move(tiles);
        relayout();
    }
    const QList<HomeFeatureTile *> &tiles() const { return m_tiles; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutFor(width, false); }
    QSize sizeHint() const override { return QSize(640, heightForWidth(640)); }

protected:
    // relayout() may change the height and so cause another resize, but the result depends on the
    // width and the tiles alone, so it settles at once.
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    // Measuring and placing share this one calculation so that the reported height fits the placed
    // tiles. With place false no tile is touched.
    int layoutFor(int width, bool place) const
    {
        if (m_tiles.isEmpty())
            return 0;
        const HomeGridMetrics metrics = homeGridMetrics(width);
        // Adding one gap to both sides accounts for the last column having none after it. At width
        // 1000 with tiles up to 320 this is 1020 / 340 = 3 columns of 320; at 1001 it becomes 4
        // columns of 235.25.
        const int columns = std::max(1, int(std::ceil((width + 20.0) / (metrics.maxTileWidth + 20.0))));
        const double tileWidth = (width - 20.0 * (columns - 1)) / columns;
        // The tiles' shape, or taller where a description needs the room.
        double tileHeight = tileWidth / metrics.aspectRatio;
        // The tallest tile sets the height for all, keeping rows even. The width is cut to a whole
        // number, so text is measured at no more than the real width.
        for (const HomeFeatureTile *tile : m_tiles)
            tileHeight = std::max(tileHeight, double(tile->heightForWidth(int(tileWidth))));
        for (qsizetype i = 0; place && i < m_tiles.size(); ++i) {
            const int row = int(i) / columns;
            const int column = int(i) % columns;
            // Positions are computed in fractions and rounded only here, so rounding errors do not
            // add up along a row.
            m_tiles[i]->setGeometry(
                QRectF(column * (tileWidth + 20), row * (tileHeight + 20), tileWidth, tileHeight).toRect());
            // A child created after its parent became visible stays hidden until it is shown.
            m_tiles[i]->show();
        }
        // Rounds up: 4 tiles in 3 columns give (4 + 2) / 3 = 2 rows.
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        // Gaps lie only between rows. Two rows of 228.57 plus one gap make 477.14, rounded up to
        // 478 so the last row is not cut.
        return int(std::ceil(rows * tileHeight + (rows - 1) * 20.0));
    }
    void relayout()
    {
        const int height = layoutFor(width(), true);
        // Skips the call when nothing changed, which avoids needless layout passes.
        if (minimumHeight() != height)
            setFixedHeight(height);
    }

    QList<HomeFeatureTile *> m_tiles;
};

// The welcome band's gradient and bottom border.
class HomeWelcomeBand final : public QWidget
{
public:
    // Creates the labels only; margins, spacing and the icon come from applyCompact(), which
    // setContent() also runs.
    explicit HomeWelcomeBand(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(MCPDebugKeys::homeWelcomeBand());
        auto *row = new QHBoxLayout(this);
        m_icon = new QLabel(this);
        m_icon->setObjectName(MCPDebugKeys::homeWelcomeIcon());
        m_icon->setAlignment(Qt::AlignCenter);
        row->addWidget(m_icon);
        auto *column = new QVBoxLayout;
        m_title = new QLabel(this);
        m_title->setObjectName(MCPDebugKeys::homeWelcomeTitle());
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(28);
        titleFont.setWeight(QFont::ExtraBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        m_title->setFont(titleFont);
        m_subtitle = new QLabel(this);
        m_subtitle->setObjectName(MCPDebugKeys::homeWelcomeDesc());
        m_subtitle->setWordWrap(true);
        QFont bodyFont = m_subtitle->font();
        bodyFont.setPixelSize(16);
        m_subtitle->setFont(bodyFont);
        column->addWidget(m_title);
        column->addWidget(m_subtitle);
        // The stretch gives the text column all the width the icon leaves.
        row->addLayout(column, 1);
        m_row = row;
    }

    void setContent(const QString &title, const QString &subtitle, const ThemeData &theme)
    {
        m_theme = theme;
        m_title->setText(title);
        m_subtitle->setText(subtitle);
        setShellTextColor(m_subtitle, theme.colorScheme.onSurfaceVariant);
        update();
        // The icon's colours are baked into a pixmap, so a new theme needs it drawn again, at the
        // size last chosen.
        applyCompact(m_compact);
    }

    void applyCompact(bool compact)
    {
        m_compact = compact;
        if (compact)
            m_row->setContentsMargins(16, 24, 16, 24);
        else
            m_row->setContentsMargins(32, 48, 32, 48);
        m_row->setSpacing(compact ? 16 : 24);
        const int iconSize = compact ? 26 : 32;
        // Compact gives a square of 26 + 22 = 48, otherwise 32 + 28 = 60; half the difference, 11
        // or 14, centres the icon.
        const int box = iconSize + (compact ? 22 : 28);
        m_icon->setFixedSize(box, box);
        QPixmap square(box, box);
        // A new pixmap has undefined content; without this the corners outside the rounded square
        // would show it.
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, box, box);
        gradient.setColorAt(0, m_theme.colorScheme.primary);
        gradient.setColorAt(1, m_theme.colorScheme.secondary);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, box, box), 20, 20);
        painter.fillPath(path, gradient);
        const int offset = (box - iconSize) / 2;
        painter.drawPixmap(offset, offset,
                           AppIcons::pixmap(QStringLiteral("waving_hand"), m_theme.colorScheme.onPrimary, iconSize));
        // Painting must end before the pixmap is handed to the label, as a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        m_icon->setPixmap(square);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, withOpacity(m_theme.colorScheme.primary, 0.05));
        gradient.setColorAt(0.5, withOpacity(m_theme.colorScheme.secondary, 0.10));
        gradient.setColorAt(1, m_theme.colorScheme.surface);
        painter.fillRect(rect(), gradient);
        painter.setPen(ThemeDataVisualX::statusVisual(m_theme).neutralContainer);
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    QHBoxLayout *m_row = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    ThemeData m_theme;
    // The last layout choice, kept so that setContent() can redraw without knowing the width.
    bool m_compact = false;
};

// The order here is the order of the tiles. Texts are stored as keys and translated when they are
// shown or searched.
const QList<HomeFeatureItem> &homeFeatureItems()
{
    static const QList<HomeFeatureItem> items{
        {"image", "home.feature.image", "home.feature.image.desc", "/image-tools"},
        {"article", "home.feature.document", "home.feature.document.desc", "/document-tools"},
        {"sync_alt", "home.feature.convert", "home.feature.convert.desc", "/convert"},
        {"settings", "nav.settings", "settings.title", "/settings"},
    };
    return items;
}

// Searches the translated title and description, ignoring case, so results depend on the language.
// The query is not trimmed: a single space is searched for like any other text. An empty query
// gives the whole list.
QList<HomeFeatureItem> filterHomeFeatures(const QString &query, const std::optional<I18nService> &tables)
{
    if (query.isEmpty())
        return homeFeatureItems();
    const QString needle = query.toLower();
    QList<HomeFeatureItem> visible;
    for (const HomeFeatureItem &item : homeFeatureItems()) {
        if (shellText(tables, item.titleKey).toLower().contains(needle)
            || shellText(tables, item.descriptionKey).toLower().contains(needle))
            visible.append(item);
    }
    return visible;
}

// Sets the largest tile width and its shape, width divided by height: a tile 320 wide is about 229
// high, one 400 wide is 250.
HomeGridMetrics homeGridMetrics(double gridWidth)
{
    if (gridWidth >= 1600)
        return {400, 1.6};
    return {320, 1.4};
}

HomePage::HomePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::homePage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::homeScroll());
    // Its tiles take the focus and scroll into view; the frame itself would be a stop without a ring.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the content follow the viewport's width, which is what makes the grid choose its
    // columns anew.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width the same whether or not the tiles need
    // scrolling, so the column count cannot flip back and forth.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 48);
    column->setSpacing(24);
    m_band = new HomeWelcomeBand(content);
    column->addWidget(m_band);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 0, 24, 0);
    body->setSpacing(20);
    buildTitleRow(body, content);
    QLabel *emptyIcon = buildResults(body, content);
    column->addLayout(body);
    // Takes up spare height so that the sections stay at the top.
    column->addStretch();
    scroll->setWidget(content);

    connectSearch();
    // Watching starts after all widgets exist, since the callbacks write to them. Icons are
    // coloured pixmaps and need making anew for each theme; m_theme is set first because rebuild()
    // reads it.
    m_watcher.watch(appThemeDataProvider, [this, emptyIcon](const ThemeData &theme) {
        m_theme = theme;
        emptyIcon->setPixmap(AppIcons::pixmap(QStringLiteral("search_off"), theme.colorScheme.onSurfaceVariant, 48));
        m_clear->setIcon(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 18));
        m_searchIcon->setIcon(AppIcons::icon(QStringLiteral("search"), theme.colorScheme.onSurfaceVariant, 18));
        rebuild();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        rebuild();
    });
}

void HomePage::buildTitleRow(QVBoxLayout *body, QWidget *content)
{
    // A plain QBoxLayout, because relayoutHeader() switches its direction.
    m_titleRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_sectionTitle = new QLabel(content);
    m_sectionTitle->setObjectName(MCPDebugKeys::homeSectionTitle());
    QFont titleFont = m_sectionTitle->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Bold);
    m_sectionTitle->setFont(titleFont);
    m_titleRow->addWidget(m_sectionTitle, 1);

    m_searchBox = new QWidget(content);
    m_searchBox->setFixedHeight(40);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(MCPDebugKeys::homeSearchField());
    m_search->setFixedHeight(40);
    // The built-in button stays off, as m_clear does this job.
    m_search->setClearButtonEnabled(false);
    QFont searchFont = m_search->font();
    searchFont.setPixelSize(13);
    m_search->setFont(searchFont);
    m_searchIcon = addDecorativeIcon(m_search, QIcon());
    searchRow->addWidget(m_search);
    m_clear = new QToolButton(m_searchBox);
    m_clear->setObjectName(MCPDebugKeys::homeSearchClear());
    m_clear->setAutoRaise(true);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    m_titleRow->addWidget(m_searchBox);
    body->addLayout(m_titleRow);
}

// Adds the grid and the no-results panel to the same column; rebuild() shows one of them at a
// time. The icon is returned because the theme callback has to recolour it.
QLabel *HomePage::buildResults(QVBoxLayout *body, QWidget *content)
{
    m_grid = new HomeTileGrid(content);
    body->addWidget(m_grid);
    m_empty = new QWidget(content);
    m_empty->setObjectName(MCPDebugKeys::homeEmptyState());
    auto *emptyColumn = new QVBoxLayout(m_empty);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setObjectName(MCPDebugKeys::homeEmptyIcon());
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setObjectName(MCPDebugKeys::homeEmptyTitle());
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyTitle);
    m_emptySubtitle = new QLabel(m_empty);
    m_emptySubtitle->setObjectName(MCPDebugKeys::homeEmptySubtitle());
    m_emptySubtitle->setAlignment(Qt::AlignCenter);
    m_emptySubtitle->setWordWrap(true);
    emptyColumn->addWidget(m_emptySubtitle);
    m_empty->hide();
    body->addWidget(m_empty);
    return emptyIcon;
}

void HomePage::connectSearch()
{
    // textEdited reports only the user's typing, not changes made by code.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    // Clearing the field from code sends no textEdited, so the query has to be reset and the page
    // rebuilt here.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        m_query.clear();
        rebuild();
    });
}

HomePage::~HomePage() = default;

// Refreshes everything from m_theme, m_tables and m_query, so it can follow a change to any of
// them. The search field's own text is left alone.
void HomePage::rebuild()
{
    m_band->setContent(shellText(m_tables, QStringLiteral("home.welcome")),
                       shellText(m_tables, QStringLiteral("home.welcome.desc")), m_theme);
    m_search->setPlaceholderText(shellText(m_tables, QStringLiteral("home.search.hint")));
    m_search->setAccessibleName(m_search->placeholderText());
    m_clear->setToolTip(shellText(m_tables, QStringLiteral("common.clear")));
    m_clear->setVisible(!m_query.isEmpty());
    // The heading tells which list is shown: the quick actions, or the word for search followed by
    // the query in quotes.
    m_sectionTitle->setText(m_query.isEmpty()
                                ? shellText(m_tables, QStringLiteral("home.quick_actions"), QStringLiteral("快速操作"))
                                : shellText(m_tables, QStringLiteral("common.search")) + QStringLiteral(" \"") + m_query
                                      + QLatin1Char('"'));

    const QList<HomeFeatureItem> visible = filterHomeFeatures(m_query, m_tables);
    // The old tiles are reached through the grid's list, so they must be disposed of before
    // setTiles() replaces it.
    for (QWidget *tile : m_grid->tiles())
        deleteWidgetLater(tile);
    QList<HomeFeatureTile *> tiles;
    for (const HomeFeatureItem &item : visible) {
        auto *tile = new HomeFeatureTile(item, m_grid);
        // Content goes in before the grid measures the tile.
        tile->setContent(shellText(m_tables, item.titleKey), shellText(m_tables, item.descriptionKey),
                         accentFor(item, m_theme), m_theme);
        tiles.append(tile);
    }
    m_grid->setTiles(tiles);
    m_grid->setVisible(!tiles.isEmpty());
    m_empty->setVisible(tiles.isEmpty());
    m_emptyTitle->setText(shellText(m_tables, QStringLiteral("home.search.no_results")));
    // The query fills a placeholder in the text; the empty braces stand for no fallback.
    m_emptySubtitle->setText(
        shellText(m_tables, QStringLiteral("home.search.no_results.desc"), {}, {{QStringLiteral("query"), m_query}}));
    relayoutHeader();
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutHeader();
}

void HomePage::relayoutHeader()
{
    const double w = width();
    const bool compact = AppLayoutConstraints::isCompact(w);
    m_band->applyCompact(compact);
    if (compact) {
        m_titleRow->setDirection(QBoxLayout::TopToBottom);
        // Undoes the fixed width set by the wide layout; otherwise the field would keep its old
        // size instead of filling the row.
        m_searchBox->setMinimumWidth(0);
        m_searchBox->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_titleRow->setDirection(QBoxLayout::LeftToRight);
        // The 48 stands for the two side margins of 24 around the body, leaving the width the row
        // really has.
        const int fieldWidth = int(AppLayoutConstraints::proportionalWidth(w - 48, 0.32, 220, 320));
        m_searchBox->setFixedWidth(fieldWidth);
    }
}
