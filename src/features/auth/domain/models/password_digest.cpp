/*
 * Builds the hex digest of a password and keeps it in one buffer that is overwritten when it is
 * dropped. Both factories wipe the bytes they worked from, and moving hands the buffer on so that
 * a single object owns it.
 */
#include "features/auth/domain/models/password_digest.h"

#include "base/errors.h"
#include "protocol/wire/secret_bytes.h"

#include <QtCore/QCryptographicHash>

#include <utility>

namespace {

bool isLowerHexDigest(QByteArrayView hex)
{
    if (hex.size() != 64)
        return false;
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

PasswordDigest::~PasswordDigest()
{
    wipe();
}

// The exchange leaves the source empty, so its destructor has nothing to wipe.
PasswordDigest::PasswordDigest(PasswordDigest &&other) noexcept
    : m_hex(std::exchange(other.m_hex, QByteArray()))
{
}

PasswordDigest &PasswordDigest::operator=(PasswordDigest &&other) noexcept
{
    // Without this test a self-move would wipe its own digest. The old digits are wiped before the
    // buffer is replaced, as they would otherwise be freed unerased.
    if (this != &other) {
        wipe();
        m_hex = std::exchange(other.m_hex, QByteArray());
    }
    return *this;
}

void PasswordDigest::wipe()
{
    // The buffer is never shared (move-only, built detached), so this
    // overwrites the only copy.
    wipeSecret(m_hex);
}

PasswordDigest PasswordDigest::ofPassword(const QString &password)
{
    QByteArray utf8 = password.toUtf8();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(utf8);
    wipeSecret(utf8);
    QByteArray raw = hash.result();
    // The hasher is cleared only after its result has been read.
    hash.reset();
    PasswordDigest digest;
    digest.m_hex = raw.toHex();
    wipeSecret(raw);
    return digest;
}

PasswordDigest PasswordDigest::fromHex(QByteArray &hex)
{
    if (!isLowerHexDigest(hex)) {
        wipeSecret(hex);
        throw ArgumentError(QStringLiteral("密码摘要格式无效"));
    }
    PasswordDigest digest;
    // A deep copy: the source may share its buffer with copies the caller keeps.
    digest.m_hex = QByteArray(hex.constData(), hex.size());
    wipeSecret(hex);
    return digest;
}
