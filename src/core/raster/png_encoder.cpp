// PNG through libpng, deflated in parallel: libpng's stored output is cut
// into 2 MiB slices deflated on pool threads, about one per core in flight,
// and joined in order into 1 MiB IDATs; a waiter runs a slice nobody has
// started, so it never depends on a free pool thread.

#include "core/raster/raster_encoder.h"

#include "base/errors.h"
#include "core/raster/raster_transform.h"

#include "core/raster/raster_bands.h"

#include <QtCore/QList>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// Pictures from this many pixels deflate in parallel; smaller ones go through
// libpng in one stream.
constexpr qint64 kParallelFromPixels = qint64(1) << 20;
// Input bytes a deflate slice holds; each slice is primed with the 32 KiB
// before it, so matches reach across the seams as in one stream.
constexpr qsizetype kSliceBytes = 2 * 1024 * 1024;
constexpr qsizetype kWindow = 32 * 1024;
constexpr qsizetype kIdatBytes = 1024 * 1024;

void toBe32(quint32 value, char *out)
{
    out[0] = char(value >> 24);
    out[1] = char(value >> 16);
    out[2] = char(value >> 8);
    out[3] = char(value);
}

quint32 be32At(const char *at)
{
    const auto *p = reinterpret_cast<const uchar *>(at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void writeChunk(const ByteSink &sink, const char *type, const char *data, qsizetype size)
{
    char head[8];
    toBe32(quint32(size), head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), z_size_t(size));
    char tail[4];
    toBe32(quint32(crc), tail);
    sink(head, 8);
    sink(data, size);
    sink(tail, 4);
}

// The raw deflate data of one slice: ends on a byte boundary with a sync
// flush (the last one with the final block), so the slices concatenate into
// one valid stream. The same settings libpng uses for filtered rows. data
// holds the dictionary (the bytes before the slice) and then the slice.
bool deflateSlice(const uchar *data, qsizetype dictionary, qsizetype end, bool last, int level, QByteArray *out)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return false;
    if (dictionary > 0)
        deflateSetDictionary(&stream, data, uInt(dictionary));
    out->resize(qsizetype(deflateBound(&stream, uLong(end - dictionary))) + 16);
    stream.next_in = const_cast<Bytef *>(data + dictionary);
    stream.avail_in = uInt(end - dictionary);
    stream.next_out = reinterpret_cast<Bytef *>(out->data());
    stream.avail_out = uInt(out->size());
    const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && stream.avail_in == 0;
    out->resize(qsizetype(stream.total_out));
    out->squeeze();
    deflateEnd(&stream);
    return ok;
}

// One slice on its way through a pool thread, or through whoever waits for
// it first: a waiter never depends on a free pool thread.
class SliceJob final
{
public:
    SliceJob(qsizetype dictionary, int level)
        : m_dictionary(dictionary)
        , m_level(level)
    {
        m_input.reserve(size_t(dictionary + kSliceBytes));
    }

    std::vector<uchar> &input() { return m_input; }
    qsizetype dictionary() const { return m_dictionary; }
    void setLast() { m_last = true; }

    void runOnce()
    {
        if (m_claimed.exchange(true))
            return;
        m_ok = deflateSlice(m_input.data(), m_dictionary, qsizetype(m_input.size()), m_last, m_level, &m_output);
        m_input = {};
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
    }

    // The deflated slice, or none when zlib failed.
    std::optional<QByteArray> take()
    {
        runOnce();
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
        if (!m_ok)
            return std::nullopt;
        return std::move(m_output);
    }

private:
    std::vector<uchar> m_input;
    const qsizetype m_dictionary;
    const int m_level;
    bool m_last = false;
    std::atomic_bool m_claimed = false;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    bool m_ok = false;
    QByteArray m_output;
};

