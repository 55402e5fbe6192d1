/*
 * Runs the PDF operations against the real engine library, through a function table whose submit
 * entry first records the request. Each test gets a fresh Pdf over that table, hands in sources
 * made from fixture bytes, settles the tasks and checks the output pages, the recorded operation
 * names or the fields sent. The recording and the optional scripted reply to "open" live in one
 * global, which is reset before each test. After each test the native block count must return to
 * zero, so a leak fails the test that caused it.
 */
#include "base/errors.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ffi/native_memory.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/io/memory_sink.h"
#include "packages/pagewright/io/memory_source.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/ops/pdf_doc.h"
#include "packages/pagewright/ops/pdf_editor.h"
#include "packages/pagewright/ops/pdf_standalone.h"
#include "packages/pagewright/ops/pdf_sugar.h"
#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/runtime/router.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "pdf_fixtures.h"
#include "pdf_test_support.h"
#include "support/app_test.h"

#include <QtCore/QLibrary>
#include <QtTest/QTest>

#include <cstring>

namespace {

// The real engine, with every request recorded on its way in.
struct Spy
{
    // The engine's own entry points, unwrapped. The two wrappers in spyTable forward to these;
    // going through the wrapped table instead would recurse.
    PdfEngineFunctionTable real;
    // Requests in submit order. Tests index into this list, so a request added to an operation
    // shifts the positions they read.
    QList<QByteArray> requests;
    // When set, "open" is answered with this reply instead of the engine's.
    QByteArray scriptedOpenReply;
    // Where the engine delivers its replies. It is null until the bindings register a callback
    // through the wrapped storePostCallback, and the scripted reply needs it.
    PdfEnginePostFn post = nullptr;
};
// Global because the wrappers are plain function pointers: their lambdas capture nothing and can
// reach state only this way.
Spy g_spy;

// Names of the recorded operations, in order. A request whose name can't be read gives an empty
// string rather than being dropped, so positions here match those in g_spy.requests.
QStringList ops()
{
    QStringList out;
    for (const auto &r : g_spy.requests)
        out.append(peekRequestOp(r).value_or(QString()));
    return out;
}

// The fields of a recorded request, read with the reply decoder.
WireMap fieldsOf(const QByteArray &request)
{
    // A request starts with one length byte and the operation name: for "open" the byte is 4, so 5
    // bytes are skipped. The fields after it have the layout of a reply's fields, and the decoder
    // only needs the leading byte 1 put back in front. The request must not be empty.
    const int n = quint8(request[0]);
    return decodeResponse(QByteArray("\x01", 1) + request.mid(1 + n));
}

// The cast is unchecked: Fn comes from the table's own field, so that field's declaration must
// match the signature the library exports.
template <typename Fn>
Fn resolveReal(QLibrary &lib, const char *name)
{
    return reinterpret_cast<Fn>(lib.resolve(name));
}

// Fills the real table from the library, then returns a copy with two entries replaced. The other
// entries in the copy still point straight into the engine.
PdfEngineFunctionTable spyTable()
{
    // Static, so the library object outlives this call, as do the function pointers taken from it.
    static QLibrary lib(QStringLiteral(PDF_ENGINE_PATH));
    auto &r = g_spy.real;
    r.storePostCallback = resolveReal<decltype(r.storePostCallback)>(lib, "store_post_callback");
    r.laneSpawn = resolveReal<decltype(r.laneSpawn)>(lib, "lane_spawn");
    r.laneSubmit = resolveReal<decltype(r.laneSubmit)>(lib, "lane_submit");
    r.laneJobCancel = resolveReal<decltype(r.laneJobCancel)>(lib, "lane_job_cancel");
    r.laneKill = resolveReal<decltype(r.laneKill)>(lib, "lane_kill");
    r.laneChannelRelease = resolveReal<decltype(r.laneChannelRelease)>(lib, "lane_channel_release");
    r.channelInitRead = resolveReal<decltype(r.channelInitRead)>(lib, "channel_init_read");
    r.channelInitWrite = resolveReal<decltype(r.channelInitWrite)>(lib, "channel_init_write");
    r.channelDestroyRead = resolveReal<decltype(r.channelDestroyRead)>(lib, "channel_destroy_read");
    r.channelDestroyWrite = resolveReal<decltype(r.channelDestroyWrite)>(lib, "channel_destroy_write");
    r.channelSignalRead = resolveReal<decltype(r.channelSignalRead)>(lib, "channel_signal_read");
    r.channelSignalWrite = resolveReal<decltype(r.channelSignalWrite)>(lib, "channel_signal_write");
    PdfEngineFunctionTable t = r;
    // Keeps the callback as well as passing it on. The engine still posts its own replies, and
    // laneSubmit below can post one in its place.
    t.storePostCallback = [](PdfEnginePostFn post) {
        g_spy.post = post;
        g_spy.real.storePostCallback(post);
    };
    t.laneSubmit = [](int64_t lane, int64_t job, const uint8_t *request, uint32_t length, uint32_t sourceCount,
                      void **sourceBuffers, PdfEngineChannelFn *sourceCallbacks, const int64_t *sourceLengths,
                      const uint8_t *keep, uint32_t sinkCount, void **sinkBuffers, PdfEngineChannelFn *sinkCallbacks,
                      int64_t port) {
        // A deep copy, since the tests read the request long after this call has returned and
        // can't rely on the caller's buffer.
        const QByteArray bytes(reinterpret_cast<const char *>(request), length);
        g_spy.requests.append(bytes);
        // Only "open" is ever scripted, and only while a reply is set. The request is already
        // recorded by now, so ops() lists it either way, but the engine never sees it and knows
        // nothing of the handle id in the scripted reply.
        if (!g_spy.scriptedOpenReply.isEmpty() && peekRequestOp(bytes) == QStringLiteral("open")) {
            // The message points into g_spy.scriptedOpenReply without copying it, and is itself a
            // local that ends with this call.
            PdfEngineMessage m{reinterpret_cast<const uint8_t *>(g_spy.scriptedOpenReply.constData()),
                               uint64_t(g_spy.scriptedOpenReply.size())};
            g_spy.post(port, &m);
            return;
        }
        g_spy.real.laneSubmit(lane, job, request, length, sourceCount, sourceBuffers, sourceCallbacks, sourceLengths,
                              keep, sinkCount, sinkBuffers, sinkCallbacks, port);
    };
    return t;
}

// Builds a reply by hand: byte 1, a 16-bit field count, then for each field a key length byte, the
// key, a kind byte and the value. One field handleId of kind 1 with i32(4) takes 1 + 2 + 1 + 8 + 1
// + 4 = 17 bytes. Nothing checks that kind and value agree, and a key's length must fit its single
// byte.
QByteArray replyOf(std::initializer_list<std::pair<QByteArray, std::pair<char, QByteArray>>> fields)
{
    QByteArray out("\x01", 1);
    const quint16 count = quint16(fields.size());
    out.append(reinterpret_cast<const char *>(&count), 2);
    for (const auto &[key, value] : fields)
        out.append(char(key.size())).append(key).append(value.first).append(value.second);
    return out;
}

// The four bytes in the machine's own order, like the field count in replyOf.
QByteArray i32(qint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// A 32-bit byte length followed by the bytes, without a terminator: text("seven") is 4 + 5 = 9
// bytes.
QByteArray text(const QByteArray &s)
{
    return i32(qint32(s.size())) + s;
}

std::shared_ptr<DataSource> src(const QByteArray &bytes)
{
    return std::make_shared<MemorySource>(bytes);
}

// Real bytes, with the bytes served counted.
class CountingSource final : public DataSource
{
public:
    explicit CountingSource(QByteArray bytes)
        : m_inner(std::move(bytes))
    {
    }
    qint64 length() const override { return m_inner.length(); }
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override
    {
        // Reads without suspending, so the count is up to date as soon as the read has been
        // answered. It adds the bytes returned, not the bytes asked for, which keeps a short read
        // at the end from inflating it.
        QByteArray bytes = m_inner.readNow(offset, count);
        served += bytes.size();
        co_return bytes;
    }
    // A running total that is never reset. To measure one step, take the value before it and
    // compare afterwards.
    qint64 served = 0;

private:
    MemorySource m_inner;
};

// Gives the cause of a stored failure. Any other exception type reads as unspecified, so comparing
// with a specific cause fails cleanly. The pointer must not be null, as rethrowing a null
// exception_ptr is undefined; callers check failedWith first.
PdfEngineErrorCause engineCauseOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfEngineError &e) {
        return e.cause();
    } catch (...) {
        return PdfEngineErrorCause::unspecified;
    }
}

} // namespace

