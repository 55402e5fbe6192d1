#pragma once

#include "tessaramundelion/facade/support/support.pb.h"

#include <QtCore/QString>

#include <optional>

// One page of support cases (100 a page) in the given role.
tessaramundelion::facade::support::ListSupportCasesRequest supportCasesRequest(
    const QString &pageToken, tessaramundelion::facade::support::SupportCaseDeliveryRole role);

// The operation a feedback refers to; nothing when the user entered no operation id.
std::optional<tessaramundelion::facade::support::DiagnosticOperationReference> diagnosticOperationReference(
    tessaramundelion::facade::support::DiagnosticOperationKind kind, const QString &operationId);

// The resolution of a case, shown only when it is not blank.
std::optional<QString> caseResolution(const tessaramundelion::facade::support::GetSupportCaseResponse &response);
