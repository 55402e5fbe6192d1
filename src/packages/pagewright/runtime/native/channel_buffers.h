#pragma once

#include <QtCore/QByteArray>

#include <cstdint>

// Typed access to one shared read buffer (the layout is the engine's).
class ReadChannelBuffer final
{
public:
    explicit ReadChannelBuffer(void *block)
        : m_block(static_cast<char *>(block))
    {
    }
    static ReadChannelBuffer allocate();

    void *block() const { return m_block; }
    qint64 requestOffset() const;
    qint64 requestCount() const;
    void setResponseLength(qint64 length);
    // Adds bits to the flags word, keeping the others.
    void setFlags(uint32_t bits);
    void clearFlags(uint32_t bits);
    uint32_t flags() const;
    // Copies at most the data area's capacity; returns the count copied.
    qint64 writeResponseData(const QByteArray &bytes);
    void free();

private:
    char *m_block;
};

class WriteChannelBuffer final
{
public:
    explicit WriteChannelBuffer(void *block)
        : m_block(static_cast<char *>(block))
    {
    }
    static WriteChannelBuffer allocate();

    void *block() const { return m_block; }
    qint64 chunkLength() const;
    void setFlags(uint32_t bits);
    void clearFlags(uint32_t bits);
    uint32_t flags() const;
    // Throws ArgumentError for a negative or oversized length.
    QByteArray readChunkData(qint64 length) const;
    void free();

private:
    char *m_block;
};
