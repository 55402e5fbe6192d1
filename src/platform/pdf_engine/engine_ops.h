#pragma once

// The engine's operations by family, for the dispatch in engine_ops.cpp:
// engine_sources.cpp (sources and the lane's store), engine_open.cpp (open
// and facts), engine_merge.cpp (merge and the optional content pages
// carry), engine_pages.cpp (extraction, detached parts), engine_write.cpp
// (the writer and save). The only files that include qpdf.

#include "engine_documents.h"
#include "engine_job.h"
#include "page_tree_reading.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine_ops {

// A source with the QPDF that parses it: read whole into memory, or, when
// the host keeps it, read in pieces as needed. qpdf reads stream data
// lazily (a merged page's streams only when the output is written), so the
// bytes or the reader live as long as any document that uses them.
struct ParsedSource
{
    std::string bytes;
    QPDF pdf;
    // Its page tree as every operation reads it, mended when it is parsed.
    PageTreeReading tree;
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

DocumentStore &store(EngineJobContext &job);
// Source 0 of the job parsed, with the request's password, its page tree
// read (readPageTree).
std::shared_ptr<ParsedSource> parseSource(EngineJobContext &job, const EngineRequest &request);

EngineReply openDocument(const EngineRequest &request, EngineJobContext &job);
EngineReply openEditor(const EngineRequest &request, EngineJobContext &job);

// Carries source's optional content into out's catalog (see engine_merge.cpp).
void carryOptionalContent(QPDF &out, QPDF &source);
EngineReply mergeFrom(const EngineRequest &request, EngineJobContext &job);

EngineReply extractPages(const EngineRequest &request, EngineJobContext &job);
EngineReply detachPages(const EngineRequest &request, EngineJobContext &job);
EngineReply writePart(const EngineRequest &request, EngineJobContext &job);

// The writer's output into sink 0.
void writeTo(EngineJobContext &job, QPDFWriter &writer);
void configureEncryption(QPDFWriter &writer, QPDF &pdf, const EngineRequest &request);
// out written, compressed, into sink 0.
EngineReply writePages(QPDF &out, EngineJobContext &job);
EngineReply save(const EngineRequest &request, EngineJobContext &job);

} // namespace engine_ops
