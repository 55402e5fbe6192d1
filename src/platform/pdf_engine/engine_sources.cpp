#include "engine_ops.h"

#include <qpdf/InputSource.hh>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace engine_ops {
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

} // namespace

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
    source->tree = readPageTree(source->pdf);
    return source;
}

} // namespace engine_ops

std::unique_ptr<EngineDocuments> createEngineDocuments()
{
    return std::make_unique<engine_ops::DocumentStore>();
}
