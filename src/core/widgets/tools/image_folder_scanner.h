#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Lists picture files of a folder. Symbolic links are followed, but a folder
// (device and inode) is entered only once, so a link to an ancestor cannot
// make the walk loop. A listing error ends the walk with FileSystemError.
// Blocking: run it on a worker.
class ImageFolderScanner final
{
public:
    ImageFolderScanner() = delete;

    // Files whose extension (lower-cased, without the dot) is one of
    // `extensions`, in listing order; recursive or only the folder itself.
    static QStringList scan(const QString &folder, const QStringList &extensions, bool recursive = true);
    // Never throws: a listing error ends the walk and what was found before
    // it is returned (nothing for a folder that cannot be opened).
    static QStringList scanKeepingFound(const QString &folder, const QStringList &extensions);
    // The first such file of a walk (recursive, or the folder's own entries);
    // folders that cannot be listed are passed over, so the search goes on
    // past them.
    static std::optional<QString> findFirst(const QString &folder, const QStringList &extensions,
                                            bool recursive = true);
    // True when the path names a folder, links followed.
    static bool isDirectory(const QString &path);
    static bool isFile(const QString &path);
    static bool hasExtension(const QString &path, const QStringList &extensions);
};
