/*
 * Shows the synonym groups of one language and offers dialogs to add, edit, delete and import
 * them. The constructor watches the provider for that language, and each value it delivers goes to
 * render, which builds a whole new body (placeholders, error, empty state or list) and swaps it
 * in. The dialogs don't touch the list: once confirmed, they call the analysisOperationProvider
 * notifier without waiting for it. A change therefore becomes visible when synonymGroupsProvider
 * delivers a new value.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/synonyms_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/plugin_manager.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using analysis_view::text;

namespace {

// The fixed height is the line spacing times the wanted lines, plus 16 pixels: with a spacing of
// 17 pixels, 3 lines give 67. Longer text scrolls inside the field. The editor is returned without
// a parent, so the caller has to place it in a layout that takes it over.
QPlainTextEdit *linesEdit(int lines)
{
    auto *edit = new QPlainTextEdit;
    // Tab moves on to the next widget instead of typing a tab character, so the keyboard can leave
    // the field.
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
    return edit;
}

} // namespace

// For example, "a, b，c d" gives a, b, c and d. Order and duplicates are kept as typed. Text made
// of separators alone gives an empty list, which showSynonymDialog refuses.
QStringList SynonymsView::splitSynonyms(const QString &text)
{
    // Static, so the pattern is built once and then reused. The Unicode option lets \s match
    // blanks beyond ASCII, such as the full-width space common in Chinese text; line breaks count
    // as separators too.
    static const QRegularExpression separators(QStringLiteral("[,，\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Without SkipEmptyParts a separator at either end would add an empty synonym: ",a," has to
    // give just a.
    return text.split(separators, Qt::SkipEmptyParts);
}

// The container is kept as a reference, so it has to outlive the view. The language is set here
// and not changed afterwards; another language needs another view.
SynonymsView::SynonymsView(ProviderContainer &container, QString language, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_language(std::move(language))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::analysisSynonymsView());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The layout has to exist before this call, because the callback runs render, which hands
    // m_layout to replaceBody.
    m_watcher.watch(synonymGroupsProvider(m_language),
                    [this](const AsyncValue<QList<SynonymGroup>> &value) { render(value); });
}

SynonymsView::~SynonymsView() = default;

// Rebuilds the body from scratch for each value instead of updating single cards, so no widget has
// to be matched to a group.
void SynonymsView::render(const AsyncValue<QList<SynonymGroup>> &value)
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<SynonymGroup>>(
        value,
        [this](const QList<SynonymGroup> &groups) { return groups.isEmpty() ? buildEmpty() : buildList(groups); },
        [this](std::exception_ptr) -> QWidget * {
            // The exception itself is dropped; the user sees one general message whatever the
            // cause.
            auto *label = new QLabel(
                text(m_container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
            label->setObjectName(MCPDebugKeys::analysisSynonymsError());
            label->setAlignment(Qt::AlignCenter);
            return label;
        },
        [] { return analysis_view::listPlaceholders(); }, 1);
    // m_body is the body shown so far and is null on the first call.
    analysis_view::replaceBody(m_layout, m_body, next);
}

// The stretches before and after the widgets share the spare height, which keeps the group in the
// vertical centre.
QWidget *SynonymsView::buildEmpty()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = new QLabel(box);
    // The device pixel ratio is passed along so that the 64 pixel icon can be drawn to suit a
    // high-density screen.
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("swap_horiz"), theme.colorScheme.onSurfaceVariant, 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title =
        new QLabel(text(m_container, "plugin_manager.analysis.no_synonyms", QStringLiteral("暂无同义词组")), box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *add = analysis_view::button(
        box, text(m_container, "plugin_manager.analysis.add_synonym_group", QStringLiteral("添加同义词组")),
        QStringLiteral("add"), "filled");
    // The same object names and handlers as in buildList, so adding and importing are reached
    // alike with or without groups.
    add->setObjectName(MCPDebugKeys::analysisSynonymAddButton());
    auto *import = analysis_view::button(
        box, text(m_container, "plugin_manager.analysis.import_synonyms", QStringLiteral("导入同义词")),
        QStringLiteral("upload"), "outlined");
    import->setObjectName(MCPDebugKeys::analysisSynonymImportButton());
    connect(add, &QPushButton::clicked, this, [this] { showAddSynonymDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportSynonymDialog(); });
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addWidget(import, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// Puts a header with the count and the two buttons above one card per group, in the order the
// provider gave. The header is part of the scrolled content, so it moves away with the cards.
QWidget *SynonymsView::buildList(const QList<SynonymGroup> &groups)
{
    auto *scroll = new QScrollArea;
    // Lets the content follow the width of the viewport; otherwise it would stay at its own size
    // and the cards would not fill the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    // The number is filled in after the translation, so each language can place {count} where it
    // needs it: 3 groups give "共 3 组同义词" with the fallback text.
    auto *count =
        new QLabel(text(m_container, "plugin_manager.analysis.synonym_count", QStringLiteral("共 {count} 组同义词"))
                       .replace(QStringLiteral("{count}"), QString::number(groups.size())),
                   content);
    count->setObjectName(MCPDebugKeys::analysisSynonymCount());
    header->addWidget(count, 1);
    auto *add = analysis_view::button(content, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
                                      QStringLiteral("add"), "filled");
    add->setObjectName(MCPDebugKeys::analysisSynonymAddButton());
    auto *import = analysis_view::button(content,
                                         text(m_container, "plugin_manager.analysis.import", QStringLiteral("Import")),
                                         QStringLiteral("upload"), "tonal");
    import->setObjectName(MCPDebugKeys::analysisSynonymImportButton());
    connect(add, &QPushButton::clicked, this, [this] { showAddSynonymDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportSynonymDialog(); });
    header->addWidget(add);
    header->addWidget(import);
    column->addLayout(header);
    for (const SynonymGroup &group : groups)
        column->addWidget(buildGroupCard(group, content));
    // Takes up the spare height, so that a few cards stay together at the top instead of being
    // spread out.
    column->addStretch(1);
    // The scroll area takes ownership of the content here. The layout is set before this, as
    // QScrollArea requires for the content to show.
    scroll->setWidget(content);
    return scroll;
}

// Builds one card: the main word and the buttons in a row, and below it one chip for each synonym.
// Colours are read from the theme while building.
QWidget *SynonymsView::buildGroupCard(const SynonymGroup &group, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(MCPDebugKeys::analysisSynonymCard());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The rule selects by object name, which keeps the border and background off the labels inside
    // the card. The name set above has to match the one in the selector, or the rule applies to
    // nothing.
    card->setStyleSheet(
        QStringLiteral("#analysis-synonym-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                 ThemeContextX::cssColor(semantic.border)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 10, 8, 12);
    auto *row = new QHBoxLayout;
    auto *main = new QLabel(group.mainWord, card);
    main->setStyleSheet(
        QStringLiteral("font-weight: 600; color: %1; background: %2; border-radius: 6px; padding: 2px 8px;")
            .arg(ThemeContextX::cssColor(theme.colorScheme.onPrimary),
                 ThemeContextX::cssColor(theme.colorScheme.primary)));
    row->addWidget(main);
    row->addStretch(1);
    QToolButton *edit = analysis_view::iconButton(
        card, QStringLiteral("edit"), text(m_container, "plugin_manager.analysis.edit", QStringLiteral("编辑")));
    edit->setObjectName(MCPDebugKeys::analysisSynonymEditButton());
    QToolButton *remove =
        analysis_view::iconButton(card, QStringLiteral("delete_outline"),
                                  text(m_container, "plugin_manager.analysis.delete", QStringLiteral("删除")), true);
    remove->setObjectName(MCPDebugKeys::analysisSynonymDeleteButton());
    // The group is captured by value, since the reference is not sure to be valid any more when
    // the button is clicked.
    connect(edit, &QToolButton::clicked, this, [this, group] { showEditSynonymDialog(group); });
    connect(remove, &QToolButton::clicked, this, [this, group] { showDeleteSynonymDialog(group); });
    row->addWidget(edit);
    row->addWidget(remove);
    column->addLayout(row);
    auto *chips = new QWidget(card);
    auto *wrap = new WrapLayout(chips, 6, 6);
    for (const QString &synonym : group.synonyms) {
        auto *chip = new QLabel(synonym, chips);
        chip->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 2px 8px;")
                .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest),
                     ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    return card;
}

// The add and the edit dialog: both ask for a main word and at least one
// synonym and stay open with a warning otherwise.
ResponsiveDialog *SynonymsView::showSynonymDialog(const SynonymDialogTexts &texts, const SynonymGroup &initial,
                                                  std::function<void(QString, QStringList)> onConfirm)
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, texts.objectName, texts.title);
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The fields start from the given group: the edit dialog passes the stored one, the add dialog
    // a default one.
    auto *mainWord = new QLineEdit(initial.mainWord);
    mainWord->setObjectName(MCPDebugKeys::analysisSynonymMainWordInput());
    QPlainTextEdit *synonyms = linesEdit(3);
    synonyms->setObjectName(MCPDebugKeys::analysisSynonymSynonymsInput());
    // Joined in a form that splitSynonyms can take apart again: the synonyms a and b appear as "a,
    // b" and are read back as a and b.
    synonyms->setPlainText(initial.synonyms.join(QStringLiteral(", ")));
    column->addWidget(analysis_view::captioned(
        content, text(m_container, "plugin_manager.analysis.main_word", QStringLiteral("主词")), mainWord));
    column->addWidget(analysis_view::captioned(content, texts.synonymsLabel, synonyms));
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(m_container, dialog, texts.confirm,
                                                           QStringLiteral("analysis-synonym-confirm-button"));
    // The dialog is the context object, so the connection ends with it and the captured input
    // fields are not used after it. onConfirm is moved into the handler because it has to outlive
    // this call.
    connect(confirm, &QPushButton::clicked, dialog,
            [this, dialog, mainWord, synonyms, onConfirm = std::move(onConfirm)] {
                // Trimming makes a word of blanks count as missing: "  car " becomes "car", while
                // "   " is refused.
                const QString word = mainWord->text().trimmed();
                const QStringList list = splitSynonyms(synonyms->toPlainText());
                if (word.isEmpty() || list.isEmpty()) {
                    ScaffoldMessengerX::showWarning(m_container,
                                                    text(m_container, "plugin_manager.dictionary.synonym_required",
                                                         QStringLiteral("请输入主词和同义词")));
                    // Leaves before accept, so the dialog stays open and keeps what was typed.
                    return;
                }
                // The word and the list were copied out of the fields beforehand, so onConfirm
                // does not need the dialog that is closed here.
                dialog->accept();
                onConfirm(word, list);
            });
    dialog->open();
    // The dialog is returned to the caller, while the input arrives separately through onConfirm;
    // without a valid confirmation, onConfirm is not called.
    return dialog;
}

// Starts from a default group and sends the checked input to addSynonymGroup under the language of
// this view.
ResponsiveDialog *SynonymsView::showAddSynonymDialog()
{
    const SynonymDialogTexts texts{
        QStringLiteral("analysis-synonym-add-dialog"),
        text(m_container, "plugin_manager.analysis.add_synonym_group", QStringLiteral("添加同义词组")),
        text(m_container, "plugin_manager.analysis.synonyms_separated", QStringLiteral("同义词（逗号或空格分隔）")),
        text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加"))};
    return showSynonymDialog(texts, SynonymGroup{}, [this](QString word, QStringList list) {
        // The task is not awaited, so no result is handled here and the dialog is already accepted
        // when the operation starts.
        fireAndForget(m_container.notifier(analysisOperationProvider).addSynonymGroup(m_language, word, list));
    });
}

// Validated as the add dialog does: an emptied group would be stored with no words.
ResponsiveDialog *SynonymsView::showEditSynonymDialog(const SynonymGroup &group)
{
    const SynonymDialogTexts texts{
        QStringLiteral("analysis-synonym-edit-dialog"),
        text(m_container, "plugin_manager.analysis.edit_synonym_group", QStringLiteral("编辑同义词组")),
        text(m_container, "plugin_manager.analysis.synonyms", QStringLiteral("同义词")),
        text(m_container, "plugin_manager.analysis.save", QStringLiteral("保存"))};
    // Only the id is kept from the old group. The main word and the synonyms both come from the
    // dialog, so the update carries the complete new content, not a difference.
    return showSynonymDialog(texts, group, [this, id = group.id](QString word, QStringList list) {
        fireAndForget(m_container.notifier(analysisOperationProvider).updateSynonymGroup(id, m_language, word, list));
    });
}

// Asks before deleting and names the group by its main word, so the user can tell which card was
// clicked.
ResponsiveDialog *SynonymsView::showDeleteSynonymDialog(const SynonymGroup &group)
{
    // {name} is replaced after the translation, so that the main word can stand anywhere in the
    // sentence.
    const QString message = text(m_container, "plugin_manager.analysis.delete_synonym_message",
                                 QStringLiteral("确定要删除 \"{name}\" 吗？"))
                                .replace(QStringLiteral("{name}"), group.mainWord);
    return analysis_view::confirmDelete(
        this, m_container,
        text(m_container, "plugin_manager.analysis.delete_synonym_group", QStringLiteral("删除同义词组")), message,
        QStringLiteral("analysis-synonym-delete-confirm"), [this, id = group.id] {
            // The id and the language are enough to delete, so the callback does not hold on to
            // the group passed in.
            fireAndForget(m_container.notifier(analysisOperationProvider).deleteSynonymGroup(id, m_language));
        });
}

// The file row supplies the path field, and the buttons hand its chosen path to the callback. The
// file is not opened or parsed here; the notifier gets the path.
ResponsiveDialog *SynonymsView::showImportSynonymDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-synonym-import-dialog"),
        text(m_container, "plugin_manager.analysis.import_synonyms", QStringLiteral("导入同义词")));
    auto *content = new QWidget(dialog);
    // The minimum width is worked out from the window that holds the view, so the dialog content
    // suits the space there.
    content->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QLineEdit *path =
        analysis_view::addImportFileRow(m_container, content, column, QStringLiteral("analysis-synonym-import"));
    column->addWidget(
        analysis_view::hint(content, text(m_container, "plugin_manager.analysis.synonym_format_note",
                                          QStringLiteral("格式：txt，每行一组，空格分隔，首词为主词。"))));
    dialog->setContent(content);
    analysis_view::addImportButtons(
        m_container, dialog, path, QStringLiteral("analysis-synonym-import-confirm"), [this](const QString &chosen) {
            // The type says that the file holds synonyms, since importDictionary takes the kind of
            // dictionary as an argument.
            fireAndForget(m_container.notifier(analysisOperationProvider)
                              .importDictionary(chosen, m_language, DictionaryType::synonym));
        });
    dialog->open();
    return dialog;
}
