/*
 * Turns a meeting failure into what a page shows: a message key, a user text or an access block.
 * Each public function first unwraps provider errors with rootOf, then asks whether the root is an
 * access block, and only after that searches its public text for known transport markers. The
 * localized variants run the same classification and then look the key up through a Ref, with the
 * built-in text as fallback. Nothing is stored between calls, so the same error is classified anew
 * by each function.
 */
#include "features/meeting/domain/models/meeting_errors.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_build_error.h"
#include "core/state/ref.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <QtCore/QStringList>

namespace clientpb = tessaramundelion::client::common;

MeetingError::MeetingError(std::exception_ptr error)
    : m_error(std::move(error))
{
}

// The record is copied into an exception pointer, so records and thrown errors share one path;
// recordOf later recovers it by its type.
MeetingError::MeetingError(const clientpb::Error &record)
    : m_error(std::make_exception_ptr(record))
{
}

MeetingError::MeetingError(QString text)
    : m_error(std::move(text))
{
}

// The base is initialised before the member, so the message is read while the parameter is still
// intact and only then is the block moved.
MeetingAccessBlockedException::MeetingAccessBlockedException(AccessBlock block)
    : AppException(block.message)
    , m_block(std::move(block))
{
}

namespace {

const QString kUnauthenticatedKey = QStringLiteral("meeting.error.unauthenticated");
const QString kBackendUnavailableKey = QStringLiteral("meeting.error.backend_unavailable");
const QString kTimeoutKey = QStringLiteral("meeting.error.timeout");
// keyOfRoot does not return this key; it only selects the text used when an error has none of its
// own.
const QString kOperationFailedKey = QStringLiteral("meeting.error.operation_failed");

// A key other than the first three gets the general failure text, so the result is not empty.
QString builtInText(const QString &key)
{
    if (key == kUnauthenticatedKey)
        return QStringLiteral("请先登录账号，然后重新加载当前页面。");
    if (key == kBackendUnavailableKey)
        return QStringLiteral("无法连接本地处理服务，请稍后重试。");
    if (key == kTimeoutKey)
        return QStringLiteral("请求超时，请稍后重试。");
    return QStringLiteral("操作失败，请稍后重试。");
}

// The failure inside provider wrappers.
MeetingError rootOf(const MeetingError &error)
{
    if (const std::exception_ptr *exception = error.exception())
        return rootProviderError(*exception);
    return error;
}

// On success the returned pointer refers to the caller's storage, not to the exception, so it
// stays valid as long as that storage does. Null means the error is not a record, and storage is
// left untouched.
const clientpb::Error *recordOf(const std::exception_ptr &error, clientpb::Error &storage)
{
    const auto *record = exceptionAs<clientpb::Error>(error);
    if (!record)
        return nullptr;
    storage = *record;
    return &storage;
}

// Expects a root already unwrapped by rootOf. The record test comes before the general one so that
// a record is judged by its own fields.
std::optional<AccessBlock> blockOfMeetingError(const MeetingError &root, const QString &spaceId)
{
    if (const QString *text = root.text())
        return AccessBlock::fromText(*text, spaceId);
    const std::exception_ptr &error = *root.exception();
    clientpb::Error storage;
    if (const clientpb::Error *record = recordOf(error, storage))
        return AccessBlock::fromCommonError(*record, spaceId);
    return AccessBlock::fromError(error, kMeetingFeatureName, spaceId);
}

// A bare text is already the user's text; anything else goes through the
// public mapping (never a server text).
QString publicTextOf(const MeetingError &root)
{
    if (const QString *text = root.text())
        return *text;
    return publicErrorMessage(*root.exception());
}

// Differs from publicTextOf for exceptions that are not records: those give their own text form
// here instead of the public mapping.
QString textFormOf(const MeetingError &root)
{
    if (const QString *text = root.text())
        return *text;
    const std::exception_ptr &error = *root.exception();
    clientpb::Error storage;
    if (const clientpb::Error *record = recordOf(error, storage))
        return safePublicMessage(*record);
    return exceptionTextForm(error);
}

std::optional<QString> keyOfRoot(const MeetingError &root)
{
    // The space id is irrelevant here because only the reason is read. Blocks with other reasons
    // fall through to the text search.
    if (const auto block = blockOfMeetingError(root, QString())) {
        if (block->reason == AccessBlockReason::unauthenticated)
            return kUnauthenticatedKey;
        if (block->reason == AccessBlockReason::nodeAgentUnavailable)
            return kBackendUnavailableKey;
    }
    const QString text = publicTextOf(root);
    auto containsAny = [&text](const QStringList &markers) {
        for (const QString &marker : markers)
            if (text.contains(marker))
                return true;
        return false;
    };
    // Matching is case-sensitive and the first group wins: a text holding both UNAVAILABLE and
    // DEADLINE_EXCEEDED gives the backend key, not the timeout key.
    if (containsAny(
            {QStringLiteral("UNAVAILABLE"), QStringLiteral("Connection refused"), QStringLiteral("SocketException")}))
        return kBackendUnavailableKey;
    if (containsAny({QStringLiteral("DEADLINE_EXCEEDED"), QStringLiteral("DeadlineExceeded")}))
        return kTimeoutKey;
    return std::nullopt;
}

// Every field stays but the space id (when one is given), the message (when
// given, also an empty one) and the return route (when one is given).
AccessBlock copyAccessBlock(AccessBlock block, std::optional<QString> message = std::nullopt,
                            const QString &returnTo = {}, const QString &spaceId = {})
{
    if (!spaceId.isEmpty())
        block.spaceId = spaceId;
    if (message)
        block.message = *message;
    if (!returnTo.isEmpty())
        block.returnTo = returnTo;
    return block;
}

QString lookup(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    // An unmounted ref must not be asked for its container, so null is passed in its place.
    return i18n::tr(ref.mounted() ? &ref.container() : nullptr, key, fallback, args);
}

} // namespace

