#pragma once

#include "engine_wire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EngineDocuments;

// A source the host keeps after its job: later jobs of the lane read it in
// pieces, when a document needs them, instead of holding it whole.
class EngineSourceReader
{
public:
    virtual ~EngineSourceReader() = default;

    virtual int64_t length() const = 0;
    // Fills out with the bytes at [offset, offset + count), which must lie
    // inside the source; only inside a job of the lane, which a cancel or a
    // kill interrupts.
    virtual void readAt(int64_t offset, int64_t count, char *out) = 0;
};

// What an operation sees of its job: the sources and sinks of the request,
// reached through the shared channel buffers, and the lane's document store.
class EngineJobContext
{
public:
    virtual ~EngineJobContext() = default;

    virtual size_t sourceCount() const = 0;
    virtual int64_t sourceLength(size_t source) const = 0;
    // Reads the whole source through requests of the read buffer's size.
    virtual std::string readAll(size_t source) = 0;
    // The source as a reader for this and later jobs when the host keeps it
    // after this job; null otherwise.
    virtual std::shared_ptr<EngineSourceReader> keptSource(size_t source) = 0;
    virtual size_t sinkCount() const = 0;
    // Sends bytes to the sink in chunks of at most 64 KiB; the last partial
    // chunk goes out on flush.
    virtual void write(size_t sink, const char *data, size_t length) = 0;
    virtual void flush(size_t sink) = 0;
    virtual void checkCancelled() const = 0;
    virtual EngineDocuments &documents() = 0;
};

// Runs one request; throws EngineFailure or EngineCancelled.
EngineReply runEngineOperation(const EngineRequest &request, EngineJobContext &job);
