// Lanes: one native thread per lane with a FIFO job queue. Every submitted
// job gets exactly one reply, posted through the host's callback; after the
// post the lane never touches that job's buffers or callbacks again.

#include "engine_documents.h"
#include "engine_job.h"
#include "pdf_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using L = PdfChannelLayout;

struct EngineLane;

// The engine's part of a channel buffer: a pointer to this state sits in the
// buffer's reserved area.
struct ChannelState
{
    std::mutex mutex;
    std::shared_ptr<EngineLane> lane;
    bool signalled = false; // guarded by the lane's mutex
};

// A plain copy of what the host passed to lane_submit. The buffer stays the host's, and since
// nothing here points into the job, a KeptSourceReader can take its own copy and outlast it.
struct SourceRef
{
    void *buffer = nullptr;
    PdfEngineChannelFn callback = nullptr;
    int64_t length = 0;
};

struct SinkRef
{
    void *buffer = nullptr;
    PdfEngineChannelFn callback = nullptr;
    // Bytes written into the buffer's data area and not yet raised; the
    // host reads that area only while a chunk is raised or left with the
    // reply, so the engine fills it in place.
    size_t filled = 0;
};

struct EngineJob
{
    int64_t id = 0;
    std::vector<uint8_t> request;
    std::vector<SourceRef> sources;
    std::vector<SinkRef> sinks;
    int64_t port = 0;
    bool cancelled = false; // guarded by the lane's mutex
};

// One mutex guards the queue, current, killed, kept and the flags of jobs and channels, so a
// single condition variable can wake the thread for a new job, an answered channel, a cancel or a
// kill.
struct EngineLane
{
    int64_t id = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<EngineJob>> queue;
    // Borrowed from the unique_ptr that runLane holds; null between jobs.
    EngineJob *current = nullptr;
    bool killed = false;
    // Read buffers the host keeps after their job, by address; keptSource makes readers for these
    // alone.
    std::set<void *> kept;
    // Only the lane's own thread touches its documents.
    std::unique_ptr<EngineDocuments> documents = createEngineDocuments();
};

// Atomic because lane threads load it while a host thread may be storing it.
std::atomic<PdfEnginePostFn> g_post{nullptr};
std::mutex g_lanesMutex;
std::map<int64_t, std::shared_ptr<EngineLane>> g_lanes;
int64_t g_nextLaneId = 1;

// Returns a shared pointer so the caller can go on using the lane once g_lanesMutex is released,
// even if a kill erases it from the map meanwhile.
std::shared_ptr<EngineLane> findLane(int64_t id)
{
    std::lock_guard lock(g_lanesMutex);
    auto it = g_lanes.find(id);
    return it == g_lanes.end() ? nullptr : it->second;
}

// Copying through memcpy keeps the access valid whatever the alignment of the offset.
template <typename T>
T readField(void *buffer, int offset)
{
    T v;
    std::memcpy(&v, static_cast<char *>(buffer) + offset, sizeof(T));
    return v;
}

template <typename T>
void writeField(void *buffer, int offset, T v)
{
    std::memcpy(static_cast<char *>(buffer) + offset, &v, sizeof(T));
}

// The host changes these flags from its own threads, so both sides need atomic access; the offset
// must be aligned for a uint32_t.
std::atomic_ref<uint32_t> flagsOf(void *buffer, int offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(static_cast<char *>(buffer) + offset));
}

// The state pointer is kept at an 8-aligned spot inside the reserved area.
constexpr int kReadStateSlot = 32;
// The slot must match the direction the buffer was initialised for: with the wrong one, stateOf
// would take unrelated bytes for a pointer.
constexpr int kWriteStateSlot = 16;

ChannelState *stateOf(void *buffer, int slot)
{
    return readField<ChannelState *>(buffer, slot);
}

// Has to run before the buffer is submitted, since bindChannel reads the slot as a pointer. The
// old slot content is not looked at, so each init needs its own destroy.
void initChannel(void *buffer, int slot)
{
    if (buffer)
        writeField(buffer, slot, new ChannelState);
}

