/*
 * Works out which thread's runs can be listed now, then fetches them. The catalogue gateway reads
 * the projects page by page and then their threads, and the result is held under a key of profile,
 * generation and space. The current project and thread must match one catalogue entry before a
 * RunListAuthority exists, and that authority is the key for the run request. Both reads compare
 * their key with the current authority after the network wait, so an answer for a scope left
 * meanwhile is not delivered: the catalogue read throws, the run read yields an empty list.
 */
#include "features/llm/presentation/providers/llm_run_list_providers.h"

#include "base/errors.h"
#include "core/state/provider_awaiters.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

RunListGateway::~RunListGateway() = default;
RunProjectCatalogGateway::~RunProjectCatalogGateway() = default;

GrpcRunListGateway &GrpcRunListGateway::instance()
{
    static GrpcRunListGateway gateway;
    return gateway;
}

QCoro::Task<QList<RunInfo>> GrpcRunListGateway::listRuns(QString threadId)
{
    auto call = LLMGrpcService::instance().listRuns(20, threadId);
    co_return co_await call;
}

// Keeps both pointers without owning them, so the two gateways must outlive a running listCatalog.
GrpcRunProjectCatalogGateway::GrpcRunProjectCatalogGateway(ProjectGateway *projects, ThreadGateway *threads)
    : m_projects(projects)
    , m_threads(threads)
{
}

namespace {

// Rejects ids that are empty or padded: "p1" passes, " p1" does not. Ids are later compared by
// exact text, so a padded one would not match its trimmed form.
bool canonicalId(const QString &id)
{
    return !id.isEmpty() && id == id.trimmed();
}

} // namespace

// Works in two phases: projects are gathered over the pages first, then threads are requested one
// project at a time. A throw in either phase discards what was gathered, so the caller gets a
// complete catalogue or none.
QCoro::Task<QList<RunProjectCatalogEntry>> GrpcRunProjectCatalogGateway::listCatalog()
{
    // Holds the tokens already used, starting with the empty token of the first request. A server
    // answering a, b, a fails at the second a instead of keeping the loop running forever.
    QSet<QString> seenTokens{QString()};
    QStringList projectIds;
    QHash<QString, QByteArray> projectBytes;
    QString token;
    while (true) {
        auto call = m_projects->listProjects(token);
        const llmpb::ListProjectsResponse page = co_await call;
        if (!page.success())
            throw StateError(QStringLiteral("Run Project catalog request failed"));
        for (const llmpb::Project &project : page.projects()) {
            const QString id = fromWire(project.project_id());
            if (!canonicalId(id))
                throw StateError(QStringLiteral("Run Project catalog returned an invalid project"));
            // The encoded message is kept so that a repeated project can be compared as a whole.
            // If p1 comes on page 1 and again on page 2 with equal bytes, it is listed once; with
            // different bytes the pages disagree and the read fails.
            const QByteArray bytes = encodeDeterministic(project);
            const auto known = projectBytes.constFind(id);
            if (known == projectBytes.constEnd()) {
                projectIds.append(id);
                projectBytes.insert(id, bytes);
            } else if (*known != bytes) {
                throw StateError(QStringLiteral("Run Project catalog content drift"));
            }
        }
        const QString next = fromWire(page.next_page_token());
        if (next.isEmpty())
            break;
        if (next != next.trimmed() || seenTokens.contains(next))
            throw StateError(QStringLiteral("Run Project catalog page token did not advance"));
        seenTokens.insert(next);
        token = next;
    }
    QList<RunProjectCatalogEntry> entries;
    for (const QString &projectId : projectIds) {
        auto call = m_threads->listUserThreads(projectId);
        const QList<llmpb::Thread> threads = co_await call;
        QStringList threadIds;
        // Starts afresh for each project, so repeats are detected within one project's reply and
        // not across projects.
        QHash<QString, QByteArray> threadBytes;
        for (const llmpb::Thread &thread : threads) {
            const QString id = fromWire(thread.thread_id());
            if (fromWire(thread.project_id()) != projectId || !canonicalId(id))
                throw StateError(QStringLiteral("Run Project catalog returned an invalid thread"));
            const QByteArray bytes = encodeDeterministic(thread);
            const auto known = threadBytes.constFind(id);
            if (known == threadBytes.constEnd()) {
                threadIds.append(id);
                threadBytes.insert(id, bytes);
            } else if (*known != bytes) {
                throw StateError(QStringLiteral("Run Thread catalog content drift"));
            }
        }
        // A project without threads still gets an entry; with an empty thread list it cannot match
        // in selectRunListAuthority.
        entries.append(RunProjectCatalogEntry{projectId, threadIds});
    }
    co_return entries;
}

const Provider<std::shared_ptr<RunProjectCatalogGateway>> runProjectCatalogGatewayProvider{
    [](Ref &ref) -> std::shared_ptr<RunProjectCatalogGateway> {
        return std::make_shared<GrpcRunProjectCatalogGateway>(ref.watch(projectGatewayProvider),
                                                              ref.watch(threadGatewayProvider));
    }};

const Provider<std::optional<RunProjectCatalogAuthority>> currentRunProjectCatalogAuthorityProvider{
    [](Ref &ref) -> std::optional<RunProjectCatalogAuthority> {
        const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
        const QString spaceId = ref.watch(activeSpaceIdProvider).trimmed();
        if (!scope || spaceId.isEmpty())
            return std::nullopt;
        return RunProjectCatalogAuthority{scope->profileId, scope->generation, spaceId};
    }};

