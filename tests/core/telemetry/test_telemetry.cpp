/*
 * Tests the telemetry path from queued event to settled batch, using real HTTP on the loopback
 * interface. The early tests call the duration, endpoint and transport code directly; the later
 * ones mostly drive a TelemetryReporter built by TelemetryRig. There a reporter loads its queue
 * from preferences, a fake clock fires its flush timer, and the local server records the request
 * and answers through a function the test can replace. Since timers are fake but sockets are real,
 * tests advance the clock first and then let the event loop run until the request arrives.
 */
#include "base/errors.h"
#include "core/state/provider_container.h"
#include "core/telemetry/telemetry_providers.h"
#include "core/telemetry/telemetry_reporter.h"
#include "core/telemetry/telemetry_store.h"
#include "core/telemetry/telemetry_transport.h"
#include "platform/qt/qt_preference_store.h"
#include "protocol/common/telemetry_messages.h"
#include "protocol/wire/timestamps.h"

#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
namespace telemetrypb = tessaramundelion::common;

namespace {

// What the local server sends back. The defaults describe a successful protobuf reply, so a test
// changes just the part it wants to be wrong.
struct TelemetryHttpAnswer
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/x-protobuf");
    QByteArray body;
    // Copied into the reply as it stands, so the text must bring its own \r\n after each header
    // line.
    QByteArray extraHeaders;
};

TelemetryHttpAnswer protobufAnswer(const telemetrypb::SubmitTelemetryBatchResponse &response, int status = 200)
{
    return {status,
            QByteArrayLiteral("application/x-protobuf"),
            QByteArray::fromStdString(response.SerializeAsString()),
            {}};
}

// Echoes the batch id of the request and sets schema version 1, the two values a valid reply has
// to match. The counts are not compared with the number of events, so a test can also build a
// reply that contradicts its batch.
telemetrypb::SubmitTelemetryBatchResponse telemetryResponseFor(const telemetrypb::SubmitTelemetryBatchRequest &request,
                                                               telemetrypb::TelemetryBatchDisposition disposition,
                                                               quint32 accepted, quint32 duplicate = 0,
                                                               quint32 rejected = 0)
{
    telemetrypb::SubmitTelemetryBatchResponse response;
    response.set_schema_version(1);
    response.set_batch_id(request.batch_id());
    response.set_disposition(disposition);
    response.set_accepted_count(accepted);
    response.set_duplicate_count(duplicate);
    response.set_rejected_count(rejected);
    return response;
}

TelemetryHttpAnswer acceptAllTelemetry(const telemetrypb::SubmitTelemetryBatchRequest &request)
{
    return protobufAnswer(telemetryResponseFor(request, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED,
                                               quint32(request.events_size())));
}

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, parsed
// as a batch request and answered by `answer`.
class LocalTelemetryServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalTelemetryServer)

public:
    // Called when a complete request has arrived, so a test sets it before it submits anything.
    // What the function captures must stay alive until then.
    std::function<TelemetryHttpAnswer(const telemetrypb::SubmitTelemetryBatchRequest &)> answer = acceptAllTelemetry;
    // Filled together with headers: the same index in both lists belongs to the same request.
    QList<telemetrypb::SubmitTelemetryBatchRequest> requests;
    QList<QByteArray> headers;

    explicit LocalTelemetryServer(QObject *parent = nullptr)
        : QObject(parent)
    {
        // No port is given, so the system picks a free one and several servers can run side by
        // side. endpoint() reads the chosen port back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, &LocalTelemetryServer::accept);
    }
    ~LocalTelemetryServer() override = default;

    QUrl endpoint() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/telemetry/events:batch").arg(m_server.serverPort()));
    }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied here.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The buffer is shared with the lambda below and lives as long as that connection
            // does, because bytes have to be gathered over several readyRead signals.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // TCP may deliver the request in pieces. Until the blank line that ends the head
                // is there, the handler returns and waits for more bytes.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                static const QRegularExpression lengthPattern(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
                const auto match = lengthPattern.match(QString::fromLatin1(head));
                // A request without a Content-Length header counts as having no body.
                const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                // The 4 is the length of the blank-line separator. With a head of 200 bytes and a
                // body of 50, the request is complete at 254 bytes; at 253 the handler still
                // waits.
                if (buffer->size() < end + 4 + length)
                    return;
                telemetrypb::SubmitTelemetryBatchRequest request;
                const QByteArray body = buffer->mid(end + 4, length);
                request.ParseFromArray(body.constData(), int(body.size()));
                // Recorded before the reply is written, so a client that has its answer can rely
                // on finding its request in the lists.
                headers << head;
                requests << request;
                const TelemetryHttpAnswer reply = answer(request);
                QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
                if (!reply.contentType.isEmpty())
                    out += "Content-Type: " + reply.contentType + "\r\n";
                out += reply.extraHeaders;
                // Content-Length is taken from the real body, so a test body of any size is framed
                // correctly. Connection: close matches the disconnect that follows.
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
                out += reply.body;
                socket->write(out);
                // Closes after the written bytes have gone out; an abort here could cut the reply
                // short.
                socket->disconnectFromHost();
                // Without this, bytes arriving later would be added to the old request and it
                // would be recorded and answered a second time.
                buffer->clear();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
};

