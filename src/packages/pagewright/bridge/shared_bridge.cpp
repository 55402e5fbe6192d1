/*
 * Turns typed document and editor calls into encoded engine requests on a shared Router, and the
 * replies into counts, ids or handle objects. Each request goes through SharedBridge::start and
 * the execute coroutine, and toBridgeReply throws when the reply holds an error. Opening leaves
 * the source held after the job; its resource id travels in the handle until runDispose releases
 * it. A handle shares ownership of the bridge, so the bridge outlives its handles. Handles do not
 * dispose themselves on destruction, so dispose has to be called for the engine and the held
 * sources to let go.
 */
#include "packages/pagewright/bridge/shared_bridge.h"

#include "packages/pagewright/bridge/protocol/op.h"
#include "packages/pagewright/runtime/router.h"
#include "packages/pagewright/types/data_source.h"

namespace {

// Takes the resource id stored for source 0, the only one start can ask to keep, or 0 when there
// is none. decodeResponse reports an engine error as map entries; throwing here means that later
// map callbacks see only replies without one.
BridgeReply toBridgeReply(const RouterResult &result)
{
    BridgeReply reply{decodeResponse(result.bytes), result.resourceIds.value(0, 0)};
    if (reply.map.contains(QStringLiteral("error"))) {
        const auto message = reply.map.value(QStringLiteral("error")).toText();
        const auto cause = reply.map.value(QStringLiteral("errorCause")).toInteger();
        throw PdfEngineError(message ? *message : QStringLiteral("Engine error"),
                             PdfEngineError::causeFromWire(cause.value_or(0)));
    }
    return reply;
}

// Parameters are taken by value because a coroutine keeps them in its own frame; a reference could
// dangle once the caller has returned at the first suspension.
QCoro::Task<BridgeReply> execute(std::shared_ptr<Router> router, QByteArray request, std::shared_ptr<CancelHook> hook,
                                 QList<std::shared_ptr<DataSource>> sources, QList<std::shared_ptr<DataSink>> sinks,
                                 QSet<int> keep)
{
    // Operands of co_await are named: g++ 12 mishandles temporaries that
    // live across a suspension.
    auto executing = router->execute(std::move(request), hook, std::move(sources), std::move(sinks), std::move(keep));
    const RouterResult result = co_await executing;
    co_return toBridgeReply(result);
}

WireMap handleArgs(qint32 handleId)
{
    return WireMap{{QStringLiteral("handleId"), handleId}};
}

// Widens the page numbers to qint64, the element type WireValue::intList takes, and puts them
// after handleId, since WireMap keeps insertion order.
WireMap pageArgs(qint32 handleId, const QList<int> &pages)
{
    WireMap args = handleArgs(handleId);
    args.insert(QStringLiteral("pages"), WireValue::intList(QList<qint64>(pages.begin(), pages.end())));
    return args;
}

// Takes the handle id of an open reply; a reply without an integer id gives
// its held source back before failing.
qint32 handleIdOf(const BridgeReply &reply, const std::shared_ptr<Router> &router)
{
    const auto id = reply.map.value(QStringLiteral("handleId")).toInteger();
    if (!id) {
        // No handle will exist to release this source later, so it has to go back before the
        // throw.
        if (reply.resourceId)
            router->releaseSource(reply.resourceId);
        throw WireTypeError(QStringLiteral("handleId is not an integer"));
    }
    return qint32(*id);
}

// Releases the held sources after the dispose, also after its failure.
PdfTask<void> runDispose(std::shared_ptr<SharedBridge> bridge, EngineOp op, qint32 handleId, QList<qint64> resourceIds)
{
    return PdfTask<void>::group([bridge, op, handleId, resourceIds](std::shared_ptr<CancelHook> hook) -> QCoro::Task<> {
        // The failure is parked so that the release loop runs on both paths. The sources go back
        // only after the dispose has ended, since the engine may read them until then.
        std::exception_ptr failure;
        try {
            const auto step = hook->guard(bridge->run(engineOpWireName(op), handleArgs(handleId)));
            co_await step;
        } catch (...) {
            failure = std::current_exception();
        }
        for (qint64 resourceId : resourceIds) {
            if (resourceId)
                bridge->router()->releaseSource(resourceId);
        }
        if (failure)
            std::rethrow_exception(failure);
    });
}

// The kids of a source's page tree that are no pages, which the engine left
// out; 0 from an engine that does not say.
int leftOutOf(const BridgeReply &reply)
{
    return int(reply.map.value(QStringLiteral("leftOut")).toInteger().value_or(0));
}

PdfTask<void> discardValue(const PdfTask<BridgeReply> &task)
{
    return task.map([](const BridgeReply &) {});
}

} // namespace

