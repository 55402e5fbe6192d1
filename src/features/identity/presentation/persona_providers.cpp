/*
 * Loads a persona snapshot, follows later revisions through a stream and writes edited drafts
 * back, publishing each step as a PersonaState. The load counter ties the asynchronous parts
 * together: a reload takes the next number and its watch callbacks carry it, so results of a
 * superseded load are ignored. Both coroutines ask again after their await whether the scope is
 * still current before they publish anything. Saving needs a held snapshot, because its revision
 * goes out with the update.
 */
#include "features/identity/presentation/persona_providers.h"

#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "protocol/wire/request_ids.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

PersonaController::PersonaController(ProfileIdentityScope scope)
    : m_scope(std::move(scope))
{
}

PersonaState PersonaController::build()
{
    // Raising the counter also voids a first load that is still queued, since the timer compares
    // it with atBuild.
    ref().onDispose([this] {
        ++m_loadSequence;
        m_watch.cancel();
    });
    // A result landing inside the build would be overwritten by its return
    // value, so the first load starts from the event loop.
    const std::uint64_t atBuild = m_loadSequence;
    std::weak_ptr<NotifierBase> weak = retain();
    auto start = [weak, atBuild] {
        auto self = std::static_pointer_cast<PersonaController>(weak.lock());
        // With atBuild 0, a reload() called before the timer fires has raised the counter to 1,
        // and the queued load is skipped.
        if (self && self->m_loadSequence == atBuild)
            fireAndForget(self->reload());
    };
    if (auto *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(start));
    return PersonaState{};
}

bool PersonaController::isCurrent()
{
    // mounted() is tested first so that ref() is not read after disposal. An absent scope compares
    // unequal to m_scope, so signing out ends currency too.
    return mounted() && ref().read(profileIdentityScopeProvider) == m_scope;
}

QCoro::Task<> PersonaController::reload()
{
    // Keeps the controller alive while the coroutine is suspended.
    auto self = retain();
    // Raised before the scope check, so even a call that returns early invalidates older loads.
    const std::uint64_t load = ++m_loadSequence;
    m_watch.cancel();
    m_watch = StreamSubscription();
    if (!isCurrent())
        co_return;
    setState(PersonaState{});
    std::exception_ptr failure;
    try {
        ProfileIdentityGateway *gateway = ref().read(profileIdentityGatewayProvider);
        auto step = gateway->getPersona(m_scope);
        const PersonaSnapshot snapshot = co_await step;
        if (!isLatest(load))
            co_return;
        setState(PersonaState{PersonaPhase::ready, snapshot, nullptr});
        Stream<PersonaSnapshot> stream = gateway->watchPersona(m_scope, snapshot.revision);
        // The subscription is a member, cancelled on disposal and by the next
        // load, so the callbacks never outlive the controller.
        m_watch = stream.subscribe([this, load](const PersonaSnapshot &next) { acceptWatch(next, load); },
                                   [this, load](std::exception_ptr error) {
                                       // A watch error keeps the last snapshot, so the page can go
                                       // on showing its form.
                                       if (isLatest(load))
                                           setState(PersonaState{PersonaPhase::failed, state().snapshot, error});
                                   });
    } catch (...) {
        // Covers opening the watch as well as the fetch; either way the failed state carries no
        // snapshot.
        failure = std::current_exception();
    }
    if (failure && isLatest(load))
        setState(PersonaState{PersonaPhase::failed, std::nullopt, failure});
}

void PersonaController::acceptWatch(const PersonaSnapshot &snapshot, std::uint64_t load)
{
    if (!isLatest(load))
        return;
    // With revision 7 held, 6 is dropped, 8 replaces it, and an identical 7 changes nothing.
    const std::optional<PersonaSnapshot> held = state().snapshot;
    if (held && snapshot.revision < held->revision)
        return;
    if (!held || snapshot.revision != held->revision) {
        setState(PersonaState{PersonaPhase::ready, snapshot, nullptr});
        return;
    }
    if (snapshot == *held)
        return;
    // The same revision with other content: the node agent contradicts itself.
    setState(PersonaState{PersonaPhase::failed, held,
                          std::make_exception_ptr(IdentityFailure(IdentityFailureReason::protocolViolation))});
}

QCoro::Task<bool> PersonaController::save(PersonaDraft draft)
{
    auto self = retain();
    // validate() returns a value only for an invalid draft.
    if (!isCurrent() || !state().snapshot || draft.validate())
        co_return false;
    const PersonaSnapshot held = *state().snapshot;
    setState(PersonaState{PersonaPhase::saving, held, nullptr});
    std::optional<PersonaSnapshot> stored;
    std::exception_ptr failure;
    try {
        ProfileIdentityGateway *gateway = ref().read(profileIdentityGatewayProvider);
        auto step = gateway->updatePersona(std::move(draft), held.revision, newRequestId(), m_scope);
        stored.emplace(co_await step);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent())
        co_return false;
    if (!failure) {
        setState(PersonaState{PersonaPhase::ready, stored, nullptr});
        co_return true;
    }
    std::optional<PersonaSnapshot> kept = held;
    PersonaPhase phase = PersonaPhase::failed;
    if (const auto *identity = exceptionAs<IdentityFailure>(failure)) {
        // A snapshot of another profile generation is no use as a base for further saves, so it is
        // dropped. A revision conflict keeps it and gets its own phase.
        if (identity->reason() == IdentityFailureReason::profileGenerationMismatch)
            kept.reset();
        else if (identity->reason() == IdentityFailureReason::revisionConflict)
            phase = PersonaPhase::conflict;
    }
    setState(PersonaState{phase, kept, failure});
    co_return false;
}

const NotifierProviderFamily<PersonaController, ProfileIdentityScope> personaProvider{{.autoDispose = true}};
