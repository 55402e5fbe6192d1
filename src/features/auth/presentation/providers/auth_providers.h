#pragma once

#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/auth/data/services/auth_grpc_service.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// The service every account provider and the notifier reach; tests override it.
extern const Provider<AuthGrpcService *> authGrpcServiceProvider;

struct AuthNotifierState
{
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<QString> successMessage;
    std::optional<LoginResult> lastLoginResult;

    // error and successMessage are always replaced (left out, they clear);
    // isLoading and lastLoginResult keep their values when left out.
    AuthNotifierState copyWith(std::optional<bool> loading = std::nullopt,
                               std::optional<QString> nextError = std::nullopt,
                               std::optional<QString> nextSuccess = std::nullopt,
                               std::optional<LoginResult> loginResult = std::nullopt) const;

    bool operator==(const AuthNotifierState &) const = default;
};

// The account operations of every account screen. Only createAuthCaptcha
// lets an error through; every other failure becomes the public text.
class AuthNotifier final : public Notifier<AuthNotifierState>
{
public:
    AuthNotifierState build() override;

    QCoro::Task<bool> login(QString captchaAnswer, QString captchaId, QString email, PasswordDigest passwordDigest);
    QCoro::Task<RegisterResult> registerAccount(QString captchaAnswer, QString captchaId, QString displayName,
                                                QString email, PasswordDigest passwordDigest);
    QCoro::Task<VerificationMailResult> resendEmailVerification(QString email);
    QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose);
    void clearError();
    QCoro::Task<PasswordResetResult> requestPasswordReset(QString email);
    QCoro::Task<PasswordResetResult> completePasswordReset(QString email, PasswordDigest newPasswordDigest,
                                                           QString resetCode);
    QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email);
    QCoro::Task<ChangePasswordResult> changePassword(PasswordDigest newPasswordDigest,
                                                     PasswordDigest currentPasswordDigest);
    QCoro::Task<VerifyRealNameResult> verifyRealName(QString idCardNumber, QString realName);
    QCoro::Task<DeleteAccountResult> deleteAccount(PasswordDigest passwordDigest);
    QCoro::Task<bool> logout(LogoutMode mode = LogoutMode::signOut, bool removeCerts = false);
    QCoro::Task<SimpleResult> unbindCurrentDevice();
    QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId);

private:
    AuthGrpcService &service();
    void setBusy();
    // Applies a result of a busy operation: success text or error, not loading.
    void finish(bool success, const QString &successText, const QString &errorText);
    void fail(const std::exception_ptr &error);
    void invalidate(std::initializer_list<const ProviderOrFamily *> providers);
    template <typename R>
    QCoro::Task<R> settle(QCoro::Task<R> call, std::function<void(const R &)> onResult);
};

// Rebuilt when the language changes, so it lives in the start-up scope.
extern const NotifierProvider<AuthNotifier> authNotifierProvider;

// The logged-out status until storage set-up is ready, then the node agent's.
extern const FutureProvider<AuthStatus> authStatusProvider;

// The flag of the last status that loaded (also while reloading and after a
// failed reload); false when none ever loaded.
extern const Provider<bool> isLoggedInProvider;

extern const FutureProvider<ListProfilesResult> localProfilesProvider;
// Not verified when logged out or when the call fails.
extern const FutureProvider<RealNameStatusResult> realNameStatusProvider;

using OsTrustStatusMap = QHash<QString, OsTrustStatusInfo>;
// Keyed by osTrustStatusMapKey; never fails.
extern const FutureProviderFamily<OsTrustStatusMap, QString> osTrustStatusMapProvider;

// Trimmed ids, empty and repeated ones dropped, sorted, joined with U+001F.
QString osTrustStatusMapKey(const QList<QString> &spaceIds);
QList<QString> spaceIdsFromOsTrustStatusMapKey(const QString &key);

QString formatFailedSpaceIdsMessage(const QList<QString> &spaceIds);
QString formatLoginCertificateSummary(const LoginResult &result);
