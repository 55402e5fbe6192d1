/*
 * Runs jobs on one engine lane. A submit copies the request into native memory and gives each
 * source and sink a buffer with a callback; the engine calls back, a listener moves the data and
 * signals that the buffer is ready again. The reply arrives on the job's own port, takes any last
 * sink chunks along, and then settles the promise and frees the blocks. The lane and its reply
 * handlers share one state, so a killed or destroyed lane still cleans up when late replies come
 * in.
 */
#include "packages/pagewright/runtime/native/lane.h"

#include "core/log/log.h"
#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/ffi/native_callbacks.h"
#include "packages/pagewright/ffi/native_memory.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/ffi/receive_ports.h"
#include "packages/pagewright/runtime/native/channel_buffers.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "packages/pagewright/types/data_sink.h"
#include "packages/pagewright/types/data_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

using L = PdfChannelLayout;

const TaggedLogger kLaneLog(QStringLiteral("NativeLane"));

// Serves the engine's requests on one buffer. A request that is still being
// served when the job ends keeps the buffer alive: it is freed only when the
// last run is over, and a run that ends after the close touches nothing.
class ChannelListener final : public std::enable_shared_from_this<ChannelListener>
{
public:
    ChannelListener(std::shared_ptr<PdfEngineBindings> bindings, void *buffer, std::shared_ptr<DataSource> source,
                    std::shared_ptr<DataSink> sink)
        : m_bindings(std::move(bindings))
        , m_buffer(buffer)
        , m_source(std::move(source))
        , m_sink(std::move(sink))
    {
    }

    // Covers a listener dropped without an explicit destroy(); after one, the buffer is already
    // null and nothing is freed twice.
    ~ChannelListener() { destroy(); }

    // Picks one of three ways to serve: a source or a sink that works on any thread is served
    // directly in the engine's call, and everything else goes through a coroutine. The direct
    // callbacks capture the source or sink and the raw buffer but not the listener, so they
    // neither read m_closed nor count in m_running.
    static std::shared_ptr<ChannelListener> create(std::shared_ptr<PdfEngineBindings> bindings, void *buffer,
                                                   std::shared_ptr<DataSource> source, std::shared_ptr<DataSink> sink)
    {
        auto listener =
            std::make_shared<ChannelListener>(std::move(bindings), buffer, std::move(source), std::move(sink));
        if (listener->m_source && listener->m_source->readsOnAnyThread()) {
            // Served inside the engine's call on its own thread. The buffer
            // lives while the engine waits on it: the host frees a job's
            // buffers after its reply, a kept one after its release or once
            // no job of a killed lane is pending.
            listener->m_callback =
                NativeCallbacks::openDirect([bindings = listener->m_bindings, source = listener->m_source, buffer] {
                    serveReadNow(*bindings, *source, buffer);
                });
            return listener;
        }
        if (listener->m_sink && listener->m_sink->writesOnAnyThread()) {
            // As a direct source: the engine waits inside this call.
            listener->m_callback =
                NativeCallbacks::openDirect([bindings = listener->m_bindings, sink = listener->m_sink, buffer] {
                    serveWriteNow(*bindings, *sink, buffer);
                });
            return listener;
        }
        // The callback alone must not keep the listener alive. A request takes a strong reference
        // when it starts, and one that comes after the listener is gone does nothing.
        std::weak_ptr<ChannelListener> weak = listener;
        listener->m_callback = NativeCallbacks::open([weak] {
            if (auto self = weak.lock())
                serve(self);
        });
        return listener;
    }

    PdfEngineChannelFn function() const { return m_callback.function; }
    void *buffer() const { return m_buffer; }

    // A sink's last chunk, which the engine leaves in the buffer when its
    // job ends instead of raising it.
    bool hasChunkLeftWithReply() const
    {
        // The buffer is null once freed, so it is tested before the flags are read.
        return m_sink && m_buffer && (WriteChannelBuffer(m_buffer).flags() & L::kWriteLeftWithReply);
    }

