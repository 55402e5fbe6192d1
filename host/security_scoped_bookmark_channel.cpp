/*
 * Serves a method channel that turns paths into portable text and back, and keeps a list of paths
 * a caller has started to use. Calls enter through handle, which picks the branch by method name,
 * checks the arguments and asks the file system for the canonical path. The start and stop calls
 * and the readability query share one map, whose keys are plain strings, so a stop must use the
 * same spelling as its start. Registration stores the registry, which must outlive the handler
 * because the destructor takes the entry out again.
 */
#include "host/security_scoped_bookmark_channel.h"

#include "platform/platform.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include <filesystem>
#include <optional>
#include <system_error>

const QString SecurityScopedBookmarkHandler::channelName =
    QStringLiteral("com.tessaramundelion/security_scoped_bookmark");

namespace {

// Arguments that are not a map count as an empty map; a value that is not a
// string counts as missing.
std::optional<QString> stringArgument(const QVariant &arguments, const QString &name)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = arguments.toMap().value(name);
    // An absent key gives an invalid variant and ends here too. The type is tested before toString
    // because toString converts: a number 5 would otherwise pass as the path "5". An empty string
    // counts as present.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

struct Resolved
{
    QString path;
    QString error; // the system's description when resolving failed
};

Resolved canonicalPath(const QString &path)
{
    std::error_code ec;
    // canonical needs the item to exist: it follows symbolic links and removes "." and ".." parts.
    // With the error code argument a failed lookup is reported in ec instead of thrown.
    const std::filesystem::path canonical =
        std::filesystem::canonical(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        return {{}, QString::fromLocal8Bit(ec.message().c_str())};
    return {QFile::decodeName(QByteArray::fromStdString(canonical.string())), {}};
}

// Strict RFC 4648 text: the standard alphabet, padded, no whitespace.
std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    // The pattern bounds length and padding, so "L3RtcA==" passes and "L3RtcA" does not. Empty
    // text matches as well and goes on as zero bytes, so it is not answered with INVALID_BOOKMARK.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

MethodResult pathRequired()
{
    return MethodResult::error(QStringLiteral("INVALID_ARGS"), QStringLiteral("path required"));
}

MethodResult bookmarkRequired()
{
    return MethodResult::error(QStringLiteral("INVALID_ARGS"), QStringLiteral("bookmark required"));
}

MethodResult invalidBookmark()
{
    return MethodResult::error(QStringLiteral("INVALID_BOOKMARK"), QStringLiteral("bookmark 数据无效"));
}

} // namespace

SecurityScopedBookmarkHandler::~SecurityScopedBookmarkHandler()
{
    // The registered lambda holds this object's address, so it has to leave the registry first.
    // The pointer is null when registration never happened.
    if (m_registry)
        m_registry->removeHandler(channelName);
}

void SecurityScopedBookmarkHandler::registerChannel(MethodChannelRegistry &registry)
{
    m_registry = &registry;
    // handle has no suspension point, so the call is answered in one go and the coroutine only
    // wraps the result.
    registry.setHandler(channelName,
                        [this](const MethodCall &call) -> QCoro::Task<MethodResult> { co_return handle(call); });
}

void SecurityScopedBookmarkHandler::registerWhenLaunched(Platform &platform)
{
    // The timer is bound to m_launchContext, so platform must still exist when the event loop
    // first runs, but this object need not.
    QTimer::singleShot(0, &m_launchContext, [this, &platform] {
        // installQtPlatform fills every seam; the window manager stands for
        // the main window that launching needs.
        if (platform.windowManager)
            registerChannel(platform.methodChannels);
    });
}

MethodResult SecurityScopedBookmarkHandler::handle(const MethodCall &call)
{
    const QString &method = call.method;
    if (method == QLatin1String("createBookmark")) {
        const auto path = stringArgument(call.arguments, QStringLiteral("path"));
        if (!path)
            return pathRequired();
        const Resolved resolved = canonicalPath(*path);
        if (resolved.path.isEmpty())
            return MethodResult::error(QStringLiteral("BOOKMARK_CREATE_FAILED"),
                                       QStringLiteral("无法创建 bookmark: ") + resolved.error, *path);
        // The path is stored as UTF-8 and then encoded: "/tmp" becomes "L3RtcA==".
        return MethodResult::success(QString::fromLatin1(resolved.path.toUtf8().toBase64()));
    }
    if (method == QLatin1String("resolveBookmark") || method == QLatin1String("startAccessFromBookmark")) {
        const bool startAccess = method == QLatin1String("startAccessFromBookmark");
        const auto bookmark = stringArgument(call.arguments, QStringLiteral("bookmark"));
        if (!bookmark)
            return bookmarkRequired();
        const auto bytes = decodeStrictBase64(*bookmark);
        if (!bytes)
            return invalidBookmark();
        const QString stored = QString::fromUtf8(*bytes);
        const Resolved resolved = canonicalPath(stored);
        if (resolved.path.isEmpty()) {
            return startAccess ? MethodResult::error(QStringLiteral("BOOKMARK_ACCESS_FAILED"),
                                                     QStringLiteral("无法从 bookmark 开始访问: ") + resolved.error)
                               : MethodResult::error(QStringLiteral("BOOKMARK_RESOLVE_FAILED"),
                                                     QStringLiteral("无法解析 bookmark: ") + resolved.error);
        }
        // The item counts as stale when its canonical path has changed since the bookmark was
        // made. If /data/a was stored and /data is now a link to /mnt/data, the answer is
        // /mnt/data/a with isStale true.
        QVariantMap answer{{QStringLiteral("path"), resolved.path},
                           {QStringLiteral("isStale"), resolved.path != stored}};
        if (startAccess) {
            // The key is the resolved path, not the bookmark, so the caller ends this access with
            // the path from the answer.
            m_accessing.insert(resolved.path, resolved.path);
            answer.insert(QStringLiteral("accessGranted"), true);
        }
        return MethodResult::success(answer);
    }
    if (method == QLatin1String("startAccess")) {
        const auto path = stringArgument(call.arguments, QStringLiteral("path"));
        if (!path)
            return pathRequired();
        // Starts are not counted: a repeated start succeeds without a new lookup, even if the item
        // has gone since, and a single stop ends them all.
        if (m_accessing.contains(*path))
            return MethodResult::success(true);
        const Resolved resolved = canonicalPath(*path);
        if (resolved.path.isEmpty())
            return MethodResult::success(false);
        m_accessing.insert(*path, resolved.path);
        return MethodResult::success(true);
    }
    if (method == QLatin1String("stopAccess")) {
        const auto path = stringArgument(call.arguments, QStringLiteral("path"));
        if (!path)
            return pathRequired();
        // Removing a path that was never started changes nothing and still succeeds.
        m_accessing.remove(*path);
        return MethodResult::success();
    }
    if (method == QLatin1String("stopAccessAll")) {
        stopAccessAll();
        return MethodResult::success();
    }
    if (method == QLatin1String("isPathAccessible")) {
        const auto path = stringArgument(call.arguments, QStringLiteral("path"));
        if (!path)
            return MethodResult::success(false);
        // A recorded path is accessible without asking the disk; other paths depend on their
        // current read permission.
        return MethodResult::success(m_accessing.contains(*path) || QFileInfo(*path).isReadable());
    }
    return MethodResult::notImplemented();
}

void SecurityScopedBookmarkHandler::stopAccessAll()
{
    m_accessing.clear();
}

QStringList SecurityScopedBookmarkHandler::activeAccesses() const
{
    QStringList keys = m_accessing.keys();
    // A QHash has no stable order, so sorting makes the answer repeatable.
    keys.sort();
    return keys;
}
