#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

// The unsalted SHA-256 of a password (64 lower-case hex characters) that the
// node agent expects. It is as good as the password: it is move-only, never
// turns into text on its own, and zeroes its bytes when it goes, so no log
// line, error text or state ever holds it and no copy outlives the call.
class PasswordDigest final
{
public:
    PasswordDigest() = default;
    ~PasswordDigest();
    PasswordDigest(PasswordDigest &&other) noexcept;
    PasswordDigest &operator=(PasswordDigest &&other) noexcept;
    PasswordDigest(const PasswordDigest &) = delete;
    PasswordDigest &operator=(const PasswordDigest &) = delete;

    // SHA-256 over the UTF-8 bytes of the password exactly as typed; the
    // intermediate bytes are zeroed.
    static PasswordDigest ofPassword(const QString &password);
    // Takes hex digits made elsewhere and zeroes the source. Throws
    // ArgumentError (without the value) unless they are 64 lower-case hex digits.
    static PasswordDigest fromHex(QByteArray &hex);

    bool isEmpty() const { return m_hex.isEmpty(); }
    // For the client that puts it on the wire, and nothing else.
    QByteArrayView hex() const { return m_hex; }
    void wipe();

private:
    QByteArray m_hex;
};
