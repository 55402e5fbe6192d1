/*
 * Connects the account screens to AuthGrpcService. AuthNotifier runs the actions: most mark the
 * state busy, await the call through capture or settle, write the result or a public error text,
 * and invalidate the providers whose data has changed. The FutureProviders below load the data
 * those actions affect; the signed-in flag comes from the auth status, and the real-name and OS
 * trust queries depend on it. After an await the notifier may be unmounted, so the actions test
 * mounted() before they touch the state. The free functions at the end build family keys and user
 * texts.
 */
#include "features/auth/presentation/providers/auth_providers.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/services/storage_setup_providers.h"

#include <algorithm>

namespace {

// Joins and splits the space ids in a family key. osTrustStatusMapKey and
// spaceIdsFromOsTrustStatusMapKey must agree on it, and an id that contained it would be read back
// as two.
const QChar kKeySeparator(0x1F);

// What a call ended with; the notifier decides what the state shows.
template <typename T>
struct Outcome
{
    // After capture either value or error is set. T may itself be an optional, as in
    // updateProfile: the outer one then says that the call ended normally, the inner one whether a
    // profile came back.
    std::optional<T> value;
    std::exception_ptr error;
};

// Catches everything, so the caller can handle success and failure in plain code after one await,
// with the mounted() test in between. The task is taken by value and lives in this frame until it
// ends.
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// R must have success and message members, as SimpleResult and the records derived from it do.
template <typename R>
R failedResult(const QString &message)
{
    R result;
    result.success = false;
    result.message = message;
    return result;
}

// Trims, drops blanks and duplicates, and sorts, so that equal sets of ids give equal lists: {"
// b", "a", "b"} becomes {"a", "b"}.
QList<QString> normalizedSpaceIds(const QList<QString> &spaceIds)
{
    QList<QString> ids;
    for (const QString &id : spaceIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids << trimmed;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Omitted arguments do not all mean the same. Loading and the last login result keep their value,
// while both texts are cleared. So copyWith(true) after a failure gives a busy state without the
// old error but with the old login result.
AuthNotifierState AuthNotifierState::copyWith(std::optional<bool> loading, std::optional<QString> nextError,
                                              std::optional<QString> nextSuccess,
                                              std::optional<LoginResult> loginResult) const
{
    AuthNotifierState next;
    next.isLoading = loading.value_or(isLoading);
    next.error = std::move(nextError);
    next.successMessage = std::move(nextSuccess);
    next.lastLoginResult = loginResult ? std::move(loginResult) : lastLoginResult;
    return next;
}

AuthNotifierState AuthNotifier::build()
{
    // Watching the language ties the state to it: a rebuild starts from an empty state, so no text
    // in the former language stays on show.
    ref().watch(languageProvider);
    return {};
}

AuthGrpcService &AuthNotifier::service()
{
    return *ref().read(authGrpcServiceProvider);
}

void AuthNotifier::setBusy()
{
    setState(state().copyWith(true));
}

// Sets one of the two texts and clears the other. An empty message from the node agent is still a
// set value, not the same as nullopt.
void AuthNotifier::finish(bool success, const QString &successText, const QString &errorText)
{
    if (success)
        setState(state().copyWith(false, std::nullopt, successText));
    else
        setState(state().copyWith(false, errorText));
}

// The state gets the public text for the exception, never the exception itself. The last login
// result is kept.
void AuthNotifier::fail(const std::exception_ptr &error)
{
    setState(state().copyWith(false, publicErrorMessage(error)));
}

void AuthNotifier::invalidate(std::initializer_list<const ProviderOrFamily *> providers)
{
    for (const ProviderOrFamily *provider : providers)
        ref().invalidate(*provider);
}

QCoro::Task<bool> AuthNotifier::login(QString captchaAnswer, QString captchaId, QString email,
                                      PasswordDigest passwordDigest)
{
    // Keeps the notifier alive across the await. It can still be unmounted meanwhile, which is why
    // mounted() is tested as well.
    auto self = retain();
    setBusy();
    auto step = capture(
        service().login(std::move(captchaAnswer), std::move(captchaId), std::move(email), std::move(passwordDigest)));
    Outcome<LoginResult> outcome = co_await step;
    // The state may no longer be written, but the caller still learns how the login ended; a
    // failed call counts as false.
    if (!mounted())
        co_return (outcome.value && outcome.value->success);
    if (outcome.error) {
        fail(outcome.error);
        co_return false;
    }
    const LoginResult &result = *outcome.value;
    // Both branches store the result, so lastLoginResult follows a refused login too. A success
    // with some failed spaces still counts as success, and the summary text names them.
    if (result.success)
        setState(state().copyWith(false, std::nullopt, formatLoginCertificateSummary(result), result));
    else
        setState(state().copyWith(false, result.message, std::nullopt, result));
    // The state is written first, then the cached status and real-name data are dropped because
    // they belong to the situation before the login.
    if (result.success)
        invalidate({&authStatusProvider, &realNameStatusProvider});
    co_return result.success;
}

// A busy operation that answers a result record: a failure becomes the
// public text in the state and in a failed record; onResult applies a
// result while the notifier is still mounted.
template <typename R>
QCoro::Task<R> AuthNotifier::settle(QCoro::Task<R> call, std::function<void(const R &)> onResult)
{
    auto self = retain();
    auto step = capture(std::move(call));
    Outcome<R> outcome = co_await step;
    if (outcome.error) {
        // Worked out even when unmounted, because the returned record needs the text too.
        const QString text = publicErrorMessage(outcome.error);
        if (mounted())
            fail(outcome.error);
        co_return failedResult<R>(text);
    }
    // The callbacks capture a bare this; self above keeps that pointer valid until they have run.
    if (mounted())
        onResult(*outcome.value);
    co_return *outcome.value;
}

QCoro::Task<RegisterResult> AuthNotifier::registerAccount(QString captchaAnswer, QString captchaId, QString displayName,
                                                          QString email, PasswordDigest passwordDigest)
{
    setBusy();
    // Read once for this request, so the node agent is told the language in force when the user
    // submitted.
    const Language language = ref().read(languageProvider);
    auto step = settle<RegisterResult>(
        service().registerAccount(std::move(captchaAnswer), std::move(captchaId), std::move(displayName),
                                  std::move(email), language, std::move(passwordDigest)),
        [this](const RegisterResult &result) { finish(result.success, result.message, result.message); });
    co_return co_await step;
}

QCoro::Task<VerificationMailResult> AuthNotifier::resendEmailVerification(QString email)
{
    setBusy();
    const Language language = ref().read(languageProvider);
    auto step = settle<VerificationMailResult>(
        service().resendEmailVerification(std::move(email), language),
        [this](const VerificationMailResult &result) { finish(result.success, result.message, result.message); });
    co_return co_await step;
}

// Neither reports busy nor catches: the state stays as it is, and an error goes to the caller, who
// has to handle it.
QCoro::Task<AuthCaptcha> AuthNotifier::createAuthCaptcha(AuthCaptchaPurpose purpose)
{
    auto self = retain();
    auto step = service().createAuthCaptcha(purpose);
    co_return co_await step;
}

// Clears the success text along with the error, since copyWith drops both when they are omitted.
// Busy and the last login result stay.
void AuthNotifier::clearError()
{
    setState(state().copyWith());
}

// Leaves the notifier's state alone, as completePasswordReset does, so success and failure are
// seen in the returned record alone and no mounted() test is needed.
QCoro::Task<PasswordResetResult> AuthNotifier::requestPasswordReset(QString email)
{
    auto self = retain();
    const Language language = ref().read(languageProvider);
    auto step = capture(service().requestPasswordReset(std::move(email), language));
    Outcome<PasswordResetResult> outcome = co_await step;
    if (outcome.error)
        co_return failedResult<PasswordResetResult>(publicErrorMessage(outcome.error));
    co_return *outcome.value;
}

QCoro::Task<PasswordResetResult> AuthNotifier::completePasswordReset(QString email, PasswordDigest newPasswordDigest,
                                                                     QString resetCode)
{
    auto self = retain();
    auto step =
        capture(service().completePasswordReset(std::move(email), std::move(newPasswordDigest), std::move(resetCode)));
    Outcome<PasswordResetResult> outcome = co_await step;
    if (outcome.error)
        co_return failedResult<PasswordResetResult>(publicErrorMessage(outcome.error));
    co_return *outcome.value;
}

// Nullopt comes back both for a failed call and for an answer without a profile. The state tells
// them apart: the first shows the public error text, the second the fixed one.
QCoro::Task<std::optional<UserProfile>> AuthNotifier::updateProfile(QString displayName, QString email)
{
    auto self = retain();
    setBusy();
    auto step = capture(service().updateProfile(std::move(displayName), std::move(email)));
    Outcome<std::optional<UserProfile>> outcome = co_await step;
    if (outcome.error) {
        if (mounted())
            fail(outcome.error);
        co_return std::nullopt;
    }
    const std::optional<UserProfile> profile = *outcome.value;
    if (mounted()) {
        finish(profile.has_value(), QStringLiteral("资料已更新"), QStringLiteral("更新失败"));
        if (profile)
            invalidate({&authStatusProvider});
    }
    co_return profile;
}

QCoro::Task<ChangePasswordResult> AuthNotifier::changePassword(PasswordDigest newPasswordDigest,
                                                               PasswordDigest currentPasswordDigest)
{
    setBusy();
    auto step = settle<ChangePasswordResult>(
        service().changePassword(std::move(newPasswordDigest), std::move(currentPasswordDigest)),
        [this](const ChangePasswordResult &result) {
            finish(result.success, QStringLiteral("密码已修改"), result.message);
        });
    co_return co_await step;
}

QCoro::Task<VerifyRealNameResult> AuthNotifier::verifyRealName(QString idCardNumber, QString realName)
{
    setBusy();
    auto step =
        settle<VerifyRealNameResult>(service().verifyRealName(std::move(idCardNumber), std::move(realName)),
                                     [this](const VerifyRealNameResult &result) {
                                         // Success means the request was submitted, not that the
                                         // identity is verified, so the status is loaded anew to
                                         // show where it stands.
                                         finish(result.success, QStringLiteral("实名认证已提交"), result.message);
                                         if (result.success)
                                             invalidate({&realNameStatusProvider});
                                     });
    co_return co_await step;
}

QCoro::Task<DeleteAccountResult> AuthNotifier::deleteAccount(PasswordDigest passwordDigest)
{
    setBusy();
    auto step = settle<DeleteAccountResult>(service().deleteAccount(std::move(passwordDigest)),
                                            [this](const DeleteAccountResult &result) {
                                                if (result.success) {
                                                    // A fresh state instead of copyWith, because the
                                                    // last login result must go with the deleted
                                                    // account.
                                                    setState(AuthNotifierState());
                                                    invalidate({&authStatusProvider, &realNameStatusProvider});
                                                } else {
                                                    setState(state().copyWith(false, result.message));
                                                }
                                            });
    co_return co_await step;
}

// Three endings: an error shows its public text and returns false, a refusal shows a fixed text
// and returns false, and a success resets the state and drops the status, real-name and profile
// data.
QCoro::Task<bool> AuthNotifier::logout(LogoutMode mode, bool removeCerts)
{
    auto self = retain();
    setBusy();
    auto step = capture(service().logout(mode, removeCerts));
    Outcome<bool> outcome = co_await step;
    if (outcome.error) {
        if (mounted())
            fail(outcome.error);
        co_return false;
    }
    if (mounted()) {
        if (*outcome.value) {
            setState(AuthNotifierState());
            invalidate({&authStatusProvider, &realNameStatusProvider, &localProfilesProvider});
        } else {
            setState(state().copyWith(false, QStringLiteral("退出失败，请重试")));
        }
    }
    co_return *outcome.value;
}

QCoro::Task<SimpleResult> AuthNotifier::unbindCurrentDevice()
{
    setBusy();
    auto step = settle<SimpleResult>(service().unbindCurrentDevice(), [this](const SimpleResult &result) {
        finish(result.success, result.message, result.message);
        // A refused unbinding changes nothing worth reloading, unlike deleteLocalProfile, which
        // invalidates its list either way.
        if (result.success)
            invalidate({&authStatusProvider, &localProfilesProvider});
    });
    co_return co_await step;
}

QCoro::Task<SimpleResult> AuthNotifier::deleteLocalProfile(QString profileId)
{
    setBusy();
    auto step =
        settle<SimpleResult>(service().deleteLocalProfile(std::move(profileId)), [this](const SimpleResult &result) {
            finish(result.success, result.message, result.message);
            // Also after a refusal: the list may have changed on the node agent.
            invalidate({&localProfilesProvider});
        });
    co_return co_await step;
}

const FutureProvider<AuthStatus> authStatusProvider{[](Ref &ref) -> QCoro::Task<AuthStatus> {
    const AsyncValue<bool> ready = ref.watch(storageSetupReadyProvider);
    // Watched before the early return, so the dependency is registered on both paths.
    AuthGrpcService *service = ref.watch(authGrpcServiceProvider);
    // Storage that is still loading, has failed, has no value or is not ready counts as logged
    // out, and no call is made.
    if (ready.isLoading() || ready.hasError() || !ready.valueOrNull() || !*ready.valueOrNull())
        co_return AuthStatus::loggedOut();
    auto load = service->getAuthStatus();
    co_return co_await load;
}};

// Errors are not caught here, so whoever reads this provider must deal with a failed load.
const FutureProvider<ListProfilesResult> localProfilesProvider{[](Ref &ref) -> QCoro::Task<ListProfilesResult> {
    AuthGrpcService *service = ref.watch(authGrpcServiceProvider);
    auto load = service->listProfiles();
    co_return co_await load;
}};

const FutureProvider<RealNameStatusResult> realNameStatusProvider{[](Ref &ref) -> QCoro::Task<RealNameStatusResult> {
    const bool loggedIn = ref.watch(isLoggedInProvider);
    AuthGrpcService *service = ref.watch(authGrpcServiceProvider);
    // Without a login there is nothing to ask, so no call is made.
    if (!loggedIn)
        co_return RealNameStatusResult::notVerified();
    auto load = capture(service->getRealNameStatus());
    Outcome<RealNameStatusResult> outcome = co_await load;
    // A failed query gives notVerified as well, so the error does not leave this provider.
    co_return outcome.value.value_or(RealNameStatusResult::notVerified());
}};

// The parameter is one string made by osTrustStatusMapKey, not a list, so the same ids in another
// order or with repeats share one entry.
const FutureProviderFamily<OsTrustStatusMap, QString> osTrustStatusMapProvider{
    [](Ref &ref, const QString &key) -> QCoro::Task<OsTrustStatusMap> {
        const bool loggedIn = ref.watch(isLoggedInProvider);
        AuthGrpcService *service = ref.watch(authGrpcServiceProvider);
        if (!loggedIn)
            co_return OsTrustStatusMap();
        const QList<QString> ids = spaceIdsFromOsTrustStatusMapKey(key);
        auto load = capture(service->listOSTrustStatuses(ids));
        Outcome<QList<OsTrustStatusInfo>> outcome = co_await load;
        OsTrustStatusMap map;
        // Each requested id gets a failed entry, so the error shows per space. After a successful
        // call, ids the answer leaves out have no entry, and readers must allow for that.
        if (outcome.error) {
            for (const QString &id : ids)
                map.insert(id, OsTrustStatusInfo{false, id, OsTrustStatusKind::failed, QString()});
            co_return map;
        }
        for (const OsTrustStatusInfo &info : *outcome.value) {
            if (!info.spaceId.trimmed().isEmpty())
                map.insert(info.spaceId, info);
        }
        co_return map;
    },
    {.autoDispose = true}};

QString osTrustStatusMapKey(const QList<QString> &spaceIds)
{
    return normalizedSpaceIds(spaceIds).join(kKeySeparator);
}

// The reverse of osTrustStatusMapKey. It trims and drops blanks but does not sort or remove
// repeats, as the key is expected to be normalized already.
QList<QString> spaceIdsFromOsTrustStatusMapKey(const QString &key)
{
    QList<QString> ids;
    if (key.isEmpty())
        return ids;
    for (const QString &part : key.split(kKeySeparator)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            ids << trimmed;
    }
    return ids;
}

QString formatFailedSpaceIdsMessage(const QList<QString> &spaceIds)
{
    const QList<QString> ids = normalizedSpaceIds(spaceIds);
    // The empty text is a signal: formatLoginCertificateSummary takes it to mean that no space
    // failed.
    if (ids.isEmpty())
        return {};
    return QStringLiteral("以下 Space 的证书刷新失败：") + ids.join(QStringLiteral("、"))
           + QStringLiteral("。这些 Space 可能已删除、未授权或尚未初始化 Space CA。");
}

// Refused logins show the node agent's message. With success and failedSpaceIds {"b", "a", "b"}
// the text is the partial-success sentence followed by the list "a、b".
QString formatLoginCertificateSummary(const LoginResult &result)
{
    if (!result.success)
        return result.message;
    const QString failed = formatFailedSpaceIdsMessage(result.failedSpaceIds);
    if (!failed.isEmpty())
        return QStringLiteral("登录成功，但部分 Space 证书未刷新。") + failed;
    return QStringLiteral("登录成功");
}

const Provider<AuthGrpcService *> authGrpcServiceProvider{[](Ref &) { return &AuthGrpcService::instance(); }};
const NotifierProvider<AuthNotifier> authNotifierProvider{{.dependencies = {&languageProvider}}};
const Provider<bool> isLoggedInProvider{[](Ref &ref) {
    const AsyncValue<AuthStatus> status = ref.watch(authStatusProvider);
    const AuthStatus *value = status.valueOrNull();
    // False while no status value is there, so the providers that watch this make no signed-in
    // calls until a login is known.
    return value && value->loggedIn;
}};
