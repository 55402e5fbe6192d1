/*
 * Keeps a tool button's icon and tooltip in step with the stored AI workspace path, and runs the
 * dialog that edits that path. A click starts a coroutine that waits for the stored root, builds
 * the dialog around one path field, and then waits for the dialog to close. The folder picker just
 * fills the field, while saving writes the field's text to the preference store and closes the
 * dialog once the write succeeds. An accepted close invalidates the root provider, which the
 * button watches for its tooltip. Dialog, field and context are held through QPointer, since each
 * may be destroyed during a wait.
 */
#include "features/llm/ui/widgets/workspace_settings_button.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/services/user_preference_store_provider.h"
#include "core/state/provider_awaiters.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_workspace_root_provider.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace {

// Keys and fallbacks arrive as UTF-8 literals, so both go through fromUtf8; the Chinese fallbacks
// would be garbled as Latin-1.
QString trText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// A path field one to three lines high.
void fitPathField(QPlainTextEdit *field)
{
    // QPlainTextEdit's document layout reports its height in lines rather than pixels, wrapped
    // lines included. An empty field therefore counts as one line, and five lines are clamped to
    // three, after which the field scrolls.
    const int lines = std::clamp(int(field->document()->size().height()), 1, 3);
    const QMargins margins = field->contentsMargins();
    // With two lines, a line spacing of 16, a document margin of 4 and content margins of 1 above
    // and below, this gives 32 + 8 + 2 + 4 = 46 pixels.
    const int height = lines * field->fontMetrics().lineSpacing() + 2 * int(field->document()->documentMargin())
                       + margins.top() + margins.bottom() + 4;
    field->setFixedHeight(height);
}

// Takes the field as a QPointer because the dialog can close while the folder picker is still
// open. The container is held by reference, so it must outlive the task.
QCoro::Task<> pickInto(QPointer<QPlainTextEdit> field, ProviderContainer &container)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker || !field)
        co_return;
    // The text now in the field, saved or not, goes along with the request.
    FolderPickRequest request(trText(container, "llm.workspace.choose_dialog_title", "选择 AI 工作区"),
                              field->toPlainText().trimmed());
    auto pick = picker->pickFolder(request);
    const std::optional<QString> picked = co_await pick;
    // A cancelled pick or an empty path leaves the typed text as it was. Setting the text emits
    // textChanged, which refits the field's height.
    if (field && picked && !picked->isEmpty())
        field->setPlainText(*picked);
}

// The value is taken by copy, so the write doesn't depend on the field still existing. The dialog
// closes as accepted just on success; otherwise it stays open with the user's text and an error
// notice appears.
QCoro::Task<> save(QPointer<ResponsiveDialog> dialog, QString value, ProviderContainer &container)
{
    UserPreferenceStore *store = container.read(userPreferenceStoreProvider);
    // Trimming turns a field of blanks into an empty string, which the dialog's description
    // presents as using the default workspace.
    auto write = awaitOutcome(store->setSetting(QString::fromLatin1(kLlmWorkspaceRootKey), value.trimmed()), {});
    const Outcome<bool> stored = co_await write;
    if (!dialog)
        co_return;
    // Both conditions matter: the first rules out a write that ended in an error, the second one
    // that completed but returned false.
    if (stored && *stored)
        dialog->done(QDialog::Accepted);
    else
        container.notifier(appFeedbackProvider)
            .error(trText(container, "llm.feedback.workspace_save_failed", "AI 工作区保存失败"));
}

} // namespace

