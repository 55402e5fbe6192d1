#include "platform/qt/qt_system_opener.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QDesktopServices>

#ifdef Q_OS_LINUX
#include <QCoro/QCoroDBusPendingCall>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#endif

namespace {

#ifdef Q_OS_LINUX
// Asks the desktop's file manager to show the item selected.
QCoro::Task<bool> showItemsOverDBus(const QString &absolutePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    const QDBusMessage reply = co_await bus.asyncCall(message, 5000);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
#endif

} // namespace

bool QtSystemOpener::canOpenUrl(const QUrl &url) const
{
    // xdg-open always has a browser for web pages; other schemes depend on
    // handlers the desktop may lack, so only web pages count.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QCoro::Task<bool> QtSystemOpener::openUrl(QUrl url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> QtSystemOpener::openFile(QString path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        co_return false;
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<bool> QtSystemOpener::openDirectory(QString path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        co_return false;
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<bool> QtSystemOpener::revealInFileManager(QString path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        co_return false;
    const QString absolute = info.absoluteFilePath();
#ifdef Q_OS_LINUX
    if (co_await showItemsOverDBus(absolute))
        co_return true;
#endif
    // Without a file manager service, open the folder that holds the item.
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
