/*
 * Runs JsonPromotionGateway over real TLS sockets on the loopback address and checks which replies
 * become a promotion and which end in none. init() gives each test a fake clock and an HTTPS
 * server; gateway() ties both to the client, and start() runs the call while the test spins the
 * event loop. Network traffic therefore takes real time, whereas time limits pass when a test
 * advances the clock. A test sets the server's answer before it starts the call, then waits for
 * the outcome before it looks at the promotion. Many tests also wait for the server to see the
 * disconnect, since a finished call must not leave its connection open.
 */
#include "features/ad/data/services/promotion_gateway.h"
#include "promotion_test_support.h"

#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/wait_for_task.h"

#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Ends the whole test program when a file is missing, because an empty key or certificate would
// otherwise show up later as a puzzling TLS failure.
QByteArray readGatewayData(const char *name)
{
    // AD_TEST_DATA has to be a string literal macro, since it is joined to "/" at compile time.
    QFile file(QStringLiteral(AD_TEST_DATA "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

// Used on both sides: the server presents this certificate, and gateway() makes it the client's
// one trusted authority.
QSslCertificate testCertificate()
{
    return QSslCertificate(readGatewayData("loopback.crt"), QSsl::Pem);
}

// What a client sent: the request line, the headers and the body.
struct ReceivedRequest
{
    QByteArray requestLine;
    // Names are stored in lower case, so look them up that way. If a header is repeated, the last
    // value replaces the earlier ones.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// An HTTPS server on 127.0.0.1 with a certificate only the test trusts. It
// answers each complete request with the scripted bytes (or stays silent).
class LoopbackAdServer final : public QObject
{
    Q_OBJECT

public:
    std::optional<QByteArray> answer; // none: read the request, never answer
    QList<ReceivedRequest> requests;
    int connections = 0;
    int disconnects = 0;

    // Listens without naming a port, so the system picks a free one and parallel test runs don't
    // collide. endpoint() reads that port back.
    LoopbackAdServer()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(testCertificate());
        config.setPrivateKey(QSslKey(readGatewayData("loopback.key"), QSsl::Rsa, QSsl::Pem));
        // On the server side this means that no certificate is asked of the client. The client's
        // own check of the server is unaffected.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(config);
        // QSslServer emits this signal once the handshake is complete, so connections counts
        // encrypted connections and not bare TCP ones.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackAdServer::accept);
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen");
    }

    QUrl endpoint() const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/v1/ads/select").arg(m_server.serverPort()));
    }

    // Builds the raw bytes of one response. An empty contentType leaves that header out
    // altogether, and extra must hold whole header lines, each with its own "\r\n", because the
    // blank line that ends the head follows it directly.
    static QByteArray reply(const QByteArray &status, const QByteArray &contentType, const QByteArray &body,
                            const QByteArray &extra = {})
    {
        QByteArray head = "HTTP/1.1 " + status + "\r\n";
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n";
        return head + body;
    }

private:
    // Takes all waiting connections, since one signal may stand for several. Each socket gets its
    // own buffer, owned by the readyRead handler, so a request split over several packets is put
    // together without mixing clients.
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                read(socket, *buffer);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++disconnects;
                // Deletion is deferred because the socket is still emitting the signal that led
                // here.
                socket->deleteLater();
            });
            *buffer += socket->readAll();
            // Bytes may have arrived before readyRead was connected, and no further signal would
            // announce them, so they are read once by hand.
            read(socket, *buffer);
        }
    }

    // Called after each arrival with all bytes so far, and returns without a trace until the
    // request is complete. Take "POST / HTTP/1.1", "Content-Length: 5" and a body of which "hel"
    // has come: end is 34, so 34 + 4 + 5 = 43 bytes are needed, 41 are there, and the call waits
    // for more.
    void read(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        ReceivedRequest request;
        // Splitting at "\n" leaves a "\r" on the lines; the trimmed() calls below remove it.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        request.requestLine = lines.first().trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header the lookup gives an empty value, which converts to 0, so the request
        // counts as complete right after its head.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Removes just this request, so it can't be recorded a second time when more bytes arrive.
        buffer.remove(0, end + 4 + length);
        requests.append(request);
        // Recorded before this check, so a test with a silent server can still wait for the
        // request to come in.
        if (answer)
            socket->write(*answer);
    }

    QSslServer m_server;
};

