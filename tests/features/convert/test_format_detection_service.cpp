/*
 * Pins down how a file's format is told from its first bytes and its name, and how a wrong
 * extension is then put right. One table gives bytes under a name with the full expected result,
 * and a second feeds the header checks directly with a given MIME type. The later tests follow the
 * repair: the detected extension goes into a preview, which picks a free target name, and the
 * preview goes into the rename, which checks the disk again. The tests share one service instance
 * and one temporary folder, so they keep their files under separate names or subfolders.
 */
#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_encoder.h"
#include "features/convert/data/services/format_detection_service.h"
#include "features/convert/data/services/mime_type_lookup.h"
#include "support/app_test.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// The spaces are for reading only: "FF D8 FF" becomes three bytes. Zero bytes are no problem here,
// while in a plain string literal they need an explicit length.
QByteArray detectionHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

const char *const kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

} // namespace

// Readable failures for the records (found by QCOMPARE through lookup).
char *toString(const ExtensionFixPreview &p)
{
    // QTest::toString returns memory that QCOMPARE releases with delete[] after printing, so a
    // pointer into a local string would not do here.
    return QTest::toString(QStringLiteral("%1 -> %2 conflict=%3").arg(p.sourcePath, p.targetPath).arg(p.hasConflict));
}

char *toString(const ExtensionFixResult &r)
{
    // An empty optional prints as a dash, which keeps "no path" apart from an empty path.
    return QTest::toString(QStringLiteral("success=%1 path=%2 error=%3")
                               .arg(r.success)
                               .arg(r.newPath.value_or("-"), r.errorMessage.value_or("-")));
}

class TestFormatDetectionService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void analyze_data();
    void analyze();
    void chain_data();
    void chain();
    void headerText();
    void unreadableFileThrows();
    void pipeOrDeviceIsRefusedAtOnce();
    void categories();
    void preview();
    void renames();
    void operationsDetectPlanAndRename();
    void renameNeverReplaces();
    void renameOfVanishedSource();

private:
    FormatDetectionService &service() { return FormatDetectionService::instance(); }

    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Both images are encoded once in initTestCase() and only read after that.
    QByteArray m_jpeg;
    QByteArray m_png;
};

// Qt Test calls this slot by its name, once, before the other tests, and skips them if it fails.
// They rely on the folder and on the two images.
void TestFormatDetectionService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_jpeg = Fixtures::jpeg(Fixtures::photo(8, 8));
    m_png = Fixtures::png(Fixtures::photo(8, 8));
}

