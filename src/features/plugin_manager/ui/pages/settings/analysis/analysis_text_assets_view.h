#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class ResponsiveDialog;
class QVBoxLayout;

// What a sub-tab fixes for one kind of analysis asset.
struct AnalysisAssetViewConfig
{
    QString language;
    AnalysisAssetType assetType{};
    QString label;
    QString defaultAssetId;
    QString defaultFileName;
    QString defaultContent; // text assets only
};

// The delete confirmation of an asset; deletes with the asset's own type and language.
ResponsiveDialog *confirmDeleteAnalysisAsset(QWidget *parent, ProviderContainer &container,
                                             const AnalysisTextAsset &asset);

// The text-line assets of one type and language: list, add, edit, delete.
class AnalysisTextAssetsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisTextAssetsView)

public:
    AnalysisTextAssetsView(ProviderContainer &container, AnalysisAssetViewConfig config, QWidget *parent = nullptr);
    ~AnalysisTextAssetsView() override;

    QCoro::Task<> loadAndEditAsset(AnalysisTextAsset asset);
    ResponsiveDialog *showAssetDialog(const std::optional<AnalysisTextAsset> &asset, const QString &content);

private:
    void render(const AsyncValue<QList<AnalysisTextAsset>> &value);
    QWidget *buildData(const QList<AnalysisTextAsset> &assets);

    ProviderContainer &m_container;
    AnalysisAssetViewConfig m_config;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    ProviderWatcher m_watcher;
};

// A scrolling column of tiles, 8 apart.
QWidget *analysisAssetTileList(ProviderContainer &container, const QList<AnalysisTextAsset> &assets,
                               const std::function<void(const AnalysisTextAsset &)> &onEdit,
                               const std::function<void(const AnalysisTextAsset &)> &onDelete);
