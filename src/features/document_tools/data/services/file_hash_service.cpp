// The five digests of a file at once: one thread per digest over a ring of
// shared 2 MiB chunks that one reader fills once (OpenSSL EVP; CRC-32 through
// libdeflate).

#include "features/document_tools/data/services/file_hash_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_read_budget.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <libdeflate.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 chunkSize = 2 * 1024 * 1024;
// Chunks in flight: how far the fastest digest may run ahead of the slowest.
constexpr int kSlots = 8;

// Holds the one value a digest delivers when it is closed.
class DigestCollector final
{
public:
    void add(QByteArray digest) { m_value = std::move(digest); }
    const QByteArray &value() const
    {
        if (!m_value)
            throw StateError(QStringLiteral("哈希计算未完成"));
        return *m_value;
    }

private:
    std::optional<QByteArray> m_value;
};

// One algorithm fed chunk by chunk.
class Digest
{
public:
    virtual ~Digest() = default;
    virtual void update(const char *data, qint64 size) = 0;
    virtual void finish(DigestCollector &collector) = 0;
};

class EvpDigest final : public Digest
{
public:
    explicit EvpDigest(const EVP_MD *algorithm)
        : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), algorithm, nullptr) != 1)
            throw StateError(
                QStringLiteral("Cannot start digest %1").arg(QString::fromLatin1(EVP_MD_get0_name(algorithm))));
    }

    void update(const char *data, qint64 size) override
    {
        m_ok = m_ok && EVP_DigestUpdate(m_context.get(), data, size_t(size)) == 1;
    }

    void finish(DigestCollector &collector) override
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (m_ok && EVP_DigestFinal_ex(m_context.get(), digest.data(), &length) == 1)
            collector.add(QByteArray(reinterpret_cast<const char *>(digest.data()), int(length)));
    }

private:
    struct Free
    {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
    bool m_ok = true;
};

// libdeflate folds with carry-less multiplication where the processor has
// it: about three times zlib's table-driven speed, the same register.
class Crc32Digest final : public Digest
{
public:
    void update(const char *data, qint64 size) override { m_crc = libdeflate_crc32(m_crc, data, size_t(size)); }

    void finish(DigestCollector &collector) override
    {
        const char bytes[] = {char(m_crc >> 24), char(m_crc >> 16), char(m_crc >> 8), char(m_crc)};
        collector.add(QByteArray(bytes, sizeof bytes));
    }

private:
    quint32 m_crc = 0;
};

// Chunks read once and shared read-only by every digest. Each digest walks
// the ring at its own pace; a slot is read again only when all five are done
// with it, so fast digests run ahead instead of waiting for the slowest one
// per chunk, and the reader only waits when the slowest is a whole ring behind.
class ChunkRing final
{
public:
    ChunkRing(int slots, qint64 chunkBytes, int consumers)
        : m_consumers(consumers)
    {
        m_slots.reserve(size_t(slots));
        for (int i = 0; i < slots; ++i)
            m_slots.push_back({QByteArray(chunkBytes, Qt::Uninitialized), 0, 0});
    }

    // Reader: the buffer for chunk number index once every digest released it.
    char *acquire(qint64 index)
    {
        std::unique_lock lock(m_mutex);
        Slot &slot = slotOf(index);
        m_free.wait(lock, [&] { return slot.pending == 0; });
        return slot.data.data();
    }
    // Reader: chunk number index holds size bytes now.
    void publish(qint64 index, qint64 size)
    {
        {
            std::lock_guard lock(m_mutex);
            Slot &slot = slotOf(index);
            slot.size = size;
            slot.pending = m_consumers;
            m_published = index + 1;
        }
        m_ready.notify_all();
    }
    // Reader: no chunk follows (end of file, cancel or error).
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }
    // Digest: chunk number index, or false when the ring closed before it.
    bool wait(qint64 index, const char **data, qint64 *size)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_published > index || m_closed; });
        if (m_published <= index)
            return false;
        const Slot &slot = slotOf(index);
        *data = slot.data.constData();
        *size = slot.size;
        return true;
    }
    void release(qint64 index)
    {
        bool freed = false;
        {
            std::lock_guard lock(m_mutex);
            freed = --slotOf(index).pending == 0;
        }
        if (freed)
            m_free.notify_one();
    }

