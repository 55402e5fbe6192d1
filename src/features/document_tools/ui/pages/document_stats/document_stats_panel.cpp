/*
 * Shows the statistics handed to setResults(), or a hint while there are none. The constructor
 * builds both views into a stack, the hint at index 0 and the scrolling figures at index 1, and
 * keeps pointers to the value labels. setResults() picks the view and fills those labels by
 * position, so the order in which cards and rows are built has to match its arrays. The cards sit
 * in a grid that computes its own height from its width, and the share rows rearrange themselves
 * when the panel gets narrow.
 */
#include "features/document_tools/ui/pages/document_stats/document_stats_panel.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used between columns and between rows, both when the grid measures itself and when it places its
// cards; the two calculations have to share it or the last row would not fit.
constexpr int kGap = 12;

// A 16-pixel bar filled to a fraction over a track of its own colour.
class ShareBar final : public QWidget
{
public:
    ShareBar(const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedHeight(16);
        setMinimumWidth(40);
    }

    void setFraction(double fraction)
    {
        // The clamp keeps the fill inside the track whatever fraction is passed in.
        m_fraction = std::clamp(fraction, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The track covers the whole widget at a tenth of the colour's opacity, and the fill is
        // drawn over it from the left. A 200-pixel bar at 0.25 gets a fill 50 pixels wide; at zero
        // no fill is drawn.
        const QRectF track = rect();
        painter.setBrush(withOpacity(m_color, 0.1));
        painter.drawRoundedRect(track, 4, 4);
        if (m_fraction > 0) {
            painter.setBrush(m_color);
            painter.drawRoundedRect(QRectF(0, 0, track.width() * m_fraction, track.height()), 4, 4);
        }
    }

private:
    QColor m_color;
    double m_fraction = 0;
};

} // namespace

// The size policy has to announce height for width, otherwise the surrounding layout would not ask
// heightForWidth() and would ignore that fewer columns need more rows.
StatCardGrid::StatCardGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

StatCardGrid::~StatCardGrid() = default;

// The grid becomes the card's parent and therefore its owner. The card gets its place only in the
// next resizeEvent(); updateGeometry() just tells the outer layout that the size has changed.
// Since setParent() hides a widget, a card added to a grid already on screen would also need
// show().
void StatCardGrid::addCard(QWidget *card)
{
    card->setParent(this);
    m_cards << card;
    updateGeometry();
}

// Measuring and placing both take the column count from here, so they agree on the number of rows.
// Both divide by the result, so it has to be at least 1.
int StatCardGrid::columnsFor(int width)
{
    return AppLayoutConstraints::gridCrossAxisCount(width, 3, 180);
}

// Rows share the height of the tallest card. The division rounds up: 6 cards in 2 columns make (6
// + 1) / 2 = 3 rows, and with cards 70 high that is 3 * 70 + 2 * 12 = 234. An empty grid returns
// early, as its zero rows would otherwise give a height of -12.
int StatCardGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    const int rows = int((m_cards.size() + columns - 1) / columns);
    int rowHeight = 0;
    for (const QWidget *card : m_cards)
        rowHeight = std::max(rowHeight, card->sizeHint().height());
    return rows * rowHeight + (rows - 1) * kGap;
}

// Asks for room for three cards of 180 with two gaps, which is 564 wide, and for the height that
// goes with that width.
QSize StatCardGrid::sizeHint() const
{
    return {3 * 180 + 2 * kGap, heightForWidth(3 * 180 + 2 * kGap)};
}

// A small width lets the grid shrink to fewer columns. The height is left at 0 here because
// resizeEvent() sets the real minimum once the width is known.
QSize StatCardGrid::minimumSizeHint() const
{
    return {120, 0};
}

// There is no layout object behind the grid: this is where the cards are positioned, from the
// column count and the tallest card.
void StatCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    // Kept as a fraction so that the rounding error does not add up across the columns: a width of
    // 500 with 3 columns gives (500 - 24) / 3, about 158.67.
    const double cardWidth = (width() - kGap * (columns - 1)) / double(columns);
    int rowHeight = 0;
    for (const QWidget *card : std::as_const(m_cards))
        rowHeight = std::max(rowHeight, card->sizeHint().height());
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int column = int(i % columns);
        const int row = int(i / columns);
        // Both edges are rounded instead of the width. At 500 pixels and 3 columns the cards span
        // 0 to 159, 171 to 329 and 341 to 500, so the last one ends exactly at the grid's edge.
        const int left = int(std::round(column * (cardWidth + kGap)));
        const int right = int(std::round(column * (cardWidth + kGap) + cardWidth));
        m_cards[i]->setGeometry(left, row * (rowHeight + kGap), right - left, rowHeight);
    }
    // Reserves the height the cards need at this width, as minimumSizeHint() does not. It is set
    // only when it differs, because a new minimum makes the outer layout run again.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

