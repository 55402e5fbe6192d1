#pragma once

#include <QtCore/QByteArray>

#include <QCoro/QCoroTask>

// Output of the engine: every byte it writes arrives here chunk by chunk.
class DataSink
{
public:
    virtual ~DataSink() = default;

    virtual QCoro::Task<> write(QByteArray chunk) = 0;
};
