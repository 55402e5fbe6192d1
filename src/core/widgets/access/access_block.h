#pragma once

#include <QtCore/QString>

#include <exception>
#include <optional>

namespace tessaramundelion::client::common {
class Error;
}

enum class AccessBlockReason { unauthenticated, nodeAgentUnavailable };

// Why a whole page cannot be shown, and what to say under the title.
struct AccessBlock
{
    AccessBlockReason reason = AccessBlockReason::unauthenticated;
    QString spaceId;
    QString fallbackFeatureName;
    QString message;
    QString returnTo;

    // Never fails; an error that does not block the page gives nothing.
    static std::optional<AccessBlock> fromError(const std::exception_ptr &error, const QString &fallbackFeatureName,
                                                const QString &spaceId);
    static std::optional<AccessBlock> fromCommonError(const tessaramundelion::client::common::Error &error,
                                                      const QString &spaceId);
    // The text with one leading "Exception:" then one "Bad state:" removed, trimmed.
    static QString normalizedErrorText(const QString &text);
    static std::optional<AccessBlock> fromText(const QString &text, const QString &spaceId);

    bool operator==(const AccessBlock &) const = default;
};