const FutureProviderFamily<QList<RunProjectCatalogEntry>, RunProjectCatalogAuthority> runProjectCatalogProvider{
    [](Ref &ref, const RunProjectCatalogAuthority &authority) -> QCoro::Task<QList<RunProjectCatalogEntry>> {
        // The shared pointer keeps the gateway alive across the wait below, even if the provider
        // replaces it meanwhile.
        const std::shared_ptr<RunProjectCatalogGateway> gateway = ref.read(runProjectCatalogGatewayProvider);
        auto call = gateway->listCatalog();
        const QList<RunProjectCatalogEntry> catalog = co_await call;
        // Read through the container after the wait to get the authority of this moment; the key
        // passed in is the one from the start of the request.
        if (ref.container().read(currentRunProjectCatalogAuthorityProvider) != authority)
            throw StateError(QStringLiteral("Run Project catalog authority changed during read"));
        co_return catalog;
    },
    {.autoDispose = true}};

const Provider<AsyncValue<QList<RunProjectCatalogEntry>>> currentRunProjectCatalogProvider{
    [](Ref &ref) -> AsyncValue<QList<RunProjectCatalogEntry>> {
        const std::optional<RunProjectCatalogAuthority> authority =
            ref.watch(currentRunProjectCatalogAuthorityProvider);
        if (!authority)
            return AsyncValue<QList<RunProjectCatalogEntry>>::data({});
        return ref.watch(runProjectCatalogProvider(*authority));
    }};

// Depends on its arguments alone. The space id is trimmed here as it is for the catalogue
// authority, so both carry the same text.
std::optional<RunListAuthority> selectRunListAuthority(const AsyncValue<QList<RunProjectCatalogEntry>> &catalog,
                                                       const std::optional<ProfileIdentityScope> &scope,
                                                       const std::optional<ChatProject> &project,
                                                       const QString &spaceId)
{
    const QString space = spaceId.trimmed();
    if (!scope || space.isEmpty() || !project || project->id.isEmpty() || project->threadId.isEmpty())
        return std::nullopt;
    // A catalogue that is reloading is refused even if it still holds an older value, so no
    // authority is built on outdated threads.
    if (catalog.isLoading() || catalog.hasError() || !catalog.hasValue())
        return std::nullopt;
    // With an entry p1 holding t1 and t2, the pair p1/t2 counts 1 and is accepted, while p1/t9
    // counts 0 and gives none. A count of 2 needs two entries for the same project, which is
    // ambiguous and also gives none.
    int matches = 0;
    for (const RunProjectCatalogEntry &entry : catalog.value()) {
        if (entry.projectId == project->id && entry.threadIds.contains(project->threadId))
            ++matches;
    }
    if (matches != 1)
        return std::nullopt;
    return RunListAuthority{scope->profileId, scope->generation, space, project->id, project->threadId};
}

const Provider<std::optional<RunListAuthority>> currentRunListAuthorityProvider{
    [](Ref &ref) -> std::optional<RunListAuthority> {
        const AsyncValue<QList<RunProjectCatalogEntry>> catalog = ref.watch(currentRunProjectCatalogProvider);
        const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
        const AsyncValue<std::optional<ChatProject>> current = ref.watch(currentProjectProvider);
        // Points into the local value above, so it must not be used beyond this function; null
        // while the current project has no value.
        const std::optional<ChatProject> *project = current.valueOrNull();
        const QString spaceId = ref.watch(activeSpaceIdProvider);
        return selectRunListAuthority(catalog, scope, project ? *project : std::nullopt, spaceId);
    }};

const FutureProviderFamily<QList<RunInfo>, RunListAuthority> runListByAuthorityProvider{
    [](Ref &ref, const RunListAuthority &authority) -> QCoro::Task<QList<RunInfo>> {
        RunListGateway *gateway = ref.read(runListGatewayProvider);
        auto call = gateway->listRuns(authority.threadId);
        const QList<RunInfo> runs = co_await call;
        // A change of authority is an ordinary event here, such as switching threads, so it ends
        // in an empty list and not in an error.
        if (ref.container().read(currentRunListAuthorityProvider) != authority)
            co_return {};
        co_return runs;
    },
    {.autoDispose = true}};

const FutureProvider<QList<RunInfo>> currentProjectRunListProvider{[](Ref &ref) -> QCoro::Task<QList<RunInfo>> {
    const std::optional<RunListAuthority> authority = ref.watch(currentRunListAuthorityProvider);
    if (!authority)
        co_return {};
    const AsyncValue<QList<RunInfo>> runs = ref.watch(runListByAuthorityProvider(*authority));
    // Keeps this future pending while the keyed read is still loading. The list itself is taken on
    // a pass that finds the read already settled.
    if (runs.isLoading()) {
        SettledValue<QList<RunInfo>> settled(ref.container(), runListByAuthorityProvider(*authority));
        co_await std::move(settled);
        co_return {};
    }
    // Rethrowing the stored exception keeps its original type for whoever awaits this provider.
    if (runs.hasError())
        std::rethrow_exception(runs.error());
    const QList<RunInfo> value = runs.value();
    co_return value;
}};

// Defined after the lambda that uses it, which works because that lambda looks it up when it runs
// and not while the file's constants are being built.
const Provider<RunListGateway *> runListGatewayProvider{
    [](Ref &) -> RunListGateway * { return &GrpcRunListGateway::instance(); }};