    // Hands that chunk to the sink; false when the sink or the chunk failed.
    QCoro::Task<bool> deliverChunkLeftWithReply()
    {
        // Cleared first, so that the same chunk is not found and delivered a second time.
        WriteChannelBuffer(m_buffer).clearFlags(L::kWriteLeftWithReply);
        // The sink reads the buffer itself: it stays until the write ends.
        ++m_running;
        auto writing = writeChunk();
        // A destroy() during this wait only marks the listener closed, because the run is counted;
        // the freeWhenIdle() below then frees the buffer.
        const bool ok = co_await writing;
        --m_running;
        freeWhenIdle();
        co_return ok;
    }

    // Closes the callback and frees the buffer once no run is in flight.
    void destroy()
    {
        // New calls are cut off before the buffer can go. With no run counted the buffer is freed
        // right here; with one run still waiting on its source, that run frees it when it ends.
        NativeCallbacks::close(m_callback);
        m_callback = {};
        m_closed = true;
        freeWhenIdle();
    }

private:
    // Taking the shared pointer by value stores it in the coroutine frame, so the listener
    // outlives each suspension even if the job drops it meanwhile.
    static QCoro::Task<> serve(std::shared_ptr<ChannelListener> self)
    {
        // A closed listener may already have lost its buffer, so this comes before any access to
        // it.
        if (self->m_closed)
            co_return;
        ++self->m_running;
        auto serving = self->m_source ? self->serveRead() : self->serveWrite();
        co_await serving;
        --self->m_running;
        self->freeWhenIdle();
    }

    // Answers one read request. A negative count fails without asking the source, and a large one
    // is cut: if the area held 1000 bytes and the engine asked for 1500, the source would be asked
    // for 1000 and the response length would tell the engine what it got.
    QCoro::Task<> serveRead()
    {
        ReadChannelBuffer buffer(m_buffer);
        const qint64 offset = buffer.requestOffset();
        const qint64 count = buffer.requestCount();
        bool ok = count >= 0;
        qint64 delivered = 0;
        if (ok) {
            // Straight into the data area, which stays while this run is
            // counted; never past what was asked for, nor past the area.
            try {
                auto reading = m_source->readInto(offset, std::min(count, ReadChannelBuffer::responseCapacity()),
                                                  buffer.responseData());
                delivered = co_await reading;
            } catch (const std::exception &e) {
                kLaneLog.w(QStringLiteral("source read failed: %1").arg(QString::fromUtf8(e.what())), LogError(e));
                ok = false;
            }
        }
        // The job was closed during the read, so the engine gets neither flags nor a signal for
        // it.
        if (m_closed)
            co_return;
        if (ok) {
            // The length goes in before the flag, so whoever sees the delivered bit also finds the
            // length that belongs to it.
            buffer.setResponseLength(delivered);
            buffer.setFlags(L::kReadDelivered);
        } else {
            buffer.setFlags(L::kFailed);
        }
        signal(true);
    }

    // The same steps as serveRead() without suspension, on the engine's thread. It is static and
    // works only on its arguments, so it shares no listener state with the host's thread.
    static void serveReadNow(PdfEngineBindings &bindings, DataSource &source, void *block)
    {
        ReadChannelBuffer buffer(block);
        const qint64 count = buffer.requestCount();
        bool ok = count >= 0;
        qint64 delivered = 0;
        if (ok) {
            try {
                delivered = source.readIntoNow(buffer.requestOffset(),
                                               std::min(count, ReadChannelBuffer::responseCapacity()),
                                               buffer.responseData());
            } catch (const std::exception &e) {
                kLaneLog.w(QStringLiteral("source read failed: %1").arg(QString::fromUtf8(e.what())), LogError(e));
                ok = false;
            }
        }
        if (ok) {
            buffer.setResponseLength(delivered);
            buffer.setFlags(L::kReadDelivered);
        } else {
            buffer.setFlags(L::kFailed);
        }
        // Signalled after a failure too, since the engine is waiting for an answer either way.
        try {
            bindings.channelSignalRead(block);
        } catch (const std::exception &e) {
            kLaneLog.e(QStringLiteral("channel signal failed"), LogError(e));
        }
    }

