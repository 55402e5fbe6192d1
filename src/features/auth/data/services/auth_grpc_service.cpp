/*
 * Runs the authentication calls in one pattern: take a client from the factory, start the call,
 * await it, and turn a GrpcTransportError into a logged, public failure. The choice between
 * failPreAuth and failStandard is the main difference between the operations. getAuthStatus has
 * its own shape: it hands two calls to loadSplitAuthStatus, which checks the public probe before
 * it asks for the signed-in data and converts the reply to an AuthStatus. The shared instance is
 * built on the edition's factory, so its operations end in NodeAgentUnavailableError before a
 * client exists.
 */
#include "features/auth/data/services/auth_grpc_service.h"

#include "base/errors.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"

namespace authpb = tessaramundelion::facade::auth;

namespace {

// A function-local static is built on first use, so logging does not depend on the order in which
// globals of other files are initialised.
const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("AuthGrpc"));
    return log;
}

} // namespace

AuthClient::~AuthClient() = default;

AuthClientFactory liteAuthClientFactory()
{
    // The throw happens when the factory is called, not when it is made. The service can therefore
    // be constructed, and the error reaches the awaiting caller through the operation's task.
    return []() -> std::shared_ptr<AuthClient> {
        // Sign-in needs the node agent, which this edition does not include:
        // every call fails before a request exists, with the edition's sentence.
        throw NodeAgentUnavailableError();
    };
}

// Takes a plain int because a protobuf enum field can carry a number this schema does not name.
// Such a number, like the schema's own zero value, falls to the default and becomes unspecified
// instead of failing the whole status.
ProfileRuntimeState profileRuntimeStateFromWire(int value)
{
    switch (value) {
    case authpb::PROFILE_RUNTIME_STATE_READY:
        return ProfileRuntimeState::ready;
    case authpb::PROFILE_RUNTIME_STATE_SWITCHING:
        return ProfileRuntimeState::switching;
    case authpb::PROFILE_RUNTIME_STATE_LOGGED_OUT:
        return ProfileRuntimeState::loggedOut;
    default:
        return ProfileRuntimeState::unspecified;
    }
}

// Compares each field with its protobuf default, so the list is kept by hand: a field added to the
// message goes unchecked until it is added here. The expiry is tested for presence, so even one of
// zero seconds is refused. A probe with logged_in true and nothing else passes; the same probe
// with a user_id throws.
void validatePublicAuthReadiness(const authpb::AuthStatusResponse &reply)
{
    // The raw state number is checked: a number the schema does not know is
    // still something the probe should not carry.
    const bool clean = reply.user_id().empty() && reply.email().empty() && reply.display_name().empty()
                       && reply.avatar_url().empty() && reply.valid_cert_count() == 0 && reply.expired_cert_count() == 0
                       && !reply.has_nearest_expiry() && reply.pending_cert_count() == 0
                       && reply.revoked_cert_count() == 0 && reply.active_profile_id().empty()
                       && static_cast<int>(reply.profile_runtime_state()) == 0 && reply.node_id().empty()
                       && reply.profile_generation() == 0;
    // The text names no field and no value, so the data found does not travel on in the error.
    if (!clean)
        throw FormatError(QStringLiteral("public auth readiness exposed private data"));
}

// Sets loggedIn without looking at the reply's flag, so the caller must have checked logged_in()
// first, as loadSplitAuthStatus does. The pending and revoked certificate counts are not carried
// over.
AuthStatus mapAuthenticatedAuthStatus(const authpb::AuthStatusResponse &reply)
{
    AuthStatus status;
    status.loggedIn = true;
    status.userId = QString::fromStdString(reply.user_id());
    status.nodeId = QString::fromStdString(reply.node_id());
    status.email = QString::fromStdString(reply.email());
    status.displayName = QString::fromStdString(reply.display_name());
    status.avatarUrl = QString::fromStdString(reply.avatar_url());
    status.validCertCount = reply.valid_cert_count();
    status.expiredCertCount = reply.expired_cert_count();
    // Without this test an absent expiry would read as zero seconds, a date in 1970, and
    // certExpiringSoon would report true. Left empty, it reports false. Fractions of a second are
    // dropped.
    if (reply.has_nearest_expiry())
        status.nearestExpiry = QDateTime::fromSecsSinceEpoch(reply.nearest_expiry().seconds());
    status.activeProfileId = QString::fromStdString(reply.active_profile_id());
    status.profileRuntimeState = profileRuntimeStateFromWire(static_cast<int>(reply.profile_runtime_state()));
    status.profileGeneration = reply.profile_generation();
    return status;
}

