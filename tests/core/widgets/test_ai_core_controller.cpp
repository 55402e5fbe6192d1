/*
 * Tests the animation controller and the signal functions against a hand-driven clock instead of
 * real time. The controller reads m_now through a callback, so a test starts a state with play,
 * advances the clock and then reads value, with no waiting. A ten-second composition gives round
 * figures for durations and progress.
 */
#include "core/widgets/ai_core/ai_core_controller.h"
#include "support/app_test.h"

#include <QtTest/QTest>

using namespace std::chrono;

class TestAiCoreController final : public QObject
{
    Q_OBJECT

    microseconds m_now{0};
    // The callback captures this, so later changes to m_now reach the controller, which must not
    // outlive the test object.
    AiCoreController controller()
    {
        return AiCoreController([this] { return m_now; });
    }

private Q_SLOTS:
    // Qt Test runs init before each test function, so no clock time leaks from one test into the
    // next.
    void init() { m_now = microseconds(0); }

    void speedsAndPlayTimes()
    {
        AiCoreController c = controller();
        c.attachComposition(seconds(10));
        QCOMPARE(AiCoreController::playbackSpeedFor(AiCoreState::idle, 0), 0.65 * 0.75);
        QCOMPARE(AiCoreController::playbackSpeedFor(AiCoreState::idle, 1), 0.65 * 2);
        // Activity above 1 is clamped, so 7 gives the same speed as 1.
        QCOMPARE(AiCoreController::playbackSpeedFor(AiCoreState::idle, 7), 0.65 * 2);
        QCOMPARE(AiCoreController::playbackSpeedFor(AiCoreState::success, 1), 1.0);
        // Play time is composition length over speed: 10 s / 0.4875 is about 20.512821 s, and 10 s
        // / 1.3 about 7.692308 s.
        QCOMPARE(c.playTimeFor(AiCoreState::idle, 0), microseconds(20512821));
        QCOMPARE(c.playTimeFor(AiCoreState::idle, 1), microseconds(7692308));
        // Success covers only 35 of 600 frames at speed 1, so 10 s * 35 / 600 is 583333
        // microseconds.
        QCOMPARE(c.playTimeFor(AiCoreState::success, 0.3), microseconds(583333));
    }

    void successPlaysOnceToFrame35()
    {
        AiCoreController c = controller();
        c.attachComposition(seconds(10));
        c.play(AiCoreState::executing, true, 0.5);
        m_now = milliseconds(1234);
        QVERIFY(c.value() > 0);
        // Switching to success restarts at 0, wherever the executing loop had got to.
        c.play(AiCoreState::success, true, 0.5);
        QCOMPARE(c.value(), 0.0);
        QCOMPARE(c.runDuration(), microseconds(583333));
        m_now += microseconds(583333 / 2);
        QVERIFY(qAbs(c.value() - 35.0 / 600 / 2) < 1e-3);
        QVERIFY(c.isAnimating());
        // The clock is now well past the end of the run, and the value must hold at the last frame
        // rather than wrap.
        m_now += microseconds(583333);
        QCOMPARE(c.value(), 35.0 / 600);
        QVERIFY(!c.isAnimating());
    }

    void restingStatesAndSameStatePlay()
    {
        AiCoreController c = controller();
        c.attachComposition(seconds(10));
        c.play(AiCoreState::unavailable, false, 0);
        m_now = seconds(3);
        QCOMPARE(c.value(), 0.0);
        QVERIFY(!c.isAnimating());
        QCOMPARE(AiCoreSignal::of(AiCoreState::unavailable).opacity, 0);

        c.play(AiCoreState::thinking, true, 0);
        m_now += seconds(2);
        const double before = c.value();
        QVERIFY(before > 0);
        c.play(AiCoreState::thinking, true, 1); // new activity, no jump back
        QCOMPARE(c.value(), before);
        QVERIFY(c.isLooping());
        // The duration is read after the activity change, so this is one full loop at the speed
        // now in force, which returns to the same position.
        m_now += c.runDuration();
        QVERIFY(qAbs(c.value() - before) < 1e-9); // one whole loop later
    }

    void signalOverrides()
    {
        QCOMPARE(aiCoreBottomSignalOpacity(AiCoreState::executing, 2, 0), 100);
        QCOMPARE(aiCoreBottomSignalOpacity(AiCoreState::executing, 3, 0), 0);
        QCOMPARE(aiCoreBottomSignalOpacity(AiCoreState::executing, 7, 1), 100);
        // idle lights one left point; the chase moves one place per twentieth.
        QCOMPARE(aiCoreLeftSignalOpacity(AiCoreState::idle, 0, 0), 72);
        QCOMPARE(aiCoreLeftSignalOpacity(AiCoreState::idle, 1, 0), 0);
        // Progress 0.05 is one twentieth, which moves the lit point from place 0 to place 1.
        QCOMPARE(aiCoreLeftSignalOpacity(AiCoreState::idle, 1, 0.05), 72);
        QCOMPARE(aiCoreRightSignalOpacity(AiCoreState::idle, 2, 0), 72);
        QCOMPARE(aiCoreHeatColor(0), QColor(0x62, 0x5D, 0xFF));
        QCOMPARE(aiCoreHeatColor(1), QColor(0xE7, 0x7A, 0xAB));
        const QColor mid = aiCoreHeatColor(0.5);
        // The midpoint lies between two inner colour stops, not the end colours. Red is (164 +
        // 217) / 2 = 190.5, and the added 1 rounds it up to 191.
        QCOMPARE(mid, QColor((0xA4 + 0xD9 + 1) / 2, (0x5C + 0x4A) / 2, (0xFF + 0xCD) / 2));
        QCOMPARE(aiCoreHeatGlowOpacity(0.5), 44);
    }
};

APP_TEST(TestAiCoreController)
#include "test_ai_core_controller.moc"
