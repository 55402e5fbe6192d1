/*
 * Runs an in-process gRPC service on a loopback port, so the dictionary client under test makes
 * real network calls. A test constructs the server, fills the public reply fields and takes a
 * container from loopbackDictionaryContainer, whose client is connected to that port. Each handler
 * notes its call and answers from the reply fields. The test then reads the recorded calls back as
 * copies. The reply fields are written without the mutex, so set them before starting the call
 * that reads them.
 */
#pragma once

#include "core/state/providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"

#include <grpcpp/grpcpp.h>

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>
#include <vector>

// The dictionary facade on a port of 127.0.0.1, recording what it was sent.
// Handlers run on gRPC's threads; reads go through the mutex.
class LoopbackDictionaryServer final
    : public tessaramundelion::facade::analysis::AnalysisDictionaryFacadeService::Service
{
public:
    // One import stream in arrival order. A file sent as two chunks gives three items, the meta
    // and two chunks, but only two sizes, so chunkSizes lines up with the chunk items and not with
    // items itself.
    struct ImportCall
    {
        std::vector<tessaramundelion::facade::analysis::ImportDictionaryRequest> items; // chunks keep only their size
        std::vector<qint64> chunkSizes;
    };

    LoopbackDictionaryServer()
    {
        grpc::ServerBuilder builder;
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. gRPC
        // writes the chosen number to m_port during BuildAndStart, before any client can be made.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(this);
        m_server = builder.BuildAndStart();
    }
    // Shutdown waits for running handlers, which still use the mutex and the reply fields, before
    // the members are destroyed.
    ~LoopbackDictionaryServer() override { m_server->Shutdown(); }

    std::shared_ptr<AnalysisDictionaryFacadeServiceClient> makeClient() const
    {
        return std::make_shared<AnalysisDictionaryFacadeServiceClient>(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port), grpc::InsecureChannelCredentials()));
    }

    // Replies carry this error code (0 for none).
    void setReplyErrorCode(int code)
    {
        // Handlers read the code on gRPC's threads, hence the lock. The code stays in force for
        // later calls until it is set again.
        const QMutexLocker lock(&m_mutex);
        m_errorCode = code;
    }

    // Counts exact matches of the bare RPC name, such as "ListSynonymGroups"; a misspelt name
    // simply gives 0.
    int calls(const QString &method) const
    {
        const QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &m : m_methods)
            n += m == method;
        return n;
    }
    QStringList methods() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_methods;
    }
    // Returns the recorded requests of type M, oldest first. Import items are not among them;
    // lastImport() has those. Check that the call was made before using front() on the result.
    template <typename M>
    std::vector<M> requests() const
    {
        const QMutexLocker lock(&m_mutex);
        std::vector<M> out;
        for (const auto &bytes : m_requests) {
            M m;
            // The type name is compared first, because protobuf bytes of one message type can
            // often be parsed as another without an error.
            if (bytes.first == QString::fromStdString(M::descriptor()->full_name()) && m.ParseFromString(bytes.second))
                out.push_back(m);
        }
        return out;
    }
    // Empty until an import stream has ended; a later import replaces the earlier one.
    ImportCall lastImport() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lastImport;
    }

    // What list replies answer.
    tessaramundelion::facade::analysis::ListSynonymGroupsResponse synonymReply;
    tessaramundelion::facade::analysis::ListFacadeAnalysisAssetsResponse assetsReply;
    tessaramundelion::facade::analysis::GetFacadeAnalysisAssetContentResponse contentReply;
    std::string upsertDictionaryId = "dict-new";
    // 0 means that the reply counts the words of the request; any other value is reported as it
    // is, for example 7 for 4 words sent.
    int addedStopwords = 0;
    tessaramundelion::facade::analysis::GetSupportedLanguagesResponse languagesReply;
    tessaramundelion::facade::analysis::ListDictionariesResponse dictionariesReply;
    tessaramundelion::facade::analysis::GetStopwordsResponse stopwordsReply;
    tessaramundelion::facade::analysis::QueryEntriesResponse entriesReply;
    tessaramundelion::facade::analysis::AddDictionaryEntriesResponse addEntriesReply;
    int removedStopwords = 0;
    // The export stream: exportBytes of "词条\n" lines in items of exportItemBytes;
    // with exportCutAfter >= 0 the stream fails after that many items.
    qint64 exportBytes = 0;
    // An upper bound, since an item holds whole lines of 7 bytes in UTF-8: 262144 gives 37449
    // lines, or 262143 bytes. Keep it at 7 or more, because the send loop advances by the size of
    // that part.
    qint64 exportItemBytes = 262144;
    int exportCutAfter = -1;