// Both functions are taken by value, so they and the client they capture live in the coroutine
// frame until the load ends.
QCoro::Task<AuthStatus> loadSplitAuthStatus(AuthStatusCall publicReadiness, AuthStatusCall authenticatedStatus)
{
    auto probeCall = publicReadiness();
    const authpb::AuthStatusResponse probe = co_await probeCall;
    validatePublicAuthReadiness(probe);
    // The second call is not even started for a signed-out user. The check above has to come
    // first, because a logged-out probe that carries account data must throw too.
    if (!probe.logged_in())
        co_return AuthStatus::loggedOut();
    auto statusCall = authenticatedStatus();
    const authpb::AuthStatusResponse reply = co_await statusCall;
    // The probe said signed in and this reply says otherwise. The contradiction is an error, so it
    // cannot be shown as an ordinary logged-out state; as a FormatError it also passes the
    // transport mapping untouched.
    if (!reply.logged_in())
        throw FormatError(QStringLiteral("authenticated auth status is logged out"));
    co_return mapAuthenticatedAuthStatus(reply);
}

AuthGrpcService::AuthGrpcService(AuthClientFactory clients)
    : BaseGrpcService(QStringLiteral("AuthGrpcService"))
    , m_clients(std::move(clients))
{
}

AuthGrpcService &AuthGrpcService::instance()
{
    // One service for the whole process, built on the first call. Other clients are used by
    // constructing an AuthGrpcService with a different factory.
    static AuthGrpcService service(liteAuthClientFactory());
    return service;
}

void AuthGrpcService::logFailure(const char *operation, const GrpcTransportError &error) const
{
    // Only the operation and the status: never arguments (a password digest
    // is as good as the password).
    logger().e(QLatin1String(operation) + QStringLiteral(" 失败: code=")
                   + GrpcTransportError::statusName(error.statusCode()),
               error);
}

// Writes two records: the transport error itself, then a warning that ties the transport status to
// the public code and the diagnostic id. What is thrown is the public failure, so callers do not
// see the GrpcTransportError.
void AuthGrpcService::failPreAuth(const char *operation, const GrpcTransportError &error) const
{
    logFailure(operation, error);
    const GrpcPublicFailure &failure = grpcPublicFailureFromError(error);
    logger().w(QStringLiteral("PRE_AUTH 调用失败: transportCode=") + GrpcTransportError::statusName(error.statusCode())
               + QStringLiteral(" publicCode=")
               + QString::fromStdString(tessaramundelion::client::common::ErrorCode_Name(failure.code()))
               + QStringLiteral(" diagnosticId=") + failure.diagnosticId());
    throw failure;
}

// The error is logged before handleGrpcError maps it, so the record holds the original transport
// status.
void AuthGrpcService::failStandard(const char *operation, const GrpcTransportError &error) const
{
    logFailure(operation, error);
    throw handleGrpcError(error);
}

// Every operation takes its client (which throws this edition's error,
// passed on unchanged), makes the call and maps transport failures only.
#define AUTH_CALL(mapping, name, call)                                                                                 \
    try {                                                                                                              \
        std::shared_ptr<AuthClient> client = m_clients();                                                              \
        auto step = client->call;                                                                                      \
        co_return co_await step;                                                                                       \
    } catch (const GrpcTransportError &error) {                                                                        \
        mapping(name, error);                                                                                          \
    }

// One catch covers both calls, so a failure of the signed-in query also gets the pre-auth mapping
// and is logged under the same operation name.
QCoro::Task<AuthStatus> AuthGrpcService::getAuthStatus()
{
    try {
        std::shared_ptr<AuthClient> client = m_clients();
        // The lambdas capture the shared pointer by value, so the client outlives both calls. They
        // only start a call when invoked, which lets loadSplitAuthStatus skip the second one.
        AuthStatusCall probe = [client] { return client->publicAuthReadiness(); };
        AuthStatusCall status = [client] { return client->authenticatedAuthStatus(); };
        auto load = loadSplitAuthStatus(std::move(probe), std::move(status));
        co_return co_await load;
    } catch (const GrpcTransportError &error) {
        failPreAuth("getAuthStatus", error);
    }
}

// Arguments are taken by value because the client takes references that must live until its task
// ends. As coroutine parameters they stay in this frame across the await, while a caller's
// temporaries would be gone. The same holds for the operations below.
QCoro::Task<LoginResult> AuthGrpcService::login(QString captchaAnswer, QString captchaId, QString email,
                                                PasswordDigest passwordDigest){
    AUTH_CALL(failPreAuth, "login", login(captchaAnswer, captchaId, email, passwordDigest))}

