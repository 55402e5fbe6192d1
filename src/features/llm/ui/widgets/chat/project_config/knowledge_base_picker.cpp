/*
 * Lets the user choose the knowledge bases of the current project and saves the choice once the
 * dialog has closed. The entry function checks the project and the list state first, then builds a
 * dialog whose title buttons and content widget work on one selection. Ticking a box, selecting
 * all or clearing all changes only that selection in memory. Confirming copies it and starts a
 * coroutine that merges it into the project's tool ids, calls the gateway and then updates the
 * project list. A failure on that path ends as an error message, because the dialog is gone by
 * then.
 */
#include "features/llm/ui/widgets/chat/project_config/knowledge_base_picker.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/services/knowledge_base_choices.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/project_config_rules.h"
#include "features/llm/ui/widgets/chat/project_config/project_config_parts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace {

// Takes the project and the ids by value because the work goes on after the confirm handler has
// returned, and the coroutine frame keeps the copies alive. The container is only referenced, so
// it has to outlive the task.
QCoro::Task<> storeKnowledgeBases(ProviderContainer &container, ChatProject project, QStringList ids)
{
    // awaitOutcome hands a failed update back as a value, so the error can be reported here
    // instead of leaving the coroutine.
    auto store =
        awaitOutcome(updateProjectKnowledgeBases(container, std::move(project), std::move(ids)), publicFailure);
    const Outcome<void> stored = co_await store;
    if (!stored)
        ScaffoldMessengerX::showError(container, stored.failure());
}

// Holds the pending choice in m_selection; the boxes, icons and title buttons are views of it.
// Nothing is stored from here: the confirm handler reads selection() and starts the save.
class KnowledgeBasePickerContent final : public QWidget
{
public:
    KnowledgeBasePickerContent(ProviderContainer &container, const QList<KnowledgeBaseChoice> &listed,
                               QStringList selection, project_config::PickerTitle *title, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_selection(std::move(selection))
        , m_title(title)
    {
        setObjectName(MCPDebugKeys::llmKbPickerContent());
        // The ids are kept apart from the choices because select all and the title need them after
        // the constructor, when the listed reference may no longer be valid.
        for (const KnowledgeBaseChoice &knowledgeBase : listed)
            m_listedIds.append(knowledgeBase.id);
        const ThemeData &theme = ThemeContextX::of(parent);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        if (listed.isEmpty()) {
            auto *empty = new ElidingLabel(this);
            empty->setObjectName(MCPDebugKeys::llmKbPickerEmpty());
            empty->setMaximumLines(2);
            empty->setFullText(project_config::text(container, "llm.kb_picker.empty", "暂无知识库，请先创建"));
            empty->setAlignment(Qt::AlignCenter);
            // An ignored width hint lets the label shrink to the dialog and elide, rather than
            // widen the dialog to fit the text.
            empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            empty->setStyleSheet(
                ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant));
            outer->addWidget(empty, 1);
        } else {
            auto *scroll = new QScrollArea(this);
            scroll->setObjectName(MCPDebugKeys::llmKbPickerList());
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Created without a parent because setWidget below hands it to the scroll area, which
            // then owns it.
            auto *list = new QWidget;
            auto *column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 4, 0);
            column->setSpacing(2);
            for (const KnowledgeBaseChoice &knowledgeBase : listed)
                column->addWidget(row(knowledgeBase, list));
            // The stretch takes up spare height, so a short list stays at the top instead of
            // spreading out.
            column->addStretch(1);
            scroll->setWidget(list);
            outer->addWidget(scroll, 1);
        }
        // The selection has to change before syncChecks runs, because syncChecks brings the boxes
        // into line with it.
        connect(m_title->selectAll(), &QPushButton::clicked, this, [this] {
            m_selection = project_config::selectAllIds(m_listedIds, m_selection);
            syncChecks();
        });
        // Empties the whole selection, including ids that have no row in the list.
        connect(m_title->clearAll(), &QPushButton::clicked, this, [this] {
            m_selection.clear();
            syncChecks();
        });
        refreshTitle();
    }

    QStringList selection() const { return m_selection; }

