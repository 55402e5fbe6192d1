#pragma once

#include "base/errors.h"
#include "base/regular_file.h"
#include "core/i18n/i18n_service.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <functional>

#include <optional>

// A file a reader refuses before it reads a byte: a folder, a name whose bytes
// Qt could not decode, something that is not a regular file (a named pipe, a
// device, a socket, also behind a link), or more bytes than the reader's
// budget. The message is already in the interface language and is shown as it is.
class FileRefusedError final : public FileSystemError
{
public:
    enum class Reason { folder, unreadableName, tooLarge, notRegular };

    FileRefusedError(Reason reason, const QString &path, qint64 limit = 0);

    Reason reason() const noexcept { return m_reason; }
    qint64 limit() const noexcept { return m_limit; }

    // The refusal's text, looked up with translate (the message uses the
    // interface language's tables).
    static QString sentence(Reason reason, const QString &path, qint64 limit, const TextLookup &translate);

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
// name could not be decoded, is not a regular file once links are followed,
// or holds more than limit bytes. Any other missing file passes: opening it
// gives the reader's own error.
void check(const QString &path, qint64 limit);

// For services that report a missing input themselves: the refusal's text
// when path is a folder, is not a regular file or names no file because of
// its undecodable name.
std::optional<QString> refusalText(const QString &path);

// The one way a whole file is read: check() first, then an open that never
// waits (a pipe swapped in after the check is refused too) and reads that
// stop at limit bytes whatever the size stat gave (a file that grows is
// refused as too large). take gets the bytes block by block, in order.
// Throws FileRefusedError, or FileSystemError when opening or reading fails.
using BlockSink = std::function<void(QByteArrayView block)>;
void readBlocks(const QString &path, qint64 limit, const BlockSink &take);
QByteArray readWhole(const QString &path, qint64 limit);
// For readers that read as they go (the PDF engine, Qt Pdf, qpdf): check(),
// then the same open that never waits and checks what it opened, refused as
// too large when it holds more than limit bytes. The readers take the
// descriptor, so a name swapped afterwards changes nothing. Throws
// FileRefusedError, or FileSystemError when opening fails.
OpenedFile openChecked(const QString &path, qint64 limit);
// The first count bytes (fewer for a shorter file), for readers of a header:
// the same refusals, without the budget.
QByteArray readHead(const QString &path, qint64 count);

} // namespace FileReadBudget
