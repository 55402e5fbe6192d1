/*
 * Builds a scrollable usage report from one UsageAnalytics value: its time window, four totals, a
 * daily token trend, tokens by model, and lists of tools and skills. The free helpers each make
 * one styled widget, axis or chart, and the build methods stack them in a single column, so their
 * call order in the constructor is the order on screen. buildTotals and buildActivity also set the
 * grid, the tiles and the box that layoutForWidth uses, so both must run before it. Once built,
 * the numbers stay fixed; a resize only rearranges the tiles and lists and shortens the activity
 * titles again.
 */
#include "features/llm/ui/widgets/usage/usage_analytics_body.h"

#include "core/debug/keys/llm.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/heading_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/screens/usage_analytics_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCore/QEasingCurve>
#include <QtGui/QAccessible>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace {

QString usageText(ProviderContainer &container, const char *key, const TrArgs &args = {})
{
    return run_workspace::i18nOf(container).tr(QLatin1String(key), {}, args);
}

// Starts from the widget's own font so that the family is kept, and takes only size and weight
// from the style. Chart axes need a QFont because style sheets do not reach them. Pixel sizes are
// whole numbers, so a size of 11.5 becomes 12.
QFont usageFontOf(const QWidget *widget, const TextStyle &style)
{
    QFont font = widget->font();
    font.setPixelSize(qRound(style.size));
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

// Wrapping is on by default so that long translations grow downwards. Numbers and legend texts
// pass false to stay on one line.
QLabel *usageStyledLabel(const QString &value, const TextStyle &style, const QColor &colour, QWidget *parent,
                         bool wrap = true)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(wrap);
    label->setStyleSheet(ThemeContextX::textCss(style, colour));
    return label;
}

// A theme may leave tertiary unset, which shows as an invalid colour; secondary then takes its
// place. Both charts and the trend legend get the output colour from here, so they agree.
QColor secondLineColour(const ThemeData &theme)
{
    return theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
}

// A centred empty-state text in an area of the given height.
QWidget *emptyText(const QString &value, int height, const QString &name, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    QLabel *label = usageStyledLabel(value, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The caller picks the height: 240 for the trend, 180 for the models, 72 for an activity list.
    label->setFixedHeight(height);
    return label;
}

void styleAxis(QAbstractAxis *axis, const QWidget *widget, bool grid, int gridWidth)
{
    const ThemeData &theme = ThemeContextX::of(widget);
    axis->setLabelsFont(usageFontOf(widget, theme.textTheme.labelSmall));
    axis->setLabelsColor(theme.colorScheme.onSurfaceVariant);
    axis->setLineVisible(false);
    // Only the value axis asks for a grid, so the charts show horizontal lines and no vertical
    // ones.
    axis->setGridLineVisible(grid);
    axis->setMinorGridLineVisible(false);
    axis->setGridLinePen(QPen(ThemeContextX::semantic(widget).divider, gridWidth));
    axis->setTitleVisible(false);
}

// The value axis: compact labels on computed ticks (no two alike).
QCategoryAxis *valueAxis(double top, const QWidget *widget, int gridWidth)
{
    auto *axis = new QCategoryAxis;
    // Puts each label at its own value. The default would centre it between two category bounds,
    // away from its grid line.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(0);
    QString previous;
    for (const auto &[value, label] : usage_analytics::valueAxisLabels(top)) {
        // A category axis needs distinct labels, and rounding to compact text can make neighbours
        // equal. Labels 0, 1, 1, 2 leave three ticks, with "1" at the first of its two values.
        // Only neighbours are compared, which is enough while the values rise.
        if (label == previous)
            continue;
        axis->append(label, value);
        previous = label;
    }
    // Set explicitly, so the axis still reaches top when the last label was skipped.
    axis->setRange(0, top);
    styleAxis(axis, widget, true, gridWidth);
    return axis;
}

QChartView *chartView(QChart *chart, int height, const QString &name, bool animated, QWidget *parent)
{
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 4, 4, 0));
    // The chart's inner layout has margins of its own on top of those set above, so both have to
    // be set to bring the plot near the edge.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Without this block the chart keeps Qt's default of no animation, which is what reduced
    // motion needs.
    if (animated) {
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(150);
        chart->setAnimationEasingCurve(QEasingCurve::Linear);
    }
    // The view takes ownership of the chart, and the chart owns the series and axes added to it,
    // so deleting the view frees them too.
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFixedHeight(height);
    // The numbers are in the details lists below.
    view->setAccessibleName(QString());
    // Keeps the chart out of the tab order, so keyboard users go straight on to the details list.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

