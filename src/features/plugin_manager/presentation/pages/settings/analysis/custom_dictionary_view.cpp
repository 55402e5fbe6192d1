/*
 * Shows the custom dictionaries of one language in a widget whose body is swapped between a
 * loading or failure state, an empty page, a list of cards and an entry editor. The list watcher
 * stores each value and calls render(), which picks the body from that value and m_selectedId. A
 * selection leads through updateEditor() to watchEntries(), whose key is made of the id, the
 * submitted query and the page, and the result comes back to renderEntries(). Dialogs and row
 * buttons start operations on the notifier and do not edit the shown data themselves; the screen
 * follows the watched queries.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/custom_dictionary_view.h"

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
#include "features/plugin_manager/presentation/pages/settings/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/analysis_view_support.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/import_template_loader.h"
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

using analysis_view::text;

namespace {

QLabel *styledLabel(const QString &value, const TextStyle &style, const QColor &color, QWidget *parent,
    const QString &extraCss = {})
{
    auto *label = new QLabel(value, parent);
    label->setStyleSheet(ThemeContextX::textCss(style, color) + extraCss);
    return label;
}

// The style rule is bound to the object name, so the border and background stay on the frame and
// are not inherited by the labels and buttons inside it. The name must therefore be a valid style
// sheet id.
QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    const ThemeData &theme = ThemeContextX::of(parent);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                                 ThemeContextX::cssColor(ThemeContextX::semantic(parent).border)));
    return frame;
}

// Created without a parent; the layout that replaceBody() adds it to takes it over. It serves both
// the list and the entries, told apart by the object name.
QWidget *loadFailed(ProviderContainer &container, const QString &name)
{
    auto *label = new QLabel(text(container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Owns a watcher for a widget built on the fly; goes with that widget.
class WatcherHolder final : public QObject
{
public:
    WatcherHolder(ProviderContainer &container, QWidget *widget)
        : QObject(widget), watcher(container, widget)
    {
    }
    ProviderWatcher watcher;
};

// Turns an empty field into "not given" for the optional arguments of the operations. Nothing is
// trimmed, so a single space still counts as a value.
std::optional<QString> absentWhenEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

// Gives the weight for the edit field: 3 becomes "3.0" and 0.25 stays "0.25". From 1e15 on, whole
// numbers take the general format too, giving "1e+15" in place of a long row of digits. Fifteen
// significant digits keep 0.1 as "0.1" without the binary rounding tail.
QString CustomDictionaryView::weightText(double weight)
{
    if (std::isfinite(weight) && weight == std::floor(weight) && std::abs(weight) < 1e15)
        return QString::number(weight, 'f', 1);
    return QString::number(weight, 'g', 15);
}

CustomDictionaryView::CustomDictionaryView(ProviderContainer &container, QString language, QWidget *parent)
    : QWidget(parent), m_container(container), m_language(std::move(language)), m_listWatcher(container, this),
      m_entriesWatcher(container, this)
{
    setObjectName(QStringLiteral("analysis-custom-dictionary-view"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The editor is built before the watch starts, because render() and replaceBody() work with
    // m_editor and run from the watcher's callback.
    buildEditor();
    m_listWatcher.watch(dictionariesProvider(m_language), [this](const AsyncValue<QList<DictionaryInfo>> &value) {
        m_dictionaries = value;
        render();
    });
}

CustomDictionaryView::~CustomDictionaryView() = default;

// Swaps the view's body. The editor is kept and hidden, since its fields and the entries watcher's
// target live in it; the other bodies are built for one value and deleted when they leave.
void CustomDictionaryView::replaceBody(QWidget *next)
{
    // A new list value while the editor is open ends up here with the same widget. Returning early
    // avoids hiding and showing it again, which would take the focus from the search field.
    if (m_body == next)
        return;
    if (m_body) {
        m_layout->removeWidget(m_body);
        // The call can come from a click inside the old body, such as a card tap, so it is hidden
        // now and deleted later.
        m_body->hide();
        if (m_body != m_editor)
            m_body->deleteLater();
    }
    m_body = next;
    m_layout->addWidget(m_body, 1);
    // The editor was hidden by buildEditor() or by an earlier swap, and adding it to the layout
    // does not undo an explicit hide.
    m_body->show();
}

// Chooses the body after each list value and each change of selection. With a selection and a list
// that contains it, the editor is shown. With a selection but no list value, the selection is kept
// while the loading or failure body is shown, so the editor returns once a list arrives.
void CustomDictionaryView::render()
{
    if (m_selectedId) {
        if (const QList<DictionaryInfo> *list = m_dictionaries.valueOrNull()) {
            // The selection is held as an id and looked up in each new list, so a renamed or
            // changed dictionary stays open with its new data.
            auto it = std::find_if(list->begin(), list->end(), [this](const auto &d) { return d.id == *m_selectedId; });
            if (it != list->end()) {
                updateEditor(*it);
                replaceBody(m_editor);
                return;
            }
            // The dictionary left the list (deleted, another space): never edit another one.
            m_selectedId.reset();
            // Forgetting the shown dictionary as well makes updateEditor() treat the next
            // selection as new, even if the same id comes back, and start a fresh entries watch.
            m_shown.reset();
            m_entriesWatcher.clear();
        }
    }
    // Reached without a selection, or when the list has no value yet. An empty list and a filled
    // one are both successful values and are told apart inside the data callback.
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<DictionaryInfo>>(
        m_dictionaries,
        [this](const QList<DictionaryInfo> &list) { return list.isEmpty() ? buildEmpty() : buildList(list); },
        [this](std::exception_ptr) { return loadFailed(m_container, QStringLiteral("analysis-dictionaries-error")); },
        [] { return analysis_view::listPlaceholders(); }, 1);
    replaceBody(next);
}

// The page for a list without dictionaries. Its create and import buttons carry the same object
// names as those in buildList(), so they can be found by the same name in either body.
QWidget *CustomDictionaryView::buildEmpty()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("analysis-dictionaries-empty"));
    auto *column = new QVBoxLayout(box);
    // This stretch and the one at the end share the spare height and so hold the block in the
    // vertical middle.
    column->addStretch(1);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = new QLabel(box);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("menu_book"), theme.colorScheme.onSurfaceVariant, 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title = styledLabel(text(m_container, "plugin_manager.analysis.no_dictionaries", QStringLiteral("暂无自定义词典")),
        theme.textTheme.titleMedium, theme.colorScheme.onSurface, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *subtitle = styledLabel(
        text(m_container, "plugin_manager.analysis.no_dictionaries_hint", QStringLiteral("创建词典后可添加自定义词条")),
        theme.textTheme.bodyMedium, ThemeContextX::semantic(this).textSecondary, box);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    auto *create = analysis_view::button(box,
        text(m_container, "plugin_manager.analysis.create_dictionary", QStringLiteral("创建词典")), QStringLiteral("add"),
        "filled");
    create->setObjectName(QStringLiteral("analysis-dictionary-create-button"));
    auto *import = analysis_view::button(box,
        text(m_container, "plugin_manager.analysis.import_dictionary", QStringLiteral("导入词典")),
        QStringLiteral("upload"), "outlined");
    import->setObjectName(QStringLiteral("analysis-dictionary-import-button"));
    connect(create, &QPushButton::clicked, this, [this] { showCreateDictionaryDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportDictionaryDialog(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(create);
    buttons->addWidget(import);
    buttons->addStretch(1);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch(1);
    return box;
}

// Builds the toolbar and one card per dictionary, in the order of the list. It runs anew for each
// list value, so no state kept in a card or in the scroll area survives a refresh.
QWidget *CustomDictionaryView::buildList(const QList<DictionaryInfo> &dictionaries)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(8);
    QFrame *toolbar = card(content, QStringLiteral("analysis-dictionary-toolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 10, 12, 10);
    auto *create = analysis_view::button(toolbar,
        text(m_container, "plugin_manager.analysis.new_dictionary", QStringLiteral("新建词典")), QStringLiteral("add"),
        "filled");
    create->setObjectName(QStringLiteral("analysis-dictionary-create-button"));
    auto *import = analysis_view::button(toolbar,
        text(m_container, "plugin_manager.analysis.import", QStringLiteral("Import")), QStringLiteral("upload"), "tonal");
    import->setObjectName(QStringLiteral("analysis-dictionary-import-button"));
    auto *templ = analysis_view::button(toolbar,
        text(m_container, "plugin_manager.analysis.template", QStringLiteral("模板")), QStringLiteral("description"),
        "outlined");
    templ->setObjectName(QStringLiteral("analysis-dictionary-template-button"));
    connect(create, &QPushButton::clicked, this, [this] { showCreateDictionaryDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportDictionaryDialog(); });
    connect(templ, &QPushButton::clicked, this, [this] { showImportTemplateDialog(); });
    row->addWidget(create);
    row->addWidget(import);
    row->addWidget(templ);
    row->addStretch(1);
    column->addWidget(toolbar);
    for (const DictionaryInfo &dictionary : dictionaries)
        column->addWidget(buildCard(dictionary, content));
    // Takes the spare height, so a few cards stay at the top and are not stretched over the page.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// A card tap selects the dictionary; the switch, the menu and the chevron are its own controls.
class DictionaryCard final : public QFrame
{
public:
    DictionaryCard(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap comes last because it normally swaps the list for the editor. That only
        // schedules the card for deletion, so m_onTap is still alive while it runs.
        QFrame::mouseReleaseEvent(event);
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Builds one card from a snapshot of the dictionary. The handlers copy the id or the whole record,
// because the list that the reference points into can be replaced while the card or one of its
// dialogs is still open.
QWidget *CustomDictionaryView::buildCard(const DictionaryInfo &dictionary, QWidget *parent)
{
    // The tap callback is a plain function and not a signal connection, so Qt does not drop it
    // when the view goes; the guarded pointer does that job.
    QPointer<CustomDictionaryView> self(this);
    auto *frame = new DictionaryCard([self, id = dictionary.id] {
        if (self)
            self->selectDictionary(id);
    }, parent);
    frame->setObjectName(QStringLiteral("analysis-dictionary-card"));
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // As in card(), the selector limits the border to the card. All cards share one object name,
    // which a style sheet allows.
    frame->setStyleSheet(QStringLiteral("#analysis-dictionary-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                                 ThemeContextX::cssColor(semantic.border)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    auto *tile = new QLabel(frame);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::pixmap(QStringLiteral("menu_book"), theme.colorScheme.primary, 24, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.primary, 0.12)));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    auto *name = new QLabel(dictionary.name, frame);
    name->setObjectName(QStringLiteral("analysis-dictionary-name"));
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    titleRow->addWidget(name);
    if (!dictionary.enabled) {
        auto *badge = new QLabel(text(m_container, "plugin_manager.analysis.disabled", QStringLiteral("已禁用")), frame);
        badge->setObjectName(QStringLiteral("analysis-dictionary-disabled-badge"));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px; font-size: 11px;")
                                 .arg(ThemeContextX::cssColor(status.neutral), ThemeContextX::cssColor(status.neutral, 0.2)));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (dictionary.description) {
        auto *description = new QLabel(frame);
        description->setObjectName(QStringLiteral("analysis-dictionary-description"));
        // The text is cut to 480 pixels with an ellipsis, so a long description cannot widen the
        // card; the tooltip keeps it in full.
        description->setText(description->fontMetrics().elidedText(*dictionary.description, Qt::ElideRight, 480));
        description->setToolTip(*dictionary.description);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
        texts->addWidget(description);
    }
    auto *facts = new QLabel(QString::number(dictionary.entryCount) +
                                 text(m_container, "plugin_manager.analysis.entries_suffix", QStringLiteral(" 个词条 · ")) +
                                 dictionary.formattedSize(),
        frame);
    facts->setObjectName(QStringLiteral("analysis-dictionary-facts"));
    facts->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    texts->addWidget(facts);
    row->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(frame);
    toggle->setObjectName(QStringLiteral("analysis-dictionary-enabled-switch"));
    // Set before toggled is connected. The other way round, building a card for an enabled
    // dictionary could send an update that nobody asked for.
    toggle->setChecked(dictionary.enabled);
    toggle->setAccessibleName(dictionary.name);
    // The handler sends the new state and leaves the rest of the card alone. The disabled badge
    // changes when the list query delivers a new value and the cards are rebuilt.
    connect(toggle, &ToggleSwitch::toggled, this, [this, id = dictionary.id](bool enabled) {
        fireAndForget(m_container.notifier(analysisOperationProvider).updateDictionaryEnabled(id, enabled, m_language));
    });
    row->addWidget(toggle);
    auto *more = analysis_view::iconButton(frame, QStringLiteral("more_vert"),
        text(m_container, "plugin_manager.analysis.more", QStringLiteral("更多")));
    more->setObjectName(QStringLiteral("analysis-dictionary-menu"));
    auto *menu = new QMenu(more);
    QAction *exportAction = menu->addAction(AppIcons::icon(QStringLiteral("download"), theme.colorScheme.onSurface, 18),
        text(m_container, "plugin_manager.analysis.export", QStringLiteral("Export")));
    exportAction->setObjectName(QStringLiteral("analysis-dictionary-export-action"));
    QAction *deleteAction = menu->addAction(AppIcons::icon(QStringLiteral("delete_outline"), status.error, 18),
        text(m_container, "plugin_manager.analysis.delete", QStringLiteral("删除")));
    deleteAction->setObjectName(QStringLiteral("analysis-dictionary-delete-action"));
    // Both actions keep a copy of the dictionary, as their dialogs show its name and may stay open
    // after this card has been replaced.
    connect(exportAction, &QAction::triggered, this, [this, dictionary] { showExportDialog(dictionary); });
    connect(deleteAction, &QAction::triggered, this, [this, dictionary] { showDeleteDictionaryDialog(dictionary); });
    more->setMenu(menu);
    // The button has no action of its own, so a press opens the menu at once. The style below
    // hides the arrow Qt would draw for the menu.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(more);
    auto *chevron = new QLabel(frame);
    chevron->setPixmap(
        AppIcons::pixmap(QStringLiteral("chevron_right"), theme.colorScheme.onSurfaceVariant, 20, devicePixelRatioF()));
    row->addWidget(chevron);
    return frame;
}

// Opens a dictionary from a clean start: first page, no query, empty search field. These are set
// before render(), because it leads to watchEntries(), which reads them for its key.
void CustomDictionaryView::selectDictionary(const QString &id)
{
    m_selectedId = id;
    m_page = 0;
    m_query.clear();
    // Clearing the field does not emit returnPressed, so this starts no search; m_query has to be
    // cleared separately above.
    m_search->clear();
    // Without this, choosing the dictionary that is already shown would count as a refresh, and
    // the old page and query would stay on screen.
    m_shown.reset();
    render();
}

// With the selection gone, render() skips the editor and builds the list from the stored value.
// The entries watch is dropped first, as nobody sees its results any more.
void CustomDictionaryView::backToList()
{
    m_selectedId.reset();
    m_shown.reset();
    m_entriesWatcher.clear();
    render();
}

// Limits the page at the lower end only, so -1 becomes 0. The upper end is kept by buildEntries(),
// which disables the next button on the last page.
void CustomDictionaryView::setPage(int page)
{
    m_page = std::max(0, page);
    watchEntries();
}

// Builds the fixed parts of the editor once, in the constructor. The name and count are filled in
// by updateEditor(), and the area under the search field is filled by renderEntries(), so typed
// search text survives a new page or refreshed entries.
void CustomDictionaryView::buildEditor()
{
    m_editor = new QWidget(this);
    m_editor->setObjectName(QStringLiteral("analysis-dictionary-editor"));
    // Until replaceBody() puts it into the layout the editor is a loose child of the view, and it
    // would otherwise appear on top of the list together with the view.
    m_editor->hide();
    auto *column = new QVBoxLayout(m_editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *back = analysis_view::iconButton(m_editor, QStringLiteral("arrow_back"),
        text(m_container, "plugin_manager.analysis.back", QStringLiteral("返回")));
    back->setObjectName(QStringLiteral("analysis-dictionary-back"));
    connect(back, &QToolButton::clicked, this, &CustomDictionaryView::backToList);
    header->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_editorName = new QLabel(m_editor);
    m_editorName->setObjectName(QStringLiteral("analysis-dictionary-editor-name"));
    m_editorName->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    m_editorCount = new QLabel(m_editor);
    m_editorCount->setObjectName(QStringLiteral("analysis-dictionary-editor-count"));
    m_editorCount->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                                     .arg(ThemeContextX::cssColor(ThemeContextX::semantic(this).textSecondary)));
    titles->addWidget(m_editorName);
    titles->addWidget(m_editorCount);
    header->addLayout(titles, 1);
    auto *add = analysis_view::button(m_editor,
        text(m_container, "plugin_manager.analysis.add_entry", QStringLiteral("添加词条")), QStringLiteral("add"), "tonal");
    add->setObjectName(QStringLiteral("analysis-entry-add-button"));
    auto *batch = analysis_view::button(m_editor,
        text(m_container, "plugin_manager.analysis.batch_add", QStringLiteral("批量添加")), QStringLiteral("playlist_add"),
        "outlined");
    batch->setObjectName(QStringLiteral("analysis-entry-batch-button"));
    connect(add, &QPushButton::clicked, this, [this] { showAddEntryDialog(); });
    connect(batch, &QPushButton::clicked, this, [this] { showBatchAddDialog(); });
    header->addWidget(add);
    header->addWidget(batch);
    column->addLayout(header);
    m_search = new QLineEdit(m_editor);
    m_search->setObjectName(QStringLiteral("analysis-entry-search"));
    m_search->setPlaceholderText(text(m_container, "plugin_manager.analysis.search_entries", QStringLiteral("搜索词条...")));
    m_search->addAction(AppIcons::icon(QStringLiteral("search"), ThemeContextX::of(this).colorScheme.onSurfaceVariant, 18),
        QLineEdit::LeadingPosition);
    // Only a submission searches, with the text as typed.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // m_query holds the submitted text and may differ from the field while the user types.
        // Paging uses m_query, so a half-typed word does not change the result between two pages.
        m_query = m_search->text();
        // Back to the first page, as the new result may have fewer pages than the one shown
        // before.
        m_page = 0;
        watchEntries();
    });
    column->addWidget(m_search);
    m_entriesLayout = new QVBoxLayout;
    m_entriesLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_entriesLayout, 1);
}

// Runs for a new selection and again for each list value while the editor is open. For the same id
// it renews just the name and the count; the entries watch goes on, so the user keeps the page and
// the query.
void CustomDictionaryView::updateEditor(const DictionaryInfo &dictionary)
{
    // Compared before m_shown is overwritten on the next line; afterwards the ids would be equal
    // in every case.
    const bool sameDictionary = m_shown && m_shown->id == dictionary.id;
    m_shown = dictionary;
    m_editorName->setText(dictionary.name);
    m_editorCount->setText(QString::number(dictionary.entryCount) +
                           text(m_container, "plugin_manager.analysis.entries_count_suffix", QStringLiteral(" 个词条")));
    if (!sameDictionary)
        watchEntries();
}

// Starts the entries query for the current selection, query and page. Each code path that changes
// one of these has to call it, or get here through render(), since the key is a copy and does not
// follow the members.
void CustomDictionaryView::watchEntries()
{
    if (!m_selectedId)
        return;
    // The watch on the old key is let go first, so that an answer for an earlier page or query is
    // not drawn over the new one.
    m_entriesWatcher.clear();
    // The last value is the offset in entries, not pages: m_page counts from 0, so the first page
    // asks from 0 and the third from 2 * kPageSize.
    const DictionaryEntriesKey key{*m_selectedId, m_query, kPageSize, m_page * kPageSize};
    m_entriesWatcher.watch(dictionaryEntriesProvider(key),
        [this](const AsyncValue<DictionaryEntriesResult> &value) { renderEntries(value); });
}

// Puts the table, the failure label or the placeholders under the search field. The previous and
// next buttons sit in the body being replaced, which is why the shared replaceBody() deletes it
// later and not at once.
void CustomDictionaryView::renderEntries(const AsyncValue<DictionaryEntriesResult> &value)
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<DictionaryEntriesResult>(
        value, [this](const DictionaryEntriesResult &result) { return buildEntries(result); },
        [this](std::exception_ptr) { return loadFailed(m_container, QStringLiteral("analysis-entries-error")); },
        [] { return analysis_view::listPlaceholders(); }, 1);
    analysis_view::replaceBody(m_entriesLayout, m_entriesBody, next);
}

// Builds the table and the pager for one page of entries. It reads m_page and m_query as they were
// set before the watch began, so they have to describe the same request as the result.
QWidget *CustomDictionaryView::buildEntries(const DictionaryEntriesResult &result)
{
    if (result.entries.isEmpty()) {
        // The submitted query decides the title: without one the dictionary has no entries to
        // show, with one the search found nothing.
        const QString title = m_query.isEmpty()
                                  ? text(m_container, "plugin_manager.analysis.no_entries",
                                        QStringLiteral("暂无词条，点击\"添加词条\"开始"))
                                  : text(m_container, "plugin_manager.analysis.no_matching_entries",
                                        QStringLiteral("未找到匹配的词条"));
        EmptyState *empty = EmptyState::search(title,
            text(m_container, "plugin_manager.analysis.try_other_keywords", QStringLiteral("请尝试其他关键词")));
        empty->setObjectName(QStringLiteral("analysis-entries-empty"));
        return empty;
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *table = new QTableWidget(int(result.entries.size()), 4, box);
    table->setObjectName(QStringLiteral("analysis-entries-table"));
    table->setHorizontalHeaderLabels({text(m_container, "plugin_manager.analysis.entry_word", QStringLiteral("词条")),
        text(m_container, "plugin_manager.analysis.entry_pos", QStringLiteral("词性")),
        text(m_container, "plugin_manager.analysis.entry_weight", QStringLiteral("权重")),
        text(m_container, "plugin_manager.analysis.actions", QStringLiteral("操作"))});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Fixed columns leave at least 24 pixels between their texts.
    const int widths[] = {140, 110, 110};
    // The widths belong to columns 1 to 3, hence c - 1: column 1 gets 140 and columns 2 and 3 get
    // 110 each. The word column takes whatever is left.
    for (int c = 1; c < 4; ++c) {
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        table->setColumnWidth(c, widths[c - 1]);
    }
    table->verticalHeader()->setDefaultSectionSize(40);
    for (int r = 0; r < result.entries.size(); ++r) {
        const DictionaryEntry &entry = result.entries.at(r);
        table->setItem(r, 0, new QTableWidgetItem(entry.word));
        table->setItem(r, 1, new QTableWidgetItem(entry.pos.value_or(QStringLiteral("-"))));
        // The table rounds to one decimal, so 0.37 reads "0.4". The edit dialog starts from the
        // entry's own weight through weightText() and shows "0.37".
        table->setItem(r, 2, new QTableWidgetItem(QString::number(entry.weight, 'f', 1)));
        auto *actions = new QWidget(table);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 24, 0);
        auto *edit = analysis_view::iconButton(actions, QStringLiteral("edit"),
            text(m_container, "plugin_manager.analysis.edit", QStringLiteral("编辑")));
        edit->setObjectName(QStringLiteral("analysis-entry-edit-button"));
        auto *remove = analysis_view::iconButton(actions, QStringLiteral("delete_outline"),
            text(m_container, "plugin_manager.analysis.delete", QStringLiteral("删除")), true);
        remove->setObjectName(QStringLiteral("analysis-entry-delete-button"));
        // The entry is captured by value, because the result it comes from need not outlive this
        // call while the button does.
        connect(edit, &QToolButton::clicked, this, [this, entry] { showEditEntryDialog(entry); });
        // At once, without asking.
        connect(remove, &QToolButton::clicked, this, [this, word = entry.word] {
            // The selection is read at the time of the click and may have been reset since the
            // table was built. The word is enough to name the entry within its dictionary.
            if (m_selectedId)
                fireAndForget(m_container.notifier(analysisOperationProvider)
                                  .removeDictionaryEntry(*m_selectedId, m_language, word));
        });
        row->addWidget(edit);
        row->addWidget(remove);
        row->addStretch(1);
        // The table takes over the cell widget and deletes it with itself, so the buttons and
        // their connections end with this body.
        table->setCellWidget(r, 3, actions);
    }
    column->addWidget(table, 1);
    auto *footer = new QHBoxLayout;
    // Named placeholders are replaced after the translation is chosen, so a translation may put
    // the total and the page in its own order. The page is shown counted from 1.
    auto *summary = new QLabel(text(m_container, "plugin_manager.analysis.entries_page_summary",
                                   QStringLiteral("共 {total} 条，第 {page} 页"))
                                   .replace(QStringLiteral("{total}"), QString::number(result.total))
                                   .replace(QStringLiteral("{page}"), QString::number(m_page + 1)),
        box);
    summary->setObjectName(QStringLiteral("analysis-entries-summary"));
    footer->addWidget(summary, 1);
    auto *previous = analysis_view::iconButton(box, QStringLiteral("chevron_left"),
        text(m_container, "plugin_manager.analysis.previous_page", QStringLiteral("上一页")));
    previous->setObjectName(QStringLiteral("analysis-entries-previous"));
    previous->setEnabled(m_page > 0);
    // Rounds up to whole pages. For a page size of 20, 41 entries give (41 + 19) / 20 = 3, and 40
    // entries give 59 / 20 = 2. The sum is done in 64 bits so that adding the page size cannot
    // overflow an int.
    const int pages = int((qint64(result.total) + kPageSize - 1) / kPageSize);
    auto *pageLabel = new QLabel(QStringLiteral("%1 / %2").arg(m_page + 1).arg(pages), box);
    pageLabel->setObjectName(QStringLiteral("analysis-entries-page"));
    auto *nextButton = analysis_view::iconButton(box, QStringLiteral("chevron_right"),
        text(m_container, "plugin_manager.analysis.next_page", QStringLiteral("下一页")));
    nextButton->setObjectName(QStringLiteral("analysis-entries-next"));
    // There is a next page when the entries up to the end of this one are fewer than the total.
    // For 41 entries at 20 a page, index 1 gives 40 < 41 and stays enabled; index 2 gives 60 and
    // is disabled.
    nextButton->setEnabled(qint64(m_page + 1) * kPageSize < result.total);
    connect(previous, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    footer->addWidget(previous);
    footer->addWidget(pageLabel);
    footer->addWidget(nextButton);
    column->addLayout(footer);
    return box;
}

// Asks for a name and an optional description and starts createDictionary() on confirm. Like the
// other dialog methods it returns while the dialog is still open, so the caller gets a live dialog
// and not a result.
ResponsiveDialog *CustomDictionaryView::showCreateDictionaryDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, QStringLiteral("analysis-dictionary-create-dialog"),
        text(m_container, "plugin_manager.analysis.create_dictionary", QStringLiteral("创建词典")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("analysis-dictionary-name-input"));
    auto *description = new QPlainTextEdit;
    description->setObjectName(QStringLiteral("analysis-dictionary-description-input"));
    // Tab moves on to the buttons, as it does from the name field, and does not insert a tab
    // character.
    description->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels for the frame and margins.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(analysis_view::captioned(content,
        text(m_container, "plugin_manager.analysis.dictionary_name", QStringLiteral("词典名称")), name));
    column->addWidget(analysis_view::captioned(content,
        text(m_container, "plugin_manager.analysis.description_optional", QStringLiteral("描述（可选）")), description));
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(m_container, dialog,
        text(m_container, "plugin_manager.analysis.create", QStringLiteral("创建")), QStringLiteral("analysis-dictionary-create-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, name, description] {
        // Only an empty name is refused; a name of spaces is the user's choice.
        if (name->text().isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container,
                text(m_container, "plugin_manager.dictionary.name_required", QStringLiteral("请输入词典名称")));
            return;
        }
        // The texts are copied before the dialog closes, so the operation does not depend on
        // fields that belong to a closed dialog. An empty description is passed as absent.
        const QString typedName = name->text();
        const std::optional<QString> typedDescription = absentWhenEmpty(description->toPlainText());
        dialog->accept();
        fireAndForget(m_container.notifier(analysisOperationProvider)
                          .createDictionary(typedDescription, m_language, typedName));
    });
    dialog->open();
    name->setFocus();
    return dialog;
}

ResponsiveDialog *CustomDictionaryView::showDeleteDictionaryDialog(const DictionaryInfo &dictionary)
{
    // The name goes in after translation, so the placeholder {name} must be kept in each
    // translated text.
    const QString message = text(m_container, "plugin_manager.analysis.delete_dictionary_message",
        QStringLiteral("确定要删除词典 \"{name}\" 吗？此操作不可恢复。"))
                                .replace(QStringLiteral("{name}"), dictionary.name);
    // The callback holds the id and not the record, so a rename while the question is open does
    // not change what gets deleted. If the deleted dictionary is no longer in the next list value,
    // render() leaves the editor by itself.
    return analysis_view::confirmDelete(this, m_container,
        text(m_container, "plugin_manager.analysis.delete_dictionary", QStringLiteral("删除词典")), message,
        QStringLiteral("analysis-dictionary-delete-confirm"), [this, id = dictionary.id] {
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
    // The presence of an entry is the one switch between the two modes; it sets the titles, the
    // starting values, the check on the word and the operation that is called.
    const bool editing = entry.has_value();
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(editing ? QStringLiteral("analysis-entry-edit-dialog") : QStringLiteral("analysis-entry-add-dialog"));
    dialog->setTitle(editing ? text(m_container, "plugin_manager.analysis.edit_entry", QStringLiteral("编辑词条"))
                             : text(m_container, "plugin_manager.analysis.add_entry", QStringLiteral("添加词条")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *word = new QLineEdit;
    word->setObjectName(QStringLiteral("analysis-entry-word-input"));
    auto *pos = new QLineEdit;
    pos->setObjectName(QStringLiteral("analysis-entry-pos-input"));
    pos->setPlaceholderText(QStringLiteral("n, v, adj..."));
    auto *weight = new QLineEdit;
    weight->setObjectName(QStringLiteral("analysis-entry-weight-input"));
    weight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (editing) {
        word->setText(entry->word);
        // The word identifies the entry in updateDictionaryEntry(), which takes no separate old
        // word. If it could be edited here, the call would address another entry.
        word->setReadOnly(true);
        pos->setText(entry->pos.value_or(QString()));
        // Uses the exact text and not the table's rounded one; otherwise saving a change to pos
        // alone would turn a weight of 0.37 into 0.4.
        weight->setText(weightText(entry->weight));
    } else {
        weight->setText(QStringLiteral("1.0"));
    }
    column->addWidget(analysis_view::captioned(content,
        editing ? text(m_container, "plugin_manager.analysis.entry_word", QStringLiteral("词条"))
                : text(m_container, "plugin_manager.analysis.entry_word_required", QStringLiteral("词条 *")),
        word));
    // The false asks for the side-by-side layout whatever the width of the window.
    analysis_view::addPair(column, false,
        analysis_view::captioned(content, text(m_container, "plugin_manager.analysis.entry_pos", QStringLiteral("词性")), pos),
        analysis_view::captioned(content,
            text(m_container, "plugin_manager.analysis.entry_weight", QStringLiteral("权重")), weight));
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(m_container, dialog,
        editing ? text(m_container, "plugin_manager.analysis.save", QStringLiteral("保存"))
                : text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
        QStringLiteral("analysis-entry-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, word, pos, weight, editing] {
        // The dictionary can leave the list while the dialog is open, and render() then resets the
        // selection. Confirming does nothing in that case and the dialog stays open.
        if (!m_selectedId)
            return;
        // Adding needs a word, but one made of spaces passes. Editing skips the check, since its
        // word is read-only.
        if (!editing && word->text().isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container,
                text(m_container, "plugin_manager.dictionary.entry_required", QStringLiteral("请输入词条")));
            return;
        }
        // The id, the texts and the parsed weight are gathered before accept(), so the operation
        // started below works on its own copies.
        const QString id = *m_selectedId;
        const QString typedWord = word->text();
        const std::optional<QString> typedPos = absentWhenEmpty(pos->text());
        // The weight is not checked here: whatever was typed goes through parseEntryWeight(), and
        // its result is sent.
        const double typedWeight = parseEntryWeight(weight->text());
        dialog->accept();
        auto &operations = m_container.notifier(analysisOperationProvider);
        if (editing)
            fireAndForget(operations.updateDictionaryEntry(id, typedPos, typedWord, typedWeight));
        else
            fireAndForget(operations.addDictionaryEntry(id, m_language, typedPos, typedWord, typedWeight));
    });
    dialog->open();
    // In the edit dialog the word is read-only, so the focus is left to the dialog.
    if (!editing)
        word->setFocus();
    return dialog;
}

// Takes many entries as one text. The text goes to batchAddDictionaryEntries() as typed; skipping
// the blank and # lines that the hint speaks of is not done in this dialog.
ResponsiveDialog *CustomDictionaryView::showBatchAddDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, QStringLiteral("analysis-entry-batch-dialog"),
        text(m_container, "plugin_manager.analysis.batch_add_entries", QStringLiteral("批量添加词条")));
    auto *content = new QWidget(dialog);
    // The minimum width follows the window that holds the view, so the text field gets a usable
    // width and not the small one its own size hint would give.
    content->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(analysis_view::hint(content, text(m_container, "plugin_manager.analysis.batch_hint",
                                                       QStringLiteral("每行一个词条，空行和 # 开头的注释会被忽略"))));
    auto *field = new QPlainTextEdit(content);
    field->setObjectName(QStringLiteral("analysis-entry-batch-input"));
    field->setTabChangesFocus(true);
    // Ten lines of text plus 16 pixels for the frame and margins; longer input scrolls inside the
    // field.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 10 + 16);
    field->setPlaceholderText(text(m_container, "plugin_manager.analysis.batch_placeholder",
        QStringLiteral("# 机器学习相关术语\n机器学习\n深度学习\n人工智能")));
    column->addWidget(field);
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(m_container, dialog,
        text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")), QStringLiteral("analysis-entry-batch-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, field] {
        if (!m_selectedId)
            return;
        const QString typed = field->toPlainText();
        // Only a completely empty text is refused here. A text of blank lines or comments alone is
        // passed on to the operation.
        if (typed.isEmpty()) {
            ScaffoldMessengerX::showWarning(m_container,
                text(m_container, "plugin_manager.dictionary.content_required", QStringLiteral("请输入词条内容")));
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

// Collects a file and an optional name for a new dictionary. An empty name is passed on as absent,
// which the caption describes as importing into an existing dictionary.
ResponsiveDialog *CustomDictionaryView::showImportDictionaryDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, QStringLiteral("analysis-dictionary-import-dialog"),
        text(m_container, "plugin_manager.analysis.import_dictionary", QStringLiteral("导入词典")));
    // Created without a parent because the scroll area below takes it over in setWidget().
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("analysis-dictionary-import-name"));
    column->addWidget(analysis_view::captioned(content,
        text(m_container, "plugin_manager.analysis.import_name",
            QStringLiteral("新词典名称（留空则导入到现有词典）")),
        name));
    QLineEdit *path =
        analysis_view::addImportFileRow(m_container, content, column, QStringLiteral("analysis-dictionary-import"));
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *info = new QFrame(content);
    info->setObjectName(QStringLiteral("analysis-dictionary-import-info"));
    info->setStyleSheet(QStringLiteral("#analysis-dictionary-import-info { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                       " QLabel { color: %3; }")
                            .arg(ThemeContextX::cssColor(status.infoContainer), ThemeContextX::cssColor(status.infoBorder),
                                ThemeContextX::cssColor(status.onInfoContainer)));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    auto *icon = new QLabel(info);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("info_outline"), status.info, 20, devicePixelRatioF()));
    infoRow->addWidget(icon, 0, Qt::AlignTop);
    auto *lines = new QLabel(text(m_container, "plugin_manager.analysis.import_format_line1",
                                 QStringLiteral("格式要求：纯文本文件，每行一个单词。")) +
                                 QLatin1Char('\n') +
                                 text(m_container, "plugin_manager.analysis.import_format_line2",
                                     QStringLiteral("空行和 # 开头的注释行会被忽略。")),
        info);
    lines->setWordWrap(true);
    infoRow->addWidget(lines, 1);
    column->addWidget(info);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The content is 12 pixels narrower than the scroll area, which leaves room for the vertical
    // scroll bar. With the horizontal bar switched off, anything wider would be cut and could not
    // be reached.
    const int width = ResponsiveDialog::contentWidthFor(window());
    scroll->setMinimumWidth(width);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setFixedWidth(width - 12);
    // Grows with the content up to a limit: a height hint of 300 gives 304, while 600 gives 420
    // and the rest is scrolled.
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 4, 420));
    dialog->setContent(scroll);
    // The shared import buttons hand the chosen path to this callback. The name is read when the
    // callback runs and not now, so the text typed last counts and the field must still exist at
    // that point.
    analysis_view::addImportButtons(m_container, dialog, path, QStringLiteral("analysis-dictionary-import-confirm"),
        [this, name](const QString &chosen) {
            fireAndForget(m_container.notifier(analysisOperationProvider)
                              .importDictionary(chosen, m_language, DictionaryType::user, absentWhenEmpty(name->text())));
        });
    dialog->open();
    return dialog;
}

// Confirms an export and shows how many entries it covers. The file itself is chosen afterwards in
// exportTo().
ResponsiveDialog *CustomDictionaryView::showExportDialog(const DictionaryInfo &dictionary)
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, QStringLiteral("analysis-dictionary-export-dialog"),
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
    auto *count = analysis_view::hint(content,
        text(m_container, "plugin_manager.analysis.entry_count_label", QStringLiteral("词条数：")) +
            QString::number(dictionary.entryCount));
    count->setObjectName(QStringLiteral("analysis-dictionary-export-count"));
    column->addWidget(count);
    dialog->setContent(content);
    QPushButton *confirm = analysis_view::addDialogButtons(m_container, dialog,
        text(m_container, "plugin_manager.analysis.export", QStringLiteral("Export")), QStringLiteral("analysis-dictionary-export-confirm"));
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, dictionary] {
        // Closed before exportTo() starts, so the save dialog does not open on top of this one.
        // The record was captured by value and does not depend on the dialog.
        dialog->accept();
        fireAndForget(exportTo(dictionary));
    });
    dialog->open();
    return dialog;
}

// Asks for a path and then starts the export. The dictionary is taken by value because the
// coroutine goes on after the caller has returned, and a reference might no longer be valid when
// the user answers.
QCoro::Task<> CustomDictionaryView::exportTo(DictionaryInfo dictionary)
{
    // Without a file picker on this platform the export ends here without a message.
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return;
    // The view may be destroyed while the save dialog is open. After the co_await the members are
    // therefore reached through this guarded pointer and not through the implicit this.
    QPointer<CustomDictionaryView> self(this);
    const SavePathRequest request(dictionary.name + QStringLiteral(".txt"), {QStringLiteral("txt")},
        text(m_container, "plugin_manager.analysis.export_save_title", QStringLiteral("导出词典 - 选择保存位置")));
    auto pick = picker->pickSavePath(request);
    std::optional<QString> chosen = co_await pick;
    // The view is checked first, then the answer. A cancelled dialog gives no value, and a path of
    // nothing but spaces is treated the same way.
    if (!self || !chosen || chosen->trimmed().isEmpty())
        co_return;
    // The path as returned, untrimmed.
    fireAndForget(
        self->m_container.notifier(analysisOperationProvider).exportDictionary(dictionary.id, self->m_language, *chosen));
}

// Explains the import format and shows the template file under it. The rules are fixed texts,
// while the template arrives through a provider and fills the box when its value comes.
ResponsiveDialog *CustomDictionaryView::showImportTemplateDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(this, QStringLiteral("analysis-dictionary-template-dialog"),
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
    // Each translation key stands next to the text used when the key has no translation; the array
    // order is the order on screen.
    const std::pair<const char *, QString> rules[] = {
        {"plugin_manager.analysis.rule_one_word", QStringLiteral("• 每行一个单词")},
        {"plugin_manager.analysis.rule_blank_lines", QStringLiteral("• 空行会被自动忽略")},
        {"plugin_manager.analysis.rule_comments", QStringLiteral("• 以 # 开头的行为注释")},
        {"plugin_manager.analysis.rule_duplicates", QStringLiteral("• 自动去除重复词条")},
    };
    for (const auto &[key, fallback] : rules)
        column->addWidget(styledLabel(text(m_container, key, fallback), theme.textTheme.bodyMedium, semantic.textSecondary,
            content));
    column->addSpacing(4);
    column->addWidget(new QLabel(
        text(m_container, "plugin_manager.analysis.template_caption", QStringLiteral("模板文件内容：")), content));
    auto *box = new QFrame(content);
    box->setObjectName(QStringLiteral("analysis-template-box"));
    box->setStyleSheet(QStringLiteral("#analysis-template-box { background: %1; border: 1px solid %2; border-radius: 8px; }")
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
    // Same scheme as in the import dialog: 12 pixels are left for the vertical scroll bar, as
    // there is no horizontal one. The fixed width also settles the height that is worked out
    // below.
    content->setFixedWidth(width - 12);
    dialog->setContent(scroll);
    auto *close =
        analysis_view::button(dialog, text(m_container, "plugin_manager.analysis.close", QStringLiteral("关闭")), {}, "filled");
    close->setObjectName(QStringLiteral("analysis-template-close"));
    dialog->addAction(close);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // The callback runs once per provider state and has to remember the widget it put in last, so
    // that replaceBody() can take it out. A local variable would be gone after this method
    // returns, and a plain captured pointer could not be changed inside the lambda, so the slot is
    // shared.
    auto body = std::make_shared<QWidget *>(nullptr);
    // The holder is a child of the box and is destroyed with it. This matters because the callback
    // keeps plain pointers to the box's layout, the content and the scroll area, all of which
    // belong to the dialog.
    auto *holder = new WatcherHolder(m_container, box);
    holder->watcher.watch(importTemplateProvider(ImportFormat::txt),
        [this, boxLayout, body, scroll, content](const AsyncValue<QString> &value) {
            // Fetched on each run, so a template that arrives after a theme change is drawn in the
            // current colours. The inner lambda may hold it by reference because it is used within
            // this call.
            const ThemeData &t = ThemeContextX::of(this);
            QWidget *next = AsyncValueShimmerX::whenShimmer<QString>(
                value,
                [this, &t](const QString &templ) -> QWidget * {
                    auto *label = new QLabel;
                    label->setObjectName(QStringLiteral("analysis-template-text"));
                    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    QFont mono(QStringLiteral("monospace"));
                    mono.setStyleHint(QFont::Monospace);
                    mono.setPixelSize(12);
                    label->setFont(mono);
                    // ImportTemplateLoader reports a failed read as an empty text and not as an
                    // error, so that failure appears here in the success branch. The error
                    // callback below is for the provider itself failing.
                    label->setText(templ.isEmpty() ? text(m_container, "plugin_manager.analysis.template_load_failed",
                                                         QStringLiteral("（模板加载失败）"))
                                                   : templ);
                    label->setWordWrap(true);
                    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(t.colorScheme.onSurface)));
                    return label;
                },
                [this](std::exception_ptr) -> QWidget * {
                    auto *label = new QLabel(
                        text(m_container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
                    label->setStyleSheet(QStringLiteral("color: %1;")
                                             .arg(ThemeContextX::cssColor(ThemeContextX::statusVisual(this).error)));
                    return label;
                },
                [] { return new ShimmerBox(std::nullopt, 14); }, 2, false);
            // The first run finds an empty slot and just adds the widget; later runs replace the
            // placeholder or the earlier text.
            analysis_view::replaceBody(boxLayout, *body, next);
            // The new body changes the height, so the content is resized before it is measured.
            content->adjustSize();
            // The height needed at the fixed width, plus 8, is kept between 320 and 480: 200 gives
            // 320, 400 gives 408, and 600 gives 480 with the rest scrolled. The lower bound keeps
            // the dialog from being tiny while the placeholder is shown.
            scroll->setMinimumHeight(std::clamp(content->heightForWidth(content->width()) + 8, 320, 480));
        });
    dialog->open();
    return dialog;
}