// Clearing the slot makes a later signal or second destroy find null and do nothing. No job may
// still be using the channel, because raiseAndWait holds the raw state pointer while it waits.
void destroyChannel(void *buffer, int slot)
{
    if (!buffer)
        return;
    delete stateOf(buffer, slot);
    writeField<ChannelState *>(buffer, slot, nullptr);
}

// Copies the lane out under the state's mutex and releases that before locking the lane, so the
// two locks are not nested. A channel not yet bound to a lane ignores the signal.
void signalChannel(void *buffer, int slot)
{
    ChannelState *state = buffer ? stateOf(buffer, slot) : nullptr;
    if (!state)
        return;
    std::shared_ptr<EngineLane> lane;
    {
        std::lock_guard lock(state->mutex);
        lane = state->lane;
    }
    if (!lane)
        return;
    std::lock_guard lock(lane->mutex);
    // Set under the lane's mutex, the one raiseAndWait waits with; otherwise the signal could fall
    // between its check of the condition and its sleep, and be lost.
    state->signalled = true;
    lane->wake.notify_all();
}

void bindChannel(void *buffer, int slot, const std::shared_ptr<EngineLane> &lane)
{
    if (ChannelState *state = buffer ? stateOf(buffer, slot) : nullptr) {
        std::lock_guard lock(state->mutex);
        state->lane = lane;
    }
}

// Raises one request on a channel and waits until the host signals it, or
// until the job is cancelled or the lane killed.
void raiseAndWait(EngineLane &lane, const EngineJob &job, void *buffer, int slot, PdfEngineChannelFn callback)
{
    ChannelState *state = stateOf(buffer, slot);
    if (!state || !callback)
        throw EngineFailure("channel not prepared");
    {
        std::lock_guard lock(lane.mutex);
        if (job.cancelled || lane.killed)
            throw EngineCancelled();
        // Reset before the callback, not after it: the host may signal while the callback is still
        // running, and a later reset would wipe out that answer.
        state->signalled = false;
    }
    // Called without the lane's mutex, because a host that signals from inside the callback takes
    // that mutex in signalChannel.
    callback();
    std::unique_lock lock(lane.mutex);
    lane.wake.wait(lock, [&] { return state->signalled || job.cancelled || lane.killed; });
    // An answer that arrived together with a cancel still counts; the cancel is then noticed at
    // the next raise or checkCancelled.
    if (!state->signalled)
        throw EngineCancelled();
}

// Performs one round trip: request fields first, old flags cleared, then the raise. It may return
// fewer bytes than asked for, which readRange makes up with further requests.
int64_t readChunk(EngineLane &lane, const EngineJob &job, const SourceRef &ref, int64_t offset, int64_t count,
                  char *out)
{
    writeField<int64_t>(ref.buffer, L::kReadRequestOffset, offset);
    writeField<int64_t>(ref.buffer, L::kReadRequestCount, count);
    writeField<int64_t>(ref.buffer, L::kReadResponseLength, 0);
    flagsOf(ref.buffer, L::kReadFlags).fetch_and(~(L::kReadDelivered | L::kFailed));
    raiseAndWait(lane, job, ref.buffer, kReadStateSlot, ref.callback);
    const uint32_t flags = flagsOf(ref.buffer, L::kReadFlags).load();
    if ((flags & L::kFailed) || !(flags & L::kReadDelivered))
        throw EngineFailure("source read failed", PDF_ENGINE_CAUSE_SOURCE_FAILED);
    const auto got = readField<int64_t>(ref.buffer, L::kReadResponseLength);
    // Bounds the copy below, as out has room for count bytes only.
    if (got < 0 || got > count)
        throw EngineFailure("source answered an invalid length");
    std::memcpy(out, static_cast<char *>(ref.buffer) + L::kReadData, size_t(got));
    return got;
}

void readRange(EngineLane &lane, const EngineJob &job, const SourceRef &ref, int64_t offset, int64_t count, char *out)
{
    // Compares by subtraction so that offset + count cannot overflow. With a length of 100, offset
    // 90 and count 20, 20 > 10 throws; count 10 passes and ends exactly at the source's end.
    if (offset < 0 || count < 0 || offset > ref.length || count > ref.length - offset)
        throw EngineFailure("read outside the source");
    const int64_t end = offset + count;
    while (offset < end) {
        const int64_t got =
            readChunk(lane, job, ref, offset, std::min<int64_t>(L::kReadDataCapacity, end - offset), out);
        // Without this, a host that keeps delivering nothing would hold the loop here forever.
        if (got == 0)
            throw EngineFailure("source ended early");
        offset += got;
        out += got;
    }
}

