#pragma once

#include "core/state/providers.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// What the shell reads of the accounts layer. This edition cannot reach the
// authentication service, so the status is an error once storage is ready
// and every derived value reads as signed out.

struct AuthStatus
{
    bool loggedIn = false;
    QString userId;
    QString nodeId;
    QString email;
    QString displayName;
    QString avatarUrl;
    int validCertificateCount = 0;
    int expiredCertificateCount = 0;
    std::optional<QDateTime> nearestCertificateExpiry;
    QString activeProfileId;
    QString profileRuntimeState;
    qint64 profileGeneration = 0;

    bool operator==(const AuthStatus &) const = default;
};

struct ProfileIdentityScope
{
    QString profileId;
    qint64 generation = 0;

    bool operator==(const ProfileIdentityScope &) const = default;
};

struct WorkspaceItem
{
    QString id;
    QString name;
    bool isPublic = false;
    bool isDefault = false;

    bool operator==(const WorkspaceItem &) const = default;
};

enum class AuthorizationRefreshPhase { idle, running };

// Asks the authentication service; fails in this edition.
QCoro::Task<AuthStatus> fetchAuthStatus();

extern const FutureProvider<AuthStatus> authStatusProvider;

inline const Provider<bool> isLoggedInProvider{[](Ref &ref) {
    const AsyncValue<AuthStatus> status = ref.watch(authStatusProvider);
    const AuthStatus *value = status.valueOrNull();
    return value && !status.hasError() && value->loggedIn;
}};

inline const Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider{
    [](Ref &ref) -> std::optional<ProfileIdentityScope> {
        const AsyncValue<AuthStatus> status = ref.watch(authStatusProvider);
        const AuthStatus *value = status.valueOrNull();
        if (!value || status.hasError() || status.isLoading() || !value->loggedIn)
            return std::nullopt;
        if (value->profileRuntimeState != QLatin1String("ready") || value->activeProfileId.trimmed().isEmpty()
            || value->profileGeneration <= 0)
            return std::nullopt;
        return ProfileIdentityScope{value->activeProfileId, value->profileGeneration};
    }};

// No identity scope can exist in this edition, so no space is active.
inline const Provider<QString> activeSpaceIdProvider{[](Ref &ref) {
    const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
    Q_UNUSED(scope);
    return QString();
}};

inline const Provider<QList<WorkspaceItem>> workspaceListProvider{[](Ref &) { return QList<WorkspaceItem>(); }};

class AuthorizationRefreshNotifier final : public Notifier<AuthorizationRefreshPhase>
{
public:
    AuthorizationRefreshPhase build() override { return AuthorizationRefreshPhase::idle; }
};

inline const NotifierProvider<AuthorizationRefreshNotifier> authorizationRefreshProvider;
