/*
 * Implements the identity gateway on top of the node-agent channel. Each operation goes through
 * takeChannel(), which never returns normally, so callers receive an exception and no snapshot.
 * The four task methods are coroutines and deliver it when the task is awaited, whereas
 * watchPersona() throws straight from the call.
 */
#include "features/identity/data/profile_identity_gateway.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "features/identity/data/persona_wire.h"

ProfileIdentityGateway::~ProfileIdentityGateway() = default;

ProfileIdentityGrpcGateway::ProfileIdentityGrpcGateway()
    : BaseGrpcService(QStringLiteral("ProfileIdentityGrpcGateway"))
{
}

// The identity service's messages are not part of this edition: no call can
// be made once the channel exists, so taking it is the whole operation.
void ProfileIdentityGrpcGateway::takeChannel() const
{
    // A transport error is converted by handleGrpcError() before it is thrown; other exceptions
    // pass through as they are.
    try {
        const auto channel = nodeAgentChannel();
        Q_UNUSED(channel);
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    // Reached when a channel was obtained. Throwing here as well keeps the [[noreturn]] promise on
    // which watchPersona() relies.
    throw StateError(kNodeAgentUnavailableText);
}

QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::getActiveSpace(ProfileIdentityScope scope)
{
    Q_UNUSED(scope);
    takeChannel();
    // Never reached, but the co_return makes this function a coroutine, so the exception is stored
    // in the task. The other task methods end the same way.
    co_return ActiveSpaceSnapshot(ProfileIdentityScope({}, 0), {}, 0);
}

QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::setActiveSpace(qint64 expectedRevision, QString requestId,
                                                                            ProfileIdentityScope scope, QString spaceId)
{
    Q_UNUSED(expectedRevision);
    Q_UNUSED(requestId);
    Q_UNUSED(scope);
    Q_UNUSED(spaceId);
    takeChannel();
    co_return ActiveSpaceSnapshot(ProfileIdentityScope({}, 0), {}, 0);
}

QCoro::Task<PersonaSnapshot> ProfileIdentityGrpcGateway::getPersona(ProfileIdentityScope scope)
{
    Q_UNUSED(scope);
    takeChannel();
    co_return PersonaSnapshot{ProfileIdentityScope({}, 0), {}, 0, {}, {}};
}

QCoro::Task<PersonaSnapshot> ProfileIdentityGrpcGateway::updatePersona(PersonaDraft draft, qint64 expectedRevision,
                                                                       QString requestId, ProfileIdentityScope scope)
{
    // Normalising comes first, so surrounding blanks do not count as errors. A name of only blanks
    // becomes empty and fails as "assistant_name".
    const PersonaDraft normalized = draft.normalized();
    // Checked before the channel is taken, so an invalid draft is reported as invalidArgument even
    // when the service is unavailable; the detail carries the field's key.
    if (const auto field = normalized.validate())
        throw IdentityFailure(IdentityFailureReason::invalidArgument, *field);
    const auto request = personaUpdateRequest(normalized, expectedRevision, requestId, scope);
    Q_UNUSED(request);
    takeChannel();
    co_return PersonaSnapshot{ProfileIdentityScope({}, 0), {}, 0, {}, {}};
}

// Needs no return statement, because takeChannel() does not come back.
Stream<PersonaSnapshot> ProfileIdentityGrpcGateway::watchPersona(ProfileIdentityScope scope, qint64 heldRevision)
{
    Q_UNUSED(scope);
    Q_UNUSED(heldRevision);
    takeChannel();
}