private:
    // Builds one row and connects its box to m_selection. The initial state comes from the
    // selection, so the selection must be set before rows are built.
    QWidget *row(const KnowledgeBaseChoice &knowledgeBase, QWidget *parent)
    {
        const ThemeData &theme = ThemeContextX::of(this);
        const bool selected = m_selection.contains(knowledgeBase.id);
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("llm_kb_picker_row_") + knowledgeBase.id);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 6, 4, 6);
        layout->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidingLabel(row);
        name->setFullText(knowledgeBase.name);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface));
        texts->addWidget(name);
        const QString count = QString::number(knowledgeBase.documentCount);
        auto *subtitle = new ElidingLabel(row);
        subtitle->setObjectName(QStringLiteral("llm_kb_picker_subtitle_") + knowledgeBase.id);
        // The count is always shown and the description only if there is one. With the fallback
        // texts, 3 documents give "3 个文档", and the description "Guides" makes it "3 个文档 · Guides".
        subtitle->setFullText(knowledgeBase.description.isEmpty()
                                  ? project_config::text(m_container, "llm.kb_picker.document_count", "{count} 个文档",
                                                         {{QStringLiteral("count"), count}})
                                  : project_config::text(m_container, "llm.kb_picker.document_count_with_description",
                                                         "{count} 个文档 · {description}",
                                                         {{QStringLiteral("count"), count},
                                                          {QStringLiteral("description"), knowledgeBase.description}}));
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
        texts->addWidget(subtitle);
        const QStringList tags = project_config::shownKnowledgeBaseTags(knowledgeBase.labels);
        if (!tags.isEmpty()) {
            auto *tagRow = new QWidget(row);
            tagRow->setObjectName(QStringLiteral("llm_kb_picker_tags_") + knowledgeBase.id);
            auto *tagLayout = new QHBoxLayout(tagRow);
            tagLayout->setContentsMargins(0, 2, 0, 0);
            tagLayout->setSpacing(4);
            for (const QString &tag : tags)
                tagLayout->addWidget(project_config::chipLabel(tag, 160, tagRow));
            tagLayout->addStretch(1);
            texts->addWidget(tagRow);
        }
        layout->addLayout(texts, 1);
        auto *check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("llm_kb_picker_item_") + knowledgeBase.id);
        check->setAccessibleName(knowledgeBase.name);
        // Set before the handler is connected, so building a row neither changes the selection nor
        // refreshes the title.
        check->setChecked(selected);
        // The id is copied for the handler, which runs long after the knowledgeBase reference has
        // gone out of scope.
        const QString id = knowledgeBase.id;
        QPointer<QLabel> iconGuard(icon);
        // Runs for clicks and also for changes made by syncChecks. In the second case the
        // selection already agrees, so the contains check prevents a duplicate and removeAll finds
        // nothing to remove.
        connect(check, &QCheckBox::toggled, this, [this, id, iconGuard](bool on) {
            if (on && !m_selection.contains(id))
                m_selection.append(id);
            if (!on)
                m_selection.removeAll(id);
            paintIcon(iconGuard, on);
            refreshTitle();
        });
        paintIcon(icon, selected);
        // Ids must be unique within the list: a second box under the same id would replace the
        // first here, and syncChecks would no longer reach the first.
        m_checks.insert(id, check);
        layout->addWidget(check, 0, Qt::AlignVCenter);
        return row;
    }

    void paintIcon(QLabel *icon, bool selected)
    {
        if (!icon)
            return;
        const ThemeData &theme = ThemeContextX::of(this);
        icon->setPixmap(AppIcons::icon(QStringLiteral("folder"),
                                       selected ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 20)
                            .pixmap(20, 20));
    }

    // Only boxes that differ are set, and each of those runs its toggled handler, which repaints
    // the icon. The handlers never touch m_checks, so the iteration stays valid.
    void syncChecks()
    {
        for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
            if (it.value() && it.value()->isChecked() != m_selection.contains(it.key()))
                it.value()->setChecked(m_selection.contains(it.key()));
        }
        // Needed even when no box changed. If the selection held only an unlisted id, clearing it
        // alters no box, yet the clear button still has to disappear.
        refreshTitle();
    }

    void refreshTitle()
    {
        m_title->selectAll()->setVisible(project_config::someListedUnselected(m_listedIds, m_selection));
        // Counts unlisted ids too, so clear all can be visible while no box is ticked.
        m_title->clearAll()->setVisible(!m_selection.isEmpty());
    }

    ProviderContainer &m_container;
    QStringList m_listedIds;
    QStringList m_selection;
    // Owned by the dialog, not by this widget. It must not be null, as the constructor connects to
    // its buttons straight away.
    project_config::PickerTitle *m_title = nullptr;
    QHash<QString, QPointer<QCheckBox>> m_checks;
};

} // namespace

