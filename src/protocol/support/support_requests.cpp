#include "protocol/support/support_requests.h"

using namespace tessaramundelion::facade::support;

ListSupportCasesRequest supportCasesRequest(const QString &pageToken, SupportCaseDeliveryRole role)
{
    ListSupportCasesRequest request;
    request.set_page_size(100);
    request.set_page_token(pageToken.toStdString());
    request.set_delivery_role(role);
    return request;
}

std::optional<DiagnosticOperationReference> diagnosticOperationReference(
    DiagnosticOperationKind kind, const QString &operationId)
{
    const QString id = operationId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    DiagnosticOperationReference reference;
    reference.set_kind(kind);
    reference.set_operation_id(id.toStdString());
    return reference;
}

std::optional<QString> caseResolution(const GetSupportCaseResponse &response)
{
    const QString resolution = QString::fromStdString(response.resolution());
    if (resolution.trimmed().isEmpty())
        return std::nullopt;
    return resolution;
}