// The three widgets are created first and enter the grid only through setCompact(), which needs
// both them and the layout. For that last call to place them, m_compact has to start with a value
// other than 1.
DistributionRow::DistributionRow(const ThemeData &theme, const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    m_label = makeTextLabel(label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_bar = new ShareBar(color, this);
    m_value = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    setCompact(true);
}

DistributionRow::~DistributionRow() = default;

// A total of zero gives a share of zero instead of a division by zero. 25 of 200 becomes 0.125 and
// reads "25 (12.5%)".
void DistributionRow::setShare(int count, int total)
{
    m_fraction = total > 0 ? double(count) / double(total) : 0.0;
    // The cast holds because the constructor always puts a ShareBar into m_bar.
    static_cast<ShareBar *>(m_bar)->setFraction(m_fraction);
    m_value->setText(QStringLiteral("%1 (%2%)").arg(count).arg(m_fraction * 100, 0, 'f', 1));
}

QString DistributionRow::valueText() const
{
    return m_value->text();
}

// Switches between two arrangements of the same widgets: on one line as label, bar and value, or
// with label and value above a bar across the full width. The panel calls this on every resize, so
// an unchanged mode returns before the grid is touched.
void DistributionRow::setCompact(bool on)
{
    const int compact = on ? 1 : 0;
    if (compact == m_compact)
        return;
    m_compact = compact;
    auto *grid = static_cast<QGridLayout *>(layout());
    // removeWidget() only takes the widgets out of the grid; they remain children of the row and
    // are added again below in their new cells.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_label, m_bar, m_value})
        grid->removeWidget(widget);
    // Stretch factors belong to the grid and survive the removal. Left alone, the third column
    // would keep its share of 3 and leave a blank strip in the compact form.
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 0);
    if (compact) {
        grid->addWidget(m_label, 0, 0);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_value, 0, 1);
        grid->addWidget(m_bar, 1, 0, 1, 2);
        grid->setColumnStretch(0, 1);
    } else {
        grid->addWidget(m_label, 0, 0);
        grid->addWidget(m_bar, 0, 1);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_value, 0, 2);
        // The spare width is divided 2 : 5 : 3 among label, bar and value. Rows of equal width use
        // the same proportions, which helps their bars line up although each row has its own grid.
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 5);
        grid->setColumnStretch(2, 3);
    }
    // Applies the new arrangement at once instead of waiting for the next layout request from the
    // event loop.
    grid->activate();
}

