/*
 * Lists this node's shared paths and changes them through a replaceable service. build() and
 * refresh() both go through load(), which turns service entries into SharedPathInfo. addPath() and
 * removePath() only wrap their service call in a function for change(), which runs it, lists again
 * and publishes the result, so the shown list comes from the service and is not edited locally.
 */
#include "features/lan_sharing/presentation/providers/local_share_paths_provider.h"

#include "core/connection/diagnostics/public_error_message.h"

QCoro::Task<QList<SharedPathInfo>> LocalSharePathsNotifier::build()
{
    auto listing = load();
    co_return co_await listing;
}

// Lets a failure escape; refresh() turns it into an error state and change() into a returned text.
QCoro::Task<QList<SharedPathInfo>> LocalSharePathsNotifier::load()
{
    auto self = retain();
    LanSharePathService *service = ref().read(lanSharePathServiceProvider);
    auto call = service->listSharePaths();
    const QList<SharePathEntry> entries = co_await call;
    QList<SharedPathInfo> shares;
    shares.reserve(entries.size());
    for (const SharePathEntry &entry : entries)
        shares << SharedPathInfo{entry.id, entry.name, entry.path, entry.isFile, entry.suffix};
    co_return shares;
}

QCoro::Task<> LocalSharePathsNotifier::refresh()
{
    auto self = retain();
    // The loading state carries no previous list, so the old shares are not available to watchers
    // until the reload ends.
    setState(AsyncValue<QList<SharedPathInfo>>::loading());
    try {
        auto listing = load();
        const QList<SharedPathInfo> shares = co_await listing;
        if (mounted())
            setState(AsyncValue<QList<SharedPathInfo>>::data(shares));
    } catch (...) {
        // A failed reload shows its error instead of the placeholder.
        if (mounted())
            setState(AsyncValue<QList<SharedPathInfo>>::error(std::current_exception()));
    }
}

// The operation is taken by value, so it and its captured strings live in this coroutine's frame
// until the service call has ended. The state is set only after both the call and the new listing
// succeed; an exception from either one returns its text and leaves the list untouched.
QCoro::Task<std::optional<QString>> LocalSharePathsNotifier::change(
    std::function<QCoro::Task<>(LanSharePathService &)> operation)
{
    auto self = retain();
    try {
        LanSharePathService *service = ref().read(lanSharePathServiceProvider);
        auto call = operation(*service);
        co_await call;
        auto listing = load();
        const QList<SharedPathInfo> shares = co_await listing;
        if (mounted())
            setState(AsyncValue<QList<SharedPathInfo>>::data(shares));
    } catch (...) {
        co_return publicErrorMessage(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocalSharePathsNotifier::addPath(QString name, QString path, bool isFile,
                                                                     QString suffix)
{
    auto run =
        change([=](LanSharePathService &service) { return service.createSharePath(isFile, path, name, suffix); });
    co_return co_await run;
}

QCoro::Task<std::optional<QString>> LocalSharePathsNotifier::removePath(QString id)
{
    auto run = change([=](LanSharePathService &service) { return service.deleteSharePath(id); });
    co_return co_await run;
}

const Provider<LanSharePathService *> lanSharePathServiceProvider{
    [](Ref &) -> LanSharePathService * { return &LanSharePathGrpcService::instance(); }};
const AsyncNotifierProvider<LocalSharePathsNotifier> localSharePathsProvider;