// The member pointer picks the count to draw, so one function serves input and output. x is the
// index in daily, not a date: the third entry sits at x = 2. The day labels and the axis range
// must use the same index units.
QLineSeries *line(const QColor &colour, const QList<DailyTokenUsage> &daily, qint64 DailyTokenUsage::*value,
                  bool dashed)
{
    auto *series = new QLineSeries;
    for (int i = 0; i < daily.size(); ++i)
        series->append(i, double(daily[i].*value));
    QPen pen(colour, 2);
    // The default square cap would lengthen each dash by 1 px at both ends, turning 6 on, 4 off
    // into 8 on, 2 off.
    pen.setCapStyle(Qt::FlatCap);
    if (dashed)
        pen.setDashPattern({3, 2}); // 6 on, 4 off at width 2
    series->setPen(pen);
    series->setPointsVisible(false);
    return series;
}

QWidget *lineChart(const QList<DailyTokenUsage> &daily, bool animated, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *chart = new QChart;
    QLineSeries *input = line(theme.colorScheme.primary, daily, &DailyTokenUsage::inputTokens, false);
    QLineSeries *output = line(secondLineColour(theme), daily, &DailyTokenUsage::outputTokens, true);
    chart->addSeries(input);
    chart->addSeries(output);
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(0);
    for (const auto &[position, label] : usage_analytics::lineChartDayLabels(daily))
        x->append(label, position);
    // The range depends on the number of days, not on the labels, so days without a label still
    // have their place.
    x->setRange(0, usage_analytics::lineChartMaxX(int(daily.size())));
    styleAxis(x, parent, false, 1);
    QCategoryAxis *y = valueAxis(usage_analytics::lineChartMaxY(daily), parent, 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *series : {input, output}) {
        // A series can only be attached to an axis once the chart holds both, so this follows
        // addSeries and addAxis. Sharing one pair of axes puts input and output on the same scale.
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return chartView(chart, 240, QStringLiteral("llm_usage_trend_chart"), animated, parent);
}

QWidget *barChart(const QList<ModelTokenUsage> &models, bool animated, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    const QList<ModelTokenUsage> charted = usage_analytics::chartedModels(models);
    // The set names would only appear in the chart's legend, which chartView hides, so they stay
    // empty.
    auto *input = new QBarSet(QString());
    input->setColor(theme.colorScheme.primary);
    input->setBorderColor(theme.colorScheme.primary);
    auto *output = new QBarSet(QString());
    output->setColor(secondLineColour(theme));
    // The outline sets output apart from input without relying on colour, as the dash does in the
    // line chart.
    output->setPen(QPen(theme.colorScheme.onSurface, 2));
    QStringList categories;
    for (int i = 0; i < charted.size(); ++i) {
        // Both sets and the categories grow in the same pass, so index i means the same model in
        // all three.
        input->append(double(charted[i].inputTokens));
        output->append(double(charted[i].outputTokens));
        // A bar category axis drops repeated names, and the same model may come from two
        // providers. A position number cannot repeat: i = 0 gives #1, i = 1 gives #2.
        categories.append(QStringLiteral("#%1").arg(i + 1));
    }
    auto *series = new QBarSeries;
    series->append(input);
    series->append(output);
    // Two bars of about 10 px in each group at the usual widths.
    series->setBarWidth(0.45);
    auto *chart = new QChart;
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    styleAxis(x, parent, false, 2);
    QCategoryAxis *y = valueAxis(usage_analytics::barChartMaxY(models), parent, 2);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return chartView(chart, 260, QStringLiteral("llm_usage_model_chart"), animated, parent);
}

// One entry of the legend: a solid bar, or two short bars for a dash.
QWidget *legendEntry(const QColor &colour, bool dashed, const QString &label, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *entry = new QWidget(parent);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *marker = new QWidget(entry);
    auto *bars = new QHBoxLayout(marker);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(2);
    const QString css = QStringLiteral("background: %1").arg(colour.name());
    // The two 5 px bars and the 2 px spacing add up to 12 px, the length of the solid bar, so the
    // texts of both entries start at the same distance.
    for (int width : dashed ? QList<int>{5, 5} : QList<int>{12}) {
        auto *bar = new QFrame(marker);
        bar->setFixedSize(width, 3);
        bar->setStyleSheet(css);
        bars->addWidget(bar);
    }
    row->addWidget(marker, 0, Qt::AlignVCenter);
    row->addWidget(
        usageStyledLabel(label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, entry, false));
    return entry;
}

QWidget *usageSectionTitle(const QString &value, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    return usageStyledLabel(value, theme.textTheme.titleMedium, theme.colorScheme.onSurface, parent);
}

QWidget *dataRow(const QString &value, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    QLabel *label = usageStyledLabel(value, theme.textTheme.bodySmall, theme.colorScheme.onSurface, parent);
    // Every row carries the same object name, so a lookup by name finds many; tell them apart by
    // text or order.
    label->setObjectName(MCPDebugKeys::llmUsageDataRow());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Makes an entry with an optional note above its rows. An empty note adds no label, so no blank
// line appears. A label is created for each row right away, so the cost grows with the length of
// the list.
QWidget *details(const QString &name, const QString &title, const QStringList &rows, const QString &note,
                 QWidget *parent)
{
    auto *entry = new run_workspace::ExpandableEntry(QString(), title, nullptr, parent);
    entry->setObjectName(name);
    if (!note.isEmpty()) {
        const ThemeData &theme = ThemeContextX::of(parent);
        entry->body()->addWidget(
            usageStyledLabel(note, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, entry));
    }
    for (const QString &row : rows)
        entry->body()->addWidget(dataRow(row, entry));
    return entry;
}

// One summary tile: icon, the whole number, its label.
QWidget *metricTile(const QString &icon, qint64 value, const QString &label, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *tile = new QFrame(parent);
    tile->setObjectName(MCPDebugKeys::llmUsageMetric());
    // The selector limits the background to the tile; a bare rule would pass on to the labels
    // inside it. The name written here must equal the one from llmUsageMetric(), or the tile
    // silently loses its background.
    tile->setStyleSheet(QStringLiteral("QFrame#llm_usage_metric { background: %1; border-radius: 6px; }")
                            .arg(theme.colorScheme.surfaceContainerLow.name()));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto *iconLabel = new QLabel(tile);
    iconLabel->setPixmap(AppIcons::icon(icon, theme.colorScheme.primary, 20).pixmap(20, 20));
    column->addWidget(iconLabel);
    // Shows plain digits without grouping or shortening, so 1234567 stays 1234567, unlike the
    // compact labels on the chart axes.
    QLabel *number =
        usageStyledLabel(QString::number(value), theme.textTheme.titleLarge, theme.colorScheme.onSurface, tile, false);
    number->setObjectName(MCPDebugKeys::llmUsageMetricValue());
    column->addWidget(number);
    column->addWidget(usageStyledLabel(label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, tile));
    // Joins both texts so that the tile makes sense when read alone: the label Responses with the
    // value 42 gives "Responses: 42".
    tile->setAccessibleName(label + QStringLiteral(": ") + number->text());
    return tile;
}

// A row of an activity list: icon, one-line title, subtitle, and the count at the end.
QWidget *activityRow(const QString &name, const QString &icon, const QString &title, const QString &subtitle,
                     qint64 count, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(AppIcons::icon(icon, theme.colorScheme.onSurfaceVariant, 20).pixmap(20, 20));
    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(row);
    titleLabel->setObjectName(MCPDebugKeys::llmUsageActivityTitle());
    titleLabel->setMinimumWidth(40);
    // Makes the layout disregard the width of the text. Otherwise a long tool name would force the
    // row wider than the view, which has no horizontal scroll bar. The minimum of 40 keeps a piece
    // of the title visible.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setText(title);
    titleLabel->setToolTip(title);
    // ElideFilter overwrites the label's text, so the full title is kept here for it to cut from.
    // The tooltip shows the same full title.
    titleLabel->setProperty("fullText", title);
    texts->addWidget(titleLabel);
    texts->addWidget(usageStyledLabel(subtitle, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, row));
    // The stretch gives the texts the spare width, which pushes the count to the end of the row.
    layout->addLayout(texts, 1);
    QLabel *number =
        usageStyledLabel(QString::number(count), theme.textTheme.titleSmall, theme.colorScheme.onSurface, row, false);
    layout->addWidget(number, 0, Qt::AlignVCenter);
    return row;
}

QWidget *activityList(const QString &name, const QString &title, const QString &scope, const QString &empty,
                      const QList<QWidget *> &rows, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *list = new QWidget(parent);
    list->setObjectName(name);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(usageSectionTitle(title, list));
    QLabel *scopeLabel = usageStyledLabel(scope, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, list);
    // The scope and empty texts take their object names from the list's: llm_usage_tools gives
    // llm_usage_tools_scope and llm_usage_tools_empty.
    scopeLabel->setObjectName(name + QStringLiteral("_scope"));
    column->addWidget(scopeLabel);
    column->addSpacing(8);
    if (rows.isEmpty())
        column->addWidget(emptyText(empty, 72, name + QStringLiteral("_empty"), list));
    for (QWidget *row : rows) {
        // The rows were created under a different parent. From here on the list owns them and
        // deletes them with itself.
        row->setParent(list);
        column->addWidget(row);
    }
    // When the two lists stand side by side they share one height; the stretch holds the shorter
    // one's rows at the top.
    column->addStretch(1);
    return list;
}

// Cuts each activity title to its label's width with an ellipsis.
class ElideFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            // The cast is unchecked, so this filter may only be installed on a QLabel that has the
            // fullText property.
            auto *label = static_cast<QLabel *>(watched);
            // Cuts from the stored title, not from text(), which may already be shortened. That
            // way a label that gets wider regains its lost characters.
            const QString full = label->property("fullText").toString();
            // The label already has its new width when the event arrives. Changing the text cannot
            // start a resize loop, because activityRow makes the layout ignore the text's width.
            label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, label->width()));
        }
        // Lets the event through, so the label still does its own resize work.
        return false;
    }
};

} // namespace

