#include "base/errors.h"
#include "core/file/app_dir.h"
#include "core/file/lite_output_file_target.h"
#include "core/file/safe_output_file.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <unistd.h>

namespace {

void touch(const QString &path, const QByteArray &content = "old")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestOutputFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeTakesFirstFreeName();
    void folderWithTheNameIsTaken();
    void blankPathFails();
    void unwritableFolderFailsAtOnce();
    void missingFoldersAreCreated();
    void streamWritesPiecesInOrder();
    void failedStreamLeavesNoFile();
    void streamAppearsOnlyWhole();
    void publishedPartialTakesFirstFreeName();
    void nameParts_data();
    void nameParts();
    void normalizeFileName_data();
    void normalizeFileName();
    void fileNameFromInput_data();
    void fileNameFromInput();
    void basePath_data();
    void basePath();
    void ensureBasePathCreatesTmp();

private:
    QTemporaryDir m_tmp;
};

void TestOutputFiles::writeTakesFirstFreeName()
{
    const QDir out(m_tmp.filePath(QStringLiteral("series")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    touch(out.filePath(QStringLiteral("a.png")));
    touch(out.filePath(QStringLiteral("a_1.png")));

    const QString written = SafeOutputFile::writeBytes(out.filePath(QStringLiteral("a.png")), "new");
    QCOMPARE(written, out.filePath(QStringLiteral("a_2.png")));
    QCOMPARE(readAll(written), QByteArray("new"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("a.png"))), QByteArray("old"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("a_1.png"))), QByteArray("old"));
}

void TestOutputFiles::folderWithTheNameIsTaken()
{
    const QDir out(m_tmp.filePath(QStringLiteral("folder")));
    QVERIFY(out.mkpath(QStringLiteral("a.png")));
    const QString written = SafeOutputFile::writeString(out.filePath(QStringLiteral("a.png")), QStringLiteral("文本"));
    QCOMPARE(written, out.filePath(QStringLiteral("a_1.png")));
    QCOMPARE(QString::fromUtf8(readAll(written)), QStringLiteral("文本"));
}

void TestOutputFiles::blankPathFails()
{
    try {
        SafeOutputFile::writeBytes(QStringLiteral("   "), "x");
        QFAIL("expected an ArgumentError");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("输出文件不能为空"));
    }
}

void TestOutputFiles::unwritableFolderFailsAtOnce()
{
    if (::geteuid() == 0)
        QSKIP("root ignores folder permissions");
    const QDir out(m_tmp.filePath(QStringLiteral("locked")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    QVERIFY(QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, SafeOutputFile::writeBytes(out.filePath(QStringLiteral("a.png")), "x"));
    QVERIFY(out.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestOutputFiles::missingFoldersAreCreated()
{
    const QString path = m_tmp.filePath(QStringLiteral("deep/er/.png"));
    const QString written = SafeOutputFile::writeBytes(path, "x");
    // A name whose only dot leads has no extension: it is the stem itself.
    QCOMPARE(written, path);
    QCOMPARE(SafeOutputFile::writeBytes(path, "y"), m_tmp.filePath(QStringLiteral("deep/er/.png_1")));
}

void TestOutputFiles::streamWritesPiecesInOrder()
{
    const QString path = m_tmp.filePath(QStringLiteral("stream/a.bin"));
    QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("stream"))));
    touch(path);
    const QString written = SafeOutputFile::writeStream(path, [](const SafeOutputFile::Sink &sink) {
        sink("ab", 2);
        sink("", 0);
        const QByteArray big(3 * 1024 * 1024, 'z');
        sink(big.constData(), big.size());
        sink("!", 1);
    });
    QCOMPARE(written, m_tmp.filePath(QStringLiteral("stream/a_1.bin")));
    QCOMPARE(readAll(written), QByteArray("ab") + QByteArray(3 * 1024 * 1024, 'z') + QByteArray("!"));
    QCOMPARE(readAll(path), QByteArray("old"));
}

// A producer that fails half-way (as an encoder whose input breaks off)
// leaves neither its part nor an empty file.
void TestOutputFiles::failedStreamLeavesNoFile()
{
    const QDir out(m_tmp.filePath(QStringLiteral("broken")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    QVERIFY_THROWS_EXCEPTION(StateError, SafeOutputFile::writeStream(out.filePath(QStringLiteral("b.png")),
                                                                     [](const SafeOutputFile::Sink &sink) {
                                                                         sink("part", 4);
                                                                         throw StateError(QStringLiteral("cut"));
                                                                     }));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A reader (another program, a test waiting for the file) must never find a
// half-written result under its name.
void TestOutputFiles::streamAppearsOnlyWhole()
{
    const QDir out(m_tmp.filePath(QStringLiteral("whole")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("w.tif"));
    QStringList seenWhileWriting;
    const QString written = SafeOutputFile::writeStream(path, [&](const SafeOutputFile::Sink &sink) {
        sink("first", 5);
        seenWhileWriting = out.entryList(QDir::Files | QDir::Hidden);
        sink("second", 6);
    });
    QCOMPARE(written, path);
    QCOMPARE(seenWhileWriting.size(), 1);
    QVERIFY2(seenWhileWriting.first().startsWith(QLatin1String(".w.tif.")), qPrintable(seenWhileWriting.first()));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("w.tif")});
    QCOMPARE(readAll(path), QByteArray("firstsecond"));
    // The same permissions as a result written in one go.
    const QString plain = SafeOutputFile::writeBytes(out.filePath(QStringLiteral("p.tif")), "x");
    QCOMPARE(QFileInfo(written).permissions(), QFileInfo(plain).permissions());
}

void TestOutputFiles::publishedPartialTakesFirstFreeName()
{
    const QDir out(m_tmp.filePath(QStringLiteral("publish")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("r.pdf"));
    const QString partial = SafeOutputFile::createPartial(path);
    QCOMPARE(QFileInfo(partial).path(), out.path());
    QVERIFY(QFileInfo(partial).fileName().startsWith(QLatin1Char('.')));
    QCOMPARE(QFileInfo(partial).size(), 0);
    // The name is taken while the partial is written: it is not replaced.
    touch(path);
    touch(partial, "new");
    QCOMPARE(SafeOutputFile::publish(partial, path), out.filePath(QStringLiteral("r_1.pdf")));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("r_1.pdf"))), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(partial));
    // A partial that is gone cannot be published and leaves nothing.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, SafeOutputFile::publish(partial, path));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestOutputFiles::nameParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.png" << "a" << ".png";
    QTest::newRow("two dots") << "a.tar.gz" << "a.tar" << ".gz";
    QTest::newRow("leading dot only") << ".png" << ".png" << "";
    QTest::newRow("trailing dot") << "a." << "a" << ".";
    QTest::newRow("no dot") << "README" << "README" << "";
}

void TestOutputFiles::nameParts()
{
    QFETCH(QString, name);
    QFETCH(QString, stem);
    QFETCH(QString, extension);
    QCOMPARE(FileNameParts::of(name), (FileNameParts{stem, extension}));
}

void TestOutputFiles::normalizeFileName_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("defaultBase");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty request") << "pdf" << "merged" << "" << "merged.pdf";
    QTest::newRow("extension kept, any case") << "pdf" << "merged" << "report.PDF" << "report.PDF";
    QTest::newRow("other extension replaced") << ".pdf" << "merged" << "notes.txt" << "notes.pdf";
    QTest::newRow("no extension anywhere") << "" << "" << "a/b" << "b.dat";
    QTest::newRow("default base with extension") << "png" << "photo.jpeg" << "  " << "photo.png";
}