// Both branches insert the same five encryption keys in the same order, so the request has one
// layout with or without encryption; a new key belongs in both.
WireMap saveArguments(qint32 handleId, const PdfSaveFullRewrite &options)
{
    WireMap args = handleArgs(handleId);
    args.insert(QStringLiteral("saveMode"), 0);
    args.insert(QStringLiteral("compress"), options.compress);
    args.insert(QStringLiteral("garbageCollect"), options.garbageCollect);
    if (const auto *config = std::get_if<PdfEncryptionConfig>(&options.encryption)) {
        args.insert(QStringLiteral("encryptMode"), 2);
        args.insert(QStringLiteral("encryptAlgo"), pdfEncryptionAlgorithmToWire(config->algorithm));
        args.insert(QStringLiteral("encryptUserPw"), config->userPassword);
        args.insert(QStringLiteral("encryptOwnerPw"), config->ownerPassword);
        args.insert(QStringLiteral("encryptPermissions"), config->permissions.toBits());
    } else {
        args.insert(QStringLiteral("encryptMode"), 0);
        args.insert(QStringLiteral("encryptAlgo"), 0);
        args.insert(QStringLiteral("encryptUserPw"), QString());
        args.insert(QStringLiteral("encryptOwnerPw"), QString());
        // In two's complement -1 has every bit set, so no permission bit is cleared.
        args.insert(QStringLiteral("encryptPermissions"), -1);
    }
    return args;
}

SharedDocHandle::SharedDocHandle(std::shared_ptr<SharedBridge> bridge, qint32 handleId, WireMap reply,
                                 qint64 resourceId)
    : m_bridge(std::move(bridge))
    , m_handleId(handleId)
    , m_reply(std::move(reply))
    , m_resourceId(resourceId)
{
}

PdfTask<void> SharedDocHandle::dispose()
{
    return runDispose(m_bridge, EngineOp::docDispose, m_handleId, {m_resourceId});
}

SharedEditorHandle::SharedEditorHandle(std::shared_ptr<SharedBridge> bridge, qint32 handleId, qint64 resourceId,
                                       int pageCount, int leftOut)
    : m_bridge(std::move(bridge))
    , m_handleId(handleId)
    , m_resourceId(resourceId)
    , m_pageCount(pageCount)
    , m_leftOut(std::make_shared<int>(leftOut))
{
}

// A larger merged source stays with the host: the lane keeps it, so the
// engine reads its streams when it writes them instead of holding it whole,
// and it is released with the editor. One under 64 KiB, little more than
// the read buffer the host would keep for the editor's life, is read whole.
PdfTask<int> SharedEditorHandle::mergeFrom(std::shared_ptr<DataSource> source)
{
    constexpr qint64 kKeptFromBytes = 64 * 1024;
    WireMap args = handleArgs(m_handleId);
    args.insert(QStringLiteral("sourceLength"), source->length());
    const QString op = engineOpWireName(EngineOp::editorMergeFrom);
    // A length of 65536 is kept and one of 65535 is not. The length has to be read before the
    // source is moved away below.
    const bool keep = source->length() >= kKeptFromBytes;
    auto merging = keep ? m_bridge->runKeeping(op, args, std::move(source))
                        : m_bridge->run(op, args, {std::move(source)});
    // Captures the shared counters and not this, so the reply can be handled after the handle is
    // gone. The count is added to the total: 2 from the open and 3 from this merge make leftOut()
    // 5. An absent pageCount yields 0 instead of failing.
    return merging.map([merged = m_merged, leftOut = m_leftOut](const BridgeReply &reply) {
        if (reply.resourceId)
            merged->append(reply.resourceId);
        *leftOut += leftOutOf(reply);
        return int(reply.map.value(QStringLiteral("pageCount")).toInteger().value_or(0));
    });
}

PdfTask<void> SharedEditorHandle::extractPages(const QList<int> &pages, std::shared_ptr<DataSink> sink)
{
    return discardValue(m_bridge->run(engineOpWireName(EngineOp::editorExtractPages), pageArgs(m_handleId, pages), {},
                                      {std::move(sink)}));
}