// An event with a chosen time, so tests can make it old, and a chosen id, so they can recognise it
// or make it large. An empty id is replaced by 16 random bytes. The time goes from milliseconds to
// microseconds, hence the factor 1000.
telemetrypb::TelemetryEvent telemetryEventAt(const QDateTime &time, QByteArray id = {})
{
    if (id.isEmpty())
        id = QUuid::createUuid().toRfc4122();
    return pageViewEvent({id, QUuid::createUuid().toRfc4122()}, timestampFromMicros(time.toMSecsSinceEpoch() * 1000),
                         telemetrypb::TELEMETRY_ROUTE_ID_HOME);
}

// Builds a request without a reporter, for the transport tests. Its events carry the system time,
// not that of a fake clock.
telemetrypb::SubmitTelemetryBatchRequest telemetryRequestWith(int eventCount)
{
    std::vector<telemetrypb::TelemetryEvent> events;
    for (int i = 0; i < eventCount; ++i)
        events.push_back(telemetryEventAt(QDateTime::currentDateTimeUtc()));
    return telemetryBatchRequest(QUuid::createUuid().toRfc4122(),
                                 telemetryClientContext(telemetrypb::TELEMETRY_DISTRIBUTION_CHANNEL_MAC_APP_STORE),
                                 events, QByteArray(32, 'h'));
}

// Reduces a submission to one string so that a data row can name its outcome: "ok", the bare code
// of a transport exception, or "other: " and the message of a different standard exception. The
// prefix keeps the two kinds of failure apart in the comparison.
QString transportFailure(TelemetryTransport &transport, telemetrypb::SubmitTelemetryBatchRequest request)
{
    try {
        waitForTask(transport.submit(std::move(request)));
    } catch (const TelemetryTransportException &error) {
        return error.code();
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("ok");
}

// One reporter on fake time, the in-memory store and the local server.
struct TelemetryRig
{
    // The clock, preferences and server are used by the reporters made below through references,
    // pointers or the address, so the rig must outlive them. Tests declare the rig first, which
    // makes the reporter go first at the end of the scope.
    FakeClock clock;
    InMemoryPreferenceStore preferences;
    LocalTelemetryServer server;

    // Without an argument the reporter talks to the rig's server. Two reporters made in turn share
    // the same preferences, which is how a restart is played through.
    std::unique_ptr<TelemetryReporter> makeReporter(std::optional<QUrl> endpoint = std::nullopt)
    {
        return std::make_unique<TelemetryReporter>(
            std::make_unique<SharedPreferencesTelemetryStore>([this] { return &preferences; }),
            std::make_unique<RoutingTelemetryTransport>(endpoint.value_or(server.endpoint())), clock, clock);
    }

    // Writes through a store of its own, as an earlier launch would have done. Call it before the
    // reporter initialises, since that is when the queue is read.
    void storeEvents(const std::vector<telemetrypb::TelemetryEvent> &events)
    {
        SharedPreferencesTelemetryStore store([this] { return &preferences; });
        store.saveEvents(events);
    }

    // Reads the raw list behind the store, so a test sees what is really persisted and not what
    // the reporter holds. A missing key gives an empty list.
    QStringList storedEntries() const
    {
        return preferences.getStringList(SharedPreferencesTelemetryStore::eventsKey).value_or(QStringList());
    }
};

} // namespace

// Makes the enum known to Qt's meta-type system, which QTest uses for its data columns.
Q_DECLARE_METATYPE(telemetrypb::TelemetryDurationBucket)

class TestTelemetry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void durationBuckets_data();
    void durationBuckets();
    void endpointCheck_data();
    void endpointCheck();
    void transportContract_data();
    void transportContract();
    void transportSendsProtobufWithoutRedirects();
    void transportRefusesLargeRequest();
    void batchSettlement_data();
    void batchSettlement();
    void flushTimingOnFakeTime();
    void largeQueueGoesInBatches();
    void queueSurvivesRestartAndAges();
    void queueIsPrunedBySize();
    void disabledSwitchClearsQueue();
    void emptyEndpointKeepsQueue();
    void badSeedDisablesTelemetry();
    void writeFailureNamesItsCause_data();
    void writeFailureNamesItsCause();
    void operationsCarryTheirEvents();
    void providerCanBeOverridden();
};

