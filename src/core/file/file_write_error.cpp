/*
 * Turns a system error number into a typed cause and a sentence for the user. The constructor runs
 * causeOf twice, once for the message given to the base class and once for m_cause, because the
 * base is built before the member exists. sentence gets its lookup as an argument, so the same
 * cause can be worded in a language other than the interface's.
 */
#include "core/file/file_write_error.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cerrno>

FileWriteError::FileWriteError(const QString &path, int osError)
    : FileSystemError(sentence(causeOf(osError), path, interfaceLanguageText), path, osError)
    , m_cause(causeOf(osError))
{
}

FileWriteError::Cause FileWriteError::causeOf(int osError) noexcept
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Cause::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return Cause::noPermission;
    case ENOENT:
    case ENOTDIR:
        return Cause::folderMissing;
    default:
        return Cause::other;
    }
}

QString FileWriteError::sentence(Cause cause, const QString &path, const TextLookup &translate)
{
    const QFileInfo info(path);
    // For a bare name such as "a.txt", info.path() is ".", and that is what {folder} then shows.
    const TrArgs args{{QStringLiteral("file"), info.fileName()},
                      {QStringLiteral("folder"), QDir::toNativeSeparators(info.path())}};
    switch (cause) {
    case Cause::diskFull:
        return translate(QStringLiteral("common.write_failure.disk_full"),
                         QStringLiteral("无法写入“{file}”：磁盘空间不足，请腾出空间或换一个文件夹"), args);
    case Cause::noPermission:
        return translate(QStringLiteral("common.write_failure.no_permission"),
                         QStringLiteral("无法写入“{file}”：没有写入文件夹“{folder}”的权限，或它是只读的"), args);
    case Cause::folderMissing:
        return translate(QStringLiteral("common.write_failure.folder_missing"),
                         QStringLiteral("无法写入“{file}”：文件夹“{folder}”已不存在"), args);
    case Cause::other:
        break;
    }
    // Only other gets here, and its text sends the reader to the log.
    return translate(QStringLiteral("common.write_failure.other"), QStringLiteral("无法写入“{file}”，详情已写入日志"),
                     args);
}
