#pragma once

#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/types/pdf_task.h"

#include <QtCore/QList>

#include <memory>

class DataSink;
class DataSource;
class Router;

// A decoded reply and, for a keeping run, the resource id of the source the
// lane now holds (0 when none).
struct BridgeReply
{
    WireMap map;
    qint64 resourceId = 0;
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

// A bridge over a fresh router on the process's engine.
std::shared_ptr<SharedBridge> createBridge();