// The rows sit on the bucket edges, where a lower bound belongs to the bucket it opens: 99,999 µs
// is still under 100 ms, while 100,000 µs already falls in 100 to 500 ms. A negative duration goes
// to the lowest bucket instead of failing.
void TestTelemetry::durationBuckets_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<telemetrypb::TelemetryDurationBucket>("bucket");
    QTest::newRow("negative") << qint64(-5'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS;
    QTest::newRow("99.999 ms") << qint64(99'999) << telemetrypb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS;
    QTest::newRow("100 ms") << qint64(100'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_100_TO_500_MS;
    QTest::newRow("500 ms") << qint64(500'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_500_MS_TO_1_S;
    QTest::newRow("2.999 s") << qint64(2'999'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_1_TO_3_S;
    QTest::newRow("3 s") << qint64(3'000'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_3_TO_10_S;
    QTest::newRow("10 s") << qint64(10'000'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_10_TO_30_S;
    QTest::newRow("30 s") << qint64(30'000'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_30_S_TO_2_MIN;
    QTest::newRow("599,999 ms") << qint64(599'999'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_2_TO_10_MIN;
    QTest::newRow("600,000 ms") << qint64(600'000'000) << telemetrypb::TELEMETRY_DURATION_BUCKET_OVER_10_MIN;
}

void TestTelemetry::durationBuckets()
{
    QFETCH(qint64, micros);
    QFETCH(telemetrypb::TelemetryDurationBucket, bucket);
    QCOMPARE(durationBucket(std::chrono::microseconds(micros)), bucket);
}

// Plain http passes for the three loopback spellings, whatever the case of the host, and is
// refused for another host. The path has to match in full, and a query, fragment or user info
// spoils an otherwise good address.
void TestTelemetry::endpointCheck_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://t.example.com/api/telemetry/events:batch" << true;
    QTest::newRow("http localhost") << "http://LocalHost:8080/api/telemetry/events:batch" << true;
    QTest::newRow("http 127.0.0.1") << "http://127.0.0.1/api/telemetry/events:batch" << true;
    QTest::newRow("http ::1") << "http://[::1]:9/api/telemetry/events:batch" << true;
    QTest::newRow("http other host") << "http://t.example.com/api/telemetry/events:batch" << false;
    QTest::newRow("query") << "https://t.example.com/api/telemetry/events:batch?x=1" << false;
    QTest::newRow("fragment") << "https://t.example.com/api/telemetry/events:batch#f" << false;
    QTest::newRow("user info") << "https://u:p@t.example.com/api/telemetry/events:batch" << false;
    QTest::newRow("other path") << "https://t.example.com/api/telemetry/events" << false;
    QTest::newRow("ftp") << "ftp://t.example.com/api/telemetry/events:batch" << false;
    QTest::newRow("empty") << "" << false;
}

void TestTelemetry::endpointCheck()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, accepted);
    // Stays empty when validation does not throw, which is how an accepted endpoint is told from a
    // refused one.
    QString code;
    try {
        validateTelemetryEndpoint(QUrl(endpoint));
    } catch (const TelemetryTransportException &error) {
        code = error.code();
    }
    QCOMPARE(code, accepted ? QString() : QStringLiteral("invalid_endpoint"));
}

// The rows answer a batch of ten events, so the counts in them are to be read against 10. "ok"
// means that submit returned a response, not that the events were taken: a request to retry later
// is "ok" too.
void TestTelemetry::transportContract_data()
{
    using Answer = std::function<TelemetryHttpAnswer(const telemetrypb::SubmitTelemetryBatchRequest &)>;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("outcome");

    // 6 accepted, 3 duplicate and 1 rejected add up to the 10 events sent, so the split is valid.
    QTest::newRow("accepted with split counts") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 6, 3, 1));
    }) << "ok";
    // A 404 with a proper protobuf body is a valid way to say retry later. The next row shows that
    // the same status with an accepting body is refused.
    QTest::newRow("404 retry later") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER, 0), 404);
    }) << "ok";
    QTest::newRow("404 accepted") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10), 404);
    }) << "unexpected_http_status";
    // The reverse of the 404 rows: status 200 does not go with a rejected batch, even though the
    // counts add up to 10.
    QTest::newRow("200 rejected") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_REJECTED, 0, 0, 10));
    }) << "invalid_success_disposition";
    QTest::newRow("batch id off by one byte") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        auto response = telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10);
        std::string id = response.batch_id();
        // Flipping one bit keeps the id at its length, so the mismatch shows only if the content
        // is compared.
        id[5] = char(id[5] ^ 1);
        response.set_batch_id(id);
        return protobufAnswer(response);
    }) << "invalid_response_contract";
    QTest::newRow("schema version 2") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        auto response = telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10);
        response.set_schema_version(2);
        return protobufAnswer(response);
    }) << "invalid_response_contract";
    QTest::newRow("unknown disposition") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        auto response = telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10);
        response.set_disposition(telemetrypb::TelemetryBatchDisposition(9));
        return protobufAnswer(response);
    }) << "invalid_response_contract";
    // 10 accepted and 1 duplicate make 11, one more than the batch holds.
    QTest::newRow("counts beyond the batch") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10, 1));
    }) << "invalid_response_count";
    // The body is a valid acceptance, so the status alone has to cause the refusal.
    QTest::newRow("redirect") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        TelemetryHttpAnswer answer = acceptAllTelemetry(r);
        answer.status = 302;
        answer.extraHeaders = "Location: http://127.0.0.1:1/api/telemetry/events:batch\r\n";
        return answer;
    }) << "redirect_rejected";
    // One byte over the bound in the row's name. The code shows that size is reported here, not
    // the useless content of the body.
    QTest::newRow("body over 65,536 bytes") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &) {
        return TelemetryHttpAnswer{200, "application/x-protobuf", QByteArray(65'537, '\0'), {}};
    }) << "response_too_large";
    QTest::newRow("wrong content type") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        TelemetryHttpAnswer answer = acceptAllTelemetry(r);
        answer.contentType = "application/json";
        return answer;
    }) << "invalid_content_type";
    // The value must be the bare media type: a parameter after it is refused, while the next row
    // shows that letter case does not matter.
    QTest::newRow("content type with parameters") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        TelemetryHttpAnswer answer = acceptAllTelemetry(r);
        answer.contentType = "application/x-protobuf; charset=binary";
        return answer;
    }) << "invalid_content_type";
    QTest::newRow("upper-case content type") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        TelemetryHttpAnswer answer = acceptAllTelemetry(r);
        answer.contentType = "Application/X-Protobuf";
        return answer;
    }) << "ok";
    // A body that cannot be parsed is reported by an exception other than the transport's own, so
    // the outcome carries the "other: " prefix.
    QTest::newRow("malformed body") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &) {
        return TelemetryHttpAnswer{200, "application/x-protobuf", QByteArray("\x0a\xff\xff", 3), {}};
    }) << "other: telemetry_response_malformed";
}

