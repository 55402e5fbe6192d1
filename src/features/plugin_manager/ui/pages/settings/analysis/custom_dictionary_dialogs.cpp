/*
 * Builds the dialogs with which the custom dictionary view creates, deletes, imports and exports
 * dictionaries, adds and edits their entries, and explains the import format. A dialog that
 * changes data follows one path: the confirm handler checks the input, copies what it needs,
 * closes the dialog and starts an operation on the notifier of analysisOperationProvider without
 * waiting for it. The outcome therefore never comes back to the dialog. The entry dialogs act on
 * m_selectedId as it stands at the moment of confirming, and the view's language goes along with
 * most operations. Export first waits for a save path, and the format help watches a provider for
 * its template text.
 */
#include "core/debug/keys/plugin_manager.h"
#include "features/plugin_manager/ui/pages/settings/analysis/custom_dictionary_view.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/presentation/analysis/import_template_loader.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"
#include "platform/file_picker.h"
#include "platform/platform.h"
#include "protocol/analysis/dictionary_requests.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using analysis_view::styledLabel;
using analysis_view::text;

namespace {

// Owns a watcher for a widget built on the fly; goes with that widget.
class WatcherHolder final : public QObject
{
public:
    // Being a child of widget, the holder is deleted together with it, which also ends the
    // watcher. Nobody has to keep the pointer that new returns.
    WatcherHolder(ProviderContainer &container, QWidget *widget)
        : QObject(widget)
        , watcher(container, widget)
    {
    }
    ProviderWatcher watcher;
};

// Nothing is trimmed: "" becomes absent, while a single space stays a value of one space.
std::optional<QString> absentWhenEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

// Returns as soon as the dialog is open; the creation itself starts in the confirm handler. An
// empty name gives a warning and leaves the dialog open with what was typed.
ResponsiveDialog *CustomDictionaryView::showCreateDictionaryDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-dictionary-create-dialog"),
        text(m_container, "plugin_manager.analysis.create_dictionary", QStringLiteral("创建词典")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit;
    name->setObjectName(MCPDebugKeys::analysisDictionaryNameInput());
    auto *description = new QPlainTextEdit;
    description->setObjectName(MCPDebugKeys::analysisDictionaryDescriptionInput());
    // Tab moves on to the next control, as in the single-line fields, and is not typed into the
    // text.
    description->setTabChangesFocus(true);
    // Room for two lines of the current font plus 16 for frame and margins: with a line spacing of
    // 17 that is 2 * 17 + 16 = 50.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(analysis_view::captioned(
        content, text(m_container, "plugin_manager.analysis.dictionary_name", QStringLiteral("词典名称")), name));
    column->addWidget(analysis_view::captioned(
        content, text(m_container, "plugin_manager.analysis.description_optional", QStringLiteral("描述（可选）")),
        description));
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(
        m_container, dialog, text(m_container, "plugin_manager.analysis.create", QStringLiteral("创建")),
        QStringLiteral("analysis-dictionary-create-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, name, description] {
        // Only an empty name is refused; a name of spaces is the user's choice.
        if (name->text().isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container, text(m_container, "plugin_manager.dictionary.name_required",
                                                              QStringLiteral("请输入词典名称")));
            return;
        }
        // The values are copied before accept, because the dialog deletes itself once closed and
        // takes the fields with it. The name "idioms" with an empty description leads to
        // createDictionary(nullopt, m_language, "idioms").
        const QString typedName = name->text();
        const std::optional<QString> typedDescription = absentWhenEmpty(description->toPlainText());
        dialog->accept();
        fireAndForget(
            m_container.notifier(analysisOperationProvider).createDictionary(typedDescription, m_language, typedName));
    });
    dialog->open();
    // Focus is set after open, since showing a dialog may settle the focus on a widget of its own
    // choice.
    name->setFocus();
    return dialog;
}

ResponsiveDialog *CustomDictionaryView::showDeleteDictionaryDialog(const DictionaryInfo &dictionary)
{
    // The name is put in after the translation is looked up, so each language can place {name}
    // where its grammar wants it. A translation has to keep that marker literally, or the message
    // won't show which dictionary is meant.
    const QString message = text(m_container, "plugin_manager.analysis.delete_dictionary_message",
                                 QStringLiteral("确定要删除词典 \"{name}\" 吗？此操作不可恢复。"))
                                .replace(QStringLiteral("{name}"), dictionary.name);
    // The id is copied into the callback because the dictionary reference need not live until the
    // user answers. The bare this is covered by confirmDelete, which gets the view as parent and
    // skips the callback once the view is gone.
    return analysis_view::confirmDelete(
        this, m_container, text(m_container, "plugin_manager.analysis.delete_dictionary", QStringLiteral("删除词典")),
        message, QStringLiteral("analysis-dictionary-delete-confirm"), [this, id = dictionary.id] {
            fireAndForget(m_container.notifier(analysisOperationProvider).deleteDictionary(id, m_language));
        });
}

