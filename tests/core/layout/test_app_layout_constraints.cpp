/*
 * Fixes the breakpoints and size rules that turn a window width into a width class, padding,
 * dialog width, column count or side-panel width. The functions are called directly with widths on
 * both sides of a breakpoint, such as 899 and 900, and some also with infinity and NaN.
 */
#include "core/layout/app_layout_constraints.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

using L = AppLayoutConstraints;

class TestAppLayoutConstraints final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fit three rules: below 600 the width less 32, not below 0 (400 gives 368, 20 gives
    // 0); from 600 70 percent, at most 560 (899 would give 629.3); from 900 60 percent, at most
    // 640 (1280 would give 768).
    void dialogWidths_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("dialog");
        for (auto [w, d] : {std::pair{400.0, 368.0},
                            {600, 420},
                            {800, 560},
                            {899, 560},
                            {900, 540},
                            {1000, 600},
                            {1280, 640},
                            {599.9, 567.9},
                            {20, 0}})
            QTest::addRow("%g", w) << w << d;
    }
    void dialogWidths()
    {
        QFETCH(double, window);
        QFETCH(double, dialog);
        // 599.9 - 32 need not equal the literal 567.9 bit for bit, hence the tolerance.
        QVERIFY(qAbs(L::dialogWidthForWindow(window) - dialog) < 1e-9);
    }

    void widthClasses()
    {
        QVERIFY(L::isCompact(599.9));
        QCOMPARE(L::pagePadding(599.9), 16.0);
        QVERIFY(!L::isCompact(600));
        QCOMPARE(L::pagePadding(600), 24.0);
        QVERIFY(!L::isMediumOrWider(899));
        QVERIFY(L::isMediumOrWider(900));
        QVERIFY(!L::isWide(1199));
        QVERIFY(L::isWide(1200));
        const double inf = std::numeric_limits<double>::infinity();
        QVERIFY(!L::isCompact(inf) && L::isMediumOrWider(inf) && L::isWide(inf));
        QCOMPARE(L::pagePadding(inf), 24.0);
        const double nan = std::nan("");
        // Comparisons with NaN are false, so no width class applies, and padding and dialog width
        // must still be finite.
        QVERIFY(!L::isCompact(nan) && !L::isMediumOrWider(nan) && !L::isWide(nan));
        QCOMPARE(L::pagePadding(nan), 24.0);
        QCOMPARE(L::dialogWidthForWindow(nan), 480.0);
    }

    void gridsAndPanels()
    {
        QCOMPARE(L::gridCrossAxisCount(299), 1);
        QCOMPARE(L::gridCrossAxisCount(0), 1);
        QCOMPARE(L::gridCrossAxisCount(600), 2);
        QCOMPARE(L::gridCrossAxisCount(1500), 4);
        // 1500 has room for 5 columns of 300; the default limit cuts that to 4, a limit of 6 does
        // not.
        QCOMPARE(L::gridCrossAxisCount(1500, 6), 5);
        QCOMPARE(L::listSidePanelWidth(800), 240.0);
        QCOMPARE(L::listSidePanelWidth(1000), 260.0);
        QCOMPARE(L::listSidePanelWidth(2000), 320.0);
        QVERIFY(!L::canUseAdaptiveSidePanel(899));
        QVERIFY(L::canUseAdaptiveSidePanel(900));
        QVERIFY(!L::canUseToolSidePanel(899));
        QVERIFY(L::canUseToolSidePanel(900));
        // The side-panel layout of the tool pages: primary 560, factor 0.3, 300..380.
        QVERIFY(!L::canUseAdaptiveSidePanel(899, 0, 380, 560, 300, 0.3));
        QVERIFY(L::canUseAdaptiveSidePanel(900, 0, 380, 560, 300, 0.3));
        // 0.3 of 2000 would be 600, so the upper bound of 380 applies.
        QCOMPARE(L::toolSidePanelWidth(2000), 380.0);
    }
};

APP_TEST(TestAppLayoutConstraints)
#include "test_app_layout_constraints.moc"
