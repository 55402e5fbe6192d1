#pragma once

#include "base/regular_file.h"
#include "packages/pagewright/types/data_source.h"

#include <QtCore/QString>

#include <memory>

// A source over a file, read on a pool thread where the engine asks: the
// engine reads what a document it holds open needs, so the file is never
// held whole. Its length is the size at opening; any thread may read it.
class FileSource final : public DataSource
{
public:
    // Opens with openRegularFile: never waits on a pipe. Throws
    // FileSystemError when the file cannot be opened or is not a regular file.
    explicit FileSource(const QString &path);
    // Over a file its caller opened and checked; path only names it in errors.
    FileSource(OpenedFile file, const QString &path);

    qint64 length() const override;
    // Fewer bytes at the end; throws FileSystemError when the read fails.
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override;
    // pread straight into the caller's buffer, on the caller's thread.
    bool readsOnAnyThread() const override { return true; }
    qint64 readIntoNow(qint64 offset, qint64 count, char *into) override;

private:
    struct Descriptor;
    std::shared_ptr<Descriptor> m_file;
    qint64 m_length = 0;
};
