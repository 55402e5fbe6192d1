#include "engine_documents.h"
#include "engine_job.h"

namespace {

class DocumentStore final : public EngineDocuments
{
};

// Streams source 0 back out through sink 0; lets the host check both
// channel directions end to end.
EngineReply channelEcho(EngineJobContext &job)
{
    if (job.sourceCount() < 1 || job.sinkCount() < 1)
        throw EngineFailure("channelEcho needs one source and one sink");
    const std::string bytes = job.readAll(0);
    job.write(0, bytes.data(), bytes.size());
    job.flush(0);
    return EngineReply().add("length", int64_t(bytes.size()));
}

} // namespace

std::unique_ptr<EngineDocuments> createEngineDocuments()
{
    return std::make_unique<DocumentStore>();
}

EngineReply runEngineOperation(const EngineRequest &request, EngineJobContext &job)
{
    job.checkCancelled();
    const std::string &op = request.op();
    if (op == "channelEcho")
        return channelEcho(job);
    throw EngineFailure("unknown operation: " + op);
}