WorkspaceSettingsButton::WorkspaceSettingsButton(ProviderContainer &container, bool compact, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_compact(compact)
{
    setObjectName(MCPDebugKeys::llmWorkspaceSettings());
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { fireAndForget(showLLMWorkspaceDialog(this, m_container)); });
    // Both callbacks ignore the value they receive, as refresh() reads the root itself. The
    // language is watched too because the tooltip is translated text.
    m_watcher.watch(llmWorkspaceRootProvider, [this](const AsyncValue<std::optional<QString>> &) { refresh(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
}

WorkspaceSettingsButton::~WorkspaceSettingsButton() = default;

void WorkspaceSettingsButton::refresh()
{
    const AsyncValue<std::optional<QString>> root = m_container.read(llmWorkspaceRootProvider);
    const ThemeData &theme = ThemeContextX::of(this);
    setIcon(AppIcons::icon(QStringLiteral("folder_special"), theme.colorScheme.onSurfaceVariant, m_compact ? 20 : 22));
    const std::optional<QString> *value = root.valueOrNull();
    // The loading text appears just while there is no earlier value. During a reload that still
    // holds a path, the last branch keeps showing that path, whereas an error wins over a retained
    // value and gives the configure text.
    if (root.isLoading() && !value)
        setToolTip(trText(m_container, "llm.workspace.loading", "加载 AI 工作区"));
    else if (root.hasError() || !value || !value->has_value() || (*value)->isEmpty())
        setToolTip(trText(m_container, "llm.workspace.configure", "配置 AI 工作区"));
    else
        setToolTip(trText(m_container, "llm.workspace.tooltip_path", "AI 工作区：{path}",
                          {{QStringLiteral("path"), **value}}));
    // The button sets no text of its own, so screen readers get the tooltip, which must be set
    // before this line.
    setAccessibleName(toolTip());
}

QCoro::Task<> showLLMWorkspaceDialog(QWidget *context, ProviderContainer &container)
{
    QPointer<QWidget> guard(context);
    // Waiting here lets a click during the first load open the dialog with the real path instead
    // of an empty field.
    SettledValue<std::optional<QString>> settled(container, llmWorkspaceRootProvider);
    const AsyncValue<std::optional<QString>> root = co_await std::move(settled);
    // The context is the dialog's parent and the source of its theme, so nothing can be built once
    // it is gone.
    if (!guard)
        co_return;
    if (root.hasError()) {
        container.notifier(appFeedbackProvider)
            .error(trText(container, "llm.workspace.read_failed", "无法读取 AI 工作区：{error}",
                          {{QStringLiteral("error"), publicErrorMessage(root.error())}}));
        co_return;
    }
    const std::optional<QString> *value = root.valueOrNull();
    // A missing value and an unset root both become an empty string, which starts the field empty
    // and leaves out the button for opening the current folder.
    const QString stored = value && value->has_value() ? **value : QString();

    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted here once closed: a deferred delete on close would drop the awaited signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmWorkspaceDialog());
    dialog->setTitle(trText(container, "llm.workspace.title", "AI 工作区"));
    const ThemeData &theme = ThemeContextX::of(context);
    const QColor muted = theme.colorScheme.onSurfaceVariant;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *description = new QLabel(
        trText(container, "llm.workspace.description", "文档、文件和终端工具会在此目录内读写。留空时使用默认工作区。"),
        body);
    description->setWordWrap(true);
    description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, muted));
    column->addWidget(description);
    auto *label = new QLabel(trText(container, "llm.workspace.path_label", "工作区路径"), body);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, muted));
    column->addWidget(label);
    QPointer<QPlainTextEdit> field = new QPlainTextEdit(stored, body);
    field->setObjectName(MCPDebugKeys::llmWorkspacePathField());
    field->setAccessibleName(label->text());
    field->setTabChangesFocus(true);
    label->setBuddy(field);
    // Runs for typing as well as for a path set by the picker.
    QObject::connect(field.data(), &QPlainTextEdit::textChanged, field.data(), [field] { fitPathField(field); });
    // The initial text was set in the constructor, before the connection existed, so the first fit
    // has to be made by hand.
    fitPathField(field);
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *choose = new QPushButton(AppIcons::icon(QStringLiteral("folder_open"), theme.colorScheme.primary, 18),
                                   trText(container, "llm.workspace.choose_dir", "选择目录"), body);
    choose->setObjectName(MCPDebugKeys::llmWorkspaceChooseDir());
    choose->setProperty("variant", QStringLiteral("outlined"));
    // Using body as the context object ends the connection with the dialog's content. A pick
    // already running is covered by the QPointer copy.
    QObject::connect(choose, &QPushButton::clicked, body,
                     [field, &container] { fireAndForget(pickInto(field, container)); });
    buttons->addWidget(choose);
    if (!stored.isEmpty()) {
        auto *openCurrent =
            new QPushButton(AppIcons::icon(QStringLiteral("folder_open"), theme.colorScheme.primary, 18),
                            trText(container, "llm.workspace.open_current", "打开当前目录"), body);
        openCurrent->setObjectName(MCPDebugKeys::llmWorkspaceOpenCurrent());
        openCurrent->setProperty("variant", QStringLiteral("text"));
        // The stored folder, not whatever the field holds now.
        QObject::connect(openCurrent, &QPushButton::clicked, body, [stored, &container] {
            fireAndForget(container.read(fileUtilsServiceProvider)->openDirectory(stored));
        });
        buttons->addWidget(openCurrent);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    QScrollArea *scroll = responsiveDialogScrollArea(dialog);
    scroll->setObjectName(MCPDebugKeys::llmWorkspaceContent());
    const QWidget *window = context->window();
    // Without a window to measure, a height of 800 stands in for it.
    scroll->setMaximumHeight(int(responsiveDialogMaxHeight(window ? window->height() : 800, 260, 340)));
    scroll->setWidget(body);
    dialog->setContent(scroll);

    auto *cancel = new QPushButton(trText(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmWorkspaceCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), [dialog] { dialog->done(QDialog::Rejected); });
    dialog->addAction(cancel);
    auto *saveButton = new QPushButton(trText(container, "common.save", "保存"), dialog);
    saveButton->setObjectName(MCPDebugKeys::llmWorkspaceSave());
    saveButton->setDefault(true);
    saveButton->setProperty("variant", QStringLiteral("filled"));
    // The text is read at the click, so edits made while the write runs are not part of it.
    QObject::connect(saveButton, &QPushButton::clicked, dialog.data(), [dialog, field, &container] {
        if (field)
            fireAndForget(save(dialog, field->toPlainText(), container));
    });
    dialog->addAction(saveButton);
    // open() returns at once, and the coroutine doesn't suspend before it awaits finished, so the
    // event loop gets no chance to close the dialog unnoticed in between.
    dialog->open();
    auto closed = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await closed;
    // The dialog may already have gone with its parent, hence the check.
    if (dialog)
        dialog->deleteLater();
    // Accepted comes from save() after a successful write, so a cancelled dialog skips the reload
    // and the notice.
    if (result == QDialog::Accepted && guard) {
        container.invalidate(llmWorkspaceRootProvider);
        container.notifier(appFeedbackProvider)
            .success(trText(container, "llm.feedback.workspace_updated", "AI 工作区已更新"));
    }
}
