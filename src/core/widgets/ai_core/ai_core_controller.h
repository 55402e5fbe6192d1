#pragma once

#include <QtGui/QColor>

#include <chrono>
#include <functional>

enum class AiCoreState { unavailable, idle, listening, thinking, executing, network, localGpu, success, error };

struct AiCoreSegment
{
    int startFrame = 0;
    int endFrame = 600;
    bool loops = true;
    double baseSpeed = 1.0;

    static AiCoreSegment of(AiCoreState state);
    bool operator==(const AiCoreSegment &) const = default;
};

// Plays the segment of each state on an injectable clock; the animation value
// runs from 0 to 1 over the 600-frame timeline.
class AiCoreController final
{
public:
    using Microseconds = std::chrono::microseconds;
    using Now = std::function<Microseconds()>;

    static constexpr int kTimelineFrames = 600;

    explicit AiCoreController(Now now);

    void attachComposition(Microseconds duration);
    static double playbackSpeedFor(AiCoreState state, double activity);
    // The play time of one run of the state's segment.
    Microseconds playTimeFor(AiCoreState state, double activity) const;
    void play(AiCoreState state, bool animate, double activity);
    void stop();

    double value() const;
    bool isAnimating() const;
    bool isLooping() const { return m_running && m_loops; }
    AiCoreState currentState() const { return m_state; }
    bool hasPlayed() const { return m_hasPlayed; }
    Microseconds compositionDuration() const { return m_composition; }
    Microseconds runDuration() const { return m_runTime; }

private:
    Now m_now;
    Microseconds m_composition{std::chrono::seconds(20)};
    AiCoreState m_state = AiCoreState::idle;
    bool m_hasPlayed = false;
    bool m_running = false;
    bool m_loops = false;
    double m_value = 0;
    double m_from = 0;
    double m_target = 0;
    Microseconds m_startedAt{0};
    Microseconds m_runTime{0};
};

// The lit signal points and their opacity (0..100) per state.
struct AiCoreSignal
{
    int litPoints = 0;
    int opacity = 0;
    static AiCoreSignal of(AiCoreState state);
};

// Layer opacities of the signal lights at animation progress t (0..1).
int aiCoreLeftSignalOpacity(AiCoreState state, int index, double t);
int aiCoreRightSignalOpacity(AiCoreState state, int index, double t);
int aiCoreBottomSignalOpacity(AiCoreState state, int index, double activity);
int aiCoreHeatGlowOpacity(double activity);
QColor aiCoreHeatColor(double activity);
QColor aiCoreTrafficColor();