void TestTelemetry::transportContract()
{
    using Answer = std::function<TelemetryHttpAnswer(const telemetrypb::SubmitTelemetryBatchRequest &)>;
    QFETCH(Answer, answer);
    QFETCH(QString, outcome);
    LocalTelemetryServer server;
    server.answer = answer;
    HttpTelemetryTransport transport(server.endpoint());
    QCOMPARE(transportFailure(transport, telemetryRequestWith(10)), outcome);
    // Exactly one request, in the failing rows as well: the transport does not retry by itself and
    // leaves that to its caller.
    QCOMPARE(server.requests.size(), 1);
}

void TestTelemetry::transportSendsProtobufWithoutRedirects()
{
    LocalTelemetryServer server;
    HttpTelemetryTransport transport(server.endpoint());
    const telemetrypb::SubmitTelemetryBatchRequest request = telemetryRequestWith(3);
    const telemetrypb::SubmitTelemetryBatchResponse response = waitForTask(transport.submit(request));
    QCOMPARE(response.accepted_count(), 3u);
    QCOMPARE(server.requests.size(), 1);
    // Compares the serialised bytes of the whole message, so a field lost or changed on the way
    // would show.
    QCOMPARE(server.requests.first().SerializeAsString(), request.SerializeAsString());
    // HTTP header names ignore case, so the head is lowered before the search; the expected texts
    // below are in lower case for that reason.
    const QByteArray head = server.headers.first().toLower();
    QVERIFY(head.startsWith("post /api/telemetry/events:batch http/1.1"));
    QVERIFY(head.contains("content-type: application/x-protobuf"));
    QVERIFY(head.contains("accept: application/x-protobuf"));

    // The redirect target is never asked.
    LocalTelemetryServer target;
    // 307 tells a client to repeat the same method and body at the new address. The target is a
    // working server, so a followed redirect would leave a request in its list.
    server.answer = [&target](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        TelemetryHttpAnswer answer = acceptAllTelemetry(r);
        answer.status = 307;
        answer.extraHeaders = "Location: " + target.endpoint().toEncoded() + "\r\n";
        return answer;
    };
    QCOMPARE(transportFailure(transport, telemetryRequestWith(1)), QStringLiteral("redirect_rejected"));
    QVERIFY(target.requests.isEmpty());
}

// An oversized request is turned away before anything reaches the server, and the transport stays
// usable: the small request that follows goes through.
void TestTelemetry::transportRefusesLargeRequest()
{
    LocalTelemetryServer server;
    HttpTelemetryTransport transport(server.endpoint());
    telemetrypb::SubmitTelemetryBatchRequest request = telemetryRequestWith(1);
    // The id alone has 262,144 bytes, so with its other fields the serialised request is larger
    // than that.
    request.mutable_events(0)->set_event_id(std::string(262'144, 'x'));
    QCOMPARE(transportFailure(transport, request), QStringLiteral("request_too_large"));
    QVERIFY(server.requests.isEmpty());
    QCOMPARE(transportFailure(transport, telemetryRequestWith(1)), QStringLiteral("ok"));
}

// Shows which answers let a batch of 100 leave the queue. Two full settlements do: accepted with
// 60 + 30 + 10 = 100, and a 404 that rejects 100. A partial acceptance keeps the batch even with
// the same sum, and so do 99 of 100, a request to retry later and a reply for a different batch.
void TestTelemetry::batchSettlement_data()
{
    using Answer = std::function<TelemetryHttpAnswer(const telemetrypb::SubmitTelemetryBatchRequest &)>;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("accepted 60 + 30 + 10") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 60, 30, 10));
    }) << true;
    QTest::newRow("partially accepted 60 + 30 + 10") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(
            telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_PARTIALLY_ACCEPTED, 60, 30, 10));
    }) << false;
    QTest::newRow("accepted but short") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 99));
    }) << false;
    QTest::newRow("404 rejected all") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_REJECTED, 0, 0, 100),
                              404);
    }) << true;
    QTest::newRow("404 retry later") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        return protobufAnswer(telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER, 0), 404);
    }) << false;
    QTest::newRow("wrong batch id") << Answer([](const telemetrypb::SubmitTelemetryBatchRequest &r) {
        auto response = telemetryResponseFor(r, telemetrypb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 100);
        response.set_batch_id("other");
        return protobufAnswer(response);
    }) << false;
}

