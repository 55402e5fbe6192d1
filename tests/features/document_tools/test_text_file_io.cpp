/*
 * Checks how TextFileIo reads a whole UTF-8 file into a QString and how it replaces a file's
 * content. The tests work in their own QTemporaryDir and write fixtures as raw bytes, so malformed
 * sequences reach the reader unchanged. Bytes that are not UTF-8 must raise FormatError, while a
 * missing file or folder must raise FileSystemError.
 */
#include "base/errors.h"
#include "core/file/text_file_io.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// QVERIFY returns without a value, so it cannot be used in a function that returns a path; a
// fixture that cannot be written ends the run instead. The QFile closes as it leaves scope, so the
// bytes are on disk before the caller reads them.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

} // namespace

class TestTextFileIo final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsUtf8();
    void refusesMalformed_data();
    void refusesMalformed();
    void missingFileFails();
    void readsLargeFilesWhole_data();
    void readsLargeFilesWhole();
    void replaceWritesWhole();
    void replaceIntoMissingFolderFails();
};

void TestTextFileIo::readsUtf8()
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("a.txt"), QStringLiteral("中文 text 😀\r\n").toUtf8());
    QCOMPARE(TextFileIo::readUtf8(path), QStringLiteral("中文 text 😀\r\n"));
    QCOMPARE(TextFileIo::readUtf8(write(dir, QStringLiteral("empty.txt"), {})), QString());
}

void TestTextFileIo::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin-1 letter") << QByteArray("caf\xe9");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z");
    QTest::newRow("cut-off sequence at the end") << QByteArray("ab\xe4\xb8");
    // Decoded loosely, C0 AF gives 0x2F, a slash that must be written as one byte.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
}

void TestTextFileIo::refusesMalformed()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(FormatError, TextFileIo::readUtf8(write(dir, QStringLiteral("bad.txt"), bytes)));
}

void TestTextFileIo::readsLargeFilesWhole_data()
{
    // Characters of one to four bytes fall across the reader's 1 MiB blocks at every offset.
    QTest::addColumn<int>("shift");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("valid");
    for (int shift = 0; shift < 4; ++shift)
        QTest::addRow("shift %d", shift) << shift << QByteArray() << true;
    // The fault comes after about 3.9 MB of good text, so the reader must still refuse when
    // earlier blocks have decoded well.
    QTest::newRow("cut-off sequence at the end") << 1 << QByteArray("\xe4\xb8") << false;
    QTest::newRow("malformed byte past the first block") << 2 << QByteArray("\xff!") << false;
}

void TestTextFileIo::readsLargeFilesWhole()
{
    QFETCH(int, shift);
    QFETCH(QByteArray, tail);
    QFETCH(bool, valid);
    // One repeat takes 3+3+1+4+2 = 13 bytes. With shift 0 the first 1,048,576 bytes end 9 bytes
    // into a repeat, which is two bytes into the emoji; each further shift moves that cut back by
    // one byte.
    const QString text = QString(shift, u'x') + QStringLiteral("中文a😀é").repeated(300000);
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("big.txt"), text.toUtf8() + tail);
    if (valid)
        QCOMPARE(TextFileIo::readUtf8(path), text);
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, TextFileIo::readUtf8(path));
}

void TestTextFileIo::missingFileFails()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(FileSystemError, TextFileIo::readUtf8(dir.filePath(QStringLiteral("none.txt"))));
}

void TestTextFileIo::replaceWritesWhole()
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("doc.md"), "a much longer old text than the new one");
    // Three new bytes replace a longer text, so any old tail left behind would show in the
    // comparison.
    TextFileIo::replaceUtf8(path, QStringLiteral("新"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QStringLiteral("新").toUtf8());
    // The listing also catches a helper file left beside the document.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.md")});
}

void TestTextFileIo::replaceIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             TextFileIo::replaceUtf8(dir.filePath(QStringLiteral("gone/doc.md")), QStringLiteral("x")));
    QVERIFY(!QDir(dir.filePath(QStringLiteral("gone"))).exists());
}

APP_TEST(TestTextFileIo)
#include "test_text_file_io.moc"
