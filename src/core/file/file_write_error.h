#pragma once

#include "base/errors.h"
#include "core/i18n/i18n_service.h"

#include <QtCore/QString>

// A result that could not be written on this machine: which file (the name
// the user asked for, never a hidden part file) and why, from the system's
// error number. Its message is the sentence the user sees, already in the
// interface language; localFailureText says the same in a page's language.
class FileWriteError final : public FileSystemError
{
public:
    // ENOSPC, EDQUOT, EFBIG: diskFull; EACCES, EPERM, EROFS: noPermission;
    // ENOENT, ENOTDIR: folderMissing; anything else: other.
    enum class Cause { diskFull, noPermission, folderMissing, other };

    FileWriteError(const QString &path, int osError);

    Cause cause() const noexcept { return m_cause; }

    static Cause causeOf(int osError) noexcept;

    // The sentence for cause and path, looked up with translate.
    static QString sentence(Cause cause, const QString &path, const TextLookup &translate);

private:
    Cause m_cause;
};