// Starts with exactly one batch in the store, so a single flush sends the whole queue and the
// result is either 0 or 100 events. Memory and preferences are both checked, since a batch dropped
// from just one of them would be lost or sent again after a restart.
void TestTelemetry::batchSettlement()
{
    using Answer = std::function<TelemetryHttpAnswer(const telemetrypb::SubmitTelemetryBatchRequest &)>;
    QFETCH(Answer, answer);
    QFETCH(bool, removed);
    TelemetryRig rig;
    rig.server.answer = answer;
    std::vector<telemetrypb::TelemetryEvent> stored;
    for (int i = 0; i < 100; ++i)
        stored.push_back(telemetryEventAt(rig.clock.now().toUTC()));
    rig.storeEvents(stored);
    auto reporter = rig.makeReporter();
    waitForTask(reporter->initialize());
    QCOMPARE(reporter->queuedCount(), std::size_t(100));

    waitForTask(reporter->flush());
    QCOMPARE(rig.server.requests.size(), 1);
    QCOMPARE(rig.server.requests.first().events_size(), 100);
    QCOMPARE(reporter->queuedCount(), removed ? std::size_t(0) : std::size_t(100));
    QCOMPARE(rig.storedEntries().size(), removed ? 0 : 100);
    // A kept batch is tried again later.
    QCOMPARE(reporter->hasPendingFlushTimer(), !removed);
}

// Covers the two triggers of a flush: 15 seconds after the first waiting event, or the tenth
// event, whichever comes first.
void TestTelemetry::flushTimingOnFakeTime()
{
    TelemetryRig rig;
    auto reporter = rig.makeReporter();
    for (int i = 0; i < 9; ++i) {
        waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_HOME));
        // The clock moves after each visit, so the nine events fall on seconds 0 to 8 and the loop
        // ends at second 9.
        rig.clock.advance(1s);
    }
    QCOMPARE(reporter->queuedCount(), std::size_t(9));
    // One timer for nine events: later events neither add a timer nor restart the first one. The 5
    // s that follow lead to second 14, still too early, and 1 s more to second 15.
    QCOMPARE(rig.clock.pendingTimerCount(), 1);
    // 15 s after the first event, not after the last.
    rig.clock.advance(5s);
    // Gives a request sent too soon a chance to show up before the list is checked.
    QCoreApplication::processEvents();
    QVERIFY(rig.server.requests.isEmpty());
    rig.clock.advance(1s);
    QTRY_COMPARE(rig.server.requests.size(), 1);
    QCOMPARE(rig.server.requests.first().events_size(), 9);
    // The queue empties only after the answer is handled, which is later than the server's record
    // of the request, so this has to wait as well.
    QTRY_COMPARE(reporter->queuedCount(), std::size_t(0));
    QVERIFY(!reporter->hasPendingFlushTimer());

    // The tenth queued event goes at once.
    for (int i = 0; i < 9; ++i)
        waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_IMAGE_TOOLS));
    QCoreApplication::processEvents();
    // Nine events are one short of the limit and the clock has not moved, so the count is still
    // that of the first flush.
    QCOMPARE(rig.server.requests.size(), 1);
    waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_IMAGE_TOOLS));
    QTRY_COMPARE(rig.server.requests.size(), 2);
    QCOMPARE(rig.server.requests.last().events_size(), 10);
    QTRY_COMPARE(reporter->queuedCount(), std::size_t(0));
    QVERIFY(!reporter->hasPendingFlushTimer());

    const telemetrypb::SubmitTelemetryBatchRequest &request = rig.server.requests.last();
    QCOMPARE(request.schema_version(), 1u);
    QCOMPARE(request.batch_id().size(), std::size_t(16));
    QCOMPARE(request.installation_id_sha256().size(), std::size_t(32));
    QCOMPARE(request.client().app_version(), std::string("1.0.0"));
    QCOMPARE(request.client().distribution_channel(), telemetrypb::TELEMETRY_DISTRIBUTION_CHANNEL_MAC_APP_STORE);
    QVERIFY(rig.server.requests.first().batch_id() != request.batch_id());
}

// A long queue is sent in portions of 100, and each portion waits for its own 15 seconds. The 250
// loaded events do not go at once, although they are far beyond the ten that trigger a flush when
// events are added.
void TestTelemetry::largeQueueGoesInBatches()
{
    TelemetryRig rig;
    std::vector<telemetrypb::TelemetryEvent> stored;
    for (int i = 0; i < 250; ++i)
        stored.push_back(telemetryEventAt(rig.clock.now().toUTC()));
    rig.storeEvents(stored);
    auto reporter = rig.makeReporter();
    waitForTask(reporter->initialize());
    QVERIFY(reporter->hasPendingFlushTimer());

    const QList<int> expected{100, 100, 50};
    for (int batch = 0; batch < expected.size(); ++batch) {
        // 14 seconds must send nothing and the fifteenth must send one batch. This also proves
        // that the timer is set anew after a batch, not left running from the start.
        rig.clock.advance(14s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.server.requests.size(), batch);
        rig.clock.advance(1s);
        QTRY_COMPARE(rig.server.requests.size(), batch + 1);
        QCOMPARE(rig.server.requests.last().events_size(), expected[batch]);
        // The expected rest is 250 - 100 = 150, then 250 - 200 = 50, then 250 - 200 - 50 = 0.
        // Waiting for it keeps the clock still until the batch has been settled.
        QTRY_COMPARE(reporter->queuedCount(), std::size_t(250 - 100 * std::min(batch + 1, 2) - (batch == 2 ? 50 : 0)));
    }
    // Queue order is kept: the first batch starts with the oldest stored event.
    QCOMPARE(rig.server.requests.first().events(0).event_id(), stored.front().event_id());
    QVERIFY(!reporter->hasPendingFlushTimer());
    QVERIFY(rig.storedEntries().isEmpty());
}

