#pragma once

#include "core/connection/base_grpc_service.h"

#include "tessaramundelion/facade/support/support.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace supportpb = tessaramundelion::facade::support;

// One feedback as the user sent it; the texts are trimmed by the caller and
// the request id is a new random UUID for each submission.
struct AppFeedbackSubmission
{
    supportpb::AppFeedbackCategory category = supportpb::APP_FEEDBACK_CATEGORY_BUG;
    QString subject;
    QString content;
    QString contactEmail;
    bool includeDiagnostics = false;
    bool includeSearchQualityDiagnostics = false;
    std::optional<supportpb::DiagnosticOperationReference> operation;
    QString requestId;
};

// The support cases of the node agent's support facade: what the support
// page, the file report dialog and the completed downloads tab talk to.
class SupportRepository
{
public:
    virtual ~SupportRepository();

    virtual QCoro::Task<supportpb::ListSupportCasesResponse> listCases(supportpb::SupportCaseDeliveryRole role,
                                                                       QString pageToken) = 0;
    virtual QCoro::Task<supportpb::GetSupportCaseResponse> getCase(QString caseId,
                                                                   supportpb::SupportCaseDeliveryRole role) = 0;
    virtual QCoro::Task<> acknowledge(QString caseId, supportpb::SupportCaseDeliveryRole role, qint64 revision) = 0;
    virtual QCoro::Task<supportpb::SupportCase> submitFeedback(AppFeedbackSubmission submission) = 0;
    virtual QCoro::Task<supportpb::SupportCase> submitFileReport(QString transferId, QString providerPeerId,
                                                                 supportpb::FileReportReason reason, QString details,
                                                                 QString requestId) = 0;
    virtual QCoro::Task<supportpb::SupportCase> submitLANFileReport(
        tessaramundelion::facade::lan_share::LANDeliveryReceipt receipt, supportpb::FileReportReason reason,
        QString details, QString requestId) = 0;
};

// The facade's calls, one coroutine each; a failed call throws
// GrpcTransportError. The base forms take the node-agent channel, which
// throws this edition's unavailable-service error before anything is sent.
class SupportTransport
{
public:
    virtual ~SupportTransport();

    virtual QCoro::Task<supportpb::ListSupportCasesResponse> listCases(supportpb::ListSupportCasesRequest request);
    virtual QCoro::Task<supportpb::GetSupportCaseResponse> getCase(supportpb::GetSupportCaseRequest request);
    virtual QCoro::Task<supportpb::AcknowledgeSupportCaseResponse> acknowledge(
        supportpb::AcknowledgeSupportCaseRequest request);
    virtual QCoro::Task<supportpb::SubmitAppFeedbackResponse> submitFeedback(
        supportpb::SubmitAppFeedbackRequest request);
    virtual QCoro::Task<supportpb::SubmitFileReportResponse> submitFileReport(
        supportpb::SubmitFileReportRequest request);
    virtual QCoro::Task<supportpb::SubmitFileReportResponse> submitLANFileReport(
        supportpb::SubmitLANFileReportRequest request);
};

// The one repository. A response carrying an error record throws its common
// public failure; a transport error throws the mapped public failure; any
// other error (this edition's channel state error among them) passes as it is.
class GrpcSupportRepository final : public BaseGrpcService, public SupportRepository
{
public:
    explicit GrpcSupportRepository(std::shared_ptr<SupportTransport> transport);

    static GrpcSupportRepository &instance();

    QCoro::Task<supportpb::ListSupportCasesResponse> listCases(supportpb::SupportCaseDeliveryRole role,
                                                               QString pageToken) override;
    QCoro::Task<supportpb::GetSupportCaseResponse> getCase(QString caseId,
                                                           supportpb::SupportCaseDeliveryRole role) override;
    QCoro::Task<> acknowledge(QString caseId, supportpb::SupportCaseDeliveryRole role, qint64 revision) override;
    QCoro::Task<supportpb::SupportCase> submitFeedback(AppFeedbackSubmission submission) override;
    QCoro::Task<supportpb::SupportCase> submitFileReport(QString transferId, QString providerPeerId,
                                                         supportpb::FileReportReason reason, QString details,
                                                         QString requestId) override;
    QCoro::Task<supportpb::SupportCase> submitLANFileReport(
        tessaramundelion::facade::lan_share::LANDeliveryReceipt receipt, supportpb::FileReportReason reason,
        QString details, QString requestId) override;

private:
    template <typename Response>
    QCoro::Task<Response> call(QCoro::Task<Response> pending) const;
    template <typename Response>
    supportpb::SupportCase createdCase(const Response &response) const;

    std::shared_ptr<SupportTransport> m_transport;
};

// Every case of one role, page after page. Paging ends when the agent says
// no more follow, names an empty or an already seen token, or after
// kMaxSupportCasePages pages, so no agent can keep a load going for ever.
inline constexpr int kMaxSupportCasePages = 100;
QCoro::Task<QList<supportpb::SupportCase>> listAllSupportCases(SupportRepository *repository,
                                                               supportpb::SupportCaseDeliveryRole role);