std::optional<QString> meetingUserVisibleErrorKey(const MeetingError &error)
{
    return keyOfRoot(rootOf(error));
}

QString meetingUserVisibleError(const MeetingError &error)
{
    const MeetingError root = rootOf(error);
    if (const auto key = keyOfRoot(root))
        return builtInText(*key);
    // Labels come off in this order, and trimming precedes the emptiness test, so a text left with
    // only spaces counts as empty.
    const QString text =
        withoutLeadingLabel(withoutLeadingLabel(textFormOf(root), u"Bad state:"), u"Exception:").trimmed();
    return text.isEmpty() ? builtInText(kOperationFailedKey) : text;
}

std::optional<AccessBlock> meetingAccessBlockFromError(const MeetingError &error, const QString &spaceId)
{
    // A null exception pointer means no failure, so it is answered before rootOf would have to
    // unwrap it.
    const std::exception_ptr *exception = error.exception();
    if (exception && !*exception)
        return std::nullopt;
    const MeetingError root = rootOf(error);
    if (const std::exception_ptr *rootException = root.exception()) {
        // A block already decided by the thrower keeps its reason, message and return route; only
        // a non-empty space id replaces its own.
        if (const auto *blocked = exceptionAs<MeetingAccessBlockedException>(*rootException))
            return copyAccessBlock(blocked->block(), std::nullopt, QString(), spaceId);
    }
    const auto block = blockOfMeetingError(root, spaceId);
    if (!block)
        return std::nullopt;
    const bool unauthenticated = block->reason == AccessBlockReason::unauthenticated;
    // An empty string is passed as a given message, which clears the text; nullopt would have kept
    // it.
    return copyAccessBlock(*block, unauthenticated ? QString() : block->message, QString(), spaceId);
}

QString localizedMeetingUserVisibleError(Ref &ref, const MeetingError &error)
{
    // With a key, this is that key's built-in text; without one, it is returned as it is,
    // untranslated.
    const QString fallback = meetingUserVisibleError(error);
    const auto key = meetingUserVisibleErrorKey(error);
    return key ? lookup(ref, *key, fallback) : fallback;
}

std::optional<AccessBlock> meetingAccessBlockFor(Ref &ref, const MeetingError &error)
{
    const auto block = meetingAccessBlockFromError(error);
    if (!block)
        return std::nullopt;
    const bool unauthenticated = block->reason == AccessBlockReason::unauthenticated;
    return copyAccessBlock(*block, unauthenticated ? QString() : localizedMeetingUserVisibleError(ref, error));
}

QString meetingText(Ref &ref, const QString &key, const TrArgs &args, const QString &fallback)
{
    return lookup(ref, key, fallback, args);
}