// Runs one select to its end while the event loop serves the network.
struct GatewayOutcome
{
    // Tells a finished call without a promotion from one still running; promotion is empty in both
    // cases.
    bool done = false;
    PromotionResult promotion;
};

// Parameters are taken by value so that they live in the coroutine's frame; references would
// dangle once start() returns. done is set last, after promotion has its final value.
QCoro::Task<> collectOutcome(QCoro::Task<PromotionResult> task, std::shared_ptr<GatewayOutcome> outcome)
{
    auto promotion = co_await task;
    outcome->promotion = promotion;
    outcome->done = true;
}

} // namespace

class TestPromotionGateway final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the time is back at kNow
    // and the server's counters are at zero.
    void init();
    void validReplyGivesPromotion();
    void refusedReplies_data();
    void refusedReplies();
    void silentServerGivesNoneAfterThreeSeconds();
    void handshakeLimit();
    void cancelBeforeReply();
    void cancelAfterBody();
    void oversizedBodyStopsAtOnce();
    void bodyCap_data();
    void bodyCap();
    void onlyHttpsEndpoints_data();
    void onlyHttpsEndpoints();

private:
    JsonPromotionGateway gateway(const QUrl &endpoint, std::function<QDateTime()> clock = {});
    std::shared_ptr<GatewayOutcome> start(PromotionCall &call);

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LoopbackAdServer> m_server;
};

void TestPromotionGateway::init()
{
    m_clock = std::make_unique<FakeClock>(PromotionTestSupport::kNow);
    m_server = std::make_unique<LoopbackAdServer>();
}

// Without a clock argument the gateway reads the fake clock. It keeps a plain pointer to m_clock
// for its timers, so the returned gateway must not be used past the next init().
JsonPromotionGateway TestPromotionGateway::gateway(const QUrl &endpoint, std::function<QDateTime()> clock)
{
    JsonPromotionGateway::Options options;
    options.endpoint = endpoint;
    options.timers = m_clock.get();
    options.clock = clock ? std::move(clock) : std::function<QDateTime()>([this] { return m_clock->now(); });
    options.tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities instead of adding to them, so the test certificate is the
    // one accepted root.
    options.tls.setCaCertificates({testCertificate()});
    return JsonPromotionGateway(options);
}

// A QCoro task starts running at once and goes on after its Task object is destroyed, so dropping
// running here doesn't stop the call. The coroutine and the test share the outcome, which keeps it
// valid whichever ends first.
std::shared_ptr<GatewayOutcome> TestPromotionGateway::start(PromotionCall &call)
{
    auto outcome = std::make_shared<GatewayOutcome>();
    auto running = collectOutcome(call.takeResult(), outcome);
    return outcome;
}