UsageAnalyticsBody::UsageAnalyticsBody(ProviderContainer &container, UsageAnalytics analytics, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(MCPDebugKeys::llmUsageContent());
    setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the view, so texts wrap and nothing needs scrolling
    // sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const ThemeData &theme = ThemeContextX::of(parent);
    // Read once, so a later change of the setting does not affect charts that are already built.
    const bool animated = !container.read(reducedMotionProvider);
    // Has no parent yet; setWidget below hands it to the scroll area.
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::llmUsageColumn());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 32);
    column->setSpacing(0);

    buildScope(container, analytics, theme, column, content);
    buildTotals(container, analytics, theme, column, content);
    buildTokenTrend(container, analytics, theme, column, content, animated);
    buildByModel(container, analytics, theme, column, content, animated);
    buildActivity(container, analytics, column, content);
    column->addStretch(1);
    // Comes after the layout is filled, since a scroll area expects its widget to have its layout
    // by then.
    setWidget(content);
    // Gives the tiles their first grid cells, as buildTotals only creates them. The width may
    // still be a default before the view is shown; resizeEvent repeats the step with the real one.
    layoutForWidth(width());
}

void UsageAnalyticsBody::buildScope(ProviderContainer &container, const UsageAnalytics &analytics,
                                    const ThemeData &theme, QVBoxLayout *column, QWidget *content)
{
    auto *heading = new HeadingLabel(usageText(container, "llm.usage.scope"), content);
    heading->setWordWrap(true);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface));
    heading->setObjectName(MCPDebugKeys::llmUsageScope());
    column->addWidget(heading);
    column->addSpacing(4);
    // Start and end go in as named arguments, so a translation can put them in either order.
    QLabel *range =
        usageStyledLabel(usageText(container, "llm.usage.range",
                                   {{QStringLiteral("start"), usage_analytics::utcTime(analytics.windowStart)},
                                    {QStringLiteral("end"), usage_analytics::utcTime(analytics.windowEnd)}}),
                         theme.textTheme.bodyMedium, theme.colorScheme.onSurface, content);
    range->setObjectName(MCPDebugKeys::llmUsageWindow());
    column->addWidget(range);
    // The notes appear in the order of this list, in one shared style, so another note needs only
    // its key here.
    for (const char *note : {"llm.usage.window_note", "llm.usage.not_bill", "llm.usage.definitions"})
        column->addWidget(usageStyledLabel(usageText(container, note), theme.textTheme.bodySmall,
                                           theme.colorScheme.onSurfaceVariant, content));
}