// Loading drops what is too old or unreadable and keeps the rest in order. Of the events aged 8
// and 6 days only the younger comes back; it then outlives a failed flush and a second reporter
// before it is delivered.
void TestTelemetry::queueSurvivesRestartAndAges()
{
    TelemetryRig rig;
    const QDateTime now = rig.clock.now().toUTC();
    const telemetrypb::TelemetryEvent old = telemetryEventAt(now.addDays(-8));
    const telemetrypb::TelemetryEvent recent = telemetryEventAt(now.addDays(-6));
    rig.storeEvents({old, recent});
    QStringList entries = rig.storedEntries();
    // Placed between the two good entries, so the one behind it is found only if a bad entry is
    // skipped and does not end the loading.
    entries.insert(1, QStringLiteral("not base64 !!"));
    rig.preferences.setStringList(SharedPreferencesTelemetryStore::eventsKey, entries);

    {
        // Nothing answers at this address, so the queue stays.
        auto first = rig.makeReporter(QUrl(QStringLiteral("http://127.0.0.1:1/api/telemetry/events:batch")));
        waitForTask(first->initialize());
        QCOMPARE(first->queuedCount(), std::size_t(1));
        QCOMPARE(first->queue().front().event_id(), recent.event_id());
        waitForTask(first->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_HOME));
        QCOMPARE(first->queuedCount(), std::size_t(2));
        waitForTask(first->flush());
        // A failed send neither throws out of flush nor drops events: the loaded one and the new
        // visit both remain.
        QCOMPARE(first->queuedCount(), std::size_t(2));
    }
    // Four entries would be here if the old and the broken one had stayed in the preferences; the
    // new list has replaced them.
    QCOMPARE(rig.storedEntries().size(), 2);

    auto second = rig.makeReporter();
    waitForTask(second->initialize());
    QCOMPARE(second->queuedCount(), std::size_t(2));
    rig.clock.advance(15s);
    QTRY_COMPARE(rig.server.requests.size(), 1);
    QCOMPARE(rig.server.requests.first().events_size(), 2);
    // The stored event comes before the visit added later, so the order holds across the restart.
    QCOMPARE(rig.server.requests.first().events(0).event_id(), recent.event_id());
    QTRY_COMPARE(second->queuedCount(), std::size_t(0));
}

void TestTelemetry::queueIsPrunedBySize()
{
    TelemetryRig rig;
    const QDateTime now = rig.clock.now().toUTC();
    std::vector<telemetrypb::TelemetryEvent> stored;
    // 21 events of about 100 KB: the whole is just over the 2 MiB bound.
    for (int i = 0; i < 21; ++i) {
        // A different letter for each event, from 'a' to 'u', makes the ids distinct and lets the
        // check below tell which event was dropped. Their size does the rest: 21 times 100,000 is
        // 2,100,000 bytes, against 2,097,152 in 2 MiB.
        QByteArray id(100'000, char('a' + i));
        stored.push_back(telemetryEventAt(now, id));
    }
    rig.storeEvents(stored);
    auto reporter = rig.makeReporter();
    waitForTask(reporter->initialize());
    // Loading alone does not cut the queue down to its size bound; that happens when the next
    // event is added.
    QCOMPARE(reporter->queuedCount(), std::size_t(21));

    waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_HOME));
    std::size_t total = 0;
    for (const telemetrypb::TelemetryEvent &event : reporter->queue())
        total += event.ByteSizeLong();
    QVERIFY(total <= TelemetryReporter::maxQueueBytes);
    // 21 loaded events and the visit make 22, and dropping one large event is enough: the
    // remaining 20 come to about 2,000,000 bytes, which leaves room for the small one.
    QCOMPARE(reporter->queuedCount(), std::size_t(21));
    // The oldest went; the newest (just appended) stayed.
    QCOMPARE(reporter->queue().front().event_id(), stored[1].event_id());
    QCOMPARE(reporter->queue().back().route_id(), telemetrypb::TELEMETRY_ROUTE_ID_HOME);
    // A generated id has 16 bytes, so this cannot be one of the large loaded events.
    QCOMPARE(reporter->queue().back().event_id().size(), std::size_t(16));
    QCOMPARE(rig.storedEntries().size(), 21);
}