void TestPromotionGateway::validReplyGivesPromotion()
{
    m_server->answer = LoopbackAdServer::reply("200 OK", "application/json; charset=utf-8",
                                               PromotionTestSupport::bytesOf(PromotionTestSupport::validReply()));
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::search);
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    QVERIFY(outcome->promotion);
    // 1999 minor units with 2 fraction digits give 19.99.
    QCOMPARE(outcome->promotion->price(), QStringLiteral("CNY 19.99"));
    QCOMPARE(m_server->requests.size(), 1);
    const ReceivedRequest &request = m_server->requests.first();
    QCOMPARE(request.requestLine, QByteArray("POST /v1/ads/select HTTP/1.1"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The count fails the test if a field is added to or dropped from what is sent, even one that
    // isn't looked at below.
    QCOMPARE(body.keys().size(), 6);
    QCOMPARE(body[QStringLiteral("placement")].toString(), QStringLiteral("AD_PLACEMENT_SEARCH_RESULT_BAND"));
    QVERIFY(!QUuid::fromString(body[QStringLiteral("requestId")].toString()).isNull());
    // Version 4, so the id is random and not derived from the time or the machine.
    QCOMPARE(QUuid::fromString(body[QStringLiteral("requestId")].toString()).version(), QUuid::Random);
    // The client is closed once the call ends, also after a success.
    QTRY_COMPARE(m_server->disconnects, 1);
}

// The rows carry the body that validReplyGivesPromotion accepts, or that body with one byte
// changed, so a refusal can be put down to the header, the status or that byte.
void TestPromotionGateway::refusedReplies_data()
{
    QTest::addColumn<QByteArray>("answer");
    const QByteArray body = PromotionTestSupport::bytesOf(PromotionTestSupport::validReply());
    QTest::newRow("text/json") << LoopbackAdServer::reply("200 OK", "text/json", body);
    QTest::newRow("no content type") << LoopbackAdServer::reply("200 OK", {}, body);
    QTest::newRow("status 201") << LoopbackAdServer::reply("201 Created", "application/json", body);
    QTest::newRow("redirect") << LoopbackAdServer::reply("302 Found", "application/json", body,
                                                         "Location: /v1/ads/other\r\n");
    QByteArray malformed = body;
    // The byte 0xff never occurs in UTF-8. The swap happens on raw bytes because a QString could
    // not carry it through to the body.
    malformed.replace("Pro", "Pr\xff");
    QTest::newRow("malformed utf-8") << LoopbackAdServer::reply("200 OK", "application/json", malformed);
}

void TestPromotionGateway::refusedReplies()
{
    QFETCH(QByteArray, answer);
    m_server->answer = answer;
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    // A redirect is never followed: one request reached the server.
    QCOMPARE(m_server->requests.size(), 1);
    QTRY_COMPARE(m_server->disconnects, 1);
}

// The server has no answer set, so it reads the request and stays silent. Waiting for that request
// first makes sure the call is under way before time moves: 2999 ms must leave it open, and 1 ms
// more makes 3000 and ends it.
void TestPromotionGateway::silentServerGivesNoneAfterThreeSeconds()
{
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_COMPARE(m_server->requests.size(), 1);
    m_clock->advance(2999ms);
    // Runs the event loop for a moment of real time, so that a call ended too early would have the
    // chance to set done.
    QTest::qWait(20);
    QVERIFY(!outcome->done);
    m_clock->advance(1ms);
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    QTRY_COMPARE(m_server->disconnects, 1);
}

// The limit here is 1999 + 1 = 2000 ms, below the 3000 ms of a silent server, so it is the
// handshake that runs out and not the call as a whole.
void TestPromotionGateway::handshakeLimit()
{
    // A peer that takes the connection but never starts TLS.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> sockets;
    // Keeps the accepted socket without writing to it, so the client's TLS greeting stays
    // unanswered. The server owns the socket, which is still valid for the state check at the end.
    connect(&mute, &QTcpServer::newConnection, this, [&] { sockets.append(mute.nextPendingConnection()); });
    JsonPromotionGateway ads =
        gateway(QUrl(QStringLiteral("https://127.0.0.1:%1/v1/ads/select").arg(mute.serverPort())));
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_COMPARE(sockets.size(), 1);
    m_clock->advance(1999ms);
    QTest::qWait(20);
    QVERIFY(!outcome->done);
    m_clock->advance(1ms);
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    // The server's end turns unconnected when the client drops the connection, which shows that
    // the attempt was really given up.
    QTRY_COMPARE(sockets.first()->state(), QAbstractSocket::UnconnectedState);
}

// The request has arrived and no reply is coming, so nothing but the cancel can end the call. The
// second cancel must finish too, instead of hanging or throwing.
void TestPromotionGateway::cancelBeforeReply()
{
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_COMPARE(m_server->requests.size(), 1);
    waitForTask(call.cancel());
    waitForTask(call.cancel());
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    QTRY_COMPARE(m_server->disconnects, 1);
}

void TestPromotionGateway::cancelAfterBody()
{
    m_server->answer = LoopbackAdServer::reply("200 OK", "application/json",
                                               PromotionTestSupport::bytesOf(PromotionTestSupport::validReply()));
    // The gateway needs its clock before the call exists, so the lambda reaches the call through
    // this pointer. It is null until select() has returned, and earlier clock reads pass without
    // cancelling.
    PromotionCall *current = nullptr;
    bool cancelledAtDecode = false;
    // The clock is read once the whole body is in; cancelling there is the
    // latest moment before the body would be decoded.
    JsonPromotionGateway ads = gateway(m_server->endpoint(), [&] {
        // Set before cancel() so that a clock read caused by the cancelling itself doesn't cancel
        // again.
        if (current && !cancelledAtDecode) {
            cancelledAtDecode = true;
            // Not awaited, because the clock callback has to return a time at once; the cancel
            // does its first part right here.
            auto cancelling = current->cancel();
        }
        return m_clock->now();
    });
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    current = &call;
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    // Without this check the test could pass for another reason, such as a clock that was never
    // read.
    QVERIFY(cancelledAtDecode);
    QVERIFY(!outcome->promotion);
    QTRY_COMPARE(m_server->disconnects, 1);
}

void TestPromotionGateway::oversizedBodyStopsAtOnce()
{
    // The head promises far more than it sends: a client that kept reading
    // would wait for the rest until the 3-second limit, which never comes on
    // fake time. One byte over the cap must end the call by itself.
    const QByteArray body(kPromotionMaxBodyBytes + 1, 'x');
    m_server->answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10000000\r\n\r\n" + body;
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    QTRY_COMPARE(m_server->disconnects, 1);
}

// The two sizes sit on either side of the cap: a body of exactly the cap is allowed, one byte more
// is not.
void TestPromotionGateway::bodyCap_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("65,536 bytes") << qsizetype(kPromotionMaxBodyBytes) << true;
    QTest::newRow("65,537 bytes") << qsizetype(kPromotionMaxBodyBytes + 1) << false;
}