ResponsiveDialog *CustomDictionaryView::showAddEntryDialog()
{
    return showEntryDialog(std::nullopt);
}

ResponsiveDialog *CustomDictionaryView::showEditEntryDialog(const DictionaryEntry &entry)
{
    return showEntryDialog(entry);
}

// Adding and editing share the form; editing keeps the word and never refuses.
ResponsiveDialog *CustomDictionaryView::showEntryDialog(const std::optional<DictionaryEntry> &entry)
{
    // Settled once when the dialog is built: it picks the title, the labels and the object name,
    // decides whether the word is read-only, and later selects the update or the add operation.
    const bool editing = entry.has_value();
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(editing ? MCPDebugKeys::analysisEntryEditDialog()
                                  : QStringLiteral("analysis-entry-add-dialog"));
    dialog->setTitle(editing ? text(m_container, "plugin_manager.analysis.edit_entry", QStringLiteral("编辑词条"))
                             : text(m_container, "plugin_manager.analysis.add_entry", QStringLiteral("添加词条")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *word = new QLineEdit;
    word->setObjectName(MCPDebugKeys::analysisEntryWordInput());
    auto *pos = new QLineEdit;
    pos->setObjectName(MCPDebugKeys::analysisEntryPosInput());
    pos->setPlaceholderText(QStringLiteral("n, v, adj..."));
    auto *weight = new QLineEdit;
    weight->setObjectName(MCPDebugKeys::analysisEntryWeightInput());
    // This only advises on-screen keyboards and does not validate. Other text can still be typed,
    // and parseEntryWeight receives it as it stands.
    weight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (editing) {
        word->setText(entry->word);
        // The update call names the entry by dictionary id and word alone, so a changed word could
        // no longer point to the entry being edited.
        word->setReadOnly(true);
        // An absent part of speech is shown as an empty field, and absentWhenEmpty turns an empty
        // field back into an absent value on confirm. An untouched field thus keeps its meaning.
        pos->setText(entry->pos.value_or(QString()));
        weight->setText(weightText(entry->weight));
    } else {
        weight->setText(QStringLiteral("1.0"));
    }
    column->addWidget(analysis_view::captioned(
        content,
        editing ? text(m_container, "plugin_manager.analysis.entry_word", QStringLiteral("词条"))
                : text(m_container, "plugin_manager.analysis.entry_word_required", QStringLiteral("词条 *")),
        word));
    // The compact flag is fixed to false, so these two fields stay side by side at any window
    // width.
    analysis_view::addPair(
        column, false,
        analysis_view::captioned(content,
                                 text(m_container, "plugin_manager.analysis.entry_pos", QStringLiteral("词性")), pos),
        analysis_view::captioned(
            content, text(m_container, "plugin_manager.analysis.entry_weight", QStringLiteral("权重")), weight));
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(
        m_container, dialog,
        editing ? text(m_container, "plugin_manager.analysis.save", QStringLiteral("保存"))
                : text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
        QStringLiteral("analysis-entry-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, word, pos, weight, editing] {
        // The selection is read on the click, not when the dialog opens. Without a selected
        // dictionary the click does nothing and the dialog stays open.
        if (!m_selectedId)
            return;
        // Only adding can fail this check. The word of an existing entry can't be altered in the
        // form, so editing goes straight on.
        if (!editing && word->text().isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container, text(m_container, "plugin_manager.dictionary.entry_required",
                                                              QStringLiteral("请输入词条")));
            return;
        }
        // Id and field values are copied before the dialog closes, so the operation depends
        // neither on the fields nor on a later change of the selection. A new word with an empty
        // part of speech and the preset weight calls addDictionaryEntry with nullopt for the part
        // of speech and the parsed "1.0" as weight.
        const QString id = *m_selectedId;
        const QString typedWord = word->text();
        const std::optional<QString> typedPos = absentWhenEmpty(pos->text());
        const double typedWeight = parseEntryWeight(weight->text());
        dialog->accept();
        auto &operations = m_container.notifier(analysisOperationProvider);
        if (editing)
            fireAndForget(operations.updateDictionaryEntry(id, typedPos, typedWord, typedWeight));
        else
            fireAndForget(operations.addDictionaryEntry(id, m_language, typedPos, typedWord, typedWeight));
    });
    dialog->open();
    // When editing, the word is read-only, so the focus is left where the dialog puts it.
    if (!editing)
        word->setFocus();
    return dialog;
}

// The text goes to the operation in one piece. This method neither splits it into lines nor drops
// comments or blank lines; the hint only tells the user about those rules.
ResponsiveDialog *CustomDictionaryView::showBatchAddDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-entry-batch-dialog"),
        text(m_container, "plugin_manager.analysis.batch_add_entries", QStringLiteral("批量添加词条")));
    auto *content = new QWidget(dialog);
    content->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(analysis_view::hint(content, text(m_container, "plugin_manager.analysis.batch_hint",
                                                        QStringLiteral("每行一个词条，空行和 # 开头的注释会被忽略"))));
    auto *field = new QPlainTextEdit(content);
    field->setObjectName(MCPDebugKeys::analysisEntryBatchInput());
    field->setTabChangesFocus(true);
    // Ten lines plus 16: a line spacing of 17 gives 186. Longer input scrolls inside the field.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 10 + 16);
    field->setPlaceholderText(text(m_container, "plugin_manager.analysis.batch_placeholder",
                                   QStringLiteral("# 机器学习相关术语\n机器学习\n深度学习\n人工智能")));
    column->addWidget(field);
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(
        m_container, dialog, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
        QStringLiteral("analysis-entry-batch-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, field] {
        if (!m_selectedId)
            return;
        const QString typed = field->toPlainText();
        // Only a wholly empty field is refused. Text made of blank lines or comments alone passes
        // this check and is sent on.
        if (typed.isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container, text(m_container, "plugin_manager.dictionary.content_required",
                                                              QStringLiteral("请输入词条内容")));
            return;
        }
        const QString id = *m_selectedId;
        dialog->accept();
        fireAndForget(m_container.notifier(analysisOperationProvider).batchAddDictionaryEntries(typed, id, m_language));
    });
    dialog->open();
    field->setFocus();
    return dialog;
}

