/*
 * Hand-scripted fakes let tests drive the account, active-space and persona code without a server.
 * The auth client answers from plain fields, unless an entry in failures makes the operation throw
 * or a hold flag parks it on a PendingReplies. The gateway parks its requests the same way and
 * opens a separate stream for a persona watch. Arguments that a fake records are noted before it
 * answers, so a test can inspect a call that is still waiting. Replies must be set before the
 * call, because the field is copied when the call is made.
 */
#pragma once

#include "core/connection/grpc_transport_error.h"
#include "features/auth/data/services/auth_client.h"
#include "features/identity/data/profile_identity_gateway.h"
#include "support/pending_replies.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Answers the records the test set, or fails an operation with a transport
// status; counts and remembers the calls.
class FakeAuthClient final : public AuthClient
{
public:
    // Keys must be the exact strings handed to answer(), which can differ from the method name:
    // registerAccount looks up "register". An entry stays in force until the test removes it. Held
    // calls never look here.
    QHash<QString, int> failures; // operation name -> transport status
    // Holds one name per call in call order, with failed and held calls included.
    QStringList calls;

    // Answers publicAuthReadiness, while status answers authenticatedAuthStatus; a test that wants
    // a signed-in user fills both.
    AuthStatusResponse probe;
    AuthStatusResponse status;
    LoginResult loginResult;
    RegisterResult registerResult;
    AuthCaptcha captcha;
    VerificationMailResult mailResult;
    // Answers both the reset request and its completion when holdReset is off.
    PasswordResetResult resetResult;
    ListProfilesResult profiles;
    SimpleResult deleteProfileResult;
    // Shared by getProfile and updateProfile; left empty, both succeed but return no profile.
    std::optional<UserProfile> profile;
    ChangePasswordResult changePasswordResult;
    RealNameStatusResult realName;
    VerifyRealNameResult verifyResult;
    DeleteAccountResult deleteAccountResult;
    bool logoutResult = true;
    SimpleResult unbindResult;
    SyncCertsResult syncResult;
    QList<OsTrustStatusInfo> trustStatuses;

    // When set, each captcha comes from here (a fresh one per call).
    std::function<AuthCaptcha()> nextCaptcha;
    // When set, the password-reset calls wait for resetReplies.
    bool holdReset = false;
    // Both reset calls wait here, so when the two are held together only calls tells which came
    // first.
    PendingReplies<PasswordResetResult> resetReplies;

    // What the calls received.
    QList<QByteArray> digests;
    // Login, registration, verification mail and both reset calls append here, so the entries
    // follow call order across operations.
    QStringList emails;
    // Filled by login and registerAccount only.
    QStringList captchaIds;
    // Empty until the first logout, then overwritten by each later one, unlike the lists above.
    std::optional<LogoutMode> logoutMode;
    std::optional<bool> removeCerts;
    QList<QString> trustIds;
    // The language of the latest registration, verification mail or reset request; login carries
    // none and leaves it alone.
    std::optional<Language> language;

    // Converted to int so that tests can compare it with plain integer literals.
    int count(const QString &operation) const { return int(calls.count(operation)); }

