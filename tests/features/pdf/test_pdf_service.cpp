/*
 * Runs PdfService end to end: a test writes small generated files into a temporary folder, starts
 * one service call, waits for its task and then checks both the returned result and the bytes
 * found on disk. Helpers at the top build the inputs, map an operation name to a service call and
 * keep a reader that might hang on a thread of its own. Most cases are rows, where a slot ending
 * in _data fills a table and the slot of the same name runs once for each row. Pages are told
 * apart mainly by their widths, so order, loss and repetition show up in a list of numbers. The
 * engine library path is set once before the tests, and after each one the count of live native
 * blocks must return to zero.
 */
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_transform.h"
#include "features/document_tools/pdf/pdf_image_writer.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "packages/pagewright/ffi/native_memory.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "pdf_fixtures.h"
#include "support/app_test.h"
#include "support/interface_language.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>
#include <QtTest/QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Ends the run with qFatal when the file cannot be written whole, since QVERIFY returns without a
// value and so cannot stand in a function that returns one. WriteOnly truncates, so a test that
// reuses a name in a shared folder replaces the earlier file instead of appending to it.
QString writeFixture(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

// Gives empty bytes for a file that cannot be opened. A result that was never written therefore
// shows up in the caller's next comparison of sizes, widths or contents, not here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One flat colour over the whole picture. With alpha the fill is half transparent (128 of 255) and
// the image carries an alpha channel into the encoder, so a PNG made this way takes the route for
// transparent pictures.
QByteArray encodedImage(int width, int height, const char *format, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(200, 30, 30, 128) : QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Codes of 9 bits, packed as LZWDecode reads them.
QByteArray lzwCodes(const QList<int> &codes)
{
    // Codes are packed with the highest bit first and run across byte borders. The codes 256, 'q'
    // (113), 500 and 257 make 36 bits, which come out as the five bytes 80 1C 7E 90 10 in hex, the
    // last four bits being padding.
    QByteArray out;
    quint32 bits = 0;
    int pending = 0;
    for (const int code : codes) {
        // Bits already written out are not cleared; they move up and finally drop off the top of
        // the 32-bit word. At most 7 bits wait from the round before, so no more than 16 are still
        // needed after this step and none of those can be lost.
        bits = (bits << 9) | quint32(code);
        pending += 9;
        while (pending >= 8) {
            pending -= 8;
            out.append(char((bits >> pending) & 0xFF));
        }
    }
    // The bits left over are moved to the high end of a last byte and filled up with zeros, so the
    // reader finds them where the next code bits would be. Nothing is added when the codes end
    // exactly on a byte border.
    if (pending > 0)
        out.append(char((bits << (8 - pending)) & 0xFF));
    return out;
}

// Two pages, 200 and 300 pt wide: the first draws from a content stream
// stored under filter as bytes, the second from a sound one.
QByteArray pdfWithStoredStream(const QByteArray &filter, const QByteArray &bytes)
{
    // The references inside these strings count the list from 1: the catalogue is object 1, the
    // page tree 2, the first page 3 with its content in 4, the second page 5 with its content in
    // 6. Adding an entry in the middle would shift every later number. /Length is taken from the
    // bytes themselves, so the stored data stays exactly delimited even when it is no valid
    // encoding.
    const QByteArray sound = "0 0 1 rg 10 10 50 50 re f";
    return rawPdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                     "<< /Length " + QByteArray::number(bytes.size()) + " /Filter " + filter + " >>\nstream\n" + bytes
                         + "\nendstream",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 6 0 R >>",
                     "<< /Length " + QByteArray::number(sound.size()) + " >>\nstream\n" + sound + "\nendstream"});
}

// One service operation on input (the second input of a merge is `other`),
// writing into folder.
PdfResult runPdfOperation(const QString &operation, const QString &input, const QString &folder,
                          const QString &other = {})
{
    // Information writes nothing, a split writes its parts into folder, and the other operations
    // write out.pdf there. A name that matches none of the branches falls through to the merge at
    // the end, so a misspelt operation runs as a merge. The folder need not exist beforehand;
    // several callers pass a path that the operation has to create.
    PdfService &service = PdfService::instance();
    const QString output = QDir(folder).filePath(QStringLiteral("out.pdf"));
    if (operation == QLatin1String("info"))
        return waitForTask(service.getInfo({input}, {}));
    if (operation == QLatin1String("split"))
        return waitForTask(
            service.split({.inputPath = input, .outputFolder = folder, .mode = PdfSplitMode::everyPage}, {}, {}));
    if (operation == QLatin1String("extract")) {
        // Every page of the inputs used here.
        QList<int> pages;
        // Asks for pages 1 to 30 whatever the input holds. Numbers past its end are dropped by the
        // extraction with a warning, so a caller that compares warnings has to filter that one
        // out, and an input of more than 30 pages would be extracted only in part.
        for (int n = 1; n <= 30; ++n)
            pages.append(n);
        return waitForTask(service.extractPages({input, output, pages}, {}));
    }
    if (operation == QLatin1String("images"))
        return waitForTask(service.imagesToPdf({{input}, output, PdfImagePageSize::a4, true}));
    // An empty range list takes the whole input. Without a second input this is a merge of one
    // file, which still goes through the full merge path.
    QList<PdfMergeInput> inputs{{input, {}}};
    if (!other.isEmpty())
        inputs.append({other, {}});
    return waitForTask(service.mergeInputs({inputs, output}, {}));
}

