/*
 * Decides whether an error blocks a whole page, and if so gives the reason with a message to show.
 * Public failures and gRPC transport errors are judged by their kind; the text of other errors is
 * searched for known markers. An error that matches nothing gives an empty optional.
 */
#include "core/widgets/access/access_block.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"

#include <QtCore/QStringList>

namespace {

// Works for an enum that has authentication and connection values; its other kinds do not block
// the page.
template <typename Kind>
std::optional<AccessBlockReason> reasonOfKind(Kind kind)
{
    if (kind == Kind::authentication)
        return AccessBlockReason::unauthenticated;
    if (kind == Kind::connection)
        return AccessBlockReason::nodeAgentUnavailable;
    return std::nullopt;
}

// Passes an empty reason through as no block, so the result of reasonOfKind can be handed in
// unchecked.
std::optional<AccessBlock> blockOf(std::optional<AccessBlockReason> reason, const QString &spaceId,
                                   const QString &message)
{
    if (!reason)
        return std::nullopt;
    return AccessBlock{*reason, spaceId, QString(), message, QString()};
}

} // namespace

QString AccessBlock::normalizedErrorText(const QString &text)
{
    // The inner call runs first, so "Bad state: Exception: x" loses only its first label and
    // becomes "Exception: x".
    return withoutLeadingLabel(withoutLeadingLabel(text, u"Exception:"), u"Bad state:").trimmed();
}

std::optional<AccessBlock> AccessBlock::fromText(const QString &text, const QString &spaceId)
{
    const QString normalized = normalizedErrorText(text);
    auto containsAny = [&normalized](const QStringList &markers) {
        for (const QString &m : markers)
            if (normalized.contains(m, Qt::CaseSensitive))
                return true;
        return false;
    };
    // Login markers are tested before connection ones, so "UNAUTHENTICATED: Connection refused"
    // counts as unauthenticated. A marker matches anywhere in the text, with exact case.
    if (containsAny({QStringLiteral("UNAUTHENTICATED"), QStringLiteral("UNAUTHORIZED"),
                     QStringLiteral("AUTHENTICATION_FAILED"), QStringLiteral("未登录"), QStringLiteral("请先登录")}))
        return AccessBlock{AccessBlockReason::unauthenticated, spaceId, QString(), normalized, QString()};
    if (containsAny({QStringLiteral("UNAVAILABLE"), QStringLiteral("SERVICE_UNAVAILABLE"),
                     QStringLiteral("CONNECTION_FAILED"), QStringLiteral("服务不可用"),
                     QStringLiteral("Connection refused"), QStringLiteral("SocketException")}))
        return AccessBlock{AccessBlockReason::nodeAgentUnavailable, spaceId, QString(), normalized, QString()};
    return std::nullopt;
}

std::optional<AccessBlock> AccessBlock::fromError(const std::exception_ptr &error, const QString &,
                                                  const QString &spaceId)
{
    if (!error)
        return std::nullopt;
    try {
        // Rethrowing gives access to the type behind the pointer; the typed handlers come before
        // the catch-all, which falls back to the text.
        std::rethrow_exception(error);
    } catch (const CommonPublicFailure &failure) {
        // The space named by the failure itself wins over the caller's.
        const QString space = failure.fields().spaceId.isEmpty() ? spaceId : failure.fields().spaceId;
        return blockOf(reasonOfKind(failure.kind()), space, failure.safeFallbackMessage());
    } catch (const GrpcTransportError &transport) {
        // Converted first, so transport errors are judged by the same kinds as gRPC public
        // failures.
        const GrpcPublicFailure &failure = grpcPublicFailureFromError(transport);
        return blockOf(reasonOfKind(failure.kind()), spaceId, failure.safeFallbackMessage());
    } catch (const GrpcPublicFailure &failure) {
        // Classified by kind like a common failure: its fixed text holds no marker.
        return blockOf(reasonOfKind(failure.kind()), spaceId, failure.safeFallbackMessage());
    } catch (...) {
        return fromText(exceptionTextForm(error), spaceId);
    }
    return fromText(exceptionTextForm(error), spaceId);
}

std::optional<AccessBlock> AccessBlock::fromCommonError(const tessaramundelion::client::common::Error &error,
                                                        const QString &spaceId)
{
    // Goes through fromError so that a received error is judged just like a thrown one.
    return fromError(std::make_exception_ptr(commonPublicFailureFromError(&error)), QString(), spaceId);
}