// The one table of whole-file cases: bytes under a name, and what the
// detection reports.
void TestFormatDetectionService::analyze_data()
{
    // The confidence grades the evidence: 0.98 for a signature such as PDF or PNG found by the
    // header chain, 0.95 for formats such as ZIP or AAC, 0.8 for plain text and 0.5 where no
    // format is named. The extension column is the one the detection proposes; it may differ from
    // the file's own without being a mismatch.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("formatName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<bool>("mismatch");

    // Used under three names below. A ZIP signature cannot tell a DOCX from a plain archive, so
    // there the name has to decide.
    const QByteArray pk = detectionHex("50 4B 03 04 14 00 06 00 08 00 00 00 21 00 62 EE");
    const QByteArray mp3 = detectionHex("FF FB 90 64 00 0F F0 00 00 69 00 00 00 08 00 00");
    const QByteArray bmp = RasterEncoder::bmp(Fixtures::photo(4, 4));
    const QByteArray tiff = Fixtures::viaQt(Fixtures::photo(4, 4), "tiff");
    const QByteArray webp = Fixtures::viaQt(Fixtures::photo(4, 4), "webp");

    // clang-format off
    QTest::newRow("empty photo.png") << "photo.png" << QByteArray() << "image/png" << "PNG 图片" << ".png" << "image"
                                     << 0.95 << false;
    // The signature wins over the name: PDF bytes in a .txt file are reported as PDF and as a
    // mismatch.
    QTest::newRow("PDF named report.txt") << "report.txt" << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
                                          << "application/pdf" << "PDF 文档" << ".pdf" << "document" << 0.98 << true;
    QTest::newRow("PK named a.docx") << "a.docx" << pk << kDocx << "Word 文档 (DOCX)" << ".docx" << "document" << 0.95
                                     << false;
    QTest::newRow("PK named a.zip") << "a.zip" << pk << "application/zip" << "ZIP 压缩包" << ".zip" << "archive"
                                    << 0.95 << false;
    // The name gives no hint here and the PK bytes alone do not settle the format, so the file
    // stays unknown and is no mismatch.
    QTest::newRow("PK named a.bin") << "a.bin" << pk << "application/octet-stream" << "二进制文件" << "" << "unknown"
                                    << 0.5 << false;
    QTest::newRow("MP3 frame FF FB") << "song.mp3" << mp3 << "audio/mpeg" << "MP3 音频" << ".mp3" << "audio" << 0.95
                                     << false;
    // Unlike the PK bytes above, an MPEG frame header is enough to contradict a .bin name.
    QTest::newRow("MP3 frame named .bin") << "song.bin" << mp3 << "audio/mpeg" << "MP3 音频" << ".mp3" << "audio"
                                          << 0.95 << true;
    // An .mp3 name is believed even over plain text. Compare photo.jpg further down, where the
    // missing signature overrules the name.
    QTest::newRow("MP3 from the name only") << "quiet.mp3" << QByteArray("not audio at all") << "audio/mpeg"
                                            << "MP3 音频" << ".mp3" << "audio" << 0.95 << false;
    // The length is passed because the bytes contain zeros, and a QByteArray made from the literal
    // alone would end at the first one: 3 + 1 + 5 + 1 = 10.
    QTest::newRow("ID3 tag") << "tagged.mp3" << QByteArray("ID3\x04\0\0\0\0\0\x21", 10) << "audio/mpeg" << "MP3 音频"
                             << ".mp3" << "audio" << 0.95 << false;
    // The proposed extension is .mp3, but .mp2 belongs to the same MIME type and is accepted, so
    // such a file is not offered a needless rename.
    QTest::newRow("MP2 with ID3 is no mismatch") << "old.mp2" << QByteArray("ID3\x03\0\0\0\0\0\x21", 10)
                                                 << "audio/mpeg" << "MP3 音频" << ".mp3" << "audio" << 0.95 << false;
    // clang-format on
    // Not by the chain: only the lookup's own FF D8 signature names it (0.95, not 0.98).
    // clang-format off
    QTest::newRow("FF D8 alone") << "x.bin" << detectionHex("FF D8 00 10 4A 46") << "image/jpeg" << "JPEG 图片" << ".jpg"
                                 << "image" << 0.95 << true;
    QTest::newRow("FF D8 FF three bytes") << "x.jpg" << detectionHex("FF D8 FF") << "image/jpeg" << "JPEG 图片" << ".jpg"
                                          << "image" << 0.95 << false;
    // FF FE is a byte-order mark, yet it starts with the eleven set bits of an MPEG frame sync. It
    // must come out as text and not as MP3.
    QTest::newRow("UTF-16LE text") << "notes.txt" << detectionHex("FF FE 48 00 69 00 0D 00 0A 00") << "text/plain" << "纯文本"
                                   << ".txt" << "document" << 0.8 << false;
    QTest::newRow("FF padding") << "blank.dat" << detectionHex("FF FF FF FF FF FF") << "application/octet-stream"
                                << "二进制文件" << "" << "unknown" << 0.5 << false;
    QTest::newRow("AAC frame") << "a.aac" << detectionHex("FF F1 50 80 02 1F FC") << "audio/aac" << "AAC 音频" << ".aac"
                               << "audio" << 0.95 << false;
    // .jpeg and .jpe are accepted spellings of the proposed .jpg, just as .tif is of .tiff below.
    QTest::newRow("JPEG named a.jpeg") << "a.jpeg" << m_jpeg << "image/jpeg" << "JPEG 图片" << ".jpg" << "image"
                                       << 0.98 << false;
    QTest::newRow("JPEG named a.jpe") << "a.jpe" << m_jpeg << "image/jpeg" << "JPEG 图片" << ".jpg" << "image" << 0.98
                                      << false;
    QTest::newRow("JPEG named a.png") << "a.png" << m_jpeg << "image/jpeg" << "JPEG 图片" << ".jpg" << "image" << 0.98
                                      << true;
    // Without an extension there is nothing to contradict, so this is no mismatch. The leading dot
    // of .bashrc does not start an extension either.
    QTest::newRow("PNG without extension") << "picture" << m_png << "image/png" << "PNG 图片" << ".png" << "image"
                                           << 0.98 << false;
    QTest::newRow("PNG named .bashrc") << ".bashrc" << m_png << "image/png" << "PNG 图片" << ".png" << "image" << 0.98
                                       << false;
    QTest::newRow("TIFF named scan.tif") << "scan.tif" << tiff << "image/tiff" << "TIFF 图片" << ".tiff" << "image"
                                         << 0.98 << false;
    QTest::newRow("BMP") << "a.bmp" << bmp << "image/bmp" << "BMP 位图" << ".bmp" << "image" << 0.98 << false;
    // Type and format can disagree: the MIME type stays that of the name, image/png, while the
    // header names BMP and supplies the extension. The mismatch follows from the format.
    QTest::newRow("BMP named a.png") << "a.png" << bmp << "image/png" << "BMP 位图" << ".bmp" << "image" << 0.98
                                     << true;
    // Ordinary text can start with BM too, so the two letters count only with a plausible BMP
    // header behind them; chain_data() has the limits.
    QTest::newRow("BM text") << "memo.txt" << QByteArray("BMW builds cars, not bitmaps") << "text/plain" << "纯文本"
                             << ".txt" << "document" << 0.8 << false;
    QTest::newRow("GIF") << "a.gif" << QByteArray("GIF89a\x01\0\x01\0", 10) << "image/gif" << "GIF 图片" << ".gif"
                         << "image" << 0.98 << false;
    // Here the MIME type follows the bytes and not the name, unlike in the BMP row above.
    QTest::newRow("WebP named x.png") << "x.png" << webp << "image/webp" << "WebP 图片" << ".webp" << "image" << 0.95
                                      << true;
    QTest::newRow("text named notes.log") << "notes.log" << QByteArray("started\n") << "text/plain" << "纯文本"
                                          << ".txt" << "document" << 0.8 << false;
    // DLL files and batch scripts share a MIME type whose proposed extension is .exe. Both must
    // pass without a mismatch, or they would be offered a rename to .exe.
    QTest::newRow("DLL named x.dll") << "x.dll" << detectionHex("4D 5A 90 00 03 00 00 00") << "application/x-msdownload"
                                     << "Windows 可执行文件" << ".exe" << "executable" << 0.95 << false;
    QTest::newRow("script named run.bat") << "run.bat" << QByteArray("@echo off\r\n") << "application/x-msdownload"
                                          << "Windows 可执行文件" << ".exe" << "executable" << 0.95 << false;
    // An .svgz file is gzip-compressed SVG, so gzip bytes are what this name promises.
    QTest::newRow("gzip named a.svgz") << "a.svgz" << detectionHex("1F 8B 08 00 00 00 00 00") << "image/svg+xml"
                                       << "SVG 矢量图" << ".svg" << "image" << 0.9 << false;
    // A specific MIME type is not enough: if the format table has no entry for it, name, extension
    // and category are reported as unknown.
    QTest::newRow("FLAC") << "a.flac" << QByteArray("fLaC\0\0\0\x22", 8) << "audio/x-flac" << "未知格式" << ""
                          << "unknown" << 0.5 << false;
    QTest::newRow("type outside the table") << "style.css" << QByteArray("body {}") << "text/css" << "未知格式" << ""
                                            << "unknown" << 0.5 << false;
    // An unknown extension gives the generic type even over readable text. Only a signature, as in
    // paper.qqq below, gets such a file named.
    QTest::newRow("unknown extension") << "data.qqq" << QByteArray("hello") << "application/octet-stream"
                                       << "二进制文件" << "" << "unknown" << 0.5 << false;
    // clang-format on
    // A name whose format has a known signature, over bytes without it: what the bytes say, a mismatch.
    // clang-format off
    QTest::newRow("text named photo.jpg") << "photo.jpg" << QByteArray("shopping list: milk, eggs\n") << "text/plain"
                                          << "纯文本" << ".txt" << "document" << 0.8 << true;
    QTest::newRow("text named report.pdf") << "report.pdf" << QByteArray("not a document") << "text/plain" << "纯文本"
                                           << ".txt" << "document" << 0.8 << true;
    // A mismatch without a proposed extension: the PNG signature is missing, but the bytes name no
    // other format. DetectionFile::isFixable() is false for such a result.
    QTest::newRow("binary named scan.png") << "scan.png" << detectionHex("01 02 03 00 10 20") << "application/octet-stream"
                                           << "二进制文件" << "" << "unknown" << 0.5 << true;
    QTest::newRow("binary named a.tiff") << "a.tiff" << detectionHex("00 00 00 18 66 74 79 70") << "application/octet-stream"
                                         << "二进制文件" << "" << "unknown" << 0.5 << true;
    QTest::newRow("PDF with unknown extension") << "paper.qqq" << QByteArray("%PDF-1.4") << "application/pdf"
                                                << "PDF 文档" << ".pdf" << "document" << 0.98 << true;
    // clang-format on
}

