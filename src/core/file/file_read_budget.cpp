/*
 * Reads files under a byte limit and refuses what is not a readable regular file. A path is first
 * judged by name and file status in check(), then opened by openRegularOrThrow(), which judges
 * again what was really opened, because the path can change in between. readBlocks(), readWhole()
 * and readHead() share the loop in readUpTo(), while openChecked() hands the open file to the
 * caller. Refusals are thrown as FileRefusedError with a translated sentence, system failures as
 * FileSystemError with the error number.
 */
#include "core/file/file_read_budget.h"

#include "base/regular_file.h"
#include "core/i18n/i18n_service.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Qt decodes a name that is not valid UTF-8 with replacement characters, so
// the text no longer leads back to the bytes on disk.
bool nameIsUndecodable(const QString &path, const QFileInfo &info)
{
    // An existing file passes even with a replacement character in its name. For a missing one,
    // that character, or a text changed by encoding and decoding it again, shows that the name was
    // damaged.
    return !info.exists()
           && (path.contains(QChar::ReplacementCharacter) || QFile::decodeName(QFile::encodeName(path)) != path);
}

// Something that exists (links followed) and is neither a folder nor a
// regular file: opening a named pipe waits for a writer, and a device such as
// /dev/zero reads without end.
bool isSpecialFile(const QString &path)
{
    struct stat status
    {
    };
    // A failed stat gives false, so a missing file is not refused here and the later open reports
    // it.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)
           && !S_ISDIR(status.st_mode);
}

std::optional<FileRefusedError::Reason> refusalOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return FileRefusedError::Reason::folder;
    if (nameIsUndecodable(path, info))
        return FileRefusedError::Reason::unreadableName;
    if (isSpecialFile(path))
        return FileRefusedError::Reason::notRegular;
    return std::nullopt;
}

[[noreturn]] void throwOsError(const QString &path, int error)
{
    throw FileSystemError(QString::fromLocal8Bit(std::strerror(error)), path, error);
}

// The checked open (never waits, checks what was opened) as this layer's
// errors.
OpenedFile openRegularOrThrow(const QString &path)
{
    RegularFileOpening opening = openRegularFile(path);
    switch (opening.status) {
    case RegularFileOpening::Status::opened:
        return std::move(opening.file);
    case RegularFileOpening::Status::folder:
        throw FileRefusedError(FileRefusedError::Reason::folder, path);
    case RegularFileOpening::Status::notRegular:
        throw FileRefusedError(FileRefusedError::Reason::notRegular, path);
    case RegularFileOpening::Status::failed:
        break;
    }
    // Reached for a failed opening. The number comes from the opening itself, as errno may have
    // changed since.
    throwOsError(path, opening.error);
}

// Reads what was opened block by block until the end, or throws once more
// than limit bytes came.
void readUpTo(const QString &path, qint64 limit, bool refuseBeyond, const FileReadBudget::BlockSink &take)
{
    const OpenedFile file = openRegularOrThrow(path);
    constexpr qsizetype blockBytes = 1024 * 1024;
    QByteArray block(blockBytes, Qt::Uninitialized);
    qint64 total = 0;
    // With refuseBeyond the loop runs to the end of the file, because only a byte past the limit
    // proves it too large. Without it, reading stops once limit bytes have come.
    while (total < limit || refuseBeyond) {
        // A head of 1536 KiB is asked for as 1024 KiB, then 512 KiB, so no byte beyond it is
        // delivered.
        const qsizetype wanted = qsizetype(std::min<qint64>(blockBytes, refuseBeyond ? blockBytes : limit - total));
        const ssize_t got = ::read(file.descriptor(), block.data(), size_t(wanted));
        if (got < 0) {
            // A signal interrupted the call before anything was read, so the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            throwOsError(path, errno);
        }
        if (got == 0)
            return;
        total += got;
        // Checked before the block is handed on: with a limit of 10, a file of 10 bytes passes and
        // one of 11 throws. The sink may already hold earlier blocks by then, but never more than
        // limit bytes.
        if (refuseBeyond && total > limit)
            throw FileRefusedError(FileRefusedError::Reason::tooLarge, path, limit);
        // The view points into the buffer that the next read overwrites, so a sink must copy what
        // it keeps.
        take(QByteArrayView(block.constData(), got));
    }
}

} // namespace