// A page as the page grid draws it.
QImage renderedPage(const QString &path, int page)
{
    // Gives a null image when the document has too few pages or the page cannot be drawn. Two
    // pages drawn through here share the same box, 300 by 1200, so images of pages of equal size
    // can be compared pixel by pixel.
    QPdfDocument document;
    if (PdfService::openForRendering(document, path).pages < page)
        return {};
    const std::optional<QByteArray> png = PdfService::renderPage(document, page, QSize(300, 1200));
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

// pdf with an update appended that writes object `number` anew in
// `generation`, as a writer reusing a freed number does.
QByteArray withUpdate(const QByteArray &pdf, int number, int generation, const QByteArray &body)
{
    // Reads the offset of the newest cross-reference table: the text "startxref" and its line end
    // are 10 bytes, and the line after them holds the number. Searching from the end matters once
    // a file has had an update, because the last table is the one the new trailer must point back
    // to.
    const QByteArray previous = pdf.mid(pdf.lastIndexOf("startxref\n") + 10).split('\n').value(0);
    // /Size is carried over unchanged, which holds only while the update reuses an object number
    // the file already has. A number beyond the old size would need a larger value here.
    const QByteArray size =
        QRegularExpression(QStringLiteral("/Size (\\d+)")).match(QString::fromLatin1(pdf)).captured(1).toLatin1();
    QByteArray updated = pdf;
    // The offset is taken before the object is appended, so it is the position of the object's own
    // header. Its table entry has the fixed 20 bytes the format asks for: ten digits of offset,
    // five of generation, the letter n, and the separators and line end between and after them.
    const qsizetype object = updated.size();
    updated += QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n" + body + "\nendobj\n";
    const qsizetype table = updated.size();
    updated += "xref\n" + QByteArray::number(number) + " 1\n" + QByteArray::number(object).rightJustified(10, '0') + ' '
               + QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    // /Prev links to the older table, so objects the update does not name are still found through
    // it. /Root is written as object 1, so the PDF passed in must have its catalogue there, as the
    // lists given to rawPdfOf here do.
    updated += "trailer\n<< /Size " + size + " /Root 1 0 R /Prev " + previous + " >>\nstartxref\n"
               + QByteArray::number(table) + "\n%%EOF\n";
    return updated;
}

// work on a thread of its own, awaited 20 s at most. Qt Pdf's reader walks
// a page tree that loops without end, holding the one lock every Qt Pdf
// document takes, so no later test could render: the run ends there.
template <typename T>
T finishedWithin(std::function<T()> work)
{
    // The value is written before the flag, and the waiting side reads it only after it has seen
    // the flag set. The atomic store and load order the two, so the value needs no lock.
    struct State
    {
        std::atomic_bool done = false;
        T value{};
    };
    // Shared by the waiting side and the thread, so the state lives as long as whichever of them
    // finishes last. The thread also takes its own copy of work, hence nothing it uses lies on the
    // caller's stack.
    auto state = std::make_shared<State>();
    // Detached, because a thread stuck in an endless walk could never be joined and the test would
    // hang at the join instead of reporting the time limit.
    std::thread([state, work] {
        state->value = work();
        state->done = true;
    }).detach();
    // qWaitFor keeps handling events while it waits. After the limit the process is ended instead
    // of the one test being failed, for the reason given above the function.
    if (!QTest::qWaitFor([&state] { return state->done.load(); }, 20000))
        qFatal("Qt Pdf did not return within 20 s: its lock stays taken");
    return state->value;
}

// The document is made, used and destroyed on the worker thread; only the opening, which is page
// count and failure, comes back. Tests whose file may loop go through here, so a loop that slips
// past the check ends the run after the limit instead of hanging it.
PdfRenderOpening openedForRendering(const QString &path)
{
    return finishedWithin<PdfRenderOpening>([path] {
        QPdfDocument document;
        return PdfService::openForRendering(document, path);
    });
}

// Every entry of a folder, hidden ones too.
QStringList pdfFolderEntries(const QString &folder)
{
    // Sorted by name, so the result can be compared with a list written in that order. Hidden
    // entries are included because a temporary file left behind under a dotted name would
    // otherwise go unnoticed; subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Tests that use m_dir share one folder and may overwrite each other's fixtures, which is why
// names such as book.pdf recur. Where a test runs once for each row or lists a whole folder, it
// mostly makes a QTemporaryDir of its own: an output left by an earlier row would push the next
// one to a different free name.
class TestPdfService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the library path is known before the first service
    // call. The path is a macro the build defines.
    void initTestCase() { PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH)); }

    void init() { QVERIFY(m_dir.isValid()); }

    // Runs after each test and after each row. It polls instead of checking once, so a block
    // released shortly after the result has arrived still counts as released, while one that is
    // kept fails the row that kept it.
    void cleanup() { QTRY_COMPARE(liveNativeBlocks(), 0); }

    void parsesPageRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<PageRange>>("ranges");
        // Five chunks give three ranges. "5" becomes 5 to 5, "x" is no number and "7-" has no end,
        // so both are dropped, and "2-1" is kept as written: putting a reversed range in order is
        // left to the operation that uses it.
        QTest::newRow("mixed") << QStringLiteral("1-3, 5, x, 7-, 2-1") << QList<PageRange>{{1, 3}, {5, 5}, {2, 1}};
        QTest::newRow("spaces") << QStringLiteral("  4 - 6 ,, 9 ") << QList<PageRange>{{4, 6}, {9, 9}};
        // A leading minus is not read as "up to 3", and three numbers in one chunk are not cut
        // down to the first two. Both give no range at all instead of a guess.
        QTest::newRow("minus three") << QStringLiteral("-3") << QList<PageRange>{};
        QTest::newRow("three chunks") << QStringLiteral("1-2-3") << QList<PageRange>{};
        QTest::newRow("empty") << QString() << QList<PageRange>{};
    }

    void parsesPageRanges()
    {
        QFETCH(QString, text);
        QFETCH(QList<PageRange>, ranges);
        QCOMPARE(parsePageRangeSelection(text, 0).ranges, ranges);
    }

    void infoCountsPages()
    {
        // widthsFrom(101, 7) stands for pages 101, 102 and so on up to 107 pt wide. Since each
        // width occurs once, a list of widths read back from an output says exactly which source
        // pages it holds and in which order.
        const QByteArray bytes = makePdf(widthsFrom(101, 7));
        const QString path = writeFixture(m_dir.path(), QStringLiteral("seven.pdf"), bytes);
        const PdfResult info = waitForTask(PdfService::instance().getInfo({path}, {}));
        QVERIFY(info.success());
        QCOMPARE(info.pageCount, 7);
        QCOMPARE(info.fileSize, bytes.size());

        // The text after the common prefix tells the two causes apart: a missing file is reported
        // by the file layer, whereas the next file can be read but has only a PDF header and no
        // objects, so the engine reports it.
        const PdfResult missing =
            waitForTask(PdfService::instance().getInfo({m_dir.filePath(QStringLiteral("no.pdf"))}, {}));
        QVERIFY(!missing.success());
        QVERIFY(missing.error->startsWith(QStringLiteral("读取 PDF 失败: FileSystemException: ")));
        const QString broken = writeFixture(m_dir.path(), QStringLiteral("broken.pdf"), "%PDF-1.4 nothing");
        const PdfResult bad = waitForTask(PdfService::instance().getInfo({broken}, {}));
        QVERIFY(bad.error->startsWith(QStringLiteral("读取 PDF 失败: PdfEngineError: ")));
    }

    // Work awaited on pool threads, with a token nobody cancels: nothing of
    // it is left for another thread to end.
    void countsPagesOnPoolThreads()
    {
        // Qt reports the misuse of an object from a foreign thread only as a warning, which would
        // let the test pass. The filter has to be in place before the first job starts.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("another thread")));
        const QString input = writeFixture(m_dir.path(), QStringLiteral("pool.pdf"), makePdf(widthsFrom(101, 3)));
        QAtomicInt counted = 0;
        // Declared after the input and the counter the jobs use by reference, so it is destroyed
        // before them. Its destructor waits for running jobs, which matters when a failed check
        // leaves the function early.
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        // Eight jobs on four threads, so threads are used again for a second wait. A job adds to
        // the counter only when it got the right page count, so a total of 8 says that none failed
        // or gave a wrong number.
        for (int i = 0; i < 8; ++i) {
            pool.start([&] {
                if (waitForTask(PdfService::instance().getInfo({input}, {})).pageCount == 3)
                    counted.fetchAndAddRelaxed(1);
            });
        }
        // Waits with events being handled instead of blocking in the pool's own wait, so work that
        // needs the main thread's event loop can still finish.
        QVERIFY(QTest::qWaitFor([&] { return pool.activeThreadCount() == 0; }, 20000));
        QCOMPARE(counted.loadRelaxed(), 8);
    }

    // A layer the document hides stays hidden in what is made of its pages.
    void outputsKeepWhatTheDocumentHides_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("expected");
        // The expected strings are a layer's name with its state. Where a row lists both layers,
        // they stand in alphabetical order, because the test collects them from a QMap, which is
        // walked in key order.
        const QString hidden = QStringLiteral("Hidden text=hidden"), shown = QStringLiteral("Shown text=shown");
        QTest::newRow("split") << QStringLiteral("split") << QStringList{QStringLiteral("hidden")}
                               << QStringList{hidden};
        QTest::newRow("extract") << QStringLiteral("extract") << QStringList{QStringLiteral("hidden")}
                                 << QStringList{hidden};
        QTest::newRow("merge, layers first")
            << QStringLiteral("merge") << QStringList{QStringLiteral("hidden"), QStringLiteral("plain")}
            << QStringList{hidden};
        QTest::newRow("merge, layers after plain pages")
            << QStringLiteral("merge") << QStringList{QStringLiteral("plain"), QStringLiteral("hidden")}
            << QStringList{hidden};
        QTest::newRow("merge, one shows its layer, the next hides its own")
            << QStringLiteral("merge") << QStringList{QStringLiteral("shown"), QStringLiteral("hidden")}
            << QStringList{hidden, shown};
    }

    void outputsKeepWhatTheDocumentHides()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QStringList paths;
        // "plain" is one page without layers; the other two names give the layered document with
        // its layer hidden or shown. The order of the list is the order of the merge, so the rows
        // cover layers in the first input, in the second and in both.
        for (const QString &input : std::as_const(inputs)) {
            const QByteArray bytes = input == QLatin1String("plain") ? makePdf({200})
                                                                     : makeLayeredPdf(input == QLatin1String("hidden"));
            paths.append(writeFixture(dir.path(), input + QStringLiteral(".pdf"), bytes));
        }
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const PdfResult result =
            runPdfOperation(operation, paths.first(), folder, paths.size() > 1 ? paths.at(1) : QString());
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        // Exactly one file is expected from a split too, since the row that splits has a single
        // page. The file is looked up by listing because its name differs between operations.
        const QStringList outputs = pdfFolderEntries(folder);
        QCOMPARE(outputs.size(), 1);
        QStringList layers;
        const QMap<QString, bool> found = pageLayersHidden(readAll(QDir(folder).filePath(outputs.first())));
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            layers.append(it.key() + (it.value() ? QStringLiteral("=hidden") : QStringLiteral("=shown")));
        QCOMPARE(layers, expected);
        // Drawn as the source draws it: the hidden line stays off the page.
        const QString source = paths.at(std::max<qsizetype>(0, inputs.indexOf(QStringLiteral("hidden"))));
        // The inputs have one page each, so an input's place in the list is also its page in the
        // output. For {plain, hidden} the index is 1 and page 2 is compared with page 1 of the
        // hidden source; for a single input it is page 1 with page 1.
        const int page = int(std::max<qsizetype>(0, inputs.indexOf(QStringLiteral("hidden")))) + 1;
        QCOMPARE(renderedPage(QDir(folder).filePath(outputs.first()), page), renderedPage(source, 1));
    }

    // Ten pages at four to a file give parts of 4, 4 and 2, the last one holding the rest. Names
    // carry the part's number counted from 1, and outputFiles lists the parts in page order.
    void splitsByCount()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("book.pdf"), makePdf(widthsFrom(101, 10)));
        const QString out = m_dir.filePath(QStringLiteral("parts"));
        QList<std::pair<int, int>> progress;
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::byPageCount, .pagesPerFile = 4}, {},
            [&](int d, int t) {
                progress.append({d, t});
            }));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        // For a split, pageCount is the number of files made, not of pages: 3 here for a source of
        // 10 pages.
        QCOMPARE(result.pageCount, 3);
        const QStringList expected{QDir(out).filePath(QStringLiteral("book_part_1.pdf")),
                                   QDir(out).filePath(QStringLiteral("book_part_2.pdf")),
                                   QDir(out).filePath(QStringLiteral("book_part_3.pdf"))};
        QCOMPARE(*result.outputFiles, expected);
        // The first width of each part shows where the cut fell: 101, then 105 after four pages,
        // then 109 after eight. A part that began one page early or late would show at once.
        QCOMPARE(pageWidths(readAll(expected[0])), widthsFrom(101, 4));
        QCOMPARE(pageWidths(readAll(expected[1])), widthsFrom(105, 4));
        QCOMPARE(pageWidths(readAll(expected[2])), widthsFrom(109, 2));
        for (const QString &file : expected)
            QVERIFY(qpdfCheck(readAll(file)));
        // Progress counts source pages, not parts. It is reported after each part with the pages
        // done so far, so the steps are 4, 8 and 10 of 10, and the order of the list shows that
        // parts are reported in order although some may be prepared ahead.
        QCOMPARE(progress, (QList<std::pair<int, int>>{{4, 10}, {8, 10}, {10, 10}}));
        QVERIFY(result.warnings.isEmpty());
    }

    // On several lanes the split takes the pages out of one parse and writes
    // them elsewhere; each part holds what extracting its pages alone (one
    // lane) gives, fonts and pictures included, overlapping ranges too.
    void splitsOnLanesSideBySideAsOneLaneWould()
    {
        const QByteArray bytes = makeBookPdf(45, 4, 9);
        const QString input = writeFixture(m_dir.path(), QStringLiteral("shared.pdf"), bytes);
        const QString out = m_dir.filePath(QStringLiteral("shared_parts"));
        // Pages 5 to 7 lie in two ranges, and 40 to 44 both in the long range and in the reversed
        // one, so the same page must be taken more than once without one part disturbing another.
        // Each range has valid pages, so each gives a file.
        const QList<PageRange> ranges{{1, 7}, {5, 12}, {20, 45}, {3, 3}, {44, 40}};
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::byRange, .ranges = ranges}, {}, {}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.outputFiles->size(), ranges.size());
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            const PageRange range = ranges[i];
            QList<int> numbers;
            // A reversed range covers the same pages in rising order: {44, 40} is compared with an
            // extraction of 40, 41, 42, 43 and 44, because the split writes it that way round.
            for (int n = std::min(range.start, range.end); n <= std::max(range.start, range.end); ++n)
                numbers.append(n);
            // Written beside the split's folder, not into it, and with the range's index in the
            // name, so neither run has to dodge the other's files.
            const QString alone = m_dir.filePath(QStringLiteral("alone_%1.pdf").arg(i));
            const PdfResult extracted = waitForTask(PdfService::instance().extractPages({input, alone, numbers}, {}));
            QVERIFY2(extracted.success(), qPrintable(extracted.error.value_or(QString())));
            const QByteArray part = readAll(result.outputFiles->at(i));
            QVERIFY(qpdfCheck(part));
            const auto pages = inspectPages(part);
            // The two outputs are compared page by page, by box, drawing commands and raw image
            // bytes, not as whole files, whose objects may be numbered and ordered differently for
            // the same pages.
            const auto expected = inspectPages(readAll(alone));
            QCOMPARE(pages.size(), numbers.size());
            for (qsizetype k = 0; k < pages.size(); ++k) {
                QCOMPARE(pages[k].mediaBoxText, expected[k].mediaBoxText);
                QCOMPARE(pages[k].contents, expected[k].contents);
                QCOMPARE(pages[k].imageRawData, expected[k].imageRawData);
            }
        }
    }

    void splitCopiesStreamsThatDoNotDecode_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodes");
        // In LZW data 256 clears the table and 257 ends the data. After a clear and a single
        // literal the table has no entry 500, so the decoder has to stop there.
        QTest::newRow("LZW code beyond its table")
            << QByteArray("/LZWDecode") << lzwCodes({256, 'q', 500, 257}) << false;
        // The length is given because these are raw bytes, not text. The first two are a normal
        // zlib header; the next byte, all ones, announces a block of type 3, which the format
        // reserves, so decoding fails at the first block. The filter stands in an array here, the
        // other way a PDF may write it.
        QTest::newRow("Flate in a list, a bad block")
            << QByteArray("[/FlateDecode]") << QByteArray("x\x9c\xff\xff\xff\xff\xff\xff", 8) << false;
        QTest::newRow("hex with a letter") << QByteArray("/ASCIIHexDecode") << QByteArray("30 31 zz 32>") << false;
        // Base 85 uses the characters from '!' to 'u', and the 'v' lies one past that range.
        QTest::newRow("base 85 out of range") << QByteArray("/ASCII85Decode") << QByteArray("87cURv~>") << false;
        // Decodes to the text "00 g", which is what the test expects in the page's contents. This
        // row shows that the same filter is handled normally when its data is good.
        QTest::newRow("sound hex") << QByteArray("/ASCIIHexDecode") << QByteArray("30 30 20 67>") << true;
    }

    // Every page goes into its part; a content stream that does not decode
    // is copied as it is stored, and each part is what extraction writes.
    void splitCopiesStreamsThatDoNotDecode()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodes);
        // A fresh folder for each row: the split never overwrites, so parts left by the row before
        // would shift the names this test expects.
        QTemporaryDir dir;
        const QByteArray source = pdfWithStoredStream(filter, bytes);
        const QString input = writeFixture(dir.path(), QStringLiteral("damaged.pdf"), source);
        const QString out = QDir(dir.path()).filePath(QStringLiteral("parts"));
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::everyPage}, {}, {}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        QVERIFY2(result.warnings.isEmpty(), qPrintable(result.warnings.join(QLatin1Char('\n'))));
        const QStringList parts{QDir(out).filePath(QStringLiteral("damaged_page_1.pdf")),
                                QDir(out).filePath(QStringLiteral("damaged_page_2.pdf"))};
        QCOMPARE(result.outputFiles.value_or(QStringList()), parts);
        const QList<QList<PdfStoredContents>> stored = storedPageContents(source);
        // Checks the fixture first: the damaged bytes must stand in the source exactly as given.
        // Otherwise the comparison below could pass on a stream that was already altered while the
        // file was built.
        QCOMPARE(stored.value(0).value(0).bytes, bytes);
        const QByteArray first = readAll(parts[0]);
        QCOMPARE(pageWidths(first), QList<double>{200});
        // A stream that decodes may be stored in another encoding in the part, so only its decoded
        // text is compared. One that does not decode has no such text, and its stored form must
        // match the source entry exactly.
        if (decodes)
            QCOMPARE(inspectPages(first).value(0).contents, QStringLiteral("00 g"));
        else
            QCOMPARE(storedPageContents(first), QList<QList<PdfStoredContents>>{stored[0]});
        // The second page draws from a sound stream, so its part has to come out whole whatever
        // happened to the neighbour before it.
        const QByteArray second = readAll(parts[1]);
        QCOMPARE(pageWidths(second), QList<double>{300});
        QString check;
        QVERIFY2(qpdfCheck(second, &check), qPrintable(check));
        const QString alone = QDir(dir.path()).filePath(QStringLiteral("alone.pdf"));
        QVERIFY(waitForTask(PdfService::instance().extractPages({input, alone, {1}}, {})).success());
        // Splitting and extracting reach the page by different routes. Here their outputs are held
        // against each other directly, so a change in how one of them copies streams shows up even
        // when both still give valid files.
        QCOMPARE(storedPageContents(first), storedPageContents(readAll(alone)));
    }

    // A file listing many pages stops between pages once the token is cancelled;
    // what was written stays.
    void stopsBetweenPagesWhenCancelled()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("many.pdf"), makePdf(widthsFrom(100, 40)));
        const QString out = m_dir.filePath(QStringLiteral("stopped"));
        const CancelToken cancel = CancelToken::create();
        const PdfResult stopped = waitForTask(
            PdfService::instance().split({.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::everyPage},
                                         cancel, [cancel](int done, int) {
                                             // The callback runs inside the split, after the third
                                             // part is written, so the cancel always falls at the
                                             // same place. It holds a copy of the token;
                                             // cancelling the copy stops the split because copies
                                             // share one state.
                                             if (done == 3) {
                                                 // The part after it is extracted ahead meanwhile; it must
                                                 // not be written once the cancel comes.
                                                 QTest::qWait(100);
                                                 cancel.cancel();
                                             }
                                         }));
        QVERIFY(!stopped.success());
        QCOMPARE(*stopped.error, QStringLiteral("拆分已取消"));
        QCOMPARE(stopped.failure.value_or(PdfFailure{}).kind, PdfFailureKind::cancelled);
        // Exactly three: the files written before the cancel are not taken back, and the fourth,
        // although it may be ready by then, is not written.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);

        // From here on the token is cancelled before the work begins. The three calls show it
        // differently: rendering gives an empty list of pages, information an error that mentions
        // the cancel, and extraction an error with no file made.
        cancel.cancel();
        const auto pages = waitForTask(PdfService::instance().renderAllPages({input}, cancel, {})).pages;
        QVERIFY(pages.isEmpty());
        const PdfResult info = waitForTask(PdfService::instance().getInfo({input}, cancel));
        QVERIFY(!info.success());
        QVERIFY2(info.error->contains(QStringLiteral("cancel")), qPrintable(*info.error));
        const QString extracted = m_dir.filePath(QStringLiteral("stopped_extract.pdf"));
        const PdfResult extraction =
            waitForTask(PdfService::instance().extractPages({input, extracted, {1, 2, 3}}, cancel));
        QVERIFY(!extraction.success());
        QVERIFY(!QFile::exists(extracted));

        // A token nobody cancelled lets the same work run to its end.
        const CancelToken fresh = CancelToken::create();
        // Same input, same calls, another token. This shows that the refusals above came from the
        // token and not from the file or the options, and that a cancelled run leaves nothing
        // behind that stops the next one.
        QCOMPARE(waitForTask(PdfService::instance().renderAllPages({input, QSize(60, 240)}, fresh, {})).pages.size(),
                 40);
        QCOMPARE(waitForTask(PdfService::instance().getInfo({input}, fresh)).pageCount, 40);
        QVERIFY(waitForTask(PdfService::instance().extractPages({input, extracted, {1, 2, 3}}, fresh)).success());
        QCOMPARE(pageWidths(readAll(extracted)), widthsFrom(100, 3));
    }

    void splitsByRangeWithWarnings()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("book.pdf"), makePdf(widthsFrom(101, 10)));
        const QString out = m_dir.filePath(QStringLiteral("ranges"));
        // The range runs past the end of a 10 page book. Pages 8, 9 and 10 are written, 11 and 12
        // are named in a warning, and the file name keeps the range as it was asked for, 8-12, not
        // as it was cut.
        const PdfResult result = waitForTask(PdfService::instance().split({.inputPath = input,
                                                                           .outputFolder = out,
                                                                           .mode = PdfSplitMode::byRange,
                                                                           .ranges = QList<PageRange>{{8, 12}}},
                                                                          {}, {}));
        QVERIFY(result.success());
        const QString file = QDir(out).filePath(QStringLiteral("book_8-12.pdf"));
        QCOMPARE(*result.outputFiles, QStringList{file});
        QCOMPARE(pageWidths(readAll(file)), widthsFrom(108, 3));
        QVERIFY(qpdfCheck(readAll(file)));
        QCOMPARE(result.warnings, QStringList{QStringLiteral("范围 8-12 跳过无效页面：11, 12")});

        // Several parts of one source, each a document of its own.
        const PdfResult several =
            waitForTask(PdfService::instance().split({.inputPath = input,
                                                      .outputFolder = out,
                                                      .mode = PdfSplitMode::byRange,
                                                      .ranges = QList<PageRange>{{3, 1}, {20, 20}, {2, 2}, {9, 10}}},
                                                     {}, {}));
        QVERIFY(several.success());
        // Four ranges, three files: 20-20 has no valid page and leaves only a warning. Later
        // ranges move up in outputFiles, so an index in that list is not an index into the ranges.
        QCOMPARE(several.outputFiles->size(), 3);
        // The range was given as {3, 1}; its part holds the widths 101, 102 and 103 in rising
        // order.
        QCOMPARE(pageWidths(readAll(several.outputFiles->at(0))), widthsFrom(101, 3));
        QCOMPARE(pageWidths(readAll(several.outputFiles->at(1))), widthsFrom(102, 1));
        QCOMPARE(pageWidths(readAll(several.outputFiles->at(2))), widthsFrom(109, 2));
        for (const QString &part : *several.outputFiles)
            QVERIFY(qpdfCheck(readAll(part)));
        QCOMPARE(several.warnings, QStringList{QStringLiteral("范围 20-20 没有有效页面")});

        // When no range has a valid page the split fails instead of succeeding with nothing. The
        // error quotes the warnings of the first three ranges only, so the fourth, 30-31, does not
        // appear in the text.
        const PdfResult none =
            waitForTask(PdfService::instance().split({.inputPath = input,
                                                      .outputFolder = out,
                                                      .mode = PdfSplitMode::byRange,
                                                      .ranges = QList<PageRange>{{11, 12}, {20, 20}, {0, 0}, {30, 31}}},
                                                     {}, {}));
        QVERIFY(!none.success());
        QCOMPARE(*none.error, QStringLiteral("没有成功拆分任何页面：范围 11-12 没有有效页面；范围 20-20 没有有效页面；"
                                             "范围 0-0 没有有效页面"));
        // An absent or zero setting is refused with a sentence of its own before any page is
        // taken, without the operation's prefix. The unreadable file further down fails inside the
        // work and does get the prefix.
        const PdfResult noRanges = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::byRange}, {}, {}));
        QCOMPARE(*noRanges.error, QStringLiteral("未指定页面范围"));
        const PdfResult zero = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::byPageCount, .pagesPerFile = 0}, {}, {}));
        QCOMPARE(*zero.error, QStringLiteral("每份页数必须大于 0"));
        const QString broken = writeFixture(m_dir.path(), QStringLiteral("broken.pdf"), "%PDF-1.4 nothing");
        const PdfResult bad = waitForTask(PdfService::instance().split(
            {.inputPath = broken, .outputFolder = out, .mode = PdfSplitMode::byPageCount, .pagesPerFile = 2}, {}, {}));
        QVERIFY(bad.error->startsWith(QStringLiteral("拆分 PDF 失败: PdfEngineError: ")));
    }

    void failuresTheWorkStatesCarryTheirKind_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("account");
        const int request = int(PdfFailureKind::request);
        const int other = int(PdfFailureKind::other);
        // Left null on purpose as a marker: the test reads a null account as "the same text as the
        // one shown". A row with a text of its own here expects the log to say more than the page
        // does.
        const QString same;
        // clang-format off
        QTest::newRow("merge of nothing") << "merge nothing" << request << "zh_CN" << "没有要合并的文件" << same;
        QTest::newRow("merge range outside") << "merge outside" << request << "zh_CN" << "b.pdf 没有有效的页面范围"
                                             << "合并 PDF 失败: Invalid argument(s): b.pdf 没有有效的页面范围";
        QTest::newRow("split without ranges") << "split no ranges" << request << "zh_CN" << "未指定页面范围" << same;
        QTest::newRow("split of none per file") << "split zero" << request << "zh_CN" << "每份页数必须大于 0" << same;
        // A split in which every range is invalid counts as other, while an extraction in which
        // every page is invalid counts as a request. The difference is part of what callers see,
        // so the rows pin it down.
        QTest::newRow("split without a valid range") << "split outside" << other << "zh_CN"
                                                     << "没有成功拆分任何页面：范围 11-12 没有有效页面" << same;
        QTest::newRow("extract without a valid page") << "extract outside" << request << "zh_CN"
                                                      << "没有有效的页码可提取" << same;
        QTest::newRow("merge of nothing, en_US") << "merge nothing" << request << "en_US" << "No files to merge" << same;
        // Only the sentence changes with the language. The prefix around it stays as it is in the
        // first set of rows, because it belongs to the account for the log and not to the text
        // shown.
        QTest::newRow("merge range outside, en_US") << "merge outside" << request << "en_US"
                                                    << "b.pdf has no valid page range"
                                                    << "合并 PDF 失败: Invalid argument(s): b.pdf has no valid page range";
        QTest::newRow("split without ranges, en_US") << "split no ranges" << request << "en_US"
                                                     << "No page range given" << same;
        QTest::newRow("split of none per file, en_US") << "split zero" << request << "en_US"
                                                       << "Pages per file must be greater than 0" << same;
        QTest::newRow("split without a valid range, en_US") << "split outside" << other << "en_US"
                                                            << "No page could be split: Range 11-12: no valid page"
                                                            << same;
        QTest::newRow("extract without a valid page, en_US") << "extract outside" << request << "en_US"
                                                             << "No valid page number to extract" << same;
        // clang-format on
    }

    // A failure the work states itself comes with a kind, and its text is
    // what the pages show, in the interface language; the account for the
    // log keeps the operation's prefix.
    void failuresTheWorkStatesCarryTheirKind()
    {
        QFETCH(QString, operation);
        QFETCH(int, kind);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, account);
        // Given a name so that it lives to the end of the test. As an unnamed temporary it would
        // be gone after this line, before any service call had made its text.
        const InterfaceLanguage inLanguage(language);
        QTemporaryDir dir;
        // Five pages here and two in the other file. That makes 5 to 9 wholly outside the second
        // file, 11 to 12 outside this one, and 0 and 9 on either side of its page numbers.
        const QString a = writeFixture(dir.path(), QStringLiteral("a.pdf"), makePdf(widthsFrom(101, 5)));
        const QString b = writeFixture(dir.path(), QStringLiteral("b.pdf"), makePdf(widthsFrom(201, 2)));
        const QString output = dir.filePath(QStringLiteral("out.pdf"));
        const QString folder = dir.filePath(QStringLiteral("parts"));
        PdfService &service = PdfService::instance();
        PdfResult result;
        // Each branch makes the smallest request that fails for the named reason. The last one has
        // no name check: what is not listed above is taken as the extraction without a valid page.
        if (operation == QLatin1String("merge nothing"))
            result = waitForTask(service.mergeInputs({{}, output}, {}));
        else if (operation == QLatin1String("merge outside"))
            result = waitForTask(service.mergeInputs({{{a, {}}, {b, {{5, 9}}}}, output}, {}));
        else if (operation == QLatin1String("split no ranges"))
            result = waitForTask(
                service.split({.inputPath = a, .outputFolder = folder, .mode = PdfSplitMode::byRange}, {}, {}));
        else if (operation == QLatin1String("split zero"))
            result = waitForTask(service.split(
                {.inputPath = a, .outputFolder = folder, .mode = PdfSplitMode::byPageCount, .pagesPerFile = 0}, {},
                {}));
        else if (operation == QLatin1String("split outside"))
            result = waitForTask(service.split({.inputPath = a,
                                                .outputFolder = folder,
                                                .mode = PdfSplitMode::byRange,
                                                .ranges = QList<PageRange>{{11, 12}}},
                                               {}, {}));
        else
            result = waitForTask(service.extractPages({a, output, {0, 9}}, {}));
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(int(result.failure->kind), kind);
        QCOMPARE(result.failure->text, text);
        QCOMPARE(result.error, std::optional<QString>(account.isNull() ? text : account));
        // A request that is refused must not leave an output behind, not even an empty one. For
        // the splits, which never use this path, the check holds by itself.
        QVERIFY(!QFileInfo::exists(output));
    }

    void splitsEveryPageWithoutOverwriting()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("pair.pdf"), makePdf(widthsFrom(101, 2)));
        const QString out = m_dir.filePath(QStringLiteral("pages"));
        QDir().mkpath(out);
        // Takes the name the first part would get. The split must move to the next free one,
        // pair_page_1_1.pdf, and the second part keeps its plain name because nothing stands in
        // its way.
        writeFixture(out, QStringLiteral("pair_page_1.pdf"), "taken");
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::everyPage}, {}, {}));
        QVERIFY(result.success());
        QCOMPARE(*result.outputFiles, (QStringList{QDir(out).filePath(QStringLiteral("pair_page_1_1.pdf")),
                                                   QDir(out).filePath(QStringLiteral("pair_page_2.pdf"))}));
        // The old content is compared, not just the file's presence, since an overwrite would keep
        // the name.
        QCOMPARE(readAll(QDir(out).filePath(QStringLiteral("pair_page_1.pdf"))), QByteArray("taken"));
        QCOMPARE(pageWidths(readAll(result.outputFiles->at(1))), QList<double>{102});
    }

    void extractsValidPagesOnly()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("three.pdf"), makePdf(widthsFrom(101, 3)));
        const QString output = m_dir.filePath(QStringLiteral("picked.pdf"));
        // Page numbers are used in the order given and repeats are kept, so {2, 9, 2} gives page 2
        // twice and drops 9 with a warning. A merge differs in this: there, overlapping ranges of
        // one input give each page once.
        const PdfResult result = waitForTask(PdfService::instance().extractPages({input, output, {2, 9, 2}}, {}));
        QVERIFY(result.success());
        // Here pageCount is the number of pages written, 2 of the 3 asked for. fileSize is checked
        // further down against the bytes really on disk.
        QCOMPARE(result.pageCount, 2);
        QCOMPARE(*result.outputPath, output);
        QCOMPARE(result.warnings, QStringList{QStringLiteral("忽略无效页码：9")});
        const QByteArray written = readAll(output);
        QCOMPARE(result.fileSize, written.size());
        QCOMPARE(pageWidths(written), (QList<double>{102, 102}));
        QVERIFY(qpdfCheck(written));

        // Page numbers start at 1 and the file has 3 pages, so 0 and 4 are the nearest invalid
        // numbers on either side.
        const PdfResult none = waitForTask(PdfService::instance().extractPages({input, output, {0, 4}}, {}));
        QCOMPARE(*none.error, QStringLiteral("没有有效的页码可提取"));
    }

    void warningsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QStringList>("extract");
        // The row gives the split's two warnings in the order of its ranges: first the one that
        // was cut, then the one that was empty. The extraction asks for pages 2 and 19 of ten, so
        // only 19 is reported.
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"范围 8-12 跳过无效页面：11, 12", "范围 20-20 没有有效页面"}
                               << QStringList{"忽略无效页码：19"};
        QTest::newRow("en_US") << "en_US"
                               << QStringList{"Range 8-12: invalid pages skipped: 11, 12", "Range 20-20: no valid page"}
                               << QStringList{"Invalid page numbers ignored: 19"};
    }

    // The warnings of a split and of an extraction are sentences in the
    // interface language, as the pages show them.
    void warningsFollowTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, split);
        QFETCH(QStringList, extract);
        const InterfaceLanguage inLanguage(language);
        QTemporaryDir dir;
        const QString input = writeFixture(dir.path(), QStringLiteral("book.pdf"), makePdf(widthsFrom(101, 10)));
        // Both kinds of warning come from one split, which still succeeds because 8 to 12 has
        // valid pages. With only the empty range it would be a failure and the texts would end up
        // in the error instead.
        const PdfResult parts =
            waitForTask(PdfService::instance().split({.inputPath = input,
                                                      .outputFolder = dir.filePath(QStringLiteral("parts")),
                                                      .mode = PdfSplitMode::byRange,
                                                      .ranges = QList<PageRange>{{8, 12}, {20, 20}}},
                                                     {}, {}));
        QVERIFY(parts.success());
        QCOMPARE(parts.warnings, split);
        const PdfResult picked = waitForTask(
            PdfService::instance().extractPages({input, dir.filePath(QStringLiteral("picked.pdf")), {2, 19}}, {}));
        QVERIFY(picked.success());
        QCOMPARE(picked.warnings, extract);
    }

    // The pages go into the file as the engine writes them: under the first
    // free name, whole, with their text and pictures as in the source.
    void extractsBookPagesIntoAFreeName()
    {
        const QByteArray book = makeBookPdf(30, 2, 4);
        const QString input = writeFixture(m_dir.path(), QStringLiteral("book.pdf"), book);
        writeFixture(m_dir.path(), QStringLiteral("chosen.pdf"), "taken");
        const PdfResult result = waitForTask(
            PdfService::instance().extractPages({input, m_dir.filePath(QStringLiteral("chosen.pdf")), {6, 2, 6}}, {}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        // The name asked for is taken, so the result is under another one. Callers have to read
        // outputPath; the path they passed in still names the old file.
        QCOMPARE(*result.outputPath, m_dir.filePath(QStringLiteral("chosen_1.pdf")));
        QCOMPARE(readAll(m_dir.filePath(QStringLiteral("chosen.pdf"))), QByteArray("taken"));
        const QByteArray written = readAll(*result.outputPath);
        QCOMPARE(result.fileSize, written.size());
        QString message;
        QVERIFY2(qpdfCheck(written, &message), qPrintable(message));
        const auto pages = inspectPages(written);
        const auto source = inspectPages(book);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The pages asked for were 6, 2 and 6, counted from 1; these are their places counted
            // from 0 in the source list.
            const int from = QList<int>{5, 1, 5}[i];
            QCOMPARE(pages[i].contents, source[from].contents);
            QCOMPARE(pages[i].imageRawData, source[from].imageRawData);
        }
    }

    // An extraction stopped before its pages were written leaves no file.
    void cancelledExtractionLeavesNoFile()
    {
        // A hundred pages with pictures, so that writing takes long enough for the cancel to
        // arrive while the file is still open.
        const QString input = writeFixture(m_dir.path(), QStringLiteral("long.pdf"), makeBookPdf(100, 1, 1, 256));
        const QString output = m_dir.filePath(QStringLiteral("stopped.pdf"));
        QList<int> pages;
        for (int n = 1; n <= 100; ++n)
            pages.append(n);
        const CancelToken cancel = CancelToken::create();
        bool started = false;
        // Set once the first bytes of the output are on their way.
        QTimer poll;
        // Fires on each pass of the event loop while waitForTask waits. The output appears under
        // its final name as soon as writing begins, so its existence is the sign that the
        // extraction is under way. The timer may see the file several times; cancelling again
        // changes nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QFileInfo::exists(output)) {
                started = true;
                cancel.cancel();
            }
        });
        poll.start(0);
        const PdfResult result = waitForTask(PdfService::instance().extractPages({input, output, pages}, cancel));
        poll.stop();
        // The cancel races with the extraction, and on a fast machine the extraction may win. That
        // says nothing about the clean-up, so the test is skipped, not failed.
        if (result.success()) {
            QSKIP("the extraction ended before the cancel was seen");
        }
        // Without this the last check would prove little: the file must have been there once for
        // its absence at the end to mean that it was removed.
        QVERIFY(started);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::cancelled);
        QVERIFY(!QFileInfo::exists(output));
    }

    // A merge writes its file as the engine makes it; a failed merge leaves
    // none behind.
    void mergesBooksWholeAndLeavesNothingOnFailure()
    {
        const QByteArray first = makeBookPdf(6, 3, 1);
        const QByteArray second = makeBookPdf(5, 1, 2);
        const QString a = writeFixture(m_dir.path(), QStringLiteral("first.pdf"), first);
        const QString b = writeFixture(m_dir.path(), QStringLiteral("second.pdf"), second);
        const QString output = m_dir.filePath(QStringLiteral("together.pdf"));
        const PdfResult result = waitForTask(PdfService::instance().mergeInputs({{{a, {}}, {b, {}}}, output}, {}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.pageCount, 11);
        const QByteArray merged = readAll(output);
        QCOMPARE(result.fileSize, merged.size());
        QVERIFY(qpdfCheck(merged));
        const auto pages = inspectPages(merged);
        const auto firstPages = inspectPages(first);
        const auto secondPages = inspectPages(second);
        QCOMPARE(pages.size(), 11);
        // The first book has 6 pages, so page index 3 of the merge is index 3 of the first book,
        // and index 8 is index 2 of the second. One page from each side of the seam is enough to
        // show a shift in either input.
        QCOMPARE(pages[3].contents, firstPages[3].contents);
        QCOMPARE(pages[3].imageRawData, firstPages[3].imageRawData);
        QCOMPARE(pages[8].contents, secondPages[2].contents);
        QCOMPARE(pages[8].imageRawData, secondPages[2].imageRawData);

        const QString broken = writeFixture(m_dir.path(), QStringLiteral("broken.pdf"), "%PDF-1.7 not really");
        // Listed after the good merge and after the broken fixture is written, so only the failing
        // merge can change the list. It would show a half-written output under a new name as well
        // as a changed set of old ones.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        const PdfResult failed = waitForTask(PdfService::instance().mergeInputs({{{a, {}}, {broken, {}}}, output}, {}));
        QVERIFY(!failed.success());
        // The failure names the input that could not be read, not the output, although the first
        // input was fine and the merge had already begun.
        QCOMPARE(failed.failure->path, broken);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

    void mergesDamagedTreesInEitherOrder_data()
    {
        QTest::addColumn<QByteArray>("kids");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("leftOut"); // kids that are no pages
        // Objects 4, 6 and 8 of the fixture are its pages, 201, 202 and 203 pt wide. The rows
        // change only what else stands in /Kids and what /Count claims, so the expected pages stay
        // the same throughout.
        const QByteArray leaves = "4 0 R 6 0 R 8 0 R";
        QTest::newRow("/Count above its leaves") << leaves << 7 << 0;
        QTest::newRow("/Count below its leaves") << leaves << 1 << 0;
        // A font, a number, a dangling reference: left out.
        QTest::newRow("kids that are no pages") << QByteArray("4 0 R 3 0 R 6 0 R 42 8 0 R 77 0 R") << 3 << 3;
        QTest::newRow("null kids") << QByteArray("4 0 R null 6 0 R null 8 0 R") << 3 << 2;
    }

    // A damaged page tree merges first as it merges second: its three pages,
    // what is no page left out and named in the warnings, into a sound tree.
    void mergesDamagedTreesInEitherOrder()
    {
        QFETCH(QByteArray, kids);
        QFETCH(int, count);
        QFETCH(int, leftOut);
        QTemporaryDir dir;
        const QString damaged = writeFixture(dir.path(), QStringLiteral("damaged.pdf"), makePageTreePdf(kids, count));
        const QString sound = writeFixture(dir.path(), QStringLiteral("sound.pdf"), makePdf(widthsFrom(101, 2)));
        // The same two files in both orders, each with an output of its own. The damage has to be
        // mended whether the broken tree is the one the result starts from or the one that is
        // added to it.
        for (const bool damagedFirst : {true, false}) {
            const QString output =
                QDir(dir.path()).filePath(damagedFirst ? QStringLiteral("first.pdf") : QStringLiteral("second.pdf"));
            const QList<PdfMergeInput> inputs = damagedFirst ? QList<PdfMergeInput>{{damaged, {}}, {sound, {}}}
                                                             : QList<PdfMergeInput>{{sound, {}}, {damaged, {}}};
            const PdfResult result = waitForTask(PdfService::instance().mergeInputs({inputs, output}, {}));
            QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
            QCOMPARE(result.pageCount, 5);
            // One warning for each damaged input, however many entries were left out, and none
            // when only /Count was wrong, because then no entry is missing from the result.
            QCOMPARE(result.warnings.size(), leftOut > 0 ? 1 : 0);
            if (leftOut > 0)
                QVERIFY2(result.warnings[0].contains(QStringLiteral("damaged.pdf")), qPrintable(result.warnings[0]));
            const QByteArray merged = readAll(output);
            const QList<double> widths = damagedFirst ? QList<double>{201, 202, 203, 101, 102}
                                                      : QList<double>{101, 102, 201, 202, 203};
            QCOMPARE(pageWidths(merged), widths);
            QString check;
            QVERIFY2(qpdfCheck(merged, &check), qPrintable(check));
        }
    }

    void everyToolReadsOneTree_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("pages");   // 0: refused as without pages
        QTest::addColumn<int>("leftOut"); // kids that are no pages
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        const QByteArray drawing = "0 0.5 0 rg 20 20 260 160 re f";
        const QByteArray stream =
            "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream";
        // The catalogue points past the tree node straight at the page, object 3, which still
        // names object 2 as its parent. The document counts as having that one page.
        QTest::newRow("the catalog's /Pages names the page")
            << rawPdfOf({"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>", stream})
            << 1 << 0;
        // There is no tree node at all here: the object /Pages names is itself a page, without a
        // parent.
        QTest::newRow("the catalog's /Pages is the one page") << rawPdfOf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /MediaBox [0 0 300 200] /Contents 3 0 R >>", stream})
                                                              << 1 << 0;
        // Object 9 is not in the file, so the tree has one entry and no page. This row takes the
        // refusal branch of the test, where leftOut plays no part.
        QTest::newRow("the only kid is missing")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [9 0 R] /Count 1 >>", font}) << 0 << 1;
        QTest::newRow("a page, a font and a missing object") << makePageTreePdf("4 0 R 3 0 R 99 0 R", 3) << 1 << 2;
        QTest::newRow("null kids") << makePageTreePdf("4 0 R null 6 0 R null 8 0 R", 3) << 3 << 2;
        // Four entries are left out: 3 is the font, 42 a plain number, 5 a content stream and 77
        // is not in the file. Pages 4, 6 and 8 remain.
        QTest::newRow("a number, a stream, a font and a missing object")
            << makePageTreePdf("4 0 R 3 0 R 6 0 R 42 5 0 R 8 0 R 77 0 R", 3) << 3 << 4;
        QTest::newRow("/Count below its pages") << makePageTreePdf("4 0 R 6 0 R 8 0 R", 1) << 3 << 0;
        // The inner node claims five pages and has one. That page has no /MediaBox of its own and
        // takes it from the node, so a tool that lifts the page out of the tree has to bring the
        // inherited box along.
        QTest::newRow("an inner node's /Count above its pages")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 5 /MediaBox [0 0 300 200] >>",
                         "<< /Type /Page /Parent 4 0 R >>"})
            << 2 << 0;
        QTest::newRow("a sound tree") << makePageTreePdf("4 0 R 6 0 R 8 0 R", 3) << 3 << 0;
    }

    // The pages of a page tree are the same for the count, the page images
    // and every tool; what is no page (a missing object, null, a number, a
    // font) is left out of each, which its result's warnings say, and every
    // file written is a sound tree. A tree left without pages is refused as
    // such by all of them.
    void everyToolReadsOneTree()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(int, pages);
        QFETCH(int, leftOut);
        const InterfaceLanguage language(QStringLiteral("en_US"));
        QTemporaryDir dir;
        const QString input = writeFixture(dir.path(), QStringLiteral("tree.pdf"), pdf);
        // Rendered once, before the tools run, and looked at only at the end; the loop in between
        // checks each tool against the same page count.
        const PdfRenderResult images =
            waitForTask(PdfService::instance().renderAllPages({input, QSize(60, 240)}, {}, {}));
        QStringList warnings;
        if (leftOut == 1)
            warnings << QStringLiteral(
                "The page tree of \"tree.pdf\" lists 1 entry that is not a page; it was left out");
        else if (leftOut > 1)
            warnings << QStringLiteral("The page tree of \"tree.pdf\" lists %1 entries that are not pages; they were "
                                       "left out")
                            .arg(leftOut);
        for (const QString &operation :
             {QStringLiteral("info"), QStringLiteral("split"), QStringLiteral("extract"), QStringLiteral("merge")}) {
            // A folder for each operation, not made beforehand, so the operations create it
            // themselves and their outputs cannot get in each other's way.
            const QString folder = QDir(dir.path()).filePath(operation);
            const PdfResult result = runPdfOperation(operation, input, folder);
            if (pages == 0) {
                QVERIFY2(!result.success(), qPrintable(operation));
                QCOMPARE(result.failure->kind, PdfFailureKind::noPages);
                QCOMPARE(result.failure->path, input);
                // A refused operation may have made its folder before it looked at the pages, or
                // not. Either is accepted as long as no file is left in it.
                QVERIFY(!QFileInfo::exists(folder) || pdfFolderEntries(folder).isEmpty());
                continue;
            }
            QVERIFY2(result.success(), qPrintable(operation + QStringLiteral(": ") + result.error.value_or(QString())));
            // Filtered, because the extraction always asks for 30 pages and so also warns about
            // numbers past the end. Only the warning about the page tree is the same for all four
            // operations.
            QCOMPARE(result.warnings.filter(QStringLiteral("page tree")), warnings);
            if (operation == QLatin1String("info")) {
                QCOMPARE(result.pageCount, pages);
                continue;
            }
            // A split lists its files in outputFiles, and the others give one outputPath. The
            // pages are then added up over all files, so a split into single pages and a merge
            // into one file meet the same total.
            const QStringList written = operation == QLatin1String("split") ? *result.outputFiles
                                                                            : QStringList{*result.outputPath};
            QCOMPARE(written.size(), operation == QLatin1String("split") ? pages : 1);
            int writtenPages = 0;
            for (const QString &file : written) {
                const QByteArray bytes = readAll(file);
                QString check;
                QVERIFY2(qpdfCheck(bytes, &check), qPrintable(operation + QStringLiteral(": ") + check));
                writtenPages += int(inspectPages(bytes).size());
            }
            QCOMPARE(writtenPages, pages);
        }
        if (pages == 0) {
            QVERIFY(images.pages.isEmpty());
            QCOMPARE(images.failure->kind, PdfFailureKind::noPages);
            return;
        }
        QCOMPARE(images.pages.size(), pages);
        // An entry of the list may be without an image if its page could not be drawn, so each one
        // is checked for being there and for being a readable PNG.
        for (const auto &image : images.pages)
            QVERIFY(image && !QImage::fromData(*image, "PNG").isNull());
    }

    void pageImagesOpenWithoutAPasswordWhatTheToolsOpen_data()
    {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<bool>("opens");
        // The rows differ only in the owner password handed to the fixture. The user password is
        // set in both, which is why the file in the second row cannot be opened without one.
        QTest::newRow("owner password empty") << QByteArray() << true;
        QTest::newRow("both passwords set") << QByteArray("owner") << false;
    }

    // A file whose owner password is empty opens without a password for
    // qpdf, so for every tool: its page images come too (Qt Pdf never tries
    // an empty owner password). A file that needs a password stays locked.
    void pageImagesOpenWithoutAPasswordWhatTheToolsOpen()
    {
        QFETCH(QByteArray, owner);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString input = writeFixture(dir.path(), QStringLiteral("locked.pdf"),
                                           makeLockedPdf(widthsFrom(101, 2), owner.constData()));
        const PdfResult info = runPdfOperation(QStringLiteral("info"), input, dir.path());
        const PdfResult split = runPdfOperation(QStringLiteral("split"), input, dir.filePath(QStringLiteral("parts")));
        // The box is as wide as the first page in points, so one pixel is one point in that image
        // and positions in the page can be read off directly.
        const PdfRenderResult images =
            waitForTask(PdfService::instance().renderAllPages({input, QSize(101, 404)}, {}, {}));
        if (!opens) {
            // All three ways into the file must name the same cause, so the page can ask for the
            // password whichever of them was tried first.
            for (const PdfResult &result : {info, split})
                QCOMPARE(result.failure->kind, PdfFailureKind::passwordProtected);
            QVERIFY(images.pages.isEmpty());
            QCOMPARE(images.failure->kind, PdfFailureKind::passwordProtected);
            return;
        }
        QVERIFY2(info.success(), qPrintable(info.error.value_or(QString())));
        QCOMPARE(info.pageCount, 2);
        QCOMPARE(split.outputFiles->size(), 2);
        QCOMPARE(images.pages.size(), 2);
        QVERIFY(!images.failure);
        const QImage first = QImage::fromData(images.pages[0].value_or(QByteArray()), "PNG");
        // The page is 101 by 300 pt, and at this scale the image has the same numbers. Rows count
        // from the top while PDF measures from the bottom, so the point (30, 30) lies in row 270.
        QCOMPARE(first.size(), QSize(101, 300));
        // The square, 10 to 60 pt from the lower left.
        QCOMPARE(first.pixelColor(30, 300 - 30), QColor(Qt::blue));
    }

    void mergesWithRanges()
    {
        const QString a = writeFixture(m_dir.path(), QStringLiteral("a.pdf"), makePdf(widthsFrom(101, 5)));
        const QString b = writeFixture(m_dir.path(), QStringLiteral("b.pdf"), makePdf(widthsFrom(201, 2)));
        const QString output = m_dir.filePath(QStringLiteral("merged.pdf"));
        QList<std::pair<int, int>> progress;
        // The ranges 3 to 1 and 2 to 2 overlap. The merge takes the pages they cover once and in
        // rising order: 101, 102, 103. The second input has no range and goes in whole.
        const PdfResult result = waitForTask(
            PdfService::instance().mergeInputs({{{a, {{3, 1}, {2, 2}}}, {b, {}}}, output}, [&](int d, int t) {
                progress.append({d, t});
            }));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.pageCount, 5);
        const QByteArray merged = readAll(output);
        QCOMPARE(pageWidths(merged), (QList<double>{101, 102, 103, 201, 202}));
        QVERIFY(qpdfCheck(merged));
        // For a merge, progress counts inputs, not pages: two steps for two files, although five
        // pages are written.
        QCOMPARE(progress, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));

        // The first input is fine, yet one input without a valid page fails the whole merge
        // instead of being skipped with a warning, as a split does with such a range.
        const PdfResult outside =
            waitForTask(PdfService::instance().mergeInputs({{{a, {}}, {b, {{5, 9}}}}, output}, {}));
        QCOMPARE(*outside.error, QStringLiteral("合并 PDF 失败: Invalid argument(s): b.pdf 没有有效的页面范围"));
        const PdfResult empty = waitForTask(PdfService::instance().mergeInputs({{}, output}, {}));
        QCOMPARE(*empty.error, QStringLiteral("没有要合并的文件"));
    }

    void rendersEveryPage()
    {
        const QString input = writeFixture(m_dir.path(), QStringLiteral("three.pdf"), makePdf(widthsFrom(101, 3)));
        QList<std::pair<int, int>> progress;
        const auto pages = waitForTask(PdfService::instance().renderAllPages({input}, {}, [&](int p, int t) {
                               progress.append({p, t});
                           })).pages;
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(pages[i]);
            const QImage image = QImage::fromData(*pages[i], "PNG");
            QCOMPARE(image.width(), 150);
            // Width fills the default box and height follows: 300 pt at 150/101 gives 445.5,
            // rounded to 446, then 441 for the page 102 pt wide and 437 for the one of 103. The
            // rounded value must match exactly.
            QCOMPARE(image.height(), qRound(300.0 * 150 / (101 + i)));
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white)); // composited on white
        }
        // Progress may arrive after the task has already ended, so the count is polled. Only the
        // last entry is compared once all three are there.
        QTRY_COMPARE(progress.size(), 3);
        QCOMPARE(progress.last(), (std::pair<int, int>{3, 3}));
    }

    // Every page image fits its box, however far the page is from the
    // usual shapes: a page 4 pt wide and 20,000 pt tall is a strip of one
    // pixel by the box's height, at once, not 150 by 750,000 pixels.
    void fitsEveryPageImageInItsBox_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("filled"); // blue edge to edge
        // The default box is 150 by 600, as the expected sizes show. The rows probe the two limits
        // apart and together, along with rounding to less than one pixel.
        const QSize thumbnail = kPdfThumbnailBox;
        // The height decides: 600/20000 is 0.03, which would make the width 0.12 px. No side may
        // fall below one pixel, so the image is 1 by 600.
        QTest::newRow("tall page") << makeFilledPagePdf("0 0 4 20000") << thumbnail << QSize(1, 600) << true;
        // The corners are given in the other order, so the left edge is larger than the right. The
        // width is still 4, the distance between them; taken as written it would be negative.
        QTest::newRow("tall page, corners swapped")
            << makeFilledPagePdf("5 0 1 20000") << thumbnail << QSize(1, 600) << true;
        QTest::newRow("wide strip") << makeFilledPagePdf("0 0 20000 4") << thumbnail << QSize(150, 1) << true;
        // Pages made this way are not filled from edge to edge, so the test checks only the size
        // of the image and leaves the colour alone.
        QTest::newRow("1 pt wide") << makePdfPages({QSizeF(1, 20000)}) << thumbnail << QSize(1, 600) << false;
        QTest::newRow("thinner than a pixel")
            << makePdfPages({QSizeF(0.01, 20000)}) << thumbnail << QSize(1, 600) << false;
        // At 1.5 times its size this page meets both limits of the box exactly, which makes it the
        // border between pages held by their width and pages held by their height.
        QTest::newRow("four widths tall") << makeFilledPagePdf("0 0 100 400") << thumbnail << QSize(150, 600) << true;
        QTest::newRow("largest page") << makeFilledPagePdf("0 0 14400 14400") << thumbnail << QSize(150, 150) << true;
        // 200 by 300 in a box of 60 by 240: the width allows a factor of 0.3, the height 0.8, and
        // the smaller one wins, giving 60 by 90.
        QTest::newRow("smaller box") << makeFilledPagePdf("0 0 200 300") << QSize(60, 240) << QSize(60, 90) << true;
    }

    void fitsEveryPageImageInItsBox()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QSize, box);
        QFETCH(QSize, image);
        QFETCH(bool, filled);
        const QString input = writeFixture(m_dir.path(), QStringLiteral("shaped.pdf"), pdf);
        const auto pages = waitForTask(PdfService::instance().renderAllPages({input, box}, {}, {})).pages;
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0]);
        const QImage page = QImage::fromData(*pages[0], "PNG");
        QCOMPARE(page.size(), image);
        QVERIFY(!page.hasAlphaChannel());
        // The middle is the one point that is sure to lie in the fill even when a side is a single
        // pixel. A strip drawn too thin to cover its pixel would come out pale instead of pure
        // blue.
        if (filled)
            QCOMPARE(page.pixelColor(page.width() / 2, page.height() / 2), QColor(Qt::blue));
    }

    // An ordinary page beside such pages keeps the width of the box, drawn
    // on white.
    void rendersOrdinaryPagesBesideTallOnes()
    {
        // The ordinary page stands both before and after the extreme ones. The last is the one
        // checked in detail, so anything the thin pages might leave in the renderer would show
        // there.
        const QString input =
            writeFixture(m_dir.path(), QStringLiteral("tall.pdf"),
                         makePdfPages({QSizeF(200, 300), QSizeF(1, 20000), QSizeF(0.01, 20000), QSizeF(200, 300)}));
        const auto pages = waitForTask(PdfService::instance().renderAllPages({input}, {}, {})).pages;
        QCOMPARE(pages.size(), 4);
        QVERIFY(pages[0] && pages[1] && pages[2] && pages[3]);
        const QImage image = QImage::fromData(*pages[3], "PNG");
        QCOMPARE(image.size(), QSize(150, 225));
        QVERIFY(!image.hasAlphaChannel());
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        // The square, 10 to 60 pt from the lower left: 7.5 to 45 px at this scale.
        QCOMPARE(image.pixelColor(25, 225 - 25), QColor(Qt::blue));
    }

    // Qt Pdf's reader walks a page tree that loops without end: such a file
    // gives no page images, at once; a tree that lists a page twice still
    // renders, and a /Count above what the tree holds renders what it holds.
    void rendersOnlyPageTreesThatAreTrees_data()
    {
        QTest::addColumn<QList<QByteArray>>("objects");
        QTest::addColumn<int>("pages");
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>";
        QTest::newRow("lists itself") << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                                                           page}
                                      << 0;
        QTest::newRow("two nodes list each other")
            << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", page,
                                 "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>"}
            << 0;
        // This tree has no loop, but node 4 hangs in it twice. It gives no page images either: a
        // tree node may be reached only once, while the next row shows that a page may be listed
        // twice and is then drawn twice.
        QTest::newRow("a node under two parents")
            << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [4 0 R 4 0 R] /Count 2 >>", page,
                                 "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>"}
            << 0;
        QTest::newRow("a page listed twice")
            << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page} << 2;
        // The number of images follows the pages found, 1, not the 5000 that /Count claims.
        QTest::newRow("count above the tree")
            << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [3 0 R] /Count 5000 >>", page} << 1;
        QTest::newRow("plain") << QList<QByteArray>{catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page} << 1;
    }
    void rendersOnlyPageTreesThatAreTrees()
    {
        QFETCH(QList<QByteArray>, objects);
        QFETCH(int, pages);
        const QString input = writeFixture(m_dir.path(), QStringLiteral("tree.pdf"), rawPdfOf(objects));
        QElapsedTimer clock;
        clock.start();
        const auto images = waitForTask(PdfService::instance().renderAllPages({input}, {}, {})).pages;
        // A generous limit for files this small. It tells a refusal made at once from a walk that
        // gives up only after a long time.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(images.size(), pages);
        for (const auto &image : images) {
            QVERIFY(image);
            // The page is 200 by 300 pt, and at the box's width of 150 the factor is 0.75, so each
            // image is 150 by 225, whatever the tree around the page looks like.
            QCOMPARE(QImage::fromData(*image, "PNG").size(), QSize(150, 225));
        }
    }

    // Qt Pdf's reader looks objects up by number alone, whatever generation
    // a reference names, and also walks a /Kids that refers to one node and
    // arrays reached by reference among the kids: a tree that loops for it,
    // however written, is refused as damaged at once; one that is a tree for
    // it renders the pages the tools read in it.
    void opensPageTreesAsQtPdfReadsThem_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("failure"); // the kind of PdfFailure, -1 none
        const int damaged = int(PdfFailureKind::damaged);
        const int noPages = int(PdfFailureKind::noPages);
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>";
        // A node whose only kid is the root, object 2. Placed as object 4 below that root, it
        // closes a loop of two nodes.
        const QByteArray node = "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>";
        // The file has object 2 only in generation 0, so read strictly this kid does not exist. A
        // reader that goes by number alone finds the root again and never leaves it.
        QTest::newRow("lists itself in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [2 1 R 3 0 R] /Count 1 >>", page}) << 0 << damaged;
        QTest::newRow("a grandchild is the root in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", page,
                         "<< /Type /Pages /Parent 2 0 R /Kids [2 1 R 3 0 R] /Count 1 >>"})
            << 0 << damaged;
        // Here the loop lies below the root: node 4 lists 5, and 5 lists 4 again in a generation
        // the file does not have. A check that looked out only for the root would miss it.
        QTest::newRow("two nodes list each other in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R] /Count 2 >>", page,
                         "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 3 0 R] /Count 2 >>",
                         "<< /Type /Pages /Parent 4 0 R /Kids [4 1 R 3 0 R] /Count 1 >>"})
            << 0 << damaged;
        QTest::newRow("a node lists itself in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", page,
                         "<< /Type /Pages /Parent 2 0 R /Kids [4 3 R 3 0 R] /Count 1 >>"})
            << 0 << damaged;
        // /Kids is not an array but a reference to object 4, which holds the array. The loop
        // through object 2 is visible only after that reference has been followed by number.
        QTest::newRow("kids by a reference in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids 4 1 R /Count 1 >>", page, "[2 0 R 3 0 R]"}) << 0 << damaged;
        // Object 4 gives the root node itself as its /Kids, where an array belongs. Following it
        // leads back to the start.
        QTest::newRow("kids a reference to a node")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>", page,
                         "<< /Type /Pages /Parent 2 0 R /Kids 2 0 R /Count 1 >>"})
            << 0 << damaged;
        // Object 4 is a bare array among the kids, not a node. It has to be looked through like a
        // node, because the root stands inside it.
        QTest::newRow("an array among the kids lists the root")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>", page, "[2 0 R]"}) << 0 << damaged;
        QTest::newRow("an array among the kids lists itself")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>", page, "[4 0 R]"}) << 0 << damaged;
        // The generation is wrong already in the catalogue. By number alone the root is still
        // found, and it lists itself.
        QTest::newRow("the catalogue's pages in another generation, looping")
            << rawPdfOf({"<< /Type /Catalog /Pages 2 1 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>", page})
            << 0 << damaged;
        // Qt Pdf reads the newest object of a number; qpdf reads the
        // generation the reference names, the page.
        QTest::newRow("a reused number's newest object loops") << withUpdate(
            rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>", page, page}), 4, 1, node)
                                                               << 0 << damaged;
        // Qt Pdf refuses the header, then renders qpdf's rewrite, where
        // qpdf's reading of the reused number (the old generation the
        // reference names, a node that loops) is written out.
        QByteArray rewritten =
            withUpdate(rawPdfOf({catalog, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>", page, node}), 4, 1, page);
        // Inverting the first byte spoils the "%" that begins the header, the damage that makes Qt
        // Pdf refuse a file. The order of the two bodies is also swapped against the row before:
        // now the first object 4 loops and the update is a page.
        rewritten[0] = char(rewritten[0] ^ 0xff);
        QTest::newRow("the rewrite loops as qpdf reads a reused number") << rewritten << 0 << damaged;
        // qpdf and poppler read a reference to a generation the file does
        // not hold as null, and so do the tools: no page, as they say.
        QTest::newRow("a page in another generation")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids [3 1 R] /Count 1 >>", page}) << 0 << noPages;
        QTest::newRow("kids by a reference in another generation, a tree")
            << rawPdfOf({catalog, "<< /Type /Pages /Kids 4 1 R /Count 1 >>", page, "[3 0 R]"}) << 0 << noPages;
        QTest::newRow("the catalogue's pages in another generation")
            << rawPdfOf({"<< /Type /Catalog /Pages 2 1 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page}) << 0
            << noPages;
        // A reference to an object the file does not have in any generation is an empty place for
        // both readers. The other kid is a page, so the file opens with one page and without a
        // failure.
        QTest::newRow("a dangling kid") << rawPdfOf({catalog, "<< /Type /Pages /Kids [9 0 R 3 0 R] /Count 1 >>", page})
                                        << 1 << -1;
    }
    void opensPageTreesAsQtPdfReadsThem()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(int, pages);
        QFETCH(int, failure);
        const QString input = writeFixture(m_dir.path(), QStringLiteral("tree.pdf"), pdf);
        // Only opening is tested, not drawing, and it runs under the time limit: with a tree
        // judged wrongly the reader would not come back from this call.
        const PdfRenderOpening opening = openedForRendering(input);
        QCOMPARE(opening.pages, pages);
        if (pages == 0) {
            QVERIFY(opening.failure);
            // The kind matters as much as the refusal. Damaged stands for a tree that would loop,
            // noPages for a tree that can be walked and has nothing in it.
            QCOMPARE(int(opening.failure->kind), failure);
            QCOMPARE(opening.failure->path, input);
        }
        // Where Qt Pdf's reader would not loop, the page images are the
        // tools' pages.
        if (failure == int(PdfFailureKind::damaged))
            return;
        const PdfResult info = waitForTask(PdfService::instance().getInfo({input}, {}));
        // Without a failure this compares page counts. With noPages both sides are 0, and the next
        // line makes sure the tools give the same reason, with -1 standing for no failure on
        // either side.
        QCOMPARE(info.pageCount, pages);
        QCOMPARE(info.failure ? int(info.failure->kind) : -1, failure);
    }

    // A refused loop leaves Qt Pdf free: a sound file renders after it.
    void rendersASoundFileAfterARefusedLoop()
    {
        const QString loop = writeFixture(
            m_dir.path(), QStringLiteral("loop.pdf"),
            rawPdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 1 R 3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
        const QString sound = writeFixture(m_dir.path(), QStringLiteral("sound.pdf"), makePdf(widthsFrom(101, 2)));
        // Has to come first: if the refused file had been handed to the looping reader, its lock
        // would still be held and the rendering below would run into the time limit.
        QCOMPARE(openedForRendering(loop).failure->kind, PdfFailureKind::damaged);
        // Opening and drawing happen in one piece on the worker thread, so the document never
        // leaves the thread that made it. Only the number of finished images is returned.
        const int images = finishedWithin<int>([sound] {
            QPdfDocument document;
            const int pages = PdfService::openForRendering(document, sound).pages;
            int made = 0;
            for (int page = 1; page <= pages; ++page)
                made += PdfService::renderPage(document, page, kPdfThumbnailBox) ? 1 : 0;
            return made;
        });
        QCOMPARE(images, 2);
    }

    void lockedFilesSayTheyNeedTheirPassword_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("second");
        // The flag says where the locked file goes. Only a merge has a second input, so it is the
        // one operation with two rows.
        QTest::newRow("info") << QStringLiteral("info") << false;
        QTest::newRow("split") << QStringLiteral("split") << false;
        QTest::newRow("extract") << QStringLiteral("extract") << false;
        QTest::newRow("merge") << QStringLiteral("merge") << false;
        QTest::newRow("merge, second input") << QStringLiteral("merge") << true;
    }

    // An intact file that opens only with its user password is locked, not
    // damaged; one encrypted with only an owner password opens as before.
    void lockedFilesSayTheyNeedTheirPassword()
    {
        QFETCH(QString, operation);
        QFETCH(bool, second);
        QTemporaryDir dir;
        const QString locked =
            writeFixture(dir.path(), QStringLiteral("locked.pdf"), makeLockedPdf(widthsFrom(101, 3)));
        // The extra argument makes this the file with only an owner password. It is used as the
        // good input, which shows in passing that such encryption does not count as locked.
        const QString open = writeFixture(dir.path(), QStringLiteral("open.pdf"), makePdf(widthsFrom(201, 2), true));
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
        // In the row with a second input the readable file comes first, so the failure has to name
        // the file that is locked and not simply the first one or the output.
        const PdfResult result = second ? runPdfOperation(operation, open, out, locked)
                                        : runPdfOperation(operation, locked, out);
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::passwordProtected);
        QCOMPARE(result.failure->path, locked);
        QVERIFY(!QFileInfo::exists(out) || pdfFolderEntries(out).isEmpty());

        // The same operation into the same folder works with the file that opens. The refusal
        // above therefore came from the password and not from the folder or the way the call is
        // made.
        const PdfResult ownerOnly = runPdfOperation(operation, open, out);
        QVERIFY2(ownerOnly.success(), qPrintable(ownerOnly.error.value_or(QString())));
    }

    // The page images of a file above the PDF budget are refused before any
    // parse, as the other PDF work refuses it.
    void refusesFilesAboveTheBudgetBeforeRendering()
    {
        QTemporaryDir dir;
        const QString path = writeFixture(dir.path(), QStringLiteral("huge.pdf"), makePdf(widthsFrom(101, 1)));
        QFile file(path);
        // One byte over the limit is the smallest size that must be refused. The beginning is
        // still a valid PDF, so nothing but the size can be the reason.
        QVERIFY(file.resize(FileReadBudget::pdfBytes + 1)); // sparse: no disk taken
        file.close();
        QElapsedTimer clock;
        clock.start();
        const auto images = waitForTask(PdfService::instance().renderAllPages({path}, {}, {})).pages;
        // Reading or parsing a file of this size would take longer; the limit shows that the size
        // alone decided.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(images.isEmpty());
        const PdfResult info = waitForTask(PdfService::instance().getInfo({path}, {}));
        QVERIFY(!info.success());
        // The refusal says what it is (too large), not that the file cannot be read.
        QCOMPARE(info.failure->kind, PdfFailureKind::refused);
        QVERIFY(info.failure->text.contains(QStringLiteral("huge.pdf")));
    }

    // Qt Pdf refuses a file whose header lost a byte; qpdf reads it, and
    // its rewrite gives the page images.
    void rendersWhatQpdfMendsWhenQtPdfRefuses()
    {
        QTemporaryDir dir;
        QByteArray bytes = makePdf(widthsFrom(101, 3));
        // The first byte is the "%" of the header. Everything after it is untouched, so the
        // offsets in the file stay right and only the header check can fail.
        bytes[0] = char(bytes[0] ^ 0xff);
        const QString input = writeFixture(dir.path(), QStringLiteral("flipped.pdf"), bytes);
        const auto images = waitForTask(PdfService::instance().renderAllPages({input}, {}, {})).pages;
        QCOMPARE(images.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(images[i]);
            // Sizes are those of the undamaged file, so the rewrite keeps the pages' boxes and
            // their order: each image's height belongs to one width only.
            QCOMPARE(QImage::fromData(*images[i], "PNG").size(), QSize(150, qRound(300.0 * 150 / (101 + i))));
        }
    }

    void renderingSaysWhyItRendersNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("refusalText");
        // The last column says whether the shown text must contain the file's name. Refusals for
        // what the path is or how large it is name the file; the other kinds must not, since the
        // page words those itself from the kind.
        QTest::newRow("locked") << QStringLiteral("locked") << int(PdfFailureKind::passwordProtected) << false;
        QTest::newRow("named pipe") << QStringLiteral("pipe") << int(PdfFailureKind::refused) << true;
        QTest::newRow("folder") << QStringLiteral("folder") << int(PdfFailureKind::refused) << true;
        QTest::newRow("above the budget") << QStringLiteral("huge") << int(PdfFailureKind::refused) << true;
        QTest::newRow("empty") << QStringLiteral("empty") << int(PdfFailureKind::damaged) << false;
        QTest::newRow("link loop") << QStringLiteral("loop") << int(PdfFailureKind::fileAccess) << false;
    }

    // Page images that cannot be made say why, as the other PDF work does:
    // the page shows that instead of empty tiles.
    void renderingSaysWhyItRendersNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, failure);
        QFETCH(bool, refusalText);
        QTemporaryDir dir;
        // The file carries the row's kind as its name, so the check for the name in the text looks
        // for something that differs from row to row.
        const QString path = dir.filePath(kind + QStringLiteral(".pdf"));
        if (kind == QLatin1String("locked")) {
            writeFixture(dir.path(), kind + QStringLiteral(".pdf"), makeLockedPdf(widthsFrom(101, 2)));
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(SpecialFiles::makePipe(path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("huge")) {
            writeFixture(dir.path(), kind + QStringLiteral(".pdf"), makePdf(widthsFrom(101, 1)));
            // Extended to 2 GiB, well beyond the budget. The start of the file is a valid one page
            // PDF, so its content is no reason to refuse it.
            QVERIFY(QFile::resize(path, qint64(2) << 30)); // sparse: no disk taken
        } else if (kind == QLatin1String("empty")) {
            writeFixture(dir.path(), kind + QStringLiteral(".pdf"), {});
        } else {
            // A link that points at itself. Resolving it never arrives anywhere, so the system
            // reports an error on opening and the kind is fileAccess, not a refusal.
            QVERIFY(QFile::link(path, path));
        }
        PdfRenderResult result;
        {
            // The inner block ends the guard's life right after the call. The path may be a named
            // pipe here, and a plain open of a pipe for reading waits until somebody writes to it.
            const ReadBound bound(path);
            result = waitForTask(PdfService::instance().renderAllPages({path, QSize(60, 240)}, {}, {}));
        }
        QVERIFY(result.pages.isEmpty());
        QVERIFY(result.failure);
        QCOMPARE(int(result.failure->kind), failure);
        QCOMPARE(result.failure->path, path);
        // Equality, not just presence: rows with false also fail when the name does turn up in the
        // text.
        QCOMPARE(result.failure->text.contains(QFileInfo(path).fileName()), refusalText);
    }

    void readersTakeTheCheckedOpenNotTheName_data()
    {
        QTest::addColumn<bool>("flipped");
        // The first row is read directly; in the second the spoiled header forces the rewrite, so
        // both routes to the page images are checked.
        QTest::newRow("read by Qt Pdf") << false;
        QTest::newRow("mended by qpdf") << true;
    }

    // Every reader of the page images (the tree walk, Qt Pdf, qpdf's
    // rewrite) reads what the checked open opened: a pipe put in the file's
    // place afterwards is never opened, and the pages still come.
    void readersTakeTheCheckedOpenNotTheName()
    {
        QFETCH(bool, flipped);
        QTemporaryDir dir;
        QByteArray bytes = makePdf(widthsFrom(101, 3));
        if (flipped)
            bytes[0] = char(bytes[0] ^ 0xff);
        const QString path = writeFixture(dir.path(), QStringLiteral("swapped.pdf"), bytes);
        // The order of these steps is the test: open and check, then remove the name, then put a
        // pipe in its place. On Unix an open file stays readable after its name is gone, so a
        // reader that uses the open file still finds the PDF, and one that goes back to the path
        // meets the pipe.
        OpenedFile file = FileReadBudget::openChecked(path, FileReadBudget::pdfBytes);
        QVERIFY(file.isOpen());
        QVERIFY(QFile::remove(path));
        QVERIFY(SpecialFiles::makePipe(path));
        const ReadBound bound(path);
        QPdfDocument document;
        // The open file is handed over by move. The path goes along only to name the file, and
        // using it to open anything would hit the pipe.
        const PdfRenderOpening opening = PdfService::openForRendering(document, std::move(file), path);
        QVERIFY(!opening.failure);
        QCOMPARE(opening.pages, 3);
        // The third page is 103 pt wide, the width of the box, so its image has the page's own
        // measures, 103 by 300.
        const std::optional<QByteArray> page = PdfService::renderPage(document, 3, QSize(103, 412));
        QVERIFY(page);
        QCOMPARE(QImage::fromData(*page, "PNG").size(), QSize(103, 300));
    }

    // A split stops at the first part that does not fit on the disk: every
    // later one would fail the same way. What it wrote stays and is listed,
    // and no part is left half written.
    void splitOntoAFullDiskEndsAsAFailure()
    {
        QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath(QStringLiteral("small"));
        // A mount of 2 MB, declared before the split so that it covers the whole test. Mounting
        // may need rights the run does not have; the test is then skipped, because a full disk
        // cannot be had otherwise.
        const PdfScratchMount disk(out, "size=2m", false);
        if (!disk.mounted())
            QSKIP("cannot mount a small file system here");
        // About 200 KB a page: a dozen parts fit, forty do not.
        const QString input = writeFixture(dir.path(), QStringLiteral("book.pdf"), makeBookPdf(40, 1, 3, 256));
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = out, .mode = PdfSplitMode::everyPage}, {}, {}));
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::diskFull);
        // The failure names a part, the one that did not fit. Its exact name depends on how many
        // fitted before it, so only its folder is compared.
        QCOMPARE(QFileInfo(result.failure->path).absolutePath(), out);
        // A failed split still fills outputFiles when something was written. The number lies
        // between 1 and 39: some parts fitted, and not all of them did.
        QVERIFY(result.outputFiles);
        QVERIFY(!result.outputFiles->isEmpty());
        QVERIFY(result.outputFiles->size() < 40);
        QStringList names;
        for (const QString &path : *result.outputFiles) {
            QVERIFY(qpdfCheck(readAll(path)));
            names.append(QFileInfo(path).fileName());
        }
        names.sort();
        // Folder and list are compared both ways after sorting. A half-written part would be an
        // extra entry in the folder, and a part listed without existing would be missing from it.
        QCOMPARE(pdfFolderEntries(out), names);
        // The full disk is told once, as the failure. Were it treated like a bad page, each
        // further part would add a warning of its own.
        QVERIFY2(result.warnings.isEmpty(), qPrintable(result.warnings.join(QLatin1Char('\n'))));
    }

    void streamedOutputOntoAFullDiskSaysSo_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("extract") << QStringLiteral("extract");
        QTest::newRow("merge") << QStringLiteral("merge");
    }

    // The engine only knows that the file sink refused a chunk; the sink's
    // own cause reaches the result.
    void streamedOutputOntoAFullDiskSaysSo()
    {
        QFETCH(QString, operation);
        QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath(QStringLiteral("small"));
        // The input of 30 pages, at the same picture size as in the split test, is several times
        // larger than this disk, so the output runs out of room while it is being streamed.
        const PdfScratchMount disk(out, "size=1m", false);
        if (!disk.mounted())
            QSKIP("cannot mount a small file system here");
        const QString input = writeFixture(dir.path(), QStringLiteral("book.pdf"), makeBookPdf(30, 1, 5, 256));
        const PdfResult result = runPdfOperation(operation, input, out);
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::diskFull);
        QCOMPARE(result.failure->path, QDir(out).filePath(QStringLiteral("out.pdf")));
        // Unlike a split, which keeps its finished parts, a single output that breaks off is of no
        // use, so nothing may remain, hidden files included.
        QCOMPARE(pdfFolderEntries(out), QStringList());
    }

    void writesIntoAReadOnlyFolderNameIt_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("newFolder");
        // Each pair holds the name shown for the row and the word runPdfOperation understands;
        // they differ only for the pictures. Each operation gets two rows, one into the mount
        // itself and one into a folder still to be made there.
        const std::pair<const char *, const char *> operations[] = {
            {"split", "split"}, {"extract", "extract"}, {"merge", "merge"}, {"images to PDF", "images"}};
        for (const auto &[name, operation] : operations) {
            QTest::newRow(name) << QString::fromLatin1(operation) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 into a new folder").arg(QLatin1String(name))))
                << QString::fromLatin1(operation) << true;
        }
    }

    // Root writes into any folder its mode forbids, so the folder is a
    // read-only mount; a run into a new folder inside it names that one.
    void writesIntoAReadOnlyFolderNameIt()
    {
        QFETCH(QString, operation);
        QFETCH(bool, newFolder);
        QTemporaryDir dir;
        const QString shutPath = QDir(dir.path()).filePath(QStringLiteral("shut"));
        const PdfScratchMount shut(shutPath, "size=1m", true);
        if (!shut.mounted())
            QSKIP("cannot mount a read-only file system here");
        // The inner folder does not exist and cannot be created, so in that case the run already
        // fails while making it, not while writing the file.
        const QString out = newFolder ? QDir(shutPath).filePath(QStringLiteral("sub")) : shutPath;
        const QString input =
            operation == QLatin1String("images")
                ? writeFixture(dir.path(), QStringLiteral("in.png"), encodedImage(40, 30, "PNG", false))
                : writeFixture(dir.path(), QStringLiteral("in.pdf"), makePdf(widthsFrom(101, 3)));
        const PdfResult result = runPdfOperation(operation, input, out);
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::writeDenied);
        // What is denied is the folder, so the path names it and not the file. With a new folder
        // it is the one that was asked for, although it was never made, and not the mount above
        // it.
        QCOMPARE(result.failure->path, out);
        QCOMPARE(result.outputFiles.value_or(QStringList()), QStringList());
    }

    void documentsWithoutReadablePagesFailAlike_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("info") << QStringLiteral("info");
        QTest::newRow("split") << QStringLiteral("split");
        QTest::newRow("extract") << QStringLiteral("extract");
        QTest::newRow("merge") << QStringLiteral("merge");
    }

    // A file whose page tree damage took away (what flipped bytes do to a
    // catalogue's /Pages) opens without a page: every operation fails alike,
    // information too, instead of reporting 0 pages.
    void documentsWithoutReadablePagesFailAlike()
    {
        QFETCH(QString, operation);
        QTemporaryDir dir;
        // Object 2 exists, so the reference from the catalogue is not dangling, but it is a string
        // instead of a tree. The file can be opened and has no page to offer.
        const QString input = writeFixture(dir.path(), QStringLiteral("pageless.pdf"),
                                           rawPdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "(the page tree was here)"}));
        const PdfResult result = runPdfOperation(operation, input, QDir(dir.path()).filePath(QStringLiteral("out")));
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::noPages);
        QCOMPARE(result.failure->path, input);
    }

    void writeFailuresNameTheirCause_data()
    {
        QTest::addColumn<int>("osError");
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("namesFolder");
        // A quota that is used up counts as a full disk. Both keep the path of the file, while the
        // kinds that are about the folder name the folder.
        QTest::newRow("disk full") << ENOSPC << true << int(PdfFailureKind::diskFull) << false;
        QTest::newRow("quota") << EDQUOT << true << int(PdfFailureKind::diskFull) << false;
        QTest::newRow("no permission") << EACCES << true << int(PdfFailureKind::writeDenied) << true;
        QTest::newRow("read-only") << EROFS << true << int(PdfFailureKind::writeDenied) << true;
        // The same system error stands for two things here. When the folder is missing it is the
        // folder that is gone; when it is there, only this one file failed, and the kind is the
        // general one.
        QTest::newRow("folder gone") << ENOENT << false << int(PdfFailureKind::folderGone) << true;
        QTest::newRow("name gone, folder there") << ENOENT << true << int(PdfFailureKind::fileAccess) << false;
        QTest::newRow("device error") << EIO << true << int(PdfFailureKind::fileAccess) << false;
    }

    // A write failure's system error decides its kind; only the kinds that
    // fail every later write end a split.
    void writeFailuresNameTheirCause()
    {
        QFETCH(int, osError);
        QFETCH(bool, folderThere);
        QFETCH(int, kind);
        QFETCH(bool, namesFolder);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(folderThere ? QStringLiteral("here") : QStringLiteral("gone"));
        if (folderThere)
            QVERIFY(QDir().mkpath(folder));
        const QString output = QDir(folder).filePath(QStringLiteral("part.pdf"));
        // Built by hand with a chosen system error, so each cause can be tested without provoking
        // it. The folder really does or does not exist at this moment, because the kind depends on
        // it.
        const PdfOutputError error(FileSystemError(QStringLiteral("write failed"), output, osError), output);
        // stopping() has a value for the kinds that end a split and none for fileAccess, after
        // which a split may go on with the next part.
        QCOMPARE(error.stopping().has_value(), kind != int(PdfFailureKind::fileAccess));
        // The error goes in as a stored exception, the way a failed task delivers it. The input
        // path given last is only a fallback: the output error has a path of its own, which the
        // check below expects.
        const PdfResult result =
            PdfResult::fail(QStringLiteral("x"), std::make_exception_ptr(error), QStringLiteral("/in.pdf"));
        QCOMPARE(int(result.failure->kind), kind);
        QCOMPARE(result.failure->path, namesFolder ? folder : output);
    }

    void folderGoneEndsTheRun_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("moved");
        for (const char *operation : {"split", "extract", "merge", "images"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, folder removed").arg(QLatin1String(operation))))
                << QString::fromLatin1(operation) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, folder moved away").arg(QLatin1String(operation))))
                << QString::fromLatin1(operation) << true;
        }
    }

    // The folder a run made at its start goes in the middle of the run (a
    // split and a merge: after their first part or input; extraction and
    // images to PDF: just after the run made it). The run fails as the
    // folder gone, naming it, lists only parts that exist, and makes the
    // folder neither again nor writes into the one moved away.
    void folderGoneEndsTheRun()
    {
        QFETCH(QString, operation);
        QFETCH(bool, moved);
        QTemporaryDir dir;
        const bool images = operation == QLatin1String("images");
        const QString input =
            images ? writeFixture(dir.path(), QStringLiteral("in.jpg"), Fixtures::jpeg(Fixtures::photo(40, 30), 90))
                   : writeFixture(dir.path(), QStringLiteral("in.pdf"), makePdf(widthsFrom(100, 3)));
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("out"));
        const QString away = QDir(dir.path()).filePath(QStringLiteral("away"));
        const QString output = QDir(folder).filePath(QStringLiteral("out.pdf"));
        std::atomic<bool> gone = false;
        // Works once, however often it is called; the exchange also keeps that true when two
        // threads call it. A QVERIFY inside marks the test as failed but returns only from this
        // lambda.
        const auto takeAway = [&] {
            if (gone.exchange(true))
                return;
            if (moved)
                QVERIFY(QDir().rename(folder, away));
            else
                QVERIFY(QDir(folder).removeRecursively());
        };
        // For a split the count is in pages, one to a part here, and for a merge it is in inputs.
        // Either way the value 1 means that the first piece is finished and more are to come.
        const auto afterFirst = [&](int done, int) {
            if (done == 1)
                takeAway();
        };
        // Extraction and images to PDF take the folder away once it is made.
        struct TakingAway final : OutputFolderMaker
        {
            std::function<void()> takeAway;
            std::shared_ptr<const OutputFolder> make(const QString &made, const QString &file) const override
            {
                // The folder has to be made first and its handle kept, and only then taken away.
                // That is the moment at which writing by path could make it again, or writing
                // through the handle could reach the moved one.
                std::shared_ptr<const OutputFolder> folder = OutputFolderMaker::make(made, file);
                if (takeAway)
                    takeAway();
                return folder;
            }
        } folders;
        // A service of its own instead of the shared instance, so the altered folder maker affects
        // this test only. The maker is declared before it and so outlives it.
        PdfService service(folders);
        PdfResult result;
        if (operation == QLatin1String("split")) {
            result = waitForTask(service.split(
                {.inputPath = input, .outputFolder = folder, .mode = PdfSplitMode::everyPage}, {}, afterFirst));
        } else if (operation == QLatin1String("merge")) {
            // The same file twice is enough, since the merge needs two inputs for its first
            // progress report to come before the end.
            result = waitForTask(service.mergeInputs({{{input, {}}, {input, {}}}, output}, afterFirst));
        } else {
            folders.takeAway = takeAway;
            result = images ? waitForTask(service.imagesToPdf({{input}, output, PdfImagePageSize::a4, true}))
                            : waitForTask(service.extractPages({input, output, {1, 2, 3}}, {}));
        }
        // Makes sure the folder was really taken away during the run. Without that a failure would
        // have some other cause and the checks below would say nothing.
        QVERIFY(gone);
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, PdfFailureKind::folderGone);
        QCOMPARE(result.failure->path, folder);
        for (const QString &part : result.outputFiles.value_or(QStringList()))
            QVERIFY2(QFileInfo::exists(part), qPrintable(part));
        // The folder must not be back, which is what happens when a later write simply creates
        // missing folders again.
        QVERIFY(!QFileInfo::exists(folder));
        if (moved) {
            // In the moved folder only a split may have left something: its first part, finished
            // before the move. A merge must have nothing there, not even the beginning of its
            // output.
            const QStringList before =
                operation == QLatin1String("split") ? QStringList{QStringLiteral("in_page_1.pdf")} : QStringList();
            QCOMPARE(pdfFolderEntries(away), before);
        }
    }

    void splitListsOnlyPartsStillThere_data()
    {
        QTest::addColumn<QString>("removed"); // what goes once the last part is written
        QTest::addColumn<int>("kind");        // -1: success
        // The value -1 stands for success: two of three parts are still there. The two failures
        // differ in whether the folder survives, which decides both the kind and the path that is
        // named.
        QTest::newRow("the first part") << QStringLiteral("first") << -1;
        QTest::newRow("every part, the folder stays") << QStringLiteral("parts") << int(PdfFailureKind::fileAccess);
        QTest::newRow("the folder") << QStringLiteral("folder") << int(PdfFailureKind::folderGone);
    }

    // Parts removed after they were written (the folder emptied while the
    // split runs) are not listed; with none left the split fails, naming
    // the folder gone or the first part.
    void splitListsOnlyPartsStillThere()
    {
        QFETCH(QString, removed);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString input = writeFixture(dir.path(), QStringLiteral("in.pdf"), makePdf(widthsFrom(100, 3)));
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("out"));
        const QStringList parts{QDir(folder).filePath(QStringLiteral("in_page_1.pdf")),
                                QDir(folder).filePath(QStringLiteral("in_page_2.pdf")),
                                QDir(folder).filePath(QStringLiteral("in_page_3.pdf"))};
        bool done = false;
        // Acts only on the last report, when all parts are written but the result is not yet put
        // together. The split has to look at the folder once more after this call to notice what
        // is missing.
        const auto atTheEnd = [&](int written, int total) {
            if (written < total)
                return;
            done = true;
            if (removed == QLatin1String("first"))
                QVERIFY(QFile::remove(parts[0]));
            else if (removed == QLatin1String("parts"))
                for (const QString &part : parts)
                    QVERIFY(QFile::remove(part));
            else
                QVERIFY(QDir(folder).removeRecursively());
        };
        const PdfResult result = waitForTask(PdfService::instance().split(
            {.inputPath = input, .outputFolder = folder, .mode = PdfSplitMode::everyPage}, {}, atTheEnd));
        QVERIFY(done);
        if (kind < 0) {
            QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
            // The removed part is left out and the others keep their order. pageCount follows the
            // list, 2 and not 3.
            QCOMPARE(result.outputFiles.value_or(QStringList()), parts.mid(1));
            QCOMPARE(result.pageCount, 2);
            return;
        }
        QVERIFY(!result.success());
        QCOMPARE(int(result.failure->kind), kind);
        // With the folder gone, the folder is named. With the folder still there, the first part
        // stands for all that are missing.
        QCOMPARE(result.failure->path, kind == int(PdfFailureKind::folderGone) ? folder : parts[0]);
        QCOMPARE(result.outputFiles.value_or(QStringList()), QStringList());
    }

    void buildsPdfFromImages()
    {
        // Three formats, one of them with transparency, and three shapes: wide, very tall and
        // square. Only the JPEG can be stored in a PDF as it is; the bytes are kept to compare
        // with later.
        const QByteArray jpeg = encodedImage(400, 300, "JPEG", false);
        const QString paths[] = {
            writeFixture(m_dir.path(), QStringLiteral("wide.jpg"), jpeg),
            writeFixture(m_dir.path(), QStringLiteral("tall.png"), encodedImage(100, 500, "PNG", true)),
            writeFixture(m_dir.path(), QStringLiteral("square.bmp"), encodedImage(50, 50, "BMP", false))};
        const QString output = m_dir.filePath(QStringLiteral("images.pdf"));
        const PdfResult result = waitForTask(
            PdfService::instance().imagesToPdf({{paths[0], paths[1], paths[2]}, output, PdfImagePageSize::a4, true}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.pageCount, 3);
        const QByteArray bytes = readAll(output);
        QVERIFY(qpdfCheck(bytes));
        const QList<PdfPageLook> pages = inspectPages(bytes);
        QCOMPARE(pages.size(), 3);
        // Matches a placement without rotation: width and height on the diagonal, zeros between
        // them, then the lower left corner. A picture placed turned or skewed would not match.
        const QRegularExpression cm(QStringLiteral("q ([\\d.]+) 0 0 ([\\d.]+) ([\\d.]+) ([\\d.]+) cm"));
        for (const PdfPageLook &page : pages) {
            // A4 in points: 210 mm is 210 / 25.4 * 72 = 595.2756 and 297 mm is 841.8898. The page
            // keeps this size for each picture, whatever its shape.
            QCOMPARE(page.mediaBoxText, QStringLiteral("[ 0 0 595.2756 841.8898 ]"));
            const auto m = cm.match(page.contents);
            QVERIFY2(m.hasMatch(), qPrintable(page.contents));
            const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
            const double x = m.captured(3).toDouble(), y = m.captured(4).toDouble();
            // The margin is 20 pt on each side. The small tolerance covers the decimals lost when
            // the numbers are written into the page as text.
            QVERIFY(x >= 20 - 1e-3 && y >= 20 - 1e-3);
            QVERIFY(x + w <= 595.2756 - 20 + 1e-3 && y + h <= 841.8898 - 20 + 1e-3);
            // Left edge plus half the width must be the middle of the page, and likewise upwards.
            // Together with the margins this fixes the position for any shape without repeating
            // how the size is worked out.
            QVERIFY(qAbs(x + w / 2 - 595.2756 / 2) < 1e-3);
            QVERIFY(qAbs(y + h / 2 - 841.8898 / 2) < 1e-3);
        }
        // The JPEG goes in as it was, not re-encoded.
        QCOMPARE(pages[0].imageFilter, QStringLiteral("/DCTDecode"));
        // Compared with QVERIFY because QCOMPARE would print both byte arrays on a mismatch. Equal
        // raw bytes mean that the picture lost nothing on its way in.
        QVERIFY(pages[0].imageRawData == jpeg);

        const QString bad = writeFixture(m_dir.path(), QStringLiteral("bad.png"), "not an image");
        const PdfResult failed =
            waitForTask(PdfService::instance().imagesToPdf({{bad}, output, PdfImagePageSize::letter, false}));
        QVERIFY(failed.error->startsWith(QStringLiteral("图片转 PDF 失败: ")));
    }

    // A PDF that cannot be written says which file and why, not "Unknown error".
    void imagesToPdfNamesAnUnwritableResult_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("folder gone") << ENOTDIR;
        QTest::newRow("disk full") << ENOSPC;
    }
    void imagesToPdfNamesAnUnwritableResult()
    {
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString image =
            writeFixture(dir.path(), QStringLiteral("a.jpg"), Fixtures::jpeg(Fixtures::photo(400, 300), 95));
        const QString where = QDir(dir.path()).filePath(QStringLiteral("out"));
        QString folder = where;
        // Filled only in the row that needs a small disk. Declared out here so that the mount
        // lasts until the output has been written and the folder listed.
        std::optional<ScratchMount> disk;
        if (error == ENOTDIR) {
            // A plain file takes the name of the folder, so a folder below it can be neither found
            // nor made, and the system reports that a part of the path is no folder.
            writeFixture(dir.path(), QStringLiteral("out"), "a file where the folder should be");
            folder = where + QStringLiteral("/sub");
        } else {
            // At 16 KB the disk is too small for a PDF holding this picture, so the folder is fine
            // and the write runs out of room.
            disk.emplace(where, "size=16k");
            if (!disk->mounted())
                QSKIP("mounting a small file system needs root");
        }
        const QString output = QDir(folder).filePath(QStringLiteral("images.pdf"));
        const PdfResult result =
            waitForTask(PdfService::instance().imagesToPdf({{image}, output, PdfImagePageSize::a4, true}));
        // Listed before the first check, so that it shows the state right after the run.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(!result.success());
        // The whole message is compared with the one the file layer builds from the same path and
        // error, so the cause arrives unchanged and without a prefix before it.
        QCOMPARE(result.error, std::optional<QString>(FileWriteError(output, error).message()));
        QCOMPARE(left, QStringList());
    }

    void imagesToPdfNamesUnreadablePictures_data()
    {
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QByteArray>("middleBytes");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QByteArray>("lastBytes");
        QTest::addColumn<QStringList>("named");
        const QByteArray png = encodedImage(40, 40, "PNG", false);
        const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(320, 240));
        // Half of the file: the headers are whole, so it still looks like a JPEG, and its picture
        // data ends too early.
        const QByteArray cut = jpeg.left(jpeg.size() / 2);
        QTest::newRow("not a picture") << "middle.png" << QByteArray("not an image") << "last.png" << png
                                       << QStringList{"middle.png"};
        QTest::newRow("cut-off JPEG") << "middle.jpg" << cut << "last.png" << png << QStringList{"middle.jpg"};
        QTest::newRow("two of three") << "middle.jpg" << cut << "last.png" << QByteArray("not an image")
                                      << QStringList{"middle.jpg", "last.png"};
    }

    // As a merge names the PDFs it cannot read, images to PDF names every
    // picture it cannot read, in the user's words.
    void imagesToPdfNamesUnreadablePictures()
    {
        QFETCH(QString, middle);
        QFETCH(QByteArray, middleBytes);
        QFETCH(QString, last);
        QFETCH(QByteArray, lastBytes);
        QFETCH(QStringList, named);
        QTemporaryDir dir;
        // The first picture is always good, so the list of unreadable ones cannot be confused with
        // a list of all inputs, and stopping at the first input would not be enough.
        const QStringList paths{
            writeFixture(dir.path(), QStringLiteral("first.png"), encodedImage(40, 40, "PNG", false)),
            writeFixture(dir.path(), middle, middleBytes), writeFixture(dir.path(), last, lastBytes)};
        const QString output = QDir(dir.path()).filePath(QStringLiteral("out.pdf"));
        const PdfResult result =
            waitForTask(PdfService::instance().imagesToPdf({paths, output, PdfImagePageSize::a4, true}));
        QVERIFY(!result.success());
        QVERIFY(result.failure);
        const QString shown = result.failure->text;
        // Checks both directions for each picture: an unreadable one must be named and a readable
        // one must not. In the last row both bad ones have to appear, so the run must go on
        // looking after the first.
        for (const QString &name : {QStringLiteral("first.png"), middle, last})
            QVERIFY2(shown.contains(name) == named.contains(name), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("Invalid argument")), qPrintable(shown));
        QVERIFY2(!result.error->contains(QStringLiteral("Invalid argument")), qPrintable(*result.error));
        QCOMPARE(result.failure->kind, PdfFailureKind::damaged);
        // The text names all of them, but the path has room for one: the first unreadable picture
        // in input order.
        QCOMPARE(result.failure->path, QDir(dir.path()).filePath(named.front()));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    }

    void imagesToPdfRefusesCutOffJpeg()
    {
        const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(320, 240));
        // FF DA marks the start of the picture data in a JPEG. Cutting after it leaves size and
        // tables intact, so a check that reads only the headers would accept the file.
        const qsizetype scan = jpeg.indexOf(QByteArrayView("\xFF\xDA", 2));
        QVERIFY(scan > 0);
        // Keeps everything up to the marker and half of what follows. With the marker at 600 in a
        // file of 10,600 bytes, 5,600 would remain.
        const QByteArray cut = jpeg.left(scan + (jpeg.size() - scan) / 2);
        QTemporaryDir dir;
        const QString good = writeFixture(dir.path(), QStringLiteral("good.png"), encodedImage(40, 40, "PNG", false));
        const QString broken = writeFixture(dir.path(), QStringLiteral("cut.jpg"), cut);
        const QString output = QDir(dir.path()).filePath(QStringLiteral("out.pdf"));
        const PdfResult result =
            waitForTask(PdfService::instance().imagesToPdf({{good, broken}, output, PdfImagePageSize::a4, true}));
        QVERIFY(!result.success());
        QVERIFY2(result.error->startsWith(QStringLiteral("图片转 PDF 失败: ")), qPrintable(*result.error));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    }

    // What libjpeg reads past stays out of the pages' images: their segments
    // go in whole, as the clean twins hold them.
    void imagesToPdfTakesJpegsReadPastTheirDamage()
    {
        const QList<Fixtures::DamagedJpeg> jpegs = Fixtures::jpegsReadPastDamage();
        QTemporaryDir dir;
        QStringList inputs;
        // Written in the order of the list, which makes page i of the result belong to entry i in
        // the checks below.
        for (const Fixtures::DamagedJpeg &jpeg : jpegs)
            inputs << writeFixture(dir.path(), QString::fromLatin1(jpeg.name) + QStringLiteral(".jpg"), jpeg.bytes);
        const QString output = QDir(dir.path()).filePath(QStringLiteral("out.pdf"));
        const PdfResult result =
            waitForTask(PdfService::instance().imagesToPdf({inputs, output, PdfImagePageSize::a4, true}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        const QByteArray pdf = readAll(output);
        QVERIFY(qpdfCheck(pdf));
        const QList<PdfPageLook> pages = inspectPages(pdf);
        QCOMPARE(pages.size(), jpegs.size());
        // The picture in the page is compared with the clean twin, not with the bytes of the file
        // that was read: the damage is left out, yet the data is still the original JPEG and not a
        // new encoding.
        for (qsizetype i = 0; i < jpegs.size(); ++i)
            QVERIFY2(pages[i].imageFilter == QStringLiteral("/DCTDecode") && pages[i].imageRawData == jpegs[i].clean,
                     jpegs[i].name);
    }

    void imagesToPdfDrawsJpegUpright_data()
    {
        QTest::addColumn<int>("orientation");
        // EXIF knows the orientations 1 to 8: four turns, each with and without a mirror image.
        // From 5 on, width and height change places.
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d", orientation) << orientation;
    }

    // The JPEG goes in unchanged; its EXIF orientation is the page's drawing
    // matrix, so the page shows what every viewer shows.
    void imagesToPdfDrawsJpegUpright()
    {
        QFETCH(int, orientation);
        QImage stored(400, 200, QImage::Format_RGB32);
        // Each corner has a colour of its own, so no two of the eight orientations look alike.
        // With fewer colours a mirrored picture could pass for a turned one.
        const QColor quadrant[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}}; // [row][column]
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                stored.setPixelColor(x, y, quadrant[y / 100][x / 200]);
        // The orientation is only noted in the file; the pixels stay as stored. What the page
        // should show is worked out separately by turning the picture itself.
        const QByteArray jpeg =
            Fixtures::jpegWithExif(Fixtures::jpeg(stored, 95), Fixtures::exifWithOrientation(orientation));
        const QImage upright = RasterTransform::applyOrientation(stored, orientation);

        QTemporaryDir dir;
        const QString input = writeFixture(dir.path(), QStringLiteral("photo.jpg"), jpeg);
        const QString output = QDir(dir.path()).filePath(QStringLiteral("photo.pdf"));
        const PdfResult result =
            waitForTask(PdfService::instance().imagesToPdf({{input}, output, PdfImagePageSize::letter, false}));
        QVERIFY2(result.success(), qPrintable(result.error.value_or(QString())));
        const QByteArray bytes = readAll(output);
        QVERIFY(qpdfCheck(bytes));
        const QList<PdfPageLook> pages = inspectPages(bytes);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].imageRawData == jpeg);

        // Takes all six numbers, since a turned picture has its size in the second and third and
        // zeros in the first and fourth.
        const QRegularExpression cm(QStringLiteral("q (\\S+) (\\S+) (\\S+) (\\S+) (\\S+) (\\S+) cm"));
        const auto m = cm.match(pages[0].contents);
        QVERIFY2(m.hasMatch(), qPrintable(pages[0].contents));
        // The picture is a unit square sent through the matrix, so the box around it is |a| + |c|
        // wide and |b| + |d| high. Upright, c and b are 0 and the box is |a| by |d|; after a
        // quarter turn a and d are 0 and it is |c| by |b|. The absolute values take care of
        // mirrored ones.
        const double boxWidth = qAbs(m.captured(1).toDouble()) + qAbs(m.captured(3).toDouble());
        const double boxHeight = qAbs(m.captured(2).toDouble()) + qAbs(m.captured(4).toDouble());
        QVERIFY(qAbs(boxWidth / boxHeight - double(upright.width()) / upright.height()) < 1e-3);
        // Letter paper is 612 by 792 pt. The placement is asked for with the upright size, so the
        // box on the page has to be that of the picture as it is seen, not as it is stored.
        const ImagePlacement at = placeImage(612, 792, upright.width(), upright.height());
        QVERIFY(qAbs(boxWidth - at.width) < 1e-2 && qAbs(boxHeight - at.height) < 1e-2);

        const auto rendered =
            waitForTask(PdfService::instance().renderAllPages({output, QSize(612, 792)}, {}, {})).pages;
        QCOMPARE(rendered.size(), 1);
        QVERIFY(rendered[0]);
        const QImage page = QImage::fromData(*rendered[0], "PNG");
        QCOMPARE(page.width(), 612);
        // A probe in each quarter of the drawn picture (pixels are points here).
        for (const double fx : {0.25, 0.75}) {
            for (const double fy : {0.25, 0.75}) {
                // The probes sit in the middle of the four quarters, far from the borders between
                // colours, where scaling and JPEG compression blur them.
                const QColor want = upright.pixelColor(int(fx * upright.width()), int(fy * upright.height()));
                // The placement measures from the bottom and the image counts rows from the top. A
                // picture 306 high placed at 243 has its top in row 792 - 243 - 306 = 243, and the
                // probe goes down from there.
                const QColor got =
                    page.pixelColor(int(at.x + fx * at.width), int(792 - at.y - at.height + fy * at.height));
                const int distance =
                    qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) + qAbs(want.blue() - got.blue());
                // The distance adds the differences of the three channels. JPEG and scaling shift
                // a flat colour only a little, while the nearest two of the four colours are 255
                // apart, so 60 tells a small shift from a wrong quarter.
                QVERIFY2(
                    distance < 60,
                    qPrintable(QStringLiteral("at %1,%2 want %3 got %4").arg(fx).arg(fy).arg(want.name(), got.name())));
            }
        }
    }

private:
    // Made with the test object and removed with it, so files stay until all tests have run.
    // init() checks before each test that the folder could be created.
    QTemporaryDir m_dir;
};

APP_TEST(TestPdfService)
#include "test_pdf_service.moc"