// libpng chooses the filters (its default heuristic) and writes every chunk
// at level 0; its stored IDAT data is unpacked as it comes and deflated again
// at the asked level in parallel slices, a bounded number in flight, and
// written out in order as 1 MiB IDATs. Chunks other than IDAT stay as written.
class IdatRecompressor final
{
public:
    IdatRecompressor(qsizetype filteredSize, int level, ByteSink sink)
        : m_filteredSize(filteredSize)
        , m_level(level)
        , m_sink(std::move(sink))
        , m_inFlight(std::max(2, QThread::idealThreadCount()))
    {
        if (inflateInit(&m_inflater) != Z_OK)
            throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
        m_adler = adler32_z(0, nullptr, 0);
    }

    // Slices still queued own their buffers: a pool thread may finish them later.
    ~IdatRecompressor() { inflateEnd(&m_inflater); }

    // What libpng writes, in pieces of any size.
    void write(const char *data, qsizetype size)
    {
        m_pending.append(data, size);
        qsizetype pos = 0;
        if (!m_signed) {
            if (m_pending.size() < 8)
                return;
            m_sink(m_pending.constData(), 8);
            m_signed = true;
            pos = 8;
        }
        while (m_pending.size() - pos >= 12) {
            const qsizetype length = qsizetype(be32At(m_pending.constData() + pos));
            if (m_pending.size() - pos - 12 < length)
                break;
            const char *chunk = m_pending.constData() + pos;
            if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
                m_idatSeen = true;
                unpack(chunk + 8, length);
            } else if (!m_idatSeen) {
                m_sink(chunk, length + 12);
            } else {
                m_tail.append(chunk, length + 12);
            }
            pos += length + 12;
        }
        m_pending.remove(0, pos);
    }

    // After libpng wrote its end: the last slice, the IDATs left and the tail.
    void finish()
    {
        if (!m_idatSeen || m_unpackedEnd != Z_STREAM_END || m_unpacked != m_filteredSize || !m_pending.isEmpty())
            throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
        while (!m_jobs.empty())
            emitOldest();
        char adler[4];
        toBe32(quint32(m_adler), adler);
        m_stream.append(adler, 4);
        for (qsizetype at = 0; at < m_stream.size(); at += kIdatBytes)
            writeChunk(m_sink, "IDAT", m_stream.constData() + at, std::min(kIdatBytes, m_stream.size() - at));
        m_stream.clear();
        m_sink(m_tail.constData(), m_tail.size());
    }

