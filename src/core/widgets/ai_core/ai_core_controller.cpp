#include "core/widgets/ai_core/ai_core_controller.h"

#include <algorithm>
#include <cmath>

namespace {
double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Ease in and out (cubic).
double easeInOut(double x)
{
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}

int mod4(int v)
{
    return ((v % 4) + 4) % 4;
}
} // namespace

AiCoreSegment AiCoreSegment::of(AiCoreState state)
{
    switch (state) {
    case AiCoreState::unavailable:
        return {0, 600, true, 1.0};
    case AiCoreState::idle:
        return {0, 600, true, 0.65};
    case AiCoreState::listening:
        return {0, 600, true, 0.85};
    case AiCoreState::thinking:
        return {0, 600, true, 1.1};
    case AiCoreState::executing:
        return {0, 600, true, 1.65};
    case AiCoreState::network:
        return {0, 600, true, 1.35};
    case AiCoreState::localGpu:
        return {0, 600, true, 1.8};
    case AiCoreState::success:
        return {0, 35, false, 1.0};
    case AiCoreState::error:
        return {0, 1, false, 1.0};
    }
    return {};
}

AiCoreController::AiCoreController(Now now)
    : m_now(std::move(now))
{
}

void AiCoreController::attachComposition(Microseconds duration)
{
    m_composition = duration;
}

double AiCoreController::playbackSpeedFor(AiCoreState state, double activity)
{
    const AiCoreSegment segment = AiCoreSegment::of(state);
    if (state == AiCoreState::success || state == AiCoreState::error)
        return segment.baseSpeed;
    return segment.baseSpeed * (0.75 + 1.25 * clamp01(activity));
}

AiCoreController::Microseconds AiCoreController::playTimeFor(AiCoreState state, double activity) const
{
    const double end = static_cast<double>(AiCoreSegment::of(state).endFrame) / kTimelineFrames;
    const double us = static_cast<double>(m_composition.count()) * end / playbackSpeedFor(state, activity);
    return Microseconds(std::llround(us));
}

void AiCoreController::play(AiCoreState state, bool animate, double activity)
{
    const bool restart = !(m_hasPlayed && state == m_state);
    stop();
    m_state = state;
    const AiCoreSegment segment = AiCoreSegment::of(state);
    m_target = static_cast<double>(segment.endFrame) / kTimelineFrames;
    m_runTime = playTimeFor(state, activity);
    if (!animate) {
        m_value = 0;
        m_hasPlayed = true;
        return;
    }
    if (restart)
        m_value = 0;
    m_hasPlayed = true;
    m_loops = segment.loops;
    m_from = segment.loops ? 0 : m_value;
    m_startedAt = m_now();
    m_running = m_runTime.count() > 0;
    if (!m_running)
        m_value = m_target;
}

void AiCoreController::stop()
{
    m_value = value();
    m_running = false;
}

double AiCoreController::value() const
{
    if (!m_running)
        return m_value;
    const auto elapsed = m_now() - m_startedAt;
    const double runs = static_cast<double>(elapsed.count()) / static_cast<double>(m_runTime.count());
    if (m_loops) {
        // A looping run restarts from 0 each time; the first run may start mid-way.
        const double first = m_value / m_target;
        const double phase = std::fmod(first + runs, 1.0);
        return phase * m_target;
    }
    if (runs >= 1)
        return m_target;
    return m_from + (m_target - m_from) * easeInOut(runs);
}

bool AiCoreController::isAnimating() const
{
    if (!m_running)
        return false;
    return m_loops || m_now() - m_startedAt < m_runTime;
}

AiCoreSignal AiCoreSignal::of(AiCoreState state)
{
    switch (state) {
    case AiCoreState::unavailable:
        return {0, 0};
    case AiCoreState::idle:
        return {1, 72};
    case AiCoreState::listening:
        return {2, 80};
    case AiCoreState::thinking:
        return {3, 88};
    case AiCoreState::executing:
        return {4, 100};
    case AiCoreState::network:
        return {3, 94};
    case AiCoreState::localGpu:
        return {4, 100};
    case AiCoreState::success:
        return {2, 86};
    case AiCoreState::error:
        return {1, 82};
    }
    return {};
}

int aiCoreLeftSignalOpacity(AiCoreState state, int index, double t)
{
    const AiCoreSignal s = AiCoreSignal::of(state);
    const int step = static_cast<int>(std::floor(t * 20));
    return mod4(index - step) < s.litPoints ? s.opacity : 0;
}

int aiCoreRightSignalOpacity(AiCoreState state, int index, double t)
{
    const AiCoreSignal s = AiCoreSignal::of(state);
    const int step = static_cast<int>(std::floor(t * 20));
    return mod4(index - mod4(step + 2)) < s.litPoints ? s.opacity : 0;
}

int aiCoreBottomSignalOpacity(AiCoreState state, int index, double activity)
{
    const int lit = 3 + static_cast<int>(std::lround(clamp01(activity) * 5));
    return index < lit ? AiCoreSignal::of(state).opacity : 0;
}

int aiCoreHeatGlowOpacity(double activity)
{
    return static_cast<int>(std::lround(88 * clamp01(activity)));
}

QColor aiCoreHeatColor(double activity)
{
    static const QColor stops[] = {QColor(0x62, 0x5D, 0xFF), QColor(0xA4, 0x5C, 0xFF), QColor(0xD9, 0x4A, 0xCD),
                                   QColor(0xE7, 0x7A, 0xAB)};
    const double h = 3 * clamp01(activity);
    const int i = std::clamp(static_cast<int>(std::floor(h)), 0, 2);
    const double f = h - i;
    const QColor &a = stops[i];
    const QColor &b = stops[i + 1];
    auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor aiCoreTrafficColor()
{
    return QColor(0xBD, 0xEF, 0xFF);
}
