#pragma once

#include "platform/method_channel.h"

#include <QtCore/QHash>
#include <QtCore/QString>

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

    MethodResult handle(const MethodCall &call);
    void stopAccessAll();

private:
    QHash<QString, QString> m_accessing; // key as the caller gave it -> resolved path
    MethodChannelRegistry *m_registry = nullptr;
};