QString DocumentStatsPanel::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Sections are built from top to bottom, and the final setResults() starts the panel on the hint.
// Everything that method fills has to exist before results arrive, so a new section belongs above
// that call.
DocumentStatsPanel::DocumentStatsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // Has to be the first page added to the stack: setResults() and showsEmptyHint() take index 0
    // for the hint.
    buildEmptyView();

    auto *scroll = new QScrollArea;
    // Nothing in it takes the focus: the keyboard scrolls the figures here.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setProperty("variant", QStringLiteral("reading"));
    scroll->setAccessibleName(text("document_tools.basic_stats", "基本统计"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width. With the horizontal bar switched off, the
    // cards and chips have to wrap to that width, as anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills its background, so the colour behind the panel
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    buildBasicStats(content, column);
    buildDistribution(content, column);

    column->addSpacing(12);
    column->addWidget(
        buildSectionTitle(QStringLiteral("timer"), text("document_tools.reading_info", "阅读信息"), content));
    column->addWidget(buildReadingInfo(content));

    // Title and chips share one container so that setResults() can hide them together when there
    // are no words to list.
    m_frequencySection = new QWidget(content);
    auto *frequencyColumn = new QVBoxLayout(m_frequencySection);
    frequencyColumn->setContentsMargins(0, 12, 0, 0);
    frequencyColumn->setSpacing(12);
    frequencyColumn->addWidget(buildSectionTitle(QStringLiteral("trending_up"),
                                                 text("document_tools.frequent_words", "高频词"), m_frequencySection));
    m_chips = new QWidget(m_frequencySection);
    // Given m_chips as parent, the layout installs itself there; buildWordFrequency() fetches it
    // again through m_chips->layout() and casts it back to this type.
    new WrapLayout(m_chips, 8, 8);
    frequencyColumn->addWidget(m_chips);
    column->addWidget(m_frequencySection);
    column->addStretch(1);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    setResults(std::nullopt, {});
}

// The stretches before and after the icon and text keep them vertically centred whatever the
// panel's height.
void DocumentStatsPanel::buildEmptyView()
{
    const ThemeData &theme = m_theme;
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->addStretch(1);
    QLabel *emptyIcon =
        makeIconLabel(QStringLiteral("analytics"), withOpacity(scheme.onSurfaceVariant, 0.4), 64, empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    QLabel *emptyText = makeTextLabel(text("document_tools.stats_empty_hint", "输入文本后显示统计"),
                                      theme.textTheme.bodyMedium, semantic.textSecondary, empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    m_stack->addWidget(empty);
}

void DocumentStatsPanel::buildBasicStats(QWidget *content, QVBoxLayout *column)
{
    column->addWidget(
        buildSectionTitle(QStringLiteral("numbers"), text("document_tools.basic_stats", "基本统计"), content));
    m_grid = new StatCardGrid(content);
    // The order here is the order of m_cardValues, and setResults() writes its values by the same
    // index. A card added or moved here has to be added or moved there as well.
    const struct
    {
        const char *icon, *key, *fallback;
    } cards[] = {
        {"text_fields", "document_tools.char_count", "字符数"},
        {"space_bar", "document_tools.char_count_no_spaces", "字符数(无空格)"},
        {"spellcheck", "document_tools.word_count", "单词数"},
        {"format_list_numbered", "document_tools.line_count", "行数"},
        {"subject", "document_tools.paragraph_count", "段落数"},
        {"short_text", "document_tools.sentence_count", "句子数"},
    };
    for (const auto &card : cards) {
        // buildStatCard() returns the card and passes its number label back through this pointer,
        // so that later results can be written without searching the widget tree.
        QLabel *value = nullptr;
        m_grid->addCard(buildStatCard(QString::fromLatin1(card.icon), text(card.key, card.fallback), &value));
        m_cardValues << value;
    }
    column->addWidget(m_grid);
}

void DocumentStatsPanel::buildDistribution(QWidget *content, QVBoxLayout *column)
{
    const ThemeData &theme = m_theme;
    const ColorScheme &scheme = theme.colorScheme;
    column->addSpacing(12);
    column->addWidget(
        buildSectionTitle(QStringLiteral("pie_chart"), text("document_tools.char_distribution", "字符分布"), content));
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // setResults() fills these rows by index, so their order has to match its shares array. The
    // last colour falls back to the status colour for information when the scheme has no valid
    // tertiary colour.
    const struct
    {
        const char *key, *fallback;
        QColor color;
    } rows[] = {
        {"document_tools.chinese_chars", "中文", scheme.primary},
        {"document_tools.english_chars", "英文", status.success},
        {"document_tools.digit_chars", "数字", status.warning},
        {"document_tools.punctuation_chars", "标点", scheme.tertiary.isValid() ? scheme.tertiary : status.info},
    };
    for (const auto &row : rows) {
        auto *widget = new DistributionRow(theme, text(row.key, row.fallback), row.color, content);
        m_rows << widget;
        column->addWidget(widget);
    }
}

DocumentStatsPanel::~DocumentStatsPanel() = default;

// The mode depends on the panel's own width, not the window's, since the panel may sit in a narrow
// column of a wide window.
void DocumentStatsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A compact panel puts each share's label and value above its bar.
    for (DistributionRow *row : std::as_const(m_rows))
        row->setCompact(AppLayoutConstraints::isCompact(width()));
}

QWidget *DocumentStatsPanel::buildSectionTitle(const QString &icon, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeIconLabel(icon, m_theme.colorScheme.primary, 18, row));
    QLabel *label = makeTextLabel(title, m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface, row);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label, 1);
    return row;
}

