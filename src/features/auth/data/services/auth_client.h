/*
 * Puts a boundary between the auth service and its transport: an abstract set of asynchronous
 * calls, plus a factory that hands out an implementation. AuthGrpcService asks the factory for a
 * client in each operation and holds the shared pointer while it awaits the task. The status comes
 * in two parts, a public probe and a signed-in query, which loadSplitAuthStatus runs in that
 * order. Passwords cross this boundary as PasswordDigest by const reference, since that type
 * cannot be copied.
 */
#pragma once

#include "core/i18n/app_language.h"
#include "features/auth/domain/models/auth_models.h"
#include "features/auth/domain/models/password_digest.h"

#include "tessaramundelion/facade/auth/auth.pb.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The calls of the node agent's authentication service. A failed call throws
// GrpcTransportError; AuthGrpcService maps it. References passed in live until
// the returned task ends.
class AuthClient
{
public:
    using AuthStatusResponse = tessaramundelion::facade::auth::AuthStatusResponse;

    virtual ~AuthClient();

    // The public readiness probe (only its logged-in flag may be set) and the
    // signed-in status.
    virtual QCoro::Task<AuthStatusResponse> publicAuthReadiness() = 0;
    // Called only after the probe reported a login, so a reply without the logged-in flag is
    // treated as an error, not as a signed-out user.
    virtual QCoro::Task<AuthStatusResponse> authenticatedAuthStatus() = 0;

    virtual QCoro::Task<LoginResult> login(const QString &captchaAnswer, const QString &captchaId, const QString &email,
                                           const PasswordDigest &passwordDigest) = 0;
    virtual QCoro::Task<RegisterResult> registerAccount(const QString &captchaAnswer, const QString &captchaId,
                                                        const QString &displayName, const QString &email,
                                                        Language language, const PasswordDigest &passwordDigest) = 0;
    virtual QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose) = 0;
    virtual QCoro::Task<VerificationMailResult> resendEmailVerification(const QString &email, Language language) = 0;
    virtual QCoro::Task<PasswordResetResult> requestPasswordReset(const QString &email, Language language) = 0;
    virtual QCoro::Task<PasswordResetResult> completePasswordReset(const QString &email,
                                                                   const PasswordDigest &newPasswordDigest,
                                                                   const QString &resetCode) = 0;
    virtual QCoro::Task<ListProfilesResult> listProfiles() = 0;
    virtual QCoro::Task<SimpleResult> deleteLocalProfile(const QString &profileId) = 0;
    // An empty optional is an answer without a profile, which differs from a failed call: that one
    // throws.
    virtual QCoro::Task<std::optional<UserProfile>> getProfile() = 0;
    virtual QCoro::Task<std::optional<UserProfile>> updateProfile(const QString &displayName, const QString &email) = 0;
    // The new digest comes first. Both parameters have the same type, so swapped arguments would
    // still compile.
    virtual QCoro::Task<ChangePasswordResult> changePassword(const PasswordDigest &newPasswordDigest,
                                                             const PasswordDigest &currentPasswordDigest) = 0;
    virtual QCoro::Task<RealNameStatusResult> getRealNameStatus() = 0;
    // The ID number comes before the name, the reverse of realNameInputProblem, and both are plain
    // strings.
    virtual QCoro::Task<VerifyRealNameResult> verifyRealName(const QString &idCardNumber, const QString &realName) = 0;
    virtual QCoro::Task<DeleteAccountResult> deleteAccount(const PasswordDigest &passwordDigest) = 0;
    // False is an answer, not an exception; AuthNotifier::logout turns it into an error text.
    virtual QCoro::Task<bool> logout(LogoutMode mode, bool removeCerts) = 0;
    virtual QCoro::Task<SimpleResult> unbindCurrentDevice() = 0;
    virtual QCoro::Task<SyncCertsResult> syncCertificates() = 0;
    virtual QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(const QList<QString> &spaceIds) = 0;
};

// Gives the client for one call; the edition's own takes the node-agent
// channel first, which throws before any request exists.
using AuthClientFactory = std::function<std::shared_ptr<AuthClient>()>;
AuthClientFactory liteAuthClientFactory();
