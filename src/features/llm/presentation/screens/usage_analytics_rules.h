#pragma once

#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

// The usage analytics body's numbers and labels, without widgets.
namespace usage_analytics {

inline constexpr int kChartedModels = 6;
inline constexpr int kListedActivities = 8;

// The short form of the chart axes: 999, 1.5K, 25K, 2.5M, 45M.
QString compact(qint64 n);
// UTC in ISO 8601.
QString utcTime(const QDateTime &timestamp);
// "2025-03-05"
QString dailyRowDate(QDate date);
// "3/5"
QString axisDayLabel(QDate date);

enum class TrendContent { noResponses, noReportedUsage, chart };
TrendContent trendContent(const UsageAnalytics &analytics);

// The line chart's x range (0 to max(n - 1, 1)) and y top (max(peak, 1) × 1.15).
double lineChartMaxX(int days);
double lineChartMaxY(const QList<DailyTokenUsage> &daily);
// The bottom axis: every max(n ÷ 5, 1)-th day at its position, "month/day".
QList<std::pair<int, QString>> lineChartDayLabels(const QList<DailyTokenUsage> &daily);
// Value axis ticks from 0 on a round step up to top, labelled with compact of the rounded value.
QList<std::pair<double, QString>> valueAxisLabels(double top, int intervals = 4);
// A top that the bars fit under, with a little room above the highest.
double barChartMaxY(const QList<ModelTokenUsage> &models);

QList<ModelTokenUsage> chartedModels(const QList<ModelTokenUsage> &models);
QList<ToolCallUsage> listedTools(const QList<ToolCallUsage> &tools);
QList<SkillRunUsage> listedSkills(const QList<SkillRunUsage> &skills);
// The name, or the id for a skill without one.
QString skillTitle(const SkillRunUsage &skill);

// Summary tiles per row for the body's width: 1 compact, 4 wide, else 2.
int summaryTilesPerRow(double width);
double summaryTileWidth(double available, int perRow);
// Tools and skills side by side only in the wide class.
bool activitySideBySide(double width);

} // namespace usage_analytics