private:
    void unpack(const char *data, qsizetype size)
    {
        m_inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_inflater.avail_in = uInt(size);
        while (m_inflater.avail_in > 0 && m_unpackedEnd == Z_OK) {
            if (m_sliceStart == m_filteredSize) {
                // Past the rows only the stream's end (its Adler-32) may follow.
                uchar spare = 0;
                m_inflater.next_out = &spare;
                m_inflater.avail_out = 1;
                const int rc = inflate(&m_inflater, Z_NO_FLUSH);
                if (m_inflater.avail_out == 0 || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR))
                    throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
                if (rc == Z_STREAM_END)
                    m_unpackedEnd = Z_STREAM_END;
                if (rc != Z_OK)
                    break;
                continue;
            }
            if (!m_current)
                startSlice();
            std::vector<uchar> &input = m_current->input();
            const qsizetype sliceEnd = std::min(m_filteredSize - m_sliceStart, kSliceBytes);
            const qsizetype have = qsizetype(input.size()) - m_current->dictionary();
            const qsizetype room = sliceEnd - have;
            if (room <= 0)
                throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
            input.resize(input.size() + size_t(room));
            m_inflater.next_out = input.data() + m_current->dictionary() + have;
            m_inflater.avail_out = uInt(room);
            const int rc = inflate(&m_inflater, Z_NO_FLUSH);
            const qsizetype got = room - qsizetype(m_inflater.avail_out);
            input.resize(input.size() - size_t(m_inflater.avail_out));
            m_unpacked += got;
            if (rc == Z_STREAM_END)
                m_unpackedEnd = Z_STREAM_END;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
            if (have + got == sliceEnd)
                submitSlice();
            else if (rc == Z_BUF_ERROR)
                break;
        }
    }

    void startSlice()
    {
        const qsizetype dictionary = std::min(kWindow, m_sliceStart);
        m_current = std::make_shared<SliceJob>(dictionary, m_level);
        if (dictionary > 0)
            m_current->input().assign(m_window.end() - dictionary, m_window.end());
    }

    void submitSlice()
    {
        const std::vector<uchar> &input = m_current->input();
        const qsizetype dictionary = m_current->dictionary();
        const qsizetype size = qsizetype(input.size()) - dictionary;
        m_adler = adler32_z(m_adler, input.data() + dictionary, z_size_t(size));
        m_window.assign(input.end() - std::min(kWindow, qsizetype(input.size())), input.end());
        m_sliceStart += size;
        if (m_sliceStart == m_filteredSize)
            m_current->setLast();
        std::shared_ptr<SliceJob> job = std::move(m_current);
        m_jobs.push_back(job);
        QThreadPool::globalInstance()->start([job] { job->runOnce(); });
        while (qsizetype(m_jobs.size()) > m_inFlight)
            emitOldest();
    }

    void emitOldest()
    {
        std::optional<QByteArray> part = m_jobs.front()->take();
        m_jobs.pop_front();
        if (!part)
            throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
        if (!m_headerWritten) {
            // The header zlib writes for this level (FLEVEL in the top bits of FLG).
            const int flevel = m_level < 2 ? 0 : m_level < 6 ? 1 : m_level == 6 ? 2 : 3;
            const int cmf = 0x78;
            int flg = flevel << 6;
            flg += 31 - (cmf * 256 + flg) % 31;
            m_stream.append(char(cmf));
            m_stream.append(char(flg));
            m_headerWritten = true;
        }
        m_stream.append(*part);
        qsizetype at = 0;
        for (; m_stream.size() - at >= kIdatBytes; at += kIdatBytes)
            writeChunk(m_sink, "IDAT", m_stream.constData() + at, kIdatBytes);
        m_stream.remove(0, at);
    }

    const qsizetype m_filteredSize;
    const int m_level;
    ByteSink m_sink;
    const qsizetype m_inFlight;
    QByteArray m_pending; // libpng's bytes not yet a whole chunk
    bool m_signed = false;
    bool m_idatSeen = false;
    QByteArray m_tail; // the chunks after the IDATs (IEND)
    z_stream m_inflater{};
    int m_unpackedEnd = Z_OK;
    qsizetype m_unpacked = 0;
    qsizetype m_sliceStart = 0;  // where the current slice starts in the filtered rows
    std::vector<uchar> m_window; // the last 32 KiB before it
    std::shared_ptr<SliceJob> m_current;
    std::deque<std::shared_ptr<SliceJob>> m_jobs;
    uLong m_adler = 0;
    bool m_headerWritten = false;
    QByteArray m_stream; // the zlib stream not yet written as IDATs
};

} // namespace

struct PngRowEncoder::State
{
    ByteSink sink;
    std::optional<IdatRecompressor> recompressor;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QSize size;
    bool alpha = false;
    QByteArray iccProfile;
    int level = 0;
    int rows = 0;
    bool failed = false;
    // What stopped libpng: its own message, or an exception from our side of
    // its write callback (which must not unwind through C frames).
    char message[256] = {};
    std::exception_ptr failure;

    ~State() { png_destroy_write_struct(&png, &info); }

    void fail()
    {
        failed = true;
        if (failure)
            std::rethrow_exception(failure);
        throw StateError(QStringLiteral("PNG 编码失败: ") + QString::fromLocal8Bit(message));
    }
};

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *state = static_cast<PngRowEncoder::State *>(png_get_io_ptr(png));
    try {
        if (state->recompressor)
            state->recompressor->write(reinterpret_cast<const char *>(data), qsizetype(length));
        else
            state->sink(reinterpret_cast<const char *>(data), qsizetype(length));
    } catch (...) {
        state->failure = std::current_exception();
        png_error(png, "write");
    }
}