// The card is created without a parent, and the caller passes it to StatCardGrid::addCard(), which
// takes ownership. The pointer behind value must not be null, as the number label is written
// through it.
QWidget *DocumentStatsPanel::buildStatCard(const QString &icon, const QString &label, QLabel **value)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *card = new QFrame;
    card->setObjectName(MCPDebugKeys::documentStatCard());
    // The selector spells out the object name, so it has to equal what documentStatCard() returns
    // or the card loses its background and border. Selecting by name also keeps the border off the
    // labels inside the card.
    card->setStyleSheet(
        QStringLiteral("#document_stat_card { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(makeIconLabel(icon, scheme.primary, 14, card));
    QLabel *name =
        makeTextLabel(label, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, card);
    // Lets a long caption be squeezed in a narrow column instead of setting a minimum width for
    // the whole card.
    name->setMinimumWidth(10);
    top->addWidget(name, 1);
    column->addLayout(top);
    *value = makeTextLabel(QStringLiteral("0"), m_theme.textTheme.titleLarge, scheme.onSurface, card);
    QFont font = (*value)->font();
    font.setBold(true);
    (*value)->setFont(font);
    column->addWidget(*value);
    return card;
}

// The value label starts empty and is handed back through value, which has to be a valid pointer;
// setResults() supplies the text.
QWidget *DocumentStatsPanel::buildMiniStat(const QString &label, QLabel **value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(
        makeTextLabel(label, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, box));
    *value = makeTextLabel({}, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, box);
    QFont font = (*value)->font();
    font.setWeight(QFont::DemiBold);
    (*value)->setFont(font);
    column->addWidget(*value);
    return box;
}

// Creates m_readingTime, m_longestLine and m_averageLine, the labels that setResults() writes for
// this card and that readingTimeText() and lineFigures() read back.
QWidget *DocumentStatsPanel::buildReadingInfo(QWidget *parent)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *card = new QFrame(parent);
    card->setObjectName(MCPDebugKeys::documentReadingCard());
    // As with the stat cards, the name in the selector has to stay equal to the object name set
    // above it.
    card->setStyleSheet(
        QStringLiteral("#document_reading_card { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(makeIconLabel(QStringLiteral("menu_book"), scheme.primary, 24, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeTextLabel(
        i18n::tr(&m_container, QStringLiteral("document_tools.estimated_reading_time"), QStringLiteral("预计阅读时间")),
        m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, card));
    m_readingTime = makeTextLabel({}, m_theme.textTheme.titleMedium, scheme.onSurface, card);
    QFont font = m_readingTime->font();
    font.setBold(true);
    m_readingTime->setFont(font);
    texts->addWidget(m_readingTime);
    top->addLayout(texts, 1);
    column->addLayout(top);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, card));
    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(
        buildMiniStat(i18n::tr(&m_container, QStringLiteral("document_tools.longest_line"), QStringLiteral("最长行")),
                      &m_longestLine, card),
        1);
    figures->addWidget(buildMiniStat(i18n::tr(&m_container, QStringLiteral("document_tools.average_line_length"),
                                              QStringLiteral("平均行长")),
                                     &m_averageLine, card),
                       1);
    column->addLayout(figures);
    return card;
}

// Rebuilds the chips from scratch for each result, since the words, their number and their font
// sizes can all change. m_chipTexts is rebuilt alongside, in the same order as the list passed in.
void DocumentStatsPanel::buildWordFrequency(const QList<WordFrequency> &frequency)
{
    auto *wrap = static_cast<WrapLayout *>(m_chips->layout());
    // The old chips have to go first, or each new result would append its words to those of the
    // previous one.
    clearLayout(wrap);
    m_chipTexts.clear();
    const ColorScheme &scheme = m_theme.colorScheme;
    for (const WordFrequency &entry : frequency) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(MCPDebugKeys::documentFrequencyChip());
        chip->setStyleSheet(QStringLiteral("#document_frequency_chip { background: %1; border-radius: 14px; }")
                                .arg(cssColor(withOpacity(scheme.primary, 0.1))));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 5, 12, 5);
        row->setSpacing(6);
        TextStyle wordStyle = m_theme.textTheme.bodyMedium;
        // More frequent words are set larger, from 12 up to 20: a percentage of 10 adds 2 and
        // gives 14, while 40 and above reach the limit of 8.
        wordStyle.size = 12 + std::clamp(entry.percentage / 5, 0.0, 8.0);
        wordStyle.weight = 500;
        row->addWidget(makeTextLabel(entry.word, wordStyle, scheme.primary, chip));
        row->addWidget(makeTextLabel(QString::number(entry.count), m_theme.textTheme.labelSmall,
                                     ThemeDataVisualX::semantic(m_theme).textSecondary, chip));
        wrap->addWidget(chip);
        m_chipTexts << QStringLiteral("%1 × %2").arg(entry.word).arg(entry.count);
    }
}

