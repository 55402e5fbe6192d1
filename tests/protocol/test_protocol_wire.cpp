/*
 * Checks how messages pass to and from wire bytes, and the small helpers for enumerations,
 * timestamps, secrets, telemetry and request ids. Many slots feed hex through decodeValidated,
 * read the fields, then encode again and compare bytes. In the hex, a tag is the field number
 * times 8 plus the wire type: 08 is field 1 as a varint, 12 is field 2 with a length. fromHex
 * skips the spaces found in some strings.
 */
#include "protocol/common/telemetry_messages.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/request_ids.h"
#include "protocol/wire/secret_bytes.h"
#include "protocol/wire/timestamps.h"
#include "protocol/wire/validating_decoder.h"

#include "tessaramundelion/client/common/error.pb.h"
#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"
#include "tessaramundelion/common/common.pb.h"
#include "tessaramundelion/facade/analysis/analysis_dictionary.pb.h"
#include "tessaramundelion/facade/lan_share/lan_share.pb.h"
#include "tessaramundelion/facade/speech/speech.pb.h"

#include "protocol/protocol_test_support.h"

#include <QtTest/QtTest>

using namespace tessaramundelion;

class TestProtocolWire final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unknownErrorCodeReadsDefaultAndRoundTrips();
    void unsetErrorCode();
    void emptyMessages();
    void malformedInputFails_data();
    void malformedInputFails();
    void wellFormedInputDecodes_data();
    void wellFormedInputDecodes();
    void workerStatusNumbers();
    void timestampFromMicros_data();
    void timestampFromMicros();
    void presenceOfOptionalFields();
    void secretsAreWiped();
    void telemetryMessages();
    void requestIds();
};

void TestProtocolWire::unknownErrorCodeReadsDefaultAndRoundTrips()
{
    // The varint 8f 4e is 15 + 78 * 128 = 9999, a code without a name.
    const QByteArray golden = QByteArray::fromHex("088f4e");
    client::common::Error error;
    QVERIFY(decodeValidated(golden, error));
    QVERIFY(error.has_code());
    QCOMPARE(readEnum(error.code()), client::common::ERROR_CODE_UNSPECIFIED);
    // readEnum changes only what the caller sees. The message keeps 9999 and writes it back
    // unchanged.
    QCOMPARE(encodedBytes(error), golden);

    error.set_code(client::common::ERROR_CODE_TOKEN_EXPIRED);
    QCOMPARE(readEnum(error.code()), client::common::ERROR_CODE_TOKEN_EXPIRED);
}

void TestProtocolWire::unsetErrorCode()
{
    client::common::Error error;
    // Field 2, length 3, "bad". Field 1 is absent, so the code reads as the default while has_code
    // is false.
    QVERIFY(decodeValidated(QByteArray::fromHex("1203626164"), error));
    QCOMPARE(error.message(), std::string("bad"));
    QVERIFY(!error.has_code());
    QCOMPARE(readEnum(error.code()), client::common::ERROR_CODE_UNSPECIFIED);

    // Presence is kept even for the zero value.
    error.set_code(client::common::ERROR_CODE_UNSPECIFIED);
    QCOMPARE(encodedBytes(error), QByteArray::fromHex("0800120362 6164"));
}

void TestProtocolWire::emptyMessages()
{
    QCOMPARE(encodedBytes(client::common::Error()), QByteArray());
    QCOMPARE(encodedBytes(common::SubmitTelemetryBatchRequest()), QByteArray());
    common::SubmitTelemetryBatchRequest decoded;
    // No bytes at all is a valid encoding of a message with nothing set, so this must succeed.
    QVERIFY(decodeValidated(QByteArray(), decoded));
    QCOMPARE(decoded.ByteSizeLong(), size_t(0));
}

void TestProtocolWire::malformedInputFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 0a is field 1 with a length, but the code is a varint. Protobuf's own parser would file such
    // a value under unknown fields; decodeValidated has to refuse it.
    QTest::newRow("wrong wire type for field 1") << QByteArray::fromHex("0a00");
    QTest::newRow("length beyond the end") << QByteArray::fromHex("1205616263");
    // 8f has its top bit set, which promises another byte, and none follows.
    QTest::newRow("truncated varint") << QByteArray::fromHex("088f");
    QTest::newRow("tag without value") << QByteArray::fromHex("08");
    QTest::newRow("field number 0") << QByteArray::fromHex("0001");
    QTest::newRow("fixed64 for a string") << QByteArray::fromHex("110102030405060708");
    // The outer field 4 is well formed and the fault sits inside it, so nested messages have to be
    // checked as well.
    QTest::newRow("nested timestamp with wrong wire type") << QByteArray::fromHex("22020a00");
    QTest::newRow("nested timestamp truncated") << QByteArray::fromHex("220508");
    // Field 7 is a map whose entry should start with a length-delimited key, tag 0a; here the key
    // is tagged 08, a varint.
    QTest::newRow("map entry with varint key") << QByteArray::fromHex("3a020801");
    // The tag fa 01 is 250, field 31 with a length. It claims five bytes and one is there, so
    // unknown fields are checked for length too.
    QTest::newRow("unknown field truncated") << QByteArray::fromHex("fa0105ab");
    QTest::newRow("stray end group") << QByteArray::fromHex("0c");
}