// A kept source read by whichever job of its lane runs. The lane's documents
// own it and die on the lane's thread before the lane, and the host frees a
// kept buffer only after its release or, after a kill, once no job of the
// lane is pending.
class KeptSourceReader final : public EngineSourceReader
{
public:
    KeptSourceReader(EngineLane &lane, SourceRef ref)
        : m_lane(lane)
        , m_ref(ref)
    {
    }

    int64_t length() const override { return m_ref.length; }

    void readAt(int64_t offset, int64_t count, char *out) override
    {
        EngineJob *job = nullptr;
        {
            std::lock_guard lock(m_lane.mutex);
            // The reader belongs to no particular job, so it borrows the running one for its
            // cancel flag. The pointer stays valid after the unlock because the lane's thread,
            // which runs this read, also owns the job.
            job = m_lane.current;
            if (!job)
                throw EngineFailure("source read outside a job");
        }
        readRange(m_lane, *job, m_ref, offset, count, out);
    }

private:
    EngineLane &m_lane;
    const SourceRef m_ref;
};

class LaneJobContext final : public EngineJobContext
{
public:
    LaneJobContext(EngineLane &lane, EngineJob &job)
        : m_lane(lane)
        , m_job(job)
    {
    }

    size_t sourceCount() const override { return m_job.sources.size(); }
    int64_t sourceLength(size_t source) const override { return m_job.sources.at(source).length; }

    std::string readAll(size_t source) override
    {
        const SourceRef &ref = m_job.sources.at(source);
        // Checked before the cast: a length of -1 would turn into an enormous size_t.
        if (ref.length < 0)
            throw EngineFailure("invalid source length");
        std::string out;
        out.resize(size_t(ref.length));
        readRange(m_lane, m_job, ref, 0, ref.length, out.data());
        return out;
    }

    std::shared_ptr<EngineSourceReader> keptSource(size_t source) override
    {
        const SourceRef &ref = m_job.sources.at(source);
        if (ref.length < 0)
            throw EngineFailure("invalid source length");
        {
            // Locked because lane_channel_release changes the set from a host thread.
            std::lock_guard lock(m_lane.mutex);
            if (!m_lane.kept.count(ref.buffer))
                return nullptr;
        }
        return std::make_shared<KeptSourceReader>(m_lane, ref);
    }

    size_t sinkCount() const override { return m_job.sinks.size(); }

    void write(size_t sink, const char *data, size_t length) override
    {
        SinkRef &ref = m_job.sinks.at(sink);
        if (length > 0 && !ref.buffer)
            throw EngineFailure("channel not prepared");
        while (length > 0) {
            // At least 1, since a full buffer is sent at once and starts again from 0. With 10
            // bytes of room and 25 to write, the first pass copies 10 and sends the chunk, the
            // second leaves 15 in the buffer.
            const size_t n = std::min(size_t(L::kWriteDataCapacity) - ref.filled, length);
            std::memcpy(static_cast<char *>(ref.buffer) + L::kWriteData + ref.filled, data, n);
            ref.filled += n;
            data += n;
            length -= n;
            if (ref.filled == size_t(L::kWriteDataCapacity))
                sendChunk(ref);
        }
    }

    void flush(size_t sink) override
    {
        SinkRef &ref = m_job.sinks.at(sink);
        if (ref.filled > 0)
            sendChunk(ref);
    }

    // Leaves a sink's last bytes in its buffer for the host to take with the
    // reply: the lane goes on to its next job instead of waiting for the
    // host to take them.
    void leaveWithReply(size_t sink)
    {
        SinkRef &ref = m_job.sinks.at(sink);
        if (ref.filled == 0)
            return;
        writeField<int64_t>(ref.buffer, L::kWriteChunkLength, int64_t(ref.filled));
        flagsOf(ref.buffer, L::kWriteFlags).fetch_or(L::kWriteLeftWithReply);
        ref.filled = 0;
    }

