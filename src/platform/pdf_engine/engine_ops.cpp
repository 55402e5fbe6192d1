#include "engine_documents.h"
#include "engine_job.h"

#include <qpdf/Buffer.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// The blocks of the kept sources a lane reads, in one budget per lane
// thread however many sources its documents hold (a merge holds one per
// input): 4 blocks of 16 KiB, the least recently used one read over. A
// file is read on the lane's own thread, so a small block costs a pread,
// not a trip through the host; bigger blocks only held more (every kept
// source also touches as much of its read buffer as one block).
class LaneBlockCache final
{
public:
    static constexpr qpdf_offset_t kBlockSize = 16384;

    struct Block
    {
        uint64_t source = 0;
        qpdf_offset_t start = -1;
        std::string data;
        uint64_t used = 0;
    };

    // Documents live and die on their lane's thread.
    static LaneBlockCache &ofThisLane()
    {
        thread_local LaneBlockCache cache;
        return cache;
    }

    // The block of the source that starts at start, size bytes long.
    const Block &block(uint64_t source, qpdf_offset_t start, size_t size, EngineSourceReader &reader)
    {
        ++m_clock;
        Block *oldest = &m_blocks[0];
        for (Block &block : m_blocks) {
            if (block.source == source && block.start == start) {
                block.used = m_clock;
                return block;
            }
            if (block.used < oldest->used)
                oldest = &block;
        }
        oldest->start = -1;
        oldest->data.resize(size);
        reader.readAt(start, qpdf_offset_t(size), oldest->data.data());
        oldest->source = source;
        oldest->start = start;
        oldest->used = m_clock;
        return *oldest;
    }

    void forget(uint64_t source)
    {
        for (Block &block : m_blocks) {
            if (block.source == source) {
                block = Block{};
            }
        }
    }

private:
    std::array<Block, 4> m_blocks;
    uint64_t m_clock = 0;
};

// A kept source as qpdf's input: read in 16 KiB blocks when the parser or
// the writer needs them, through the lane's block cache, so the source is
// never held whole in the engine (qpdf reads stream data lazily, when a
// page's streams are written).
class KeptInputSource final : public InputSource
{
public:
    explicit KeptInputSource(std::shared_ptr<EngineSourceReader> reader)
        : m_reader(std::move(reader))
        , m_length(m_reader->length())
        , m_id(nextId())
    {
    }

    ~KeptInputSource() override { LaneBlockCache::ofThisLane().forget(m_id); }

    qpdf_offset_t findAndSkipNextEOL() override
    {
        if (m_position >= m_length) {
            last_offset = m_length;
            m_position = m_length;
            return m_length;
        }
        qpdf_offset_t result = m_length;
        while (m_position < m_length) {
            const char c = at(m_position);
            if (c == '\r' || c == '\n') {
                result = m_position;
                break;
            }
            ++m_position;
        }
        if (result == m_length)
            return m_length;
        ++m_position;
        while (m_position < m_length && (at(m_position) == '\r' || at(m_position) == '\n'))
            ++m_position;
        return result;
    }

    std::string const &getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }

    void seek(qpdf_offset_t offset, int whence) override
    {
        qpdf_offset_t to = offset;
        if (whence == SEEK_END)
            to = m_length + offset;
        else if (whence == SEEK_CUR)
            to = m_position + offset;
        if (to < 0)
            throw std::runtime_error(m_name + ": seek before beginning of buffer");
        m_position = to;
    }

    void rewind() override { m_position = 0; }

    size_t read(char *buffer, size_t length) override
    {
        if (m_position >= m_length) {
            last_offset = m_length;
            return 0;
        }
        last_offset = m_position;
        const auto count = size_t(std::min<qpdf_offset_t>(m_length - m_position, qpdf_offset_t(length)));
        size_t done = 0;
        while (done < count) {
            const LaneBlockCache::Block &block = blockAt(m_position);
            const qpdf_offset_t within = m_position - block.start;
            const size_t n = std::min(count - done, size_t(qpdf_offset_t(block.data.size()) - within));
            std::memcpy(buffer + done, block.data.data() + within, n);
            done += n;
            m_position += qpdf_offset_t(n);
        }
        return count;
    }

    void unreadCh(char) override
    {
        if (m_position > 0)
            --m_position;
    }