// Pads a valid reply to an exact size. The padding is first added empty, so its key, quotes and
// comma are already counted; each "x" then adds one byte. If that reply measured 500 bytes, 65,036
// of them would bring it to 65,536.
void TestPromotionGateway::bodyCap()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);
    QJsonObject reply = PromotionTestSupport::validReply();
    reply[QStringLiteral("padding")] = QString();
    reply[QStringLiteral("padding")] = QString(size - PromotionTestSupport::bytesOf(reply).size(), QLatin1Char('x'));
    const QByteArray body = PromotionTestSupport::bytesOf(reply);
    // Guards the arithmetic above: were the size off by one, the rows would no longer test the
    // edge.
    QCOMPARE(body.size(), size);
    m_server->answer = LoopbackAdServer::reply("200 OK", "application/json", body);
    JsonPromotionGateway ads = gateway(m_server->endpoint());
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    QCOMPARE(bool(outcome->promotion), accepted);
}

// Each row breaks one thing: the scheme, the path, or the absence of a user name and password. %1
// takes the port of the listening server.
void TestPromotionGateway::onlyHttpsEndpoints_data()
{
    QTest::addColumn<QString>("endpointPattern");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/v1/ads/select");
    QTest::newRow("other path") << QStringLiteral("https://127.0.0.1:%1/v1/ads/other");
    QTest::newRow("user info") << QStringLiteral("https://u:p@127.0.0.1:%1/v1/ads/select");
}

void TestPromotionGateway::onlyHttpsEndpoints()
{
    QFETCH(QString, endpointPattern);
    // Plain TCP on purpose: it notices a connection attempt even if TLS never starts, which the
    // HTTPS server would not count.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&plain, &QTcpServer::newConnection, this, [&] { ++connections; });
    const QUrl endpoint(endpointPattern.arg(plain.serverPort()));
    // The rule is tested twice, as the static check here and through select() below, which must
    // end with none and not fail.
    QVERIFY(!JsonPromotionGateway::isAcceptedEndpoint(endpoint));
    JsonPromotionGateway ads = gateway(endpoint);
    PromotionCall call = ads.select(QStringLiteral("zh-CN"), PromotionPage::pdf);
    auto outcome = start(call);
    QTRY_VERIFY(outcome->done);
    QVERIFY(!outcome->promotion);
    // A connection made late would be missed without this pause, and the zero below would prove
    // little.
    QTest::qWait(50);
    QCOMPARE(connections, 0);
    // The build's endpoint is empty here, so the application contacts nobody.
    QVERIFY(!JsonPromotionGateway::isAcceptedEndpoint(JsonPromotionGateway::productionEndpoint()));
}

APP_TEST(TestPromotionGateway)
#include "test_promotion_gateway.moc"
