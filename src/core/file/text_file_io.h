#pragma once

#include <QtCore/QString>

// Whole text files as the tools and exports read and write them: strict UTF-8.
// Blocking; pages call these through runInBackground.
namespace TextFileIo {

// Throws FileRefusedError for a folder, an undecodable name or a file over
// FileReadBudget::textBytes, FileSystemError when the file cannot be read and
// FormatError when its bytes are not valid UTF-8.
QString readUtf8(const QString &path);
// Writes a temporary file beside the target and renames it over the target,
// so a failed write leaves the old file whole. Throws FileSystemError.
void replaceUtf8(const QString &path, const QString &text);

} // namespace TextFileIo
