#pragma once

#include "base/errors.h"

#include <QtCore/QString>

// A text file whose bytes are not valid UTF-8.
class NotUtf8Error final : public FormatError
{
public:
    explicit NotUtf8Error(QString path);

    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

// Whole text files as the tools and exports read and write them: strict UTF-8.
// Blocking; pages call these through runInBackground.
namespace TextFileIo {

// Throws FileRefusedError for a folder, an undecodable name or a file over
// FileReadBudget::textBytes, FileSystemError when the file cannot be read and
// NotUtf8Error when its bytes are not valid UTF-8.
QString readUtf8(const QString &path);
// The bytes readUtf8 would decode, with the same refusals and without the
// byte-order mark it drops, but not checked to be UTF-8: for work that stays
// on the bytes and checks them as it goes.
QByteArray readUtf8Unchecked(const QString &path);
// Writes a temporary file beside the target and renames it over the target,
// so a failed write leaves the old file whole. Throws FileWriteError.
void replaceUtf8(const QString &path, const QString &text);

} // namespace TextFileIo