void TestProtocolWire::malformedInputFails()
{
    QFETCH(QByteArray, bytes);
    client::common::Error error;
    // Filled beforehand so that the size of 0 below proves a failed decode clears the message and
    // leaves neither old nor partial data.
    error.set_message("left over");
    QVERIFY(!decodeValidated(bytes, error));
    QCOMPARE(error.ByteSizeLong(), size_t(0));
    QVERIFY(!decodeAs<client::common::Error>(bytes).has_value());
}

void TestProtocolWire::wellFormedInputDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("reencoded");
    // Unknown fields of any wire type are kept and written again.
    QTest::newRow("unknown varint") << QByteArray::fromHex("a00605") << QByteArray::fromHex("a00605");
    QTest::newRow("unknown length-delimited") << QByteArray::fromHex("fa0102abcd") << QByteArray::fromHex("fa0102abcd");
    // Key "a" with value "b". The empty second column means that only decoding is checked, not the
    // bytes written again.
    QTest::newRow("map entry") << QByteArray::fromHex("3a060a01611201 62") << QByteArray();
    // Field 2 comes as "a", then "b", and the last one wins. Encoding writes fields by number, so
    // the code moves to the front.
    QTest::newRow("later scalar overwrites")
        << QByteArray::fromHex("12016112016208e807") << QByteArray::fromHex("08e8071201 62");
}

void TestProtocolWire::wellFormedInputDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reencoded);
    client::common::Error error;
    QVERIFY(decodeValidated(bytes, error));
    if (!reencoded.isEmpty())
        QCOMPARE(encodedBytes(error).toHex(), reencoded.toHex());
}

void TestProtocolWire::workerStatusNumbers()
{
    // Field 4 of InstalledPluginInfo is the run status.
    client::plugins::management::InstalledPluginInfo info;
    QVERIFY(decodeValidated(QByteArray::fromHex("200a"), info));
    QCOMPARE(readEnum(info.run_status()), client::plugins::PLUGIN_RUN_STATUS_UPGRADING);
    // 11 is one past the upgrading status and reads as unspecified. Decoding into the same message
    // replaces the earlier 10, as the bytes below show.
    QVERIFY(decodeValidated(QByteArray::fromHex("200b"), info));
    QCOMPARE(readEnum(info.run_status()), client::plugins::WORKER_STATUS_UNSPECIFIED);
    QCOMPARE(encodedBytes(info), QByteArray::fromHex("200b"));
    QVERIFY(!info.has_updated_at());
    QVERIFY(!info.has_info());
}

void TestProtocolWire::timestampFromMicros_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanos");
    // Dividing by 1,000,000 gives 1,700,000,000 seconds, and the remaining 123,456 microseconds
    // become 123,456,000 nanoseconds.
    QTest::newRow("microseconds") << qint64(1'700'000'000'123'456) << qint64(1'700'000'000) << 123'456'000;
    QTest::newRow("epoch") << qint64(0) << qint64(0) << 0;
    // A protobuf Timestamp needs nanos from 0 to 999,999,999, so the seconds are rounded down: -1
    // s plus 999,999,000 ns. Plain division would give 0 s and -1000 ns.
    QTest::newRow("before the epoch") << qint64(-1) << qint64(-1) << 999'999'000;
}

void TestProtocolWire::timestampFromMicros()
{
    QFETCH(qint64, micros);
    QFETCH(qint64, seconds);
    QFETCH(int, nanos);
    // The :: reaches the free function, which the slot of the same name hides inside the class.
    const auto timestamp = ::timestampFromMicros(micros);
    QCOMPARE(qint64(timestamp.seconds()), seconds);
    QCOMPARE(timestamp.nanos(), nanos);
    // The current time has microsecond precision, so its nanos are a multiple of 1000.
    QCOMPARE(timestampNow().nanos() % 1000, 0);
}

