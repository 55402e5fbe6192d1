/*
 * Declares the page for one kind of rule asset, which keeps the latest options and asset list and
 * redraws itself from both whenever either changes.
 */
#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/plugin_manager/presentation/analysis/rule_form_fields.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_text_assets_view.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

// The rule assets of one type: options first, then the list; rules are
// edited through the kind's form.
class AnalysisRuleAssetsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisRuleAssetsView)

public:
    AnalysisRuleAssetsView(ProviderContainer &container, AnalysisAssetViewConfig config, AnalysisRuleAssetKind kind,
                           QWidget *parent = nullptr);
    ~AnalysisRuleAssetsView() override;

    // Loads the stored rule and then opens the dialog; does nothing more if the view is gone by
    // then.
    QCoro::Task<> loadAndEditRuleAsset(AnalysisRuleFormOptions options, AnalysisTextAsset asset);
    ResponsiveDialog *showRuleDialog(
        const AnalysisRuleFormOptions &options, const std::optional<AnalysisTextAsset> &asset,
        const tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern *pattern);

private:
    void render();
    QWidget *buildData(const AnalysisRuleFormOptions &options, const QList<AnalysisTextAsset> &assets);
    QWidget *errorState(const char *key, const QString &fallback);

    ProviderContainer &m_container;
    AnalysisAssetViewConfig m_config;
    AnalysisRuleAssetKind m_kind;
    AsyncValue<AnalysisRuleFormOptions> m_options;
    AsyncValue<QList<AnalysisTextAsset>> m_assets;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    // Declared last so that it is destroyed first, before the values and layout its callbacks use.
    ProviderWatcher m_watcher;
};