    // The direct counterpart of serveWrite(). A chunk length outside the data area throws inside
    // the try block and so reaches the engine as a failed write, just like an error from the sink.
    static void serveWriteNow(PdfEngineBindings &bindings, DataSink &sink, void *block)
    {
        WriteChannelBuffer buffer(block);
        bool ok = true;
        try {
            const QByteArray chunk = buffer.viewChunkData(buffer.chunkLength());
            sink.writeNow(chunk.constData(), chunk.size());
        } catch (const std::exception &e) {
            kLaneLog.w(QStringLiteral("sink write failed: %1").arg(QString::fromUtf8(e.what())), LogError(e));
            ok = false;
        }
        buffer.setFlags(ok ? L::kWriteConsumed : L::kFailed);
        try {
            bindings.channelSignalWrite(block);
        } catch (const std::exception &e) {
            kLaneLog.e(QStringLiteral("channel signal failed"), LogError(e));
        }
    }

    // Answers the engine only if the listener is still open after the write; a write that outlasts
    // its job ends silently.
    QCoro::Task<> serveWrite()
    {
        auto writing = writeChunk();
        const bool ok = co_await writing;
        if (m_closed)
            co_return;
        WriteChannelBuffer(m_buffer).setFlags(ok ? L::kWriteConsumed : L::kFailed);
        signal(false);
    }

    // The buffer's chunk into the sink; false when the sink or the chunk failed.
    QCoro::Task<bool> writeChunk()
    {
        // Sets no flags and sends no signal, because its two callers report differently:
        // serveWrite() answers the engine, while deliverChunkLeftWithReply() passes the outcome on
        // to the job's reply.
        const WriteChannelBuffer buffer(m_buffer);
        try {
            // A view: the engine waits for this write before it reuses the buffer.
            QByteArray chunk = buffer.viewChunkData(buffer.chunkLength());
            auto writing = m_sink->write(std::move(chunk));
            co_await writing;
        } catch (const std::exception &e) {
            kLaneLog.w(QStringLiteral("sink write failed: %1").arg(QString::fromUtf8(e.what())), LogError(e));
            co_return false;
        }
        co_return true;
    }

    // A failed signal is only logged, so the caller still gets to lower m_running and free the
    // buffer.
    void signal(bool read)
    {
        try {
            if (read)
                m_bindings->channelSignalRead(m_buffer);
            else
                m_bindings->channelSignalWrite(m_buffer);
        } catch (const std::exception &e) {
            kLaneLog.e(QStringLiteral("channel signal failed"), LogError(e));
        }
    }

    // Called by destroy() and at the end of each counted run; whichever comes last finds the
    // listener closed and idle and does the work. The null test makes further calls harmless.
    void freeWhenIdle()
    {
        if (!m_closed || m_running > 0 || !m_buffer)
            return;
        // The engine's side of the channel is torn down while the memory still exists. An error
        // there is logged and the block is freed all the same.
        try {
            if (m_source)
                m_bindings->channelDestroyRead(m_buffer);
            else
                m_bindings->channelDestroyWrite(m_buffer);
        } catch (const std::exception &e) {
            kLaneLog.e(QStringLiteral("channel destroy failed"), LogError(e));
        }
        if (m_source)
            ReadChannelBuffer(m_buffer).free();
        else
            WriteChannelBuffer(m_buffer).free();
        m_buffer = nullptr;
    }

    std::shared_ptr<PdfEngineBindings> m_bindings;
    // Owned by this listener and null once freed.
    void *m_buffer;
    std::shared_ptr<DataSource> m_source;
    std::shared_ptr<DataSink> m_sink;
    NativeCallbacks::Callback m_callback;
    bool m_closed = false;
    // Coroutine runs that still use the buffer; requests served directly are not counted.
    int m_running = 0;
};

// The token a caller gets for a kept source. The lane compares it by identity, so only a token
// from its own set can release the channel.
class NativeHeldChannel final : public HeldChannel
{
public:
    explicit NativeHeldChannel(std::shared_ptr<ChannelListener> listener)
        : m_listener(std::move(listener))
    {
    }

    const std::shared_ptr<ChannelListener> &listener() const { return m_listener; }

private:
    std::shared_ptr<ChannelListener> m_listener;
};

// The native blocks of one submitted job.
struct JobBlocks
{
    void *request = nullptr;
    void **sourceBuffers = nullptr;
    PdfEngineChannelFn *sourceCallbacks = nullptr;
    int64_t *sourceLengths = nullptr;
    uint8_t *keepFlags = nullptr;
    void **sinkBuffers = nullptr;
    PdfEngineChannelFn *sinkCallbacks = nullptr;
    std::vector<std::shared_ptr<ChannelListener>> sources;
    std::vector<std::shared_ptr<ChannelListener>> sinks;
    // Source indices as the caller gave them; settle() checks their range.
    QSet<int> keep;
    // 0 while no port is open.
    qint64 port = 0;