void TestFormatDetectionService::analyze()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mimeType);
    QFETCH(QString, formatName);
    QFETCH(QString, extension);
    QFETCH(QString, category);
    QFETCH(double, confidence);
    QFETCH(bool, mismatch);
    // One folder per row, because names repeat: a.png is used for both JPEG and BMP bytes.
    const QString folder = QStringLiteral("analyze/%1/").arg(QTest::currentDataTag());
    const DetectionResult result = service().analyzeFile(Fixtures::write(m_dir, folder + name, bytes));
    QCOMPARE(result.mimeType, mimeType);
    QCOMPARE(result.formatName, formatName);
    QCOMPARE(result.detectedExtension, extension);
    QCOMPARE(result.category, category);
    QCOMPARE(result.confidence, confidence);
    QCOMPARE(result.isMismatch, mismatch);
    // The header text covers at most 16 bytes, and fewer if the file is shorter. bytesToHex()
    // itself is checked against fixed text in headerText().
    QCOMPARE(result.hexHeader, bytesToHex(bytes.left(16)));
    // Both entry points must agree: the full analysis has to offer the same conversions as a
    // lookup by its MIME type and header.
    QCOMPARE(result.convertibleFormats, service().getFormatInfo(mimeType, bytes.left(16)).convertibleFormats);
}