// With the switch off, the reporter accepts calls but gives no operation, queues nothing and sends
// nothing. It also empties the stored queue, unlike the failed start in badSeedDisablesTelemetry,
// which leaves it alone.
void TestTelemetry::disabledSwitchClearsQueue()
{
    TelemetryRig rig;
    rig.preferences.setBool(SharedPreferencesTelemetryStore::enabledKey, false);
    rig.storeEvents({telemetryEventAt(rig.clock.now().toUTC()), telemetryEventAt(rig.clock.now().toUTC())});
    auto reporter = rig.makeReporter();
    QVERIFY(!waitForTask(reporter->start()).has_value());
    waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_HOME));
    waitForTask(reporter->flush());
    // Far beyond the 15 second delay, so a timer left running would have fired by now.
    rig.clock.advance(60s);
    QCoreApplication::processEvents();
    QVERIFY(!reporter->isEnabled());
    QCOMPARE(reporter->queuedCount(), std::size_t(0));
    QVERIFY(rig.storedEntries().isEmpty());
    QVERIFY(rig.server.requests.isEmpty());
    // The seed is made anyway.
    QVERIFY(rig.preferences.getString(SharedPreferencesTelemetryStore::installationSeedKey).has_value());
}

void TestTelemetry::emptyEndpointKeepsQueue()
{
    TelemetryRig rig;
    LogCapture log;
    // An endpoint is passed explicitly, so makeReporter does not turn to the rig's own server.
    auto reporter = rig.makeReporter(QUrl(HttpTelemetryTransport::productionEndpoint()));
    QVERIFY(HttpTelemetryTransport::productionEndpoint().isEmpty());
    waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_HOME));
    waitForTask(reporter->flush());
    QCOMPARE(reporter->queuedCount(), std::size_t(1));
    QCOMPARE(rig.storedEntries().size(), 1);
    // The refused endpoint is treated like a server that is not ready: the event stays in memory
    // and in the store, and another try is planned.
    QVERIFY(reporter->hasPendingFlushTimer());
    QTRY_VERIFY(log.contains(QStringLiteral("匿名使用统计等待本地服务就绪，已保留有界队列: invalid_endpoint")));
    // Every later retry waits for the same reason: the line is not repeated.
    for (int retry = 0; retry < 3; ++retry) {
        // One second more than the flush delay, so the timer fires in each round; the direct flush
        // then makes a further try.
        rig.clock.advance(16s);
        QCoreApplication::processEvents();
        waitForTask(reporter->flush());
    }
    QCOMPARE(reporter->queuedCount(), std::size_t(1));
    // The log still holds one such line after these tries, which is what keeps an endless wait
    // from filling it.
    QCOMPARE(int(log.lines().filter(QStringLiteral("匿名使用统计等待本地服务就绪")).size()), 1);
}

void TestTelemetry::badSeedDisablesTelemetry()
{
    TelemetryRig rig;
    // Set up before the reporter starts, so that the line it logs while starting is captured.
    LogCapture log;
    rig.preferences.setString(SharedPreferencesTelemetryStore::installationSeedKey, QStringLiteral("not-a-uuid"));
    rig.storeEvents({telemetryEventAt(rig.clock.now().toUTC())});
    auto reporter = rig.makeReporter();
    QVERIFY(!waitForTask(reporter->start()).has_value());
    QVERIFY(!reporter->isEnabled());
    QTRY_VERIFY(log.contains(QStringLiteral("匿名使用统计初始化失败，本次启动保持关闭")));
    // Off for the launch only; the stored queue is left alone.
    QCOMPARE(rig.storedEntries().size(), 1);

    // A good seed gives the SHA-256 of its 16 bytes.
    TelemetryRig other;
    const QUuid seed = QUuid::createUuid();
    other.preferences.setString(SharedPreferencesTelemetryStore::installationSeedKey,
                                seed.toString(QUuid::WithoutBraces));
    SharedPreferencesTelemetryStore store([&other] { return &other.preferences; });
    // The hash covers the 16 raw bytes of the UUID, not its text form, so the way the seed is
    // written in the preferences does not affect the result.
    QCOMPARE(store.loadOrCreateInstallationHash(),
             QCryptographicHash::hash(seed.toRfc4122(), QCryptographicHash::Sha256));
    other.preferences.failWrites = true;
    // Removes the stored seed, so the call has to create and write one and meets the failing
    // write. With a seed in place it could simply read it.
    other.preferences.values.clear();
    // The store's own failure goes up as it is.
    QString failure;
    try {
        store.loadOrCreateInstallationHash();
    } catch (const StateError &error) {
        failure = error.message();
    }
    QCOMPARE(failure, QStringLiteral("preference store unavailable"));
}

void TestTelemetry::writeFailureNamesItsCause_data()
{
    UnwritableFile::addFaultRows();
}

