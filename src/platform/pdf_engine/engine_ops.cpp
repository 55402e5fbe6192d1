#include "engine_ops.h"

#include <qpdf/QPDFExc.hh>

#include <string>

// The dispatch of a lane's requests to the operations (engine_ops.h).
namespace engine_ops {
namespace {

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

EngineReply runOperation(const EngineRequest &request, EngineJobContext &job)
{
    job.checkCancelled();
    const std::string &op = request.op();
    if (op == "open")
        return openDocument(request, job);
    if (op == "docDispose") {
        store(job).disposeDocument(request.integer("handleId"));
        return {};
    }
    if (op == "editorOpen")
        return openEditor(request, job);
    if (op == "editorMergeFrom")
        return mergeFrom(request, job);
    if (op == "editorExtractPages")
        return extractPages(request, job);
    if (op == "editorDetachPages")
        return detachPages(request, job);
    if (op == "partWrite")
        return writePart(request, job);
    if (op == "editorSave")
        return save(request, job);
    if (op == "editorDispose") {
        store(job).disposeEditor(request.integer("handleId"));
        return {};
    }
    if (op == "channelEcho")
        return channelEcho(job);
    throw EngineFailure("unknown operation: " + op);
}

// The cause qpdf gives a failure, so the host can tell a locked document
// from a damaged one.
PdfEngineCause causeOf(const QPDFExc &e)
{
    switch (e.getErrorCode()) {
    case qpdf_e_password:
        return PDF_ENGINE_CAUSE_PASSWORD;
    case qpdf_e_damaged_pdf:
    case qpdf_e_pages:
    case qpdf_e_object:
        return PDF_ENGINE_CAUSE_DAMAGED;
    default:
        return PDF_ENGINE_CAUSE_UNSPECIFIED;
    }
}

} // namespace
} // namespace engine_ops

EngineReply runEngineOperation(const EngineRequest &request, EngineJobContext &job)
{
    try {
        return engine_ops::runOperation(request, job);
    } catch (const QPDFExc &e) {
        throw EngineFailure(e.what(), engine_ops::causeOf(e));
    }
}