// Defines one unary handler. The fill statement sees request and reply and runs under the mutex.
// setError has to come after it, since a fill such as *reply = synonymReply would overwrite the
// error. The gRPC status stays OK even with an error code, so a client finds the failure only in
// the reply body.
#define LOOPBACK_UNARY(Rpc, Request, Reply, fill)                                                                      \
    grpc::Status Rpc(grpc::ServerContext *, const tessaramundelion::facade::analysis::Request *request,                \
                     tessaramundelion::facade::analysis::Reply *reply) override                                        \
    {                                                                                                                  \
        const QMutexLocker lock(&m_mutex);                                                                             \
        record(QStringLiteral(#Rpc), *request);                                                                        \
        fill;                                                                                                          \
        setError(reply);                                                                                               \
        return grpc::Status::OK;                                                                                       \
    }

    // A fill of (void)0 leaves the reply at its defaults, so only an error code can show up in it.
    LOOPBACK_UNARY(ListSynonymGroups, ListSynonymGroupsRequest, ListSynonymGroupsResponse, *reply = synonymReply)
    LOOPBACK_UNARY(UpsertSynonymGroup, UpsertSynonymGroupRequest, UpsertSynonymGroupResponse, (void)0)
    LOOPBACK_UNARY(DeleteSynonymGroup, DeleteSynonymGroupRequest, DeleteSynonymGroupResponse, (void)0)
    LOOPBACK_UNARY(ListAnalysisAssets, ListFacadeAnalysisAssetsRequest, ListFacadeAnalysisAssetsResponse,
                   *reply = assetsReply)
    LOOPBACK_UNARY(GetAnalysisAssetContent, GetFacadeAnalysisAssetContentRequest, GetFacadeAnalysisAssetContentResponse,
                   *reply = contentReply)
    LOOPBACK_UNARY(UpsertAnalysisAsset, UpsertFacadeAnalysisAssetRequest, UpsertFacadeAnalysisAssetResponse, (void)0)
    LOOPBACK_UNARY(DeleteAnalysisAsset, DeleteFacadeAnalysisAssetRequest, DeleteFacadeAnalysisAssetResponse, (void)0)
    LOOPBACK_UNARY(AddStopwords, AddStopwordsRequest, AddStopwordsResponse,
                   reply->set_added_count(addedStopwords ? addedStopwords : request->words_size()))
    LOOPBACK_UNARY(UpsertDictionary, UpsertDictionaryRequest, UpsertDictionaryResponse,
                   reply->mutable_dictionary()->set_dictionary_id(upsertDictionaryId))
    LOOPBACK_UNARY(ListDictionaries, ListDictionariesRequest, ListDictionariesResponse, *reply = dictionariesReply)
    LOOPBACK_UNARY(GetStopwords, GetStopwordsRequest, GetStopwordsResponse, *reply = stopwordsReply)
    LOOPBACK_UNARY(QueryEntries, QueryEntriesRequest, QueryEntriesResponse, *reply = entriesReply)
    LOOPBACK_UNARY(GetSupportedLanguages, GetSupportedLanguagesRequest, GetSupportedLanguagesResponse,
                   *reply = languagesReply)
    LOOPBACK_UNARY(DeleteDictionary, DeleteDictionaryRequest, DeleteDictionaryResponse, (void)0)
    LOOPBACK_UNARY(UpdateDictionaryEnabled, UpdateDictionaryEnabledRequest, UpdateDictionaryEnabledResponse, (void)0)
    LOOPBACK_UNARY(AddDictionaryEntries, AddDictionaryEntriesRequest, AddDictionaryEntriesResponse,
                   *reply = addEntriesReply)
    LOOPBACK_UNARY(UpdateDictionaryEntry, UpdateDictionaryEntryRequest, UpdateDictionaryEntryResponse, (void)0)
    LOOPBACK_UNARY(RemoveDictionaryEntries, RemoveDictionaryEntriesRequest, RemoveDictionaryEntriesResponse,
                   reply->set_removed_count(request->words_size()))
    LOOPBACK_UNARY(RemoveStopwords, RemoveStopwordsRequest, RemoveStopwordsResponse,
                   reply->set_removed_count(removedStopwords ? removedStopwords : request->words_size()))
#undef LOOPBACK_UNARY

    grpc::Status ExportDictionary(
        grpc::ServerContext *, const tessaramundelion::facade::analysis::ExportDictionaryRequest *request,
        grpc::ServerWriter<tessaramundelion::facade::analysis::ExportDictionaryResponse> *writer) override
    {
        qint64 total = 0;
        qint64 itemBytes = 0;
        int cutAfter = -1;
        {
            // The settings are copied and the lock released before streaming: Write can block on a
            // slow client, and the test must still be able to read the records meanwhile.
            const QMutexLocker lock(&m_mutex);
            record(QStringLiteral("ExportDictionary"), *request);
            total = exportBytes;
            itemBytes = exportItemBytes;
            cutAfter = exportCutAfter;
        }
        const std::string line = "词条\n";
        std::string part;
        while (qint64(part.size()) + qint64(line.size()) <= itemBytes)
            part += line;
        int items = 0;
        for (qint64 sent = 0; sent < total;) {
            // Checked before each item, so exportCutAfter = 2 delivers two items and fails in
            // place of the third.
            if (cutAfter >= 0 && items == cutAfter)
                return grpc::Status(grpc::StatusCode::UNAVAILABLE, "stream cut");
            tessaramundelion::facade::analysis::ExportDictionaryResponse item;
            // The last item is trimmed so that the sum is exactly exportBytes; it ends inside a
            // line, or even a character, unless that is a multiple of 7.
            const qint64 n = std::min<qint64>(qint64(part.size()), total - sent);
            item.set_content_chunk(part.data(), size_t(n));
            // Write returns false once the call is broken or cancelled, and further items would go
            // nowhere.
            if (!writer->Write(item))
                return grpc::Status(grpc::StatusCode::CANCELLED, "client gone");
            sent += n;
            ++items;
        }
        // Reached when the data ran out before the cut applied, for example with exportBytes = 0
        // and a cut after 0 items. A cut of 0 or more therefore ends in failure whatever the size.
        if (cutAfter >= 0 && items <= cutAfter)
            return grpc::Status(grpc::StatusCode::UNAVAILABLE, "stream cut");
        return grpc::Status::OK;
    }

    grpc::Status ImportDictionary(
        grpc::ServerContext *, grpc::ServerReader<tessaramundelion::facade::analysis::ImportDictionaryRequest> *reader,
        tessaramundelion::facade::analysis::ImportDictionaryResponse *reply) override
    {
        ImportCall call;
        tessaramundelion::facade::analysis::ImportDictionaryRequest item;
        qint64 chunks = 0;
        while (reader->Read(&item)) {
            if (item.has_meta()) {
                call.items.push_back(item);
            } else {
                // The size has to be taken before the bytes are dropped below. The chunk index
                // stays in the kept item.
                call.chunkSizes.push_back(static_cast<qint64>(item.content_chunk().size()));
                item.clear_content_chunk();
                item.set_content_chunk(std::string()); // keep the case, drop the bytes
                call.items.push_back(item);
                ++chunks;
            }
        }
        // Locked only after the stream has ended, so methods() and lastImport() show an import
        // only once it is complete.
        const QMutexLocker lock(&m_mutex);
        m_methods << QStringLiteral("ImportDictionary");
        m_lastImport = call;
        // The reply counts chunks, not dictionary entries: a file sent in two chunks reports 2.
        reply->set_imported_count(static_cast<int>(chunks));
        setError(reply);
        return grpc::Status::OK;
    }

private:
    // The caller must already hold m_mutex, which is not recursive. Storing serialized bytes lets
    // requests of different types share one list.
    template <typename M>
    void record(const QString &method, const M &request)
    {
        m_methods << method;
        m_requests.emplace_back(QString::fromStdString(M::descriptor()->full_name()), request.SerializeAsString());
    }
    // Works for any reply with an error field and leaves that field unset for code 0. It reads
    // m_errorCode, so the caller holds m_mutex here too.
    template <typename R>
    void setError(R *reply)
    {
        if (m_errorCode)
            reply->mutable_error()->set_code(static_cast<tessaramundelion::client::common::ErrorCode>(m_errorCode));
    }

    mutable QMutex m_mutex;
    int m_port = 0;
    int m_errorCode = 0;
    QStringList m_methods;
    // Full protobuf type name and serialized bytes, in arrival order.
    std::vector<std::pair<QString, std::string>> m_requests;
    ImportCall m_lastImport;
    std::unique_ptr<grpc::Server> m_server;
};

// A container whose dictionary client talks to the loopback server, in the given space.
inline std::unique_ptr<ProviderContainer> loopbackDictionaryContainer(LoopbackDictionaryServer &server,
                                                                      const QString &space = QStringLiteral("s1"),
                                                                      std::vector<Override> extra = {})
{
    auto client = server.makeClient();
    // The lambda shares ownership of the client, so a rebuilt provider hands out the same one. The
    // container does not own the server, which must stay alive while calls are made.
    extra.push_back(analysisDictionaryClientProvider.overrideWith([client](Ref &) { return client; }));
    extra.push_back(activeSpaceIdProvider.overrideWithValue(space));
    return std::make_unique<ProviderContainer>(std::move(extra));
}
