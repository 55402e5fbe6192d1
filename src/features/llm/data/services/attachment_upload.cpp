/*
 * Streams a file upload as protobuf frames, reading blocks on a background worker as it goes.
 * Listening to the stream sends the metadata frame and starts a coroutine that reads, splits and
 * adds one block after another until the size is reached. The stream's handlers and that coroutine
 * share one state object, whose cancelled flag is how a cancelled subscription stops the loop.
 */
#include "features/llm/data/services/attachment_upload.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "protocol/llm/run_requests.h"

#include <QtCore/QFile>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <mutex>

namespace {

struct UploadState
{
    StreamController<llmpb::UploadRunAttachmentRequest> frames;
    AttachmentBlockReader reader;
    qint64 size = 0;
    bool cancelled = false;
};

QCoro::Task<> pumpBlocks(std::shared_ptr<UploadState> state)
{
    qint64 offset = 0;
    while (offset < state->size && !state->cancelled) {
        // The last block is cut to what remains: 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
        const qint64 length = std::min(kAttachmentReadBlockBytes, state->size - offset);
        QByteArray block;
        try {
            // The lambda captures copies, so the worker never touches the shared state.
            auto read = runInBackground([reader = state->reader, offset, length] { return reader(offset, length); });
            block = co_await read;
        } catch (...) {
            // A read that fails after cancellation is dropped, since the subscriber has already
            // left.
            if (!state->cancelled) {
                state->frames.addError(std::current_exception());
                state->frames.close();
            }
            co_return;
        }
        if (state->cancelled)
            co_return;
        // An empty block would never advance the offset; leaving the loop closes the stream
        // normally, with fewer bytes than size.
        if (block.isEmpty())
            break;
        // Advances by what was really read, so a short block is followed by a read from where it
        // ended.
        offset += block.size();
        for (llmpb::UploadRunAttachmentRequest &frame : buildUploadChunkFrames(block)) {
            if (state->cancelled)
                co_return;
            state->frames.add(std::move(frame));
        }
    }
    if (!state->cancelled)
        state->frames.close();
}

} // namespace

AttachmentBlockReader fileBlockReader(const QString &path)
{
    // Blocks are read one after the other, never two at once; the mutex only
    // publishes the file between the workers that take turns.
    struct OpenFile
    {
        std::mutex mutex;
        QFile file;
    };
    auto open = std::make_shared<OpenFile>();
    open->file.setFileName(path);
    return [open](qint64 offset, qint64 length) {
        std::lock_guard lock(open->mutex);
        // The file stays open for later blocks and closes when the last copy of the reader goes. A
        // failed open is tried again on the next call.
        if (!open->file.isOpen() && !open->file.open(QIODevice::ReadOnly))
            throw FileSystemError(open->file.errorString(), open->file.fileName());
        if (!open->file.seek(offset))
            throw FileSystemError(open->file.errorString(), open->file.fileName());
        QByteArray block = open->file.read(length);
        // An empty read means either the end of the file or a failure; only the error code tells
        // them apart.
        if (block.isEmpty() && open->file.error() != QFileDevice::NoError)
            throw FileSystemError(open->file.errorString(), open->file.fileName());
        return block;
    };
}

Stream<llmpb::UploadRunAttachmentRequest> attachmentUploadFrames(llmpb::UploadRunAttachmentRequest metadata,
                                                                 qint64 size, AttachmentBlockReader reader)
{
    auto state = std::make_shared<UploadState>();
    state->reader = std::move(reader);
    state->size = size;
    std::weak_ptr<UploadState> weak = state;
    // The state owns the controller, which owns this handler, so a strong pointer here would be a
    // cycle.
    state->frames.setOnCancel([weak] {
        if (auto s = weak.lock())
            s->cancelled = true;
    });
    // Held by the listen handler until the first listener takes it over, so
    // a stream nobody has listened to yet keeps its state.
    auto holder = std::make_shared<std::shared_ptr<UploadState>>(state);
    state->frames.setOnListen([holder, metadata = std::move(metadata)] {
        // Moving out empties the holder, which ends the cycle through the listen handler; a later
        // call finds null and returns.
        const std::shared_ptr<UploadState> s = std::move(*holder);
        if (!s)
            return;
        s->frames.add(metadata);
        // The task is not awaited: the coroutine runs on by itself, and its own shared_ptr
        // parameter keeps the state alive.
        pumpBlocks(s);
    });
    Stream<llmpb::UploadRunAttachmentRequest> stream = state->frames.stream();
    return stream;
}