ResponsiveDialog *CustomDictionaryView::showImportDictionaryDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-dictionary-import-dialog"),
        text(m_container, "plugin_manager.analysis.import_dictionary", QStringLiteral("导入词典")));
    // Made without a parent because the scroll area takes ownership in setWidget below.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit;
    name->setObjectName(MCPDebugKeys::analysisDictionaryImportName());
    column->addWidget(analysis_view::captioned(
        content,
        text(m_container, "plugin_manager.analysis.import_name", QStringLiteral("新词典名称（留空则导入到现有词典）")),
        name));
    QLineEdit *path =
        analysis_view::addImportFileRow(m_container, content, column, QStringLiteral("analysis-dictionary-import"));
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *info = new QFrame(content);
    info->setObjectName(MCPDebugKeys::analysisDictionaryImportInfo());
    // The box rule is bound to the object name. If the key set above and this selector ever
    // differ, background and border vanish without an error, so change them together. The QLabel
    // rule colours the text lines inside the box.
    info->setStyleSheet(
        QStringLiteral("#analysis-dictionary-import-info { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       " QLabel { color: %3; }")
            .arg(ThemeContextX::cssColor(status.infoContainer), ThemeContextX::cssColor(status.infoBorder),
                 ThemeContextX::cssColor(status.onInfoContainer)));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    auto *icon = new QLabel(info);
    // The pixmap is made for the view's device pixel ratio, so that it stays sharp on scaled
    // screens.
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("info_outline"), status.info, 20, devicePixelRatioF()));
    infoRow->addWidget(icon, 0, Qt::AlignTop);
    auto *lines = new QLabel(text(m_container, "plugin_manager.analysis.import_format_line1",
                                  QStringLiteral("格式要求：纯文本文件，每行一个单词。"))
                                 + QLatin1Char('\n')
                                 + text(m_container, "plugin_manager.analysis.import_format_line2",
                                        QStringLiteral("空行和 # 开头的注释行会被忽略。")),
                             info);
    lines->setWordWrap(true);
    infoRow->addWidget(lines, 1);
    column->addWidget(info);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    const int width = ResponsiveDialog::contentWidthFor(window());
    scroll->setMinimumWidth(width);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar switched off, anything wider than the viewport would be cut off
    // without a way to reach it. The content is therefore fixed at 12 less than the scroll area: a
    // width of 480 gives 468.
    content->setFixedWidth(width - 12);
    // The dialog grows with its content up to a limit and scrolls beyond it: a height hint of 300
    // gives 304, while one of 600 gives 420.
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 4, 420));
    dialog->setContent(scroll);
    // The name is read inside the callback, after the dialog has been closed. That works because
    // closing deletes the fields only on a later pass of the event loop; code that waits for
    // anything first would have to copy the name beforehand. An empty name is passed as absent,
    // which the field's caption describes as importing into an existing dictionary.
    analysis_view::addImportButtons(m_container, dialog, path, QStringLiteral("analysis-dictionary-import-confirm"),
                                    [this, name](const QString &chosen) {
                                        fireAndForget(m_container.notifier(analysisOperationProvider)
                                                          .importDictionary(chosen, m_language, DictionaryType::user,
                                                                            absentWhenEmpty(name->text())));
                                    });
    dialog->open();
    return dialog;
}

