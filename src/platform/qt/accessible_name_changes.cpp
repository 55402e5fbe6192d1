/*
 * On Linux, registers the program with the accessibility registry as a listener for name changes;
 * elsewhere it does nothing. NameChangeListener, a child of the owner, waits for accessibility to
 * become active and then starts ask once. That coroutine gets the accessibility bus address over
 * the session bus, opens a connection under kConnection and sends the registration. The destructor
 * closes the connection by the same name.
 */
#include "platform/qt/accessible_name_changes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>

#ifdef Q_OS_LINUX
#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroTask>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#endif

namespace {

#ifdef Q_OS_LINUX
const QString kConnection = QStringLiteral("orvane-accessible-names");

class NameChangeListener final : public QObject, public QAccessible::ActivationObserver
{
public:
    explicit NameChangeListener(QObject *owner)
        : QObject(owner)
    {
        QAccessible::installActivationObserver(this);
        // The observer hears only of later changes, so accessibility that is already on has to be
        // handled here.
        if (QAccessible::isActive())
            accessibilityActiveChanged(true);
    }
    ~NameChangeListener() override
    {
        QAccessible::removeActivationObserver(this);
        if (m_asked)
            QDBusConnection::disconnectFromBus(kConnection);
    }
    Q_DISABLE_COPY_MOVE(NameChangeListener)

    void accessibilityActiveChanged(bool active) override
    {
        if (!active || m_asked)
            return;
        // Set before the attempt and not cleared afterwards: turning accessibility off and on
        // neither registers twice nor retries a failed attempt.
        m_asked = true;
        (void)ask(this);
    }

private:
    // The registration lasts while the connection is open: the registry
    // forgets a listener whose connection goes.
    static QCoro::Task<> ask(QPointer<NameChangeListener> self)
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            co_return;
        const QDBusMessage address = co_await session.asyncCall(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            5000);
        // The listener may be destroyed during the wait. Opening the connection after that would
        // leave it without the destructor that closes it.
        if (!self || address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
            co_return;
        QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(), kConnection);
        if (!bus.isConnected())
            co_return;
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << QStringLiteral("object:property-change:accessible-name");
        (void)co_await bus.asyncCall(registration, 5000);
    }

    bool m_asked = false;
};
#endif

} // namespace

void followAccessibleNameChanges(QObject *owner)
{
#ifdef Q_OS_LINUX
    // The owner deletes it as a QObject child, so no pointer is kept.
    new NameChangeListener(owner);
#else
    (void)owner;
#endif
}