    void checkCancelled() const override
    {
        std::lock_guard lock(m_lane.mutex);
        if (m_job.cancelled || m_lane.killed)
            throw EngineCancelled();
    }

    EngineDocuments &documents() override { return *m_lane.documents; }

private:
    // Waits until the host has consumed the chunk, because the next write fills the same data area
    // from its start.
    void sendChunk(SinkRef &ref)
    {
        writeField<int64_t>(ref.buffer, L::kWriteChunkLength, int64_t(ref.filled));
        flagsOf(ref.buffer, L::kWriteFlags).fetch_and(~(L::kWriteConsumed | L::kFailed));
        ref.filled = 0;
        raiseAndWait(m_lane, m_job, ref.buffer, kWriteStateSlot, ref.callback);
        const uint32_t flags = flagsOf(ref.buffer, L::kWriteFlags).load();
        if ((flags & L::kFailed) || !(flags & L::kWriteConsumed))
            throw EngineFailure("sink write failed", PDF_ENGINE_CAUSE_SINK_FAILED);
    }

    EngineLane &m_lane;
    EngineJob &m_job;
};

// Turns every outcome into reply bytes, so no exception leaves the lane's thread, which would end
// the process.
std::vector<uint8_t> runJob(EngineLane &lane, EngineJob &job)
{
    try {
        LaneJobContext context(lane, job);
        const EngineRequest request = EngineRequest::decode(job.request.data(), job.request.size());
        EngineReply reply = runEngineOperation(request, context);
        std::vector<uint8_t> bytes = reply.successBytes();
        // Reached only on success and after the reply is encoded, so a failed or cancelled job
        // does not mark a partial chunk as left for the host.
        for (size_t i = 0; i < context.sinkCount(); ++i)
            context.leaveWithReply(i);
        return bytes;
    } catch (const EngineCancelled &) {
        return EngineReply::cancelledBytes();
    } catch (const EngineFailure &e) {
        return EngineReply::errorBytes(e.what(), e.cause());
    } catch (const std::exception &e) {
        return EngineReply::errorBytes(e.what());
    } catch (...) {
        return EngineReply::errorBytes("Engine error");
    }
}

void postReply(int64_t port, const std::vector<uint8_t> &bytes)
{
    // The message only borrows the bytes, which live until the caller's vector goes.
    PdfEngineMessage message{bytes.data(), bytes.size()};
    if (PdfEnginePostFn post = g_post.load())
        post(port, &message);
}

// Takes the lane by value: this reference keeps it alive once lane_kill has erased it from the
// map.
void runLane(std::shared_ptr<EngineLane> lane)
{
    for (;;) {
        std::unique_ptr<EngineJob> job;
        bool skip = false;
        {
            std::unique_lock lock(lane->mutex);
            lane->wake.wait(lock, [&] { return lane->killed || !lane->queue.empty(); });
            // An empty queue here means the lane was killed. Jobs still queued at a kill are taken
            // one by one first, each answered as cancelled.
            if (lane->queue.empty())
                break;
            job = std::move(lane->queue.front());
            lane->queue.pop_front();
            // Set in the same locked step as the pop, so lane_job_cancel finds the job either in
            // the queue or here, with no gap between.
            lane->current = job.get();
            skip = lane->killed || job->cancelled;
        }
        const auto reply = skip ? EngineReply::cancelledBytes() : runJob(*lane, *job);
        {
            std::lock_guard lock(lane->mutex);
            // Cleared before the job is freed at the end of this pass, so a late cancel does not
            // reach a dead job.
            lane->current = nullptr;
        }
        postReply(job->port, reply);
    }
    // The documents die with the thread that used them.
    lane->documents.reset();
}

} // namespace

