/*
 * Loads the engine library on first need and forwards each call to the matching C function. A call
 * goes through resolve, which returns the table slot if it is filled and otherwise loads the
 * library, looks the symbol up and stores it. A table given without library paths is used as it
 * stands, and no library is opened. m_mutex guards both the loading and the slots, and a failed
 * load is remembered.
 */
#include "packages/pagewright/ffi/pdf_engine_bindings.h"

#include "core/log/log.h"
#include "packages/pagewright/ffi/receive_ports.h"
#include "packages/pagewright/types/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <dlfcn.h>

namespace {
const TaggedLogger kLog(QStringLiteral("PdfEngine"));

QString &sharedLibraryPath()
{
    static QString path;
    return path;
}

// The loader's own name for a candidate: a bare name is the library's
// ("pdf_engine" is libpdf_engine.so), a path is taken as it is.
QString loaderName(const QString &candidate)
{
    if (candidate.contains(QLatin1Char('/')) || candidate.endsWith(QLatin1String(".so")))
        return candidate;
    return QStringLiteral("lib%1.so").arg(candidate);
}
} // namespace

// Through the dynamic loader itself: QLibrary would set up Qt's logging
// rules on its first use, about a megabyte of Qt Core paged in for a tool
// that only merges PDFs. Never closed, as QLibrary leaves a library loaded:
// lanes of the engine may run until the process ends.
struct PdfEngineBindings::Library
{
    void *handle = nullptr;
    QString fileName;
};

QStringList PdfEngineBindings::libraryCandidates()
{
    // A path that was set replaces the whole search, so there is no fallback if it does not load.
    if (!sharedLibraryPath().isEmpty())
        return {sharedLibraryPath()};
    QStringList candidates;
    // applicationDirPath needs an application object. A program in /usr/bin gives
    // /usr/bin/libpdf_engine.so and then /usr/lib/libpdf_engine.so.
    if (QCoreApplication::instance()) {
        const QDir dir(QCoreApplication::applicationDirPath());
        // Beside the program (the build tree), then the prefix's lib/ (an install).
        candidates << QDir::cleanPath(dir.filePath(QStringLiteral("libpdf_engine.so")))
                   << QDir::cleanPath(dir.filePath(QStringLiteral("../lib/libpdf_engine.so")));
    }
    // Last, by name through the dynamic loader (LD_LIBRARY_PATH, ld.so.cache).
    candidates << QStringLiteral("pdf_engine");
    return candidates;
}

PdfEngineBindings::PdfEngineBindings(const PdfEngineFunctionTable &table, const QStringList &libraryPaths)
    : m_table(table)
    , m_libraryPaths(libraryPaths)
{
}

PdfEngineBindings::~PdfEngineBindings() = default;

std::shared_ptr<PdfEngineBindings> PdfEngineBindings::forLibrary(const QString &path)
{
    return std::make_shared<PdfEngineBindings>(PdfEngineFunctionTable{}, QStringList{path});
}

// Without library paths loadLocked succeeds with no library, so a slot left null in the table
// makes its call throw PdfEngineError.
std::shared_ptr<PdfEngineBindings> PdfEngineBindings::forTable(const PdfEngineFunctionTable &table)
{
    return std::make_shared<PdfEngineBindings>(table, QStringList());
}

// The candidates are collected once, at the first call, so setSharedLibraryPath affects this
// object only before that.
std::shared_ptr<PdfEngineBindings> PdfEngineBindings::shared()
{
    static const std::shared_ptr<PdfEngineBindings> bindings =
        std::make_shared<PdfEngineBindings>(PdfEngineFunctionTable{}, libraryCandidates());
    return bindings;
}

void PdfEngineBindings::setSharedLibraryPath(const QString &path)
{
    sharedLibraryPath() = path;
}

// Tries the load if none was made yet, so the first call can be slow; also true for a table
// without library paths.
bool PdfEngineBindings::isLoaded()
{
    std::lock_guard lock(m_mutex);
    return loadLocked();
}

