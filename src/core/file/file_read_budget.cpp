#include "core/file/file_read_budget.h"

#include "core/i18n/app_language.h"
#include "core/i18n/i18n_service.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <mutex>

namespace {

// The services run on workers without the page's tables: the interface
// language is the default locale the shell sets, and its tables are loaded
// once per language on the first refusal.
QString translated(const QString &key, const QString &fallback, const TrArgs &args)
{
    static std::mutex mutex;
    static std::optional<I18nService> tables;
    const Language language = AppLanguage::forApplication(AppLanguage::fromLocale(QLocale()));
    const std::lock_guard lock(mutex);
    if (!tables || tables->language() != language) {
        try {
            tables = I18nService::load(language);
        } catch (const AppException &) {
            return fallbackText(key, fallback, args);
        }
    }
    return tables->tr(key, fallback, args);
}

QString messageFor(FileRefusedError::Reason reason, const QString &path, qint64 limit)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (reason) {
    case FileRefusedError::Reason::folder:
        return translated(QStringLiteral("common.file_is_folder"), QStringLiteral("“{file}”是文件夹，不是文件"),
                          {{QStringLiteral("file"), file}});
    case FileRefusedError::Reason::unreadableName:
        return translated(QStringLiteral("common.file_name_unreadable"),
                          QStringLiteral("无法读取文件名（不是有效的 UTF-8）：{file}"),
                          {{QStringLiteral("file"), file}});
    case FileRefusedError::Reason::tooLarge:
        break;
    }
    return translated(QStringLiteral("common.file_too_large"),
                      QStringLiteral("文件“{file}”太大，超过上限 {limit}"),
                      {{QStringLiteral("file"), file},
                       {QStringLiteral("limit"), QLocale::c().formattedDataSize(limit, 0, QLocale::DataSizeIecFormat)}});
}

// Qt decodes a name that is not valid UTF-8 with replacement characters, so
// the text no longer leads back to the bytes on disk.
bool nameIsUndecodable(const QString &path, const QFileInfo &info)
{
    return !info.exists() &&
           (path.contains(QChar::ReplacementCharacter) || QFile::decodeName(QFile::encodeName(path)) != path);
}

} // namespace

FileRefusedError::FileRefusedError(Reason reason, const QString &path, qint64 limit)
    : FileSystemError(messageFor(reason, path, limit), path)
    , m_reason(reason)
    , m_limit(limit)
{
}

namespace FileReadBudget {

void check(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw FileRefusedError(FileRefusedError::Reason::folder, path);
    if (nameIsUndecodable(path, info))
        throw FileRefusedError(FileRefusedError::Reason::unreadableName, path);
    if (info.size() > limit)
        throw FileRefusedError(FileRefusedError::Reason::tooLarge, path, limit);
}

std::optional<QString> refusalText(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return FileRefusedError(FileRefusedError::Reason::folder, path).message();
    if (nameIsUndecodable(path, info))
        return FileRefusedError(FileRefusedError::Reason::unreadableName, path).message();
    return std::nullopt;
}

} // namespace FileReadBudget