    // Frees everything but the sources in `held`.
    void release(const QSet<int> &held)
    {
        // Each step leaves its fields empty, so a second release finds no port, listener or block
        // to free. This also lets it clean up a job that was only half built. With three sources
        // and `held` = {1}, listeners 0 and 2 are destroyed, and listener 1 lives on through its
        // held channel.
        if (port)
            ReceivePorts::close(port);
        port = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!held.contains(int(i)))
                sources[i]->destroy();
        }
        for (auto &sink : sinks)
            sink->destroy();
        sources.clear();
        sinks.clear();
        for (void *block : {request, static_cast<void *>(sourceBuffers), static_cast<void *>(sourceCallbacks),
                            static_cast<void *>(sourceLengths), static_cast<void *>(keepFlags),
                            static_cast<void *>(sinkBuffers), static_cast<void *>(sinkCallbacks)})
            nativeFree(block);
        request = nullptr;
        sourceBuffers = nullptr;
        sourceCallbacks = nullptr;
        sourceLengths = nullptr;
        keepFlags = nullptr;
        sinkBuffers = nullptr;
        sinkCallbacks = nullptr;
    }
};

// A job from its submit until its reply has been handled. The promise can be done earlier, when
// the lane is killed, but the blocks stay here because the engine may still use them.
struct PendingJob
{
    AsyncResult<LaneSubmitResult> promise;
    JobBlocks blocks;
    // The reply came and the sinks' last chunks are being handed over.
    bool delivering = false;
};

LaneSubmitResult cancelledResult()
{
    return {buildCancelledResponse(), {}};
}

} // namespace

// Owned jointly by the lane and the handlers of open ports. `pending` owns the blocks of
// unanswered jobs, `held` the sources that outlive theirs.
struct NativeLaneState
{
    std::shared_ptr<PdfEngineBindings> bindings;
    qint64 laneId = 0;
    std::map<qint64, PendingJob> pending;
    std::set<std::shared_ptr<NativeHeldChannel>> held;
    bool killed = false;

    // A job still running may be reading from a kept source, so both conditions must hold. If a
    // lane is killed with two jobs pending, the first reply frees nothing here and the second
    // frees all held channels; with none pending, kill() frees them at once.
    void afterKillFreeing()
    {
        if (!killed || !pending.empty())
            return;
        for (const auto &channel : held)
            channel->listener()->destroy();
        held.clear();
    }

    // The job stays pending while its sinks take their last chunks, so its
    // blocks stay the lane's and a kill still settles it at once.
    static void onReply(const std::shared_ptr<NativeLaneState> &state, qint64 jobId, const QByteArray &message)
    {
        // A reply for a job no longer known is dropped, and so is a second one that comes while
        // the first is handing over its chunks.
        auto it = state->pending.find(jobId);
        if (it == state->pending.end() || it->second.delivering)
            return;
        const auto &sinks = it->second.blocks.sinks;
        if (std::none_of(sinks.begin(), sinks.end(), [](const auto &sink) { return sink->hasChunkLeftWithReply(); })) {
            state->settle(jobId, message);
            return;
        }
        // Set before the coroutine starts, because it may run through without suspending and erase
        // the record; `it` must not be used after the call.
        it->second.delivering = true;
        deliverThenSettle(state, jobId, message, sinks);
    }

    // Takes its arguments by value, since the record they come from can be gone before it ends.
    // Sinks are served in order and the first failure stops the rest: if the second of three
    // fails, the third gets no last chunk and the caller receives an error reply in place of the
    // engine's.
    static QCoro::Task<> deliverThenSettle(std::shared_ptr<NativeLaneState> state, qint64 jobId, QByteArray message,
                                           std::vector<std::shared_ptr<ChannelListener>> sinks)
    {
        bool ok = true;
        for (const auto &sink : sinks) {
            if (!ok || !sink->hasChunkLeftWithReply())
                continue;
            auto delivering = sink->deliverChunkLeftWithReply();
            ok = co_await delivering;
        }
        // As the engine answers a job whose sink failed.
        state->settle(jobId,
                      ok ? message
                         : encodeErrorResponse(QStringLiteral("sink write failed"), PDF_ENGINE_CAUSE_SINK_FAILED));
    }