// Without stats only the visible page changes. The labels behind it keep their last figures, so
// the accessors for them are meaningful only while showsEmptyHint() is false.
void DocumentStatsPanel::setResults(const std::optional<DocumentStats> &stats, const QList<WordFrequency> &frequency)
{
    m_stack->setCurrentIndex(stats ? 1 : 0);
    if (!stats)
        return;
    // Listed in the order in which buildBasicStats() creates its cards.
    const int values[] = {stats->charCount, stats->charCountNoSpaces, stats->wordCount,
                          stats->lineCount, stats->paragraphCount,    stats->sentenceCount};
    for (int i = 0; i < 6; ++i)
        m_cardValues[i]->setText(QString::number(values[i]));
    // Same order as the rows in buildDistribution(). Each share is taken of the characters without
    // spaces, so 30 digits in a text of 120 such characters show as 25.0%.
    const int shares[] = {stats->chineseChars, stats->englishChars, stats->digitChars, stats->punctuationChars};
    for (int i = 0; i < 4; ++i) {
        // Text made only of blanks has stats but no such characters; the rows are then hidden
        // instead of showing four zero shares.
        m_rows[i]->setVisible(stats->charCountNoSpaces > 0);
        m_rows[i]->setShare(shares[i], stats->charCountNoSpaces);
    }
    // The service's own text is Chinese; the panel shows it in the page's language.
    const DocumentStats::ReadingTime time = stats->readingTime();
    // One of three sentences is chosen: a fixed one below a minute, minutes alone while hours is
    // 0, and both otherwise. 0 hours and 5 minutes gives "约 5 分钟"; 1 hour and 20 minutes gives "约
    // 1 小时 20 分钟".
    if (time.lessThanMinute) {
        m_readingTime->setText(i18n::tr(&m_container, QStringLiteral("document_tools.reading_time_under_minute"),
                                        QStringLiteral("不到 1 分钟")));
    } else if (time.hours == 0) {
        m_readingTime->setText(i18n::tr(&m_container, QStringLiteral("document_tools.reading_time_minutes"),
                                        QStringLiteral("约 {minutes} 分钟"),
                                        {{QStringLiteral("minutes"), time.minutes}}));
    } else {
        m_readingTime->setText(
            i18n::tr(&m_container, QStringLiteral("document_tools.reading_time_hours"),
                     QStringLiteral("约 {hours} 小时 {minutes} 分钟"),
                     {{QStringLiteral("hours"), time.hours}, {QStringLiteral("minutes"), time.minutes}}));
    }
    // Takes text instead of a number so that the whole-number longest line and the average,
    // already formatted to one decimal, can share one translation.
    auto unit = [this](const QString &count) {
        return i18n::tr(&m_container, QStringLiteral("document_tools.char_unit"), QStringLiteral("{count} 字符"),
                        {{QStringLiteral("count"), count}});
    };
    m_longestLine->setText(unit(QString::number(stats->longestLine)));
    m_averageLine->setText(unit(QString::number(stats->averageLineLength, 'f', 1)));
    m_frequencySection->setVisible(!frequency.isEmpty());
    buildWordFrequency(frequency);
}

bool DocumentStatsPanel::showsEmptyHint() const
{
    return m_stack->currentIndex() == 0;
}

QStringList DocumentStatsPanel::cardValues() const
{
    QStringList values;
    for (const QLabel *label : m_cardValues)
        values << label->text();
    return values;
}

// isHidden() reports whether the row itself was hidden. isVisible() would also be false while the
// window or the stack page is not on screen, and would then leave out rows that setResults() has
// switched on.
QList<DistributionRow *> DocumentStatsPanel::visibleDistributionRows() const
{
    QList<DistributionRow *> rows;
    for (DistributionRow *row : m_rows) {
        if (!row->isHidden())
            rows << row;
    }
    return rows;
}

QString DocumentStatsPanel::readingTimeText() const
{
    return m_readingTime->text();
}

QStringList DocumentStatsPanel::lineFigures() const
{
    return {m_longestLine->text(), m_averageLine->text()};
}

// Asks about the section's own state, for the same reason as in visibleDistributionRows(), so the
// answer does not depend on the panel being on screen.
bool DocumentStatsPanel::showsFrequency() const
{
    return !m_frequencySection->isHidden();
}

// Returns the texts recorded while the chips were built, such as "word × 3", which saves reading
// them back from the two labels inside each chip.
QStringList DocumentStatsPanel::frequencyChips() const
{
    return m_chipTexts;
}
