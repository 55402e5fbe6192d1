/*
 * Pins the byte layout of engine requests and replies, and the helpers that find or replace a
 * handle id directly in those bytes. Expected bytes are put together by hand from the small
 * integer helpers and field, then compared with what encodeRequest gives or fed to decodeResponse.
 * Requests and replies share the same entry format; a reply has a status byte in front where a
 * request has its operation name.
 */
#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "packages/pagewright/types/errors.h"
#include "platform/pdf_engine/pdf_engine.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <cstring>

namespace {
// memcpy keeps the host's byte order, so the result is little-endian on a little-endian host.
QByteArray le32(qint32 v)
{
    QByteArray out(4, 0);
    std::memcpy(out.data(), &v, 4);
    return out;
}
QByteArray le16(quint16 v)
{
    QByteArray out(2, 0);
    std::memcpy(out.data(), &v, 2);
    return out;
}
// One map entry on the wire: a byte of key length, the key, a tag byte, then the payload. Payloads
// of varying size must bring their own 32-bit length or count, as the callers do with le32(2) +
// "hi".
QByteArray field(const QByteArray &key, char tag, const QByteArray &payload)
{
    return char(key.size()) + key + tag + payload;
}
} // namespace

class TestBinaryCodec final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesDocDispose()
    {
        const QByteArray bytes = encodeRequest(QStringLiteral("docDispose"), {{QStringLiteral("handleId"), 7}});
        // The explicit lengths keep the zero bytes, at which a plain C string would end. The total
        // of 27 is 1 + 10 for the name, 2 for the count, 1 + 8 for the key, 1 for the tag and 4
        // for the value.
        const QByteArray expected = QByteArray("\x0A") + "docDispose" + QByteArray("\x01\x00", 2) + "\x08" + "handleId"
                                    + "\x01" + QByteArray("\x07\x00\x00\x00", 4);
        QCOMPARE(bytes.size(), 27);
        QCOMPARE(bytes, expected);
    }

    void dropsNulls()
    {
        // The null is left out before entries are counted, so the request ends with a count of 0
        // instead of an entry with tag 0.
        const QByteArray bytes = encodeRequest(QStringLiteral("open"), {{QStringLiteral("password"), WireValue()}});
        QCOMPARE(bytes, QByteArray("\x04open", 5) + le16(0));
    }

    void integerTags_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("tag");
        QTest::newRow("int32 max") << qint64(2147483647) << 1;
        QTest::newRow("one past") << qint64(2147483648LL) << 2;
        // The lowest int32 takes the 8-byte form although four bytes could hold it; the 4-byte
        // form starts at -2147483647.
        QTest::newRow("int32 min") << qint64(-2147483648LL) << 2;
        QTest::newRow("-max") << qint64(-2147483647) << 1;
        QTest::newRow("zero") << qint64(0) << 1;
    }

    void integerTags()
    {
        QFETCH(qint64, value);
        QFETCH(int, tag);
        const QByteArray bytes = encodeRequest(QStringLiteral("x"), {{QStringLiteral("v"), value}});
        // 1 + 1 (name), 2 (count), 1 + 1 (key), tag
        QCOMPARE(int(quint8(bytes[6])), tag);
        // Seven bytes come before the value, so tag 1 makes 11 bytes in all and tag 2 makes 15.
        QCOMPARE(bytes.size(), 7 + (tag == 1 ? 4 : 8));
    }

    void encodesListsAndNestedMaps()
    {
        const QByteArray bytes =
            encodeRequest(QStringLiteral("x"), {{QStringLiteral("p"), WireValue::intList({1, 2})},
                                                {QStringLiteral("m"), WireMap{{QStringLiteral("a"), true}}}});
        // A nested map has its own 16-bit count and is preceded by its size in bytes, here 2 + 4 =
        // 6, whereas the integer list is preceded by its number of elements. The entry p stays
        // ahead of m, so the order given is the order written.
        const QByteArray nested = le16(1) + field("a", 4, "\x01");
        const QByteArray expected = QByteArray("\x01x") + le16(2) + field("p", 7, le32(2) + le32(1) + le32(2))
                                    + field("m", 6, le32(nested.size()) + nested);
        QCOMPARE(bytes, expected);
    }

    // The first byte decides how a reply is read: 0 is an error with a message, 1 a result map, 2
    // a cancelled job, which is thrown instead of returned. An empty reply has no status and still
    // becomes an error map.
    void decodesReplies()
    {
        QCOMPARE(decodeResponse({}).value(QStringLiteral("error")), WireValue(QStringLiteral("empty response")));
        QCOMPARE(decodeResponse(QByteArray("\x00", 1) + le32(3) + "bad").value(QStringLiteral("error")),
                 WireValue(QStringLiteral("bad")));
        // An error reply may end with its cause; an older engine's ends after the message.
        QVERIFY(!decodeResponse(QByteArray("\x00", 1) + le32(3) + "bad").contains(QStringLiteral("errorCause")));
        const WireMap locked = decodeResponse(QByteArray("\x00", 1) + le32(3) + "pw?" + "\x02");
        QCOMPARE(locked.value(QStringLiteral("error")), WireValue(QStringLiteral("pw?")));
        QCOMPARE(locked.value(QStringLiteral("errorCause")), WireValue(2));
        QCOMPARE(decodeResponse(encodeErrorResponse(QStringLiteral("full"), PDF_ENGINE_CAUSE_SINK_FAILED)),
                 (WireMap{{QStringLiteral("error"), QStringLiteral("full")},
                          {QStringLiteral("errorCause"), int(PDF_ENGINE_CAUSE_SINK_FAILED)}}));
        QCOMPARE(PdfEngineError::causeFromWire(PDF_ENGINE_CAUSE_PASSWORD), PdfEngineErrorCause::passwordRequired);
        // A cause number outside the known ones maps to unspecified instead of failing.
        QCOMPARE(PdfEngineError::causeFromWire(200), PdfEngineErrorCause::unspecified);
        QCOMPARE(decodeResponse(QByteArray("\x01", 1) + le16(0)).size(), 0);
        // Status 1 promises an entry count; without those two bytes the reply is malformed, unlike
        // the line before, where a count of 0 gives an empty map.
        QVERIFY_THROWS_EXCEPTION(WireFormatError, decodeResponse(QByteArray("\x01", 1)));
        QVERIFY_THROWS_EXCEPTION(PdfCancelled, decodeResponse(QByteArray("\x02", 1)));
        // The bytes ff fe are not valid UTF-8, and the decoder refuses such text instead of
        // replacing the characters.
        QVERIFY_THROWS_EXCEPTION(WireFormatError,
                                 decodeResponse(QByteArray("\x01", 1) + le16(1) + field("t", 5, le32(2) + "\xff\xfe")));
    }

    void laterDuplicateWinsAndNullTag()
    {
        // The key k comes first as an integer and then as text, and the later entry wins whatever
        // its type. A null entry has no payload and, unlike in requests, stays in the map, so
        // contains tells it from a missing key.
        const QByteArray reply = QByteArray("\x01", 1) + le16(3) + field("k", 1, le32(1)) + field("n", 0, {})
                                 + field("k", 5, le32(2) + "hi");
        const WireMap map = decodeResponse(reply);
        QCOMPARE(map.value(QStringLiteral("k")), WireValue(QStringLiteral("hi")));
        QVERIFY(map.contains(QStringLiteral("n")));
        QVERIFY(map.value(QStringLiteral("n")).isNull());
    }

    void decodesMapLists()
    {
        // Each map in a list is preceded by its own size in bytes: 2 for the count, 11 for index
        // and 15 for width make 28 here.
        const QByteArray page = le16(2) + field("index", 1, le32(0)) + field("width", 3, QByteArray(8, 0));
        const QByteArray reply =
            QByteArray("\x01", 1) + le16(1) + field("pages", 10, le32(1) + le32(page.size()) + page);
        const auto pages = decodeResponse(reply).value(QStringLiteral("pages")).toMapList();
        QVERIFY(pages);
        QCOMPARE(pages->size(), size_t(1));
        QCOMPARE(pages->front().value(QStringLiteral("width")).toNumber(), 0.0);
    }

    void handleScanSkipsIntList()
    {
        // The id lies behind the list, so the scan has to step over 4 + 3 * 4 = 16 bytes of
        // payload to reach it.
        const QByteArray request =
            encodeRequest(QStringLiteral("editorExtractPages"),
                          {{QStringLiteral("pages"), WireValue::intList({4, 5, 6})}, {QStringLiteral("handleId"), 9}});
        QCOMPARE(peekRequestOp(request), QStringLiteral("editorExtractPages"));
        QCOMPARE(peekRequestHandleId(request), 9);
        const QByteArray rewritten = rewriteRequestHandleId(request, 3);
        QCOMPARE(peekRequestHandleId(rewritten), 3);
        QCOMPARE(peekRequestHandleId(request), 9); // the input stays as it was
        QCOMPARE(rewritten.size(), request.size());
    }

    void handleScanStopsAtTextList()
    {
        // A text list ends the scan, so the id behind it is not found. The rewrite then hands back
        // the request itself; the equal data pointers show that nothing was copied.
        const QByteArray request =
            encodeRequest(QStringLiteral("x"), {{QStringLiteral("names"), WireValue::textList({QStringLiteral("a")})},
                                                {QStringLiteral("handleId"), 9}});
        QCOMPARE(peekRequestHandleId(request), std::nullopt);
        const QByteArray same = rewriteRequestHandleId(request, 1);
        QCOMPARE(same.constData(), request.constData());
    }

    void handleScanIgnoresOtherTagsAndShortInput()
    {
        // 1 << 40 needs the 8-byte form, and the scan takes a handle id only from the 4-byte one.
        QCOMPARE(
            peekRequestHandleId(encodeRequest(QStringLiteral("x"), {{QStringLiteral("handleId"), qint64(1) << 40}})),
            std::nullopt);
        // The name claims five bytes but two follow, so the scan must stop at the end of the
        // input.
        QCOMPARE(peekRequestHandleId(QByteArray("\x05op", 3)), std::nullopt);
        QCOMPARE(peekRequestOp(QByteArray()), std::nullopt);
        QCOMPARE(peekRequestOp(QByteArray("\x05op", 3)), std::nullopt);
        QByteArray truncated = encodeRequest(QStringLiteral("x"), {{QStringLiteral("handleId"), 5}});
        // Leaves three of the value's four bytes.
        truncated.chop(1);
        QCOMPARE(peekRequestHandleId(truncated), std::nullopt);
    }

    // The id 41 becomes 1 while the pageCount behind it still decodes as 3. An error reply yields
    // no id, since a message follows its status byte, not entries.
    void responseHandleRewrite()
    {
        const QByteArray reply =
            QByteArray("\x01", 1) + le16(2) + field("handleId", 1, le32(41)) + field("pageCount", 1, le32(3));
        QCOMPARE(peekResponseHandleId(reply), 41);
        const QByteArray rewritten = rewriteResponseHandleId(reply, 1);
        QCOMPARE(decodeResponse(rewritten).value(QStringLiteral("handleId")), WireValue(1));
        QCOMPARE(decodeResponse(rewritten).value(QStringLiteral("pageCount")), WireValue(3));
        QCOMPARE(peekResponseHandleId(QByteArray("\x00", 1) + le32(0)), std::nullopt);
        QCOMPARE(buildCancelledResponse(), QByteArray("\x02", 1));
    }
};

APP_TEST(TestBinaryCodec)
#include "test_binary_codec.moc"
