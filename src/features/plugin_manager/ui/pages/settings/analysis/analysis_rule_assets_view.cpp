/*
 * Shows the rule assets of one kind and lets the user add, edit and delete them. Two watched
 * providers, the form options and the asset list, each store their latest value and call render(),
 * which rebuilds the body from both. Adding opens the rule dialog directly, while editing first
 * loads the stored rule in a coroutine and then opens the same dialog. Saving and deleting go
 * through the operation notifier, and this code does not wait for their results. Anything that can
 * run after a suspension or from a tile checks that the view still exists.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_rule_assets_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/plugin_manager.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/provider_awaiters.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_asset_widgets.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using analysis_view::text;
using tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern;

AnalysisRuleAssetsView::AnalysisRuleAssetsView(ProviderContainer &container, AnalysisAssetViewConfig config,
                                               AnalysisRuleAssetKind kind, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_config(std::move(config))
    , m_kind(kind)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::analysisRuleAssetsView());
    // The layout has to exist before the watches are set up, because their callbacks call
    // render(), which puts the body into it.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_watcher.watch(analysisRuleFormOptionsProvider, [this](const AsyncValue<AnalysisRuleFormOptions> &value) {
        m_options = value;
        render();
    });
    // The key is taken from the config once, so the view stays on one asset type and language;
    // showing another takes a new view.
    m_watcher.watch(analysisTextAssetsProvider(AnalysisAssetListKey{m_config.assetType, m_config.language, {}}),
                    [this](const AsyncValue<QList<AnalysisTextAsset>> &value) {
                        m_assets = value;
                        render();
                    });
}

AnalysisRuleAssetsView::~AnalysisRuleAssetsView() = default;

// Only the headline differs between the two failures; the hint to check the network is shared. The
// widget is returned without a parent and gets its place through render().
QWidget *AnalysisRuleAssetsView::errorState(const char *key, const QString &fallback)
{
    return new EmptyState(
        QStringLiteral("error_outline"), text(m_container, key, fallback),
        text(m_container, "plugin_manager.analysis.check_network", QStringLiteral("请检查网络连接后重试")));
}

void AnalysisRuleAssetsView::render()
{
    // The options decide first: the asset list is looked at only inside their data branch. If the
    // options failed, their error is shown even when the list has loaded; if they are ready and
    // the list failed, the list error is shown. The form cannot be built without options, so no
    // add or edit button appears before they are there.
    QWidget *next = AsyncValueShimmerX::whenShimmer<AnalysisRuleFormOptions>(
        m_options,
        [this](const AnalysisRuleFormOptions &options) {
            return AsyncValueShimmerX::whenShimmer<QList<AnalysisTextAsset>>(
                m_assets,
                [this, options](const QList<AnalysisTextAsset> &assets) { return buildData(options, assets); },
                [this](std::exception_ptr) {
                    return errorState("plugin_manager.assets.load_failed", QStringLiteral("加载失败"));
                },
                [] { return analysis_view::listPlaceholders(); }, 1);
        },
        [this](std::exception_ptr) {
            return errorState("plugin_manager.assets.options_load_failed", QStringLiteral("加载规则选项失败"));
        },
        [] { return analysis_view::listPlaceholders(); }, 1);
    // The body is swapped as a whole, not updated in place. Dialogs are created with the view as
    // parent, not the body, so a refresh of the list does not take an open dialog with it.
    analysis_view::replaceBody(m_layout, m_body, next);
}

QWidget *AnalysisRuleAssetsView::buildData(const AnalysisRuleFormOptions &options,
                                           const QList<AnalysisTextAsset> &assets)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *toolbar = new AnalysisAssetToolbar(m_container, m_config.label, int(assets.size()), box);
    // The options are captured by value because the click comes long after the reference parameter
    // has gone. No asset and no pattern is how the dialog knows it is adding.
    connect(toolbar, &AnalysisAssetToolbar::addRequested, this,
            [this, options] { showRuleDialog(options, std::nullopt, nullptr); });
    column->addWidget(toolbar);
    // An empty list keeps the toolbar and adds a second add button in the middle of the page that
    // opens the same dialog.
    if (assets.isEmpty()) {
        auto *add = analysis_view::button(box, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
                                          QStringLiteral("add"), "filled");
        add->setObjectName(MCPDebugKeys::analysisRuleAdd(analysisRuleAssetKindName(m_kind)));
        connect(add, &QPushButton::clicked, this, [this, options] { showRuleDialog(options, std::nullopt, nullptr); });
        column->addWidget(
            EmptyState::list(text(m_container, "plugin_manager.analysis.none", QStringLiteral("暂无")) + m_config.label,
                             add, box),
            1);
        return box;
    }
    // The tile list connects these callbacks with the tile as context, not the view, so Qt does
    // not drop them on the view's behalf. The guarded pointer does that job.
    QPointer<AnalysisRuleAssetsView> self(this);
    column->addWidget(analysisAssetTileList(
                          m_container, assets,
                          [self, options](const AnalysisTextAsset &asset) {
                              if (self)
                                  fireAndForget(self->loadAndEditRuleAsset(options, asset));
                          },
                          [self](const AnalysisTextAsset &asset) {
                              if (self)
                                  confirmDeleteAnalysisAsset(self, self->m_container, asset);
                          }),
                      1);
    return box;
}

// Both parameters are taken by value on purpose: the coroutine outlives the click handler that
// started it, and references to the handler's data would dangle after the first suspension.
QCoro::Task<> AnalysisRuleAssetsView::loadAndEditRuleAsset(AnalysisRuleFormOptions options, AnalysisTextAsset asset)
{
    QPointer<AnalysisRuleAssetsView> self(this);
    // Bound to a local so that the code after the await can reach the container without going
    // through this.
    ProviderContainer &container = m_container;
    // The active space is read before the wait, so the request belongs to the space that was
    // active when edit was clicked.
    const AnalysisAssetContentKey key{asset.assetId, m_config.assetType, m_config.language,
                                      readActiveAnalysisSpaceIdFromWidget(container)};
    SettledValue<tessaramundelion::facade::analysis::FacadeAnalysisAssetContentPayload> settled(
        container, analysisAssetPayloadProvider(key));
    auto payload = co_await std::move(settled);
    // The view may have been destroyed during the wait. This check has to come before any use of a
    // member, including the call to showRuleDialog().
    if (!self)
        co_return;
    if (payload.hasError()) {
        analysis_view::showLoadFailure(container, payload.error());
        co_return;
    }
    const AnalysisExtractionRulePattern pattern = payload.value().extraction_rule_pattern();
    // The pattern is a local of this coroutine; passing its address works because the dialog code
    // converts it into form fields before returning.
    showRuleDialog(options, asset, &pattern);
}

// With an asset the dialog edits it, without one it starts from the config's defaults. The call
// returns as soon as the dialog is open, and the result arrives through the save button's handler.
ResponsiveDialog *AnalysisRuleAssetsView::showRuleDialog(const AnalysisRuleFormOptions &options,
                                                         const std::optional<AnalysisTextAsset> &asset,
                                                         const AnalysisExtractionRulePattern *pattern)
{
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(MCPDebugKeys::analysisRuleDialog());
    dialog->setTitle((asset ? text(m_container, "plugin_manager.analysis.edit", QStringLiteral("编辑"))
                            : text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")))
                     + QStringLiteral(" ") + m_config.label);
    // Owned by the dialog's lambdas, so it lives exactly as long as the dialog.
    auto fields = std::make_shared<RuleFormFields>(RuleFormFields::fromPattern(m_kind, pattern, options));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    auto *identity = new RuleAssetIdentityFields(m_container, AppLayoutConstraints::isCompact(window()->width()), body);
    identity->assetId->setText(asset ? asset->assetId : m_config.defaultAssetId);
    // The id is the key the rule is saved under, so it can be typed only for a new asset.
    identity->assetId->setReadOnly(asset.has_value());
    identity->name->setText(asset ? asset->displayName : m_config.label);
    // The default file name serves new assets and also stored ones whose file name is empty; a
    // stored "a.json" is kept.
    identity->fileName->setText(asset && !asset->fileName.isEmpty() ? asset->fileName : m_config.defaultFileName);
    column->addWidget(identity);
    // The form view holds only a raw pointer. The copy of the shared pointer captured by the save
    // handler is what keeps the fields alive once this function returns.
    column->addWidget(new RuleFormFieldsView(m_container, m_kind, fields.get(), options, body));
    column->addStretch(1);
    scroll->setWidget(body);
    // Short forms get their full height and long ones scroll: a body of 300 asks for 308, one of
    // 700 is held to 480.
    scroll->setMinimumHeight(std::min(480, body->sizeHint().height() + 8));
    dialog->setContent(scroll);
    auto *cancel = analysis_view::button(
        dialog, text(m_container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), {}, "text");
    auto *save = analysis_view::button(dialog,
                                       text(m_container, "plugin_manager.analysis.save", QStringLiteral("保存")),
                                       QStringLiteral("save"), "filled");
    save->setObjectName(MCPDebugKeys::analysisRuleSave(analysisRuleAssetKindName(m_kind)));
    dialog->addAction(cancel);
    dialog->addAction(save);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QLineEdit> id(identity->assetId), name(identity->name), fileName(identity->fileName);
    connect(save, &QPushButton::clicked, dialog, [this, dialog, fields, id, name, fileName] {
        const QString assetId = id->text().trimmed();
        const QString displayName = name->text().trimmed();
        // An id or name that is blank after trimming makes the click do nothing, and the dialog
        // stays open with the input intact. The file name is not checked and may be empty.
        if (assetId.isEmpty() || displayName.isEmpty())
            return;
        const QString file = fileName->text().trimmed();
        // The rule and the texts are all copied out before accept(), so the save no longer depends
        // on the dialog or its widgets.
        const AnalysisExtractionRulePattern rule = fields->toPattern(m_kind);
        dialog->accept();
        // The dialog is already closed when the save starts, so a failure cannot bring the user
        // back to the form.
        fireAndForget(
            m_container.notifier(analysisOperationProvider)
                .saveAnalysisRuleAsset(assetId, m_config.assetType, displayName, file, m_config.language, rule));
    });
    dialog->open();
    return dialog;
}
