#include "packages/pagewright/ffi/pdf_engine_bindings.h"

#include "packages/pagewright/ffi/receive_ports.h"
#include "packages/pagewright/types/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

namespace {
QString &sharedLibraryPath()
{
    static QString path;
    return path;
}

QString defaultLibraryPath()
{
    if (!sharedLibraryPath().isEmpty())
        return sharedLibraryPath();
    if (QCoreApplication::instance()) {
        const QString local = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpdf_engine.so"));
        if (QFileInfo::exists(local))
            return local;
    }
    return QStringLiteral("pdf_engine");
}
} // namespace

PdfEngineBindings::PdfEngineBindings(const PdfEngineFunctionTable &table, const QString &libraryPath)
    : m_table(table)
    , m_libraryPath(libraryPath)
{
}

PdfEngineBindings::~PdfEngineBindings() = default;

std::shared_ptr<PdfEngineBindings> PdfEngineBindings::forLibrary(const QString &path)
{
    return std::make_shared<PdfEngineBindings>(PdfEngineFunctionTable{}, path);
}

std::shared_ptr<PdfEngineBindings> PdfEngineBindings::forTable(const PdfEngineFunctionTable &table)
{
    return std::make_shared<PdfEngineBindings>(table, QString());
}

std::shared_ptr<PdfEngineBindings> PdfEngineBindings::shared()
{
    static const std::shared_ptr<PdfEngineBindings> bindings = forLibrary(defaultLibraryPath());
    return bindings;
}

void PdfEngineBindings::setSharedLibraryPath(const QString &path)
{
    sharedLibraryPath() = path;
}

template <typename Fn>
Fn PdfEngineBindings::resolve(Fn &slot, const char *name)
{
    std::lock_guard lock(m_mutex);
    if (!slot && !m_libraryPath.isEmpty()) {
        if (!m_library)
            m_library = std::make_unique<QLibrary>(m_libraryPath);
        slot = reinterpret_cast<Fn>(m_library->resolve(name));
    }
    if (!slot)
        throw PdfEngineError(QStringLiteral("Engine function unavailable: %1").arg(QLatin1String(name)));
    return slot;
}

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