// The sentence is made at construction, so it stays in the language of that moment. The limit
// matters to tooLarge only and is 0 for the other reasons given here.
FileRefusedError::FileRefusedError(Reason reason, const QString &path, qint64 limit)
    : FileSystemError(sentence(reason, path, limit, interfaceLanguageText), path)
    , m_reason(reason)
    , m_limit(limit)
{
}

QString FileRefusedError::sentence(Reason reason, const QString &path, qint64 limit, const TextLookup &translate)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (reason) {
    case Reason::folder:
        return translate(QStringLiteral("common.file_is_folder"), QStringLiteral("“{file}”是文件夹，不是文件"),
                         {{QStringLiteral("file"), file}});
    case Reason::unreadableName:
        return translate(QStringLiteral("common.file_name_unreadable"),
                         QStringLiteral("无法读取文件名（不是有效的 UTF-8）：{file}"),
                         {{QStringLiteral("file"), file}});
    case Reason::notRegular:
        return translate(QStringLiteral("common.file_not_regular"),
                         QStringLiteral("“{file}”不是普通文件（可能是管道或设备），无法读取"),
                         {{QStringLiteral("file"), file}});
    case Reason::tooLarge:
        break;
    }
    // The limit is written in binary units without decimals: textBytes appears as 256 MiB.
    return translate(QStringLiteral("common.file_too_large"), QStringLiteral("文件“{file}”太大，超过上限 {limit}"),
                     {{QStringLiteral("file"), file},
                      {QStringLiteral("limit"), QLocale::c().formattedDataSize(limit, 0, QLocale::DataSizeIecFormat)}});
}

namespace FileReadBudget {

void check(const QString &path, qint64 limit)
{
    if (const std::optional<FileRefusedError::Reason> reason = refusalOf(path))
        throw FileRefusedError(*reason, path);
    // A missing file has size 0 here and so passes; a file of exactly limit bytes passes too.
    if (QFileInfo(path).size() > limit)
        throw FileRefusedError(FileRefusedError::Reason::tooLarge, path, limit);
}

std::optional<QString> refusalText(const QString &path)
{
    // The error is built only for its message and is not thrown.
    if (const std::optional<FileRefusedError::Reason> reason = refusalOf(path))
        return FileRefusedError(*reason, path).message();
    return std::nullopt;
}

OpenedFile openChecked(const QString &path, qint64 limit)
{
    check(path, limit);
    OpenedFile file = openRegularOrThrow(path);
    // Measured on the opened file, since the one check() looked at may have grown or been
    // replaced.
    if (file.size() > limit)
        throw FileRefusedError(FileRefusedError::Reason::tooLarge, path, limit);
    return file;
}

void readBlocks(const QString &path, qint64 limit, const BlockSink &take)
{
    check(path, limit);
    readUpTo(path, limit, true, take);
}

QByteArray readWhole(const QString &path, qint64 limit)
{
    check(path, limit);
    QByteArray bytes;
    // The size only saves reallocations; a file reported as 0 bytes is still read to its end.
    if (const qint64 size = QFileInfo(path).size(); size > 0)
        bytes.reserve(qsizetype(size));
    readUpTo(path, limit, true, [&bytes](QByteArrayView block) { bytes.append(block); });
    return bytes;
}

QByteArray readHead(const QString &path, qint64 count)
{
    // No size exceeds this maximum, so only the kind of file or its name can be refused.
    check(path, std::numeric_limits<qint64>::max());
    QByteArray bytes;
    readUpTo(path, count, false, [&bytes](QByteArrayView block) { bytes.append(block); });
    return bytes;
}

} // namespace FileReadBudget
