#pragma once

#include "packages/pagewright/types/data_sink.h"

// Collects every written chunk in memory.
class MemorySink final : public DataSink
{
public:
    MemorySink() = default;

    QCoro::Task<> write(QByteArray chunk) override;
    // Hands over everything written so far and empties the sink.
    QByteArray takeBytes();

private:
    QByteArray m_bytes;
};