    QCoro::Task<AuthStatusResponse> publicAuthReadiness() override { return answer("publicAuthReadiness", probe); }
    QCoro::Task<AuthStatusResponse> authenticatedAuthStatus() override
    {
        return answer("authenticatedAuthStatus", status);
    }
    QCoro::Task<LoginResult> login(const QString &, const QString &captchaId, const QString &email,
                                   const PasswordDigest &passwordDigest) override
    {
        digests << passwordDigest.hex().toByteArray();
        emails << email;
        captchaIds << captchaId;
        return answer("login", loginResult);
    }
    QCoro::Task<RegisterResult> registerAccount(const QString &, const QString &captchaId, const QString &,
                                                const QString &email, Language lang,
                                                const PasswordDigest &passwordDigest) override
    {
        language = lang;
        emails << email;
        captchaIds << captchaId;
        digests << passwordDigest.hex().toByteArray();
        return answer("register", registerResult);
    }
    QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose) override
    {
        // nextCaptcha runs before answer() consults failures, so a captcha is drawn from it even
        // when this operation is set to fail.
        return answer("createAuthCaptcha", nextCaptcha ? nextCaptcha() : captcha);
    }
    QCoro::Task<VerificationMailResult> resendEmailVerification(const QString &email, Language lang) override
    {
        language = lang;
        emails << email;
        return answer("resendEmailVerification", mailResult);
    }
    QCoro::Task<PasswordResetResult> requestPasswordReset(const QString &email, Language lang) override
    {
        language = lang;
        emails << email;
        // The held path bypasses answer(), so it has to log the name itself for count() to stay
        // right.
        if (holdReset) {
            calls << QStringLiteral("requestPasswordReset");
            return heldReset();
        }
        return answer("requestPasswordReset", resetResult);
    }
    QCoro::Task<PasswordResetResult> completePasswordReset(const QString &email, const PasswordDigest &passwordDigest,
                                                           const QString &) override
    {
        digests << passwordDigest.hex().toByteArray();
        emails << email;
        if (holdReset) {
            calls << QStringLiteral("completePasswordReset");
            return heldReset();
        }
        return answer("completePasswordReset", resetResult);
    }
    QCoro::Task<ListProfilesResult> listProfiles() override { return answer("listProfiles", profiles); }
    QCoro::Task<SimpleResult> deleteLocalProfile(const QString &) override
    {
        return answer("deleteLocalProfile", deleteProfileResult);
    }
    QCoro::Task<std::optional<UserProfile>> getProfile() override { return answer("getProfile", profile); }
    QCoro::Task<std::optional<UserProfile>> updateProfile(const QString &, const QString &) override
    {
        return answer("updateProfile", profile);
    }
    QCoro::Task<ChangePasswordResult> changePassword(const PasswordDigest &next, const PasswordDigest &current) override
    {
        // Adds two entries per call, the new password first and the current one second.
        digests << next.hex().toByteArray() << current.hex().toByteArray();
        return answer("changePassword", changePasswordResult);
    }
    QCoro::Task<RealNameStatusResult> getRealNameStatus() override { return answer("getRealNameStatus", realName); }
    QCoro::Task<VerifyRealNameResult> verifyRealName(const QString &, const QString &) override
    {
        return answer("verifyRealName", verifyResult);
    }
    QCoro::Task<DeleteAccountResult> deleteAccount(const PasswordDigest &passwordDigest) override
    {
        digests << passwordDigest.hex().toByteArray();
        return answer("deleteAccount", deleteAccountResult);
    }
    QCoro::Task<bool> logout(LogoutMode mode, bool remove) override
    {
        // Both arguments are stored before the hold check, so a test can read them while the reply
        // is still pending.
        logoutMode = mode;
        removeCerts = remove;
        if (holdLogout) {
            calls << QStringLiteral("logout");
            return heldLogout();
        }
        return answer("logout", logoutResult);
    }
    QCoro::Task<SimpleResult> unbindCurrentDevice() override { return answer("unbindCurrentDevice", unbindResult); }
    QCoro::Task<SyncCertsResult> syncCertificates() override
    {
        if (holdSync) {
            calls << QStringLiteral("syncCertificates");
            return heldSync();
        }
        return answer("syncCertificates", syncResult);
    }
    QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(const QList<QString> &spaceIds) override
    {
        // Replaces the ids of an earlier call instead of appending to them.
        trustIds = spaceIds;
        return answer("listOSTrustStatuses", trustStatuses);
    }

    // When set, logout waits for logoutReplies.
    bool holdLogout = false;
    PendingReplies<bool> logoutReplies;
    // When set, syncCertificates waits for syncReplies.
    bool holdSync = false;
    PendingReplies<SyncCertsResult> syncReplies;

