#pragma once

#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/identity/domain/persona.h"
#include "features/identity/domain/profile_identity.h"

#include <QCoro/QCoroTask>

#include <cstdint>

// Loads, watches and saves the persona of one identity scope. It is current
// while the identity scope still equals its own and it is not disposed;
// every result that arrives otherwise, or for an older load, is dropped.
class PersonaController final : public Notifier<PersonaState>
{
public:
    explicit PersonaController(ProfileIdentityScope scope);

    PersonaState build() override;
    // Loads again and restarts the watch.
    QCoro::Task<> reload();
    // True when the node agent stored the draft.
    QCoro::Task<bool> save(PersonaDraft draft);

    const ProfileIdentityScope &scope() const { return m_scope; }

private:
    bool isCurrent();
    bool isLatest(std::uint64_t load) { return isCurrent() && load == m_loadSequence; }
    void acceptWatch(const PersonaSnapshot &snapshot, std::uint64_t load);

    ProfileIdentityScope m_scope;
    std::uint64_t m_loadSequence = 0;
    StreamSubscription m_watch;
};

extern const NotifierProviderFamily<PersonaController, ProfileIdentityScope> personaProvider;
