#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

// Icon and colour of a file in a list, chosen by its extension. Both take a
// file name or a bare extension ("Report.PDF", ".pdf", "pdf").
class FileIconUtils final
{
public:
    FileIconUtils() = delete;

    // The AppIcons ligature name of the file's kind; the generic file icon otherwise.
    static QString iconForFile(const QString &nameOrExtension);
    // The colour of the file's kind; blue-grey otherwise.
    static QColor colorForFile(const QString &nameOrExtension);

    static const QString genericFileIcon;
    static const QColor defaultColor;
};