class TestPdfOps final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The library is resolved once and the bindings are shared by all tests; only the host, router
    // and bridge built on them are new each time.
    void initTestCase() { m_bindings = PdfEngineBindings::forTable(spyTable()); }

    // Requests and script are cleared before the new Pdf exists, so a test sees its own requests
    // from index 0 on. A script left over from an earlier test would answer this one's first open.
    void init()
    {
        g_spy.requests.clear();
        g_spy.scriptedOpenReply.clear();
        m_pdf = std::make_unique<Pdf>(std::make_shared<SharedBridge>(Router::create(createLaneHost(m_bindings), 2)));
    }

    void cleanup()
    {
        m_pdf->dispose();
        m_pdf.reset();
        // Retried rather than compared once, because blocks may be given back only after the event
        // loop has run. This is the leak check for every test, so a test must let go of whatever
        // it holds up, such as a closed gate.
        QTRY_COMPARE(liveNativeBlocks(), 0);
    }

    // The right-hand values are the signed 32-bit form with the reserved high bits set, hence
    // negative. No permission gives -3904; bits 0 and 2 add 4 + 8 = 12, giving -3892; all eight
    // add 3900, giving -4.
    void permissionBits_data()
    {
        QTest::addColumn<qint64>("bits");
        QTest::addColumn<int>("p");
        QTest::newRow("all") << qint64(255) << -4;
        QTest::newRow("none") << qint64(0) << -3904;
        QTest::newRow("print and modify") << qint64(5) << -3892;
    }

    void permissionBits()
    {
        QFETCH(qint64, bits);
        QFETCH(int, p);
        QCOMPARE(PdfPermissions::fromBits(bits).toBits(), p);
    }

    void opensWithPagesAndInfo()
    {
        const QByteArray bytes = makePdf(widthsFrom(101, 7));
        const auto handle = settle(m_pdf->bridge()->open(src(bytes)));
        QVERIFY2(handle.ok(), qPrintable(handle.errorMessage()));
        const WireMap &reply = (*handle.value)->reply();
        // Ids start again at 1 because init gave this test a new host.
        QCOMPARE((*handle.value)->handleId(), 1);
        QCOMPARE(reply.value(QStringLiteral("pageCount")).toInteger(), 7);
        QList<double> widths;
        const auto pages = reply.value(QStringLiteral("pages")).toMapList();
        QVERIFY(pages);
        for (const WireMap &page : *pages)
            widths.append(*page.value(QStringLiteral("width")).toNumber());
        // Each page has its own width, here 101 to 107, so a list of widths shows both which pages
        // came out and in what order. Most tests below identify pages this way.
        QCOMPARE(widths, widthsFrom(101, 7));
        QCOMPARE(reply.value(QStringLiteral("isEncrypted")).toBoolean(), false);
        QVERIFY(settle((*handle.value)->dispose()).ok());

        const auto doc = settle(m_pdf->open(src(bytes)));
        QVERIFY(doc.ok());
        QCOMPARE((*doc.value)->pageCount(), 7);
        // Both values are absent for a source that isn't encrypted, which differs from present
        // with nothing granted.
        QVERIFY(!(*doc.value)->permissions());
        QVERIFY(!(*doc.value)->encryptionAlgorithm());
    }

    void encryptedSourceReportsAlgorithmAndPermissions()
    {
        const auto doc = settle(m_pdf->open(src(makePdf(widthsFrom(101, 2), true))));
        QVERIFY2(doc.ok(), qPrintable(doc.errorMessage()));
        QCOMPARE((*doc.value)->encryptionAlgorithm(), PdfEncryptionAlgorithm::aes256);
        QCOMPARE((*doc.value)->permissions(), PdfPermissions{});
    }

    void brokenSourceIsAnEngineError()
    {
        const auto doc = settle(m_pdf->open(src(QByteArray("not a pdf at all"))));
        QVERIFY(doc.failedWith<PdfEngineError>());
    }

    void engineFailuresNameTheirCause_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cause");
        QTest::newRow("locked") << makeLockedPdf(widthsFrom(101, 2)) << int(PdfEngineErrorCause::passwordRequired);
        QTest::newRow("not a PDF") << QByteArray("not a pdf at all") << int(PdfEngineErrorCause::damaged);
    }

    // The error reply says why, so the host tells a locked file from a
    // damaged one.
    void engineFailuresNameTheirCause()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cause);
        const auto doc = settle(m_pdf->open(src(bytes)));
        QVERIFY(doc.failedWith<PdfEngineError>());
        // Compared as int because the data column holds an int.
        QCOMPARE(int(engineCauseOf(doc.error)), cause);
    }

    void wrongKindsFailTheOpen()
    {
        // A handle id of another kind: nothing is pinned, the held source goes back.
        g_spy.scriptedOpenReply = replyOf({{"handleId", {5, text("seven")}}});
        const auto bad = settle(m_pdf->open(src(makePdf({101}))));
        QVERIFY(bad.failedWith<WireTypeError>());
        QTRY_COMPARE(liveNativeBlocks(), 0);

        // A page count of another kind: the document is disposed first.
        g_spy.requests.clear();
        g_spy.scriptedOpenReply = replyOf({{"handleId", {1, i32(4)}}, {"pageCount", {5, text("seven")}}});
        const auto bad2 = settle(m_pdf->open(src(makePdf({101}))));
        QVERIFY(bad2.failedWith<WireTypeError>());
        // The open fails only after the handle id 4 was read, so that handle has to be released.
        // The request must carry the same id, as checked next.
        QCOMPARE(ops(), (QStringList{QStringLiteral("open"), QStringLiteral("docDispose")}));
        QCOMPARE(fieldsOf(g_spy.requests[1]).value(QStringLiteral("handleId")), WireValue(4));
    }

    // A missing field is tolerated where one of the wrong kind is not: no pageCount reads as 0 and
    // the open still succeeds.
    void missingPageCountReadsZero()
    {
        g_spy.scriptedOpenReply = replyOf({{"handleId", {1, i32(9)}}});
        const auto doc = settle(m_pdf->open(src(makePdf({101}))));
        QVERIFY(doc.ok());
        QCOMPARE((*doc.value)->pageCount(), 0);
    }

    void disposeOnceAndUseAfterDispose()
    {
        const auto doc = settle(m_pdf->open(src(makePdf({101, 102}))));
        QVERIFY(settle((*doc.value)->dispose()).ok());
        // The second dispose succeeds without sending anything, which the count of one docDispose
        // confirms.
        QVERIFY(settle((*doc.value)->dispose()).ok());
        QCOMPARE(ops().count(QStringLiteral("docDispose")), 1);

        m_pdf->dispose();
        // No settle here: use after dispose throws from the call itself, not through the task it
        // would have returned. The same holds for edit below.
        QVERIFY_THROWS_EXCEPTION(StateError, m_pdf->open(src(makePdf({101}))));
        try {
            m_pdf->edit(src(makePdf({101})));
            QFAIL("edit after dispose must raise");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("This Pdf instance has been disposed"));
        }
        // The Pdf is already disposed, yet an empty source list gives ArgumentError and not
        // StateError, so the arguments are checked first.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, PdfSugar::merge(*m_pdf, {}, std::make_shared<MemorySink>()));
    }

    // Kids of a page tree that are no pages (a font, a missing object) are
    // left out of every count, and each reply says how many.
    void repliesCountWhatTheTreeLeavesOut()
    {
        // Three kids of which one is a page, so the counts are 1 page and 2 left out. The merge
        // below brings 2 pages and one null, making 1 + 2 = 3 pages and 2 + 1 = 3 left out: both
        // totals run on across merges.
        const QByteArray mixed = makePageTreePdf("4 0 R 3 0 R 99 0 R", 3);
        const auto doc = settle(m_pdf->open(src(mixed)));
        QVERIFY2(doc.ok(), qPrintable(doc.errorMessage()));
        QCOMPARE((*doc.value)->pageCount(), 1);
        QCOMPARE((*doc.value)->leftOut(), 2);
        QVERIFY(settle((*doc.value)->dispose()).ok());
        const auto opened = settle(m_pdf->bridge()->openEditor(src(mixed)));
        QVERIFY2(opened.ok(), qPrintable(opened.errorMessage()));
        const auto editor = *opened.value;
        QCOMPARE(editor->pageCount(), 1);
        QCOMPARE(editor->leftOut(), 2);
        const auto merging = settle(editor->mergeFrom(src(makePageTreePdf("4 0 R null 6 0 R", 2))));
        QVERIFY2(merging.ok(), qPrintable(merging.errorMessage()));
        QCOMPARE(*merging.value, 3);
        QCOMPARE(editor->leftOut(), 3);
        auto sink = std::make_shared<MemorySink>();
        QVERIFY(settle(editor->save(sink, PdfSaveFullRewrite{})).ok());
        QVERIFY(settle(editor->dispose()).ok());
        const QByteArray out = sink->takeBytes();
        QCOMPARE(pageWidths(out), (QList<double>{201, 201, 202}));
        QString message;
        QVERIFY2(qpdfCheck(out, &message), qPrintable(message));
    }

    void mergesInOrder()
    {
        auto sink = std::make_shared<MemorySink>();
        const auto out =
            settle(PdfSugar::merge(*m_pdf, {src(makePdf(widthsFrom(101, 3))), src(makePdf(widthsFrom(104, 2)))}, sink));
        QVERIFY2(out.ok(), qPrintable(out.errorMessage()));
        const QByteArray merged = sink->takeBytes();
        QCOMPARE(pageWidths(merged), widthsFrom(101, 5));
        QString message;
        QVERIFY2(qpdfCheck(merged, &message), qPrintable(message));
        // Only the second source costs an editorMergeFrom, since the first is what the editor was
        // opened on. The editor is disposed before the document.
        QCOMPARE(ops(), (QStringList{QStringLiteral("open"), QStringLiteral("editorOpen"),
                                     QStringLiteral("editorMergeFrom"), QStringLiteral("editorSave"),
                                     QStringLiteral("editorDispose"), QStringLiteral("docDispose")}));
        // Every editor request names its handle first.
        for (const QByteArray &r : g_spy.requests.mid(2, 3))
            QCOMPARE(fieldsOf(r).entries().front().first, QStringLiteral("handleId"));
    }

    // An editor's source stays with the host: the engine reads what the
    // parse and each output need, not the whole file at the open.
    void editorReadsItsSourceWhereItNeeds()
    {
        const QByteArray book = makeBookPdf(80, 1, 3);
        auto source = std::make_shared<CountingSource>(book);
        const auto opened = settle(m_pdf->bridge()->openEditor(source));
        QVERIFY2(opened.ok(), qPrintable(opened.errorMessage()));
        const auto editor = *opened.value;
        QCOMPARE(editor->pageCount(), 80);
        // The limits are fractions of the file size and the count is cumulative, so the half
        // allowed after the extraction includes what the open read.
        QVERIFY2(source->served < book.size() / 4, qPrintable(QString::number(source->served)));
        auto sink = std::make_shared<MemorySink>();
        QVERIFY(settle(editor->extractPages({2, 0}, sink)).ok());
        QVERIFY2(source->served < book.size() / 2, qPrintable(QString::number(source->served)));
        const QByteArray out = sink->takeBytes();
        QVERIFY(qpdfCheck(out));
        const auto pages = inspectPages(out);
        const auto whole = inspectPages(book);
        QCOMPARE(pages.size(), 2);
        // The order asked for was {2, 0}, so output page 0 is source page 2. Comparing raw image
        // data shows the encoded stream came through unchanged.
        QCOMPARE(pages[0].contents, whole[2].contents);
        QCOMPARE(pages[0].imageRawData, whole[2].imageRawData);
        QCOMPARE(pages[1].contents, whole[0].contents);
        QVERIFY(settle(editor->dispose()).ok());
    }

    // Merged sources are read when the merge is written, so they stay with
    // the lane until the editor is disposed.
    void mergedSourcesAreReadWhenSaved()
    {
        const QByteArray first = makeBookPdf(3, 1, 1);
        const QByteArray second = makeBookPdf(12, 1, 2, 256);
        const auto opened = settle(m_pdf->bridge()->openEditor(src(first)));
        QVERIFY(opened.ok());
        const auto editor = *opened.value;
        auto merged = std::make_shared<CountingSource>(second);
        const auto merging = settle(editor->mergeFrom(merged));
        QVERIFY(merging.ok());
        QCOMPARE(*merging.value, 15);
        // Taken before the save, so that the growth checked below can only come from writing the
        // output.
        const qint64 beforeSave = merged->served;
        QVERIFY2(beforeSave < second.size() / 2, qPrintable(QString::number(beforeSave)));
        auto sink = std::make_shared<MemorySink>();
        QVERIFY(settle(editor->save(sink, PdfSaveFullRewrite{})).ok());
        QVERIFY(merged->served > beforeSave);
        QVERIFY(settle(editor->dispose()).ok());
        const QByteArray out = sink->takeBytes();
        QVERIFY(qpdfCheck(out));
        const auto pages = inspectPages(out);
        QCOMPARE(pages.size(), 15);
        // The first file has 3 pages, so output page 4 is page 4 - 3 = 1 of the merged file, and
        // page 5 is its page 2.
        QCOMPARE(pages[4].contents, inspectPages(second)[1].contents);
        QCOMPARE(pages[5].imageRawData, inspectPages(second)[2].imageRawData);
    }

    void singleSourceMergeAppendsNothing()
    {
        auto sink = std::make_shared<MemorySink>();
        QVERIFY(settle(PdfSugar::merge(*m_pdf, {src(makePdf(widthsFrom(101, 2)))}, sink)).ok());
        QVERIFY(!ops().contains(QStringLiteral("editorMergeFrom")));
        QCOMPARE(pageWidths(sink->takeBytes()), widthsFrom(101, 2));
    }

    void cancelDuringSecondMergeStep()
    {
        auto third = std::make_shared<GatedSource>(makePdf({110}));
        auto task =
            PdfSugar::merge(*m_pdf, {src(makePdf({101})), src(makePdf({102})), third}, std::make_shared<MemorySink>());
        // The first source is the editor's base, so the third is the second merge step. Waiting
        // until its read has been asked for makes sure the cancel lands inside that step and not
        // before it.
        QTRY_COMPARE(third->asked, 1);
        QCOMPARE(ops().count(QStringLiteral("editorMergeFrom")), 2);
        task.cancel();
        // The task settles while the gate is still closed, so cancelling doesn't wait for the
        // host's read to finish.
        QVERIFY(settle(task).failedWith<PdfCancelled>());
        // Opened last so the suspended read can end; cleanup then waits for the native blocks to
        // go.
        third->gate.resolve();
    }

    void extractsRepeatedPagesInOrder()
    {
        auto sink = std::make_shared<MemorySink>();
        QVERIFY(settle(PdfStandalone::extractPages(*m_pdf, src(makePdf(widthsFrom(101, 3))), sink, {1, 1, 0})).ok());
        const QByteArray bytes = sink->takeBytes();
        QCOMPARE(pageWidths(bytes), (QList<double>{102, 102, 101}));
        QVERIFY(qpdfCheck(bytes));
        QCOMPARE(ops(), (QStringList{QStringLiteral("editorOpen"), QStringLiteral("editorExtractPages"),
                                     QStringLiteral("editorDispose")}));
        QCOMPARE(fieldsOf(g_spy.requests[1]).value(QStringLiteral("pages")), WireValue::intList({1, 1, 0}));

        const auto bad =
            settle(PdfStandalone::extractPages(*m_pdf, src(makePdf({101})), std::make_shared<MemorySink>(), {3}));
        QVERIFY(bad.failedWith<PdfEngineError>());
        // One dispose for each of the two extractions: the editor is released even when the
        // extraction fails, here on page index 3 of a one-page file.
        QCOMPARE(ops().count(QStringLiteral("editorDispose")), 2);
    }

    // Parts taken out of one editor's parse are written on the bridge's
    // other lane too, with the pages the editor's own extraction gives
    // (repeats included); a part is written once, and one never written
    // goes with its editor.
    void detachedPartsAreWrittenOnAnyLane()
    {
        const QByteArray book = makeBookPdf(30, 3, 5);
        const auto opened = settle(m_pdf->bridge()->openEditor(src(book)));
        QVERIFY2(opened.ok(), qPrintable(opened.errorMessage()));
        const auto editor = *opened.value;
        // Covers a run from the start, an unordered part with a repeat, the last page alone and a
        // run near the end.
        const QList<QList<int>> parts{{0, 1, 2}, {9, 3, 9}, {29}, {27, 28}};
        QList<qint64> ids;
        for (const QList<int> &pages : parts) {
            const auto detached = settle(editor->detachPages(pages));
            QVERIFY2(detached.ok(), qPrintable(detached.errorMessage()));
            ids.append(*detached.value);
        }
        // Written while the editor's lane is busy taking out the next part,
        // so the writes start a lane of their own.
        const auto next = editor->detachPages({4, 5});
        QList<std::shared_ptr<MemorySink>> sinks;
        std::vector<PdfTask<void>> writes;
        for (qint64 id : ids) {
            sinks.append(std::make_shared<MemorySink>());
            // All writes are started before any is waited for, so they can overlap.
            writes.push_back(m_pdf->bridge()->writePart(id, sinks.back()));
        }
        const auto nextDetached = settle(next);
        QVERIFY(nextDetached.ok());
        for (const auto &write : writes) {
            const auto written = settle(write);
            QVERIFY2(written.ok(), qPrintable(written.errorMessage()));
        }
        QCOMPARE(m_pdf->bridge()->router()->laneCount(), 2);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            auto alone = std::make_shared<MemorySink>();
            QVERIFY(settle(editor->extractPages(parts[i], alone)).ok());
            const QByteArray bytes = sinks[i]->takeBytes();
            QVERIFY(qpdfCheck(bytes));
            const auto pages = inspectPages(bytes);
            const auto expected = inspectPages(alone->takeBytes());
            QCOMPARE(pages.size(), parts[i].size());
            for (qsizetype k = 0; k < pages.size(); ++k) {
                QCOMPARE(pages[k].mediaBoxText, expected[k].mediaBoxText);
                QCOMPARE(pages[k].contents, expected[k].contents);
                QCOMPARE(pages[k].imageRawData, expected[k].imageRawData);
            }
        }
        // The first part was already written above, so its id is used up and a second write fails.
        QVERIFY(
            settle(m_pdf->bridge()->writePart(ids[0], std::make_shared<MemorySink>())).failedWith<PdfEngineError>());
        QVERIFY(settle(editor->dispose()).ok());
        // This part was detached but never written; after the editor's dispose its id no longer
        // works.
        QVERIFY(settle(m_pdf->bridge()->writePart(*nextDetached.value, std::make_shared<MemorySink>()))
                    .failedWith<PdfEngineError>());
    }

    // The writer finishes its pipeline at the end of every stream; the host
    // still gets whole chunks (64 KiB) and the rest once, when the job ends
    // (a chunk per stream was a round trip to the host each time).
    void sinkGetsWholeChunks()
    {
        struct CountingSink final : DataSink
        {
            QList<qsizetype> sizes;
            QByteArray bytes;
            // The co_return makes this a coroutine, which the return type needs even though
            // nothing is awaited.
            QCoro::Task<> write(QByteArray chunk) override
            {
                sizes.append(chunk.size());
                bytes += chunk;
                co_return;
            }
        };
        auto small = std::make_shared<CountingSink>();
        QVERIFY(settle(PdfStandalone::extractPages(*m_pdf, src(makePdf(widthsFrom(101, 20))), small,
                                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}))
                    .ok());
        // Ten small pages fit in one chunk, so the sink is called exactly once, at the end.
        QCOMPARE(small->sizes.size(), 1);
        QCOMPARE(pageWidths(small->bytes), widthsFrom(101, 10));

        QList<int> all;
        for (int i = 0; i < 2500; ++i)
            all.append(i);
        QList<double> widths;
        for (int i = 0; i < 2500; ++i)
            widths.append(100 + i % 400);
        auto large = std::make_shared<CountingSink>();
        QVERIFY(settle(PdfStandalone::extractPages(*m_pdf, src(makePdf(widths)), large, all)).ok());
        constexpr qsizetype kChunk = PdfChannelLayout::kWriteDataCapacity;
        QVERIFY(large->bytes.size() > 2 * kChunk);
        // Rounds up. With 65536-byte chunks, 150000 bytes would give (150000 + 65535) / 65536 = 3:
        // two full chunks and a rest of 18928. The loop below leaves out the last chunk, the only
        // one allowed to be short.
        QCOMPARE(large->sizes.size(), (large->bytes.size() + kChunk - 1) / kChunk);
        for (qsizetype i = 0; i + 1 < large->sizes.size(); ++i)
            QCOMPARE(large->sizes[i], kChunk);
        QVERIFY(qpdfCheck(large->bytes));
    }

    // A job's last chunk goes to its sink with the reply: the lane runs the
    // next job while the host is still taking it, and a sink that fails on
    // it fails its job like any other chunk.
    void lastChunkComesWithTheReply()
    {
        const auto editor = settle(m_pdf->bridge()->openEditor(src(makePdf(widthsFrom(101, 6)))));
        QVERIFY(editor.ok());
        auto gated = std::make_shared<GatedSink>();
        auto first = (*editor.value)->extractPages({0, 1}, gated);
        auto next = std::make_shared<MemorySink>();
        const auto second = settle((*editor.value)->extractPages({2}, next));
        // The second job completes on the same editor although the first one's sink is still
        // holding its chunk. Had the lane waited for that sink, this settle would never finish,
        // since the gate opens only further down.
        QVERIFY(second.ok());
        QCOMPARE(pageWidths(next->takeBytes()), widthsFrom(103, 1));
        QCOMPARE(gated->asked, 1);
        QVERIFY(!first.isDone());
        gated->gate.resolve();
        QVERIFY(settle(first).ok());
        QCOMPARE(pageWidths(gated->bytes), widthsFrom(101, 2));

        struct FailingSink final : DataSink
        {
            QCoro::Task<> write(QByteArray) override
            {
                // Because of the co_return after it, the body is a coroutine and the exception
                // ends up in the returned task instead of leaving the call to write.
                throw FileSystemError(QStringLiteral("disk full"), QStringLiteral("/x"));
                co_return;
            }
        };
        const auto failed = settle((*editor.value)->extractPages({3}, std::make_shared<FailingSink>()));
        QVERIFY(failed.failedWith<PdfEngineError>());
        // The sink's own message, "disk full", is not passed on; the caller gets the engine's text
        // and a cause that names the sink. The editor survives the failed job and can still be
        // disposed.
        QCOMPARE(failed.errorMessage(), QStringLiteral("sink write failed"));
        QCOMPARE(engineCauseOf(failed.error), PdfEngineErrorCause::sinkFailed);
        QVERIFY(settle((*editor.value)->dispose()).ok());
    }

    void saveArguments_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("algo");
        QTest::addColumn<int>("permissions");
        QTest::newRow("unencrypted keeps") << false << 0 << 0 << -1;
        // Here -4 is the value permissionBits derives from all eight permission bits.
        QTest::newRow("aes-256 configures") << true << 2 << 4 << -4;
    }

    void saveArguments()
    {
        QFETCH(bool, encrypted);
        QFETCH(int, mode);
        QFETCH(int, algo);
        QFETCH(int, permissions);
        auto sink = std::make_shared<MemorySink>();
        // A merge of one source appends nothing, so the save settings come from that source alone.
        QVERIFY(settle(PdfSugar::merge(*m_pdf, {src(makePdf(widthsFrom(101, 2), encrypted))}, sink)).ok());
        const auto save = std::find_if(g_spy.requests.begin(), g_spy.requests.end(), [](const QByteArray &r) {
            return peekRequestOp(r) == QStringLiteral("editorSave");
        });
        QVERIFY(save != g_spy.requests.end());
        const WireMap fields = fieldsOf(*save);
        QStringList keys;
        for (const auto &entry : fields.entries())
            keys.append(entry.first);
        // Compared as an ordered list, so this pins the order of the fields on the wire as well as
        // their names.
        QCOMPARE(keys, (QStringList{"handleId", "saveMode", "compress", "garbageCollect", "encryptMode", "encryptAlgo",
                                    "encryptUserPw", "encryptOwnerPw", "encryptPermissions"}));
        QCOMPARE(fields.value(QStringLiteral("saveMode")), WireValue(0));
        QCOMPARE(fields.value(QStringLiteral("compress")), WireValue(true));
        QCOMPARE(fields.value(QStringLiteral("garbageCollect")), WireValue(true));
        QCOMPARE(fields.value(QStringLiteral("encryptMode")), WireValue(mode));
        QCOMPARE(fields.value(QStringLiteral("encryptAlgo")), WireValue(algo));
        QCOMPARE(fields.value(QStringLiteral("encryptUserPw")), WireValue(QString()));
        QCOMPARE(fields.value(QStringLiteral("encryptOwnerPw")), WireValue(QString()));
        QCOMPARE(fields.value(QStringLiteral("encryptPermissions")), WireValue(permissions));

        const QByteArray out = sink->takeBytes();
        QString message;
        QVERIFY2(qpdfCheck(out, &message), qPrintable(message));
        QCOMPARE(pageWidths(out), widthsFrom(101, 2));
        // The source's own encryption (with its owner password) stays.
        QCOMPARE(pdfIsEncrypted(out), encrypted);
    }

private:
    // Outlives each m_pdf, whose lane host is created from it in init.
    std::shared_ptr<PdfEngineBindings> m_bindings;
    std::unique_ptr<Pdf> m_pdf;
};

// The class is declared in a .cpp file, so the generated moc code has to be included here, after
// the full definition, for its slots to be found.
APP_TEST(TestPdfOps)
#include "test_pdf_ops.moc"
