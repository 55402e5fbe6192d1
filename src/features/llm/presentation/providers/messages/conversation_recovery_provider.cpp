/*
 * Reloads the project list and then the message list for the authority found when a call starts. A
 * call either waits on the result of a recovery already listed for an equal authority, or lists
 * itself, runs the reload and settles that result for its waiters. The list of running recoveries
 * is created by the provider's build and shared by the calls made through the function it returns.
 */
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"

#include "core/async/async_result.h"
#include "core/state/provider_awaiters.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"

#include <QtCore/QList>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Whitespace at either end disqualifies an id: " a" is refused, not trimmed to "a".
bool isCanonical(const QString &text)
{
    return !text.isEmpty() && text.trimmed() == text;
}

std::optional<ConversationRecoveryAuthority> currentAuthority(ProviderContainer &container)
{
    const std::optional<ProfileIdentityScope> scope = container.read(profileIdentityScopeProvider);
    if (!scope || !isCanonical(scope->profileId) || scope->generation <= 0)
        return std::nullopt;
    const QString spaceId = container.read(activeSpaceIdProvider);
    const qint64 revision = container.read(activeSpaceRevisionProvider);
    if (!isCanonical(spaceId) || revision <= 0)
        return std::nullopt;
    return ConversationRecoveryAuthority{scope->generation, scope->profileId, spaceId, revision};
}

using InFlight = QList<std::pair<ConversationRecoveryAuthority, AsyncResult<void>>>;

QCoro::Task<> recover(ProviderContainer &container, ConversationRecoveryAuthority authority)
{
    // Compares all four fields afresh on each call, so a space revision that moves from 3 to 4
    // makes the recovery outdated although the space id is unchanged.
    auto isCurrent = [&container, authority] { return currentAuthority(container) == authority; };
    auto refresh = container.notifier(projectListProvider).refreshForAuthority(isCurrent);
    co_await refresh;
    // The profile or space may have changed during the wait; the message list is then left alone.
    if (!isCurrent())
        co_return;
    container.invalidate(messageListProvider);
    SettledValue<QList<ChatMessage>> reloaded(container, messageListProvider);
    co_await std::move(reloaded);
}

QCoro::Task<> runRecovery(ProviderContainer &container, std::shared_ptr<InFlight> inFlight)
{
    const std::optional<ConversationRecoveryAuthority> authority = currentAuthority(container);
    if (!authority)
        co_return;
    for (const auto &entry : std::as_const(*inFlight)) {
        if (entry.first == *authority) {
            // Copied before the wait, because the running call removes its entry from the list and
            // a reference into it would dangle.
            const AsyncResult<void> shared = entry.second;
            co_await shared;
            co_return;
        }
    }
    const AsyncResult<void> result;
    // Listed before the first wait, so a second call that arrives while this one is suspended
    // finds it.
    inFlight->append({*authority, result});
    std::exception_ptr failure;
    try {
        auto run = recover(container, *authority);
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    // Searched again by authority, since indexes may have shifted during the wait. Removal comes
    // before settling, so a waiter that resumes and calls again starts a new run.
    for (qsizetype i = 0; i < inFlight->size(); ++i) {
        if (inFlight->at(i).first == *authority) {
            inFlight->removeAt(i);
            break;
        }
    }
    AsyncResult<void> settle = result;
    if (failure) {
        settle.reject(failure);
        std::rethrow_exception(failure);
    }
    settle.resolve();
}

} // namespace

const Provider<ConversationRecovery> conversationRecoveryProvider{[](Ref &ref) -> ConversationRecovery {
    ProviderContainer *container = &ref.container();
    auto inFlight = std::make_shared<InFlight>();
    return [container, inFlight]() { return runRecovery(*container, inFlight); };
}};