    // Ends a job: takes its record out, turns the kept sources into held channels, frees the rest
    // and only then resolves the promise. An id that is not pending is ignored.
    void settle(qint64 jobId, const QByteArray &message)
    {
        auto it = pending.find(jobId);
        if (it == pending.end())
            return;
        PendingJob job = std::move(it->second);
        pending.erase(it);

        LaneSubmitResult result{message, {}};
        QSet<int> madeHeld;
        // A promise that is already done was settled by a kill. Nobody would receive the channels
        // then, so none are made.
        if (!job.promise.isDone()) {
            for (int index : job.blocks.keep) {
                // Indices without a source are skipped: with two sources and keep = {0, 5}, only
                // source 0 is held.
                if (index < 0 || size_t(index) >= job.blocks.sources.size())
                    continue;
                auto channel = std::make_shared<NativeHeldChannel>(job.blocks.sources[size_t(index)]);
                held.insert(channel);
                result.held.insert(index, channel);
                madeHeld.insert(index);
            }
        }
        // Kept sources of a job that a kill settled are freed here with the rest.
        job.blocks.release(madeHeld);
        // Comes after the erase above, so this job no longer counts as pending when it was the
        // last one.
        afterKillFreeing();
        // Last, so that code woken by the result finds the job gone and its held channels
        // registered.
        job.promise.resolve(std::move(result));
    }
};

NativeLane::NativeLane(std::shared_ptr<PdfEngineBindings> bindings, qint64 laneId)
    : m_state(std::make_shared<NativeLaneState>())
{
    m_state->bindings = std::move(bindings);
    m_state->laneId = laneId;
}

// Pending jobs are answered as cancelled; their blocks stay in the shared state until the engine
// replies.
NativeLane::~NativeLane()
{
    kill();
}

qint64 NativeLane::laneId() const
{
    return m_state->laneId;
}

// Includes jobs that a kill has already settled but the engine has not yet answered.
int NativeLane::pendingCount() const
{
    return int(m_state->pending.size());
}

int NativeLane::heldCount() const
{
    return int(m_state->held.size());
}

