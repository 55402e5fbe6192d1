/*
 * Walks a folder depth first and hands each regular file with a wanted extension to a callback,
 * which may stop the walk. The three searches differ in how they treat a listing error: scan lets
 * it out, scanKeepingFound catches it and keeps its list, and findFirst passes over the folder.
 * Each call has its own visited set, so nothing is remembered between calls.
 */
#include "core/widgets/tools/image_folder_scanner.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QFile>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target give the same pair. On false, for a missing path or
// one that is not a folder, id is left as it was.
bool folderId(const fs::path &path, FolderId &id)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

[[noreturn]] void throwListingError(const fs::path &path, const std::error_code &error)
{
    throw FileSystemError(QString::fromStdString(error.message()), QFile::decodeName(path.c_str()));
}

// Hands each matching file to found, which answers whether to stop. With
// skipUnreadable a folder that cannot be listed is passed over.
bool walk(const fs::path &folder, const QStringList &extensions, bool recursive, bool skipUnreadable,
          std::set<FolderId> &visited, const std::function<bool(const QString &)> &found)
{
    FolderId id;
    // False here means "go on", not an error. If a/link points back to a, walking a stores its
    // pair, the link yields the same pair, and the insert fails, so the link is skipped. Two links
    // to one folder likewise list its files once.
    if (!folderId(folder, id) || !visited.insert(id).second)
        return false;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // increment(error) reports a failure through error, where ++ would throw a standard exception
    // that the callers here do not catch. A failed open skips the loop and is judged below with
    // the same variable.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path entry = it->path();
        std::error_code statError;
        const fs::file_status status = fs::status(entry, statError); // follows links
        if (statError)
            continue; // a dangling link names nothing
        const QString path = QFile::decodeName(entry.c_str());
        if (fs::is_directory(status)) {
            // A true from a subfolder is passed up through each level, so one stop ends the whole
            // walk.
            if (recursive && walk(entry, extensions, recursive, skipUnreadable, visited, found))
                return true;
        } else if (fs::is_regular_file(status) && ImageFolderScanner::hasExtension(path, extensions)) {
            if (found(path))
                return true;
        }
    }
    // Thrown from a subfolder, this leaves through every enclosing walk, so the remaining siblings
    // are not listed either.
    if (error && !skipUnreadable)
        throwListingError(folder, error);
    return false;
}

} // namespace

QStringList ImageFolderScanner::scan(const QString &folder, const QStringList &extensions, bool recursive)
{
    QStringList found;
    std::set<FolderId> visited;
    FolderId root;
    // walk answers false without a word for a root it cannot stat, which would look like an empty
    // folder, so the root is checked first.
    if (!folderId(fs::path(QFile::encodeName(folder).toStdString()), root))
        throw FileSystemError(QStringLiteral("无法读取文件夹"), folder);
    walk(fs::path(QFile::encodeName(folder).toStdString()), extensions, recursive, false, visited,
         [&found](const QString &path) {
             found << path;
             return false;
         });
    return found;
}

QStringList ImageFolderScanner::scanKeepingFound(const QString &folder, const QStringList &extensions)
{
    QStringList found;
    std::set<FolderId> visited;
    try {
        // The list is declared outside the try, so files added before a throw survive it. A
        // missing root gives an empty list, as there is no check like the one in scan.
        walk(fs::path(QFile::encodeName(folder).toStdString()), extensions, true, false, visited,
             [&found](const QString &path) {
                 found << path;
                 return false;
             });
    } catch (const FileSystemError &) {
        // What was listed before the error stands.
        Log::w(QStringLiteral("图片文件夹未能读完"), LogError(std::current_exception()));
    }
    return found;
}

std::optional<QString> ImageFolderScanner::findFirst(const QString &folder, const QStringList &extensions,
                                                     bool recursive)
{
    std::optional<QString> first;
    std::set<FolderId> visited;
    walk(fs::path(QFile::encodeName(folder).toStdString()), extensions, recursive, true, visited,
         [&first](const QString &path) {
             first = path;
             return true;
         });
    return first;
}

bool ImageFolderScanner::isDirectory(const QString &path)
{
    std::error_code error;
    // With the error_code overload a missing path gives false instead of an exception.
    return fs::is_directory(fs::status(fs::path(QFile::encodeName(path).toStdString()), error));
}

bool ImageFolderScanner::isFile(const QString &path)
{
    std::error_code error;
    return fs::is_regular_file(fs::status(fs::path(QFile::encodeName(path).toStdString()), error));
}

bool ImageFolderScanner::hasExtension(const QString &path, const QStringList &extensions)
{
    if (!path.contains(QLatin1Char('.')))
        return false;
    return extensions.contains(lowerExtensionAfterDot(path));
}
