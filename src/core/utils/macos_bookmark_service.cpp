/*
 * Asks the host over a method channel for a bookmark of a path and keeps each answer in memory and
 * in a JSON object that maps paths to bookmark texts. A save first merges the file into memory,
 * then writes the whole map back, so bookmarks from earlier runs survive. A failed load leaves the
 * loaded flag unset, which holds back the write and lets the next save try again. App errors in
 * loading and writing end as debug lines where they occur.
 */
#include "core/utils/macos_bookmark_service.h"

#include "base/errors.h"
#include "platform/method_channel.h"
#include "platform/platform.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QVariantMap>

const QString MacosBookmarkService::channelName = QStringLiteral("com.tessaramundelion/security_scoped_bookmark");

namespace {

// Through qDebug, so the lines reach the log redacted and only at debug level.
void print(const QString &text)
{
    qDebug().noquote() << text;
}

// Every folder made here is private to the user.
void makePrivateFolder(const QString &path)
{
    // A folder that already exists is taken as it is; its permissions are not changed.
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw FileSystemError(QStringLiteral("无法创建目录"), path);
}

// A link could point the read or the replacing write at another file.
void refuseSymlink(const QString &file)
{
    if (QFileInfo(file).isSymLink())
        throw FileSystemError(QStringLiteral("缓存文件是符号链接"), file);
}

// Turns a missing HOME into an exception, so that loading and writing each end in their own catch.
QString requireCacheFile()
{
    const auto file = MacosBookmarkService::cacheFilePath();
    if (!file)
        throw StateError(QStringLiteral("HOME 未设置"));
    return *file;
}

} // namespace

MacosBookmarkService &MacosBookmarkService::instance()
{
    static MacosBookmarkService service;
    return service;
}

MacosBookmarkService::MacosBookmarkService(const MethodChannelRegistry *registry)
    : m_registry(registry)
{
}

std::optional<QString> MacosBookmarkService::cacheFilePath()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return std::nullopt;
    // A HOME that ends in a slash gives no double slash: cleanPath folds "/home/a//.config" into
    // "/home/a/.config".
    return QDir::cleanPath(home + QStringLiteral("/.config/tessaramundelion/macos_bookmarks.json"));
}

// The path is taken by value so that the coroutine frame owns it: a reference could dangle while
// the call waits for the host.
QCoro::Task<> MacosBookmarkService::createAndSave(QString path)
{
    if (path.isEmpty())
        co_return;
    try {
        // A null registry means the process's own one, looked up at each call and not at
        // construction.
        const MethodChannel channel(channelName, m_registry ? *m_registry : Platform::instance().methodChannels);
        const QVariantMap arguments{{QStringLiteral("path"), path}};
        auto task = channel.invokeMethod(QStringLiteral("createBookmark"), arguments);
        const QVariant answer = co_await task;
        if (answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
            co_return;
        // The file is read only after a usable answer, so a call that gets no bookmark leaves
        // memory and disk alone.
        const bool loaded = loadCacheOnce();
        // A new bookmark for a known path replaces the old one. It goes into memory even after a
        // failed load, so a later save can still merge and write it.
        m_cache.insert(path, answer.toString());
        // A cache file that could not be read is never replaced by what memory
        // holds: that would drop every bookmark it kept.
        if (!loaded)
            co_return;
        writeCache();
        print(QStringLiteral("[Bookmark] 已保存: ") + path);
    } catch (const AppException &error) {
        print(QStringLiteral("[Bookmark] 创建失败 (") + path + QStringLiteral("): ") + error.message());
    } catch (const std::exception &error) {
        print(QStringLiteral("[Bookmark] 创建失败 (") + path + QStringLiteral("): ") + QString::fromUtf8(error.what()));
    }
}

bool MacosBookmarkService::loadCacheOnce()
{
    if (m_loaded)
        return true;
    try {
        const QString path = requireCacheFile();
        // A missing file is an empty cache, not a failure, or the first bookmark could never be
        // written. exists() follows links, so a link whose target is gone also looks missing; the
        // second test sends it on to be refused.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            m_loaded = true;
            return true;
        }
        refuseSymlink(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(file.errorString(), path);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw FormatError(parseError.errorString());
        if (!document.isObject())
            throw FormatError(QStringLiteral("缓存不是 JSON 对象"));
        const QJsonObject object = document.object();
        // Filled aside and moved into m_cache at the end, so a bad value half way through leaves
        // memory and the loaded flag unchanged.
        QHash<QString, QString> loaded;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                throw FormatError(QStringLiteral("缓存值不是文本: ") + it.key());
            loaded.insert(it.key(), it.value().toString());
        }
        // Bookmarks made while the file was unreadable win over its older ones.
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
            loaded.insert(it.key(), it.value());
        m_cache = std::move(loaded);
        m_loaded = true;
        return true;
    } catch (const AppException &error) {
        print(QStringLiteral("[Bookmark] 加载缓存失败: ") + error.message());
        return false;
    }
}

// Replaces the whole file with m_cache, so the map must already hold the file's entries: call it
// only after loadCacheOnce gave true.
void MacosBookmarkService::writeCache()
{
    try {
        const QString path = requireCacheFile();
        const QFileInfo info(path);
        // mkdir makes one level only, so the parent folder has to come first. HOME itself must
        // exist, else the first mkdir fails.
        makePrivateFolder(QFileInfo(info.absolutePath()).absolutePath());
        makePrivateFolder(info.absolutePath());
        refuseSymlink(path);
        QJsonObject object;
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
            object.insert(it.key(), it.value());
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failure before
        // that leaves the old cache whole. commit also reports an earlier failed write.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw FileSystemError(file.errorString(), path);
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw FileSystemError(file.errorString(), path);
    } catch (const AppException &error) {
        print(QStringLiteral("[Bookmark] 保存缓存失败: ") + error.message());
    }
}
