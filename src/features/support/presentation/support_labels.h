#pragma once

#include "tessaramundelion/facade/support/support.pb.h"

#include <QtCore/QString>

class ProviderContainer;

// Display texts of the support enumerations, in the container's language;
// values outside the named ones read as "unknown" or "other".
QString supportStatusLabel(ProviderContainer *container, tessaramundelion::facade::support::SupportCaseStatus status);
QString supportCategoryLabel(ProviderContainer *container,
                             tessaramundelion::facade::support::AppFeedbackCategory category);
QString supportDiagnosticOperationLabel(ProviderContainer *container,
                                        tessaramundelion::facade::support::DiagnosticOperationKind kind);
QString fileReportReasonLabel(ProviderContainer *container, tessaramundelion::facade::support::FileReportReason reason);

// "label: value", or "label: —" when the value is blank.
QString supportIdentityText(const QString &label, const QString &value);
