#include "features/convert/ui/widgets/convert_folder_scan.h"

#include "base/errors.h"
#include "core/widgets/tools/image_folder_scanner.h"

#include <QtCore/QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void listingFailed(const fs::path &path, const std::error_code &error)
{
    throw FileSystemError(QString::fromStdString(error.message()), QFile::decodeName(path.c_str()));
}

} // namespace

QStringList scanFolderForImages(const QString &folder, const QStringList &extensions)
{
    QStringList found = scanFolderFiles(folder);
    found.removeIf([&extensions](const QString &path) { return !ImageFolderScanner::hasExtension(path, extensions); });
    return found;
}

QStringList scanFolderFiles(const QString &folder)
{
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // Without follow_directory_symlink a linked folder is listed as a link and not entered.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error)
        listingFailed(root, error);
    QStringList found;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statError;
        const fs::file_status status = it->symlink_status(statError);
        if (statError || !fs::is_regular_file(status))
            continue;
        found << QFile::decodeName(it->path().c_str());
    }
    // A failed step ends the walk (the iterator becomes the end) with the error set.
    if (error)
        listingFailed(root, error);
    return found;
}
