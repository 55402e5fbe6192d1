#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class PluginGrpcService;

// One licence notice inside an installed plug-in, as the node agent lists it.
struct InstalledPluginNoticeDocumentView
{
    QString relativePath;
    QString digest;

    bool operator==(const InstalledPluginNoticeDocumentView &) const = default;
};

// The notices of one plug-in, verified under one review subject.
struct InstalledPluginNoticeBundleView
{
    QString pluginId;
    QString subjectDigest;
    QList<InstalledPluginNoticeDocumentView> documents;

    bool operator==(const InstalledPluginNoticeBundleView &) const = default;
};

class PluginNoticeService
{
public:
    virtual ~PluginNoticeService();
    virtual QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() = 0;
    // The document's text, once its digest and encoding are checked.
    virtual QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView bundle,
                                            InstalledPluginNoticeDocumentView document) = 0;
    // False when this edition has no plug-in service: there are no plug-in
    // notices to check, which is no failure.
    virtual bool available() const { return true; }
};

class GrpcPluginNoticeService final : public PluginNoticeService
{
public:
    explicit GrpcPluginNoticeService(PluginGrpcService &plugins);

    QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() override;
    QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView bundle,
                                    InstalledPluginNoticeDocumentView document) override;
    bool available() const override;

private:
    PluginGrpcService &m_plugins;
};

extern const Provider<PluginNoticeService *> pluginNoticeServiceProvider;

// The document an open button shows: "THIRD-PARTY-NOTICES-NVIDIA.md", else
// the first Markdown file, else the first document; none without documents.
std::optional<InstalledPluginNoticeDocumentView> primaryNoticeDocument(const InstalledPluginNoticeBundleView &bundle);
