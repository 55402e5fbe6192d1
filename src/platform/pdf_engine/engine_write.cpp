#include "engine_ops.h"

#include <qpdf/Pipeline.hh>

namespace engine_ops {
namespace {

// Hands QPDFWriter's output to sink 0 in 64 KiB chunks. The writer
// finishes its pipeline at the end of every stream it writes; sending the
// pending bytes there would cost a round trip to the host each time, so the
// last chunk goes out when the job ends.
class SinkPipeline final : public Pipeline
{
public:
    explicit SinkPipeline(EngineJobContext &job)
        : Pipeline("sink", nullptr)
        , m_job(job)
    {
    }

    void write(unsigned char const *data, size_t length) override
    {
        m_job.write(0, reinterpret_cast<const char *>(data), length);
    }

    void finish() override {}

private:
    EngineJobContext &m_job;
};

} // namespace

void writeTo(EngineJobContext &job, QPDFWriter &writer)
{
    if (job.sinkCount() < 1)
        throw EngineFailure("no sink");
    SinkPipeline pipeline(job);
    writer.setOutputPipeline(&pipeline);
    writer.write();
}

void configureEncryption(QPDFWriter &writer, QPDF &pdf, const EngineRequest &request)
{
    const int64_t mode = request.integerOr("encryptMode", 0);
    if (mode == 0) {
        writer.setPreserveEncryption(true);
        return;
    }
    const std::string user = request.text("encryptUserPw", "");
    const std::string owner = request.text("encryptOwnerPw", "");
    // Re-encrypting an encrypted source with an empty owner password would let
    // any reader lift its restrictions; its own encryption stays instead.
    if (owner.empty() && pdf.isEncrypted()) {
        writer.setPreserveEncryption(true);
        return;
    }
    const auto p = uint32_t(request.integerOr("encryptPermissions", -4));
    const bool print = p & 4, modify = p & 8, copy = p & 16, annotate = p & 32, fill = p & 256, accessibility = p & 512,
               assemble = p & 1024, highQuality = p & 2048;
    const qpdf_r3_print_e printMode = !print ? qpdf_r3p_none : highQuality ? qpdf_r3p_full : qpdf_r3p_low;
    switch (request.integerOr("encryptAlgo", 4)) {
    case 1:
        writer.setR2EncryptionParametersInsecure(user.c_str(), owner.c_str(), print, modify, copy, annotate);
        break;
    case 2:
        writer.setR3EncryptionParametersInsecure(user.c_str(), owner.c_str(), accessibility, copy, assemble, annotate,
                                                 fill, modify, printMode);
        break;
    case 3:
        writer.setR4EncryptionParametersInsecure(user.c_str(), owner.c_str(), accessibility, copy, assemble, annotate,
                                                 fill, modify, printMode, true, true);
        break;
    default:
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), accessibility, copy, assemble, annotate, fill,
                                         modify, printMode, true);
        break;
    }
}

EngineReply writePages(QPDF &out, EngineJobContext &job)
{
    job.checkCancelled();
    QPDFWriter writer(out);
    writer.setCompressStreams(true);
    writeTo(job, writer);
    return EngineReply().add("pageCount", int64_t(out.getAllPages().size()));
}

EngineReply save(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    QPDF &pdf = editor.base->pdf;
    QPDFWriter writer(pdf);
    writer.setCompressStreams(request.boolean("compress", true));
    configureEncryption(writer, pdf, request);
    writeTo(job, writer);
    return EngineReply().add("pageCount", int64_t(pdf.getAllPages().size()));
}

} // namespace engine_ops
