#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// A descriptor opened for reading, closed when it goes. Move only: exactly
// one owner closes it.
class OpenedFile final
{
public:
    OpenedFile() = default;
    OpenedFile(int descriptor, qint64 size);
    ~OpenedFile();
    OpenedFile(OpenedFile &&other) noexcept;
    OpenedFile &operator=(OpenedFile &&other) noexcept;
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // The size fstat gave at opening.
    qint64 size() const { return m_size; }
    // The descriptor for a new owner, who closes it; this one is then closed.
    int release();

private:
    int m_descriptor = -1;
    qint64 m_size = 0;
};

// What opening a file for reading gave.
struct RegularFileOpening
{
    enum class Status { opened, folder, notRegular, failed };

    Status status = Status::failed;
    OpenedFile file;
    // The system's error when the open or fstat failed.
    int error = 0;
};

// The one open of a user's file for reading. It never waits (a named pipe
// put where the file was does not block it), and what it checks is what was
// opened, not what the name pointed to a moment before: a folder or anything
// that is not a regular file is closed again and refused. Readers then take
// the descriptor (or the bytes read from it), never the name again.
RegularFileOpening openRegularFile(const QString &path);
