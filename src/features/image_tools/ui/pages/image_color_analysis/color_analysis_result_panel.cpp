/*
 * Shows one colour analysis in two halves arranged by a HalvesOrColumnView. The constructor builds
 * the left half once, with the picture, file name and count box; setValues then updates those
 * widgets in place and rebuilds the right half, so chips, statistics and distribution bars follow
 * the latest values. User actions leave only as signals, and nothing here analyses a picture or
 * writes to the clipboard. The builders tag widgets with MCPDebugKeys object names, and the query
 * methods at the end find them again by name or type instead of through stored pointers.
 */
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_result_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/focus/label_names.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_widgets.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// The right half starts empty, so the chip, bar and statistics queries find nothing until
// setValues has run.
ColorAnalysisResultPanel::ColorAnalysisResultPanel(ProviderContainer &container, const ThemeData &theme,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::colorAnalysisResult());
    m_right = new QWidget;
    m_right->setObjectName(MCPDebugKeys::colorAnalysisRight());
    m_rightColumn = new QVBoxLayout(m_right);
    m_rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightColumn->setSpacing(16);
    // buildLeftPanel sets m_left, m_preview, m_fileName, m_change and m_count as a side effect, so
    // setValues depends on this line having run. The lambda passes a real body height, so the
    // fallback in compactPreviewHeight does not apply on this path.
    m_body = new HalvesOrColumnView(buildLeftPanel(), m_right,
                                    [](const QSize &body) { return compactPreviewHeight(double(body.height())); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
}

ColorAnalysisResultPanel::~ColorAnalysisResultPanel() = default;

// The list order is also the index order of the count box: buildLeftPanel adds its items from this
// list and setValues looks the index up in it. The list is a function-local static, so callers may
// keep the reference.
const QList<int> &ColorAnalysisResultPanel::colorCounts()
{
    static const QList<int> counts{4, 6, 8, 10, 12, 16};
    return counts;
}

double ColorAnalysisResultPanel::compactPreviewHeight(std::optional<double> availableHeight)
{
    // Takes 46 % of the height and keeps it within 308 to 494: 800 gives 368, 600 gives 276 and is
    // raised to 308, 1200 gives 552 and is cut to 494. Without a height, 760 stands in and gives
    // 349.6.
    return std::clamp(availableHeight.value_or(760) * 0.46, 308.0, 494.0);
}

// Meant to run once, from the constructor. A second call would repoint the members at new widgets
// while the view still shows the old ones.
QWidget *ColorAnalysisResultPanel::buildLeftPanel()
{
    m_left = new QWidget;
    m_left->setObjectName(MCPDebugKeys::colorAnalysisLeft());
    auto *column = new QVBoxLayout(m_left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *card = new QFrame(m_left);
    card->setObjectName(MCPDebugKeys::colorPreviewCard());
    card->setStyleSheet(analysisCardStyle(card->objectName(), m_theme));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(1, 1, 1, 8);
    m_preview = new CheckerboardView(card);
    m_preview->setObjectName(MCPDebugKeys::colorPreview());
    // Stretch 1 here and on the card below hands spare height to the picture, while the count card
    // keeps its natural height.
    cardColumn->addWidget(m_preview, 1);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(12, 0, 12, 0);
    m_fileName = makeTextLabel({}, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, card);
    m_fileName->setObjectName(MCPDebugKeys::colorFileName());
    // An explicit minimum overrides the label's own size hint, so a long file name cannot force
    // the whole panel wider.
    m_fileName->setMinimumWidth(10);
    nameRow->addWidget(m_fileName, 1);
    m_change = makeTextButton(analysisText(m_container, "image_tools.color_analysis.change_image", "更换"),
                              QStringLiteral("refresh"), m_theme.colorScheme.primary, card);
    m_change->setObjectName(MCPDebugKeys::colorChangeImage());
    connect(m_change, &QPushButton::clicked, this, &ColorAnalysisResultPanel::pickRequested);
    nameRow->addWidget(m_change);
    cardColumn->addLayout(nameRow);
    column->addWidget(card, 1);

    auto *countCard = new QFrame(m_left);
    countCard->setObjectName(MCPDebugKeys::colorCountCard());
    countCard->setStyleSheet(analysisCardStyle(countCard->objectName(), m_theme));
    auto *countRow = new QHBoxLayout(countCard);
    countRow->setContentsMargins(16, 10, 16, 10);
    const QString countLabel =
        analysisText(m_container, "image_tools.color_analysis.color_count_label", "提取颜色数量");
    countRow->addWidget(
        makeTextLabel(countLabel, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, countCard), 1);
    m_count = new QComboBox(countCard);
    m_count->setObjectName(MCPDebugKeys::colorCount());
    nameByLabel(m_count, countLabel);
    // Each item carries its count as data, because the index alone says nothing to listeners:
    // picking index 2 must report 8 colours, not 2.
    for (int count : colorCounts())
        m_count->addItem(analysisText(m_container, "image_tools.color_analysis.color_count_option", "{count} 色",
                                      {{QStringLiteral("count"), QString::number(count)}}),
                         count);
    // QComboBox emits activated only for a choice made by the user, so setting the index in
    // setValues does not come back as a new request. It also fires when the current item is picked
    // again.
    connect(m_count, &QComboBox::activated, this,
            [this](int index) { Q_EMIT colorCountChosen(m_count->itemData(index).toInt()); });
    countRow->addWidget(m_count);
    column->addWidget(countCard);
    return m_left;
}

// Expects a complete set of values, not a change: an empty colour list or absent statistics
// replace whatever was shown before.
void ColorAnalysisResultPanel::setValues(const ColorAnalysisPanelValues &values)
{
    m_path = values.path;
    m_preview->setImage(values.picture);
    // The name is cut to the left panel's width at the time of this call, less 140: a 400 wide
    // panel leaves 260 pixels for it. The floor of 10 keeps the limit positive when the panel is
    // still very narrow. The tooltip carries the uncut name.
    m_fileName->setText(m_fileName->fontMetrics().elidedText(lastPathSegment(values.path), Qt::ElideRight,
                                                             std::max(10, m_left->width() - 140)));
    m_fileName->setToolTip(lastPathSegment(values.path));
    {
        // Keeps listeners of the box's index and text changes quiet while the panel, not the user,
        // moves the selection.
        const QSignalBlocker quiet(m_count);
        // A count missing from colorCounts gives index -1, which is raised to 0: 12 selects index
        // 4, while 7 selects index 0 and the box shows 4.
        m_count->setCurrentIndex(std::max(0, int(colorCounts().indexOf(values.colorCount))));
    }
    rebuildRightPanel(values);
}

// Builds the sections anew on each call, so pointers taken earlier from chips or bars must not be
// kept across setValues.
void ColorAnalysisResultPanel::rebuildRightPanel(const ColorAnalysisPanelValues &values)
{
    // Has to come first, as the sections below are appended to the column and would otherwise pile
    // up under the previous result.
    clearLayout(m_rightColumn);
    m_rightColumn->addWidget(
        makeAnalysisSection(m_theme, QStringLiteral("color_dominant_section"), QStringLiteral("palette"),
                            analysisText(m_container, "image_tools.color_analysis.dominant_colors", "主色调"),
                            buildDominantColors(values.colors)));
    // Both sections depend on the same statistics and appear or vanish together; the dominant
    // colours section is there in either case.
    if (values.stats) {
        m_rightColumn->addWidget(
            makeAnalysisSection(m_theme, MCPDebugKeys::colorStatsSection(), QStringLiteral("analytics"),
                                analysisText(m_container, "image_tools.color_analysis.color_stats", "颜色统计"),
                                buildColorStats(*values.stats)));
        m_rightColumn->addWidget(
            makeAnalysisSection(m_theme, QStringLiteral("color_distribution_section"), QStringLiteral("pie_chart"),
                                analysisText(m_container, "image_tools.color_analysis.color_distribution", "色彩分布"),
                                buildDistribution(*values.stats)));
    }
}

// Returns a parentless box that the caller must place. The strip and the chips keep the order of
// the list, so the first chip belongs to the leftmost band.
QWidget *ColorAnalysisResultPanel::buildDominantColors(const QList<ColorInfo> &colors)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // An empty list ends here with a single label; showsNoData recognises this state by that
    // label's object name.
    if (colors.isEmpty()) {
        QLabel *none = makeTextLabel(analysisText(m_container, "image_tools.color_analysis.no_data", "暂无数据"),
                                     m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary,
                                     box);
        none->setObjectName(MCPDebugKeys::colorNoData());
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return box;
    }
    column->addWidget(new ColorStrip(colors, box));
    auto *chips = new QWidget(box);
    chips->setObjectName(MCPDebugKeys::colorChips());
    auto *wrap = new WrapLayout(chips, 8, 8);
    for (const ColorInfo &color : colors)
        wrap->addWidget(colorChip(color));
    column->addWidget(chips);
    return box;
}

// The hex code serves three uses: the copied text, the "hex" property and, in upper case, the
// visible label. A chip therefore shows #FF8000 but copies #ff8000.
QWidget *ColorAnalysisResultPanel::colorChip(const ColorInfo &color)
{
    const QString hex = ColorAnalysisFormat::hex(color.color);
    // The code is captured by value because the chip outlives the loop that passes in the colour
    // reference.
    auto *chip = new TappableCard([this, hex] { Q_EMIT copyRequested(hex); });
    chip->setObjectName(MCPDebugKeys::colorChip());
    chip->setProperty("hex", hex);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFocusPolicy(Qt::StrongFocus);
    // The selector is written out as #color_chip and matches by object name, so the debug key and
    // this string have to change together. The same holds for #color_swatch below.
    chip->setStyleSheet(
        QStringLiteral("#color_chip { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(cssColor(ThemeDataVisualX::semantic(m_theme).surfaceMuted), cssColor(m_theme.divider.color)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    auto *swatch = new QFrame(chip);
    swatch->setFixedSize(32, 32);
    swatch->setObjectName(MCPDebugKeys::colorSwatch());
    // The picture's colour, whatever the theme.
    swatch->setProperty("themeFixed", true);
    swatch->setStyleSheet(QStringLiteral("#color_swatch { background: %1; border: 1px solid %2; border-radius: 6px; }")
                              .arg(cssColor(color.color), cssColor(m_theme.divider.color)));
    row->addWidget(swatch);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *code = makeTextLabel(hex.toUpper(), m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, chip);
    // The fixed-pitch system font brings its own size, so the theme's body size is set on it to
    // keep the code level with the other texts.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(int(m_theme.textTheme.bodyMedium.size));
    code->setFont(mono);
    code->setObjectName(MCPDebugKeys::colorChipHex());
    texts->addWidget(code);
    QLabel *share = makeTextLabel(ColorAnalysisFormat::share(color.ratio), m_theme.textTheme.bodySmall,
                                  ThemeDataVisualX::semantic(m_theme).textSecondary, chip);
    share->setObjectName(MCPDebugKeys::colorChipShare());
    texts->addWidget(share);
    row->addLayout(texts);
    row->addWidget(
        makeIconLabel(QStringLiteral("content_copy"), ThemeDataVisualX::semantic(m_theme).textSecondary, 16, chip));
    return chip;
}

QWidget *ColorAnalysisResultPanel::buildColorStats(const ColorStats &stats)
{
    auto *box = new QWidget;
    box->setObjectName(MCPDebugKeys::colorStats());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<std::pair<QString, QString>> rows{
        {analysisText(m_container, "image_tools.color_analysis.avg_brightness", "平均亮度"),
         ColorAnalysisFormat::share(stats.averageBrightness)},
        {analysisText(m_container, "image_tools.color_analysis.avg_saturation", "平均饱和度"),
         ColorAnalysisFormat::share(stats.averageSaturation)},
        {analysisText(m_container, "image_tools.color_analysis.colorfulness", "色彩丰富度"),
         QString::number(stats.colorfulness, 'f', 1)},
        {analysisText(m_container, "image_tools.color_analysis.dominant_hue", "主色调"),
         ColorAnalysisFormat::translateName(m_container, stats.dominantHue)},
        {analysisText(m_container, "image_tools.color_analysis.color_tendency", "色调倾向"),
         ColorAnalysisFormat::translateName(m_container, stats.tone)}};
    // Each pass creates one label and one value under the same box. statRows pairs them by
    // position, so a row missing either one would shift the pairs after it.
    for (const auto &[label, value] : rows) {
        auto *row = new QHBoxLayout;
        QLabel *name =
            makeTextLabel(label, m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary, box);
        name->setObjectName(MCPDebugKeys::statLabel());
        row->addWidget(name, 1);
        QLabel *shown = makeTextLabel(value, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, box);
        shown->setObjectName(MCPDebugKeys::statValue());
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Translated names can be longer than a number, so the value may wrap instead of widening
        // the panel.
        shown->setWordWrap(true);
        row->addWidget(shown);
        column->addLayout(row);
    }
    return box;
}

// Warm, cool and neutral take the warning, info and neutral tones of the status theme. The three
// ratios are passed on as they are, without being scaled to add up to 1.
QWidget *ColorAnalysisResultPanel::buildDistribution(const ColorStats &stats)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new ColorDistributionBar(m_theme, analysisText(m_container, "image_tools.color_analysis.warm_color", "暖色"),
                                 stats.warmRatio, status.warning, box));
    column->addWidget(
        new ColorDistributionBar(m_theme, analysisText(m_container, "image_tools.color_analysis.cool_color", "冷色"),
                                 stats.coolRatio, status.info, box));
    column->addWidget(new ColorDistributionBar(
        m_theme, analysisText(m_container, "image_tools.color_analysis.neutral_color", "中性色"), stats.neutralRatio,
        status.neutral, box));
    return box;
}

// Searches below m_right at any depth, since the chips sit inside a section and a wrap box; the
// result is empty when there are no colours.
QList<QWidget *> ColorAnalysisResultPanel::chips() const
{
    QList<QWidget *> found;
    for (QWidget *chip : m_right->findChildren<QWidget *>(MCPDebugKeys::colorChip()))
        found << chip;
    return found;
}

QList<ColorDistributionBar *> ColorAnalysisResultPanel::bars() const
{
    return m_right->findChildren<ColorDistributionBar *>();
}

// Joins the two searches by index. Qt lists children in the order they were added, which is the
// row order of buildColorStats.
QList<std::pair<QString, QString>> ColorAnalysisResultPanel::statRows() const
{
    QList<std::pair<QString, QString>> rows;
    const QList<QLabel *> labels = m_right->findChildren<QLabel *>(MCPDebugKeys::statLabel());
    const QList<QLabel *> values = m_right->findChildren<QLabel *>(MCPDebugKeys::statValue());
    // Stopping at the shorter list keeps both lookups in range.
    for (int i = 0; i < std::min(labels.size(), values.size()); ++i)
        rows.append({labels[i]->text(), values[i]->text()});
    return rows;
}

// False before the first setValues as well, because the label exists only once an empty result has
// been built.
bool ColorAnalysisResultPanel::showsNoData() const
{
    return m_right->findChild<QLabel *>(MCPDebugKeys::colorNoData()) != nullptr;
}

// Tests for the section widget itself, so it holds only when the last values carried statistics.
bool ColorAnalysisResultPanel::showsStatistics() const
{
    return m_right->findChild<QWidget *>(MCPDebugKeys::colorStatsSection()) != nullptr;
}