ResponsiveDialog *CustomDictionaryView::showExportDialog(const DictionaryInfo &dictionary)
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-dictionary-export-dialog"),
        text(m_container, "plugin_manager.analysis.export_dictionary", QStringLiteral("导出词典")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *message = new QLabel(text(m_container, "plugin_manager.analysis.export_message",
                                    QStringLiteral("将词典 \"{name}\" 导出为纯文本格式（每行一个词）。"))
                                   .replace(QStringLiteral("{name}"), dictionary.name),
                               content);
    message->setWordWrap(true);
    column->addWidget(message);
    // The count comes from the dictionary info handed in and is not fetched again, so it shows the
    // state the caller had.
    auto *count = analysis_view::hint(
        content, text(m_container, "plugin_manager.analysis.entry_count_label", QStringLiteral("词条数："))
                     + QString::number(dictionary.entryCount));
    count->setObjectName(MCPDebugKeys::analysisDictionaryExportCount());
    column->addWidget(count);
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(
        m_container, dialog, text(m_container, "plugin_manager.analysis.export", QStringLiteral("Export")),
        QStringLiteral("analysis-dictionary-export-confirm"));
    // The handler holds its own copy of the dictionary, since the reference parameter may be gone
    // when the user confirms.
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, dictionary] {
        dialog->accept();
        fireAndForget(exportTo(dictionary));
    });
    dialog->open();
    return dialog;
}

// The dictionary is taken by value so that it lives in the coroutine frame; a reference could
// dangle while the picker is open. Without a picker on the platform the export ends quietly.
QCoro::Task<> CustomDictionaryView::exportTo(DictionaryInfo dictionary)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return;
    // The view can be destroyed while the user is choosing a path. After the co_await, members are
    // reached only through this pointer and only once it has been checked.
    QPointer<CustomDictionaryView> self(this);
    // Suggests the dictionary's name as file name, so "idioms" is offered as "idioms.txt"; the
    // user may still choose another.
    const SavePathRequest request(
        dictionary.name + QStringLiteral(".txt"), {QStringLiteral("txt")},
        text(m_container, "plugin_manager.analysis.export_save_title", QStringLiteral("导出词典 - 选择保存位置")));
    auto pick = picker->pickSavePath(request);
    std::optional<QString> chosen = co_await pick;
    // self is tested first, before any member is used. A cancelled pick and a path of nothing but
    // spaces both end here without an export.
    if (!self || !chosen || chosen->trimmed().isEmpty())
        co_return;
    // The path as returned, untrimmed.
    fireAndForget(self->m_container.notifier(analysisOperationProvider)
                      .exportDictionary(dictionary.id, self->m_language, *chosen));
}

