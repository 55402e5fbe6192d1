/*
 * Turns token usage figures into chart ranges, tick positions, labels and column counts, as free
 * functions that share no state. The two chart tops come from the highest input or output count
 * with 15 percent added, and valueAxisLabels can divide such a top into round steps worded by
 * compact. The list functions cut to the leading entries and keep the order received, so sorting
 * must have happened before.
 */
#include "features/llm/presentation/screens/usage_analytics_rules.h"

#include "core/layout/app_layout_constraints.h"

#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>

namespace usage_analytics {

QString compact(qint64 n)
{
    // The decimal goes from ten units up: 1,530 gives 1.5K and 12,300 gives 12K. Negative counts
    // reach the plain branch.
    if (n >= 1'000'000)
        return QString::number(double(n) / 1'000'000.0, 'f', n < 10'000'000 ? 1 : 0) + QLatin1Char('M');
    if (n < 1'000)
        return QString::number(n);
    return QString::number(double(n) / 1'000.0, 'f', n < 10'000 ? 1 : 0) + QLatin1Char('K');
}

QString utcTime(const QDateTime &timestamp)
{
    if (!timestamp.isValid())
        return {};
    return timestamp.toUTC().toString(Qt::ISODateWithMs);
}

QString dailyRowDate(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString axisDayLabel(QDate date)
{
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

TrendContent trendContent(const UsageAnalytics &analytics)
{
    // The order picks the state: 0 responses give noResponses even when none reported usage, while
    // 12 responses with 0 reported give noReportedUsage.
    if (analytics.responses <= 0)
        return TrendContent::noResponses;
    if (analytics.reportedResponses <= 0)
        return TrendContent::noReportedUsage;
    return TrendContent::chart;
}

double lineChartMaxX(int days)
{
    // A single day would otherwise give an axis of no length; 30 days run from 0 to 29.
    return std::max(days - 1, 1);
}

double lineChartMaxY(const QList<DailyTokenUsage> &daily)
{
    qint64 peak = 0;
    for (const DailyTokenUsage &day : daily)
        peak = std::max({peak, day.inputTokens, day.outputTokens});
    // An empty or all-zero list counts as a peak of 1, so the top is never 0. A peak of 1,000
    // gives 1,150.
    return double(std::max<qint64>(peak, 1)) * 1.15;
}

QList<std::pair<int, QString>> lineChartDayLabels(const QList<DailyTokenUsage> &daily)
{
    QList<std::pair<int, QString>> labels;
    // For 30 days the step is 6, with labels at 0, 6, 12, 18 and 24. Under five days the division
    // gives 0, which would never advance the loop.
    const int step = std::max(int(daily.size()) / 5, 1);
    for (int i = 0; i < daily.size(); i += step)
        labels.append({i, axisDayLabel(daily[i].date)});
    return labels;
}

QList<std::pair<double, QString>> valueAxisLabels(double top, int intervals)
{
    QList<std::pair<double, QString>> labels;
    // Keeps zero and negative values away from the division and the logarithm below.
    if (intervals < 1 || top <= 0)
        return {{0.0, compact(0)}};
    // A round step (1, 2, 2.5 or 5 times a power of ten) of at least one token.
    const double raw = top / intervals;
    // For top 1,150 and 4 intervals raw is 287.5 and magnitude 100; 250 is too small, so the step
    // is 500 and the ticks are 0, 500 and 1,000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Stands when even 5 times the magnitude is too small: raw 700 gives 1,000.
    double step = magnitude * 10;
    for (double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (factor * magnitude >= raw) {
            step = factor * magnitude;
            break;
        }
    }
    // Token counts are whole: top 1.15 would step by 0.5 and is raised to 1, giving ticks 0 and 1.
    step = std::max(step, 1.0);
    // The tiny tolerance keeps a last tick that rounding pushes just past top.
    for (int i = 0; i * step <= top * (1 + 1e-9); ++i)
        labels.append({i * step, compact(qint64(std::llround(i * step)))});
    return labels;
}

double barChartMaxY(const QList<ModelTokenUsage> &models)
{
    qint64 peak = 0;
    // Models beyond the charted ones must not stretch the axis.
    for (const ModelTokenUsage &model : chartedModels(models))
        peak = std::max({peak, model.inputTokens, model.outputTokens});
    return double(std::max<qint64>(peak, 1)) * 1.15;
}

QList<ModelTokenUsage> chartedModels(const QList<ModelTokenUsage> &models)
{
    return models.mid(0, kChartedModels);
}

QList<ToolCallUsage> listedTools(const QList<ToolCallUsage> &tools)
{
    return tools.mid(0, kListedActivities);
}

QList<SkillRunUsage> listedSkills(const QList<SkillRunUsage> &skills)
{
    return skills.mid(0, kListedActivities);
}

QString skillTitle(const SkillRunUsage &skill)
{
    return skill.skillName.isEmpty() ? skill.skillId : skill.skillName;
}

int summaryTilesPerRow(double width)
{
    if (AppLayoutConstraints::isCompact(width))
        return 1;
    return AppLayoutConstraints::isWide(width) ? 4 : 2;
}

double summaryTileWidth(double available, int perRow)
{
    // A perRow of 0 would divide by zero. With 824 available and 4 tiles, three gaps of 8 leave
    // 200 each.
    perRow = std::max(perRow, 1);
    return (available - (perRow - 1) * 8.0) / perRow;
}

bool activitySideBySide(double width)
{
    return AppLayoutConstraints::isWide(width);
}

} // namespace usage_analytics
