/*
 * Shows the text assets of one type with a dialog to add or edit them, and supplies the tile list
 * and delete confirmation that the rule page uses too. The view watches a single provider and
 * rebuilds its body from each value it receives. Editing loads the content in a coroutine before
 * the dialog opens; adding starts at once from the config's default content. Saves and deletes are
 * handed to the operation notifier without waiting, after the dialog has been accepted.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_text_assets_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/plugin_manager.h"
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
#include <QtGui/QFontDatabase>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using analysis_view::text;

// Returns a scroll area without a parent; the caller takes it over by adding it to a layout. Both
// callbacks are copied into each tile's connections, so they must stay valid to call for as long
// as the tiles exist.
QWidget *analysisAssetTileList(ProviderContainer &container, const QList<AnalysisTextAsset> &assets,
                               const std::function<void(const AnalysisTextAsset &)> &onEdit,
                               const std::function<void(const AnalysisTextAsset &)> &onDelete)
{
    auto *scroll = new QScrollArea;
    // Makes the content follow the width of the viewport, so the tiles fill the page instead of
    // staying at their size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const AnalysisTextAsset &asset : assets) {
        auto *tile = new AnalysisAssetTile(container, asset, content);
        // The tile's signals do not say which asset they concern, so each handler carries its own
        // copy. A reference would dangle, since the list belongs to the caller. With the tile as
        // context the connection ends when the tile goes.
        QObject::connect(tile, &AnalysisAssetTile::editRequested, tile, [onEdit, asset] { onEdit(asset); });
        QObject::connect(tile, &AnalysisAssetTile::deleteRequested, tile, [onDelete, asset] { onDelete(asset); });
        column->addWidget(tile);
    }
    // Takes up the leftover height, so a few tiles stay at the top with their natural size.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Nothing is deleted until the confirm button is pressed; cancel just closes the dialog. The id is
// shown as the body text because two assets may share a display name.
ResponsiveDialog *confirmDeleteAnalysisAsset(QWidget *parent, ProviderContainer &container,
                                             const AnalysisTextAsset &asset)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::analysisAssetDeleteDialog());
    dialog->setTitle(text(container, "plugin_manager.analysis.delete", QStringLiteral("删除")) + QStringLiteral(" ")
                     + asset.displayName);
    auto *label = new QLabel(asset.assetId, dialog);
    label->setWordWrap(true);
    dialog->setContent(label);
    auto *cancel = analysis_view::button(
        dialog, text(container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), {}, "text");
    auto *remove = analysis_view::button(dialog,
                                         text(container, "plugin_manager.analysis.delete", QStringLiteral("删除")),
                                         QStringLiteral("delete_outline"), "filled");
    remove->setObjectName(MCPDebugKeys::analysisAssetDeleteConfirm());
    dialog->addAction(cancel);
    dialog->addAction(remove);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The asset is copied, so the dialog stays usable when the list behind it is rebuilt. The
    // container is held by reference and has to outlive the dialog.
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, &container, asset] {
        dialog->accept();
        // Type and language come from the asset itself, not from a page's config, which is what
        // lets both pages share this function. The dialog has closed by now and does not learn the
        // outcome.
        fireAndForget(container.notifier(analysisOperationProvider)
                          .deleteAnalysisTextAsset(asset.assetId, asset.assetType, asset.displayName, asset.language));
    });
    dialog->open();
    return dialog;
}

// The layout is created before the watch because render() needs it. Unlike the rule page, this one
// has a single source, so the value goes straight to render() and is not stored.
AnalysisTextAssetsView::AnalysisTextAssetsView(ProviderContainer &container, AnalysisAssetViewConfig config,
                                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_config(std::move(config))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::analysisTextAssetsView());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_watcher.watch(analysisTextAssetsProvider(AnalysisAssetListKey{m_config.assetType, m_config.language, {}}),
                    [this](const AsyncValue<QList<AnalysisTextAsset>> &value) { render(value); });
}

AnalysisTextAssetsView::~AnalysisTextAssetsView() = default;

// Picks one of three bodies, the list, an error or placeholders, and puts it in place of the
// previous one.
void AnalysisTextAssetsView::render(const AsyncValue<QList<AnalysisTextAsset>> &value)
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<AnalysisTextAsset>>(
        value, [this](const QList<AnalysisTextAsset> &assets) { return buildData(assets); },
        [this](std::exception_ptr) -> QWidget * {
            return EmptyState::error(
                text(m_container, "plugin_manager.assets.load_failed", QStringLiteral("加载失败")));
        },
        [] { return analysis_view::listPlaceholders(); }, 1);
    analysis_view::replaceBody(m_layout, m_body, next);
}

// Builds the toolbar and, below it, either the empty state or the tiles. The list size is taken
// here, so the count in the toolbar always matches the tiles under it.
QWidget *AnalysisTextAssetsView::buildData(const QList<AnalysisTextAsset> &assets)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *toolbar = new AnalysisAssetToolbar(m_container, m_config.label, int(assets.size()), box);
    // The default content is read at click time through the view. The view is also the context
    // object, so the handler cannot run after it is destroyed.
    connect(toolbar, &AnalysisAssetToolbar::addRequested, this,
            [this] { showAssetDialog(std::nullopt, m_config.defaultContent); });
    column->addWidget(toolbar);
    // The empty page offers its own add button, with an object name of its own so that it can be
    // told from the toolbar's.
    if (assets.isEmpty()) {
        auto *add = analysis_view::button(box, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
                                          QStringLiteral("add"), "filled");
        add->setObjectName(MCPDebugKeys::analysisAssetEmptyAddButton());
        connect(add, &QPushButton::clicked, this, [this] { showAssetDialog(std::nullopt, m_config.defaultContent); });
        column->addWidget(
            EmptyState::list(text(m_container, "plugin_manager.analysis.none", QStringLiteral("暂无")) + m_config.label,
                             add, box),
            1);
        return box;
    }
    // These callbacks are stored in connections that belong to the tiles, so they check the view
    // before using it.
    QPointer<AnalysisTextAssetsView> self(this);
    column->addWidget(analysisAssetTileList(
                          m_container, assets,
                          [self](const AnalysisTextAsset &asset) {
                              if (self)
                                  fireAndForget(self->loadAndEditAsset(asset));
                          },
                          [self](const AnalysisTextAsset &asset) {
                              if (self)
                                  confirmDeleteAnalysisAsset(self, self->m_container, asset);
                          }),
                      1);
    return box;
}

// Takes the asset by value because it is needed again after the wait, when the handler that passed
// it has long returned.
QCoro::Task<> AnalysisTextAssetsView::loadAndEditAsset(AnalysisTextAsset asset)
{
    QPointer<AnalysisTextAssetsView> self(this);
    ProviderContainer &container = m_container;
    // The key is complete before the coroutine suspends, so a change of the active space during
    // loading does not alter what is fetched.
    const AnalysisAssetContentKey key{asset.assetId, m_config.assetType, m_config.language,
                                      readActiveAnalysisSpaceIdFromWidget(container)};
    SettledValue<QString> settled(container, analysisTextAssetContentProvider(key));
    AsyncValue<QString> content = co_await std::move(settled);
    // Must stay the first step after the wait: the view may be gone, and the code below uses its
    // members.
    if (!self)
        co_return;
    // A failed load tells the user and opens nothing.
    if (content.hasError()) {
        analysis_view::showLoadFailure(container, content.error());
        co_return;
    }
    // value() is reached only when the load has no error, so the editor opens with the stored text
    // and not with a blank that a save would write over it.
    showAssetDialog(asset, content.value());
}

// One dialog for both uses: with an asset the fields show its data, without one they show the
// config's defaults. The content is a separate argument because the list entry does not supply it.
ResponsiveDialog *AnalysisTextAssetsView::showAssetDialog(const std::optional<AnalysisTextAsset> &asset,
                                                          const QString &content)
{
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(MCPDebugKeys::analysisAssetDialog());
    dialog->setTitle((asset ? text(m_container, "plugin_manager.analysis.edit", QStringLiteral("编辑"))
                            : text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")))
                     + QStringLiteral(" ") + m_config.label);
    // Measured on the window, not on this view, and only once on opening; resizing later does not
    // change the arrangement or the editor's height limits.
    const bool compact = AppLayoutConstraints::isCompact(window()->width());
    auto *body = new QWidget(dialog);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *id = new QLineEdit(asset ? asset->assetId : m_config.defaultAssetId);
    id->setObjectName(MCPDebugKeys::analysisAssetIdInput());
    // The id names the stored asset: editing it would save a copy and leave the old one.
    id->setReadOnly(asset.has_value());
    auto *name = new QLineEdit(asset ? asset->displayName : m_config.label);
    name->setObjectName(MCPDebugKeys::analysisAssetNameInput());
    // A stored asset without a file name gets the default one filled in, and saving the dialog
    // then stores it.
    auto *fileName = new QLineEdit(asset && !asset->fileName.isEmpty() ? asset->fileName : m_config.defaultFileName);
    fileName->setObjectName(MCPDebugKeys::analysisAssetFileNameInput());
    auto *editor = new QPlainTextEdit;
    editor->setObjectName(MCPDebugKeys::analysisAssetContentInput());
    // The fixed-width font has to be set before the line height is measured, since the limits
    // below are counted in lines of that font.
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setPlainText(content);
    const int lineHeight = editor->fontMetrics().lineSpacing();
    // The editor may grow between two line counts plus 12 pixels. At a line height of 17 a compact
    // window gives 284 to 420, a wide one 420 to 624.
    editor->setMinimumHeight(lineHeight * (compact ? 16 : 24) + 12);
    editor->setMaximumHeight(lineHeight * (compact ? 24 : 36) + 12);
    QWidget *idBox = analysis_view::captioned(body, QStringLiteral("Asset ID"), id);
    QWidget *nameBox =
        analysis_view::captioned(body, text(m_container, "plugin_manager.analysis.name", QStringLiteral("名称")), name);
    analysis_view::addPair(column, compact, idBox, nameBox);
    column->addWidget(analysis_view::captioned(
        body, text(m_container, "plugin_manager.analysis.file_name", QStringLiteral("文件名")), fileName));
    column->addWidget(analysis_view::captioned(
        body, text(m_container, "plugin_manager.analysis.content", QStringLiteral("内容")), editor));
    dialog->setContent(body);
    auto *cancel = analysis_view::button(
        dialog, text(m_container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), {}, "text");
    auto *save = analysis_view::button(dialog,
                                       text(m_container, "plugin_manager.analysis.save", QStringLiteral("保存")),
                                       QStringLiteral("save"), "filled");
    save->setObjectName(MCPDebugKeys::analysisAssetSaveButton());
    dialog->addAction(cancel);
    dialog->addAction(save);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The inputs are captured as plain pointers. The handler is bound to the dialog and is
    // triggered by a button inside it, so it runs only while the dialog exists.
    connect(save, &QPushButton::clicked, dialog, [this, dialog, id, name, fileName, editor] {
        const QString assetId = id->text().trimmed();
        const QString displayName = name->text().trimmed();
        // A blank id or name leaves the dialog open and saves nothing. Spaces alone count as blank
        // because both were trimmed.
        if (assetId.isEmpty() || displayName.isEmpty())
            return;
        // The content is taken exactly as typed, without trimming and without a check for
        // emptiness, so an empty text can be saved.
        const QString typed = editor->toPlainText();
        const QString file = fileName->text().trimmed();
        // All input has been copied into locals by now, so closing the dialog first does not
        // affect what is saved.
        dialog->accept();
        fireAndForget(
            m_container.notifier(analysisOperationProvider)
                .saveAnalysisTextAsset(assetId, m_config.assetType, typed, displayName, file, m_config.language));
    });
    // open() does not block; the pointer is returned while the dialog is still on screen.
    dialog->open();
    return dialog;
}
