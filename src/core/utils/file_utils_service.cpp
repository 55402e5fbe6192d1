/*
 * Runs desktop open requests as coroutines over the platform's opener. The methods log the
 * request, await the opener and turn a std::exception into a logged false. Only openFile has a
 * second way to try, and only openUrl filters what it is given.
 */
#include "core/utils/file_utils_service.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "platform/platform.h"
#include "platform/system_opener.h"

#include <QtCore/QUrl>

namespace {

const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("FileUtils"));
    return log;
}

SystemOpener &opener()
{
    // Looked up on each call and not owned here, so nothing holds on to an opener between
    // requests.
    SystemOpener *seam = Platform::instance().opener.get();
    if (!seam)
        throw StateError(QStringLiteral("系统打开服务不可用"));
    return *seam;
}

// The comparison is case-sensitive, so callers pass the scheme in lower case.
bool isAllowedOutsideScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

} // namespace

FileUtilsService &FileUtilsService::instance()
{
    static FileUtilsService service;
    return service;
}

// Only an exception leads to the fallback; a plain false from the opener is returned as it is.
// path is taken by value so that the coroutine owns it across the waits.
QCoro::Task<bool> FileUtilsService::openFile(QString path)
{
    logger().i(QStringLiteral("openFile: ") + path);
    try {
        auto task = opener().openFile(path);
        const bool done = co_await task;
        logger().d(QStringLiteral("openFile 结果: %1").arg(done ? QStringLiteral("done") : QStringLiteral("error")));
        co_return done;
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("打开文件服务失败，尝试备选方案"), LogError(error, true));
    }
    // C++ forbids co_await inside a catch handler, so the second attempt follows it in a try block
    // of its own.
    try {
        const QUrl fileUrl = QUrl::fromLocalFile(path);
        auto fallback = opener().openUrl(fileUrl);
        co_return co_await fallback;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("openFile 备选方案也失败"), LogError(error, true));
    }
    co_return false;
}

QCoro::Task<bool> FileUtilsService::openDirectory(QString path)
{
    logger().i(QStringLiteral("openDirectory: ") + path);
    try {
        auto task = opener().openDirectory(path);
        // Awaiting inside the try lets the catch below also see failures that arise during the
        // wait.
        co_return co_await task;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("openDirectory 失败"), LogError(error, true));
    }
    co_return false;
}

QCoro::Task<bool> FileUtilsService::revealInExplorer(QString path)
{
    logger().i(QStringLiteral("revealInExplorer: ") + path);
    logger().d(QStringLiteral("使用 macOS open -R 命令"));
    try {
        auto task = opener().revealInFileManager(path);
        const bool shown = co_await task;
        logger().d(
            QStringLiteral("revealInExplorer 结果: %1").arg(shown ? QStringLiteral("true") : QStringLiteral("false")));
        co_return shown;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("revealInExplorer 失败"), LogError(error, true));
    }
    co_return false;
}

QCoro::Task<bool> FileUtilsService::openUrl(QString url, UrlOrigin origin)
{
    logger().i(QStringLiteral("openUrl: ") + url);
    try {
        // StrictMode leaves malformed text invalid where the default mode would try to repair it.
        const QUrl uri(url, QUrl::StrictMode);
        if (!uri.isValid())
            throw FormatError(QStringLiteral("无效的 URL: ") + uri.errorString());
        // Outside addresses could otherwise name local files or custom handlers.
        const bool launchable = !uri.scheme().isEmpty()
                                && (origin == UrlOrigin::application || isAllowedOutsideScheme(uri.scheme().toLower()));
        if (launchable) {
            auto task = opener().openUrl(uri);
            if (co_await task)
                co_return true;
        }
        logger().w(QStringLiteral("无法打开 URL: ") + url);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("openUrl 失败"), LogError(error, true));
    }
    co_return false;
}
