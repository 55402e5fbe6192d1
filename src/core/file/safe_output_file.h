#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

class OutputFolder;

// Writes tool results without ever replacing a file: the first free name of
// the series name, name_1 … name_9999 is taken exclusively. Every result is
// written into a file without a name (O_TMPFILE) where the file system makes
// one, else into a hidden part file beside it, and takes its name only when
// whole. A failed write raises FileWriteError (which file, and why: disk
// full, no permission, folder gone) and leaves no file. Blocking; call it
// from a worker (services run through runInBackground).
//
// A path alone (or with a null folder) makes its folder when missing. A run
// that writes several results (or writes one at its end) makes its
// OutputFolder at its start and writes into that: once the folder is gone or
// replaced, every write fails as folderMissing and nothing is written
// elsewhere. The path given with a folder names a file in it.
class SafeOutputFile final
{
public:
    SafeOutputFile() = delete;

    // Creates the first free name as an empty file and returns its path.
    // Throws ArgumentError, StateError or FileSystemError.
    static QString reserve(const QString &path);
    // Returns the path actually written; written as writeStream writes.
    static QString writeBytes(const QString &path, const QByteArray &bytes);
    static QString writeBytes(const std::shared_ptr<const OutputFolder> &folder, const QString &path,
                              const QByteArray &bytes);
    static QString writeString(const QString &path, const QString &text);
    // The bytes as produce makes them, in file order, through the sink it is
    // given; an exception from produce (or a failed write, raised as
    // FileSystemError from the sink) leaves no file behind. Big outputs so
    // never sit in memory whole, and the result appears under its name only
    // once it is complete.
    using Sink = std::function<void(const char *data, qsizetype size)>;
    static QString writeStream(const QString &path, const std::function<void(const Sink &)> &produce);
    static QString writeStream(const std::shared_ptr<const OutputFolder> &folder, const QString &path,
                               const std::function<void(const Sink &)> &produce);

    // A result written piece by piece through fd(): publish() gives it the
    // first free name of its series at once, so nobody sees a half-written
    // result under that name. Dropped unpublished, it leaves nothing; a kill
    // leaves nothing where the file has no name, else the hidden part file.
    class Partial final
    {
    public:
        ~Partial();
        Partial(const Partial &) = delete;
        Partial &operator=(const Partial &) = delete;

        int fd() const { return m_fd; }
        // Closes the file and returns the name it now has; it never replaces
        // a file. On failure nothing is left and FileWriteError is raised.
        QString publish();
        // Removes the hidden part file now; the descriptor stays open until
        // the Partial goes, so a write still running never meets a closed one.
        void discard();

    private:
        friend class SafeOutputFile;
        Partial(std::shared_ptr<const OutputFolder> folder, QString requested, QByteArray partName, int fd);

        std::shared_ptr<const OutputFolder> m_folder;
        QString m_requested;
        QByteArray m_partName; // empty: the file has no name
        int m_fd = -1;
        bool m_done = false;
    };
    static std::unique_ptr<Partial> createPartial(const QString &path);
    static std::unique_ptr<Partial> createPartial(const std::shared_ptr<const OutputFolder> &folder,
                                                  const QString &path);

private:
    // The folder of path, made when missing, for one write of its own.
    static std::shared_ptr<const OutputFolder> folderFor(const QString &path);
};

// The folder a run writes its results into, made once at the run's start and
// held open. A folder moved away keeps its identity, so the run compares the
// folder its path names now with the one it made; a write after that fails.
class OutputFolder final
{
public:
    // Makes folder (and the folders above it) when missing. A failure is a
    // FileWriteError about file (the result the folder is for; the folder
    // itself when empty). Blocking.
    static std::shared_ptr<const OutputFolder> make(const QString &folder, const QString &file = {});

    ~OutputFolder();
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    const QString &path() const { return m_path; }
    int fd() const { return m_fd; }
    // Whether path() still names the folder made at the start. Blocking.
    bool isThere() const;
    // Throws FileWriteError (folderMissing) about file unless isThere().
    void checkThere(const QString &file) const;

private:
    friend class SafeOutputFile;
    OutputFolder(QString path, int fd, quint64 device, quint64 inode);

    QString m_path;
    int m_fd = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

// Makes the folder of a run; injected into the work that writes into it, as
// a Clock is, so a test can act once the folder is there (take it away in
// the middle of the run).
class OutputFolderMaker
{
public:
    virtual ~OutputFolderMaker();
    // OutputFolder::make; blocking, on the run's worker.
    virtual std::shared_ptr<const OutputFolder> make(const QString &folder, const QString &file) const;
};

// OutputFolder::make itself.
const OutputFolderMaker &systemOutputFolders();

// The extension rule shared by the output helpers: from the last dot of the
// last component, dot included; a name whose only dot leads has none.
struct FileNameParts
{
    QString stem;
    QString extension;

    static FileNameParts of(const QString &fileName);
    bool operator==(const FileNameParts &) const = default;
};
