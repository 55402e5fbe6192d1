/*
 * Shows one knowledge base: a header with its actions, an information row, the ingest banner and a
 * stack holding the file list. The fixed parts are built once per theme, while renderFiles refills
 * the summary and the stack from the file list provider when a watcher reports a change. Buttons
 * do not alter the view themselves: they invalidate a provider, change the selection or open a
 * dialog, and the display follows from the provider's state. A theme change tears the children
 * down and builds them again, since colours are written into style sheets and pixmaps at creation.
 * The conflicts dialog below follows the same read-and-replace pattern with a provider of its own.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_detail_widget.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "features/knowledge_base/ui/directory_sync/directory_sync_dialog.h"
#include "features/knowledge_base/ui/import/kb_import_dialog.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_banner.h"
#include "features/knowledge_base/ui/widgets/kb_load_error_view.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// Placeholder rows drawn while the file list is loading.
constexpr int kSkeletonRows = 6;
// Fixed height of the conflicts body, so the dialog does not jump when the ring, the error or the
// list replace each other.
constexpr int kConflictsHeight = 560;

// The colour is read from the parent's theme once and baked into the style sheet, so a line has to
// be created anew to follow another theme.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(ThemeContextX::cssColor(ThemeContextX::of(parent).colorScheme.outlineVariant)));
    return line;
}

QLabel *tagLabel(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *tag = new QLabel(text, parent);
    tag->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                           .arg(ThemeContextX::cssColor(background), ThemeContextX::cssColor(foreground)));
    return tag;
}

// The icon colour is passed apart from the variant because the icon is drawn in a fixed colour:
// callers pair "filled" with onPrimary and "outlined" with primary.
QPushButton *actionButton(const QString &text, const QString &icon, const QString &variant, const QColor &iconColor,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setIcon(AppIcons::icon(icon, iconColor, 18));
    return button;
}

} // namespace

// The container is held by reference and must outlive the widget. The knowledge base is the
// widget's own copy, so header and labels show the values it was constructed with.
KnowledgeBaseDetailWidget::KnowledgeBaseDetailWidget(ProviderContainer &container, KnowledgeBase knowledgeBase,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_knowledgeBase(std::move(knowledgeBase))
{
    setObjectName(MCPDebugKeys::knowledgeBaseDetail());
    // Must come before the watches: their callbacks run renderFiles, which dereferences
    // m_infoItems and m_files, and both are created here.
    build();
    // The callback ignores the value it is given, as renderFiles reads the provider itself. That
    // lets both watches and rebuild share one method without arguments.
    m_watcher.watch(kbFileListProvider(m_knowledgeBase.id),
                    [this](const AsyncValue<FileListResult> &) { renderFiles(); });
    // Rebuilt with every progress update of the base.
    m_watcher.watch(ingestProgressProvider(m_knowledgeBase.id), [this](const auto &) { renderFiles(); });
}

KnowledgeBaseDetailWidget::~KnowledgeBaseDetailWidget() = default;

QString KnowledgeBaseDetailWidget::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Lays out everything that does not depend on the file list. The stack is left empty, so
// renderFiles has to run afterwards to give it a page. It is called from the constructor and again
// from rebuild, which first removes the old children and layout.
void KnowledgeBaseDetailWidget::build()
{
    // Recorded so that changeEvent and rebuild can tell a real theme change from an event that
    // leaves the theme equal.
    m_builtTheme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildHeader(column);
    column->addWidget(divider(this));

    buildInfoBar(column);
    column->addWidget(divider(this));
    // The banner and the files keep the header's side margins.
    auto *content = new QWidget(this);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 8, 16, 8);
    contentColumn->setSpacing(8);
    contentColumn->addWidget(new IngestTimelineBanner(m_container, m_knowledgeBase.id, content));
    m_files = new QStackedWidget(content);
    // The stretch of 1 here and on the content widget below gives spare height to the files, while
    // header, information row and banner keep their own.
    contentColumn->addWidget(m_files, 1);
    column->addWidget(content, 1);
}

void KnowledgeBaseDetailWidget::buildHeader(QVBoxLayout *column)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *back = new QToolButton(header);
    back->setObjectName(MCPDebugKeys::kbDetailBack());
    back->setAutoRaise(true);
    back->setToolTip(text(QStringLiteral("kb.detail.back"), QStringLiteral("返回知识库列表")));
    back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), scheme.onSurface, 22));
    connect(back, &QToolButton::clicked, this, &KnowledgeBaseDetailWidget::goBack);
    row->addWidget(back, 0, Qt::AlignTop);
    auto *folder = new QLabel(header);
    // The object name differs with isIndexed, so the state of the mark can be told from the widget
    // tree without looking at the pixmap.
    folder->setObjectName(m_knowledgeBase.isIndexed ? MCPDebugKeys::kbDetailMarkFilled()
                                                    : MCPDebugKeys::kbDetailMarkOutlined());
    // The size of 48 goes in together with the screen's pixel ratio, so the mark is drawn for the
    // screen the widget is on at build time.
    folder->setPixmap(AppIcons::pixmap(
        m_knowledgeBase.isIndexed ? QStringLiteral("folder") : QStringLiteral("folder_open"),
        m_knowledgeBase.isIndexed ? scheme.primary : scheme.onSurfaceVariant, 48, devicePixelRatioF()));
    row->addWidget(folder, 0, Qt::AlignTop);
    buildHeaderTitle(header, row);
    buildHeaderActions(header, row);
    column->addWidget(header);
}

// Badges, description and tags are created only when the knowledge base has them, so absent data
// leaves no empty row or gap in the title block.
void KnowledgeBaseDetailWidget::buildHeaderTitle(QWidget *header, QHBoxLayout *row)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new QLabel(m_knowledgeBase.name, header);
    name->setObjectName(MCPDebugKeys::kbDetailName());
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    nameRow->addWidget(name);
    if (m_knowledgeBase.isDefault) {
        auto *badge = tagLabel(text(QStringLiteral("kb.default_badge"), QStringLiteral("默认")),
                               scheme.primaryContainer, scheme.onPrimaryContainer, header);
        badge->setObjectName(MCPDebugKeys::kbDetailDefaultBadge());
        nameRow->addWidget(badge);
    }
    if (m_knowledgeBase.isIndexed) {
        const StatusVisualTheme status = ThemeContextX::statusVisual(this);
        auto *badge = tagLabel(text(QStringLiteral("kb.detail.indexed"), QStringLiteral("已索引")),
                               status.successContainer, status.onSuccessContainer, header);
        badge->setObjectName(MCPDebugKeys::kbDetailIndexedBadge());
        nameRow->addWidget(badge);
    }
    // Takes up the remaining width, keeping the badges next to the name instead of spreading them
    // over the row.
    nameRow->addStretch();
    titleBlock->addLayout(nameRow);
    if (!m_knowledgeBase.description.isEmpty()) {
        auto *description = new ElidingLabel(header);
        description->setObjectName(MCPDebugKeys::kbDetailDescription());
        description->setFullText(m_knowledgeBase.description);
        // The label may cut the description short, so the tooltip carries the whole text.
        description->setToolTip(m_knowledgeBase.description);
        description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
        titleBlock->addWidget(description);
    }
    if (!m_knowledgeBase.labels.isEmpty()) {
        auto *tags = new QWidget(header);
        auto *wrap = new WrapLayout(tags, 6, 6);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const QString &label : m_knowledgeBase.labels) {
            QLabel *tag = tagLabel(label, scheme.primaryContainer, scheme.primary, tags);
            // Every tag gets the same object name, so a lookup by that name can match several
            // widgets.
            tag->setObjectName(MCPDebugKeys::kbDetailTag());
            wrap->addWidget(tag);
        }
        titleBlock->addWidget(tags);
    }
    // With stretch 1 the title block takes the free width and pushes the action buttons to the
    // right edge.
    row->addLayout(titleBlock, 1);
}

// Each button is connected straight to a public method, so a click and a call from code take the
// same path.
void KnowledgeBaseDetailWidget::buildHeaderActions(QWidget *header, QHBoxLayout *row)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *sync = new QToolButton(header);
    sync->setObjectName(MCPDebugKeys::kbDirectorySyncOpen());
    sync->setAutoRaise(true);
    sync->setToolTip(text(QStringLiteral("kb.directory_sync.title"), QStringLiteral("持续同步目录")));
    sync->setIcon(AppIcons::icon(QStringLiteral("sync"), scheme.onSurfaceVariant, 22));
    connect(sync, &QToolButton::clicked, this, &KnowledgeBaseDetailWidget::openDirectorySync);
    row->addWidget(sync, 0, Qt::AlignTop);
    QPushButton *conflicts = actionButton(text(QStringLiteral("kb.detail.conflicts"), QStringLiteral("冲突")),
                                          QStringLiteral("merge_type"), QStringLiteral("outlined"), scheme.primary,
                                          header);
    conflicts->setObjectName(MCPDebugKeys::kbAnalysisConflictsOpen());
    connect(conflicts, &QPushButton::clicked, this, &KnowledgeBaseDetailWidget::openConflicts);
    row->addWidget(conflicts, 0, Qt::AlignTop);
    QPushButton *edit = actionButton(text(QStringLiteral("common.edit"), QStringLiteral("编辑")),
                                     QStringLiteral("edit"), QStringLiteral("outlined"), scheme.primary, header);
    edit->setObjectName(MCPDebugKeys::kbDetailEdit());
    connect(edit, &QPushButton::clicked, this, &KnowledgeBaseDetailWidget::openEdit);
    row->addWidget(edit, 0, Qt::AlignTop);
    QPushButton *import = actionButton(text(QStringLiteral("kb.import_doc"), QStringLiteral("导入文档")),
                                       QStringLiteral("upload_file"), QStringLiteral("filled"), scheme.onPrimary,
                                       header);
    import->setObjectName(MCPDebugKeys::knowledgeImportHeader());
    connect(import, &QPushButton::clicked, this, &KnowledgeBaseDetailWidget::openImport);
    row->addWidget(import, 0, Qt::AlignTop);
}

// Builds the row whose left part is shared with renderFiles: label chips are added here, and the
// loading ring or file count is appended later, so it comes after them.
void KnowledgeBaseDetailWidget::buildInfoBar(QVBoxLayout *column)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *info = new QWidget(this);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 8, 16, 8);
    auto *items = new QWidget(info);
    // Kept as a member because renderFiles removes the old summary from this layout and adds the
    // new one to it.
    m_infoItems = new WrapLayout(items, 16, 8);
    m_infoItems->setRunAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_infoItems->setContentsMargins(0, 0, 0, 0);
    if (!m_knowledgeBase.labels.isEmpty()) {
        // The chips sit together in one widget, so the wrapping layout moves them as a group,
        // unlike the header's tags, which are added to their wrapping layout one by one.
        auto *labels = new QWidget(items);
        auto *labelRow = new QHBoxLayout(labels);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(6);
        auto *mark = new QLabel(labels);
        mark->setPixmap(AppIcons::pixmap(QStringLiteral("label"), scheme.onSurfaceVariant, 16, devicePixelRatioF()));
        labelRow->addWidget(mark);
        for (const QString &label : m_knowledgeBase.labels) {
            QLabel *chip = tagLabel(label, scheme.surfaceContainerHigh, scheme.onSurface, labels);
            chip->setObjectName(MCPDebugKeys::kbDetailLabelChip());
            labelRow->addWidget(chip);
        }
        m_infoItems->addWidget(labels);
    }
    infoRow->addWidget(items, 1, Qt::AlignVCenter);
    auto *refresh = new QPushButton(text(QStringLiteral("common.refresh")), info);
    refresh->setObjectName(MCPDebugKeys::kbDetailRefresh());
    refresh->setProperty("variant", QStringLiteral("text"));
    refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    // Invalidating is all the button does; the new state reaches the screen through the watcher
    // set up in the constructor.
    connect(refresh, &QPushButton::clicked, this,
            [this] { m_container.invalidate(kbFileListProvider(m_knowledgeBase.id)); });
    infoRow->addWidget(refresh, 0, Qt::AlignVCenter);
    column->addWidget(info);
}

// Drops the previous summary and page and creates new ones for the provider's current state:
// loading, error or value. Since the list is a new widget on each call, including calls caused by
// ingest progress, its selection and scroll position do not carry over.
void KnowledgeBaseDetailWidget::renderFiles()
{
    const AsyncValue<FileListResult> value = m_container.read(kbFileListProvider(m_knowledgeBase.id));
    const ThemeData &theme = ThemeContextX::of(this);
    if (m_summary) {
        // Taken out of the layout at once, because deleteLater frees the widget only when control
        // is back in the event loop; hiding it keeps it from showing next to its successor until
        // then.
        m_infoItems->removeWidget(m_summary);
        m_summary->hide();
        m_summary->deleteLater();
        // The branches below may leave the summary unset, and the null is what the check at the
        // end relies on.
        m_summary = nullptr;
    }
    // Deletion is deferred because the call may stem from a button inside this very page, such as
    // the retry button, which must not be destroyed while its click is still being handled.
    if (m_fileContent) {
        m_fileContent->hide();
        m_fileContent->deleteLater();
        m_fileContent = nullptr;
    }
    // The layout was installed on the items widget in buildInfoBar, so this gives back the parent
    // that a new summary needs.
    QWidget *items = m_infoItems->parentWidget();
    // Loading is tested first, so a state that is loading shows the skeleton whatever else it
    // holds.
    if (value.isLoading()) {
        m_summary = new ProgressRing(theme.colorScheme.primary, 16, 2, items);
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 8, 0, 8);
        for (int i = 0; i < kSkeletonRows; ++i) {
            column->addWidget(new ShimmerCardTile(64, rows));
            // Puts lines between tiles but not after the last: with 6 rows there are 5 dividers,
            // as i = 5 gives 6 < 6, which is false.
            if (i + 1 < kSkeletonRows)
                column->addWidget(divider(rows));
        }
        column->addStretch();
        m_fileContent = new ShimmerLoading(rows, m_files);
        m_fileContent->setObjectName(MCPDebugKeys::kbDetailSkeleton());
    } else if (value.hasError()) {
        // No summary is made in this branch, so the information row keeps just the labels. The
        // retry callback invalidates the same provider as the refresh button.
        m_fileContent = createKBLoadErrorView(
            m_files, m_container, value.error(), text(QStringLiteral("kb.management"), QStringLiteral("知识库管理")),
            text(QStringLiteral("common.load_failed"), QStringLiteral("加载失败")),
            text(QStringLiteral("common.retry"), QStringLiteral("重试")), QStringLiteral("kb_detail_files"),
            [this] { m_container.invalidate(kbFileListProvider(m_knowledgeBase.id)); });
    } else {
        // May refer into the local value above, which therefore has to stay in scope for the whole
        // branch.
        const FileListResult &result = value.value();
        // The count comes from result.total while the rows come from result.files, so the two
        // numbers differ when the result carries only part of the files.
        auto *summary = new QLabel(i18n::tr(&m_container, QStringLiteral("kb.detail.file_summary"), {},
                                            {{QStringLiteral("count"), result.total}}),
                                   items);
        summary->setObjectName(MCPDebugKeys::kbDetailFileSummary());
        summary->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant));
        m_summary = summary;
        auto *list = new QListWidget(m_files);
        list->setObjectName(MCPDebugKeys::kbDetailFileList());
        list->setFrameShape(QFrame::NoFrame);
        for (const KBFile &file : result.files) {
            // Passing the list as parent also appends the item, so no addItem call is needed. Both
            // texts go into one arg call, which keeps a "%2" inside a file name from being
            // replaced.
            auto *item = new QListWidgetItem(
                AppIcons::icon(QStringLiteral("description"), theme.colorScheme.onSurfaceVariant, 20),
                QStringLiteral("%1  ·  %2").arg(file.fileName, formatBytes(file.sizeBytes)), list);
            // Keeps the id with the row, since the visible text has just the name and size, and
            // names need not be unique.
            item->setData(Qt::UserRole, file.id);
        }
        m_fileContent = list;
    }
    if (m_summary)
        m_infoItems->addWidget(m_summary);
    // The old page may still be in the stack, waiting for deletion, so adding the new one is not
    // enough and it is made current explicitly.
    m_files->addWidget(m_fileContent);
    showStackPage(m_files, m_fileContent);
}

// Clears the selection and leaves the widget alone: it neither hides nor deletes itself here.
void KnowledgeBaseDetailWidget::goBack()
{
    m_container.notifier(selectedKnowledgeBaseProvider).select(std::nullopt);
}

// The save callback captures a pointer to the container and a copy of the knowledge base rather
// than this widget, so it does not depend on the widget still existing when the update completes.
void KnowledgeBaseDetailWidget::openEdit()
{
    ProviderContainer *container = &m_container;
    const KnowledgeBase current = m_knowledgeBase;
    KnowledgeBaseFormDialog::open(
        this, m_container, m_knowledgeBase, [container, current](KnowledgeBaseFormValues values) -> QCoro::Task<> {
            auto update = container->notifier(knowledgeBaseListProvider).updateKnowledgeBase(current.id, values);
            // The selection changes only after the update has finished. If the update throws, the
            // next line is not reached and the selected knowledge base keeps its old values.
            co_await std::move(update);
            // Selects a copy carrying the form's values, because the selection holds a knowledge
            // base by value and would otherwise go on with the one from before the edit.
            container->notifier(selectedKnowledgeBaseProvider).select(current.copyWithFormValues(values));
        });
}

// The reload is tied to the dialog's frame as both sender and context, and it uses a container
// pointer and a copied id, so the handler never touches this widget.
void KnowledgeBaseDetailWidget::openImport()
{
    KBImportDialog *dialog = KBImportDialog::open(this, m_container, m_knowledgeBase.id, m_knowledgeBase.name);
    ProviderContainer *container = &m_container;
    const QString id = m_knowledgeBase.id;
    // Whatever the dialog's result, the list loads again.
    connect(dialog->frame(), &QDialog::finished, dialog->frame(),
            [container, id] { container->invalidate(kbFileListProvider(id)); });
}

void KnowledgeBaseDetailWidget::openConflicts()
{
    AnalysisResultConflictsDialog::open(this, m_container, m_knowledgeBase);
}

void KnowledgeBaseDetailWidget::openDirectorySync()
{
    DirectorySyncDialog::open(this, m_container, m_knowledgeBase.id);
}

// Several change events can arrive before the event loop runs again. The pending flag folds them
// into one queued rebuild, for instance three theme events into a single call.
void KnowledgeBaseDetailWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Style sheets being polished send palette changes too, from inside layout
    // passes: rebuild later, and only for a theme other than the one built with.
    if (ThemeContextX::isThemeChange(event) && !m_rebuildPending && !(ThemeContextX::of(this) == m_builtTheme)) {
        m_rebuildPending = true;
        // Queued, because rebuild deletes child widgets that may be in the middle of a layout pass
        // now. If the widget is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(this, &KnowledgeBaseDetailWidget::rebuild, Qt::QueuedConnection);
    }
}

// Replaces all non-window children and the layout with ones in the current theme. The provider
// watches stay as they are, since their callbacks go through member pointers that build and
// renderFiles set again.
void KnowledgeBaseDetailWidget::rebuild()
{
    // Reset before the early return, otherwise a skipped rebuild would block all later ones.
    m_rebuildPending = false;
    // The theme may have gone from A to B and back to A while the call was queued; the widgets
    // then already match and nothing is rebuilt.
    if (ThemeContextX::of(this) == m_builtTheme)
        return;
    // Both point into the children deleted below, and renderFiles would hide and delete them a
    // second time if they were not null.
    m_summary = nullptr;
    m_fileContent = nullptr;
    // Open dialogs are children too: they stay.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            delete child;
    }
    // A QWidget accepts a new layout only when it has none, so the old one must go before build
    // installs its own.
    delete layout();
    build();
    // Fills the new, empty stack from the provider's present state, without asking for a reload.
    renderFiles();
}

// The frame owns the content widget and is deleted on close, so the returned pointer is valid only
// while the dialog is open. A caller that keeps it longer needs a guard such as QPointer.
AnalysisResultConflictsDialog *AnalysisResultConflictsDialog::open(QWidget *parent, ProviderContainer &container,
                                                                   KnowledgeBase knowledgeBase)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    auto *dialog = new AnalysisResultConflictsDialog(container, std::move(knowledgeBase), frame);
    frame->setContent(dialog);
    frame->open();
    return dialog;
}

// Builds the title row, a fixed-size body and the close button, and leaves the body empty for
// render to fill.
AnalysisResultConflictsDialog::AnalysisResultConflictsDialog(ProviderContainer &container, KnowledgeBase knowledgeBase,
                                                             ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_watcher(container, this)
    , m_knowledgeBase(std::move(knowledgeBase))
    , m_frame(frame)
{
    setObjectName(MCPDebugKeys::kbAnalysisConflictsDialog());
    const ThemeData &theme = ThemeContextX::of(frame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    auto *mark = new QLabel(this);
    mark->setPixmap(AppIcons::pixmap(QStringLiteral("merge_type"), theme.colorScheme.primary, 22, devicePixelRatioF()));
    titleRow->addWidget(mark);
    auto *title = new ElidingLabel(this);
    title->setObjectName(MCPDebugKeys::kbAnalysisConflictsTitle());
    // The name is filled into the placeholder: for a base called "Docs" the fallback text reads
    // "Docs · 分析结果冲突".
    title->setFullText(i18n::tr(&m_container, QStringLiteral("kb.conflicts.title"),
                                QStringLiteral("{name} · 分析结果冲突"),
                                {{QStringLiteral("name"), m_knowledgeBase.name}}));
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface, 1.0, 600));
    titleRow->addWidget(title, 1);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(MCPDebugKeys::kbAnalysisConflictsRefresh());
    refresh->setAutoRaise(true);
    refresh->setToolTip(i18n::tr(&m_container, QStringLiteral("common.refresh"), QStringLiteral("刷新")));
    refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSurfaceVariant, 20));
    connect(refresh, &QToolButton::clicked, this,
            [this] { m_container.invalidate(analysisResultConflictsProvider(m_knowledgeBase.id)); });
    titleRow->addWidget(refresh);
    column->addLayout(titleRow);
    auto *box = new QWidget(this);
    // The width is worked out from the window the dialog opens over, or from the frame itself when
    // it has no parent widget.
    box->setFixedSize(
        ResponsiveDialog::contentWidthFor(frame->parentWidget() ? frame->parentWidget()->window() : frame),
        kConflictsHeight);
    m_body = new QVBoxLayout(box);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    auto *close =
        new QPushButton(i18n::tr(&m_container, QStringLiteral("common.close"), QStringLiteral("关闭")), frame);
    close->setObjectName(MCPDebugKeys::kbAnalysisConflictsClose());
    close->setProperty("variant", QStringLiteral("text"));
    // Rejecting the frame closes it, and with WA_DeleteOnClose set this also ends the life of this
    // widget.
    connect(close, &QPushButton::clicked, frame, &QDialog::reject);
    frame->addAction(close);
    // Registered last because render needs m_body, which has to exist before a callback can run.
    m_watcher.watch(analysisResultConflictsProvider(m_knowledgeBase.id),
                    [this](const AsyncValue<AnalysisResultConflictPage> &) { render(); });
}

AnalysisResultConflictsDialog::~AnalysisResultConflictsDialog() = default;

// Swaps the body's single content widget for one that matches the provider's state: a ring, an
// error panel with retry, or the list.
void AnalysisResultConflictsDialog::render()
{
    const AsyncValue<AnalysisResultConflictPage> value =
        m_container.read(analysisResultConflictsProvider(m_knowledgeBase.id));
    const ThemeData &theme = ThemeContextX::of(this);
    // The pointer is not reset here, as each of the three branches below assigns a new widget to
    // it. Deletion waits for the event loop because the click on the retry button inside the old
    // content may have led here.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    QWidget *box = m_body->parentWidget();
    if (value.isLoading()) {
        auto *holder = new QWidget(box);
        auto *centre = new QVBoxLayout(holder);
        centre->addWidget(new ProgressRing(theme.colorScheme.primary, 32, 3, holder), 0, Qt::AlignCenter);
        m_content = holder;
    } else if (value.hasError()) {
        auto *panel = new QWidget(box);
        panel->setObjectName(MCPDebugKeys::kbAnalysisConflictsError());
        auto *centre = new QVBoxLayout(panel);
        // This stretch and the one after the button share the spare height, which centres the
        // mark, message and button vertically.
        centre->addStretch();
        auto *mark = new QLabel(panel);
        mark->setAlignment(Qt::AlignCenter);
        mark->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), ThemeContextX::statusVisual(this).error, 40,
                                         devicePixelRatioF()));
        centre->addWidget(mark);
        auto *message = new ElidingLabel(panel);
        message->setObjectName(MCPDebugKeys::kbAnalysisConflictsErrorMessage());
        message->setAlignment(Qt::AlignCenter);
        // The message is cut after three lines, so the tooltip below repeats it in full.
        message->setMaximumLines(3);
        message->setFullText(publicErrorMessage(value.error()));
        message->setToolTip(message->fullText());
        centre->addWidget(message);
        auto *retry =
            new QPushButton(i18n::tr(&m_container, QStringLiteral("common.retry"), QStringLiteral("重试")), panel);
        retry->setObjectName(MCPDebugKeys::kbAnalysisConflictsRetry());
        retry->setProperty("variant", QStringLiteral("outlined"));
        connect(retry, &QPushButton::clicked, this,
                [this] { m_container.invalidate(analysisResultConflictsProvider(m_knowledgeBase.id)); });
        centre->addWidget(retry, 0, Qt::AlignHCenter);
        centre->addStretch();
        m_content = panel;
    } else {
        // The page's conflicts by id; their fields are not part of this edition.
        auto *list = new QListWidget(box);
        list->setObjectName(MCPDebugKeys::kbAnalysisConflictsList());
        // A page without conflicts gives an empty list and no message of its own.
        list->addItems(value.value().conflictIds);
        m_content = list;
    }
    // The previous content may still be in the layout, but it is hidden, and a box layout gives
    // hidden widgets no space.
    m_body->addWidget(m_content);
}