extern "C" {

void store_post_callback(PdfEnginePostFn post)
{
    g_post.store(post);
}

int64_t lane_spawn(void)
{
    auto lane = std::make_shared<EngineLane>();
    {
        std::lock_guard lock(g_lanesMutex);
        // Ids start at 1 and are not reused, so a stale id cannot name a newer lane.
        lane->id = g_nextLaneId++;
        g_lanes[lane->id] = lane;
    }
    std::thread(runLane, lane).detach();
    return lane->id;
}

void lane_submit(int64_t laneId, int64_t jobId, const uint8_t *request, uint32_t requestLength, uint32_t sourceCount,
                 void **sourceBuffers, PdfEngineChannelFn *sourceCallbacks, const int64_t *sourceLengths,
                 const uint8_t *keepFlags, uint32_t sinkCount, void **sinkBuffers, PdfEngineChannelFn *sinkCallbacks,
                 int64_t replyPort)
{
    auto job = std::make_unique<EngineJob>();
    job->id = jobId;
    job->port = replyPort;
    // Copied, so the job does not depend on the caller's request bytes after this call returns.
    if (request && requestLength)
        job->request.assign(request, request + requestLength);
    const auto lane = findLane(laneId);
    for (uint32_t i = 0; i < sourceCount; ++i) {
        job->sources.push_back({sourceBuffers[i], sourceCallbacks[i], sourceLengths[i]});
        if (lane)
            bindChannel(sourceBuffers[i], kReadStateSlot, lane);
    }
    for (uint32_t i = 0; i < sinkCount; ++i) {
        job->sinks.push_back({sinkBuffers[i], sinkCallbacks[i], 0});
        if (lane)
            bindChannel(sinkBuffers[i], kWriteStateSlot, lane);
    }
    if (!lane) {
        // A lane that is gone still owes the job its one reply.
        postReply(replyPort, EngineReply::cancelledBytes());
        return;
    }
    std::lock_guard lock(lane->mutex);
    // A kill can come between findLane and this lock. The thread may then have emptied its queue
    // and ended, so a job pushed now would get no reply.
    if (lane->killed) {
        postReply(replyPort, EngineReply::cancelledBytes());
        return;
    }
    for (uint32_t i = 0; i < sourceCount; ++i) {
        if (keepFlags && keepFlags[i])
            lane->kept.insert(sourceBuffers[i]);
    }
    lane->queue.push_back(std::move(job));
    lane->wake.notify_all();
}

void lane_job_cancel(int64_t laneId, int64_t jobId)
{
    const auto lane = findLane(laneId);
    if (!lane)
        return;
    std::lock_guard lock(lane->mutex);
    if (lane->current && lane->current->id == jobId)
        lane->current->cancelled = true;
    // A cancelled job stays in the queue and gets its reply when its turn comes, which keeps
    // replies in submission order.
    for (auto &job : lane->queue) {
        if (job->id == jobId)
            job->cancelled = true;
    }
    lane->wake.notify_all();
}

// Erasing the lane first makes later submits answer cancelled straight away. The running job stops
// at its next check or channel wait; the call does not wait for that.
void lane_kill(int64_t laneId)
{
    std::shared_ptr<EngineLane> lane;
    {
        std::lock_guard lock(g_lanesMutex);
        auto it = g_lanes.find(laneId);
        if (it == g_lanes.end())
            return;
        lane = it->second;
        g_lanes.erase(it);
    }
    std::lock_guard lock(lane->mutex);
    lane->killed = true;
    lane->kept.clear();
    lane->wake.notify_all();
}

// Stops new readers from being made for the buffer; a KeptSourceReader that already exists still
// points to it.
void lane_channel_release(int64_t laneId, void *buffer)
{
    if (const auto lane = findLane(laneId)) {
        std::lock_guard lock(lane->mutex);
        lane->kept.erase(buffer);
    }
}

void channel_init_read(void *buffer)
{
    initChannel(buffer, kReadStateSlot);
}

void channel_init_write(void *buffer)
{
    initChannel(buffer, kWriteStateSlot);
}

void channel_destroy_read(void *buffer)
{
    destroyChannel(buffer, kReadStateSlot);
}

void channel_destroy_write(void *buffer)
{
    destroyChannel(buffer, kWriteStateSlot);
}

void channel_signal_read(void *buffer)
{
    signalChannel(buffer, kReadStateSlot);
}

void channel_signal_write(void *buffer)
{
    signalChannel(buffer, kWriteStateSlot);
}

} // extern "C"
