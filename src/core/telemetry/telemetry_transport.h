#pragma once

#include "base/errors.h"

#include "tessaramundelion/common/common.pb.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

#include <memory>

class QNetworkAccessManager;

// A refused submission; code() is one of the fixed codes ("invalid_endpoint",
// "redirect_rejected", "response_too_large", ...), also the message.
class TelemetryTransportException : public AppException
{
public:
    explicit TelemetryTransportException(QString code);

    const QString &code() const noexcept { return message(); }
};

class TelemetryTransport
{
public:
    virtual ~TelemetryTransport();

    // The server's well-formed answer to one batch, or a failure.
    virtual QCoro::Task<tessaramundelion::common::SubmitTelemetryBatchResponse> submit(
        tessaramundelion::common::SubmitTelemetryBatchRequest request) = 0;
};

// Accepts "https" or loopback "http" on the path "/api/telemetry/events:batch"
// without user information, query or fragment; throws "invalid_endpoint".
void validateTelemetryEndpoint(const QUrl &endpoint);

// POSTs Protocol Buffers to the endpoint. Redirects are refused, the response
// body is capped and every answer is checked against the batch it answers.
class HttpTelemetryTransport final : public TelemetryTransport
{
public:
    static constexpr qsizetype maxRequestBytes = 262'144;
    static constexpr qsizetype maxResponseBytes = 65'536;

    // The endpoint this build was configured with; empty unless set at build time.
    static QUrl productionEndpoint();

    // Throws TelemetryTransportException "invalid_endpoint".
    explicit HttpTelemetryTransport(QUrl endpoint);
    ~HttpTelemetryTransport() override;
    Q_DISABLE_COPY_MOVE(HttpTelemetryTransport)

    const QUrl &endpoint() const noexcept { return m_endpoint; }

    QCoro::Task<tessaramundelion::common::SubmitTelemetryBatchResponse> submit(
        tessaramundelion::common::SubmitTelemetryBatchRequest request) override;

private:
    QUrl m_endpoint;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Forwards every submission to one HTTP transport, made on first use so that
// a bad endpoint fails the flush (and is logged there) instead of the start.
class RoutingTelemetryTransport final : public TelemetryTransport
{
public:
    explicit RoutingTelemetryTransport(QUrl endpoint);
    ~RoutingTelemetryTransport() override;
    Q_DISABLE_COPY_MOVE(RoutingTelemetryTransport)

    QCoro::Task<tessaramundelion::common::SubmitTelemetryBatchResponse> submit(
        tessaramundelion::common::SubmitTelemetryBatchRequest request) override;

private:
    QUrl m_endpoint;
    std::unique_ptr<HttpTelemetryTransport> m_http;
};