// The header chain on its own, with the MIME type given.
void TestFormatDetectionService::chain_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("formatName");
    QTest::addColumn<double>("confidence");
    // This type says nothing about the format, so the rows that use it show what the header alone
    // can prove.
    const QString octet = "application/octet-stream";
    QTest::newRow("FF D8 is not JPEG") << octet << detectionHex("FF D8 00 10") << "二进制文件" << 0.5;
    QTest::newRow("FF D8 FF is JPEG") << octet << detectionHex("FF D8 FF E0") << "JPEG 图片" << 0.98;
    // The chain needs at least four bytes. With three, the given MIME type decides and yields
    // 0.95, while the four bytes of the row above reach 0.98.
    QTest::newRow("short header skips the chain") << "image/jpeg" << detectionHex("FF D8 FF") << "JPEG 图片" << 0.95;
    // After three sync bits, the second byte holds two bits each for version and layer. FB is 111
    // 11 01 1, MPEG-1 layer III; F3 is 111 10 01 1, MPEG-2 layer III; FD is 111 11 10 1, MPEG-1
    // layer II. All three are reported as MP3.
    QTest::newRow("MPEG-1 layer III") << octet << detectionHex("FF FB 90 64") << "MP3 音频" << 0.95;
    QTest::newRow("MPEG-2 layer III") << octet << detectionHex("FF F3 48 C4") << "MP3 音频" << 0.95;
    QTest::newRow("layer II") << octet << detectionHex("FF FD 90 04") << "MP3 音频" << 0.95;
    QTest::newRow("byte-order mark FF FE") << octet << detectionHex("FF FE 41 00") << "二进制文件" << 0.5;
    QTest::newRow("padding FF FF") << octet << detectionHex("FF FF FF FF") << "二进制文件" << 0.5;
    // The third byte holds the bitrate index in its high four bits and the sample rate index in
    // the next two. 90 gives 9 and 0, which is legal; F0 gives bitrate 15, and 9C, which is 1001
    // 11 00, gives sample rate 3, and neither is allowed.
    QTest::newRow("bad bitrate") << octet << detectionHex("FF FB F0 64") << "二进制文件" << 0.5;
    QTest::newRow("bad sample rate") << octet << detectionHex("FF FB 9C 64") << "二进制文件" << 0.5;
    // EB is 111 01 01 1, and version 01 is reserved, so the valid layer does not help.
    QTest::newRow("reserved version") << octet << detectionHex("FF EB 90 64") << "二进制文件" << 0.5;
    // F1 is 111 10 00 1. Layer 00 is not an MPEG audio layer but what ADTS uses, so the AAC type
    // must stand.
    QTest::newRow("ADTS is not MPEG audio") << "audio/aac" << detectionHex("FF F1 50 80") << "AAC 音频" << 0.95;
    QTest::newRow("BM without a BMP header") << octet << QByteArray("BM is for bitmap") << "二进制文件" << 0.5;
    // The pixel offset in bytes 10 to 13 is 36 hex, or 54: exactly the 14-byte file header plus
    // the 40-byte info header (28 hex). In the next row it is 20 hex, or 32, which would place the
    // pixels inside those headers.
    QTest::newRow("BM with a BMP header")
        << octet << detectionHex("42 4D 46 00 00 00 00 00 00 00 36 00 00 00 28 00") << "BMP 位图" << 0.98;
    QTest::newRow("BM offset inside the headers")
        << octet << detectionHex("42 4D 46 00 00 00 00 00 00 00 20 00 00 00 28 00") << "二进制文件" << 0.5;
    // An office type without an entry of its own falls back to ZIP, at the lower 0.9. A type that
    // has an entry, such as tar in the next row, keeps it even over PK bytes.
    QTest::newRow("PK other office type")
        << "application/vnd.openxmlformats-officedocument.other" << detectionHex("50 4B 03 04") << "ZIP 压缩包" << 0.9;
    QTest::newRow("PK tar type") << "application/x-tar" << detectionHex("50 4B 03 04") << "TAR 归档" << 0.95;
    QTest::newRow("unknown type") << "text/css" << detectionHex("2F 2A 20 2A") << "未知格式" << 0.5;
}

