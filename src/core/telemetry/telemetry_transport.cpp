/*
 * Sends one batch of telemetry as a Protocol Buffers POST and hands back the reply only after it
 * passes a chain of checks. The endpoint is checked when the HTTP transport is built and the
 * request size before anything is sent. While the reply runs, its handlers and a timer note in a
 * shared record why they aborted it. Once it finishes, submit() reads that record first, then the
 * status, body, content type and message, and throws at the first failure. The routing transport
 * builds the HTTP one on its first submission.
 */
#include "core/telemetry/telemetry_transport.h"

#include "base/timeout_error.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/validating_decoder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace commonpb = tessaramundelion::common;

namespace {

// Runs from just after the post until upload progress or response headers show that the connection
// works.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
// Waiting for the headers and for each body chunk.
constexpr auto kTransferTimeout = std::chrono::seconds(15);
const QByteArray kProtobufType = QByteArrayLiteral("application/x-protobuf");

// Carries results from the reply handlers to the waiting coroutine. A handler sets its flag before
// it calls abort(), because aborting can emit finished at once and submit() reads the flags
// straight after that.
struct Exchange
{
    QByteArray body;
    bool tooLarge = false;
    bool redirected = false;
    bool connectTimedOut = false;
};

bool isRedirectStatus(int status)
{
    return status >= 300 && status <= 399;
}

// An enum field can arrive with a number outside these four; checkResponse() then refuses the
// whole answer.
bool isKnownDisposition(commonpb::TelemetryBatchDisposition disposition)
{
    return disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED
           || disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_PARTIALLY_ACCEPTED
           || disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_REJECTED
           || disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER;
}

void checkResponse(const commonpb::SubmitTelemetryBatchRequest &request,
                   const commonpb::SubmitTelemetryBatchResponse &response, int status)
{
    const commonpb::TelemetryBatchDisposition disposition = readEnum(response.disposition());
    // The batch id has to come back unchanged, so that the answer to another batch is not taken
    // for this one.
    if (response.schema_version() != 1 || response.batch_id() != request.batch_id() || !isKnownDisposition(disposition))
        throw TelemetryTransportException(QStringLiteral("invalid_response_contract"));
    // The first cast makes the whole sum 64-bit, so adding large counts does not wrap in 32 bits
    // and slip under the limit.
    const quint64 accounted =
        quint64(response.accepted_count()) + response.duplicate_count() + response.rejected_count();
    // The counts may add up to less than the batch but not more: for 10 events, 6 + 3 + 0 passes
    // and 6 + 3 + 2 throws.
    if (accounted > quint64(request.events_size()))
        throw TelemetryTransportException(QStringLiteral("invalid_response_count"));
    const bool refusal = disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_REJECTED
                         || disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER;
    // Status and disposition must agree. A 503 with RETRY_LATER is returned to the caller as a
    // valid answer, a 503 with ACCEPTED throws here, and a 200 with REJECTED throws below.
    if (status < 200 || status > 299) {
        if (!refusal)
            throw TelemetryTransportException(QStringLiteral("unexpected_http_status"));
        return;
    }
    if (refusal)
        throw TelemetryTransportException(QStringLiteral("invalid_success_disposition"));
}

} // namespace

TelemetryTransportException::TelemetryTransportException(QString code)
    : AppException(std::move(code))
{
}

TelemetryTransport::~TelemetryTransport() = default;

void validateTelemetryEndpoint(const QUrl &endpoint)
{
    const QString scheme = endpoint.scheme();
    const QString host = endpoint.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
                          || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    // Plain http passes only for the three loopback spellings above; https passes for other hosts
    // too. The port is not looked at.
    const bool schemeOk = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopback);
    const bool ok = endpoint.isValid() && schemeOk && !host.isEmpty()
                    && endpoint.path() == QLatin1String("/api/telemetry/events:batch") && endpoint.userInfo().isEmpty()
                    && !endpoint.hasQuery() && !endpoint.hasFragment();
    if (!ok)
        throw TelemetryTransportException(QStringLiteral("invalid_endpoint"));
}

QUrl HttpTelemetryTransport::productionEndpoint()
{
    // QStringLiteral needs a string literal, so the macro must expand to one. If it is empty,
    // validateTelemetryEndpoint() refuses the URL.
    return QUrl(QStringLiteral(ORVANE_TELEMETRY_ENDPOINT));
}

