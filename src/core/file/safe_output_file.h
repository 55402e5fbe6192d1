#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

// Writes tool results without ever replacing a file: the first free name of
// the series name, name_1 … name_9999 is taken exclusively. Every result is
// written into a hidden part file beside it and takes its name only when
// whole. A failed write raises FileWriteError (which file, and why: disk
// full, no permission, folder gone) and leaves no file. Blocking; call it
// from a worker (services run through runInBackground).
class SafeOutputFile final
{
public:
    SafeOutputFile() = delete;

    // Creates the first free name as an empty file and returns its path.
    // Throws ArgumentError, StateError or FileSystemError.
    static QString reserve(const QString &path);
    // Returns the path actually written; written as writeStream writes.
    static QString writeBytes(const QString &path, const QByteArray &bytes);
    static QString writeString(const QString &path, const QString &text);
    // The bytes as produce makes them, in file order, through the sink it is
    // given; an exception from produce (or a failed write, raised as
    // FileSystemError from the sink) leaves no file behind. Big outputs so
    // never sit in memory whole, and the result appears under its name only
    // once it is complete.
    using Sink = std::function<void(const char *data, qsizetype size)>;
    static QString writeStream(const QString &path, const std::function<void(const Sink &)> &produce);

    // For a result written piece by piece: creates a hidden, empty file beside
    // path and returns its path. publish() then gives it the first free name
    // of path's series at once, so nobody sees a half-written result under
    // that name and a crash leaves only the hidden file.
    static QString createPartial(const QString &path);
    // Returns the name the partial file now has; it never replaces a file.
    // On failure the partial file is removed and FileSystemError is raised.
    static QString publish(const QString &partial, const QString &path);
};

// The extension rule shared by the output helpers: from the last dot of the
// last component, dot included; a name whose only dot leads has none.
struct FileNameParts
{
    QString stem;
    QString extension;

    static FileNameParts of(const QString &fileName);
    bool operator==(const FileNameParts &) const = default;
};
