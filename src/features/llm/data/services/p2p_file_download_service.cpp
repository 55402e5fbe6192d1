/*
 * Forwards file downloads from a client to a stream the caller can listen to and cancel. The
 * service builds the request as soon as download is called, but asks the client only when a
 * listener arrives. From then on progress, errors and the end of the upstream pass through a
 * shared forward, and a cancel of the outer stream travels back to the upstream subscription.
 */
#include "features/llm/data/services/p2p_file_download_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/llm/wire_text.h"

P2PFileDownloadClient::~P2PFileDownloadClient() = default;

Stream<lanpb::P2PFileDownloadProgress> P2PFileDownloadClient::download(lanpb::P2PFileDownloadRequest request)
{
    Q_UNUSED(request);
    nodeAgentChannel();
    throw StateError(kNodeAgentUnavailableText);
}

QCoro::Task<QList<lanpb::P2PFileCompletedDownload>> P2PFileDownloadClient::listCompletedDownloads()
{
    nodeAgentChannel();
    throw StateError(kNodeAgentUnavailableText);
    // The co_return makes this a coroutine, so the exception is stored in the task and reaches the
    // caller at the await, not at the call.
    co_return {};
}

P2PFileDownloadService &P2PFileDownloadService::instance()
{
    static P2PFileDownloadService service(std::make_shared<P2PFileDownloadClient>());
    return service;
}

P2PFileDownloadService::P2PFileDownloadService(std::shared_ptr<P2PFileDownloadClient> client)
    : BaseGrpcService(QStringLiteral("P2PFileDownloadService"))
    , m_client(std::move(client))
{
}

namespace {

struct DownloadForward
{
    StreamController<lanpb::P2PFileDownloadProgress> out;
    StreamSubscription upstream;
};

} // namespace

Stream<lanpb::P2PFileDownloadProgress> P2PFileDownloadService::download(const P2PDownloadInput &input)
{
    // The builder copies every message, so later changes by the caller stay out.
    const P2PReferenceFile file{input.spaceId, input.providerPeerIds, input.knowledgeBaseRouteId,
                                input.fileContentRouteId};
    lanpb::P2PFileDownloadRequest request =
        p2pFileDownloadRequest(file, input.destinationPath, input.transferConsent, input.replaceConfirmed);
    request.set_transfer_id(toWire(input.transferId));
    *request.mutable_permission_profile() = input.permissionProfile;

    auto forward = std::make_shared<DownloadForward>();
    std::weak_ptr<DownloadForward> weak = forward;
    // Held until the first listener arrives; the forward then lives in the
    // upstream callbacks.
    auto holder = std::make_shared<std::shared_ptr<DownloadForward>>(forward);
    // A weak pointer, because the controller sits inside the forward and a strong capture in its
    // own callback would keep both alive.
    forward->out.setOnCancel([weak] {
        if (auto f = weak.lock())
            f->upstream.cancel();
    });
    forward->out.setOnListen([holder, client = m_client, request = std::move(request)] {
        // Moving the pointer out empties the holder, so the forward stops owning itself through
        // this callback, and a second call finds null and returns.
        const std::shared_ptr<DownloadForward> f = std::move(*holder);
        if (!f)
            return;
        try {
            const Stream<lanpb::P2PFileDownloadProgress> progress = client->download(request);
            f->upstream = progress.subscribe([f](const auto &report) { f->out.add(report); },
                                             [f](std::exception_ptr error) { f->out.addError(error); },
                                             [f] { f->out.close(); });
        } catch (...) {
            // A client that throws straight from download, as the base one does, is reported like
            // an upstream error: first the error, then the close.
            f->out.addError(std::current_exception());
            f->out.close();
        }
    });
    Stream<lanpb::P2PFileDownloadProgress> stream = forward->out.stream();
    return stream;
}

QCoro::Task<QList<lanpb::P2PFileCompletedDownload>> P2PFileDownloadService::listCompletedDownloads()
{
    auto call = m_client->listCompletedDownloads();
    co_return co_await call;
}

const Provider<P2PFileDownloadService *> p2pFileDownloadServiceProvider{
    [](Ref &) { return &P2PFileDownloadService::instance(); }};