void UsageAnalyticsBody::buildTotals(ProviderContainer &container, const UsageAnalytics &analytics,
                                     const ThemeData &theme, QVBoxLayout *column, QWidget *content)
{
    column->addSpacing(12);
    auto *strip = new QWidget(content);
    strip->setObjectName(MCPDebugKeys::llmUsageSummary());
    m_summary = new QGridLayout(strip);
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_summary->setSpacing(8);
    // The tiles belong to strip but are not in the grid yet. layoutForWidth places them in this
    // order, left to right and then down.
    m_tiles = {
        metricTile(QStringLiteral("input"), analytics.inputTokens, usageText(container, "llm.usage.input_tokens"),
                   strip),
        metricTile(QStringLiteral("output"), analytics.outputTokens, usageText(container, "llm.usage.output_tokens"),
                   strip),
        metricTile(QStringLiteral("forum"), analytics.responses, usageText(container, "llm.usage.responses"), strip),
        metricTile(QStringLiteral("build"), analytics.toolCalls, usageText(container, "llm.usage.tool_calls"), strip)};
    column->addWidget(strip);
    column->addSpacing(8);
    // Sets the responses that reported usage against the same total that the third tile shows, so
    // readers can judge how complete the token sums are.
    QLabel *coverage = usageStyledLabel(usageText(container, "llm.usage.coverage",
                                                  {{QStringLiteral("reported"), analytics.reportedResponses},
                                                   {QStringLiteral("total"), analytics.responses}}),
                                        theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, content);
    coverage->setObjectName(MCPDebugKeys::llmUsageCoverage());
    column->addWidget(coverage);
}

