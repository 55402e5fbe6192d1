#pragma once

#include <QtCore/QString>

// Reads a whole text file as strict UTF-8 (a leading byte-order mark is
// dropped). Blocking; pages call it through runInBackground.
// Throws FileSystemError when the file cannot be read and FormatError when
// its bytes are not valid UTF-8: malformed input is never patched with
// replacement characters.
QString readUtf8TextFile(const QString &path);
