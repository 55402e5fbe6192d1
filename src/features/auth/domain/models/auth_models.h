#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class AuthCaptchaPurpose { login, registration };
enum class ProfileRuntimeState { unspecified, ready, switching, loggedOut };
enum class LogoutMode { signOut, switchAccount };
enum class RealNameVerificationStatus { notVerified, pending, verified, rejected };
// The user menu picks its label by this order.
enum class OsTrustStatusKind {
    unspecified,
    appOnly,
    notInstalled,
    installed,
    failed,
    unsupported,
    staleFingerprint,
    invalidSpace
};

// Who is signed in on the node agent.
struct AuthStatus
{
    bool loggedIn = false;
    QString userId;
    QString nodeId;
    QString email;
    QString displayName;
    QString avatarUrl;
    int validCertCount = 0;
    int expiredCertCount = 0;
    std::optional<QDateTime> nearestExpiry;
    // Kept exactly as received: the identity scope is built from it.
    QString activeProfileId;
    ProfileRuntimeState profileRuntimeState = ProfileRuntimeState::unspecified;
    qint64 profileGeneration = 0;

    // Fewer than 7 whole days (truncated) until the nearest expiry; a past
    // expiry counts too.
    bool certExpiringSoon(const QDateTime &now) const;

    static AuthStatus loggedOut() { return {}; }

    bool operator==(const AuthStatus &) const = default;
};

struct LoginResult
{
    bool success = false;
    QString message;
    QList<QString> failedSpaceIds;

    bool operator==(const LoginResult &) const = default;
};

// The plain outcome of most account operations; message is the node agent's
// text, shown unchanged.
struct SimpleResult
{
    bool success = false;
    QString message;

    bool operator==(const SimpleResult &) const = default;
};

struct RegisterResult : SimpleResult
{
};
struct VerificationMailResult : SimpleResult
{
};
struct PasswordResetResult : SimpleResult
{
};
struct ChangePasswordResult : SimpleResult
{
};
struct DeleteAccountResult : SimpleResult
{
};
struct VerifyRealNameResult : SimpleResult
{
};

// What a completed password reset hands back to the login form: the address
// used (trimmed) and the service's message, which may be empty.
struct CompletedPasswordReset
{
    QString email;
    QString message;

    bool operator==(const CompletedPasswordReset &) const = default;
};

struct AuthCaptcha
{
    QString id;
    QByteArray image;

    bool operator==(const AuthCaptcha &) const = default;
};

struct UserProfile
{
    QString displayName;
    QString email;

    bool operator==(const UserProfile &) const = default;
};

struct RealNameStatusResult
{
    bool success = false;
    RealNameVerificationStatus status = RealNameVerificationStatus::notVerified;
    QString realName;
    QString idCardNumber;
    QString verifiedAt;
    QString rejectReason;

    static RealNameStatusResult notVerified() { return {}; }

    bool operator==(const RealNameStatusResult &) const = default;
};

struct LocalProfileSummary
{
    QString profileId;
    QString email;
    QString displayName;
    bool isCurrent = false;

    bool operator==(const LocalProfileSummary &) const = default;
};

struct ListProfilesResult
{
    QList<LocalProfileSummary> profiles;

    bool operator==(const ListProfilesResult &) const = default;
};

struct SyncCertsResult
{
    bool success = false;
    QList<QString> failedSpaceIds;
    QString message;

    bool operator==(const SyncCertsResult &) const = default;
};

struct OsTrustStatusInfo
{
    bool success = false;
    QString spaceId;
    OsTrustStatusKind kind = OsTrustStatusKind::unspecified;
    QString message;

    bool operator==(const OsTrustStatusInfo &) const = default;
};