// Reports failures through the returned promise instead of throwing. Job ids must be unique among
// the lane's pending jobs, as each id names one record.
AsyncResult<LaneSubmitResult> NativeLane::submit(LaneJob job)
{
    AsyncResult<LaneSubmitResult> promise;
    auto &state = *m_state;
    if (state.killed) {
        promise.resolve(cancelledResult());
        return promise;
    }
    for (const auto &channel : state.held) {
        if (void *buffer = channel->listener()->buffer())
            ReadChannelBuffer(buffer).clearFlags(L::kReadEngineMark);
    }

    const auto sourceCount = size_t(job.sources.size());
    const auto sinkCount = size_t(job.sinks.size());
    JobBlocks blocks;
    blocks.keep = job.keepSources;
    try {
        // The engine gets parallel arrays, one entry per channel. Eight bytes hold a 64-bit
        // pointer or an int64_t, so two sources take 16 bytes in each of the three wide arrays and
        // 2 bytes of keep flags.
        blocks.request = nativeAllocZeroed(size_t(job.request.size()));
        std::memcpy(blocks.request, job.request.constData(), size_t(job.request.size()));
        blocks.sourceBuffers = static_cast<void **>(nativeAllocZeroed(8 * sourceCount));
        blocks.sourceCallbacks = static_cast<PdfEngineChannelFn *>(nativeAllocZeroed(8 * sourceCount));
        blocks.sourceLengths = static_cast<int64_t *>(nativeAllocZeroed(8 * sourceCount));
        blocks.keepFlags = static_cast<uint8_t *>(nativeAllocZeroed(sourceCount));
        blocks.sinkBuffers = static_cast<void **>(nativeAllocZeroed(8 * sinkCount));
        blocks.sinkCallbacks = static_cast<PdfEngineChannelFn *>(nativeAllocZeroed(8 * sinkCount));

        for (size_t i = 0; i < sourceCount; ++i) {
            ReadChannelBuffer buffer = ReadChannelBuffer::allocate();
            auto listener = ChannelListener::create(state.bindings, buffer.block(), job.sources[qsizetype(i)], {});
            // Stored before the engine call below, so that if it throws, the release in the outer
            // catch also reaches this listener and its buffer.
            blocks.sources.push_back(listener);
            state.bindings->channelInitRead(buffer.block());
            blocks.sourceBuffers[i] = buffer.block();
            blocks.sourceCallbacks[i] = listener->function();
            blocks.sourceLengths[i] = job.sources[qsizetype(i)]->length();
            blocks.keepFlags[i] = job.keepSources.contains(int(i)) ? 1 : 0;
        }
        for (size_t i = 0; i < sinkCount; ++i) {
            WriteChannelBuffer buffer = WriteChannelBuffer::allocate();
            auto listener = ChannelListener::create(state.bindings, buffer.block(), {}, job.sinks[qsizetype(i)]);
            blocks.sinks.push_back(listener);
            state.bindings->channelInitWrite(buffer.block());
            blocks.sinkBuffers[i] = buffer.block();
            blocks.sinkCallbacks[i] = listener->function();
        }

        const qint64 jobId = job.jobId;
        // The handler keeps the state alive until the reply, wherever the lane is.
        blocks.port = ReceivePorts::open(
            [state = m_state, jobId](const QByteArray &message) { NativeLaneState::onReply(state, jobId, message); });
        const qint64 port = blocks.port;
        // The record must exist before laneSubmit(), or a quick reply would find no job and be
        // dropped.
        auto &record = state.pending[jobId];
        record.promise = promise;
        // Ownership moves to the record and `blocks` is left empty, so the outer catch cannot free
        // the same memory again.
        record.blocks = std::exchange(blocks, JobBlocks{});
        const JobBlocks &b = record.blocks;
        try {
            state.bindings->laneSubmit(state.laneId, jobId, static_cast<const uint8_t *>(b.request),
                                       uint32_t(job.request.size()), uint32_t(sourceCount), b.sourceBuffers,
                                       b.sourceCallbacks, b.sourceLengths, b.keepFlags, uint32_t(sinkCount),
                                       b.sinkBuffers, b.sinkCallbacks, port);
        } catch (...) {
            // The engine did not take the job, so no reply will free the record; it is removed
            // here, and the rethrow lets the outer catch reject the promise.
            auto it = state.pending.find(jobId);
            if (it != state.pending.end()) {
                it->second.blocks.release({});
                state.pending.erase(it);
            }
            throw;
        }
    } catch (...) {
        blocks.release({});
        promise.reject(std::current_exception());
    }
    return promise;
}

// Only passes the wish to the engine; the promise still waits for the job's reply. After a kill
// the jobs are already settled.
void NativeLane::cancelJob(qint64 jobId)
{
    if (m_state->killed)
        return;
    m_state->bindings->laneJobCancel(m_state->laneId, jobId);
}

void NativeLane::kill()
{
    auto &state = *m_state;
    if (state.killed)
        return;
    // Set before the promises are resolved, so a submit made from then on gets the cancelled reply
    // and adds nothing to the map walked below.
    state.killed = true;
    try {
        state.bindings->laneKill(state.laneId);
    } catch (const std::exception &e) {
        kLaneLog.e(QStringLiteral("lane kill failed"), LogError(e));
    }
    // Callers are answered now, even if laneKill() failed, but the records stay until their
    // replies arrive.
    for (auto &[id, job] : state.pending)
        job.promise.resolve(cancelledResult());
    state.afterKillFreeing();
}

// After a kill the held channels belong to afterKillFreeing(). A channel of another lane, or one
// released before, is not in the set and is ignored.
void NativeLane::releaseHeld(const std::shared_ptr<HeldChannel> &channel)
{
    auto &state = *m_state;
    if (state.killed)
        return;
    auto native = std::dynamic_pointer_cast<NativeHeldChannel>(channel);
    if (!native || !state.held.erase(native))
        return;
    // The engine lets go of the buffer first, and destroy() frees it afterwards.
    try {
        state.bindings->laneChannelRelease(state.laneId, native->listener()->buffer());
    } catch (const std::exception &e) {
        kLaneLog.e(QStringLiteral("channel release failed"), LogError(e));
    }
    native->listener()->destroy();
}