private:
    static uint64_t nextId()
    {
        static std::atomic<uint64_t> next{1};
        return next++;
    }

    char at(qpdf_offset_t offset)
    {
        const LaneBlockCache::Block &block = blockAt(offset);
        return block.data[size_t(offset - block.start)];
    }

    const LaneBlockCache::Block &blockAt(qpdf_offset_t offset)
    {
        const qpdf_offset_t start = offset / LaneBlockCache::kBlockSize * LaneBlockCache::kBlockSize;
        // The last block again: its slot may have gone to another source since.
        if (m_last && m_last->source == m_id && m_last->start == start)
            return *m_last;
        const auto size = size_t(std::min(LaneBlockCache::kBlockSize, m_length - start));
        m_last = &LaneBlockCache::ofThisLane().block(m_id, start, size, *m_reader);
        return *m_last;
    }

    std::shared_ptr<EngineSourceReader> m_reader;
    const qpdf_offset_t m_length;
    const uint64_t m_id;
    const std::string m_name = "source";
    qpdf_offset_t m_position = 0;
    const LaneBlockCache::Block *m_last = nullptr;
};

// A source with the QPDF that parses it: read whole into memory, or, when
// the host keeps it, read in pieces as needed. qpdf reads stream data
// lazily (a merged page's streams only when the output is written), so the
// bytes or the reader live as long as any document that uses them.
struct ParsedSource
{
    std::string bytes;
    QPDF pdf;
};

struct EngineDocument
{
    std::shared_ptr<ParsedSource> source;
};

struct EngineEditor
{
    std::shared_ptr<ParsedSource> base;
    std::vector<std::shared_ptr<ParsedSource>> merged;
};

// Pages an editor's lane took out of its document for any lane to write,
// so a split on several lanes parses its source once. A part is a document
// of its own whose streams hold their bytes: writing it never reads the
// source, which only the editor's lane may touch. A written part goes back
// to the editor's lane to be destroyed: its objects were allocated there,
// and freeing them on the writer's thread cost more than writing them.
// Parts never written go with their editor. Never destroyed: a part may
// outlive every lane.
class DetachedParts final
{
public:
    static DetachedParts &shared()
    {
        static auto *parts = new DetachedParts;
        return *parts;
    }

    // On the owner's lane, which first destroys its parts written since.
    int64_t add(const void *owner, std::unique_ptr<QPDF> pdf)
    {
        std::vector<std::unique_ptr<QPDF>> spent = takeWhere(owner, [](const Part &part) { return part.written; });
        std::lock_guard lock(m_mutex);
        const int64_t id = m_next++;
        m_parts[id] = Part{owner, std::move(pdf)};
        return id;
    }

    // On any lane, once per part.
    template <typename Fn>
    void write(int64_t id, const Fn &fn)
    {
        QPDF *pdf = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_parts.find(id);
            if (it == m_parts.end() || it->second.writing || it->second.written)
                throw EngineFailure("unknown part");
            it->second.writing = true;
            pdf = it->second.pdf.get();
        }
        std::unique_ptr<QPDF> orphan;
        const auto done = [&] {
            std::lock_guard lock(m_mutex);
            auto it = m_parts.find(id);
            it->second.writing = false;
            it->second.written = true;
            // The owner went while this was written: nobody else holds it.
            if (!it->second.owner) {
                orphan = std::move(it->second.pdf);
                m_parts.erase(it);
            }
        };
        try {
            fn(*pdf);
        } catch (...) {
            done();
            throw;
        }
        done();
    }

    // On the owner's lane, when it goes: a part being written is left to
    // its writer.
    void dropOwnedBy(const void *owner)
    {
        std::vector<std::unique_ptr<QPDF>> dropped = takeWhere(owner, [](const Part &part) { return !part.writing; });
        std::lock_guard lock(m_mutex);
        for (auto &[id, part] : m_parts) {
            if (part.owner == owner)
                part.owner = nullptr;
        }
    }

