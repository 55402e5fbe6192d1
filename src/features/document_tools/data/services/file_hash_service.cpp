#include "features/document_tools/data/services/file_hash_service.h"

#include "core/utils/errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qint64 chunkSize = 4 * 1024 * 1024;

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
            throw StateError(QStringLiteral("Cannot start digest %1").arg(QString::fromLatin1(EVP_MD_get0_name(algorithm))));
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

class Crc32Digest final : public Digest
{
public:
    void update(const char *data, qint64 size) override
    {
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), z_size_t(size));
    }

    void finish(DigestCollector &collector) override
    {
        const char bytes[] = {char(m_crc >> 24), char(m_crc >> 16), char(m_crc >> 8), char(m_crc)};
        collector.add(QByteArray(bytes, sizeof bytes));
    }

private:
    uLong m_crc = crc32_z(0, nullptr, 0);
};

// The chunk all workers hash in one round, and whether the round ends the work.
struct Round
{
    const char *data = nullptr;
    qint64 size = 0;
    bool stop = false;
};

} // namespace

const FileHashService &FileHashService::instance()
{
    static const FileHashService service;
    return service;
}

std::optional<HashResult> FileHashService::calculateHashes(const QString &path, const std::atomic_bool *cancel,
                                                           const Progress &progress) const
{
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

    // Two buffers: the workers hash one while this thread reads the next.
    std::array<QByteArray, 2> buffers{QByteArray(chunkSize, Qt::Uninitialized),
                                      QByteArray(chunkSize, Qt::Uninitialized)};
    Round round;
    std::barrier sync(std::ptrdiff_t(digests.size() + 1));
    std::vector<std::jthread> workers;
    workers.reserve(digests.size());
    for (const auto &digest : digests) {
        workers.emplace_back([&round, &sync, digest = digest.get()] {
            for (;;) {
                sync.arrive_and_wait(); // round published
                if (round.stop)
                    return;
                digest->update(round.data, round.size);
                sync.arrive_and_wait(); // round hashed
            }
        });
    }
    auto stopWorkers = [&] {
        round.stop = true;
        sync.arrive_and_wait();
        workers.clear();
    };

    try {
        qint64 done = 0;
        int current = 0;
        qint64 size = file.read(buffers[current].data(), chunkSize);
        while (size > 0) {
            round.data = buffers[current].constData();
            round.size = size;
            sync.arrive_and_wait();
            const int next = 1 - current;
            const qint64 nextSize = file.read(buffers[next].data(), chunkSize);
            sync.arrive_and_wait();
            done += size;
            if (progress)
                progress(done, fileSize);
            if (cancel && cancel->load()) {
                stopWorkers();
                return std::nullopt;
            }
            size = nextSize;
            current = next;
        }
        if (size < 0)
            throw FileSystemError(file.errorString(), path);
    } catch (...) {
        stopWorkers();
        throw;
    }
    stopWorkers();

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
