/*
 * Hashes files written into a temporary folder and compares the digests with fixed values, with
 * QCryptographicHash and with a CRC-32 computed here by other means. Inputs go to disk through
 * writeFile, and the returned path is handed either to the blocking calculateHashes or to hash,
 * whose task is waited for. The tests tell three outcomes apart: a filled optional is a finished
 * run, an empty one is a cancelled run, and a FileSystemError is a path that cannot be read as a
 * file. The files share one folder, so each test picks its own file name.
 */
#include "features/document_tools/data/services/file_hash_service.h"

#include "base/errors.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <array>

// Registers HashResult as a metatype, so that it can be a column type in matchedType_data.
Q_DECLARE_METATYPE(HashResult)

namespace {

// The reflected CRC-32 written out bit by bit, independent of zlib.
QString referenceCrc32(const QByteArray &data)
{
    std::array<quint32, 256> table{};
    // Entry n is what the byte n leaves after eight shifts, with the constant mixed in whenever a
    // 1 falls out. For n = 128 the first seven shifts only bring the bit down to 1, and the eighth
    // turns it into 0xEDB88320.
    for (quint32 n = 0; n < 256; ++n) {
        quint32 value = n;
        for (int k = 0; k < 8; ++k)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[n] = value;
    }
    // The register starts with all bits set and is inverted at the end, so empty data gives
    // 0xFFFFFFFF ^ 0xFFFFFFFF = 0, the 00000000 of the "empty" row.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    // Padding to eight digits keeps leading zeros, and the upper case is the form the service
    // gives its CRC in.
    return QStringLiteral("%1").arg(crc ^ 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper();
}

QString hex(const QByteArray &data, QCryptographicHash::Algorithm algorithm)
{
    // toHex writes lower case, so comparing with it also fixes the letter case of the service's
    // digests.
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

} // namespace

class TestFileHashService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void knownValues_data();
    void knownValues();
    void largeFileAcrossChunks();
    void cancel();
    void missingFile();
    void operationStopsOnACancelledToken();
    void matchedType_data();
    void matchedType();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

void TestFileHashService::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Returns the full path, or an empty string when the file cannot be opened or takes fewer bytes
// than given, which callers check before hashing. The QFile closes on return, so the content is
// flushed before the path is used.
QString TestFileHashService::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

void TestFileHashService::knownValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("crc32");
    // clang-format off
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e" << "00000000";
    // The nine digits are the customary check input for CRC variants, so CBF43926 also settles
    // which variant the service computes.
    QTest::newRow("check value") << QByteArray("123456789") << "25f9e794323b453885f5181f1b624d0b" << "CBF43926";
    // The MD5 starts with 0c: a digest printed without padding each byte to two digits would lose
    // that zero.
    QTest::newRow("leading zero") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661" << "E8B7BE43";
    // clang-format on
}

void TestFileHashService::knownValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, md5);
    QFETCH(QString, crc32);
    // The row's tag goes into the file name, so the rows do not overwrite each other's input.
    const QString path = writeFile(QStringLiteral("%1.bin").arg(QTest::currentDataTag()), content);
    QVERIFY(!path.isEmpty());
    const std::optional<HashResult> result = FileHashService::instance().calculateHashes(path);
    QVERIFY(result);
    QCOMPARE(result->md5, md5);
    QCOMPARE(result->crc32, crc32);
    QCOMPARE(result->sha1, hex(content, QCryptographicHash::Sha1));
    QCOMPARE(result->sha256, hex(content, QCryptographicHash::Sha256));
    QCOMPARE(result->sha512, hex(content, QCryptographicHash::Sha512));
    QCOMPARE(result->fileSize, content.size());
}

