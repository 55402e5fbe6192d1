/*
 * Turns Qt arguments into protobuf requests for the support facade and sends them through a
 * replaceable transport. The repository awaits each transport task in one helper that checks the
 * reply and maps failures, so callers get either a usable response or an exception. Submissions
 * then pass a second check that the created case is really in the reply. On top of this, a free
 * function joins the pages of the case list into one, working against the abstract repository and
 * not the gRPC one.
 */
#include "features/support/data/support_repository.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/support/support_requests.h"

#include <QtCore/QSet>

SupportRepository::~SupportRepository() = default;
SupportTransport::~SupportTransport() = default;

// The co_return makes this a coroutine, so an exception from nodeAgentChannel() is kept in the
// task and comes out where the task is awaited, inside the try block of call(), and not at the
// call itself. The forms below work the same way.
QCoro::Task<supportpb::ListSupportCasesResponse> SupportTransport::listCases(supportpb::ListSupportCasesRequest)
{
    nodeAgentChannel();
    co_return {};
}

QCoro::Task<supportpb::GetSupportCaseResponse> SupportTransport::getCase(supportpb::GetSupportCaseRequest)
{
    nodeAgentChannel();
    co_return {};
}

QCoro::Task<supportpb::AcknowledgeSupportCaseResponse> SupportTransport::acknowledge(
    supportpb::AcknowledgeSupportCaseRequest)
{
    nodeAgentChannel();
    co_return {};
}

QCoro::Task<supportpb::SubmitAppFeedbackResponse> SupportTransport::submitFeedback(supportpb::SubmitAppFeedbackRequest)
{
    nodeAgentChannel();
    co_return {};
}

QCoro::Task<supportpb::SubmitFileReportResponse> SupportTransport::submitFileReport(supportpb::SubmitFileReportRequest)
{
    nodeAgentChannel();
    co_return {};
}

QCoro::Task<supportpb::SubmitFileReportResponse> SupportTransport::submitLANFileReport(
    supportpb::SubmitLANFileReportRequest)
{
    nodeAgentChannel();
    co_return {};
}

// The transport must not be null: requests are made straight through it.
GrpcSupportRepository::GrpcSupportRepository(std::shared_ptr<SupportTransport> transport)
    : BaseGrpcService(QStringLiteral("GrpcSupportRepository"))
    , m_transport(std::move(transport))
{
}

// Built on the first call and shared from then on, with the base transport behind it.
GrpcSupportRepository &GrpcSupportRepository::instance()
{
    static GrpcSupportRepository repository(std::make_shared<SupportTransport>());
    return repository;
}

