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
    // The data area, responseCapacity() bytes: sources read straight into it.
    char *responseData() const;
    static qint64 responseCapacity();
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
    // The chunk without a copy, valid while the buffer holds it; throws
    // ArgumentError for a negative or oversized length.
    QByteArray viewChunkData(qint64 length) const;
    void free();

private:
    char *m_block;
};