// The caller must hold m_mutex, as isLoaded and resolve do.
bool PdfEngineBindings::loadLocked()
{
    if (m_libraryPaths.isEmpty() || m_library)
        return true;
    if (m_loadFailed)
        return false;
    QStringList failures;
    for (const QString &path : std::as_const(m_libraryPaths)) {
        const QString name = loaderName(path);
        if (void *handle = ::dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_LOCAL)) {
            kLog.i(QStringLiteral("PDF 引擎已加载: ") + name);
            m_library = std::make_unique<Library>(Library{handle, name});
            return true;
        }
        // Read right after the failed dlopen, since a later loader call can replace the message.
        const char *error = ::dlerror();
        failures << (error ? QString::fromLocal8Bit(error) : name);
    }
    // Once per process: every later call fails the same way without a retry.
    m_loadFailed = true;
    kLog.e(QStringLiteral("PDF 引擎加载失败，已尝试: ") + m_libraryPaths.join(QStringLiteral(", "))
           + QStringLiteral(" (") + failures.join(QStringLiteral("; ")) + QStringLiteral(")"));
    return false;
}

// Returns the pointer by value, so the lock is released before the engine function runs and a long
// call does not block other threads. A missing symbol leaves the slot null, so each later call
// looks it up again and throws again.
template <typename Fn>
Fn PdfEngineBindings::resolve(Fn &slot, const char *name)
{
    std::lock_guard lock(m_mutex);
    if (!slot && loadLocked() && m_library)
        slot = reinterpret_cast<Fn>(::dlsym(m_library->handle, name));
    if (!slot)
        throw PdfEngineError(QStringLiteral("Engine function unavailable: %1").arg(QLatin1String(name)));
    return slot;
}

// Hands ReceivePorts::post to the engine. The flag is set last, so if resolve throws, the next
// call tries again.
void PdfEngineBindings::ensurePostCallback()
{
    if (m_postStored)
        return;
    resolve(m_table.storePostCallback, "store_post_callback")(&ReceivePorts::post);
    m_postStored = true;
}

int64_t PdfEngineBindings::laneSpawn()
{
    return resolve(m_table.laneSpawn, "lane_spawn")();
}

// Passes the pointers on without copying or checking. The post callback is not installed here;
// ensurePostCallback does that as a separate step.
void PdfEngineBindings::laneSubmit(int64_t lane, int64_t job, const uint8_t *request, uint32_t requestLength,
                                   uint32_t sourceCount, void **sourceBuffers, PdfEngineChannelFn *sourceCallbacks,
                                   const int64_t *sourceLengths, const uint8_t *keepFlags, uint32_t sinkCount,
                                   void **sinkBuffers, PdfEngineChannelFn *sinkCallbacks, int64_t replyPort)
{
    resolve(m_table.laneSubmit, "lane_submit")(lane, job, request, requestLength, sourceCount, sourceBuffers,
                                               sourceCallbacks, sourceLengths, keepFlags, sinkCount, sinkBuffers,
                                               sinkCallbacks, replyPort);
}

void PdfEngineBindings::laneJobCancel(int64_t lane, int64_t job)
{
    resolve(m_table.laneJobCancel, "lane_job_cancel")(lane, job);
}

void PdfEngineBindings::laneKill(int64_t lane)
{
    resolve(m_table.laneKill, "lane_kill")(lane);
}

void PdfEngineBindings::laneChannelRelease(int64_t lane, void *buffer)
{
    resolve(m_table.laneChannelRelease, "lane_channel_release")(lane, buffer);
}

// This and the channel functions below take only the buffer, not a lane. Each resolves its own
// symbol, so one missing from the library fails just its own call.
void PdfEngineBindings::channelInitRead(void *buffer)
{
    resolve(m_table.channelInitRead, "channel_init_read")(buffer);
}

void PdfEngineBindings::channelInitWrite(void *buffer)
{
    resolve(m_table.channelInitWrite, "channel_init_write")(buffer);
}

void PdfEngineBindings::channelDestroyRead(void *buffer)
{
    resolve(m_table.channelDestroyRead, "channel_destroy_read")(buffer);
}

void PdfEngineBindings::channelDestroyWrite(void *buffer)
{
    resolve(m_table.channelDestroyWrite, "channel_destroy_write")(buffer);
}

void PdfEngineBindings::channelSignalRead(void *buffer)
{
    resolve(m_table.channelSignalRead, "channel_signal_read")(buffer);
}

void PdfEngineBindings::channelSignalWrite(void *buffer)
{
    resolve(m_table.channelSignalWrite, "channel_signal_write")(buffer);
}