void TestFormatDetectionService::chain()
{
    QFETCH(QString, mimeType);
    QFETCH(QByteArray, header);
    QFETCH(QString, formatName);
    QFETCH(double, confidence);
    const FormatInfo info = service().getFormatInfo(mimeType, header);
    QCOMPARE(info.name, formatName);
    QCOMPARE(info.confidence, confidence);
}

void TestFormatDetectionService::headerText()
{
    QCOMPARE(bytesToHex(detectionHex("00 41 7F 80 20 7E")), QStringLiteral("00 41 7F 80 20 7E"));
    // Bytes 20 to 7E are shown as they are and the others as a dot. One character per byte keeps
    // the text in step with the hex pairs.
    QCOMPARE(bytesToAscii(detectionHex("00 41 7F 80 20 7E")), QStringLiteral(".A.. ~"));
    const DetectionResult png = service().analyzeFile(Fixtures::write(m_dir, "header/a.png", m_png));
    QVERIFY(png.hexHeader.startsWith("89 50 4E 47 0D 0A 1A 0A"));
    // One hex pair for each of the 16 header bytes, although the image is longer.
    QCOMPARE(png.hexHeader.split(' ').size(), 16);
    QCOMPARE(png.asciiHeader.size(), 16);
    QVERIFY(png.asciiHeader.startsWith(".PNG...."));
    // An empty file is no error: it is analysed by its name, and both header texts are empty.
    const DetectionResult empty = service().analyzeFile(Fixtures::write(m_dir, "header/empty.png", {}));
    QCOMPARE(empty.hexHeader, QString());
    QCOMPARE(empty.asciiHeader, QString());
}

