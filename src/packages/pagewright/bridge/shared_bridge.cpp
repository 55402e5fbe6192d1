#include "packages/pagewright/bridge/shared_bridge.h"

#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/runtime/router.h"

namespace {

BridgeReply toBridgeReply(const RouterResult &result)
{
    BridgeReply reply{decodeResponse(result.bytes), result.resourceIds.value(0, 0)};
    if (reply.map.contains(QStringLiteral("error"))) {
        const auto message = reply.map.value(QStringLiteral("error")).toText();
        throw PdfEngineError(message ? *message : QStringLiteral("Engine error"));
    }
    return reply;
}

QCoro::Task<BridgeReply> execute(std::shared_ptr<Router> router, QByteArray request, std::shared_ptr<CancelHook> hook,
                                 QList<std::shared_ptr<DataSource>> sources, QList<std::shared_ptr<DataSink>> sinks,
                                 QSet<int> keep)
{
    const RouterResult result = co_await router->execute(std::move(request), hook, std::move(sources),
                                                         std::move(sinks), std::move(keep));
    co_return toBridgeReply(result);
}

} // namespace

SharedBridge::SharedBridge(std::shared_ptr<Router> router)
    : m_router(std::move(router))
{
}

SharedBridge::~SharedBridge() = default;

PdfTask<BridgeReply> SharedBridge::start(const QString &op, const WireMap &args,
                                         QList<std::shared_ptr<DataSource>> sources,
                                         QList<std::shared_ptr<DataSink>> sinks, bool keep)
{
    auto hook = CancelHook::create();
    // Built here: g++ 12 cannot lower a braced QSet inside a coroutine body.
    QSet<int> keepSet;
    if (keep)
        keepSet.insert(0);
    return PdfTask<BridgeReply>(AsyncResult<BridgeReply>::fromTask(execute(m_router, encodeRequest(op, args), hook,
                                                                           std::move(sources), std::move(sinks), keepSet)),
                                hook);
}

PdfTask<BridgeReply> SharedBridge::run(const QString &op, const WireMap &args,
                                       QList<std::shared_ptr<DataSource>> sources,
                                       QList<std::shared_ptr<DataSink>> sinks)
{
    return start(op, args, std::move(sources), std::move(sinks), false);
}

PdfTask<BridgeReply> SharedBridge::runKeeping(const QString &op, const WireMap &args,
                                              std::shared_ptr<DataSource> source)
{
    return start(op, args, {std::move(source)}, {}, true);
}

void SharedBridge::dispose()
{
    m_router->dispose();
}

std::shared_ptr<SharedBridge> createBridge()
{
    return std::make_shared<SharedBridge>(Router::create(createLaneHost(), defaultLaneCount()));
}