private:
    struct Slot
    {
        QByteArray data;
        qint64 size;
        int pending; // digests that still have to hash it
    };
    Slot &slotOf(qint64 index) { return m_slots[size_t(index % qint64(m_slots.size()))]; }

    const int m_consumers;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_free;
    qint64 m_published = 0;
    bool m_closed = false;
};

} // namespace

const FileHashService &FileHashService::instance()
{
    static const FileHashService service;
    return service;
}

QCoro::Task<std::optional<HashResult>> FileHashService::hash(FileHashRequest request, CancelToken cancel) const
{
    auto work = runInBackground(
        [path = std::move(request.path), cancel = std::move(cancel)] { return calculateHashes(path, cancel); });
    std::optional<HashResult> result = co_await work;
    co_return result;
}

std::optional<HashResult> FileHashService::calculateHashes(const QString &path, const CancelToken &cancel,
                                                           const Progress &progress)
{
    // Streamed, so only a folder, a pipe or a device is refused.
    FileReadBudget::check(path, std::numeric_limits<qint64>::max());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileSystemError(file.errorString(), path);
    const qint64 fileSize = file.size();

    std::vector<std::unique_ptr<Digest>> digests;
    digests.push_back(std::make_unique<EvpDigest>(EVP_md5()));
    digests.push_back(std::make_unique<EvpDigest>(EVP_sha1()));
    digests.push_back(std::make_unique<EvpDigest>(EVP_sha256()));
    digests.push_back(std::make_unique<EvpDigest>(EVP_sha512()));
    digests.push_back(std::make_unique<Crc32Digest>());

    ChunkRing ring(kSlots, chunkSize, int(digests.size()));
    std::atomic_bool stop = false;
    std::vector<std::jthread> workers;
    workers.reserve(digests.size());
    for (const auto &digest : digests) {
        workers.emplace_back([&ring, &stop, digest = digest.get()] {
            const char *data = nullptr;
            qint64 size = 0;
            for (qint64 index = 0; ring.wait(index, &data, &size); ++index) {
                if (!stop.load(std::memory_order_relaxed))
                    digest->update(data, size);
                ring.release(index);
            }
        });
    }
    // Cancel and errors: the digests skip what is queued and end.
    auto stopWorkers = [&] {
        stop = true;
        ring.close();
        workers.clear();
    };

    try {
        qint64 done = 0;
        for (qint64 index = 0;; ++index) {
            char *buffer = ring.acquire(index);
            const qint64 size = file.read(buffer, chunkSize);
            if (size < 0)
                throw FileSystemError(file.errorString(), path);
            if (size == 0)
                break;
            ring.publish(index, size);
            done += size;
            if (progress)
                progress(done, fileSize);
            if (cancel.isCancelled()) {
                stopWorkers();
                return std::nullopt;
            }
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
    ring.close();
    workers.clear(); // joins: every digest has hashed every chunk

    std::array<DigestCollector, 5> collectors;
    for (size_t i = 0; i < digests.size(); ++i)
        digests[i]->finish(collectors[i]);

    HashResult result;
    result.md5 = QString::fromLatin1(collectors[0].value().toHex());
    result.sha1 = QString::fromLatin1(collectors[1].value().toHex());
    result.sha256 = QString::fromLatin1(collectors[2].value().toHex());
    result.sha512 = QString::fromLatin1(collectors[3].value().toHex());
    result.crc32 = QString::fromLatin1(collectors[4].value().toHex()).toUpper();
    result.fileSize = fileSize;
    return result;
}