void TestFormatDetectionService::unreadableFileThrows()
{
    QVERIFY_THROWS_EXCEPTION(FileSystemError, service().analyzeFile(m_dir.filePath("nothing-here.png")));
    // A folder must fail like a missing file. Its name ends in .png, so judging by the name alone
    // would report an image.
    QDir(m_dir.path()).mkpath("folder.png");
    QVERIFY_THROWS_EXCEPTION(FileSystemError, service().analyzeFile(m_dir.filePath("folder.png")));
}

// Only the header is read, and a named pipe or a link to a device is refused
// before it is opened: the detection never waits for a writer.
void TestFormatDetectionService::pipeOrDeviceIsRefusedAtOnce()
{
    const QString pipe = m_dir.filePath("pipe.jpg");
    const QString zero = m_dir.filePath("zero.pdf");
    QVERIFY(SpecialFiles::makePipe(pipe));
    QVERIFY(SpecialFiles::linkToEndlessDevice(zero));
    for (const QString &path : {pipe, zero}) {
        // Restarted for each path. Opening a pipe for reading can block until a writer appears,
        // and the linked device has no end, so only a check made before the open stays within the
        // limit.
        QElapsedTimer clock;
        clock.start();
        const ReadBound bound(pipe);
        QVERIFY_THROWS_EXCEPTION(FileRefusedError, service().analyzeFile(path));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }
}

void TestFormatDetectionService::categories()
{
    // The method takes a file name or a bare extension. Neither Makefile nor tar has a dot, but
    // only tar is a known extension.
    QCOMPARE(FormatDetectionService::getCategoryFromExtension("Makefile"), QStringLiteral("unknown"));
    QCOMPARE(FormatDetectionService::getCategoryFromExtension("x.JPG"), QStringLiteral("image"));
    QCOMPARE(FormatDetectionService::getCategoryFromExtension("tar"), QStringLiteral("archive"));
    // Only the part after the last dot counts.
    QCOMPARE(FormatDetectionService::getCategoryFromExtension("a.b.wma"), QStringLiteral("audio"));
    QCOMPARE(FormatDetectionService::getCategoryFromExtension("lib.dylib"), QStringLiteral("executable"));
    QCOMPARE(FormatDetectionService::getCategoryLabel("archive"), QStringLiteral("压缩包"));
    QCOMPARE(FormatDetectionService::getCategoryLabel("executable"), QStringLiteral("可执行文件"));
    QCOMPARE(FormatDetectionService::getCategoryLabel("unknown"), QStringLiteral("未知"));
    // A category without a label of its own gets the label for unknown instead of an empty text.
    QCOMPARE(FormatDetectionService::getCategoryLabel("font"), QStringLiteral("未知"));
}

void TestFormatDetectionService::preview()
{
    const QString a = Fixtures::write(m_dir, "preview/a.png", m_jpeg);
    // The extension may be given with or without its dot, as the second call shows. Calling
    // value() on an empty optional throws, so a preview that is not made fails the test here.
    QCOMPARE(service().buildFixPreview(a, "jpg").value(),
             ExtensionFixPreview({a, m_dir.filePath("preview/a.jpg"), false}));
    // The plain name and the first numbered one are both taken, so the plan moves on to "a
    // (2).jpg". The conflict flag is true although that target is free: it reports that the plain
    // name was taken.
    Fixtures::write(m_dir, "preview/a.jpg", "x");
    Fixtures::write(m_dir, "preview/a (1).jpg", "x");
    QCOMPARE(service().buildFixPreview(a, ".jpg").value(),
             ExtensionFixPreview({a, m_dir.filePath("preview/a (2).jpg"), true}));
    const QString noExtension = Fixtures::write(m_dir, "preview/picture", m_png);
    QCOMPARE(service().buildFixPreview(noExtension, "png")->targetPath, m_dir.filePath("preview/picture.png"));
    // A preview needs an existing source; without one the optional is empty.
    QFile::remove(a);
    QVERIFY(!service().buildFixPreview(a, "jpg"));
}

