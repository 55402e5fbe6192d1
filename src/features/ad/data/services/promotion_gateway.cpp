/*
 * Sends one ad request per select() and turns a failure, a timeout or a cancel into an empty
 * result. The coroutine and the handlers of the network reply share one exchange object: the
 * handlers collect the body under a byte cap and two time limits, and the coroutine sleeps until
 * the exchange is done. Finishing, failing and cancelling all meet in settle(), which signals once
 * and wakes the coroutine through a queued connection. The body is decoded only if the exchange
 * was neither cancelled nor failed.
 */
#include "features/ad/data/services/promotion_gateway.h"

#include "features/ad/data/services/promotion_wire.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <QtCore/QStringDecoder>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace {

// One exchange: the network client and what ended it. The reply's end is
// relayed through a queued signal, so the awaiting coroutine never resumes
// inside abort() or a network callback.
class PromotionExchange final : public QObject
{
    Q_OBJECT

public:
    bool cancelled = false;
    bool failed = false; // a check during the transfer refused the reply
    QByteArray body;
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    // Guarded because the reply belongs to the network manager and goes with it.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<Timer> connectLimit;
    std::unique_ptr<Timer> callLimit;

    // Forcible: stops the transfer at once; the call ends one pass later.
    void close()
    {
        connectLimit.reset();
        callLimit.reset();
        if (reply) {
            QNetworkReply *r = reply;
            reply = nullptr;
            // abort() emits finished at once. Without the disconnect, the finished handler would
            // run inside close() and read from a reply that is being dropped.
            r->disconnect(this);
            r->abort();
        }
        settle();
    }

    // The flag goes up before the exchange settles, so the coroutine finds it when it wakes and
    // skips decoding.
    void fail()
    {
        failed = true;
        close();
    }

    // Reached more than once in a normal call, from the finished handler and again from release();
    // only the first emits.
    void settle()
    {
        if (m_settled)
            return;
        m_settled = true;
        Q_EMIT settled();
    }

    // At the end of the call: the client and its connections go.
    void release()
    {
        close();
        // Deleted from the event loop rather than here, and its reply, a child object, with it.
        // The null test lets release() run twice.
        if (network)
            network.release()->deleteLater();
    }

private:
    bool m_settled = false;

public:
Q_SIGNALS:
    void settled();
    // settled, one pass of the event loop later.
    void done();
};

// Compares the part before the first semicolon, so "Application/JSON; charset=utf-8" passes, while
// "application/problem+json" or a missing header does not.
bool isJsonContentType(const QNetworkReply &reply)
{
    const QByteArray header = reply.rawHeader(QByteArrayLiteral("content-type"));
    if (header.isEmpty())
        return false;
    const QByteArray mime = header.split(';').first().trimmed().toLower();
    return mime == "application/json";
}

// Only 200 will do: a 204 or a redirect is refused, and a reply without a status reads as 0.
bool isAcceptedHead(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && isJsonContentType(reply);
}

