/*
 * Fills support requests and reads one answer field, turning blank text into an absent value so
 * that callers need not test for blanks.
 */
#include "protocol/support/support_requests.h"

namespace supportpb = tessaramundelion::facade::support;

supportpb::ListSupportCasesRequest supportCasesRequest(const QString &pageToken,
                                                       supportpb::SupportCaseDeliveryRole role)
{
    supportpb::ListSupportCasesRequest request;
    request.set_page_size(100);
    request.set_page_token(pageToken.toStdString());
    request.set_delivery_role(role);
    return request;
}

std::optional<supportpb::DiagnosticOperationReference> diagnosticOperationReference(
    supportpb::DiagnosticOperationKind kind, const QString &operationId)
{
    // Trimmed before the test, so an id of spaces counts as none and spaces around a real id are
    // not sent.
    const QString id = operationId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    supportpb::DiagnosticOperationReference reference;
    reference.set_kind(kind);
    reference.set_operation_id(id.toStdString());
    return reference;
}

std::optional<QString> caseResolution(const supportpb::GetSupportCaseResponse &response)
{
    const QString resolution = QString::fromStdString(response.resolution());
    // Trimming serves the test only; the text is returned with its own spacing.
    if (resolution.trimmed().isEmpty())
        return std::nullopt;
    return resolution;
}
