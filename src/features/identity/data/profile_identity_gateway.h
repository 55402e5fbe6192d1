#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/identity/domain/persona.h"
#include "features/identity/domain/profile_identity.h"

#include <QCoro/QCoroTask>

// The node agent's identity service as the application uses it.
class ProfileIdentityGateway
{
public:
    virtual ~ProfileIdentityGateway();

    virtual QCoro::Task<ActiveSpaceSnapshot> getActiveSpace(ProfileIdentityScope scope) = 0;
    virtual QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(qint64 expectedRevision, QString requestId,
                                                            ProfileIdentityScope scope, QString spaceId) = 0;

    virtual QCoro::Task<PersonaSnapshot> getPersona(ProfileIdentityScope scope) = 0;
    // Throws IdentityFailure(invalidArgument) for a draft that is invalid
    // once normalised.
    virtual QCoro::Task<PersonaSnapshot> updatePersona(PersonaDraft draft, qint64 expectedRevision, QString requestId,
                                                       ProfileIdentityScope scope) = 0;
    // Snapshots after the revision already held; may throw before it exists.
    virtual Stream<PersonaSnapshot> watchPersona(ProfileIdentityScope scope, qint64 heldRevision) = 0;
};

// Takes the node-agent channel first; in this edition that throws the
// unavailable-service error, which reaches the caller unchanged. It writes
// no log line of its own.
class ProfileIdentityGrpcGateway final : public ProfileIdentityGateway, public BaseGrpcService
{
public:
    ProfileIdentityGrpcGateway();

    QCoro::Task<ActiveSpaceSnapshot> getActiveSpace(ProfileIdentityScope scope) override;
    QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(qint64 expectedRevision, QString requestId,
                                                    ProfileIdentityScope scope, QString spaceId) override;
    QCoro::Task<PersonaSnapshot> getPersona(ProfileIdentityScope scope) override;
    QCoro::Task<PersonaSnapshot> updatePersona(PersonaDraft draft, qint64 expectedRevision, QString requestId,
                                               ProfileIdentityScope scope) override;
    Stream<PersonaSnapshot> watchPersona(ProfileIdentityScope scope, qint64 heldRevision) override;

private:
    // Throws: the channel's own error in this edition.
    [[noreturn]] void takeChannel() const;
};
