#pragma once

#include "core/services/system_info.h"
#include "core/state/providers.h"
#include "features/identity/data/profile_identity_gateway.h"
#include "features/identity/domain/profile_identity.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>

#include <cstdint>
#include <optional>

// The signed-in, ready profile with a positive generation; none while the
// status loads or after it failed.
extern const Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider;

extern const Provider<ProfileIdentityGateway *> profileIdentityGatewayProvider;

// The active space of one scope. Loads start from the event loop, never
// inside the build; the last load started wins; results that arrive after a
// scope change or disposal are dropped.
class ProfileSpaceController final : public Notifier<ProfileSpaceState>
{
public:
    explicit ProfileSpaceController(ProfileIdentityScope scope);

    ProfileSpaceState build() override;
    QCoro::Task<> reload();
    // Throws IdentityFailure(profileUnavailable) without a loaded snapshot,
    // outside the current scope or during another change, and
    // IdentityFailure(profileGenerationMismatch) when the scope changed meanwhile.
    QCoro::Task<ActiveSpaceSnapshot> setSpace(QString spaceId);

    const ProfileIdentityScope &scope() const { return m_scope; }

private:
    bool isCurrent();

    ProfileIdentityScope m_scope;
    std::uint64_t m_loadSequence = 0;
};

extern const NotifierProviderFamily<ProfileSpaceController, ProfileIdentityScope> profileSpaceProvider;

// The active space id, or "" without a scope or snapshot.
extern const Provider<QString> activeSpaceIdProvider;
// The snapshot's revision when it belongs to the current scope, else 0.
extern const Provider<qint64> activeSpaceRevisionProvider;
// The workspaces the system information lists for the current, ready profile.
extern const Provider<QList<WorkspaceItem>> workspaceListProvider;
