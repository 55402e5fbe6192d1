#pragma once

#include "base/errors.h"

#include <QtCore/QString>

#include <optional>

// A file a reader refuses before it reads a byte: a folder, a name whose bytes
// Qt could not decode, or more bytes than the reader's budget. The message is
// already in the interface language and is shown as it is.
class FileRefusedError final : public FileSystemError
{
public:
    enum class Reason { folder, unreadableName, tooLarge };

    FileRefusedError(Reason reason, const QString &path, qint64 limit = 0);

    Reason reason() const noexcept { return m_reason; }
    qint64 limit() const noexcept { return m_limit; }

private:
    Reason m_reason;
    qint64 m_limit = 0;
};

namespace FileReadBudget {

// Caps well above any real file of the kind, so a hostile one fails at once
// instead of costing gigabytes. Hashing streams and needs none.
inline constexpr qint64 textBytes = qint64(256) << 20; // text files, subtitles, dictionaries
// An uncompressed 8-bit RGBA picture at the pixel budget (2^28 pixels).
inline constexpr qint64 pictureBytes = qint64(1) << 30;
inline constexpr qint64 pdfBytes = qint64(1) << 30;

// Throws FileRefusedError when path is a folder, names no file because its
// name could not be decoded, or holds more than limit bytes. Any other missing
// file passes: opening it gives the reader's own error.
void check(const QString &path, qint64 limit);

// For services that report a missing input themselves: the refusal's text
// when path is a folder or names no file because of its undecodable name.
std::optional<QString> refusalText(const QString &path);

} // namespace FileReadBudget