void UsageAnalyticsBody::buildTokenTrend(ProviderContainer &container, const UsageAnalytics &analytics,
                                         const ThemeData &theme, QVBoxLayout *column, QWidget *content, bool animated)
{
    column->addSpacing(24);
    column->addWidget(usageSectionTitle(usageText(container, "llm.usage.token_trend"), content));
    auto *legend = new QHBoxLayout;
    legend->setContentsMargins(0, 6, 0, 6);
    legend->setSpacing(16);
    legend->addWidget(
        legendEntry(theme.colorScheme.primary, false, usageText(container, "llm.usage.input_solid"), content));
    // Colour and dash repeat what lineChart uses for output. Change both places together, or the
    // legend will describe the wrong line.
    legend->addWidget(
        legendEntry(secondLineColour(theme), true, usageText(container, "llm.usage.output_dashed"), content));
    legend->addStretch(1);
    column->addLayout(legend);
    // There is no default case: a new TrendContent value would add no widget here until it gets a
    // case of its own.
    switch (usage_analytics::trendContent(analytics)) {
    case usage_analytics::TrendContent::noResponses:
        // 240 is also the height of the chart, so the section stays equally tall when text
        // replaces it. Both empty cases share one object name and differ only in their text.
        column->addWidget(emptyText(usageText(container, "llm.usage.no_responses"), 240,
                                    QStringLiteral("llm_usage_trend_empty"), content));
        break;
    case usage_analytics::TrendContent::noReportedUsage:
        column->addWidget(emptyText(usageText(container, "llm.usage.no_nonzero_tokens"), 240,
                                    QStringLiteral("llm_usage_trend_empty"), content));
        break;
    case usage_analytics::TrendContent::chart:
        column->addWidget(lineChart(analytics.daily, animated, content));
        break;
    }
    QStringList dailyRows;
    // Runs whatever the switch chose, so the daily figures are listed even when no chart is drawn.
    // Each entry of daily gets a row, days with zeros included.
    for (const DailyTokenUsage &day : analytics.daily)
        dailyRows.append(usageText(container, "llm.usage.daily_row",
                                   {{QStringLiteral("date"), usage_analytics::dailyRowDate(day.date)},
                                    {QStringLiteral("input"), QString::number(day.inputTokens)},
                                    {QStringLiteral("output"), QString::number(day.outputTokens)},
                                    {QStringLiteral("responses"), QString::number(day.responses)}}));
    column->addWidget(details(QStringLiteral("llm.usage.daily.details"),
                              usageText(container, "llm.usage.daily_details"), dailyRows,
                              usageText(container, "llm.usage.zero_day_note"), content));
}

