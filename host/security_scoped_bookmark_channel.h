#pragma once

#include "platform/method_channel.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct Platform;

// The host's side of "com.tessaramundelion/security_scoped_bookmark". Without
// a sandbox a bookmark is the Base64 text of the item's canonical path, and
// starting access only records paths that exist, so callers work unchanged.
class SecurityScopedBookmarkHandler final
{
public:
    static const QString channelName;

    SecurityScopedBookmarkHandler() = default;
    ~SecurityScopedBookmarkHandler();
    Q_DISABLE_COPY_MOVE(SecurityScopedBookmarkHandler)

    // Installs the handler; it is removed again when this object goes.
    void registerChannel(MethodChannelRegistry &registry);
    // Registers on platform's channels once launching has finished: on the
    // first pass of the event loop, and only when the platform layer was
    // installed (the host has no window of its own to wait for).
    void registerWhenLaunched(Platform &platform);

    MethodResult handle(const MethodCall &call);
    void stopAccessAll();
    // The keys of the running accesses, sorted.
    QStringList activeAccesses() const;

private:
    QHash<QString, QString> m_accessing; // key as the caller gave it -> resolved path
    MethodChannelRegistry *m_registry = nullptr;
    QObject m_launchContext; // drops a pending registration with this object
};
