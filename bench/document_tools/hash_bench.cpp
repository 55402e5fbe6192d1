// Times the five file digests against the system's md5sum, sha1sum, sha256sum
// and sha512sum on the same file (warm page cache).
// Usage: hash_bench [file]   (without a file, a 1 GiB file is made in the temp folder)

#include "features/document_tools/data/services/file_hash_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>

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

double runTool(const QString &tool, const QString &path, QString *digest)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(tool, {path});
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *digest = QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("hash_bench.bin"));
        if (!makeFile(path, qint64(1) << 30)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    readOnce(path);

    QElapsedTimer timer;
    timer.start();
    const auto result = FileHashService::instance().calculateHashes(path);
    const double ours = timer.nsecsElapsed() / 1e9;
    if (!result)
        return 1;

    const struct
    {
        const char *tool;
        QString expected;
    } tools[] = {{"md5sum", result->md5}, {"sha1sum", result->sha1}, {"sha256sum", result->sha256},
                 {"sha512sum", result->sha512}};
    double sequence = 0;
    double sha512 = 0;
    std::printf("file: %s, %lld bytes\n", qPrintable(path), static_cast<long long>(result->fileSize));
    for (const auto &entry : tools) {
        QString digest;
        const double seconds = runTool(QString::fromLatin1(entry.tool), path, &digest);
        sequence += seconds;
        sha512 = seconds;
        std::printf("%-10s %7.3f s %s\n", entry.tool, seconds, digest == entry.expected ? "same digest" : "DIGEST DIFFERS");
    }
    std::printf("%-10s %7.3f s\n", "4 in turn", sequence);
    std::printf("%-10s %7.3f s (MD5, SHA-1, SHA-256, SHA-512, CRC32 %s)\n", "ours", ours, qPrintable(result->crc32));
    std::printf("ours / 4 in turn: %.2f (target <= 0.5)\n", ours / sequence);
    std::printf("ours / sha512sum: %.2f (target <= 1.3)\n", ours / sha512);
    return 0;
}