QCoro::Task<RegisterResult> AuthGrpcService::registerAccount(QString captchaAnswer, QString captchaId,
                                                             QString displayName, QString email, Language language,
                                                             PasswordDigest passwordDigest){
    AUTH_CALL(failPreAuth, "register",
              registerAccount(captchaAnswer, captchaId, displayName, email, language, passwordDigest))}

QCoro::Task<AuthCaptcha> AuthGrpcService::createAuthCaptcha(AuthCaptchaPurpose purpose){
    AUTH_CALL(failPreAuth, "createAuthCaptcha", createAuthCaptcha(purpose))}

QCoro::Task<VerificationMailResult> AuthGrpcService::resendEmailVerification(QString email, Language language){
    AUTH_CALL(failPreAuth, "resendEmailVerification", resendEmailVerification(email, language))}

QCoro::Task<PasswordResetResult> AuthGrpcService::requestPasswordReset(QString email, Language language){
    AUTH_CALL(failPreAuth, "requestPasswordReset", requestPasswordReset(email, language))}

QCoro::Task<PasswordResetResult> AuthGrpcService::completePasswordReset(QString email, PasswordDigest newPasswordDigest,
                                                                        QString resetCode){
    AUTH_CALL(failPreAuth, "completePasswordReset", completePasswordReset(email, newPasswordDigest, resetCode))}

// Local profiles can be listed with nobody signed in, hence the pre-auth mapping here and in
// deleteLocalProfile.
QCoro::Task<ListProfilesResult> AuthGrpcService::listProfiles(){AUTH_CALL(failPreAuth, "listProfiles", listProfiles())}

QCoro::Task<SimpleResult> AuthGrpcService::deleteLocalProfile(QString profileId){
    AUTH_CALL(failPreAuth, "deleteLocalProfile", deleteLocalProfile(profileId))}

// From here on the operations act for a signed-in user and use failStandard, whose mapping may
// raise the auth-required or permission-denied events.
QCoro::Task<std::optional<UserProfile>> AuthGrpcService::getProfile(){
    AUTH_CALL(failStandard, "getProfile", getProfile())}

QCoro::Task<std::optional<UserProfile>> AuthGrpcService::updateProfile(QString displayName, QString email){
    AUTH_CALL(failStandard, "updateProfile", updateProfile(displayName, email))}

// New digest first, then the current one, the same order as in AuthClient. The types are equal, so
// the compiler would not notice a swap.
QCoro::Task<ChangePasswordResult> AuthGrpcService::changePassword(PasswordDigest newPasswordDigest,
                                                                  PasswordDigest currentPasswordDigest){
    AUTH_CALL(failStandard, "changePassword", changePassword(newPasswordDigest, currentPasswordDigest))}

QCoro::Task<RealNameStatusResult> AuthGrpcService::getRealNameStatus(){
    AUTH_CALL(failStandard, "getRealNameStatus", getRealNameStatus())}

QCoro::Task<VerifyRealNameResult> AuthGrpcService::verifyRealName(QString idCardNumber, QString realName){
    AUTH_CALL(failStandard, "verifyRealName", verifyRealName(idCardNumber, realName))}

QCoro::Task<DeleteAccountResult> AuthGrpcService::deleteAccount(PasswordDigest passwordDigest){
    AUTH_CALL(failStandard, "deleteAccount", deleteAccount(passwordDigest))}

// The bool is the client's answer passed through; a transport failure leaves by exception and is
// not folded into false.
QCoro::Task<bool> AuthGrpcService::logout(LogoutMode mode, bool removeCerts){
    AUTH_CALL(failStandard, "logout", logout(mode, removeCerts))}

QCoro::Task<SimpleResult> AuthGrpcService::unbindCurrentDevice(){
    AUTH_CALL(failStandard, "unbindCurrentDevice", unbindCurrentDevice())}

QCoro::Task<SyncCertsResult> AuthGrpcService::syncCertificates(){
    AUTH_CALL(failStandard, "syncCertificates", syncCertificates())}

QCoro::Task<QList<OsTrustStatusInfo>> AuthGrpcService::listOSTrustStatuses(QList<QString> spaceIds)
{
    AUTH_CALL(failStandard, "listOSTrustStatuses", listOSTrustStatuses(spaceIds))
}

#undef AUTH_CALL