void TestFormatDetectionService::renames()
{
    const QString source = Fixtures::write(m_dir, "rename/photo.png", m_jpeg);
    const auto plan = service().buildFixPreview(source, ".jpg");
    QVERIFY(plan);
    const ExtensionFixResult result = service().fixFileExtension(*plan);
    // The file is moved and not copied: the old name is gone and the bytes under the new one are
    // unchanged.
    QCOMPARE(result, ExtensionFixResult::renamed(m_dir.filePath("rename/photo.jpg")));
    QVERIFY(!QFileInfo::exists(source));
    QCOMPARE(Fixtures::read(*result.newPath), m_jpeg);
}

// The page's runs: detection, plan and rename awaited on a worker give what
// the blocking steps give, and a missing file fails the detection.
void TestFormatDetectionService::operationsDetectPlanAndRename()
{
    const QString source = Fixtures::write(m_dir, "operations/photo.png", m_jpeg);
    const DetectionResult detected = waitForTask(service().detect(FormatDetectionRequest{source}));
    // Has to run before the rename, while the source still has its old name.
    QCOMPARE(detected.detectedExtension, FormatDetectionService::analyzeFile(source).detectedExtension);
    QVERIFY(detected.isMismatch);
    const std::optional<ExtensionFixPreview> plan =
        waitForTask(service().previewFix(ExtensionFixRequest{source, detected.detectedExtension}));
    QVERIFY(plan);
    const ExtensionFixResult renamed = waitForTask(service().fixExtension(*plan));
    QCOMPARE(renamed, ExtensionFixResult::renamed(m_dir.filePath("operations/photo.jpg")));
    // The exception raised during detection must come out of the wait, so a caller can handle it
    // as in the blocking call.
    QVERIFY_THROWS_EXCEPTION(
        FileSystemError, waitForTask(service().detect(FormatDetectionRequest{m_dir.filePath("operations/gone.png")})));
}

void TestFormatDetectionService::renameNeverReplaces()
{
    const QString source = Fixtures::write(m_dir, "race/photo.png", m_jpeg);
    const auto plan = service().buildFixPreview(source, "jpg");
    // No conflict at planning time, so the refusals below come from the rename's own check.
    QVERIFY(plan && !plan->hasConflict);
    // Another program takes the name between the preview and the rename.
    Fixtures::write(m_dir, "race/photo.jpg", "someone else's file");
    // A plan can be out of date by the time it is used. The rename then fails and leaves both
    // files alone; it does not pick another name, so the caller has to build a new preview.
    QCOMPARE(service().fixFileExtension(*plan),
             ExtensionFixResult::failure(QStringLiteral("目标文件已存在，请重新生成修复预览")));
    QCOMPARE(Fixtures::read(source), m_jpeg);
    QCOMPARE(Fixtures::read(plan->targetPath), QByteArray("someone else's file"));
    // A dangling link holds the name as well.
    QFile::remove(plan->targetPath);
    // QFile::link() takes the file first and the name of the link second. QFileInfo::exists()
    // follows links and is false for a dangling one, so that test alone would take the name for
    // free.
    QVERIFY(QFile::link(m_dir.filePath("race/nowhere"), plan->targetPath));
    QCOMPARE(service().fixFileExtension(*plan).errorMessage, QStringLiteral("目标文件已存在，请重新生成修复预览"));
    QCOMPARE(Fixtures::read(source), m_jpeg);
}

void TestFormatDetectionService::renameOfVanishedSource()
{
    const QString source = Fixtures::write(m_dir, "vanished/photo.png", m_jpeg);
    const auto plan = service().buildFixPreview(source, "jpg");
    QVERIFY(QFile::remove(source));
    // A source that has gone since the preview gets its own message, apart from the one for a
    // taken target, and nothing is created under the new name.
    QCOMPARE(service().fixFileExtension(*plan), ExtensionFixResult::failure(QStringLiteral("源文件不存在")));
    QVERIFY(!QFileInfo::exists(plan->targetPath));
}

APP_TEST(TestFormatDetectionService)
#include "test_format_detection_service.moc"
