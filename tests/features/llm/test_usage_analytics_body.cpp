/*
 * Checks how token usage figures are turned into text, axis ranges and row counts, and then how
 * the finished widget shows them. The first test class calls the plain functions directly, with
 * boundary values on both sides of a limit. The second builds the real widget in a shown window
 * through a fixture and reads labels, charts and sizes back by object name. Both take their input
 * from the same generated report, which tests then adjust for the case at hand. Expected texts are
 * Chinese, because the fixture defaults to that language.
 */
#include "core/debug/keys/llm.h"
#include "core/i18n/i18n_service.h"
#include "core/state/reduced_motion_provider.h"
#include "features/llm/presentation/screens/usage_analytics_rules.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"
#include "features/llm/ui/widgets/usage/usage_analytics_body.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtGui/QAccessible>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <memory>

namespace {

// Builds a repeatable report starting on 1 March 2025. The remainder arithmetic gives uneven but
// fixed values: day 0 has 1000 input and 300 output tokens, day 1 has 8919 and 3871. By default 18
// of 20 responses report usage, so the two counts can be told apart.
UsageAnalytics report(int days, qint64 responses = 20, qint64 reported = 18)
{
    UsageAnalytics a;
    a.days = days;
    a.windowStart = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
    // The window ends at midnight after the last daily row. With 7 days the last row is 7 March
    // and the end is 8 March 00:00 UTC.
    a.windowEnd = QDateTime(QDate(2025, 3, 1).addDays(days), QTime(0, 0), Qt::UTC);
    a.responses = responses;
    a.reportedResponses = reported;
    a.toolCalls = 63;
    for (int i = 0; i < days; ++i) {
        const qint64 input = 1000 + (i * 7919) % 40000;
        const qint64 output = 300 + (i * 3571) % 12000;
        a.daily.append({QDate(2025, 3, 1).addDays(i), input, output, 1 + i % 4});
        // The totals are summed from the rows here, so a test that later edits a row leaves them
        // at their earlier values.
        a.inputTokens += input;
        a.outputTokens += output;
    }
    return a;
}

// Usage falls with the index, so the list already runs from the largest model down. Index 0 has
// 250000 input tokens and index 8 has 90000. Output reaches zero at index 12, so keep the count at
// 12 or less if the values must stay positive.
QList<ModelTokenUsage> models(int count)
{
    QList<ModelTokenUsage> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("provider-%1").arg(i), QStringLiteral("Vendor %1").arg(i),
                     QStringLiteral("model-%1-large").arg(i), 250000 - i * 20000, 60000 - i * 5000});
    return list;
}

// Holds a body in a shown window together with the provider container it reads from. Lookups go by
// object name, so renaming an object in the widget breaks the tests that search for it.
struct BodyFixture
{
    explicit BodyFixture(UsageAnalytics analytics, int width = 900, const QString &language = QStringLiteral("zh_CN"))
        : container(overrides(language))
    {
        // The page's background behind the body, as the usage page gives it.
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        // Without margins the body gets the full window width, which lets a test pick a width
        // class through the window size alone.
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and deletes the body. The analytics were taken by value, so
        // moving them leaves the caller's report intact.
        body = new UsageAnalyticsBody(container, std::move(analytics), &window);
        layout->addWidget(body);
        window.resize(width, 800);
        window.show();
        // Layout and resize events must have run before a test reads positions, heights or tiles
        // per row.
        drainEvents();
    }
    static std::vector<Override> overrides(const QString &language)
    {
        std::vector<Override> list = Screens::languageOverrides(language);
        // Reduced motion is fixed to on, so the result does not depend on the setting of the
        // machine that runs the tests.
        list.push_back(reducedMotionProvider.overrideWithValue(true));
        return list;
    }
    // Searches all descendants, hidden ones included, and gives null when nothing of that type has
    // the name. Tests use that null to prove that a chart is absent.
    template <typename T>
    T *find(const QString &name) const
    {
        return body->findChild<T *>(name);
    }
    QStringList labelsIn(const QString &name) const
    {
        QStringList texts;
        for (QLabel *label : find<QWidget>(name)->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }
    // Declared before the window, so it is destroyed after it. The body holds on to the
    // container's world until the window has deleted it, and swapping the two members would
    // reverse that.
    ProviderContainer container;
    QWidget window;
    UsageAnalyticsBody *body = nullptr;
};

} // namespace

class TestUsageAnalyticsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The unit is chosen before rounding, which explains the odd rows: 999999 is still in
    // thousands and rounds to 1000K, not 1.0M. One decimal is kept below ten units and dropped
    // from ten up, so 9999 gives 10.0K while 10000 gives 10K.
    void compactNumbers_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1.0K");
        QTest::newRow("1500") << qint64(1500) << QStringLiteral("1.5K");
        QTest::newRow("9999") << qint64(9999) << QStringLiteral("10.0K");
        QTest::newRow("10000") << qint64(10000) << QStringLiteral("10K");
        QTest::newRow("25000") << qint64(25000) << QStringLiteral("25K");
        QTest::newRow("999999") << qint64(999999) << QStringLiteral("1000K");
        QTest::newRow("1000000") << qint64(1000000) << QStringLiteral("1.0M");
        QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("1.2M");
        QTest::newRow("2500000") << qint64(2500000) << QStringLiteral("2.5M");
        QTest::newRow("12345678") << qint64(12345678) << QStringLiteral("12M");
        QTest::newRow("45000000") << qint64(45000000) << QStringLiteral("45M");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0");
    }
    void compactNumbers()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(usage_analytics::compact(n), text);
    }

    void datesAndTimes()
    {
        QCOMPARE(usage_analytics::dailyRowDate(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
        QCOMPARE(usage_analytics::axisDayLabel(QDate(2025, 3, 5)), QStringLiteral("3/5"));
        QCOMPARE(usage_analytics::axisDayLabel(QDate(2025, 12, 25)), QStringLiteral("12/25"));
        // The offset is given in seconds, so this is 08:00 at UTC+8. Converted to UTC it becomes
        // midnight of the same date, which shows that the time is shifted and not just relabelled.
        const QDateTime local(QDate(2025, 3, 5), QTime(8, 0), QTimeZone(8 * 3600));
        QCOMPARE(usage_analytics::utcTime(local), QStringLiteral("2025-03-05T00:00:00.000Z"));
    }

    void lineChartRanges()
    {
        // The last x value is the day count minus one, but at least 1. Thirty days give 29, while
        // one day or none would otherwise give an axis without any width.
        QCOMPARE(usage_analytics::lineChartMaxX(1), 1.0);
        QCOMPARE(usage_analytics::lineChartMaxX(0), 1.0);
        QCOMPARE(usage_analytics::lineChartMaxX(30), 29.0);
        QCOMPARE(usage_analytics::lineChartMaxY({}), 1.15);
        // The top is the largest single input or output value plus 15 percent: 400 * 1.15 = 460.
        // Input and output of a day are not added together. An empty list gives 1.15, the same as
        // a peak of one token.
        QCOMPARE(usage_analytics::lineChartMaxY({{QDate(2025, 1, 1), 100, 400, 1}, {QDate(2025, 1, 2), 300, 50, 1}}),
                 460.0);
        // Every sixth of 30 days; 4 days: every day.
        const QList<std::pair<int, QString>> thirty = usage_analytics::lineChartDayLabels(report(30).daily);
        // The labelled indexes are 0, 6, 12, 18 and 24. Index 6 counts from 1 March, hence the
        // label 3/7.
        QCOMPARE(thirty.size(), 5);
        QCOMPARE(thirty.at(1), (std::pair<int, QString>{6, QStringLiteral("3/7")}));
        QCOMPARE(usage_analytics::lineChartDayLabels(report(4).daily).size(), 4);
        const auto ticks = usage_analytics::valueAxisLabels(2'000'000);
        // Five ticks split the range into quarters, here 0, 500K, 1.0M, 1.5M and 2.0M.
        QCOMPARE(ticks.size(), 5);
        QCOMPARE(ticks.at(1), (std::pair<double, QString>{500'000, QStringLiteral("500K")}));
        QCOMPARE(ticks.last().second, QStringLiteral("2.0M"));
        // No step below one token.
        const auto small = usage_analytics::valueAxisLabels(1.15);
        // A quarter of 1.15 is about 0.29, which would repeat labels once shown as whole tokens.
        // The step is held at 1, so just 0 and 1 remain.
        QCOMPARE(small.size(), 2);
        QCOMPARE(small.last(), (std::pair<double, QString>{1.0, QStringLiteral("1")}));
    }

    void listsAndTiles()
    {
        // Lists longer than the limit are cut, to six models and eight tools, while a shorter list
        // such as the three skills keeps its length.
        QCOMPARE(usage_analytics::chartedModels(models(9)).size(), 6);
        QCOMPARE(usage_analytics::listedTools(QList<ToolCallUsage>(10)).size(), 8);
        QCOMPARE(usage_analytics::listedSkills(QList<SkillRunUsage>(3)).size(), 3);
        // An empty name falls back to the id, so a skill row is not left without a title.
        QCOMPARE(usage_analytics::skillTitle({QStringLiteral("skill-7"), QString(), 2}), QStringLiteral("skill-7"));
        QCOMPARE(usage_analytics::skillTitle({QStringLiteral("skill-7"), QStringLiteral("Writer"), 2}),
                 QStringLiteral("Writer"));
        // The limits belong to the wider class: 600 is already two tiles per row and 1200 is
        // already four.
        QCOMPARE(usage_analytics::summaryTilesPerRow(599), 1);
        QCOMPARE(usage_analytics::summaryTilesPerRow(600), 2);
        QCOMPARE(usage_analytics::summaryTilesPerRow(1199), 2);
        QCOMPARE(usage_analytics::summaryTilesPerRow(1200), 4);
        // Two tiles share 416 pixels with a gap of 8 between them: (416 - 8) / 2 = 204.
        QCOMPARE(usage_analytics::summaryTileWidth(416, 2), 204.0);
        QVERIFY(!usage_analytics::activitySideBySide(1199));
        QVERIFY(usage_analytics::activitySideBySide(1200));
    }

    void trendContentFollowsResponses()
    {
        UsageAnalytics a = report(3);
        QCOMPARE(usage_analytics::trendContent(a), usage_analytics::TrendContent::chart);
        a.reportedResponses = 0;
        QCOMPARE(usage_analytics::trendContent(a), usage_analytics::TrendContent::noReportedUsage);
        // Now both counts are zero. The missing responses must win over the missing usage, so the
        // order of the two checks inside the function matters. The daily rows are still there and
        // do not decide the outcome.
        a.responses = 0;
        QCOMPARE(usage_analytics::trendContent(a), usage_analytics::TrendContent::noResponses);
    }
};

// Checks the built widget against the same limits as the rules, so a rule that is right but not
// applied still shows up here.
class TestUsageAnalyticsBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dailyRowsAndAxisLabels()
    {
        UsageAnalytics a = report(7);
        // Index 4 is 5 March. The value far exceeds the generated ones, so it sets the chart's
        // peak and is easy to find in the row text.
        a.daily[4].inputTokens = 1234567;
        BodyFixture f(a);
        QCOMPARE(f.body->objectName(), MCPDebugKeys::llmUsageContent());
        QAccessibleInterface *heading =
            QAccessible::queryAccessibleInterface(f.find<QLabel>(MCPDebugKeys::llmUsageScope()));
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("统计范围"));
        auto *details = f.find<run_workspace::ExpandableEntry>(QStringLiteral("llm.usage.daily.details"));
        QVERIFY(details);
        // The entry starts collapsed, yet its rows are found below because the child search also
        // returns hidden widgets.
        QVERIFY(!details->isExpanded());
        QStringList rows;
        for (QLabel *label : details->findChildren<QLabel *>(MCPDebugKeys::llmUsageDataRow()))
            rows.append(label->text());
        QCOMPARE(rows.size(), 7);
        // Row labels come back in the order of the children, so index 4 is expected to be the
        // edited day. The row shows the full number, not the short form used on the axis.
        QVERIFY2(rows.at(4).startsWith(QStringLiteral("2025-03-05")), qPrintable(rows.at(4)));
        QVERIFY(rows.at(4).contains(QStringLiteral("1234567")));
        auto *view = f.find<QChartView>(QStringLiteral("llm_usage_trend_chart"));
        QVERIFY(view);
        auto *x = qobject_cast<QCategoryAxis *>(view->chart()->axes(Qt::Horizontal).first());
        QVERIFY(x);
        QCOMPARE(x->categoriesLabels().first(), QStringLiteral("3/1"));
        QVERIFY(x->categoriesLabels().contains(QStringLiteral("3/5")));
        auto *y = qobject_cast<QCategoryAxis *>(view->chart()->axes(Qt::Vertical).first());
        QVERIFY(y);
        QVERIFY(y->categoriesLabels().contains(QStringLiteral("0")));
        // The axis follows the edited row and not the report's totals: 1234567 * 1.15 is about
        // 1419752.
        QCOMPARE(y->max(), 1234567 * 1.15);
        const QList<QAbstractSeries *> series = view->chart()->series();
        QCOMPARE(series.size(), 2);
        auto *input = qobject_cast<QLineSeries *>(series.at(0));
        auto *output = qobject_cast<QLineSeries *>(series.at(1));
        QCOMPARE(input->at(4).y(), 1234567.0);
        // Input is drawn solid and output dashed, so the two lines can be told apart without
        // colour. A pen reports the custom style once it has its own dash pattern.
        QCOMPARE(input->pen().style(), Qt::SolidLine);
        QCOMPARE(output->pen().style(), Qt::CustomDashLine);
    }

    // A single day has one point at x = 0. The range is stretched to 1, since an axis from 0 to 0
    // could not be drawn.
    void oneDaySpansZeroToOne()
    {
        BodyFixture f(report(1));
        auto *view = f.find<QChartView>(QStringLiteral("llm_usage_trend_chart"));
        QVERIFY(view);
        auto *x = qobject_cast<QCategoryAxis *>(view->chart()->axes(Qt::Horizontal).first());
        QCOMPARE(x->min(), 0.0);
        QCOMPARE(x->max(), 1.0);
    }

    void emptyTrendTexts_data()
    {
        QTest::addColumn<qint64>("responses");
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<QString>("key");
        QTest::newRow("no responses") << qint64(0) << qint64(0) << QStringLiteral("llm.usage.no_responses");
        QTest::newRow("none reported") << qint64(5) << qint64(0) << QStringLiteral("llm.usage.no_nonzero_tokens");
    }
    void emptyTrendTexts()
    {
        QFETCH(qint64, responses);
        QFETCH(qint64, reported);
        QFETCH(QString, key);
        // Daily rows exist, yet without responses there is no chart.
        BodyFixture f(report(5, responses, reported));
        QVERIFY(!f.find<QChartView>(QStringLiteral("llm_usage_trend_chart")));
        auto *empty = f.find<QLabel>(QStringLiteral("llm_usage_trend_empty"));
        QVERIFY(empty);
        // The expected text is loaded by key from the language catalogue, so a new wording needs
        // no change here. The language must be the fixture's default.
        QCOMPARE(empty->text(), I18nService::load(tessaramundelion::common::LANGUAGE_ZH_CN).tr(key));
        QCOMPARE(empty->height(), 240);
    }

    // The chart and the scope text stop at six models, while the details still list all nine.
    void modelsChartSixOfNine()
    {
        UsageAnalytics a = report(3);
        a.models = models(9);
        BodyFixture f(a);
        auto *view = f.find<QChartView>(QStringLiteral("llm_usage_model_chart"));
        QVERIFY(view);
        auto *x = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(Qt::Horizontal).first());
        QCOMPARE(x->categories(), (QStringList{"#1", "#2", "#3", "#4", "#5", "#6"}));
        auto *bars = qobject_cast<QBarSeries *>(view->chart()->series().first());
        QCOMPARE(bars->barSets().size(), 2);
        // There are two bar sets, one value per charted model in each. The first set holds the
        // input tokens, so its first value is the 250000 of model 0.
        QCOMPARE(bars->barSets().at(0)->count(), 6);
        QCOMPARE(bars->barSets().at(0)->at(0), 250000.0);
        const QString scope = f.find<QLabel>(MCPDebugKeys::llmUsageModelScope())->text();
        QVERIFY2(scope.contains(QLatin1String("6")) && scope.contains(QLatin1String("9")), qPrintable(scope));
        auto *details = f.find<QWidget>(QStringLiteral("llm.usage.model.details"));
        QCOMPARE(details->findChildren<QLabel *>(MCPDebugKeys::llmUsageDataRow()).size(), 9);
        // The rank counts from 1 and the generated vendor names count from 0, so the ninth row
        // reads #9 Vendor 8.
        QVERIFY(details->findChildren<QLabel *>(MCPDebugKeys::llmUsageDataRow())
                    .last()
                    ->text()
                    .startsWith(QStringLiteral("#9 Vendor 8")));

        BodyFixture none(report(3));
        QVERIFY(!none.find<QChartView>(QStringLiteral("llm_usage_model_chart")));
        QCOMPARE(none.find<QLabel>(QStringLiteral("llm_usage_model_empty"))->height(), 180);
    }

    void activityListsEightAndNamesSkills()
    {
        UsageAnalytics a = report(3);
        // Ten tools exceed the limit of eight. Tool i has 10 + i calls with 8 completed, so the
        // first row must show 10 in total and 10 - 8 = 2 unfinished.
        for (int i = 0; i < 10; ++i)
            a.tools.append({QStringLiteral("tool_%1").arg(i), 10 + i, 8});
        a.skills = {{QStringLiteral("skill-id-1"), QString(), 4},
                    {QStringLiteral("skill-id-2"), QStringLiteral("Writer"), 2}};
        BodyFixture f(a);
        QCOMPARE(f.body->findChildren<QWidget *>(MCPDebugKeys::llmUsageToolRow()).size(), 8);
        const QString toolScope = f.find<QLabel>(QStringLiteral("llm_usage_tools_scope"))->text();
        QVERIFY2(toolScope.contains(QLatin1String("8")) && toolScope.contains(QLatin1String("10")),
                 qPrintable(toolScope));
        const QList<QWidget *> skills = f.body->findChildren<QWidget *>(MCPDebugKeys::llmUsageSkillRow());
        QCOMPARE(skills.size(), 2);
        // The first skill has no name, so its id must turn up in the title's tooltip.
        QCOMPARE(skills.first()->findChild<QLabel *>(MCPDebugKeys::llmUsageActivityTitle())->toolTip(),
                 QStringLiteral("skill-id-1"));
        // The subtitle counts completed and the rest.
        const QStringList toolTexts = [&] {
            QStringList texts;
            for (QLabel *l :
                 f.body->findChildren<QWidget *>(MCPDebugKeys::llmUsageToolRow()).first()->findChildren<QLabel *>())
                texts.append(l->text());
            return texts;
        }();
        QVERIFY2(toolTexts.contains(QStringLiteral("8 已完成 · 2 未完成")), qPrintable(toolTexts.join(u'|')));
        QVERIFY(toolTexts.contains(QStringLiteral("10")));
        BodyFixture empty(report(3));
        QVERIFY(empty.find<QLabel>(QStringLiteral("llm_usage_tools_empty")));
        QVERIFY(empty.find<QLabel>(QStringLiteral("llm_usage_skills_empty")));
    }

    // The widths lie inside the three classes and not on their limits; the exact limits are
    // covered by the rules tests.
    void tilesFollowTheWidthClass_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("compact") << 420 << 1 << false;
        QTest::newRow("medium") << 900 << 2 << false;
        QTest::newRow("wide") << 1300 << 4 << true;
    }
    void tilesFollowTheWidthClass()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QFETCH(bool, sideBySide);
        UsageAnalytics a = report(3);
        a.inputTokens = 1234567;
        BodyFixture f(a, width);
        QCOMPARE(f.body->summaryTilesPerRow(), perRow);
        QCOMPARE(f.body->activitySideBySide(), sideBySide);
        const QList<QWidget *> tiles = f.body->findChildren<QWidget *>(MCPDebugKeys::llmUsageMetric());
        QCOMPARE(tiles.size(), 4);
        // The tile shows the whole number, where the short form would be 1.2M.
        QCOMPARE(tiles.at(0)->findChild<QLabel *>(MCPDebugKeys::llmUsageMetricValue())->text(),
                 QStringLiteral("1234567"));
        // Tiles of one row share its width.
        QCOMPARE(tiles.at(0)->y() == tiles.at(perRow - 1)->y(), true);
        // With four per row there is no second row, and index 4 would be past the end of the four
        // tiles.
        if (perRow < 4)
            QVERIFY(tiles.at(perRow)->y() > tiles.at(0)->y());
        // One pixel of difference is allowed, because a row's width need not divide evenly into
        // whole pixels.
        QVERIFY(qAbs(tiles.at(0)->width() - tiles.at(perRow - 1)->width()) <= 1);
        // The body follows a later resize.
        f.window.resize(1300, 800);
        drainEvents();
        QCOMPARE(f.body->summaryTilesPerRow(), 4);
    }

    // The two widths fall into the narrowest and the widest class, so the pictures show one tile
    // per row and four per row.
    void screenshots_data() { Screens::addLanguageThemeAndWidthRows({420, 1280}); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        Screens::applyLook(dark);
        UsageAnalytics a = report(30, 240, 236);
        // One day far above the others shows how the chart copes with a spike. The eight models
        // and ten tools go past their limits, and the long tool name tests how a row handles text
        // that does not fit.
        a.daily[12].inputTokens = 2'400'000;
        a.models = models(8);
        for (int i = 0; i < 10; ++i)
            a.tools.append({i == 0 ? QStringLiteral("run_shell_command_with_a_rather_long_name")
                                   : QStringLiteral("read_file_%1").arg(i),
                            40 - i, 36 - i});
        a.skills = {{QStringLiteral("skill-report-writer"), QString(), 12},
                    {QStringLiteral("s2"), QStringLiteral("Spreadsheet helper"), 5}};
        BodyFixture f(a, width, language);
        // Both entries are opened before the height is measured, or the picture would be cut off
        // below the collapsed size.
        f.find<run_workspace::ExpandableEntry>(QStringLiteral("llm.usage.daily.details"))->setExpanded(true);
        f.find<run_workspace::ExpandableEntry>(QStringLiteral("llm.usage.model.details"))->setExpanded(true);
        // The whole column, not one screen of it.
        QWidget *column = f.body->widget();
        f.window.resize(width, column->sizeHint().height() + 4);
        drainEvents();
        // The first resize settles the width, and the second uses the height that the column needs
        // at that width. heightForWidth gives a negative number when the layout does not depend on
        // width, and then the size hint is used instead.
        f.window.resize(width, column->heightForWidth(width - 2) > 0 ? column->heightForWidth(width - 2) + 4
                                                                     : column->sizeHint().height() + 4);
        drainEvents();
        const QString suffix =
            QStringLiteral("%1_%2%3").arg(width).arg(language, dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(&f.window, QStringLiteral("llm_usage_body_%1.png").arg(suffix)));
        // The look is not tied to this fixture, so the light one is put back for whatever runs
        // next.
        Screens::applyLook(false);
    }
};

// The classes use Q_OBJECT inside a source file, so the generated moc code has to be included
// after their definitions.
APP_TEST(TestUsageAnalyticsRules)
APP_TEST(TestUsageAnalyticsBody)
#include "test_usage_analytics_body.moc"