void TestOutputFiles::normalizeFileName()
{
    QFETCH(QString, extension);
    QFETCH(QString, defaultBase);
    QFETCH(QString, requested);
    QFETCH(QString, expected);
    QCOMPARE(LiteOutputFileTarget::normalizeFileName(extension, defaultBase, requested), expected);
}

void TestOutputFiles::fileNameFromInput_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("given extension") << "png" << "/a/photo.jpeg" << "_converted" << "photo_converted.png";
    QTest::newRow("input extension") << QString() << "/a/photo.jpeg" << "_c" << "photo_c.jpeg";
    QTest::newRow("no extension") << QString() << "/a/photo" << "_c" << "photo_c.dat";
}

void TestOutputFiles::fileNameFromInput()
{
    QFETCH(QString, extension);
    QFETCH(QString, input);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    const std::optional<QString> ext = extension.isNull() ? std::nullopt : std::optional<QString>(extension);
    QCOMPARE(LiteOutputFileTarget::fileNameFromInput(ext, input, suffix), expected);
    QCOMPARE(LiteOutputFileTarget::fromInput(input, QStringLiteral("/out"), suffix, ext).expectedPath(),
             QStringLiteral("/out/") + expected);
}

void TestOutputFiles::basePath_data()
{
    const QString suffix = QStringLiteral("Library/Containers/%1/Data").arg(AppDir::bundleIdentifier());
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain home") << "/home/u" << "/home/u/" + suffix;
    QTest::newRow("messy home") << "/home//u/./x/.." << "/home/u/" + suffix;
    QTest::newRow("already the container") << "/Users/u/" + suffix << "/Users/u/" + suffix;
}

void TestOutputFiles::basePath()
{
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    QCOMPARE(AppDir::basePath(), std::optional<QString>(expected));
    QCOMPARE(AppDir::nodeAgentDir(), std::optional<QString>(expected + QStringLiteral("/node_agent")));
    qputenv("HOME", saved);
}

void TestOutputFiles::ensureBasePathCreatesTmp()
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", m_tmp.filePath(QStringLiteral("home")).toUtf8());
    const auto base = AppDir::ensureBasePath();
    QVERIFY(base);
    QVERIFY(QFileInfo(*base + QStringLiteral("/tmp")).isDir());
    qputenv("HOME", saved);
}

APP_TEST(TestOutputFiles)
#include "test_output_files.moc"
