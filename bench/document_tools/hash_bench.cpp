// Times the five file digests at once against each single openssl dgst on the
// same file (warm page cache) and against the four dgst processes side by
// side, runs alternating, each in its own process.
// Usage: hash_bench [file|- [runs]]   (without a file, a 1 GiB file is made in the temp folder)
// OPENSSL_ia32cap=":~0x20000000" in the environment hides the SHA
// instructions from both sides, as on a processor without them.

#include "features/document_tools/data/services/file_hash_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"

namespace {

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

void readOnce(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}

int hashInChild(const QString &path)
{
    const auto result = FileHashService::instance().calculateHashes(path);
    if (!result)
        return 1;
    std::printf("%s %s %s %s %s\n", qPrintable(result->md5), qPrintable(result->sha1), qPrintable(result->sha256),
                qPrintable(result->sha512), qPrintable(result->crc32));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--ours") == 0)
        return hashInChild(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (path.isEmpty() || path == QLatin1String("-")) {
        path = dir.filePath(QStringLiteral("hash_bench.bin"));
        if (!makeFile(path, qint64(1) << 30)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    readOnce(path);
    std::printf("file: %s, %lld bytes; %d alternating runs, medians; ideal thread count %d\n", qPrintable(path),
                qlonglong(QFileInfo(path).size()), runs, QThread::idealThreadCount());

    // The peer is the slowest single digest of openssl dgst on the same file.
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList ours{self, "--ours", path};
    BenchSupport::printComparisonHeader("dgst ms");
    const char *const algorithms[] = {"-md5", "-sha1", "-sha256", "-sha512"};
    BenchSupport::Comparison slowest;
    QString slowestName;
    // HASH_BENCH_BEFORE names an older build of this bench, compared in the same run.
    const QString before = qEnvironmentVariable("HASH_BENCH_BEFORE");
    for (const char *algorithm : algorithms) {
        const QStringList peer{"openssl", "dgst", algorithm, path};
        BenchSupport::Comparison c;
        if (!before.isEmpty()) {
            const auto [old, now] = BenchSupport::compareWithBefore({before, "--ours", path}, ours, peer, runs);
            BenchSupport::printComparison(qPrintable(QStringLiteral("before vs ") + QLatin1String(algorithm + 1)), old);
            c = now;
        } else {
            c = BenchSupport::compare(ours, peer, runs);
        }
        BenchSupport::printComparison(qPrintable(QStringLiteral("all five vs ") + QLatin1String(algorithm + 1)), c);
        if (c.peerMs > slowest.peerMs) {
            slowest = c;
            slowestName = QLatin1String(algorithm + 1);
        }
    }
    std::printf("slowest single digest: %s; ours / it: %.2f (target <= 1.2)\n", qPrintable(slowestName),
                slowest.timeRatio());

    // The four digests a user would start at once: one shell, four dgst processes.
    QString four;
    for (const char *algorithm : algorithms)
        four += QStringLiteral("openssl dgst %1 '%2' & ").arg(QLatin1String(algorithm), path);
    const QStringList parallel{"/bin/sh", "-c", four + QStringLiteral("wait")};
    if (!before.isEmpty()) {
        const auto [old, now] = BenchSupport::compareWithBefore({before, "--ours", path}, ours, parallel, runs);
        BenchSupport::printComparison("before vs four dgst", old);
        BenchSupport::printComparison("all five vs four dgst", now, "<= 1.0");
    } else {
        BenchSupport::printComparison("all five vs four dgst", BenchSupport::compare(ours, parallel, runs), "<= 1.0");
    }
    return 0;
}
