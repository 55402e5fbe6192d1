#pragma once

#include "core/async/stream.h"

#include <QtCore/QByteArray>

// Re-chunks a stream of byte lists into parts of exactly chunkSize bytes
// (the last one holds the rest, never empty). Fewer than chunkSize bytes wait
// between parts; incoming lists are kept as they are, not copied, until a
// part is cut from them. When the consumer stops listening the source is
// cancelled at once; a failing source ends the output with its error.
// Delivery is synchronous, on the thread that feeds the source.
class ChunkTransformer final
{
public:
    explicit constexpr ChunkTransformer(qsizetype chunkSize)
        : m_chunkSize(chunkSize)
    {
    }

    qsizetype chunkSize() const { return m_chunkSize; }
    Stream<QByteArray> bind(Stream<QByteArray> source) const;

private:
    qsizetype m_chunkSize;
};

// The parts of an import request stream: 256 KiB.
inline constexpr ChunkTransformer kImportChunkTransformer{262144};
