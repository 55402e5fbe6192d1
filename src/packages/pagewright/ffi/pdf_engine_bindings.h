#pragma once

#include "platform/pdf_engine/pdf_engine.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>

// The engine's C functions. Entries left empty are looked up by name in the
// engine library at their first use; tests fill the table with a fake engine.
struct PdfEngineFunctionTable
{
    decltype(&::store_post_callback) storePostCallback = nullptr;
    decltype(&::lane_spawn) laneSpawn = nullptr;
    decltype(&::lane_submit) laneSubmit = nullptr;
    decltype(&::lane_job_cancel) laneJobCancel = nullptr;
    decltype(&::lane_kill) laneKill = nullptr;
    decltype(&::lane_channel_release) laneChannelRelease = nullptr;
    decltype(&::channel_init_read) channelInitRead = nullptr;
    decltype(&::channel_init_write) channelInitWrite = nullptr;
    decltype(&::channel_destroy_read) channelDestroyRead = nullptr;
    decltype(&::channel_destroy_write) channelDestroyWrite = nullptr;
    decltype(&::channel_signal_read) channelSignalRead = nullptr;
    decltype(&::channel_signal_write) channelSignalWrite = nullptr;
};

// Binds each engine function at its first call and keeps the address; a
// symbol that cannot be found fails (PdfEngineError) only the call needing it.
class PdfEngineBindings final
{
public:
    // Over the engine library at path (loaded on first use).
    static std::shared_ptr<PdfEngineBindings> forLibrary(const QString &path);
    // Over a ready table; no library behind it.
    static std::shared_ptr<PdfEngineBindings> forTable(const PdfEngineFunctionTable &table);
    // The process's engine: the first of libraryCandidates() that loads.
    static std::shared_ptr<PdfEngineBindings> shared();
    // Makes shared() load only this path (tests, benchmarks); call before its first use.
    static void setSharedLibraryPath(const QString &path);
    // Where shared() looks, in order: the set path alone, else beside the
    // program, the prefix's lib/ and the loader's search by name.
    static QStringList libraryCandidates();

    explicit PdfEngineBindings(const PdfEngineFunctionTable &table, const QStringList &libraryPaths);
    ~PdfEngineBindings();
    PdfEngineBindings(const PdfEngineBindings &) = delete;
    PdfEngineBindings &operator=(const PdfEngineBindings &) = delete;

    // Loads the library on first use (a table needs none); false when no
    // candidate loaded, which is logged once with every path tried.
    bool isLoaded();
    // Hands the engine the host's post function, once.
    void ensurePostCallback();
    int64_t laneSpawn();
    void laneSubmit(int64_t lane, int64_t job, const uint8_t *request, uint32_t requestLength, uint32_t sourceCount,
                    void **sourceBuffers, PdfEngineChannelFn *sourceCallbacks, const int64_t *sourceLengths,
                    const uint8_t *keepFlags, uint32_t sinkCount, void **sinkBuffers, PdfEngineChannelFn *sinkCallbacks,
                    int64_t replyPort);
    void laneJobCancel(int64_t lane, int64_t job);
    void laneKill(int64_t lane);
    void laneChannelRelease(int64_t lane, void *buffer);
    void channelInitRead(void *buffer);
    void channelInitWrite(void *buffer);
    void channelDestroyRead(void *buffer);
    void channelDestroyWrite(void *buffer);
    void channelSignalRead(void *buffer);
    void channelSignalWrite(void *buffer);

private:
    template <typename Fn>
    Fn resolve(Fn &slot, const char *name);
    bool loadLocked();

    std::mutex m_mutex;
    PdfEngineFunctionTable m_table;
    QStringList m_libraryPaths;
    struct Library;
    std::unique_ptr<Library> m_library;
    bool m_loadFailed = false;
    bool m_postStored = false;
};
