#pragma once

#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/types/pdf_params.h"
#include "packages/pagewright/types/pdf_task.h"

#include <QtCore/QList>

#include <memory>

class DataSink;
class DataSource;
class Router;
class SharedBridge;

// A decoded reply and, for a keeping run, the resource id of the source the
// lane now holds (0 when none).
struct BridgeReply
{
    WireMap map;
    qint64 resourceId = 0;
};

// An open document: its router handle id, the whole open reply and the
// source its lane holds.
class SharedDocHandle final
{
public:
    SharedDocHandle(std::shared_ptr<SharedBridge> bridge, qint32 handleId, WireMap reply, qint64 resourceId);

    qint32 handleId() const { return m_handleId; }
    const WireMap &reply() const { return m_reply; }
    // docDispose, then the held source is released (also when that failed).
    PdfTask<void> dispose();

private:
    std::shared_ptr<SharedBridge> m_bridge;
    qint32 m_handleId;
    WireMap m_reply;
    qint64 m_resourceId;
};

class SharedEditorHandle final
{
public:
    SharedEditorHandle(std::shared_ptr<SharedBridge> bridge, qint32 handleId, qint64 resourceId, int pageCount = 0,
                       int leftOut = 0);

    qint32 handleId() const { return m_handleId; }
    // Pages of the document the editor was opened on, as the open reply said.
    int pageCount() const { return m_pageCount; }
    // Kids of the page trees that are no pages, left out of the document the
    // editor was opened on and of every source merged since, as the replies
    // said.
    int leftOut() const { return *m_leftOut; }
    // Yields the editor's page count after the merge.
    PdfTask<int> mergeFrom(std::shared_ptr<DataSource> source);
    PdfTask<void> extractPages(const QList<int> &pages, std::shared_ptr<DataSink> sink);
    // The pages as a part of their own that any lane of the bridge writes
    // (SharedBridge::writePart), so lanes side by side share this editor's
    // parse; yields the part's id. A part never written goes with the editor.
    PdfTask<qint64> detachPages(const QList<int> &pages);
    PdfTask<void> save(std::shared_ptr<DataSink> sink, const PdfSaveFullRewrite &options);
    PdfTask<void> dispose();

private:
    std::shared_ptr<SharedBridge> m_bridge;
    qint32 m_handleId;
    qint64 m_resourceId;
    int m_pageCount;
    std::shared_ptr<int> m_leftOut;
    // Sources merged in, held by the lane until the editor is disposed.
    std::shared_ptr<QList<qint64>> m_merged = std::make_shared<QList<qint64>>();
};

// Turns engine operations into encoded requests on the router and decoded
// replies; an error reply fails the task with PdfEngineError.
class SharedBridge final : public std::enable_shared_from_this<SharedBridge>
{
public:
    explicit SharedBridge(std::shared_ptr<Router> router);
    ~SharedBridge();
    SharedBridge(const SharedBridge &) = delete;
    SharedBridge &operator=(const SharedBridge &) = delete;

    const std::shared_ptr<Router> &router() const { return m_router; }

    PdfTask<std::shared_ptr<SharedDocHandle>> open(std::shared_ptr<DataSource> source);
    PdfTask<std::shared_ptr<SharedEditorHandle>> openEditor(std::shared_ptr<DataSource> source);
    // Writes a part of SharedEditorHandle::detachPages on the least loaded
    // lane, once.
    PdfTask<void> writePart(qint64 partId, std::shared_ptr<DataSink> sink);

    PdfTask<BridgeReply> run(const QString &op, const WireMap &args, QList<std::shared_ptr<DataSource>> sources = {},
                             QList<std::shared_ptr<DataSink>> sinks = {});
    // Runs with the single source kept by the lane after the job.
    PdfTask<BridgeReply> runKeeping(const QString &op, const WireMap &args, std::shared_ptr<DataSource> source);
    void dispose();

private:
    PdfTask<BridgeReply> start(const QString &op, const WireMap &args, QList<std::shared_ptr<DataSource>> sources,
                               QList<std::shared_ptr<DataSink>> sinks, bool keep);

    std::shared_ptr<Router> m_router;
};

// The save arguments of the engine, in their wire order.
WireMap saveArguments(qint32 handleId, const PdfSaveFullRewrite &options);
