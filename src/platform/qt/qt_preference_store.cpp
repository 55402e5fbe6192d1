#include "platform/qt/qt_preference_store.h"

#include "base/settings_file_format.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Why file cannot be written: QSettings only says that it could not. A
// folder in its place, a file that refuses writing, else what a byte written
// and flushed beside it meets (a read-only disk, a full one, no permission).
int settingsWriteError(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return EISDIR;
    if (info.exists() && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return errno;
    QByteArray probe = QFile::encodeName(info.absolutePath() + QStringLiteral("/.settings-probe-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errno;
    int error = 0;
    if (::write(fd, "x", 1) != 1 || ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}

} // namespace

QtPreferenceStore::QtPreferenceStore()
    : m_settings(std::make_unique<QSettings>(settingsFileFormat(), QSettings::UserScope,
                                             QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
}

QtPreferenceStore::QtPreferenceStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, settingsFileFormat()))
{
}

QtPreferenceStore::~QtPreferenceStore() = default;

bool QtPreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void QtPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        reportWriteFailure(m_settings->fileName(), settingsWriteError(m_settings->fileName()));
}

QStringList QtPreferenceStore::keys() const
{
    return m_settings->allKeys();
}

QVariant QtPreferenceStore::value(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    // Kept for the next write only: to the typed getters it is absent.
    if (stored.metaType() == QMetaType::fromType<SettingsUnreadValue>())
        return {};
    return stored;
}

bool QtPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    reportWriteFailure(m_settings->fileName(), settingsWriteError(m_settings->fileName()));
    return false;
}