void TestFileHashService::largeFileAcrossChunks()
{
    // Several read chunks and a short last one.
    QByteArray content(9 * 1024 * 1024 + 12345, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // The count is in whole 32-bit words, so the fill stays inside the array: 9,449,529 bytes give
    // 2,362,382 words, which cover 9,449,528 bytes.
    generator.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    const QString path = writeFile(QStringLiteral("large.bin"), content);
    QVERIFY(!path.isEmpty());

    qint64 lastDone = 0;
    int reports = 0;
    // The empty token stands for a run nobody cancels. A failed check in the callback returns from
    // the callback alone; the hashing goes on and the test is still marked as failed.
    const auto result = FileHashService::calculateHashes(path, {}, [&](qint64 done, qint64 size) {
        // Strictly greater, starting from 0: a first report of zero bytes or a repeated count
        // would fail.
        QVERIFY(done > lastDone);
        QCOMPARE(size, content.size());
        lastDone = done;
        ++reports;
    });
    QVERIFY(result);
    QVERIFY(reports >= 3);
    // The last report must reach the full size, so a progress display driven by it ends at 100
    // percent.
    QCOMPARE(lastDone, content.size());
    QCOMPARE(result->md5, hex(content, QCryptographicHash::Md5));
    QCOMPARE(result->sha1, hex(content, QCryptographicHash::Sha1));
    QCOMPARE(result->sha256, hex(content, QCryptographicHash::Sha256));
    QCOMPARE(result->sha512, hex(content, QCryptographicHash::Sha512));
    QCOMPARE(result->crc32, referenceCrc32(content));
}

void TestFileHashService::cancel()
{
    const QString path = writeFile(QStringLiteral("cancel.bin"), QByteArray(9 * 1024 * 1024, 'x'));
    QVERIFY(!path.isEmpty());
    const CancelToken cancelled = CancelToken::create();
    int reports = 0;
    // Cancels from within the first report, while most of the 9 MiB is still unread.
    const auto result = FileHashService::calculateHashes(path, cancelled, [&](qint64, qint64) {
        ++reports;
        cancelled.cancel();
    });
    QVERIFY(!result);
    // A second report would mean that the token was not looked at between two chunks. The result
    // is empty as well, so digests of a part of the file never get out.
    QCOMPARE(reports, 1);
}

void TestFileHashService::missingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.bin"));
    try {
        FileHashService::instance().calculateHashes(path);
        // Reached only when the call did not throw, since a missing file must raise an error and
        // not return an empty optional, which would read as cancelled.
        QFAIL("no error");
    } catch (const FileSystemError &error) {
        QCOMPARE(error.path(), path);
        QVERIFY(!error.message().isEmpty());
    }
    try {
        // The folder exists, so this takes another way to fail than the missing file, yet must end
        // in the same error type.
        FileHashService::instance().calculateHashes(m_dir.path());
        QFAIL("a folder was hashed");
    } catch (const FileSystemError &) {
    }
}

void TestFileHashService::matchedType_data()
{
    // The digests are computed once here and shared by the rows. The CRC of this content,
    // CBF43926, contains letters, so changing its case really alters the input.
    const QString path = writeFile(QStringLiteral("verify.bin"), QByteArray("123456789"));
    const auto result = FileHashService::instance().calculateHashes(path);
    QVERIFY(result);
    QTest::addColumn<HashResult>("hashes");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // empty: no match
    // clang-format off
    QTest::newRow("sha256 upper with white space")
        << *result << QStringLiteral("  ") + result->sha256.toUpper() + QStringLiteral("\n\t") << "SHA-256";
    QTest::newRow("crc lower") << *result << result->crc32.toLower() << "CRC32";
    QTest::newRow("md5") << *result << result->md5 << "MD5";
    QTest::newRow("sha1") << *result << result->sha1 << "SHA-1";
    QTest::newRow("sha512") << *result << result->sha512 << "SHA-512";
    // White space is dropped at the ends only: a blank after the tenth digit makes the input match
    // nothing.
    QTest::newRow("inner space") << *result << result->sha256.left(10) + QStringLiteral(" ") + result->sha256.mid(10)
                                 << "";
    QTest::newRow("name in front") << *result << QStringLiteral("MD5:") + result->md5 << "";
    QTest::newRow("empty") << *result << "" << "";
    // clang-format on
}

void TestFileHashService::matchedType()
{
    QFETCH(HashResult, hashes);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const std::optional<QString> type = hashes.getMatchedType(input);
    // A null QString equals an empty one, so a missing type compares equal to the rows that expect
    // "".
    QCOMPARE(type.value_or(QString()), expected);
}

APP_TEST(TestFileHashService)
// The page's run: on a worker, and a token cancelled when the page closed
// gives nothing; a live token gives the blocking call's digests.
void TestFileHashService::operationStopsOnACancelledToken()
{
    const QString path = writeFile(QStringLiteral("operation.bin"), QByteArray(3 * 1024 * 1024, 'y'));
    QVERIFY(!path.isEmpty());
    const CancelToken closed = CancelToken::create();
    // Cancelled before the task is made, so the outcome does not depend on how fast the worker is.
    closed.cancel();
    QVERIFY(!waitForTask(FileHashService::instance().hash(FileHashRequest{path}, closed)));
    // Takes a fresh token, as the first one is already cancelled.
    const std::optional<HashResult> result =
        waitForTask(FileHashService::instance().hash(FileHashRequest{path}, CancelToken::create()));
    QVERIFY(result);
    QCOMPARE(*result, *FileHashService::calculateHashes(path));
}

#include "test_file_hash_service.moc"