private:
    // Logs the call, then throws or returns the scripted value. A QCoro task starts running at
    // once, so the name is logged before the caller awaits, while an exception stays in the task
    // and surfaces at co_await. T comes from the field passed in, so that field's type must match
    // the return type of the override. With failures holding "login" -> 14, login() logs "login"
    // and its task ends in GrpcTransportError(14).
    template <typename T>
    QCoro::Task<T> answer(const char *operation, T value)
    {
        const QString name = QLatin1String(operation);
        calls << name;
        if (failures.contains(name))
            throw GrpcTransportError(failures.value(name));
        co_return value;
    }
    // The waits live in their own coroutines because a function that uses co_await cannot also
    // return a ready-made task with a plain return, as the overrides do.
    QCoro::Task<SyncCertsResult> heldSync() { co_return co_await syncReplies.wait(); }
    QCoro::Task<bool> heldLogout() { co_return co_await logoutReplies.wait(); }
    QCoro::Task<PasswordResetResult> heldReset() { co_return co_await resetReplies.wait(); }
};

// The lambda keeps its own shared_ptr, so the factory keeps the client alive, and each call hands
// out the same instance that the test scripts and inspects.
inline AuthClientFactory factoryOf(const std::shared_ptr<FakeAuthClient> &client)
{
    return [client] { return std::static_pointer_cast<AuthClient>(client); };
}

// The active space held or answered by hand.
class FakeProfileIdentityGateway final : public ProfileIdentityGateway
{
public:
    PendingReplies<ActiveSpaceSnapshot> gets;
    PendingReplies<ActiveSpaceSnapshot> sets;
    // Entry i here, in requestIds and in spaceIds belongs to the same setActiveSpace call.
    QList<qint64> expectedRevisions;
    QStringList requestIds;
    QStringList spaceIds;

    QCoro::Task<ActiveSpaceSnapshot> getActiveSpace(ProfileIdentityScope) override { co_return co_await gets.wait(); }
    QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(qint64 expectedRevision, QString requestId, ProfileIdentityScope,
                                                    QString spaceId) override
    {
        // Recorded before the wait, so the request can be checked before the test replies to it.
        expectedRevisions << expectedRevision;
        requestIds << requestId;
        spaceIds << spaceId;
        co_return co_await sets.wait();
    }

    // The persona, scripted the same way; each watch gets its own stream.
    PendingReplies<PersonaSnapshot> personaGets;
    PendingReplies<PersonaSnapshot> personaUpdates;
    // Entry i here, in personaRevisions, personaRequestIds and personaScopes describes the same
    // updatePersona call.
    QList<PersonaDraft> personaDrafts;
    QList<qint64> personaRevisions;
    QStringList personaRequestIds;
    std::vector<ProfileIdentityScope> personaScopes;
    QList<qint64> watchedRevisions;
    // Holds a controller per successful watch, in call order; a test emits snapshots to watcher i
    // through watches[i].
    std::vector<std::shared_ptr<StreamController<PersonaSnapshot>>> watches;
    // While set, watchPersona throws this instead of opening a stream; it stays in force until the
    // test clears it.
    std::exception_ptr watchFailure;

    QCoro::Task<PersonaSnapshot> getPersona(ProfileIdentityScope) override { co_return co_await personaGets.wait(); }
    QCoro::Task<PersonaSnapshot> updatePersona(PersonaDraft draft, qint64 expectedRevision, QString requestId,
                                               ProfileIdentityScope scope) override
    {
        personaDrafts << draft;
        personaRevisions << expectedRevision;
        personaRequestIds << requestId;
        personaScopes.push_back(scope);
        co_return co_await personaUpdates.wait();
    }
    // This is a plain function, not a coroutine, so watchFailure is thrown straight at the caller
    // and not delivered through the stream. The revision is noted first: a failed watch adds to
    // watchedRevisions but not to watches, and from then on the indexes of the two lists no longer
    // line up.
    Stream<PersonaSnapshot> watchPersona(ProfileIdentityScope, qint64 heldRevision) override
    {
        watchedRevisions << heldRevision;
        if (watchFailure)
            std::rethrow_exception(watchFailure);
        watches.push_back(std::make_shared<StreamController<PersonaSnapshot>>());
        return watches.back()->stream();
    }
};
