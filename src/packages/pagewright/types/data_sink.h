#pragma once

#include <QtCore/QByteArray>

#include <QCoro/QCoroTask>

// Output of the engine: every byte it writes arrives here chunk by chunk.
class DataSink
{
public:
    virtual ~DataSink() = default;

    // The chunk is a view of the engine's buffer, valid until the returned
    // task ends (the engine waits for it): a sink that keeps bytes longer
    // copies them (append does), never the array itself.
    virtual QCoro::Task<> write(QByteArray chunk) = 0;
    // A sink that can write at once on any thread (a file) takes the
    // engine's chunks on the engine's own thread through writeNow, with no
    // trip through the event loop; the chunk the engine leaves with its
    // reply still comes through write. writeNow blocks and throws on failure.
    virtual bool writesOnAnyThread() const { return false; }
    virtual void writeNow(const char *data, qint64 length);
};