// The rules are fixed text, but the template comes from a provider. The dialog is built with an
// empty box, and the watcher fills that box again for each state it reports: loading, text or
// failure.
ResponsiveDialog *CustomDictionaryView::showImportTemplateDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-dictionary-template-dialog"),
        text(m_container, "plugin_manager.analysis.import_format_title", QStringLiteral("导入格式说明")));
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(styledLabel(text(m_container, "plugin_manager.analysis.import_format_heading",
                                       QStringLiteral("词典导入格式：纯文本（TXT）")),
                                  theme.textTheme.titleMedium, theme.colorScheme.onSurface, content));
    // Translation key and fallback for each line, shown in this order. A further rule needs only
    // another pair here.
    const std::pair<const char *, QString> rules[] = {
        {"plugin_manager.analysis.rule_one_word", QStringLiteral("• 每行一个单词")},
        {"plugin_manager.analysis.rule_blank_lines", QStringLiteral("• 空行会被自动忽略")},
        {"plugin_manager.analysis.rule_comments", QStringLiteral("• 以 # 开头的行为注释")},
        {"plugin_manager.analysis.rule_duplicates", QStringLiteral("• 自动去除重复词条")},
    };
    for (const auto &[key, fallback] : rules)
        column->addWidget(
            styledLabel(text(m_container, key, fallback), theme.textTheme.bodyMedium, semantic.textSecondary, content));
    column->addSpacing(4);
    column->addWidget(new QLabel(
        text(m_container, "plugin_manager.analysis.template_caption", QStringLiteral("模板文件内容：")), content));
    auto *box = new QFrame(content);
    box->setObjectName(MCPDebugKeys::analysisTemplateBox());
    // As with any id selector, this rule takes effect only while the box carries exactly this
    // object name.
    box->setStyleSheet(
        QStringLiteral("#analysis-template-box { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.surface), ThemeContextX::cssColor(semantic.border)));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    column->addWidget(box);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    const int width = ResponsiveDialog::contentWidthFor(window());
    scroll->setMinimumWidth(width);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setFixedWidth(width - 12);
    dialog->setContent(scroll);
    auto *close = analysis_view::button(
        dialog, text(m_container, "plugin_manager.analysis.close", QStringLiteral("关闭")), {}, "filled");
    close->setObjectName(MCPDebugKeys::analysisTemplateClose());
    dialog->addAction(close);
    // Closing is the only action, so there is no result to handle and accept merely ends the
    // dialog.
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // replaceBody needs a pointer variable that survives from one state to the next. A local would
    // be gone when this method returns, so the slot lives on the heap, shared with the callback;
    // it starts as null because the box is still empty.
    auto body = std::make_shared<QWidget *>(nullptr);
    // Tied to the box, so the watch ends when the dialog's widgets are destroyed. The callback's
    // bare pointers to layout, scroll area and content rely on this: they belong to the same
    // dialog.
    auto *holder = new WatcherHolder(m_container, box);
    holder->watcher.watch(importTemplateProvider(ImportFormat::txt), [this, boxLayout, body, scroll,
                                                                      content](const AsyncValue<QString> &value) {
        // Looked up anew for each state, so a body built after a theme change gets the current
        // colours.
        const ThemeData &t = ThemeContextX::of(this);
        QWidget *next = AsyncValueShimmerX::whenShimmer<QString>(
            value,
            [this, &t](const QString &templ) -> QWidget * {
                auto *label = new QLabel;
                label->setObjectName(MCPDebugKeys::analysisTemplateText());
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                QFont mono(QStringLiteral("monospace"));
                // If no font family is called "monospace", the style hint makes Qt look for
                // another fixed-width font.
                mono.setStyleHint(QFont::Monospace);
                mono.setPixelSize(12);
                label->setFont(mono);
                // A load that succeeds with empty text is also shown as failed, since an empty box
                // would tell the user nothing. A load that throws goes to the next builder
                // instead.
                label->setText(templ.isEmpty() ? text(m_container, "plugin_manager.analysis.template_load_failed",
                                                      QStringLiteral("（模板加载失败）"))
                                               : templ);
                label->setWordWrap(true);
                label->setStyleSheet(
                    QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(t.colorScheme.onSurface)));
                return label;
            },
            [this](std::exception_ptr) -> QWidget * {
                auto *label = new QLabel(
                    text(m_container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
                label->setStyleSheet(
                    QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(ThemeContextX::statusVisual(this).error)));
                return label;
            },
            [] { return new ShimmerBox(std::nullopt, 14); }, 2, false);
        analysis_view::replaceBody(boxLayout, *body, next);
        // The new body can be taller or shorter than the old one, so the content is resized before
        // its height is measured.
        content->adjustSize();
        // Keeps the scroll area between 320 and 480 high: a content height of 200 gives 208 and is
        // raised to 320, 400 gives 408, and 600 is cut to 480 and scrolls. If the layout has no
        // width-dependent height, heightForWidth returns -1, and the sum of 7 ends at 320 as well.
        scroll->setMinimumHeight(std::clamp(content->heightForWidth(content->width()) + 8, 320, 480));
    });
    dialog->open();
    return dialog;
}
