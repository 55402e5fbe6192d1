#include "engine_ops.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace engine_ops {
namespace {

// The editor's pages at indices in a new document, a page asked for again as
// a shallow copy of the first.
std::unique_ptr<QPDF> pagesOf(EngineEditor &editor, const std::vector<int64_t> &indices, EngineJobContext &job)
{
    const std::vector<QPDFObjectHandle> &pages = editor.base->pdf.getAllPages();
    auto out = std::make_unique<QPDF>();
    out->emptyPDF();
    QPDFPageDocumentHelper target(*out);
    std::map<int64_t, QPDFPageObjectHelper> copied;
    for (int64_t index : indices) {
        job.checkCancelled();
        if (index < 0 || index >= int64_t(pages.size()))
            throw EngineFailure("page index out of range: " + std::to_string(index));
        auto it = copied.find(index);
        if (it != copied.end()) {
            // A page already in the output goes in again as a shallow copy.
            target.addPage(it->second.shallowCopyPage(), false);
        } else {
            target.addPage(QPDFPageObjectHelper(pages[size_t(index)]), false);
            copied.emplace(index, QPDFPageObjectHelper(out->getAllPages().back()));
        }
    }
    carryOptionalContent(*out, editor.base->pdf);
    return out;
}

// A stream's encoded bytes held in memory, for a writer that may fail to
// decode them: it then writes them as they are, as qpdf does with a stream
// it reads from its file.
class EncodedBytes final : public QPDFObjectHandle::StreamDataProvider
{
public:
    explicit EncodedBytes(std::shared_ptr<Buffer> bytes)
        : StreamDataProvider(true)
        , m_bytes(std::move(bytes))
    {
    }

    bool provideStreamData(QPDFObjGen const &, Pipeline *pipeline, bool, bool willRetry) override
    {
        try {
            pipeline->write(m_bytes->getBuffer(), m_bytes->getSize());
            pipeline->finish();
        } catch (const std::exception &) {
            if (!willRetry)
                throw;
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<Buffer> m_bytes;
};

// Whether the writer may decode the stream to compress it again: a filter
// it can decode, but Flate alone, which it copies as it is.
bool writerDecodes(QPDFObjectHandle dict)
{
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName() && (filter.getName() == "/FlateDecode" || filter.getName() == "/Fl"))
        return false;
    std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector()
                                                             : std::vector<QPDFObjectHandle>{filter};
    static const std::array<const char *, 10> decoded = {"/FlateDecode",     "/Fl",  "/LZWDecode",      "/LZW",
                                                         "/ASCII85Decode",   "/A85", "/ASCIIHexDecode", "/AHx",
                                                         "/RunLengthDecode", "/RL"};
    return std::any_of(filters.begin(), filters.end(), [](QPDFObjectHandle name) {
        return name.isName() && std::any_of(decoded.begin(), decoded.end(), [&](const char *known) {
                   return name.getName() == known;
               });
    });
}

} // namespace

EngineReply extractPages(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    const std::unique_ptr<QPDF> out = pagesOf(editor, request.integers("pages"), job);
    return writePages(*out, job);
}

// The pages as a detached part. The source copies a stream's bytes into
// memory when it is first copied (immediate copy: at most the source's
// size, which a split on several lanes bounds), and every part holding the
// stream shares them, so writing a part reads nothing of the source. The
// writer throws on bytes in memory that do not decode, where it copies a
// stream of a file as it is; so a stream it decodes (few are: Flate alone
// is copied) gets bytes of its own that it may copy.
EngineReply detachPages(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    editor.base->pdf.setImmediateCopyFrom(true);
    std::unique_ptr<QPDF> out = pagesOf(editor, request.integers("pages"), job);
    for (QPDFObjectHandle object : out->getAllObjects()) {
        if (!object.isStream() || !writerDecodes(object.getDict()))
            continue;
        QPDFObjectHandle dict = object.getDict();
        object.replaceStreamData(std::make_shared<EncodedBytes>(object.getRawStreamData()), dict.getKey("/Filter"),
                                 dict.getKey("/DecodeParms"));
    }
    const int64_t id = DetachedParts::shared().add(editor.base.get(), std::move(out));
    return EngineReply().add("partId", id);
}

// Writes a detached part on any lane, once.
EngineReply writePart(const EngineRequest &request, EngineJobContext &job)
{
    EngineReply reply;
    DetachedParts::shared().write(request.integer("partId"), [&](QPDF &part) { reply = writePages(part, job); });
    return reply;
}

} // namespace engine_ops