private:
    struct Part
    {
        const void *owner = nullptr;
        std::unique_ptr<QPDF> pdf;
        bool writing = false;
        bool written = false;
    };

    // The parts of owner that match, out of the list; destroyed by the caller
    // outside the lock.
    template <typename Pred>
    std::vector<std::unique_ptr<QPDF>> takeWhere(const void *owner, const Pred &matches)
    {
        std::vector<std::unique_ptr<QPDF>> taken;
        std::lock_guard lock(m_mutex);
        for (auto it = m_parts.begin(); it != m_parts.end();) {
            if (it->second.owner == owner && matches(it->second)) {
                taken.push_back(std::move(it->second.pdf));
                it = m_parts.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    std::mutex m_mutex;
    std::map<int64_t, Part> m_parts;
    int64_t m_next = 1;
};

class DocumentStore final : public EngineDocuments
{
public:
    ~DocumentStore() override
    {
        for (const auto &[id, editor] : m_editors)
            DetachedParts::shared().dropOwnedBy(editor.base.get());
    }

    int64_t add(EngineDocument doc)
    {
        const int64_t id = m_next++;
        m_documents[id] = std::move(doc);
        return id;
    }

    int64_t add(EngineEditor editor)
    {
        const int64_t id = m_next++;
        m_editors[id] = std::move(editor);
        return id;
    }

    void disposeDocument(int64_t id)
    {
        if (!m_documents.erase(id))
            throw EngineFailure("unknown document handle");
    }

    void disposeEditor(int64_t id)
    {
        auto it = m_editors.find(id);
        if (it == m_editors.end())
            throw EngineFailure("unknown editor handle");
        DetachedParts::shared().dropOwnedBy(it->second.base.get());
        m_editors.erase(it);
    }

    EngineEditor &editor(int64_t id)
    {
        auto it = m_editors.find(id);
        if (it == m_editors.end())
            throw EngineFailure("unknown editor handle");
        return it->second;
    }

private:
    std::map<int64_t, EngineDocument> m_documents;
    std::map<int64_t, EngineEditor> m_editors;
    int64_t m_next = 1;
};

DocumentStore &store(EngineJobContext &job)
{
    return static_cast<DocumentStore &>(job.documents());
}

std::shared_ptr<ParsedSource> parseSource(EngineJobContext &job, const EngineRequest &request)
{
    if (job.sourceCount() < 1)
        throw EngineFailure("no source");
    auto source = std::make_shared<ParsedSource>();
    const std::shared_ptr<EngineSourceReader> kept = job.keptSource(0);
    if (!kept)
        source->bytes = job.readAll(0);
    job.checkCancelled();
    source->pdf.setSuppressWarnings(true);
    const std::string password = request.text("password", "");
    const char *passwordText = password.empty() ? nullptr : password.c_str();
    if (kept)
        source->pdf.processInputSource(std::make_shared<KeptInputSource>(kept), passwordText);
    else
        source->pdf.processMemoryFile("source", source->bytes.data(), source->bytes.size(), passwordText);
    return source;
}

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

EngineReply describe(int64_t handle, QPDF &pdf, EngineJobContext &job)
{
    EngineReply reply;
    reply.add("handleId", handle);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    reply.add("pageCount", int64_t(pages.size()));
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

EngineReply openDocument(const EngineRequest &request, EngineJobContext &job)
{
    auto source = parseSource(job, request);
    const int64_t id = store(job).add(EngineDocument{source});
    return describe(id, source->pdf, job);
}

// The editor's page tree as qpdf lists its pages. Adding pages to it (a
// merge) flattens the tree and then checks the root's /Count against that
// list, which a damaged tree fails: a /Count too high or too low, kids that
// are no pages (which qpdf lists as pages). So the count is the list's,
// and the attributes pages inherit are pushed down now: what would fail in
// adding pages fails while this document opens, named as the input it is.
int64_t readAsListed(QPDF &pdf)
{
    const auto count = int64_t(pdf.getAllPages().size());
    if (count == 0)
        return count;
    pdf.pushInheritedAttributesToPage();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle listed = root.getKey("/Count");
    if (!listed.isInteger() || listed.getIntValue() != count)
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
    return count;
}

EngineReply openEditor(const EngineRequest &request, EngineJobContext &job)
{
    auto source = parseSource(job, request);
    const int64_t count = readAsListed(source->pdf);
    const int64_t id = store(job).add(EngineEditor{source, {}});
    return EngineReply().add("handleId", id).add("pageCount", count);
}

// Optional content (layers). Pages copied into another document keep their
// /OC marks, but what is hidden lives in the catalog's /OCProperties: without
// it every layer shows. It is carried with the pages, its groups copied
// through the same foreign copy as the pages, so they stay the ones the
// pages name.

// A foreign object into out: indirect ones through qpdf's copy, direct
// containers element by element (qpdf copies only indirect objects).
QPDFObjectHandle copyInto(QPDF &out, QPDFObjectHandle foreign)
{
    if (foreign.isIndirect())
        return out.copyForeignObject(foreign);
    if (foreign.isArray()) {
        QPDFObjectHandle array = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : foreign.getArrayAsVector())
            array.appendItem(copyInto(out, item));
        return array;
    }
    if (foreign.isDictionary()) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const auto &[key, value] : foreign.getDictAsMap())
            dict.replaceKey(key, copyInto(out, value));
        return dict;
    }
    return foreign.shallowCopy();
}

