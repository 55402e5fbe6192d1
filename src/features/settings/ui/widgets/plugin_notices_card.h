#pragma once

#include "core/state/provider_watcher.h"
#include "features/settings/data/services/plugin_notice_service.h"

#include <QtWidgets/QFrame>

class QLabel;
class QVBoxLayout;
class ResponsiveDialog;

// "审核主体 {subject} · {count} 份文档", the subject cut to its first 12.
QString pluginNoticeBundleSummary(ProviderContainer *container, const InstalledPluginNoticeBundleView &bundle);

// The licence notices that installed plug-ins carry, by plug-in. It loads
// the first time it is shown; opening a document checks it first.
class PluginNoticesCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PluginNoticesCard)

public:
    explicit PluginNoticesCard(ProviderContainer &container, QWidget *parent = nullptr);
    ~PluginNoticesCard() override;

    QCoro::Task<> reload();
    QCoro::Task<> openNotice(InstalledPluginNoticeBundleView bundle, InstalledPluginNoticeDocumentView document);

    bool isUnavailable() const { return m_unavailable; }
    const QList<InstalledPluginNoticeBundleView> &bundles() const { return m_bundles; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    ResponsiveDialog *showDocument(const InstalledPluginNoticeBundleView &bundle,
                                   const InstalledPluginNoticeDocumentView &document, const QString &text);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QList<InstalledPluginNoticeBundleView> m_bundles;
    bool m_unavailable = false;
    bool m_noService = false;
    bool m_loaded = false;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QVBoxLayout *m_body = nullptr;
};
