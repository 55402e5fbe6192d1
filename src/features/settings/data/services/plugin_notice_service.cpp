/*
 * Gets the licence notices of installed plug-ins over gRPC and turns the protobuf messages into
 * plain Qt structs. listNotices supplies the bundles, primaryNoticeDocument picks one document of
 * a bundle, and readNotice fetches its text using the ids and digests from that list, so the
 * structs should be passed on unchanged.
 */
#include "features/settings/data/services/plugin_notice_service.h"

#include "core/async/background.h"
#include "core/config/app_flavor.h"
#include "core/services/plugin_grpc_service.h"
#include "protocol/plugins/plugin_notice_reader.h"

namespace mgmt = tessaramundelion::client::plugins::management;

PluginNoticeService::~PluginNoticeService() = default;

GrpcPluginNoticeService::GrpcPluginNoticeService(PluginGrpcService &plugins)
    : m_plugins(plugins)
{
}

// Everything is copied out of the response, so the result stands on its own. No bundles give an
// empty list, and a bundle without documents is kept.
QCoro::Task<QList<InstalledPluginNoticeBundleView>> GrpcPluginNoticeService::listNotices()
{
    auto call = m_plugins.listInstalledPluginNotices();
    const mgmt::ListInstalledPluginNoticesResponse response = co_await std::move(call);
    QList<InstalledPluginNoticeBundleView> bundles;
    for (const mgmt::InstalledPluginNoticeBundle &bundle : response.bundles()) {
        InstalledPluginNoticeBundleView view{
            QString::fromStdString(bundle.id()), QString::fromStdString(bundle.subject_sha256()), {}};
        for (const mgmt::InstalledPluginNoticeDocument &document : bundle.documents())
            view.documents.append(
                {QString::fromStdString(document.relative_path()), QString::fromStdString(document.sha256())});
        bundles.append(std::move(view));
    }
    co_return bundles;
}

// Both structs are taken by value, so they stay alive in the coroutine while it waits.
QCoro::Task<QString> GrpcPluginNoticeService::readNotice(InstalledPluginNoticeBundleView bundle,
                                                         InstalledPluginNoticeDocumentView document)
{
    auto call = m_plugins.readInstalledPluginNotice(bundle.pluginId, document.relativePath, document.digest,
                                                    bundle.subjectDigest);
    // Not const, so that it can be moved into the worker's lambda, which then owns all it reads.
    mgmt::ReadInstalledPluginNoticeResponse response = co_await std::move(call);
    // Hashing the bytes is work for a worker.
    auto check = runInBackground(
        [response = std::move(response), digest = document.digest] { return readPluginNoticeText(response, digest); });
    const QString text = co_await std::move(check);
    co_return text;
}

const Provider<PluginNoticeService *> pluginNoticeServiceProvider{[](Ref &) -> PluginNoticeService * {
    // Static, so the returned pointer stays valid for callers, who must not delete it.
    static GrpcPluginNoticeService service(PluginGrpcService::instance());
    return &service;
}};

std::optional<InstalledPluginNoticeDocumentView> primaryNoticeDocument(const InstalledPluginNoticeBundleView &bundle)
{
    if (bundle.documents.isEmpty())
        return std::nullopt;
    // A separate first pass, so that this exact name wins even when another Markdown file is
    // listed earlier.
    for (const InstalledPluginNoticeDocumentView &document : bundle.documents)
        if (document.relativePath == QLatin1String("THIRD-PARTY-NOTICES-NVIDIA.md"))
            return document;
    // The ending is compared in lower case: of "LICENSE.txt" and "Notice.MD", the second is
    // chosen.
    for (const InstalledPluginNoticeDocumentView &document : bundle.documents)
        if (document.relativePath.toLower().endsWith(QLatin1String(".md")))
            return document;
    return bundle.documents.first();
}

bool GrpcPluginNoticeService::available() const
{
    // The lite edition installs no plug-ins and has no plug-in service.
    return kAppFlavor != AppFlavor::lite;
}
