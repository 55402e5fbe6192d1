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
};
