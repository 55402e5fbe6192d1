/*
 * Cuts a stream of byte arrays of varying sizes into chunks of a fixed size, with a shorter last
 * chunk for what is left. The source is subscribed to only once a consumer listens. Arriving
 * arrays wait in a queue, and each arrival emits as many full chunks as it completes. The stopped
 * flag is set on error, end and cancel, and later source events are then ignored.
 */
#include "features/plugin_manager/presentation/analysis/chunk_transformer.h"

#include <deque>

namespace {

struct ChunkingState
{
    qsizetype chunkSize = 0;
    Stream<QByteArray> source;
    // Weak because the output holds this state through its callbacks; a strong pointer here would
    // close a cycle that keeps both alive.
    std::weak_ptr<StreamSource<QByteArray>> output;
    StreamSubscription subscription;
    std::deque<QByteArray> parts;
    qsizetype offset = 0; // bytes of parts.front() already emitted
    qsizetype collected = 0;
    bool stopped = false;

    // The first n collected bytes; a whole list that fits exactly goes out uncopied.
    QByteArray take(qsizetype n)
    {
        if (offset == 0 && parts.front().size() == n) {
            QByteArray whole = std::move(parts.front());
            parts.pop_front();
            collected -= n;
            return whole;
        }
        QByteArray chunk;
        chunk.reserve(n);
        // n must not exceed collected, or front() would run on an empty queue. With 3 and 5 bytes
        // queued, take(4) joins 3 and 1 and leaves offset at 1; the next take(4) copies the other
        // 4 and removes the array.
        while (chunk.size() < n) {
            QByteArray &front = parts.front();
            const qsizetype part = std::min(n - chunk.size(), front.size() - offset);
            chunk.append(front.constData() + offset, part);
            offset += part;
            if (offset == front.size()) {
                parts.pop_front();
                offset = 0;
            }
        }
        collected -= n;
        return chunk;
    }

    void stop()
    {
        stopped = true;
        subscription.cancel();
        parts.clear();
        collected = 0;
    }
};

} // namespace

Stream<QByteArray> ChunkTransformer::bind(Stream<QByteArray> source) const
{
    StreamController<QByteArray> controller(StreamKind::single);
    auto state = std::make_shared<ChunkingState>();
    state->chunkSize = m_chunkSize;
    state->source = std::move(source);
    state->output = controller.weakSource();
    // Before a consumer listens the output owns the state through these
    // callbacks; while one listens the source's listener owns both, so the
    // chain lives exactly as long as the source feeds it.
    controller.setOnListen([state] {
        std::shared_ptr<StreamSource<QByteArray>> out = state->output.lock();
        if (!out)
            return;
        state->subscription = state->source.subscribe(
            [state, out](const QByteArray &bytes) {
                if (state->stopped || bytes.isEmpty())
                    return;
                state->parts.push_back(bytes);
                state->collected += bytes.size();
                // stopped is tested again before each chunk, since add may lead the consumer to
                // cancel, which empties parts in the middle of the loop.
                while (!state->stopped && state->collected >= state->chunkSize)
                    out->add(state->take(state->chunkSize));
            },
            [state, out](std::exception_ptr error) {
                if (state->stopped)
                    return;
                // Bytes short of a full chunk are dropped here, so the consumer gets the error and
                // not a partial chunk.
                state->stop();
                out->addError(error);
                out->close();
            },
            [state, out] {
                if (state->stopped)
                    return;
                // Sets the flag without calling stop(), which would clear the bytes the last chunk
                // still needs. With a chunk size of 4 and 10 bytes in all, the last 2 are sent
                // here.
                state->stopped = true;
                if (state->collected > 0)
                    out->add(state->take(state->collected));
                out->close();
            });
    });
    controller.setOnCancel([state] { state->stop(); });
    return controller.stream();
}