// The parameters are taken by value because the coroutine outlives the call that starts it; its
// shared pointer keeps the exchange alive across the wait.
QCoro::Task<PromotionResult> runExchange(std::shared_ptr<PromotionExchange> exchange,
                                         JsonPromotionGateway::Options options, QString locale, PromotionPage page)
{
    PromotionResult result;
    try {
        // Started first, so it bounds the whole call. The exchange owns the timer, so a raw
        // pointer is enough; a shared one would make the exchange keep itself alive.
        exchange->callLimit =
            options.timers->singleShot(JsonPromotionGateway::kCallLimit, [raw = exchange.get()] { raw->fail(); });
        if (exchange->cancelled || !JsonPromotionGateway::isAcceptedEndpoint(options.endpoint)) {
            exchange->release();
            co_return PromotionResult();
        }
        QNetworkRequest request(options.endpoint);
        // A redirect is not followed: it arrives as the reply itself and fails the check for 200.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setMaximumRedirectsAllowed(0);
        request.setSslConfiguration(options.tls);
        request.setRawHeader(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json; charset=utf-8"));
        request.setRawHeader(QByteArrayLiteral("accept"), QByteArrayLiteral("application/json"));
        const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QNetworkReply *reply = exchange->network->post(request, encodePromotionRequest(locale, page, requestId));
        exchange->reply = reply;
        // Qt buffers no more than this, so an oversized body is refused before it is held.
        reply->setReadBufferSize(kPromotionMaxBodyBytes + 1);
        PromotionExchange *raw = exchange.get();
        exchange->connectLimit =
            options.timers->singleShot(JsonPromotionGateway::kConnectLimit, [raw] { raw->fail(); });
        // The connect limit covers the time up to the end of the TLS handshake; from then on only
        // the call limit runs.
        QObject::connect(reply, &QNetworkReply::encrypted, raw, [raw] { raw->connectLimit.reset(); });
        // Checked as soon as the headers arrive, so a wrong reply is dropped without waiting for
        // its body.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, raw, [raw, reply] {
            if (!isAcceptedHead(*reply))
                raw->fail();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, raw, [raw, reply] {
            // Counts bytes already taken plus bytes waiting, before reading them. A body of
            // exactly the maximum passes; the spare byte in the read buffer lets one byte more
            // show up here.
            if (raw->cancelled || raw->body.size() + reply->bytesAvailable() > kPromotionMaxBodyBytes) {
                raw->fail();
                return;
            }
            raw->body += reply->readAll();
        });
        QObject::connect(reply, &QNetworkReply::finished, raw, [raw, reply] {
            raw->connectLimit.reset();
            raw->callLimit.reset();
            if (raw->body.size() + reply->bytesAvailable() > kPromotionMaxBodyBytes) {
                raw->failed = true;
            } else {
                raw->body += reply->readAll();
                // An earlier failure sticks, and the head is checked again here so that success
                // does not depend on metaDataChanged having come.
                raw->failed = raw->failed || reply->error() != QNetworkReply::NoError || !isAcceptedHead(*reply);
            }
            raw->settle();
        });
        QObject::connect(raw, &PromotionExchange::settled, raw, &PromotionExchange::done, Qt::QueuedConnection);
        auto done = qCoro(raw, &PromotionExchange::done);
        co_await done;

        if (!exchange->cancelled && !exchange->failed) {
            // Stateless makes a character cut off at the end of the body an error, instead of
            // being held back for a next piece.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(exchange->body);
            const QDateTime now = options.clock();
            // Checked after the clock too: nothing may slip in between.
            if (!decoder.hasError() && !exchange->cancelled)
                result = decodePromotion(text, now);
        }
    } catch (...) {
        result = nullptr;
    }
    exchange->release();
    co_return result;
}

} // namespace

PromotionCall::PromotionCall(QCoro::Task<PromotionResult> result, std::function<void()> cancel)
    : m_result(std::move(result))
    , m_cancel(std::move(cancel))
{
}

PromotionCall::~PromotionCall() = default;

QCoro::Task<PromotionResult> PromotionCall::takeResult()
{
    return std::move(m_result);
}

// The cancel runs before the task is returned; awaiting it does not wait for the result, which
// ends separately as none.
QCoro::Task<> PromotionCall::cancel()
{
    if (m_cancel)
        m_cancel();
    co_return;
}

PromotionGateway::~PromotionGateway() = default;

QUrl JsonPromotionGateway::productionEndpoint()
{
    const QString host = QStringLiteral(ORVANE_AD_HOST);
    if (host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/v1/ads/select"));
    return url;
}

// The path must stay equal to the one productionEndpoint() sets, or no request would go out.
bool JsonPromotionGateway::isAcceptedEndpoint(const QUrl &endpoint)
{
    return endpoint.isValid() && endpoint.scheme() == QLatin1String("https") && !endpoint.host().isEmpty()
           && endpoint.userInfo().isEmpty() && endpoint.path() == QLatin1String("/v1/ads/select")
           && !endpoint.hasQuery() && !endpoint.hasFragment();
}

JsonPromotionGateway::JsonPromotionGateway()
    : JsonPromotionGateway(Options())
{
}

JsonPromotionGateway::JsonPromotionGateway(Options options)
    : m_options(std::move(options))
{
}

JsonPromotionGateway::~JsonPromotionGateway() = default;

PromotionCall JsonPromotionGateway::select(QString locale, PromotionPage page)
{
    // Deleted from the event loop: the last owner may let go inside one of its signals.
    std::shared_ptr<PromotionExchange> exchange(new PromotionExchange, [](PromotionExchange *e) { e->deleteLater(); });
    // Weak, so that a PromotionCall kept after the end does not hold the exchange; a late cancel
    // then finds nothing to do.
    std::weak_ptr<PromotionExchange> weak = exchange;
    // The task starts at once and runs to its first wait before select() returns. It works on its
    // own copy of the options.
    auto result = runExchange(exchange, m_options, std::move(locale), page);
    return PromotionCall(std::move(result), [weak] {
        if (auto alive = weak.lock()) {
            alive->cancelled = true;
            alive->close();
        }
    });
}

#include "promotion_gateway.moc"
