#pragma once

#include "core/state/providers.h"
#include "features/auth/domain/models/auth_models.h"
#include "features/identity/domain/profile_identity.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>

#include <cstdint>
#include <functional>
#include <optional>

enum class AuthorizationRefreshPhase { idle, running };

using AuthorizationRefreshCall = std::function<QCoro::Task<SyncCertsResult>()>;

// The seam through which a refresh reaches the service.
extern const Provider<AuthorizationRefreshCall> authorizationRefreshCallProvider;

// One certificate refresh at a time for the current identity scope; a scope
// change or a disposal makes a running refresh report nothing.
class AuthorizationRefreshController final : public Notifier<AuthorizationRefreshPhase>
{
public:
    AuthorizationRefreshPhase build() override;
    // None while another runs, without a scope, or when the refresh is no
    // longer current at its end; a failure gives an unsuccessful result.
    QCoro::Task<std::optional<SyncCertsResult>> refresh();

private:
    bool isCurrent(std::uint64_t generation, const ProfileIdentityScope &scope);

    std::uint64_t m_generation = 0;
};

extern const NotifierProvider<AuthorizationRefreshController> authorizationRefreshProvider;

// Runs a refresh for a page and reports it through the application feedback;
// a successful one reloads the authentication status. Nothing is reported
// once the page has gone or the scope changed.
QCoro::Task<> refreshAuthorization(QPointer<QObject> page, ProviderContainer &container);
