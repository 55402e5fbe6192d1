/*
 * Runs one table of nine readers, from text tools to PDF thumbnails, against files that must be
 * refused, and compares the text a user would see. Each table entry reduces its reader to a
 * function from path to shown text, so a thrown error and an error carried in a result are checked
 * alike. The data-driven tests pass only the index into that table, and time and memory bounds
 * show that the refusal comes before the content is read. The last two tests call the budget
 * functions directly to pin the exact limit and the hold on an opened file.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/file/file_read_budget.h"
#include "core/file/text_file_io.h"
#include "core/raster/raster_decoder.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_info_service.h"
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"
#include "features/translation/domain/srt_format.h"
#include "fuzz/fuzz_targets.h"
#include "support/app_test.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

namespace {

// The text a reader's user sees for the file.
using Reader = std::function<QString(const QString &path)>;

// Catches every type, since the readers may throw different errors, and builds the message inside
// the handler, where std::current_exception() still refers to the caught one. A read that succeeds
// gives "(read)", which contains none of the expected refusals, so a reader that wrongly accepts a
// file fails its test.
QString shownText(const std::function<void()> &read)
{
    try {
        read();
    } catch (...) {
        return publicErrorMessage(std::current_exception());
    }
    return QStringLiteral("(read)");
}

struct ReaderRow
{
    const char *name;
    const char *suffix;
    // The limit in bytes that the refusal of an oversized file must name.
    qint64 budget;
    Reader read;
};

// The tests address these rows by index, and the row name becomes the label in the test output. An
// entry whose service throws goes through shownText; one whose service returns its error in the
// result unwraps it and falls back to the same "(read)".
const std::vector<ReaderRow> &readers()
{
    static const std::vector<ReaderRow> all{
        {"text tools", "txt", FileReadBudget::textBytes,
         [](const QString &path) { return shownText([&] { TextFileIo::readUtf8(path); }); }},
        {"subtitles", "srt", FileReadBudget::textBytes,
         [](const QString &path) { return shownText([&] { Srt::parse(TextFileIo::readUtf8(path)); }); }},
        {"dictionary import", "txt", FileReadBudget::textBytes,
         [](const QString &path) { return shownText([&] { parseSynonymLines(readImportText(path)); }); }},
        {"picture decode", "png", FileReadBudget::pictureBytes,
         [](const QString &path) { return shownText([&] { RasterDecoder::decodeFile(path); }); }},
        {"image information", "png", FileReadBudget::pictureBytes,
         [](const QString &path) { return shownText([&] { ImageInfoService::inspectFile(path); }); }},
        {"image compress", "jpg", FileReadBudget::pictureBytes,
         [](const QString &path) {
             const ImageCompressResult result =
                 ImageCompressService::compressFile(path, QStringLiteral("_c"), 80, {}, {}, {});
             return result.error.value_or(QStringLiteral("(read)"));
         }},
        {"pdf information", "pdf", FileReadBudget::pdfBytes,
         [](const QString &path) {
             const PdfResult result = waitForTask(PdfService::instance().getInfo({path}, {}));
             return result.error.value_or(QStringLiteral("(read)"));
         }},
        {"pdf merge", "pdf", FileReadBudget::pdfBytes,
         [](const QString &path) {
             // Written beside the input, so a merge that did succeed leaves its output in the
             // test's temporary folder.
             const QString output = QFileInfo(path).absolutePath() + QStringLiteral("/merged_budget.pdf");
             const PdfResult result =
                 waitForTask(PdfService::instance().mergeInputs({.inputs = {{path, {}}}, .outputPath = output}, {}));
             return result.error.value_or(QStringLiteral("(read)"));
         }},
        {"pdf thumbnails", "pdf", FileReadBudget::pdfBytes,
         [](const QString &path) {
             const PdfRenderResult result =
                 waitForTask(PdfService::instance().renderAllPages({path, QSize(60, 240)}, {}, {}));
             return result.failure ? result.failure->text : QStringLiteral("(read)");
         }},
    };
    return all;
}

qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in units of 1024 bytes: 2048 becomes 2097152 bytes, or 2 MiB.
    return qint64(usage.ru_maxrss) * 1024;
}

QString limitText(qint64 budget)
{
    // No decimals and binary units, so 1048576 gives "1 MiB".
    return QLocale::c().formattedDataSize(budget, 0, QLocale::DataSizeIecFormat);
}

} // namespace

// Every reader of whole files refuses, before reading, a file over its budget,
// a folder and a name Qt could not decode, each with a text that says so.
class TestFileReadBudget final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Fuzz::prepare();
        QVERIFY(m_dir.isValid());
        // The default locale is shared by the whole process; cleanupTestCase sets it to C once the
        // tests are done.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void refusesOversizedFiles_data() { addReaderRows(); }
    void refusesOversizedFiles()
    {
        QFETCH(int, reader);
        const ReaderRow &row = readers().at(reader);
        // Sparse: two gigabytes that cost no disk.
        const QString path = m_dir.filePath(QStringLiteral("big_%1.%2").arg(reader).arg(row.suffix));
        {
            // The inner block closes the file before a reader opens it by its path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The cast comes before the shift because 2 << 30 is 2147483648, one more than a
            // 32-bit int holds.
            QVERIFY(file.resize(qint64(2) << 30)); // ftruncate
        }
        // The peak never falls during the process, so the difference below counts only growth
        // beyond the highest use so far. Reading the whole file into memory would add about 2 GiB,
        // far above the 100 MiB allowed.
        const qint64 peakBefore = peakResidentBytes();
        QElapsedTimer clock;
        clock.start();
        const QString shown = row.read(path);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(peakResidentBytes() - peakBefore < qint64(100) << 20);
        const QString expected = QStringLiteral("The file \"%1\" is too large: the limit is %2")
                                     .arg(QDir::toNativeSeparators(path), limitText(row.budget));
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        QFile::remove(path);
    }

    void refusesAFolder_data() { addReaderRows(); }
    void refusesAFolder()
    {
        QFETCH(int, reader);
        const QString path = m_dir.filePath(QStringLiteral("folder.%1").arg(readers().at(reader).suffix));
        // Readers with the same suffix share one folder; mkpath also succeeds when it already
        // exists.
        QVERIFY(QDir().mkpath(path));
        const QString shown = readers().at(reader).read(path);
        const QString expected = QStringLiteral("\"%1\" is a folder, not a file").arg(QDir::toNativeSeparators(path));
        QVERIFY2(shown.contains(expected), qPrintable(shown));
    }

    void refusesAnUndecodableName_data() { addReaderRows(); }
    void refusesAnUndecodableName()
    {
        QFETCH(int, reader);
        // The name's bytes are Latin-1, as an old archive leaves them. Qt
        // does not list it; a drop gives its path with a replacement character.
        const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xe9_" + QByteArray::number(reader) + '.'
                                  + readers().at(reader).suffix;
        // Created through the system call because QFile would encode the name as UTF-8 and could
        // not produce the lone 0xE9 byte.
        const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
        const QString listed = QUrl::fromEncoded("file://" + native.toPercentEncoding("/")).toLocalFile();
        // The replacement character encodes to bytes other than 0xE9, so the decoded path names no
        // file. The reader must therefore explain the name instead of reporting a missing file.
        QVERIFY(!QFile::exists(listed));
        const QString shown = readers().at(reader).read(listed);
        const QString expected = QStringLiteral("The file name cannot be read (it is not valid UTF-8): %1")
                                     .arg(QDir::toNativeSeparators(listed));
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        ::unlink(native.constData());
    }

    // A named pipe blocked open() for ever and a link to /dev/zero read past
    // the budget without end: both are refused before a byte is read.
    void refusesAPipeOrADevice_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("pipe");
        // Two rows for each reader, 18 in all; the flag tells the test which special file to make.
        for (int i = 0; i < int(readers().size()); ++i) {
            QTest::addRow("%s, pipe", readers().at(i).name) << i << true;
            QTest::addRow("%s, /dev/zero", readers().at(i).name) << i << false;
        }
    }
    void refusesAPipeOrADevice()
    {
        QFETCH(int, reader);
        QFETCH(bool, pipe);
        const QString path = m_dir.filePath(
            QStringLiteral("special_%1_%2.%3").arg(reader).arg(int(pipe)).arg(readers().at(reader).suffix));
        QVERIFY(pipe ? SpecialFiles::makePipe(path) : SpecialFiles::linkToEndlessDevice(path));
        QElapsedTimer clock;
        clock.start();
        QString shown;
        {
            // The bound covers the read alone and ends before the checks.
            const ReadBound bound(path);
            shown = readers().at(reader).read(path);
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        const QString expected =
            QStringLiteral("\"%1\" is not a regular file (it may be a pipe or a device) and cannot be read")
                .arg(QDir::toNativeSeparators(path));
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        // For the device row this removes the link, not the device it points to.
        QFile::remove(path);
    }

    // Under the budget the readers read as before.
    void readsAFileUnderItsBudget()
    {
        const QString path = m_dir.filePath(QStringLiteral("small.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:02,000\n词\n");
        // Closing writes out the buffer, so the readers below find the whole text.
        file.close();
        QCOMPARE(Srt::parse(TextFileIo::readUtf8(path)).size(), 1);
        QCOMPARE(readImportText(path), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n词\n"));
        // The limit is inclusive: a file of exactly the budget passes, and a budget one byte
        // smaller refuses it. The character takes three bytes in UTF-8, so this file has 36 bytes:
        // 36 passes and 35 throws.
        FileReadBudget::check(path, file.size());
        QVERIFY_THROWS_EXCEPTION(FileRefusedError, FileReadBudget::check(path, file.size() - 1));
    }

    // The checked open keeps the file it opened: readers of the descriptor
    // read it whole although a pipe has taken its name since.
    void checkedOpenKeepsTheFileItOpened()
    {
        const QString path = m_dir.filePath(QStringLiteral("kept.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("kept bytes"), qint64(10));
        }
        // The ten bytes just fit the limit of 10; the next line shows that 9 is refused.
        const OpenedFile opened = FileReadBudget::openChecked(path, 10);
        QVERIFY_THROWS_EXCEPTION(FileRefusedError, FileReadBudget::openChecked(path, 9));
        // Removing the name does not remove the file while a descriptor holds it open, so the pipe
        // can take the same path without touching the opened bytes.
        QVERIFY(QFile::remove(path));
        QVERIFY(SpecialFiles::makePipe(path));
        QCOMPARE(opened.size(), qint64(10));
        char bytes[16] = {};
        // Reads from offset 0 wherever the descriptor stands. The buffer has room for 16 bytes, so
        // a result of 10 shows the file ends there, and the zeros left over terminate the string
        // compared next.
        QCOMPARE(::pread(opened.descriptor(), bytes, sizeof bytes, 0), ssize_t(10));
        QCOMPARE(QByteArray(bytes), QByteArray("kept bytes"));
        {
            const ReadBound bound(path);
            // A new open by name now meets the pipe and must refuse it, although the size limit is
            // the one that passed before.
            QVERIFY_THROWS_EXCEPTION(FileRefusedError, FileReadBudget::openChecked(path, 10));
        }
        QFile::remove(path);
    }

private:
    // Kept out of the slots, because Qt Test would run a private slot of this name as a test. Each
    // _data function calls it to run its test once per reader.
    void addReaderRows()
    {
        QTest::addColumn<int>("reader");
        for (int i = 0; i < int(readers().size()); ++i)
            QTest::newRow(readers().at(i).name) << i;
    }

    // Shared by all the tests and deleted with its contents when the test object goes, including
    // files left behind when a failed check returns early.
    QTemporaryDir m_dir;
};

APP_TEST(TestFileReadBudget)
#include "test_file_read_budget.moc"
