#pragma once

#include "core/async/stream.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

// Reads up to `length` bytes of a file at `offset`; runs on a worker. An empty
// block ends the file early; a failure throws.
using AttachmentBlockReader = std::function<QByteArray(qint64 offset, qint64 length)>;

// A reader over one file, opened on first use.
AttachmentBlockReader fileBlockReader(const QString &path);

// Bytes asked of the reader at a time.
inline constexpr qint64 kAttachmentReadBlockBytes = 1 << 20;

// The upload's frames: the metadata frame, then the first `size` bytes of the
// file in chunk frames. Nothing is read until the stream is listened to; a
// block is read only after the previous one was delivered, and cancelling the
// subscription stops the reads. A read error ends the stream with that error.
Stream<llmpb::UploadRunAttachmentRequest> attachmentUploadFrames(llmpb::UploadRunAttachmentRequest metadata,
                                                                 qint64 size, AttachmentBlockReader reader);
