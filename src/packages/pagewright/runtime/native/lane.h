#pragma once

#include "packages/pagewright/runtime/lane.h"

#include <memory>

class PdfEngineBindings;
struct NativeLaneState;

// One engine lane: feeds the engine the job's sources through read buffers,
// takes its output through write buffers, and completes each job when the
// engine's reply arrives. Every native block of a job belongs to the lane
// until that reply, even when a kill settled the job earlier.
class NativeLane final : public Lane
{
public:
    NativeLane(std::shared_ptr<PdfEngineBindings> bindings, qint64 laneId);
    ~NativeLane() override;
    NativeLane(const NativeLane &) = delete;
    NativeLane &operator=(const NativeLane &) = delete;

    qint64 laneId() const;
    int pendingCount() const;
    int heldCount() const;

    AsyncResult<LaneSubmitResult> submit(LaneJob job) override;
    void cancelJob(qint64 jobId) override;
    void kill() override;
    void releaseHeld(const std::shared_ptr<HeldChannel> &channel) override;

private:
    // Shared with the reply handlers, which may run after the lane is gone.
    std::shared_ptr<NativeLaneState> m_state;
};
