/*
 * Gives identity failures their readable text and keeps the reason and detail for callers.
 */
#include "features/identity/domain/profile_identity.h"

// The names are spelled like the enumerators; a value outside the enum gives an empty one, and the
// failure text would read "IdentityFailure()".
QString identityFailureReasonName(IdentityFailureReason reason)
{
    switch (reason) {
    case IdentityFailureReason::invalidArgument:
        return QStringLiteral("invalidArgument");
    case IdentityFailureReason::profileGenerationMismatch:
        return QStringLiteral("profileGenerationMismatch");
    case IdentityFailureReason::profileUnavailable:
        return QStringLiteral("profileUnavailable");
    case IdentityFailureReason::protocolViolation:
        return QStringLiteral("protocolViolation");
    case IdentityFailureReason::revisionConflict:
        return QStringLiteral("revisionConflict");
    case IdentityFailureReason::spaceUnavailable:
        return QStringLiteral("spaceUnavailable");
    }
    return {};
}

// The detail stays out of the text: invalidArgument with detail "assistant_name" reads
// "IdentityFailure(invalidArgument)", and the field is available through detail() alone.
IdentityFailure::IdentityFailure(IdentityFailureReason reason, QString detail)
    : AppException(QStringLiteral("IdentityFailure(") + identityFailureReasonName(reason) + QLatin1Char(')'))
    , m_reason(reason)
    , m_detail(std::move(detail))
{
}
