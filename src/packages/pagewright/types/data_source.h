#pragma once

#include <QtCore/QByteArray>

#include <QCoro/QCoroTask>

// Random-access input of the engine: bytes reach it only through a source.
class DataSource
{
public:
    virtual ~DataSource() = default;

    virtual qint64 length() const = 0;
    // The bytes at [offset, offset + count); fewer at the end.
    virtual QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) = 0;
    // The same bytes written to into, which stays valid until the task
    // ends; returns how many. A source that can read in place (a file)
    // spares the copy out of readAt's array.
    virtual QCoro::Task<qint64> readInto(qint64 offset, qint64 count, char *into);
    // A source that can read at once on any thread (a file, through
    // pread) is read on the engine's own thread through readIntoNow, with
    // no trip through the event loop and a worker for every block.
    virtual bool readsOnAnyThread() const { return false; }
    // Blocks until read; only for a source that readsOnAnyThread().
    virtual qint64 readIntoNow(qint64 offset, qint64 count, char *into);
};
