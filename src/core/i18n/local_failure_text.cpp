/*
 * Turns an exception from local file work into one sentence for the user and a technical line for
 * the log. The exception is rethrown to find its type: two file error types build their own
 * sentence and return at once, while the others select a key and built-in text that the common
 * tail looks up and fills with the file name.
 */
#include "core/i18n/local_failure_text.h"

#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"
#include "core/file/text_file_io.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"

#include <QtCore/QFileInfo>

QString localFailureText(ProviderContainer *container, const std::exception_ptr &error, const QString &path)
{
    QString file = path;
    const char *key = "common.local_failure.other";
    const char *fallback = "处理“{file}”时出错，详情已写入日志";
    const TextLookup tables = [container](const QString &key, const QString &fallback, const TrArgs &args) {
        return i18n::tr(container, key, fallback, args);
    };
    try {
        // Handlers are tried from top to bottom, so a type derived from another one listed here
        // has to stand before it.
        std::rethrow_exception(error);
    } catch (const FileWriteError &e) {
        Log::w(QStringLiteral("本地写入失败: ") + exceptionTypeName(error) + QStringLiteral(": errno=")
               + QString::number(e.osError()));
        return FileWriteError::sentence(e.cause(), e.path().isEmpty() ? path : e.path(), tables);
    } catch (const FileRefusedError &e) {
        // Already says what is wrong with which file.
        return FileRefusedError::sentence(e.reason(), e.path().isEmpty() ? path : e.path(), e.limit(), tables);
    } catch (const NotUtf8Error &e) {
        // The path carried by the error wins; the caller's path only fills in when the error has
        // none.
        file = e.path().isEmpty() ? path : e.path();
        key = "common.local_failure.not_utf8";
        fallback = "“{file}”不是 UTF-8 编码的文本，无法打开";
    } catch (const FileSystemError &e) {
        file = e.path().isEmpty() ? path : e.path();
        key = "common.local_failure.file_access";
        fallback = "无法访问“{file}”，请检查文件是否存在以及访问权限";
    } catch (...) {
        key = "common.local_failure.other"; // anything else: the generic sentence
    }
    Log::w(QStringLiteral("本地处理失败: ") + exceptionTypeName(error) + QStringLiteral(": ")
           + exceptionTextForm(error));
    QString name = QFileInfo(file).fileName();
    // Looked up without arguments so that "{file}" survives; the quote removal below still has to
    // find it.
    QString text = i18n::tr(container, QString::fromLatin1(key), QString::fromUtf8(fallback));
    if (name.isEmpty()) {
        // No file to name: the same sentence about "the file", unquoted.
        name = i18n::tr(container, QStringLiteral("common.local_failure.this_file"), QStringLiteral("该文件"));
        // Both quote styles are handled because translations may use curly or straight ones.
        text.replace(QStringLiteral("“{file}”"), QStringLiteral("{file}"));
        text.replace(QStringLiteral("\"{file}\""), QStringLiteral("{file}"));
    }
    text = fillPlaceholders(text, {{QStringLiteral("file"), name}});
    // Without a file name, a translated sentence may open with a lower-case phrase for the file.
    // Chinese characters are unaffected.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

std::function<QString(const std::exception_ptr &)> localFailure(ProviderContainer *container, const QString &path)
{
    // The path is copied into the function, but the container is held as a bare pointer and must
    // outlive it unless it is null.
    return [container, path](const std::exception_ptr &error) { return localFailureText(container, error, path); };
}
