#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

class MethodChannelRegistry;

// Asks the host for a security-scoped bookmark of a folder the user picked
// and keeps every bookmark in "macos_bookmarks.json" under
// HOME/.config/tessaramundelion, so the host can reopen the folder later.
class MacosBookmarkService final
{
public:
    static const QString channelName;

    static MacosBookmarkService &instance();

    // Calls the channel on the given registry (the process's by default).
    explicit MacosBookmarkService(const MethodChannelRegistry *registry = nullptr);
    Q_DISABLE_COPY_MOVE(MacosBookmarkService)

    // Never fails: problems are printed to the debug log and nothing is stored.
    QCoro::Task<> createAndSave(QString path);

    const QHash<QString, QString> &cache() const noexcept { return m_cache; }

    // The cache file, or nothing without HOME: the cache never goes to a
    // shared folder such as /tmp.
    static std::optional<QString> cacheFilePath();

private:
    // Until one load succeeds each call tries again; false while the file is unreadable.
    bool loadCacheOnce();
    void writeCache();

    const MethodChannelRegistry *m_registry;
    QHash<QString, QString> m_cache;
    bool m_loaded = false;
};
