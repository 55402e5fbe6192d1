#pragma once

#include "packages/pagewright/types/data_source.h"

// A source over one byte array that it never changes.
class MemorySource final : public DataSource
{
public:
    explicit MemorySource(QByteArray bytes);

    qint64 length() const override;
    // A view of the array, clamped to its bounds; never fails.
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override;
    QByteArray readNow(qint64 offset, qint64 count) const;

private:
    QByteArray m_bytes;
};
