#include "engine_ops.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

namespace engine_ops {
namespace {

// 1 rc4_40, 2 rc4_128, 3 aes128, 4 aes256; 0 when not encrypted.
int64_t encryptionAlgorithm(QPDF &pdf)
{
    int R = 0, P = 0, V = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
    if (!pdf.isEncrypted(R, P, V, stream, string, file))
        return 0;
    if (stream == QPDF::e_aesv3 || string == QPDF::e_aesv3)
        return 4;
    if (stream == QPDF::e_aes || string == QPDF::e_aes)
        return 3;
    return R <= 2 ? 1 : 2;
}

// Bits 0..7: print, print high quality, modify, copy, annotate, fill forms,
// extract for accessibility, assemble.
int64_t permissionBits(QPDF &pdf)
{
    const bool allowed[] = {pdf.allowPrintLowRes(),   pdf.allowPrintHighRes(),     pdf.allowModifyOther(),
                            pdf.allowExtractAll(),    pdf.allowModifyAnnotation(), pdf.allowModifyForm(),
                            pdf.allowAccessibility(), pdf.allowModifyAssembly()};
    int64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= allowed[i] ? (int64_t(1) << i) : 0;
    return bits;
}

EngineReply describe(int64_t handle, ParsedSource &source, EngineJobContext &job)
{
    QPDF &pdf = source.pdf;
    EngineReply reply;
    reply.add("handleId", handle);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    reply.add("pageCount", int64_t(pages.size()));
    reply.add("leftOut", source.tree.leftOut);
    reply.add("version", pdf.getPDFVersion());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        // clang-format off
        const std::pair<const char *, const char *> keys[] = {
            {"/Title", "title"},       {"/Author", "author"},   {"/Subject", "subject"},
            {"/Keywords", "keywords"}, {"/Producer", "producer"}, {"/Creator", "creator"},
            {"/CreationDate", "creationDate"}};
        // clang-format on
        for (const auto &[pdfKey, key] : keys) {
            QPDFObjectHandle value = info.getKey(pdfKey);
            if (value.isString())
                reply.add(key, value.getUTF8Value());
        }
    }
    const bool encrypted = pdf.isEncrypted();
    reply.add("isEncrypted", encrypted);
    reply.add("requiresPassword", false);
    QPDFObjectHandle markInfo = pdf.getRoot().getKey("/MarkInfo");
    const bool tagged = markInfo.isDictionary() && markInfo.getKey("/Marked").isBool()
                        && markInfo.getKey("/Marked").getBoolValue();
    reply.add("isTagged", tagged);
    if (encrypted) {
        reply.add("encryptionAlgorithm", encryptionAlgorithm(pdf));
        reply.add("permissionBits", permissionBits(pdf));
    }
    std::vector<EngineReply> records;
    records.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        job.checkCancelled();
        const QPDFObjectHandle::Rectangle box = pages[i].getMediaBox(true).getArrayAsRectangle();
        EngineReply record;
        record.add("index", int64_t(i));
        record.add("width", box.urx - box.llx);
        record.add("height", box.ury - box.lly);
        QPDFObjectHandle rotate = pages[i].getAttribute("/Rotate", false);
        record.add("rotation", rotate.isInteger() ? int64_t(rotate.getIntValue()) : int64_t(0));
        records.push_back(std::move(record));
    }
    reply.addMaps("pages", records);
    return reply;
}

} // namespace

EngineReply openDocument(const EngineRequest &request, EngineJobContext &job)
{
    auto source = parseSource(job, request);
    const int64_t id = store(job).add(EngineDocument{source});
    return describe(id, *source, job);
}

// The editor's pages as qpdf lists them, its tree already read and, where
// damaged, written anew (readPageTree: a /Count too high or too low, kids
// that are no pages). Adding pages to it (a merge) flattens the tree, so the
// attributes pages inherit are pushed down now: what would fail in adding
// pages fails while this document opens, named as the input it is.
int64_t readAsListed(QPDF &pdf)
{
    const auto count = int64_t(pdf.getAllPages().size());
    if (count > 0)
        pdf.pushInheritedAttributesToPage();
    return count;
}

EngineReply openEditor(const EngineRequest &request, EngineJobContext &job)
{
    auto source = parseSource(job, request);
    const int64_t count = readAsListed(source->pdf);
    const int64_t id = store(job).add(EngineEditor{source, {}});
    return EngineReply().add("handleId", id).add("pageCount", count).add("leftOut", source->tree.leftOut);
}

} // namespace engine_ops