// A settings file the system refuses: the queue and the seed go up with the
// file and the system's error, and the reporter's log names the failure.
void TestTelemetry::writeFailureNamesItsCause()
{
    QFETCH(int, fault);
    const UnwritableFile file{UnwritableFile::Fault(fault)};
    // Some faults need rights that an ordinary user lacks; the row is then skipped and does not
    // count as a failure.
    if (!file.ready())
        QSKIP("this fault needs a scratch mount, which only root can make");
    QtPreferenceStore preferences(file.path());
    SharedPreferencesTelemetryStore store([&preferences] { return &preferences; });
    // Runs one write and hands back the FileSystemError it threw. An empty result means that the
    // write went through, which the check in the loop reports as a failure. Other exceptions are
    // not caught here.
    const auto failureOf = [](const std::function<void()> &write) -> std::optional<FileSystemError> {
        try {
            write();
        } catch (const FileSystemError &error) {
            return error;
        }
        return std::nullopt;
    };
    for (const std::optional<FileSystemError> &failure :
         {failureOf([&] { store.saveEvents({telemetryEventAt(QDateTime::currentDateTimeUtc())}); }),
          failureOf([&] { store.loadOrCreateInstallationHash(); })}) {
        // Has to come before the next two lines, since they read the error out of the optional.
        QVERIFY(failure);
        QCOMPARE(failure->path(), file.path());
        QCOMPARE(failure->osError(), file.osError());
    }

    // A file of its own: QSettings keeps what it could not write in memory,
    // for every store of the same file.
    const UnwritableFile other{UnwritableFile::Fault(fault)};
    QVERIFY(other.ready());
    QtPreferenceStore fresh(other.path());
    TelemetryRig rig;
    LogCapture log;
    TelemetryReporter reporter(std::make_unique<SharedPreferencesTelemetryStore>([&fresh] { return &fresh; }),
                               std::make_unique<RoutingTelemetryTransport>(rig.server.endpoint()), rig.clock,
                               rig.clock);
    // The new file holds no seed, so starting has to write one. The refused write ends in an empty
    // result and a disabled reporter, not in an exception for the caller.
    QVERIFY(!waitForTask(reporter.start()).has_value());
    QVERIFY(!reporter.isEnabled());
    const QStringList lines = log.settledLines();
    // filter looks for part of a line, and one match means that the failure was logged once. The
    // captured lines are printed if the check fails.
    QVERIFY2(lines.filter(QStringLiteral("匿名使用统计初始化失败")).size() == 1, qPrintable(lines.join('\n')));
    // contains on a string list compares whole entries, so the error type must stand on a line of
    // its own.
    QVERIFY2(lines.contains(QStringLiteral("error_type=FileSystemError")), qPrintable(lines.join('\n')));
}

// Follows one operation through its events. Start, complete and fail add one event each, while
// completing without an operation and visiting an unspecified route add none, which gives the
// three counted below.
void TestTelemetry::operationsCarryTheirEvents()
{
    TelemetryRig rig;
    auto reporter = rig.makeReporter();
    const auto operation = waitForTask(reporter->start());
    QVERIFY(operation.has_value());
    QCOMPARE(operation->id.size(), 16);
    // The time between start and complete is what the bucket records: 1.5 seconds falls in 1 to 3
    // s.
    rig.clock.advance(1500ms);
    waitForTask(reporter->complete(operation));
    // The same operation may end twice as far as the queue is concerned: the failure is added
    // behind the completion and does not replace it.
    waitForTask(reporter->fail(operation));
    waitForTask(reporter->complete(std::nullopt));
    waitForTask(reporter->visitRoute(telemetrypb::TELEMETRY_ROUTE_ID_UNSPECIFIED));
    QCOMPARE(reporter->queuedCount(), std::size_t(3));

    const auto &queue = reporter->queue();
    QCOMPARE(queue[0].event_type(), telemetrypb::TELEMETRY_EVENT_TYPE_STARTED);
    QCOMPARE(queue[0].capability_id(), telemetrypb::TELEMETRY_CAPABILITY_ID_APP_STARTUP);
    // A started event has no duration yet, so its bucket stays unspecified, and its error code
    // says none.
    QCOMPARE(queue[0].duration_bucket(), telemetrypb::TELEMETRY_DURATION_BUCKET_UNSPECIFIED);
    QCOMPARE(queue[0].error_code(), telemetrypb::TELEMETRY_ERROR_CODE_NONE);
    QVERIFY(!queue[0].has_route_id());
    QCOMPARE(queue[1].event_type(), telemetrypb::TELEMETRY_EVENT_TYPE_COMPLETED);
    QCOMPARE(queue[1].duration_bucket(), telemetrypb::TELEMETRY_DURATION_BUCKET_1_TO_3_S);
    QCOMPARE(queue[2].event_type(), telemetrypb::TELEMETRY_EVENT_TYPE_FAILED);
    QCOMPARE(queue[2].error_code(), telemetrypb::TELEMETRY_ERROR_CODE_INTERNAL);
    for (const telemetrypb::TelemetryEvent &event : queue) {
        // The shared operation id links the three events, while the event ids, compared after the
        // loop, differ between start and completion.
        QCOMPARE(QByteArray::fromStdString(event.operation_id()), operation->id);
        QCOMPARE(event.origin(), telemetrypb::TELEMETRY_EVENT_ORIGIN_APP);
    }
    QVERIFY(queue[0].event_id() != queue[1].event_id());

    // A store that refuses the write keeps the caller unharmed.
    rig.preferences.failWrites = true;
    // The failed write shows up as a missing operation. Callers can pass that on to complete,
    // which accepts it, as shown above.
    QVERIFY(!waitForTask(reporter->start()).has_value());
}

void TestTelemetry::providerCanBeOverridden()
{
    TelemetryRig rig;
    auto reporter = rig.makeReporter();
    // The override holds a plain pointer and the unique_ptr keeps the ownership. The container is
    // declared after the reporter and is therefore destroyed before it.
    ProviderContainer container({telemetryReporterProvider.overrideWithValue(reporter.get())});
    QCOMPARE(container.read(telemetryReporterProvider), reporter.get());
}

APP_TEST(TestTelemetry)
#include "test_telemetry.moc"
