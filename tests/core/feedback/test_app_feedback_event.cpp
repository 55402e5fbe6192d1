/*
 * Checks the rules behind feedback messages without opening a window: how a diagnostic id is
 * normalised, which parts an error gets, which guidance lines follow from its states, and how long
 * and where a bar is shown. Each test calls free functions with fixed input and compares the
 * result. The tests share no state, so they can run in any order.
 */
#include "core/feedback/app_feedback_event.h"
#include "core/feedback/snack_bar_rules.h"

#include "core/i18n/i18n_service.h"
#include "support/app_test.h"

#include <QtTest/QTest>

class TestAppFeedbackEvent final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizesIds_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("id");
        // Trimming and upper-casing come before the format check; whatever still isn't QX- and
        // four digits becomes QX-2000. Two ids in one string count as no id.
        QTest::newRow("lower, spaced") << QStringLiteral(" qx-1234 ") << QStringLiteral("QX-1234");
        QTest::newRow("five digits") << QStringLiteral("QX-12345") << QStringLiteral("QX-2000");
        QTest::newRow("other prefix") << QStringLiteral("QY-1234") << QStringLiteral("QX-2000");
        QTest::newRow("empty") << QString() << QStringLiteral("QX-2000");
        QTest::newRow("two ids") << QStringLiteral("QX-1234 QX-2345") << QStringLiteral("QX-2000");
    }
    void normalizesIds()
    {
        QFETCH(QString, given);
        QFETCH(QString, id);
        QCOMPARE(normalizeDiagnosticId(given), id);
    }

    void errorParts()
    {
        const auto d = AppFeedbackDataState::completionUnknown;
        const auto r = AppFeedbackRetryState::notAutomatic;
        // An id already in the message wins: the given qx-1111 is dropped so the user never sees
        // two ids.
        auto withId = errorPartsFor(QStringLiteral("操作失败（诊断编号：QX-3001）"), QStringLiteral("qx-1111"), d, r);
        QVERIFY(!withId.diagnosticId);
        QVERIFY(withId.guidance);
        auto bare = errorPartsFor(QStringLiteral("失败"), std::nullopt, d, r);
        QCOMPARE(bare.diagnosticId, std::optional<QString>(QStringLiteral("QX-2000")));
        QCOMPARE(errorPartsFor(QStringLiteral("失败"), QStringLiteral("qx-0042"), d, r).diagnosticId,
                 std::optional<QString>(QStringLiteral("QX-0042")));
        // Guidance is left out only when the message already has both labels, in either language.
        // With one label, as below, it is still added.
        QVERIFY(!errorPartsFor(QStringLiteral("数据状态：x 自动重试：y"), {}, d, r).guidance);
        QVERIFY(!errorPartsFor(QStringLiteral("Data status: x Automatic retry: y"), {}, d, r).guidance);
        QVERIFY(errorPartsFor(QStringLiteral("数据状态：x"), {}, d, r).guidance);
        // The letter before QX keeps this from counting as an id.
        QVERIFY(!messageHasDiagnosticId(QStringLiteral("AQX-1234")));
    }

    void guidanceLinesFollowTheStates()
    {
        const QStringList lines =
            guidanceLines({AppFeedbackDataState::existingResultsPreserved, AppFeedbackRetryState::automatic}, nullptr);
        QCOMPARE(lines, (QStringList{QStringLiteral("数据状态：失败前已完成的结果仍会保留。"),
                                     QStringLiteral("自动重试：系统正在重试同一操作，不会创建新的请求。"),
                                     QStringLiteral("下一步：等待自动重试；长时间无变化时刷新状态或联系支持。")}));
        // The table holds just one of the needed keys; the other two lines must still come out, so
        // the size stays 3.
        const I18nService en({{QStringLiteral("common.error_guidance.next.refresh"), QStringLiteral("Next: refresh.")}},
                             tessaramundelion::common::LANGUAGE_EN_US);
        const QStringList translated = guidanceLines({}, &en);
        QCOMPARE(translated.size(), 3);
        QCOMPARE(translated.last(), QStringLiteral("Next: refresh."));
    }

    void barsTimeOutUnlessTheyHaveAnAction()
    {
        using namespace std::chrono_literals;
        QCOMPARE(snackBarDisplayDuration(AppFeedbackSeverity::success, false), std::optional(3000ms));
        QCOMPARE(snackBarDisplayDuration(AppFeedbackSeverity::info, false), std::optional(3000ms));
        QCOMPARE(snackBarDisplayDuration(AppFeedbackSeverity::warning, false), std::optional(5000ms));
        QCOMPARE(snackBarDisplayDuration(AppFeedbackSeverity::error, false), std::optional(5000ms));
        QVERIFY(!snackBarDisplayDuration(AppFeedbackSeverity::error, true));
    }

    void barMargins()
    {
        // 792 − 200 leaves 592, which is a 560 bar with 16 on each side, so left is 200 + 16.
        QCOMPARE(snackBarMargin(792, 200, 0, 20), QMarginsF(216, 0, 16, 48));
        QCOMPARE(snackBarMargin(800, 200, 0, 20), QMarginsF(220, 0, 20, 48));
        QCOMPARE(snackBarMargin(0, 0, 10, 40), QMarginsF(16, 0, 16, 64));
        // The left inset is capped at the width: 500 + 16, not 900 + 16.
        QCOMPARE(snackBarMargin(500, 900, 0, 20).left(), 516.0);
    }
};

APP_TEST(TestAppFeedbackEvent)
#include "test_app_feedback_event.moc"
