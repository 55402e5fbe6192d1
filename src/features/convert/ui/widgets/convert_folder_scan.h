#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The batch page's folder scan: plain files of the folder and its
// sub-folders whose extension (lower-cased, without the dot) is one of
// extensions, in listing order. Symbolic links are never followed, neither
// into folders nor to files. A listing error ends the scan with
// FileSystemError. Blocking: run it on a worker.
QStringList scanFolderForImages(const QString &folder, const QStringList &extensions);
// Every plain file of the folder and its sub-folders, the same way.
QStringList scanFolderFiles(const QString &folder);