void TestProtocolWire::presenceOfOptionalFields()
{
    facade::lan_share::UpdateLANConfigRequest request;
    request.set_share_compute(false);
    // An explicit false is written as field 3 with value 0, which lets a receiver tell it from a
    // field that was not set.
    QCOMPARE(encodedBytes(request), QByteArray::fromHex("1800"));

    common::TelemetryEvent pageView;
    pageView.set_route_id(common::TELEMETRY_ROUTE_ID_UNSPECIFIED);
    QCOMPARE(encodedBytes(pageView), QByteArray::fromHex("4800"));
    QCOMPARE(encodedBytes(common::TelemetryEvent()), QByteArray());

    // Repeated scalars are written packed and accepted either way.
    facade::speech::AudioRouterDeviceCapabilities caps;
    caps.add_sample_rates_hz(16000);
    caps.add_sample_rates_hz(48000);
    const QByteArray packed = encodedBytes(caps);
    // One tag and a length of 5 cover both values: 80 7d is 125 * 128 = 16000, and 80 f7 02 is 119
    // * 128 + 2 * 16384 = 48000.
    QCOMPARE(packed.toHex(), QByteArray("0a05807d80f702"));
    facade::speech::AudioRouterDeviceCapabilities decoded;
    QVERIFY(decodeValidated(QByteArray::fromHex("08807d0880f702"), decoded));
    QCOMPARE(decoded.sample_rates_hz_size(), 2);
    QCOMPARE(decoded.sample_rates_hz(1), 48000u);
    // The packed list claims three bytes but holds two, so it is refused.
    QVERIFY(!decodeValidated(QByteArray::fromHex("0a03807d"), decoded));
}

void TestProtocolWire::secretsAreWiped()
{
    std::string secret(64, 'k');
    // Taken before the wipe, since the emptied string no longer has a length that covers the old
    // bytes.
    const char *storage = secret.data();
    wipeSecret(secret);
    QVERIFY(secret.empty());
    // clear() keeps the buffer, so the old bytes can be inspected.
    QCOMPARE(std::string(storage, 64), std::string(64, '\0'));

    QByteArray bytes(16, 's');
    wipeSecret(bytes);
    QVERIFY(bytes.isEmpty());
}

void TestProtocolWire::telemetryMessages()
{
    const TelemetryEventIds ids{QByteArray(16, '\x01'), QByteArray(16, '\x02')};
    const auto at = ::timestampFromMicros(1'700'000'000'123'456);
    const auto page = pageViewEvent(ids, at, common::TELEMETRY_ROUTE_ID_SETTINGS);
    QVERIFY(page.has_route_id());
    QCOMPARE(page.origin(), common::TELEMETRY_EVENT_ORIGIN_APP);
    QCOMPARE(page.error_code(), common::TELEMETRY_ERROR_CODE_NONE);
    QCOMPARE(page.event_type(), common::TELEMETRY_EVENT_TYPE_PAGE_VIEWED);
    // 48 is field 9 and 17 is 23, the settings route. Fields are written by number, so the route
    // closes the message.
    QVERIFY(encodedBytes(page).endsWith(QByteArray::fromHex("4817")));

    const auto operation =
        operationEvent(ids, at, common::TELEMETRY_CAPABILITY_ID_APP_STARTUP, common::TELEMETRY_EVENT_TYPE_COMPLETED,
                       common::TELEMETRY_DURATION_BUCKET_1_TO_3_S, common::TELEMETRY_ERROR_CODE_NONE);
    QVERIFY(!operation.has_route_id());
    common::TelemetryEvent decoded;
    QVERIFY(decodeValidated(encodedBytes(operation), decoded));
    // The route must still be absent after a round trip, not present with value zero.
    QVERIFY(!decoded.has_route_id());

    const auto client = telemetryClientContext(common::TELEMETRY_DISTRIBUTION_CHANNEL_MAC_APP_STORE);
    QCOMPARE(client.app_version(), std::string("1.0.0"));
    QCOMPARE(client.build_number(), std::string("0"));
    auto batch = telemetryBatchRequest(QByteArray(16, '\x03'), client, {page, operation}, std::nullopt);
    QCOMPARE(batch.schema_version(), 1u);
    QCOMPARE(batch.events_size(), 2);
    // 1a 20 would be field 3 with a length of 32. Without the optional last argument that field
    // must not appear; the second batch passes 32 bytes and expects it.
    QVERIFY(!encodedBytes(batch).contains(QByteArray::fromHex("1a20")));
    batch = telemetryBatchRequest(QByteArray(16, '\x03'), client, {}, QByteArray(32, '\x04'));
    QVERIFY(encodedBytes(batch).contains(QByteArray::fromHex("1a20") + QByteArray(32, '\x04')));
}

void TestProtocolWire::requestIds()
{
    const QString first = newRequestId();
    const QString second = newRequestId();
    QVERIFY(first != second);
    const QUuid uuid(first);
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    // 32 hex digits and four hyphens make 36, so the id comes without the braces QUuid adds by
    // default.
    QCOMPARE(first.size(), 36);
}

QTEST_GUILESS_MAIN(TestProtocolWire)
#include "test_protocol_wire.moc"
