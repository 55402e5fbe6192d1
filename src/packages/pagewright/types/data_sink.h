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
};