void UsageAnalyticsBody::buildByModel(ProviderContainer &container, const UsageAnalytics &analytics,
                                      const ThemeData &theme, QVBoxLayout *column, QWidget *content, bool animated)
{
    column->addSpacing(24);
    column->addWidget(usageSectionTitle(usageText(container, "llm.usage.by_model"), content));
    // Tells how many models the chart covers: if chartedModels picks 8 of 12, shown is 8 and total
    // is 12.
    QLabel *modelScope = usageStyledLabel(
        usageText(container, "llm.usage.model_scope",
                  {{QStringLiteral("shown"), int(usage_analytics::chartedModels(analytics.models).size())},
                   {QStringLiteral("total"), int(analytics.models.size())}}),
        theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, content);
    modelScope->setObjectName(MCPDebugKeys::llmUsageModelScope());
    column->addWidget(modelScope);
    column->addWidget(usageStyledLabel(usageText(container, "llm.usage.model_series"), theme.textTheme.bodySmall,
                                       theme.colorScheme.onSurfaceVariant, content));
    column->addSpacing(12);
    if (analytics.models.isEmpty())
        column->addWidget(
            emptyText(usageText(container, "llm.usage.empty"), 180, QStringLiteral("llm_usage_model_empty"), content));
    else
        column->addWidget(barChart(analytics.models, animated, content));
    QStringList modelRows;
    // Goes through all the models, not just the charted ones, so those left out of the chart still
    // have their figures here. The numbers match the chart's #1, #2 and so on only while
    // chartedModels keeps the leading models in their order.
    for (int i = 0; i < analytics.models.size(); ++i) {
        const ModelTokenUsage &model = analytics.models[i];
        modelRows.append(usageText(container, "llm.usage.model_row",
                                   {{QStringLiteral("number"), i + 1},
                                    {QStringLiteral("vendor"), model.vendor},
                                    {QStringLiteral("model"), model.model},
                                    {QStringLiteral("provider"), model.provider},
                                    {QStringLiteral("input"), QString::number(model.inputTokens)},
                                    {QStringLiteral("output"), QString::number(model.outputTokens)}}));
    }
    column->addWidget(details(QStringLiteral("llm.usage.model.details"),
                              usageText(container, "llm.usage.model_details"), modelRows, QString(), content));
}

