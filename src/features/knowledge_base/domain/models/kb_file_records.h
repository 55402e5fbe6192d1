#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// Which file records a listing covers: all, those a knowledge base still
// refers to, or those none does.
enum class KBFileReferenceFilter { all, referenced, orphaned };

// One file record of the file pool.
struct KBFile
{
    QString id;
    QString fileName;
    qint64 sizeBytes = 0;
    // How many knowledge bases refer to the record.
    int referenceCount = 0;

    bool operator==(const KBFile &) const = default;
};

// One page of file records: the records, the token of the following page
// (none after the last) and the number of records that match.
struct FileListResult
{
    QList<KBFile> files;
    std::optional<QString> nextPageToken;
    int total = 0;

    bool operator==(const FileListResult &) const = default;
};
