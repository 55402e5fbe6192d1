#pragma once

#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

class RealFileTally;

// Every PDF through page count, merge, split, extraction and page
// thumbnails, through the PDF service the document pages call; outputs are
// read back with Qt Pdf, a reader other than the engine that wrote them.
namespace RealPdfs {

struct Survey
{
    QString path;
    // The service read the file and agreed with Qt Pdf on its page count.
    bool usable = false;
    // Page sizes in points as Qt Pdf reads them.
    QList<QSizeF> pageSizes;
};

QStringList find(const QString &root);
// Page count through the service beside Qt Pdf's reading. Blocking.
Survey survey(const QString &path, RealFileTally &tally);
// Merge (with pages of partner), split, extraction and thumbnails of one usable file. Blocking.
void check(const Survey &file, const Survey &partner, const QString &workRoot, RealFileTally &tally);

} // namespace RealPdfs
