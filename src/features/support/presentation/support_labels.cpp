/*
 * Maps support enum values to translation keys and looks these up through the container.
 */
#include "features/support/presentation/support_labels.h"

#include "core/i18n/language_providers.h"

#include <array>

namespace supportpb = tessaramundelion::facade::support;

namespace {

// Value 1 picks the first name and N the last; anything else takes `otherwise`. With the six
// status names, 3 gives "support.status.investigating", while 0 and 7 give
// "support.status.unknown".
template <std::size_t N>
QString indexed(ProviderContainer *container, const char *prefix, const std::array<const char *, N> &names, int value,
                const char *otherwise)
{
    const char *name = value >= 1 && value <= int(N) ? names[std::size_t(value - 1)] : otherwise;
    return i18n::tr(container, QLatin1String(prefix) + QLatin1String(name));
}

} // namespace

QString supportStatusLabel(ProviderContainer *container, supportpb::SupportCaseStatus status)
{
    // The order must follow the enum numbers from 1, since a name inserted in the middle would
    // shift the label of each later value.
    static constexpr std::array<const char *, 6> names{"submitted",    "triaged",   "investigating",
                                                       "action_taken", "dismissed", "closed"};
    return indexed(container, "support.status.", names, status, "unknown");
}

QString supportCategoryLabel(ProviderContainer *container, supportpb::AppFeedbackCategory category)
{
    // "other" has no place in this array; it is reached through the fallback.
    static constexpr std::array<const char *, 4> names{"suggestion", "bug", "performance", "accessibility"};
    return indexed(container, "support.category.", names, category, "other");
}

QString supportDiagnosticOperationLabel(ProviderContainer *container, supportpb::DiagnosticOperationKind kind)
{
    switch (kind) {
    case supportpb::DIAGNOSTIC_OPERATION_KIND_KNOWLEDGE_IMPORT:
        return i18n::tr(container, QStringLiteral("support.submit.operation_kb_import"));
    case supportpb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK:
        return i18n::tr(container, QStringLiteral("support.submit.operation_model_task"));
    // This also covers the unspecified kind, which the feedback form offers as its first choice.
    default:
        return i18n::tr(container, QStringLiteral("support.submit.operation_none"));
    }
}

QString fileReportReasonLabel(ProviderContainer *container, supportpb::FileReportReason reason)
{
    static constexpr std::array<const char *, 6> names{"malware", "illegal", "copyright",
                                                       "privacy", "fraud",   "misleading"};
    return indexed(container, "support.report.reason.", names, reason, "other");
}

QString supportIdentityText(const QString &label, const QString &value)
{
    // Trimming only decides whether the value is blank; a value with text is shown with its own
    // spaces.
    return label + QStringLiteral(": ") + (value.trimmed().isEmpty() ? QStringLiteral("—") : value);
}
