/*
 * Checks the two readers of TextFileIo side by side on the same bytes: readUtf8 decodes and
 * refuses malformed input, readUtf8Unchecked hands back bytes. Each row gives the bytes, whether
 * they are valid and the text expected. Both readers must raise FileSystemError for a path that is
 * missing or is a folder.
 */
#include "core/file/text_file_io.h"

#include "base/errors.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class TestTextFileReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void missingAndFolder();
};

void TestTextFileReader::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("a\r\nb\n") << true << QStringLiteral("a\r\nb\n");
    QTest::newRow("chinese and emoji") << QByteArray("中文 \xF0\x9F\x98\x80") << true << QStringLiteral("中文 😀");
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFx") << true << QStringLiteral("x");
    QTest::newRow("empty") << QByteArray() << true << QString();
    // The reader decodes 1 MiB at a time; only the mark at the start of the file goes.
    // clang-format off
    QTest::newRow("byte-order mark at a block start kept")
        << QByteArray(1024 * 1024, 'a') + QByteArray("\xEF\xBB\xBF" "b") << true
        << QString(1024 * 1024, u'a') + QChar(0xFEFF) + u'b';
    QTest::newRow("latin-1 byte") << QByteArray("caf\xE9!") << false << QString();
    QTest::newRow("sequence cut at the end") << QByteArray("ab\xE4\xB8") << false << QString();
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << QString();
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate half") << QByteArray("\xED\xA0\x80") << false << QString();
    // clang-format on
}

void TestTextFileReader::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; without it the readers below could find an empty file.
    file.close();
    if (valid) {
        QCOMPARE(TextFileIo::readUtf8(path), text);
        // Comparing with the expected text, not the input, means the unchecked reader must drop a
        // leading byte-order mark too: EF BB BF 78 comes back as 78.
        QCOMPARE(TextFileIo::readUtf8Unchecked(path), text.toUtf8());
    } else {
        QVERIFY_THROWS_EXCEPTION(FormatError, TextFileIo::readUtf8(path));
        // Malformed bytes come back exactly as they were, with no replacement characters.
        QCOMPARE(TextFileIo::readUtf8Unchecked(path), bytes);
    }
}

void TestTextFileReader::missingAndFolder()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(FileSystemError, TextFileIo::readUtf8(dir.filePath(QStringLiteral("none.txt"))));
    // The folder exists, so a mere check for existence would not be enough to make this fail.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, TextFileIo::readUtf8(dir.path()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, TextFileIo::readUtf8Unchecked(dir.filePath(QStringLiteral("none.txt"))));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, TextFileIo::readUtf8Unchecked(dir.path()));
}

APP_TEST(TestTextFileReader)
#include "test_text_file_reader.moc"