// The order is save first, list second: if the awaited call throws, the list is left as it was.
QCoro::Task<> updateProjectKnowledgeBases(ProviderContainer &container, ChatProject project, QStringList chosenIds)
{
    // Worked out once before the wait, so the ids sent to the gateway and those put into the list
    // are the same.
    const QStringList merged = project_config::mergeKnowledgeBaseToolIds(project.selectedToolIds, chosenIds);
    ProjectGateway *gateway = container.read(projectGatewayProvider);
    ProjectUpdate update;
    update.selectedToolIds = merged;
    auto call = gateway->updateProject(project.id, update);
    co_await call;
    // The listed record of that project, if any, is the freshest base for its other fields.
    const AsyncValue<QList<ChatProject>> list = container.read(projectListProvider);
    // Read after the wait because the list may have changed meanwhile. If the project was renamed
    // during the save, the entry's new name is kept and only its tool ids are replaced. Without a
    // list or a matching entry, the project passed in is used.
    if (const QList<ChatProject> *projects = list.valueOrNull()) {
        for (const ChatProject &entry : *projects) {
            if (entry.id == project.id)
                project = entry;
        }
    }
    container.notifier(projectListProvider).upsertProject(project.copyWith({.selectedToolIds = merged}));
}

// All the checks come before the first widget is created, so an early return leaves nothing to
// clean up.
ResponsiveDialog *showKnowledgeBasePicker(QWidget *context, ProviderContainer &container)
{
    const std::optional<ChatProject> project = currentProjectOf(container);
    if (!project) {
        ScaffoldMessengerX::showWarning(
            container, project_config::text(container, "llm.feedback.project_required", "请先创建或选择一个项目"));
        return nullptr;
    }
    // A single snapshot: the dialog does not watch the provider, so later changes to the list do
    // not reach an open picker.
    const KnowledgeBaseChoices choices = container.read(knowledgeBaseChoicesProvider);
    const AsyncValue<QList<KnowledgeBaseChoice>> &listed = choices.listed;
    // Tested before the error, so a state that reports both gets the loading notice.
    if (listed.isLoading()) {
        ScaffoldMessengerX::showInfo(
            container, project_config::text(container, "llm.feedback.kb_loading", "知识库列表加载中，请稍候..."));
        return nullptr;
    }
    if (listed.hasError()) {
        // The retry action runs after this function has returned, so it captures plain pointers
        // rather than the local choices. Without a source it does nothing, and it does not reopen
        // the picker.
        ProviderContainer *scope = &container;
        const ProviderOrFamily *source = choices.source;
        ScaffoldMessengerX::showError(
            container,
            project_config::text(container, "llm.feedback.kb_load_failed", "知识库加载失败: {error}",
                                 {{QStringLiteral("error"), publicErrorMessage(listed.error())}}),
            FeedbackAction{project_config::text(container, "common.retry", "重试"), [scope, source] {
                               if (source)
                                   scope->invalidate(*source);
                           }});
        return nullptr;
    }
    const QList<KnowledgeBaseChoice> knowledgeBases = listed.valueOrNull() ? *listed.valueOrNull()
                                                                           : QList<KnowledgeBaseChoice>();

    auto *dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmKbPicker());
    auto *title = new project_config::PickerTitle(container, QStringLiteral("local_library"),
                                                  project_config::text(container, "llm.kb_picker.title", "选择知识库"),
                                                  MCPDebugKeys::llmKbPicker(), dialog);
    dialog->setTitleWidget(title);
    auto *content = new KnowledgeBasePickerContent(
        container, knowledgeBases, project_config::knowledgeBaseSelection(project->selectedToolIds), title, dialog);
    // Without a context widget the height is worked out from an assumed window height of 800.
    const QWidget *window = context ? context->window() : nullptr;
    content->setFixedHeight(int(responsiveDialogMaxHeight(window ? window->height() : 800, 260, 360)));
    dialog->setContent(content);
    auto *cancel = new QPushButton(project_config::text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmKbPickerCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    auto *confirm = new QPushButton(project_config::text(container, "common.confirm", "确认"), dialog);
    confirm->setObjectName(MCPDebugKeys::llmKbPickerConfirm());
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setDefault(true);
    // Guards against the content being deleted before the click arrives.
    QPointer<KnowledgeBasePickerContent> state(content);
    // The project is fixed at opening time, so switching projects while the dialog is open does
    // not redirect the save.
    const ChatProject opened = *project;
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, state, opened, &container] {
        if (!state)
            return;
        // Copied before done(), because closing may lead to the content being destroyed.
        const QStringList ids = state->selection();
        dialog->done(QDialog::Accepted);
        fireAndForget(storeKnowledgeBases(container, opened, ids));
    });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    dialog->open();
    return dialog;
}