PdfTask<qint64> SharedEditorHandle::detachPages(const QList<int> &pages)
{
    return m_bridge->run(engineOpWireName(EngineOp::editorDetachPages), pageArgs(m_handleId, pages))
        .map([](const BridgeReply &reply) {
            // Has no default, unlike pageCount: writePart needs the real id, and a made-up 0 could
            // not stand for the part.
            const auto id = reply.map.value(QStringLiteral("partId")).toInteger();
            if (!id)
                throw WireTypeError(QStringLiteral("partId is not an integer"));
            return qint64(*id);
        });
}

PdfTask<void> SharedEditorHandle::save(std::shared_ptr<DataSink> sink, const PdfSaveFullRewrite &options)
{
    return discardValue(m_bridge->run(engineOpWireName(EngineOp::editorSave), saveArguments(m_handleId, options), {},
                                      {std::move(sink)}));
}

// The editor's own source comes first, then the merged ones. The list is copied at this call, so
// merges have to be finished before it for their sources to be released.
PdfTask<void> SharedEditorHandle::dispose()
{
    return runDispose(m_bridge, EngineOp::editorDispose, m_handleId, QList<qint64>{m_resourceId} + *m_merged);
}

SharedBridge::SharedBridge(std::shared_ptr<Router> router)
    : m_router(std::move(router))
{
}

SharedBridge::~SharedBridge() = default;

// Common path of run and runKeeping. The request is encoded before the coroutine is entered, so op
// and args need to live only for this call. The router job and the returned task share one hook,
// which ties them together.
PdfTask<BridgeReply> SharedBridge::start(const QString &op, const WireMap &args,
                                         QList<std::shared_ptr<DataSource>> sources,
                                         QList<std::shared_ptr<DataSink>> sinks, bool keep)
{
    auto hook = CancelHook::create();
    // Built here: g++ 12 cannot lower a braced QSet inside a coroutine body.
    QSet<int> keepSet;
    // 0 is the index of the source to keep; runKeeping passes exactly one.
    if (keep)
        keepSet.insert(0);
    return PdfTask<BridgeReply>(
        AsyncResult<BridgeReply>::fromTask(
            execute(m_router, encodeRequest(op, args), hook, std::move(sources), std::move(sinks), keepSet)),
        hook);
}

PdfTask<void> SharedBridge::writePart(qint64 partId, std::shared_ptr<DataSink> sink)
{
    const WireMap args{{QStringLiteral("partId"), partId}};
    return discardValue(run(engineOpWireName(EngineOp::partWrite), args, {}, {std::move(sink)}));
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

// shared_from_this needs a bridge owned by a shared_ptr and throws std::bad_weak_ptr otherwise.
// The callback holds self, so the bridge stays alive until the reply is in, and then hands it to
// the new handle.
PdfTask<std::shared_ptr<SharedDocHandle>> SharedBridge::open(std::shared_ptr<DataSource> source)
{
    const WireMap args{{QStringLiteral("sourceLength"), source->length()}, {QStringLiteral("password"), WireValue()}};
    auto self = shared_from_this();
    return runKeeping(engineOpWireName(EngineOp::open), args, std::move(source)).map([self](const BridgeReply &reply) {
        const qint32 id = handleIdOf(reply, self->router());
        return std::make_shared<SharedDocHandle>(self, id, reply.map, reply.resourceId);
    });
}

PdfTask<std::shared_ptr<SharedEditorHandle>> SharedBridge::openEditor(std::shared_ptr<DataSource> source)
{
    const WireMap args{{QStringLiteral("sourceLength"), source->length()}, {QStringLiteral("password"), WireValue()}};
    auto self = shared_from_this();
    return runKeeping(engineOpWireName(EngineOp::editorOpen), args, std::move(source))
        .map([self](const BridgeReply &reply) {
            const qint32 id = handleIdOf(reply, self->router());
            const int pages = int(reply.map.value(QStringLiteral("pageCount")).toInteger().value_or(0));
            return std::make_shared<SharedEditorHandle>(self, id, reply.resourceId, pages, leftOutOf(reply));
        });
}

// Handles send their dispose requests and source releases through this same router, so they are to
// be disposed first.
void SharedBridge::dispose()
{
    m_router->dispose();
}
