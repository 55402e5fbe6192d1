#pragma once

#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "core/widgets/access/access_block.h"

#include <QtCore/QString>

#include <exception>
#include <optional>
#include <variant>

class Ref;

namespace tessaramundelion::client::common {
class Error;
}

// Any failure the meeting screens explain: an exception (possibly wrapped by
// a provider build), a node-agent error record, or a bare text that is
// already meant for the user (a record's public message).
class MeetingError final
{
public:
    MeetingError(std::exception_ptr error);                              // NOLINT: any failure converts
    MeetingError(const tessaramundelion::client::common::Error &record); // NOLINT
    MeetingError(QString text);                                          // NOLINT

    // The exception, or null for a text.
    const std::exception_ptr *exception() const { return std::get_if<std::exception_ptr>(&m_error); }
    const QString *text() const { return std::get_if<QString>(&m_error); }

private:
    std::variant<std::exception_ptr, QString> m_error;
};

// A meeting failure that blocks the whole page; its text is the block's message.
class MeetingAccessBlockedException final : public AppException
{
public:
    explicit MeetingAccessBlockedException(AccessBlock block);

    const AccessBlock &block() const noexcept { return m_block; }

private:
    AccessBlock m_block;
};

inline const QString kMeetingFeatureName = QStringLiteral("会议记录");

// "meeting.error.unauthenticated", "meeting.error.backend_unavailable",
// "meeting.error.timeout" or none.
std::optional<QString> meetingUserVisibleErrorKey(const MeetingError &error);
// Never empty: the built-in text of the key, else the error's own text
// without its "Bad state:" / "Exception:" label, else the operation failure.
QString meetingUserVisibleError(const MeetingError &error);
// The block of a page: a blocked exception's own, else the one its text or
// record gives; the message is emptied for a missing login.
std::optional<AccessBlock> meetingAccessBlockFromError(const MeetingError &error, const QString &spaceId = {});

// The lookups of the meeting notifiers: the tables are read once through ref
// (no subscription); without tables, the built-in texts.
QString localizedMeetingUserVisibleError(Ref &ref, const MeetingError &error);
// The page block with the localized text as its message (empty for a missing login).
std::optional<AccessBlock> meetingAccessBlockFor(Ref &ref, const MeetingError &error);
QString meetingText(Ref &ref, const QString &key, const TrArgs &args, const QString &fallback);