void pngFlush(png_structp) {}

[[noreturn]] void pngError(png_structp png, png_const_charp text)
{
    auto *state = static_cast<PngRowEncoder::State *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

} // namespace

namespace {

// Everything it reads after setjmp lives in the state, so a longjmp clobbers nothing.
void startPng(PngRowEncoder::State &state)
{
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!state.png)
        throw StateError(QStringLiteral("PNG 编码失败: ") + QStringLiteral("libpng"));
    state.info = png_create_info_struct(state.png);
    if (!state.info || setjmp(png_jmpbuf(state.png)))
        state.fail();
    png_set_write_fn(state.png, &state, pngWrite, pngFlush);
    png_set_compression_level(state.png, state.recompressor ? 0 : state.level);
    // A profile libpng finds odd is dropped with a warning, not a failure.
    png_set_benign_errors(state.png, 1);
    png_set_IHDR(state.png, state.info, png_uint_32(state.size.width()), png_uint_32(state.size.height()), 8,
                 state.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!state.iccProfile.isEmpty())
        png_set_iCCP(state.png, state.info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(state.iccProfile.constData()),
                     png_uint_32(state.iccProfile.size()));
    png_write_info(state.png, state.info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(state.png); // QRgb words are B, G, R, A in memory
    if (!state.alpha)
        png_set_filler(state.png, 0, PNG_FILLER_AFTER);
#else
    if (!state.alpha)
        png_set_filler(state.png, 0, PNG_FILLER_BEFORE);
    else
        png_set_swap_alpha(state.png);
#endif
}

} // namespace

PngRowEncoder::PngRowEncoder(QSize size, bool alpha, int level, const QByteArray &iccProfile, ByteSink sink)
    : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    state.sink = std::move(sink);
    state.size = size;
    state.alpha = alpha;
    state.iccProfile = iccProfile;
    state.level = std::clamp(level, 0, 9);
    const qsizetype filteredSize = qsizetype(size.height()) * (1 + qsizetype(size.width()) * (alpha ? 4 : 3));
    if (state.level > 0 && QThread::idealThreadCount() > 1
        && qint64(size.width()) * size.height() >= kParallelFromPixels)
        state.recompressor.emplace(filteredSize, state.level, state.sink);
    startPng(state);
}

PngRowEncoder::~PngRowEncoder() = default;

void PngRowEncoder::writeRow(const uchar *row)
{
    State &state = *m_state;
    if (state.failed || state.rows >= state.size.height())
        throw StateError(QStringLiteral("PNG 编码失败: ") + QStringLiteral("row"));
    if (setjmp(png_jmpbuf(state.png)))
        state.fail();
    png_write_row(state.png, row);
    ++state.rows;
}

void PngRowEncoder::finish()
{
    State &state = *m_state;
    if (state.failed || state.rows != state.size.height())
        throw StateError(QStringLiteral("PNG 编码失败: ") + QStringLiteral("row"));
    if (setjmp(png_jmpbuf(state.png)))
        state.fail();
    png_write_end(state.png, nullptr);
    if (state.recompressor)
        state.recompressor->finish();
}

void RasterEncoder::png(const QImage &image, int level, const QByteArray &iccProfile, const ByteSink &sink)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    const QImage source = RasterTransform::toCanonical(image);
    PngRowEncoder encoder(source.size(), source.format() == QImage::Format_ARGB32, level, iccProfile, sink);
    for (int y = 0; y < source.height(); ++y)
        encoder.writeRow(source.constScanLine(y));
    encoder.finish();
}

QByteArray RasterEncoder::png(const QImage &image, int level, const QByteArray &iccProfile)
{
    QByteArray bytes;
    png(image, level, iccProfile, [&bytes](const char *data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}