std::vector<QPDFObjectHandle> arrayItems(QPDFObjectHandle dict, const std::string &key)
{
    QPDFObjectHandle value = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
    return value.isArray() ? value.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

bool holds(const std::vector<QPDFObjectHandle> &items, QPDFObjectHandle item)
{
    return std::any_of(items.begin(), items.end(), [&](QPDFObjectHandle other) {
        return other.isIndirect() && item.isIndirect() && other.getObjGen() == item.getObjGen();
    });
}

// items with the groups of more that it does not hold yet.
QPDFObjectHandle joined(std::vector<QPDFObjectHandle> items, const std::vector<QPDFObjectHandle> &more)
{
    for (QPDFObjectHandle item : more)
        if (!holds(items, item))
            items.push_back(item);
    return QPDFObjectHandle::newArray(items);
}

bool baseStateOff(QPDFObjectHandle config)
{
    QPDFObjectHandle base = config.isDictionary() ? config.getKey("/BaseState") : QPDFObjectHandle::newNull();
    return base.isName() && base.getName() == "/OFF";
}

// The groups of config that start hidden (or shown) under its base state.
std::vector<QPDFObjectHandle> groupsIn(const std::vector<QPDFObjectHandle> &groups, QPDFObjectHandle config,
                                       bool hidden)
{
    const bool allOff = baseStateOff(config);
    const std::vector<QPDFObjectHandle> off = arrayItems(config, "/OFF");
    const std::vector<QPDFObjectHandle> on = arrayItems(config, "/ON");
    std::vector<QPDFObjectHandle> out;
    for (QPDFObjectHandle group : groups) {
        const bool isHidden = allOff ? !holds(on, group) : holds(off, group);
        if (isHidden == hidden)
            out.push_back(group);
    }
    return out;
}

// out's /OCProperties joined with those of source's catalog, already
// copied into out: every group, and a default configuration that hides
// what either hid. Alternate configurations stay out's own.
QPDFObjectHandle joinedOptionalContent(QPDFObjectHandle mine, QPDFObjectHandle theirs)
{
    const std::vector<QPDFObjectHandle> myGroups = arrayItems(mine, "/OCGs");
    const std::vector<QPDFObjectHandle> theirGroups = arrayItems(theirs, "/OCGs");
    QPDFObjectHandle myConfig = mine.getKey("/D");
    QPDFObjectHandle theirConfig = theirs.getKey("/D");
    QPDFObjectHandle config = myConfig.isDictionary() ? myConfig.shallowCopy() : QPDFObjectHandle::newDictionary();
    // Under a base state of OFF the groups shown are listed, else the hidden ones.
    if (baseStateOff(config))
        config.replaceKey("/ON", joined(arrayItems(config, "/ON"), groupsIn(theirGroups, theirConfig, false)));
    else
        config.replaceKey("/OFF", joined(arrayItems(config, "/OFF"), groupsIn(theirGroups, theirConfig, true)));
    for (const char *key : {"/Order", "/RBGroups", "/Locked", "/AS"}) {
        QPDFObjectHandle a = config.getKey(key),
                         b = theirConfig.isDictionary() ? theirConfig.getKey(key) : QPDFObjectHandle::newNull();
        if (a.isArray() && b.isArray())
            config.replaceKey(key, joined(a.getArrayAsVector(), b.getArrayAsVector()));
        else if (!a.isArray() && b.isArray() && (std::string(key) != "/Order" || myGroups.empty()))
            config.replaceKey(key, b);
    }
    QPDFObjectHandle result = mine.shallowCopy();
    result.replaceKey("/OCGs", joined(myGroups, theirGroups));
    result.replaceKey("/D", config);
    return result;
}

// Carries source's optional content into out's catalog, joined with any
// out has. A document whose layers cannot be read fails as a damaged one:
// its pages without them would show what it hides.
void carryOptionalContent(QPDF &out, QPDF &source)
{
    QPDFObjectHandle theirs = source.getRoot().getKey("/OCProperties");
    if (!theirs.isDictionary() || arrayItems(theirs, "/OCGs").empty())
        return;
    QPDFObjectHandle copied = copyInto(out, theirs);
    QPDFObjectHandle root = out.getRoot();
    QPDFObjectHandle mine = root.getKey("/OCProperties");
    root.replaceKey("/OCProperties", mine.isDictionary() ? joinedOptionalContent(mine, copied) : copied);
}

EngineReply mergeFrom(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    auto source = parseSource(job, request);
    QPDFPageDocumentHelper target(editor.base->pdf);
    for (auto &page : QPDFPageDocumentHelper(source->pdf).getAllPages()) {
        job.checkCancelled();
        target.addPage(page, false);
    }
    carryOptionalContent(editor.base->pdf, source->pdf);
    editor.merged.push_back(source);
    return EngineReply().add("pageCount", int64_t(editor.base->pdf.getAllPages().size()));
}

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

EngineReply writePages(QPDF &out, EngineJobContext &job)
{
    job.checkCancelled();
    QPDFWriter writer(out);
    writer.setCompressStreams(true);
    writeTo(job, writer);
    return EngineReply().add("pageCount", int64_t(out.getAllPages().size()));
}

EngineReply extractPages(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    const std::unique_ptr<QPDF> out = pagesOf(editor, request.integers("pages"), job);
    return writePages(*out, job);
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

namespace {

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

EngineReply runEngineOperation(const EngineRequest &request, EngineJobContext &job)
{
    try {
        return runOperation(request, job);
    } catch (const QPDFExc &e) {
        throw EngineFailure(e.what(), causeOf(e));
    }
}