HttpTelemetryTransport::HttpTelemetryTransport(QUrl endpoint)
    : m_endpoint(std::move(endpoint))
{
    // Checks the member, since the parameter has already been moved from, and does so before the
    // network manager is created.
    validateTelemetryEndpoint(m_endpoint);
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the full type to delete it.
HttpTelemetryTransport::~HttpTelemetryTransport() = default;

QCoro::Task<commonpb::SubmitTelemetryBatchResponse> HttpTelemetryTransport::submit(
    commonpb::SubmitTelemetryBatchRequest request)
{
    // The limit applies to the serialized bytes; a payload of exactly maxRequestBytes still goes
    // out. As this is a coroutine, the exception reaches the caller through the awaited task.
    const QByteArray payload = QByteArray::fromStdString(request.SerializeAsString());
    if (payload.size() > maxRequestBytes)
        throw TelemetryTransportException(QStringLiteral("request_too_large"));

    QNetworkRequest httpRequest(m_endpoint);
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    httpRequest.setMaximumRedirectsAllowed(0);
    httpRequest.setTransferTimeout(int(std::chrono::milliseconds(kTransferTimeout).count()));
    httpRequest.setRawHeader(QByteArrayLiteral("content-type"), kProtobufType);
    httpRequest.setRawHeader(QByteArrayLiteral("accept"), kProtobufType);

    // The coroutine can resume from inside the reply's own finished signal, where deleting the
    // reply directly is not allowed, so deletion is left to the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->post(httpRequest, payload),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // The handlers hold their own references, so the record lives as long as any of them can still
    // run.
    auto exchange = std::make_shared<Exchange>();
    QNetworkReply *raw = reply.get();

    // Until the first byte goes out, the connection is still being opened.
    auto connectTimer = std::make_unique<QTimer>();
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer.get(), &QTimer::timeout, raw, [raw, exchange] {
        exchange->connectTimedOut = true;
        raw->abort();
    });
    QTimer *connectTimerRaw = connectTimer.get();
    // The timer is the context object, so this connection ends when the timer is destroyed.
    QObject::connect(raw, &QNetworkReply::uploadProgress, connectTimerRaw, [connectTimerRaw](qint64 sent, qint64) {
        if (sent > 0)
            connectTimerRaw->stop();
    });
    // Headers also prove that the connection is open, even if no upload progress was seen. A
    // redirect is cut off here before its body is read.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, exchange, connectTimerRaw] {
        connectTimerRaw->stop();
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && isRedirectStatus(status.toInt())) {
            exchange->redirected = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, exchange] {
        if (exchange->tooLarge || exchange->redirected)
            return;
        // Reads at most one byte past the limit, which is enough to detect an oversized body
        // without storing it. With 60,000 bytes held, up to 5,537 more are read, and a total of
        // 65,537 triggers the abort.
        exchange->body += raw->read(maxResponseBytes + 1 - exchange->body.size());
        if (exchange->body.size() > maxResponseBytes) {
            exchange->tooLarge = true;
            raw->abort();
        }
    });
    connectTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kConnectTimeout));

    auto finished = qCoro(raw, &QNetworkReply::finished);
    co_await finished;
    connectTimer.reset();

    // These flags come before the reply's own error because abort() reports a cancelled operation,
    // which would otherwise be taken for a response time-out below.
    if (exchange->redirected)
        throw TelemetryTransportException(QStringLiteral("redirect_rejected"));
    if (exchange->tooLarge)
        throw TelemetryTransportException(QStringLiteral("response_too_large"));
    if (exchange->connectTimedOut)
        throw TimeoutError(QStringLiteral("telemetry_connect_timeout"), kConnectTimeout);
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no response headers arrived. Cancellation at this point is put down to the
    // transfer time-out, as the aborts made here were handled above.
    if (!statusAttribute.isValid()) {
        if (raw->error() == QNetworkReply::OperationCanceledError || raw->error() == QNetworkReply::TimeoutError)
            throw TimeoutError(QStringLiteral("telemetry_response_timeout"), kTransferTimeout);
        throw StateError(QStringLiteral("telemetry_network_error: ") + raw->errorString());
    }
    const int status = statusAttribute.toInt();
    if (isRedirectStatus(status))
        throw TelemetryTransportException(QStringLiteral("redirect_rejected"));
    // Collects bytes that readyRead did not deliver, under the same one-past-the-limit cap.
    exchange->body += raw->read(maxResponseBytes + 1 - exchange->body.size());
    if (exchange->body.size() > maxResponseBytes)
        throw TelemetryTransportException(QStringLiteral("response_too_large"));
    // A body cut short by a time-out or a dropped connection is not an answer.
    if (raw->error() != QNetworkReply::NoError && status >= 200 && status <= 299)
        throw StateError(QStringLiteral("telemetry_network_error: ") + raw->errorString());
    // Compared whole and without regard to case, so a value with parameters after the type is
    // refused. This also holds for error statuses, whose body must still decode as a refusal.
    if (raw->rawHeader(QByteArrayLiteral("content-type")).toLower() != kProtobufType)
        throw TelemetryTransportException(QStringLiteral("invalid_content_type"));

    commonpb::SubmitTelemetryBatchResponse response;
    if (!decodeValidated(exchange->body, response))
        throw FormatError(QStringLiteral("telemetry_response_malformed"));
    checkResponse(request, response, status);
    co_return response;
}

RoutingTelemetryTransport::RoutingTelemetryTransport(QUrl endpoint)
    : m_endpoint(std::move(endpoint))
{
}

RoutingTelemetryTransport::~RoutingTelemetryTransport() = default;

QCoro::Task<commonpb::SubmitTelemetryBatchResponse> RoutingTelemetryTransport::submit(
    commonpb::SubmitTelemetryBatchRequest request)
{
    // If the constructor throws, m_http stays null and the next submission tries again.
    if (!m_http)
        m_http = std::make_unique<HttpTelemetryTransport>(m_endpoint);
    auto task = m_http->submit(std::move(request));
    co_return co_await task;
}
