/*
 * Shows the custom dictionaries of one language as a list of cards and, once a card is tapped, an
 * editor with a searchable, paged table of entries. The list watcher stores its latest value in
 * m_dictionaries and calls render(), which picks the body: editor, list, empty state, placeholder
 * or error. m_selectedId decides whether the editor is wanted, and m_shown remembers which
 * dictionary it was last filled for, so list updates don't restart the entries watch. The entries
 * watcher follows the selected id, m_query and m_page and redraws only the part below the search
 * field.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/custom_dictionary_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/plugin_manager.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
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

// The style is bound to the object name, so the border and background stay on this frame and don't
// spread to the child widgets. The name therefore has to be usable as a style sheet id.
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

// Both callers drop the exception and show this fixed text instead. The label has no parent here;
// it gets one when the caller's replaceBody puts it into a layout.
QWidget *loadFailed(ProviderContainer &container, const QString &name)
{
    auto *label =
        new QLabel(text(container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Whole numbers keep one decimal, so 3 becomes "3.0", while 2.5 goes through the second format and
// stays "2.5". Fifteen significant digits hide binary rounding noise: 0.1 prints as "0.1". Whole
// values from 1e15 upwards and non-finite values also take the second format, so 1e15 becomes
// "1e+15" and not a long row of digits.
QString CustomDictionaryView::weightText(double weight)
{
    if (std::isfinite(weight) && weight == std::floor(weight) && std::abs(weight) < 1e15)
        return QString::number(weight, 'f', 1);
    return QString::number(weight, 'g', 15);
}

CustomDictionaryView::CustomDictionaryView(ProviderContainer &container, QString language, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_language(std::move(language))
    , m_listWatcher(container, this)
    , m_entriesWatcher(container, this)
{
    setObjectName(MCPDebugKeys::analysisCustomDictionaryView());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Built before the watch starts, because render() and replaceBody() use m_editor and the
    // callback must find it in place whenever it first runs.
    buildEditor();
    m_listWatcher.watch(dictionariesProvider(m_language), [this](const AsyncValue<QList<DictionaryInfo>> &value) {
        m_dictionaries = value;
        render();
    });
}

CustomDictionaryView::~CustomDictionaryView() = default;

// Swaps the one widget that fills the view. The editor is only hidden and used again later, while
// other bodies are built afresh by render() and destroyed here.
void CustomDictionaryView::replaceBody(QWidget *next)
{
    // While the editor is open, each list update calls this again with m_editor. Returning early
    // leaves it untouched, with its focus and typed search text.
    if (m_body == next)
        return;
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        // Deletion has to be deferred: a tap on a card ends up here while that card's own
        // mouseReleaseEvent is still running, and the card is part of the body being replaced.
        if (m_body != m_editor)
            m_body->deleteLater();
    }
    m_body = next;
    m_layout->addWidget(m_body, 1);
    // The explicit call is needed for the editor, which was hidden by buildEditor() or by an
    // earlier swap and would otherwise stay hidden in the layout.
    m_body->show();
}

// Runs on every list update and on each change of selection. With a selected id found in the list
// it refreshes the editor and stops; otherwise it builds a new body from the state of
// m_dictionaries.
void CustomDictionaryView::render()
{
    if (m_selectedId) {
        // Without a list value, such as during the first load, nothing can be said about the
        // selected dictionary. The selection is then kept and the placeholder or error is shown,
        // so the editor returns once a list containing the id arrives.
        if (const QList<DictionaryInfo> *list = m_dictionaries.valueOrNull()) {
            auto it = std::find_if(list->begin(), list->end(), [this](const auto &d) { return d.id == *m_selectedId; });
            if (it != list->end()) {
                updateEditor(*it);
                replaceBody(m_editor);
                return;
            }
            // The dictionary left the list (deleted, another space): never edit another one.
            m_selectedId.reset();
            // Cleared together with the selection, so the editor holds no stale dictionary and its
            // entries are no longer watched. Control then falls through to build the list.
            m_shown.reset();
            m_entriesWatcher.clear();
        }
    }
    QWidget *next = AsyncValueShimmerX::whenShimmer<QList<DictionaryInfo>>(
        m_dictionaries,
        [this](const QList<DictionaryInfo> &list) { return list.isEmpty() ? buildEmpty() : buildList(list); },
        [this](std::exception_ptr) { return loadFailed(m_container, MCPDebugKeys::analysisDictionariesError()); },
        [] { return analysis_view::listPlaceholders(); }, 1);
    replaceBody(next);
}

// Stretches at the top and bottom centre the column. Colours are looked up on the view and not on
// the box, which has no parent until replaceBody() adds it to the layout.
QWidget *CustomDictionaryView::buildEmpty()
{
    auto *box = new QWidget;
    box->setObjectName(MCPDebugKeys::analysisDictionariesEmpty());
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = new QLabel(box);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("menu_book"), theme.colorScheme.onSurfaceVariant, 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title =
        styledLabel(text(m_container, "plugin_manager.analysis.no_dictionaries", QStringLiteral("暂无自定义词典")),
                    theme.textTheme.titleMedium, theme.colorScheme.onSurface, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *subtitle = styledLabel(
        text(m_container, "plugin_manager.analysis.no_dictionaries_hint", QStringLiteral("创建词典后可添加自定义词条")),
        theme.textTheme.bodyMedium, ThemeContextX::semantic(this).textSecondary, box);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    auto *create = analysis_view::button(
        box, text(m_container, "plugin_manager.analysis.create_dictionary", QStringLiteral("创建词典")),
        QStringLiteral("add"), "filled");
    // The create and import buttons carry the same object names here as in the list toolbar, so a
    // lookup by name works with or without dictionaries.
    create->setObjectName(MCPDebugKeys::analysisDictionaryCreateButton());
    auto *import = analysis_view::button(
        box, text(m_container, "plugin_manager.analysis.import_dictionary", QStringLiteral("导入词典")),
        QStringLiteral("upload"), "outlined");
    import->setObjectName(MCPDebugKeys::analysisDictionaryImportButton());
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

// Builds the whole scroll area anew for each render(), so a list update also puts the scroll
// position back to the top.
QWidget *CustomDictionaryView::buildList(const QList<DictionaryInfo> &dictionaries)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(8);
    QFrame *toolbar = card(content, MCPDebugKeys::analysisDictionaryToolbar());
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 10, 12, 10);
    auto *create = analysis_view::button(
        toolbar, text(m_container, "plugin_manager.analysis.new_dictionary", QStringLiteral("新建词典")),
        QStringLiteral("add"), "filled");
    create->setObjectName(MCPDebugKeys::analysisDictionaryCreateButton());
    auto *import = analysis_view::button(toolbar,
                                         text(m_container, "plugin_manager.analysis.import", QStringLiteral("Import")),
                                         QStringLiteral("upload"), "tonal");
    import->setObjectName(MCPDebugKeys::analysisDictionaryImportButton());
    auto *templ = analysis_view::button(toolbar,
                                        text(m_container, "plugin_manager.analysis.template", QStringLiteral("模板")),
                                        QStringLiteral("description"), "outlined");
    templ->setObjectName(MCPDebugKeys::analysisDictionaryTemplateButton());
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
    // Takes up the spare height, so a few cards stay at the top and aren't spread over the whole
    // area.
    column->addStretch(1);
    // Called after the layout is set and filled, as QScrollArea needs the content's layout to
    // exist first. The scroll area owns the content from here on.
    scroll->setWidget(content);
    return scroll;
}

// A card tap selects the dictionary; the switch, the menu and the chevron are its own controls.
class DictionaryCard final : public QFrame
{
public:
    // The callback is a plain std::function and not a signal, so it isn't cut off when its target
    // is destroyed; the code that passes it in has to guard against that.
    DictionaryCard(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Labels don't handle mouse events, so a release over the name, the tile or the chevron
    // reaches the card as well. The switch and the menu button handle their own. The callback
    // comes last because it may replace the list this card belongs to.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QWidget *CustomDictionaryView::buildCard(const DictionaryInfo &dictionary, QWidget *parent)
{
    // The tap callback has no connection context that would end it with the view, so it checks
    // this guarded pointer before the call. It holds a copy of the id because the DictionaryInfo
    // reference belongs to a list that the next update replaces.
    QPointer<CustomDictionaryView> self(this);
    auto *frame = new DictionaryCard(
        [self, id = dictionary.id] {
            if (self)
                self->selectDictionary(id);
        },
        parent);
    frame->setObjectName(MCPDebugKeys::analysisDictionaryCard());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The selector spells the object name out, so the style applies only while it equals the value
    // of MCPDebugKeys::analysisDictionaryCard(). Change both together.
    frame->setStyleSheet(
        QStringLiteral("#analysis-dictionary-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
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
    row->addLayout(buildCardTexts(dictionary, frame), 1);
    auto *toggle = new ToggleSwitch(frame);
    toggle->setObjectName(MCPDebugKeys::analysisDictionaryEnabledSwitch());
    // Set before the signal is connected, so that showing the current state doesn't send an update
    // for every enabled dictionary each time the list is built.
    toggle->setChecked(dictionary.enabled);
    // The switch has no text of its own; the dictionary name lets a screen reader tell the
    // switches of different cards apart.
    toggle->setAccessibleName(dictionary.name);
    // Only sends the request. Neither m_dictionaries nor the disabled badge is changed here; the
    // card shows a new state when the list watcher delivers one and render() builds the cards
    // again.
    connect(toggle, &ToggleSwitch::toggled, this, [this, id = dictionary.id](bool enabled) {
        fireAndForget(m_container.notifier(analysisOperationProvider).updateDictionaryEnabled(id, enabled, m_language));
    });
    row->addWidget(toggle);
    row->addWidget(buildCardMenu(dictionary, frame));
    auto *chevron = new QLabel(frame);
    chevron->setPixmap(
        AppIcons::pixmap(QStringLiteral("chevron_right"), theme.colorScheme.onSurfaceVariant, 20, devicePixelRatioF()));
    row->addWidget(chevron);
    return frame;
}

// The name (with the disabled badge), the description and the entry count.
QVBoxLayout *CustomDictionaryView::buildCardTexts(const DictionaryInfo &dictionary, QWidget *frame)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    auto *name = new QLabel(dictionary.name, frame);
    name->setObjectName(MCPDebugKeys::analysisDictionaryName());
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    titleRow->addWidget(name);
    if (!dictionary.enabled) {
        auto *badge =
            new QLabel(text(m_container, "plugin_manager.analysis.disabled", QStringLiteral("已禁用")), frame);
        badge->setObjectName(MCPDebugKeys::analysisDictionaryDisabledBadge());
        badge->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px; font-size: 11px;")
                .arg(ThemeContextX::cssColor(status.neutral), ThemeContextX::cssColor(status.neutral, 0.2)));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (dictionary.description) {
        auto *description = new QLabel(frame);
        description->setObjectName(MCPDebugKeys::analysisDictionaryDescription());
        // Cuts the text to 480 pixels, measured with the label's font, and leaves the full text to
        // the tooltip. The style set below changes only the colour; a font size there would make
        // this measurement wrong.
        description->setText(description->fontMetrics().elidedText(*dictionary.description, Qt::ElideRight, 480));
        description->setToolTip(*dictionary.description);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
        texts->addWidget(description);
    }
    // The translated suffix brings its own spaces and separator: with 12 entries the fallback
    // gives "12 个词条 · ", followed directly by the size.
    auto *facts =
        new QLabel(QString::number(dictionary.entryCount)
                       + text(m_container, "plugin_manager.analysis.entries_suffix", QStringLiteral(" 个词条 · "))
                       + dictionary.formattedSize(),
                   frame);
    facts->setObjectName(MCPDebugKeys::analysisDictionaryFacts());
    facts->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    texts->addWidget(facts);
    return texts;
}

// The card's menu: export and delete.
QToolButton *CustomDictionaryView::buildCardMenu(const DictionaryInfo &dictionary, QWidget *frame)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *more = analysis_view::iconButton(frame, QStringLiteral("more_vert"),
                                           text(m_container, "plugin_manager.analysis.more", QStringLiteral("更多")));
    more->setObjectName(MCPDebugKeys::analysisDictionaryMenu());
    // Owned by the button, as setMenu() doesn't take ownership. The menu and its actions thus go
    // away with the card.
    auto *menu = new QMenu(more);
    QAction *exportAction =
        menu->addAction(AppIcons::icon(QStringLiteral("download"), theme.colorScheme.onSurface, 18),
                        text(m_container, "plugin_manager.analysis.export", QStringLiteral("Export")));
    exportAction->setObjectName(MCPDebugKeys::analysisDictionaryExportAction());
    QAction *deleteAction =
        menu->addAction(AppIcons::icon(QStringLiteral("delete_outline"), status.error, 18),
                        text(m_container, "plugin_manager.analysis.delete", QStringLiteral("删除")));
    deleteAction->setObjectName(MCPDebugKeys::analysisDictionaryDeleteAction());
    // Both actions hold a full copy of the dictionary, since the reference passed in may be gone
    // by the time the user opens the menu.
    connect(exportAction, &QAction::triggered, this, [this, dictionary] { showExportDialog(dictionary); });
    connect(deleteAction, &QAction::triggered, this, [this, dictionary] { showDeleteDictionaryDialog(dictionary); });
    more->setMenu(menu);
    // Opens the menu on press, as the button has no action of its own. The style below removes the
    // small arrow Qt would draw beside the icon.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return more;
}

// Page, query and m_shown are reset before render(), because that call leads through
// updateEditor() to watchEntries(), which builds its key from them. With m_shown empty, the
// entries are always watched afresh. Clearing the search field starts no search, as that needs the
// return key.
void CustomDictionaryView::selectDictionary(const QString &id)
{
    m_selectedId = id;
    m_page = 0;
    m_query.clear();
    m_search->clear();
    m_shown.reset();
    render();
}

// The selection must be gone before render(), which would otherwise show the editor again. The
// list is drawn from the value already held in m_dictionaries.
void CustomDictionaryView::backToList()
{
    m_selectedId.reset();
    m_shown.reset();
    m_entriesWatcher.clear();
    render();
}

// Pages count from zero and negative values become 0. The upper end is kept by the footer, which
// disables its next button on the last page.
void CustomDictionaryView::setPage(int page)
{
    m_page = std::max(0, page);
    watchEntries();
}

// Runs once, from the constructor. The header and search field live as long as the view;
// updateEditor() fills in the labels and renderEntries() the area at the bottom.
void CustomDictionaryView::buildEditor()
{
    // Stays a child of the view even while it is out of the layout, so it is destroyed with the
    // view and not by replaceBody().
    m_editor = new QWidget(this);
    m_editor->setObjectName(MCPDebugKeys::analysisDictionaryEditor());
    m_editor->hide();
    auto *column = new QVBoxLayout(m_editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *back = analysis_view::iconButton(m_editor, QStringLiteral("arrow_back"),
                                           text(m_container, "plugin_manager.analysis.back", QStringLiteral("返回")));
    back->setObjectName(MCPDebugKeys::analysisDictionaryBack());
    connect(back, &QToolButton::clicked, this, &CustomDictionaryView::backToList);
    header->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_editorName = new QLabel(m_editor);
    m_editorName->setObjectName(MCPDebugKeys::analysisDictionaryEditorName());
    m_editorName->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    m_editorCount = new QLabel(m_editor);
    m_editorCount->setObjectName(MCPDebugKeys::analysisDictionaryEditorCount());
    m_editorCount->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                                     .arg(ThemeContextX::cssColor(ThemeContextX::semantic(this).textSecondary)));
    titles->addWidget(m_editorName);
    titles->addWidget(m_editorCount);
    header->addLayout(titles, 1);
    auto *add = analysis_view::button(
        m_editor, text(m_container, "plugin_manager.analysis.add_entry", QStringLiteral("添加词条")),
        QStringLiteral("add"), "tonal");
    add->setObjectName(MCPDebugKeys::analysisEntryAddButton());
    auto *batch = analysis_view::button(
        m_editor, text(m_container, "plugin_manager.analysis.batch_add", QStringLiteral("批量添加")),
        QStringLiteral("playlist_add"), "outlined");
    batch->setObjectName(MCPDebugKeys::analysisEntryBatchButton());
    connect(add, &QPushButton::clicked, this, [this] { showAddEntryDialog(); });
    connect(batch, &QPushButton::clicked, this, [this] { showBatchAddDialog(); });
    header->addWidget(add);
    header->addWidget(batch);
    column->addLayout(header);
    m_search = new QLineEdit(m_editor);
    m_search->setObjectName(MCPDebugKeys::analysisEntrySearch());
    m_search->setPlaceholderText(
        text(m_container, "plugin_manager.analysis.search_entries", QStringLiteral("搜索词条...")));
    addDecorativeIcon(
        m_search, AppIcons::icon(QStringLiteral("search"), ThemeContextX::of(this).colorScheme.onSurfaceVariant, 18));
    // Only a submission searches, with the text as typed.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_query = m_search->text();
        // The old page number belongs to the former result. Staying on the fifth page could ask
        // for an offset beyond the end of a shorter one.
        m_page = 0;
        watchEntries();
    });
    column->addWidget(m_search);
    m_entriesLayout = new QVBoxLayout;
    m_entriesLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_entriesLayout, 1);
}

// Called for every list update while the editor is open, so name and count stay current. The
// entries are watched again only for a different dictionary, which leaves the page and search
// alone.
void CustomDictionaryView::updateEditor(const DictionaryInfo &dictionary)
{
    // Has to be worked out before the next line overwrites m_shown; after that the ids would
    // always match and no entries would be loaded.
    const bool sameDictionary = m_shown && m_shown->id == dictionary.id;
    m_shown = dictionary;
    m_editorName->setText(dictionary.name);
    m_editorCount->setText(
        QString::number(dictionary.entryCount)
        + text(m_container, "plugin_manager.analysis.entries_count_suffix", QStringLiteral(" 个词条")));
    if (!sameDictionary)
        watchEntries();
}

// Every change of dictionary, query or page ends here. The previous watch is dropped first, so
// only results for the current key reach renderEntries().
void CustomDictionaryView::watchEntries()
{
    if (!m_selectedId)
        return;
    m_entriesWatcher.clear();
    // The last two values are the limit and the offset. If kPageSize were 50, page index 2 would
    // ask for 50 entries starting at offset 100.
    const DictionaryEntriesKey key{*m_selectedId, m_query, kPageSize, m_page * kPageSize};
    m_entriesWatcher.watch(dictionaryEntriesProvider(key),
                           [this](const AsyncValue<DictionaryEntriesResult> &value) { renderEntries(value); });
}

void CustomDictionaryView::renderEntries(const AsyncValue<DictionaryEntriesResult> &value)
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<DictionaryEntriesResult>(
        value, [this](const DictionaryEntriesResult &result) { return buildEntries(result); },
        [this](std::exception_ptr) { return loadFailed(m_container, QStringLiteral("analysis-entries-error")); },
        [] { return analysis_view::listPlaceholders(); }, 1);
    // This is the helper from analysis_view, not the member function of the same name. It swaps
    // only m_entriesBody, so the search field above keeps its text and focus while results change.
    analysis_view::replaceBody(m_entriesLayout, m_entriesBody, next);
}

// An empty result gives a message in place of the table. Its title depends on m_query, the
// submitted text, so words typed but not yet submitted don't turn "no entries" into "no matches".
QWidget *CustomDictionaryView::buildEntries(const DictionaryEntriesResult &result)
{
    if (result.entries.isEmpty()) {
        const QString title = m_query.isEmpty() ? text(m_container, "plugin_manager.analysis.no_entries",
                                                       QStringLiteral("暂无词条，点击\"添加词条\"开始"))
                                                : text(m_container, "plugin_manager.analysis.no_matching_entries",
                                                       QStringLiteral("未找到匹配的词条"));
        EmptyState *empty = EmptyState::search(
            title, text(m_container, "plugin_manager.analysis.try_other_keywords", QStringLiteral("请尝试其他关键词")));
        empty->setObjectName(MCPDebugKeys::analysisEntriesEmpty());
        return empty;
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *table = new QTableWidget(int(result.entries.size()), 4, box);
    table->setObjectName(MCPDebugKeys::analysisEntriesTable());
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
    // The word column stretches, so the loop starts at 1 and the widths are shifted by one: column
    // 1 takes widths[0], 140 pixels, and columns 2 and 3 take 110 each.
    for (int c = 1; c < 4; ++c) {
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        table->setColumnWidth(c, widths[c - 1]);
    }
    table->verticalHeader()->setDefaultSectionSize(40);
    for (int r = 0; r < result.entries.size(); ++r) {
        const DictionaryEntry &entry = result.entries.at(r);
        table->setItem(r, 0, new QTableWidgetItem(entry.word));
        // The part of speech is optional; a dash keeps the cell from looking unfilled.
        table->setItem(r, 1, new QTableWidgetItem(entry.pos.value_or(QStringLiteral("-"))));
        // The table rounds to one decimal, so 1.26 shows as "1.3", whereas weightText() would keep
        // all its digits.
        table->setItem(r, 2, new QTableWidgetItem(QString::number(entry.weight, 'f', 1)));
        auto *actions = new QWidget(table);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 24, 0);
        auto *edit = analysis_view::iconButton(
            actions, QStringLiteral("edit"), text(m_container, "plugin_manager.analysis.edit", QStringLiteral("编辑")));
        edit->setObjectName(MCPDebugKeys::analysisEntryEditButton());
        auto *remove = analysis_view::iconButton(
            actions, QStringLiteral("delete_outline"),
            text(m_container, "plugin_manager.analysis.delete", QStringLiteral("删除")), true);
        remove->setObjectName(MCPDebugKeys::analysisEntryDeleteButton());
        // Copies the entry, because the result is only borrowed for this call while the button
        // lives on.
        connect(edit, &QToolButton::clicked, this, [this, entry] { showEditEntryDialog(entry); });
        // At once, without asking.
        connect(remove, &QToolButton::clicked, this, [this, word = entry.word] {
            // The selection is read at the time of the click and not captured, so it can be empty
            // once the dictionary has left the list. The word then names the entry to remove
            // within that dictionary and language.
            if (m_selectedId)
                fireAndForget(m_container.notifier(analysisOperationProvider)
                                  .removeDictionaryEntry(*m_selectedId, m_language, word));
        });
        row->addWidget(edit);
        row->addWidget(remove);
        row->addStretch(1);
        table->setCellWidget(r, 3, actions);
    }
    column->addWidget(table, 1);
    buildEntriesFooter(result, box, column);
    return box;
}

// Describes the page held in m_page, which counts from zero and is shown plus one. The table's
// result supplies only the total.
void CustomDictionaryView::buildEntriesFooter(const DictionaryEntriesResult &result, QWidget *box, QVBoxLayout *column)
{
    auto *footer = new QHBoxLayout;
    auto *summary = new QLabel(
        text(m_container, "plugin_manager.analysis.entries_page_summary", QStringLiteral("共 {total} 条，第 {page} 页"))
            .replace(QStringLiteral("{total}"), QString::number(result.total))
            .replace(QStringLiteral("{page}"), QString::number(m_page + 1)),
        box);
    summary->setObjectName(MCPDebugKeys::analysisEntriesSummary());
    footer->addWidget(summary, 1);
    auto *previous =
        analysis_view::iconButton(box, QStringLiteral("chevron_left"),
                                  text(m_container, "plugin_manager.analysis.previous_page", QStringLiteral("上一页")));
    previous->setObjectName(MCPDebugKeys::analysisEntriesPrevious());
    previous->setEnabled(m_page > 0);
    // Rounds up: with a page size of 50, 100 entries give 149 / 50 = 2 pages and 101 give 150 / 50
    // = 3. The sum is done in 64 bits so that a total near the int limit can't overflow.
    const int pages = int((qint64(result.total) + kPageSize - 1) / kPageSize);
    auto *pageLabel = new QLabel(QStringLiteral("%1 / %2").arg(m_page + 1).arg(pages), box);
    pageLabel->setObjectName(MCPDebugKeys::analysisEntriesPage());
    auto *nextButton =
        analysis_view::iconButton(box, QStringLiteral("chevron_right"),
                                  text(m_container, "plugin_manager.analysis.next_page", QStringLiteral("下一页")));
    nextButton->setObjectName(MCPDebugKeys::analysisEntriesNext());
    // Enabled only if entries remain after this page. With a page size of 50 and page index 1, 100
    // is less than 101 but not less than 100, so a total of exactly 100 ends here.
    nextButton->setEnabled(qint64(m_page + 1) * kPageSize < result.total);
    // The buttons read m_page when clicked. setPage() changes only the number and the watch; the
    // footer for the new page is built when renderEntries() gets its result.
    connect(previous, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    footer->addWidget(previous);
    footer->addWidget(pageLabel);
    footer->addWidget(nextButton);
    column->addLayout(footer);
}