template <typename Response>
QCoro::Task<Response> GrpcSupportRepository::call(QCoro::Task<Response> pending) const
{
    try {
        Response response = co_await pending;
        // An RPC can succeed on the wire and still carry a failure in its reply, so this is
        // checked before the response is passed on.
        if (response.has_error())
            throw handleCommonError(&response.error());
        co_return response;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

template <typename Response>
supportpb::SupportCase GrpcSupportRepository::createdCase(const Response &response) const
{
    // A reply without the case it should have created is no success.
    if (!response.has_support_case())
        throw handleCommonError(nullptr);
    return response.support_case();
}

QCoro::Task<supportpb::ListSupportCasesResponse> GrpcSupportRepository::listCases(
    supportpb::SupportCaseDeliveryRole role, QString pageToken)
{
    auto response = co_await call(m_transport->listCases(supportCasesRequest(pageToken, role)));
    co_return response;
}

QCoro::Task<supportpb::GetSupportCaseResponse> GrpcSupportRepository::getCase(QString caseId,
                                                                              supportpb::SupportCaseDeliveryRole role)
{
    supportpb::GetSupportCaseRequest request;
    request.set_case_id(caseId.toStdString());
    request.set_delivery_role(role);
    auto response = co_await call(m_transport->getCase(std::move(request)));
    co_return response;
}

QCoro::Task<> GrpcSupportRepository::acknowledge(QString caseId, supportpb::SupportCaseDeliveryRole role,
                                                 qint64 revision)
{
    supportpb::AcknowledgeSupportCaseRequest request;
    request.set_case_id(caseId.toStdString());
    request.set_delivery_role(role);
    request.set_revision(revision);
    const auto response = co_await call(m_transport->acknowledge(std::move(request)));
    // A reply can lack an error record and still report no success; with no record to pass on, the
    // failure is built from nullptr.
    if (!response.success())
        throw handleCommonError(nullptr);
}

QCoro::Task<supportpb::SupportCase> GrpcSupportRepository::submitFeedback(AppFeedbackSubmission submission)
{
    supportpb::SubmitAppFeedbackRequest request;
    request.set_submission_id(submission.requestId.toStdString());
    request.set_category(submission.category);
    request.set_subject(submission.subject.toStdString());
    request.set_description(submission.content.toStdString());
    request.set_contact(submission.contactEmail.toStdString());
    request.set_include_diagnostics(submission.includeDiagnostics);
    request.set_include_search_quality_diagnostics(submission.includeSearchQualityDiagnostics);
    // Calling mutable_diagnostic_operation() marks the field as present even if nothing is written
    // to it, so it is called only when there is an operation to send.
    if (submission.operation)
        *request.mutable_diagnostic_operation() = *submission.operation;
    const auto response = co_await call(m_transport->submitFeedback(std::move(request)));
    co_return createdCase(response);
}

QCoro::Task<supportpb::SupportCase> GrpcSupportRepository::submitFileReport(QString transferId, QString providerPeerId,
                                                                            supportpb::FileReportReason reason,
                                                                            QString details, QString requestId)
{
    supportpb::SubmitFileReportRequest request;
    request.set_file_id(transferId.toStdString());
    request.set_provider_peer_id(providerPeerId.toStdString());
    request.set_reason(reason);
    request.set_description(details.toStdString());
    request.set_request_id(requestId.toStdString());
    const auto response = co_await call(m_transport->submitFileReport(std::move(request)));
    co_return createdCase(response);
}

QCoro::Task<supportpb::SupportCase> GrpcSupportRepository::submitLANFileReport(
    tessaramundelion::facade::lan_share::LANDeliveryReceipt receipt, supportpb::FileReportReason reason,
    QString details, QString requestId)
{
    supportpb::SubmitLANFileReportRequest request;
    // The ids are copied out of the receipt before it is moved into the request below; after the
    // move its payload may no longer hold them.
    request.set_delivery_id(receipt.payload().delivery_id());
    request.set_provider_peer_id(receipt.payload().provider_peer_id());
    request.set_reason(reason);
    request.set_description(details.toStdString());
    request.set_request_id(requestId.toStdString());
    *request.mutable_receipt() = std::move(receipt);
    const auto response = co_await call(m_transport->submitLANFileReport(std::move(request)));
    co_return createdCase(response);
}

// A failure on a later page throws out of the whole load, and the pages gathered so far are lost.
// Reaching the page limit is no failure: the cases read up to then are returned. The repository
// must outlive the task, which keeps only the pointer.
QCoro::Task<QList<supportpb::SupportCase>> listAllSupportCases(SupportRepository *repository,
                                                               supportpb::SupportCaseDeliveryRole role)
{
    QList<supportpb::SupportCase> cases;
    QSet<QString> seenTokens;
    QString token;
    for (int page = 0; page < kMaxSupportCasePages; ++page) {
        auto call = repository->listCases(role, token);
        const supportpb::ListSupportCasesResponse response = co_await std::move(call);
        // Added before the stop checks, so the cases of the last page are kept too.
        cases.append(QList<supportpb::SupportCase>(response.cases().begin(), response.cases().end()));
        token = QString::fromStdString(response.next_page_token()).trimmed();
        // If the replies have more to come and name "a", "b" and "a" again, the requests carry "",
        // "a" and "b"; the third reply ends the loop because "a" is already in the set.
        if (!response.has_more() || token.isEmpty() || seenTokens.contains(token))
            break;
        seenTokens.insert(token);
    }
    co_return cases;
}
