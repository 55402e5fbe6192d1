#pragma once

// The C interface of the PDF engine library. The bridge never links this
// library: it binds each function by name at its first call, so this header
// gives it the function types and the one struct both sides share.

#include <stdbool.h>
#include <stdint.h>

#if defined(PDF_ENGINE_BUILD)
#define PDF_ENGINE_API __attribute__((visibility("default")))
#else
#define PDF_ENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A reply posted to a receive port: one byte array, valid only during the
// post call (the host copies it).
typedef struct PdfEngineMessage
{
    const uint8_t *data;
    uint64_t length;
} PdfEngineMessage;

// An error reply is status 0, the message (u32 length, UTF-8), then one byte
// naming its cause; a reply that ends after the message names none. Numbers
// are never reused: a new cause takes the next one.
enum PdfEngineCause {
    PDF_ENGINE_CAUSE_UNSPECIFIED = 0,
    PDF_ENGINE_CAUSE_DAMAGED = 1,       // qpdf could not make sense of the document
    PDF_ENGINE_CAUSE_PASSWORD = 2,      // the document needs a password it was not given
    PDF_ENGINE_CAUSE_SOURCE_FAILED = 3, // the host failed a read of a source
    PDF_ENGINE_CAUSE_SINK_FAILED = 4,   // the host's sink refused a chunk
};

typedef bool (*PdfEnginePostFn)(int64_t port, void *message);
typedef void (*PdfEngineChannelFn)(void);

PDF_ENGINE_API void store_post_callback(PdfEnginePostFn post);
PDF_ENGINE_API int64_t lane_spawn(void);
PDF_ENGINE_API void lane_submit(int64_t lane, int64_t job, const uint8_t *request, uint32_t requestLength,
                                uint32_t sourceCount, void **sourceBuffers, PdfEngineChannelFn *sourceCallbacks,
                                const int64_t *sourceLengths, const uint8_t *keepFlags, uint32_t sinkCount,
                                void **sinkBuffers, PdfEngineChannelFn *sinkCallbacks, int64_t replyPort);
PDF_ENGINE_API void lane_job_cancel(int64_t lane, int64_t job);
PDF_ENGINE_API void lane_kill(int64_t lane);
PDF_ENGINE_API void lane_channel_release(int64_t lane, void *buffer);
PDF_ENGINE_API void channel_init_read(void *buffer);
PDF_ENGINE_API void channel_init_write(void *buffer);
PDF_ENGINE_API void channel_destroy_read(void *buffer);
PDF_ENGINE_API void channel_destroy_write(void *buffer);
PDF_ENGINE_API void channel_signal_read(void *buffer);
PDF_ENGINE_API void channel_signal_write(void *buffer);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Shared buffer layouts (little-endian on every supported target).
struct PdfChannelLayout
{
    // Every source a document keeps holds one read buffer for the
    // document's life (a merge keeps one per input), and the lane reads in
    // 16 KiB blocks: a bigger data area was only held.
    static constexpr int kReadBufferSize = 16544;
    static constexpr int kReadRequestOffset = 0;
    static constexpr int kReadRequestCount = 8;
    static constexpr int kReadResponseLength = 16;
    static constexpr int kReadFlags = 24;
    static constexpr int kReadReserved = 28;
    static constexpr int kReadData = 160;
    static constexpr int kReadDataCapacity = 16384;

    // A file sink takes each chunk on the lane's thread, so a small chunk
    // costs a write call, not a trip through the host.
    static constexpr int kWriteBufferSize = 65680;
    static constexpr int kWriteChunkLength = 0;
    static constexpr int kWriteFlags = 8;
    static constexpr int kWriteReserved = 12;
    static constexpr int kWriteData = 144;
    static constexpr int kWriteDataCapacity = 65536;

    static constexpr uint32_t kReadDelivered = 1;
    static constexpr uint32_t kFailed = 2;
    static constexpr uint32_t kReadEngineMark = 4;
    static constexpr uint32_t kWriteConsumed = 8;
    // Set by the engine on a write buffer whose last chunk it left there
    // when the job ended: the host hands it to the sink with the reply.
    static constexpr uint32_t kWriteLeftWithReply = 16;
};
#endif
