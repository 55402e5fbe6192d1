/*
 * Asks Qt for the data and temporary folders.
 */
#include "platform/qt/qt_path_provider.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

QString QtPathProvider::applicationSupportDirectory() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt answers with an empty path when it finds no location.
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

QString QtPathProvider::temporaryDirectory() const
{
    return QDir::tempPath();
}