void UsageAnalyticsBody::buildActivity(ProviderContainer &container, const UsageAnalytics &analytics,
                                       QVBoxLayout *column, QWidget *content)
{
    column->addSpacing(24);
    // One filter serves all the titles, since it keeps no state of its own. As a child of this
    // body it is deleted along with it.
    auto *elide = new ElideFilter(this);
    QList<QWidget *> toolRows;
    const QList<ToolCallUsage> tools = usage_analytics::listedTools(analytics.tools);
    for (const ToolCallUsage &tool : tools) {
        // Splits the calls into completed and the rest: 10 calls with 7 completed give 7 and 3,
        // while the row's end shows 10. This relies on completedCalls not exceeding calls.
        const QString subtitle = QString::number(tool.completedCalls) + QLatin1Char(' ')
                                 + usageText(container, "llm.usage.completed") + QStringLiteral(" · ")
                                 + QString::number(tool.calls - tool.completedCalls) + QLatin1Char(' ')
                                 + usageText(container, "llm.usage.not_completed");
        toolRows.append(activityRow(MCPDebugKeys::llmUsageToolRow(), QStringLiteral("build"), tool.toolName, subtitle,
                                    tool.calls, content));
    }
    QList<QWidget *> skillRows;
    const QList<SkillRunUsage> skills = usage_analytics::listedSkills(analytics.skills);
    for (const SkillRunUsage &skill : skills)
        skillRows.append(activityRow(MCPDebugKeys::llmUsageSkillRow(), QStringLiteral("auto_awesome"),
                                     usage_analytics::skillTitle(skill),
                                     usageText(container, "llm.usage.participating_runs"), skill.runs, content));
    // The result of findChild is used unchecked, so each row from activityRow must contain a label
    // with this object name.
    for (QWidget *row : toolRows + skillRows)
        row->findChild<QLabel *>(MCPDebugKeys::llmUsageActivityTitle())->installEventFilter(elide);
    auto *activity = new QWidget(content);
    activity->setObjectName(MCPDebugKeys::llmUsageActivity());
    // Starts stacked. layoutForWidth later turns the direction of this same box, so the lists
    // never have to be taken out and added again.
    m_activity = new QBoxLayout(QBoxLayout::TopToBottom, activity);
    m_activity->setContentsMargins(0, 0, 0, 0);
    m_activity->setSpacing(24);
    // Both lists get a stretch of 1, so side by side they are offered equal shares of the width.
    m_activity->addWidget(activityList(QStringLiteral("llm_usage_tools"), usageText(container, "llm.usage.tools"),
                                       usageText(container, "llm.usage.activity_scope",
                                                 {{QStringLiteral("shown"), int(tools.size())},
                                                  {QStringLiteral("total"), int(analytics.tools.size())}}),
                                       usageText(container, "llm.usage.no_tools"), toolRows, activity),
                          1);
    m_activity->addWidget(activityList(QStringLiteral("llm_usage_skills"), usageText(container, "llm.usage.skills"),
                                       usageText(container, "llm.usage.activity_scope",
                                                 {{QStringLiteral("shown"), int(skills.size())},
                                                  {QStringLiteral("total"), int(analytics.skills.size())}}),
                                       usageText(container, "llm.usage.no_skills"), skillRows, activity),
                          1);
    column->addWidget(activity);
}

UsageAnalyticsBody::~UsageAnalyticsBody() = default;

// Reads the direction the box has now instead of working it out from a width, so it tells the
// outcome of the last layout pass.
bool UsageAnalyticsBody::activitySideBySide() const
{
    return m_activity->direction() == QBoxLayout::LeftToRight;
}

void UsageAnalyticsBody::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A scroll area receives the resize events of its viewport, so this width already leaves out a
    // visible vertical scroll bar.
    layoutForWidth(event->size().width());
}

void UsageAnalyticsBody::layoutForWidth(int width)
{
    // Stands before the early return because the lists can change direction at a width where the
    // number of tiles per row stays the same.
    m_activity->setDirection(usage_analytics::activitySideBySide(width) ? QBoxLayout::LeftToRight
                                                                        : QBoxLayout::TopToBottom);
    const int perRow = usage_analytics::summaryTilesPerRow(width);
    // Skips rebuilding the grid on each pixel of a drag. m_tilesPerRow must therefore start at a
    // value that summaryTilesPerRow never returns, or the first pass would leave the tiles
    // unplaced.
    if (perRow == m_tilesPerRow)
        return;
    m_tilesPerRow = perRow;
    // Takes the tiles out of the grid only; they stay alive as children of the strip. Without this
    // they would keep their old cells as well.
    for (QWidget *tile : m_tiles)
        m_summary->removeWidget(tile);
    // Four tiles need at most four columns. Going from 4 to 2 per row, columns 0 and 1 get stretch
    // 1 and columns 2 and 3 go back to 0; otherwise the empty columns would still take up half the
    // width.
    for (int c = 0; c < 4; ++c)
        m_summary->setColumnStretch(c, c < perRow ? 1 : 0);
    // Fills row by row: with 2 per row, tile 3 goes to row 1, column 1. perRow has to be at least
    // 1, as it is the divisor.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_summary->addWidget(m_tiles[i], i / perRow, i % perRow);
}
