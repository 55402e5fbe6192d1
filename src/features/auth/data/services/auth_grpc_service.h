#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/auth/data/services/auth_client.h"

#include <QCoro/QCoroTask>

#include <functional>

class GrpcTransportError;

// Steps 1-5 of the status load: the probe, its check, then the signed-in
// status. Each call is a function so either can be replaced.
using AuthStatusCall = std::function<QCoro::Task<tessaramundelion::facade::auth::AuthStatusResponse>()>;
QCoro::Task<AuthStatus> loadSplitAuthStatus(AuthStatusCall publicReadiness, AuthStatusCall authenticatedStatus);
// Throws FormatError "public auth readiness exposed private data" when any
// field but the logged-in flag is set.
void validatePublicAuthReadiness(const tessaramundelion::facade::auth::AuthStatusResponse &reply);
AuthStatus mapAuthenticatedAuthStatus(const tessaramundelion::facade::auth::AuthStatusResponse &reply);
ProfileRuntimeState profileRuntimeStateFromWire(int value);

// The client of the node agent's authentication service. Operations that run
// before anybody is signed in map transport failures without raising the
// auth-required or permission-denied events; the others use the standard
// mapping. Any other error, including this edition's unavailable channel,
// passes unchanged and unlogged.
class AuthGrpcService final : public BaseGrpcService
{
public:
    explicit AuthGrpcService(AuthClientFactory clients);

    static AuthGrpcService &instance();

    QCoro::Task<AuthStatus> getAuthStatus();
    QCoro::Task<LoginResult> login(QString captchaAnswer, QString captchaId, QString email,
                                   PasswordDigest passwordDigest);
    QCoro::Task<RegisterResult> registerAccount(QString captchaAnswer, QString captchaId, QString displayName,
                                                QString email, Language language, PasswordDigest passwordDigest);
    QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose);
    QCoro::Task<VerificationMailResult> resendEmailVerification(QString email, Language language);
    QCoro::Task<PasswordResetResult> requestPasswordReset(QString email, Language language);
    QCoro::Task<PasswordResetResult> completePasswordReset(QString email, PasswordDigest newPasswordDigest,
                                                           QString resetCode);
    QCoro::Task<ListProfilesResult> listProfiles();
    QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId);

    QCoro::Task<std::optional<UserProfile>> getProfile();
    QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email);
    QCoro::Task<ChangePasswordResult> changePassword(PasswordDigest newPasswordDigest,
                                                     PasswordDigest currentPasswordDigest);
    QCoro::Task<RealNameStatusResult> getRealNameStatus();
    QCoro::Task<VerifyRealNameResult> verifyRealName(QString idCardNumber, QString realName);
    QCoro::Task<DeleteAccountResult> deleteAccount(PasswordDigest passwordDigest);
    QCoro::Task<bool> logout(LogoutMode mode = LogoutMode::signOut, bool removeCerts = false);
    QCoro::Task<SimpleResult> unbindCurrentDevice();
    QCoro::Task<SyncCertsResult> syncCertificates();
    QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(QList<QString> spaceIds);

private:
    // Log the failed operation, then throw its public failure.
    [[noreturn]] void failPreAuth(const char *operation, const GrpcTransportError &error) const;
    [[noreturn]] void failStandard(const char *operation, const GrpcTransportError &error) const;
    void logFailure(const char *operation, const GrpcTransportError &error) const;

    AuthClientFactory m_clients;
};
