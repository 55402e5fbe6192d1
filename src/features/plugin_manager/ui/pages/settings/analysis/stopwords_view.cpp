/*
 * Shows one language's stop words as removable chips, with a live filter and dialogs for adding
 * and importing. Words arrive from stopwordsProvider through render, which loads them into the row
 * model; the model groups the matching ones into rows, and the delegate lays out, paints and
 * hit-tests the chips of each row. Edits run the other way: chip clicks and dialogs send
 * operations to analysisOperationProvider and leave the model alone, so the list changes when the
 * provider delivers new words. After each change of words or filter, refresh must run to bring the
 * count and the empty message in line with the model.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/stopwords_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/plugin_manager.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using analysis_view::text;

namespace {

// Gap between chips and between wrapped lines. Half of it is also left above and below each row,
// so neighbouring rows end up the same distance apart.
constexpr int kChipSpacing = 8;
// Full padding on the text side of a chip; the close-mark side gets half.
constexpr int kChipPaddingX = 10;
constexpr int kChipHeight = 30;
constexpr int kCloseSize = 16;

} // namespace

// Uses a full model reset because any change in the words can shift the grouping of all the rows.
// The current query is applied again, so a reload keeps the filter.
void StopwordRowsModel::setWords(QStringList words)
{
    beginResetModel();
    m_words = std::move(words);
    refilter();
    endResetModel();
}

void StopwordRowsModel::setQuery(const QString &query)
{
    // An unchanged query causes no reset, which would make the view discard its state for nothing.
    if (query == m_query)
        return;
    beginResetModel();
    m_query = query;
    refilter();
    endResetModel();
}

// Rebuilds the list of matching positions in word order. With words "a", "bc", "ab" and query "a"
// it holds 0 and 2. It changes the row count, so callers wrap it in beginResetModel and
// endResetModel.
void StopwordRowsModel::refilter()
{
    m_filtered.clear();
    m_filtered.reserve(m_words.size());
    for (int i = 0; i < m_words.size(); ++i) {
        if (m_query.isEmpty() || m_words.at(i).contains(m_query, Qt::CaseSensitive))
            m_filtered.append(i);
    }
}

// Gives up to four words; the last row may hold fewer. With 10 matches, row 2 starts at position 8
// and returns two words. A row past the end returns an empty list.
QStringList StopwordRowsModel::wordsOfRow(int row) const
{
    QStringList words;
    const int first = row * kWordsPerRow;
    for (int i = first; i < first + kWordsPerRow && i < m_filtered.size(); ++i)
        words.append(m_words.at(m_filtered.at(i)));
    return words;
}

int StopwordRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    // Rounds up so that a partly filled row counts: 10 matches give (10 + 3) / 4 = 3 rows.
    return int((m_filtered.size() + kWordsPerRow - 1) / kWordsPerRow);
}

QVariant StopwordRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == WordsRole)
        return wordsOfRow(index.row());
    // A row has several words but one index, so its display and accessible text is the words
    // joined by commas.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return wordsOfRow(index.row()).join(QStringLiteral(", "));
    return {};
}

// The single source of chip positions. Painting, size hints and click tests all call it, so a mark
// is clicked where it is drawn as long as they pass the same rectangle and font. It returns one
// entry per word, in word order, which lets callers use the same index for both lists.
QList<StopwordChipDelegate::ChipGeometry> StopwordChipDelegate::layoutChips(const QRect &rect, const QStringList &words,
                                                                            const QFontMetrics &metrics)
{
    QList<ChipGeometry> chips;
    int x = rect.left();
    int y = rect.top() + kChipSpacing / 2;
    for (const QString &word : words) {
        // Left padding, text, a gap of 6, the close mark and half padding: a word 40 wide gives 10
        // + 40 + 6 + 16 + 5 = 77.
        const int width = kChipPaddingX + metrics.horizontalAdvance(word) + 6 + kCloseSize + kChipPaddingX / 2;
        // The first chip of a line is never wrapped, even if it is wider than the row; wrapping it
        // would only leave a blank line above.
        if (x > rect.left() && x + width > rect.right()) {
            x = rect.left();
            y += kChipHeight + kChipSpacing;
        }
        const QRect chip(x, y, width, kChipHeight);
        // The mark sits half a padding in from the right edge and is centred vertically, (30 - 16)
        // / 2 = 7 below the chip's top.
        const QRect close(chip.right() - kChipPaddingX / 2 - kCloseSize, chip.top() + (kChipHeight - kCloseSize) / 2,
                          kCloseSize, kCloseSize);
        chips.append({chip, close});
        x += width + kChipSpacing;
    }
    return chips;
}

void StopwordChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList words = index.data(StopwordRowsModel::WordsRole).toStringList();
    const ThemeData &theme = ThemeContextX::of(option.widget);
    const SemanticColors semantic = ThemeContextX::semantic(option.widget);
    // The view shares this painter between rows, so the font, pen and render hint set here are
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(option.font);
    const QList<ChipGeometry> chips = layoutChips(option.rect, words, option.fontMetrics);
    const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const QPixmap close =
        AppIcons::pixmap(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, kCloseSize, dpr);
    for (int i = 0; i < chips.size(); ++i) {
        const ChipGeometry &g = chips.at(i);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps its
        // straight edges sharp under antialiasing.
        path.addRoundedRect(QRectF(g.chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->fillPath(path, theme.colorScheme.surfaceContainerHighest);
        painter->setPen(semantic.border);
        painter->drawPath(path);
        painter->setPen(theme.colorScheme.onSurface);
        // The text runs from the left padding to 6 before the close mark. That 6 is the gap
        // counted in layoutChips, so the two have to change together.
        const QRect textRect(g.chip.left() + kChipPaddingX, g.chip.top(),
                             g.close.left() - 6 - g.chip.left() - kChipPaddingX, g.chip.height());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, words.at(i));
        painter->drawPixmap(g.close, close);
    }
    painter->restore();
}

// The height comes from a trial layout, because it depends on how many lines the chips wrap into
// at this width.
QSize StopwordChipDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList words = index.data(StopwordRowsModel::WordsRole).toStringList();
    const int width = option.widget ? option.widget->width() - 4 : 600;
    // Only the left, top and right of this rectangle affect the layout, so the height of 1000 sets
    // no limit.
    const QList<ChipGeometry> chips = layoutChips(QRect(0, 0, width, 1000), words, option.fontMetrics);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. One line gives 4 + 30 =
    // 34, then 4 more below for a hint of 38; a second line adds 38.
    const int bottom = chips.isEmpty() ? kChipHeight : chips.last().chip.bottom() + 1;
    return QSize(width, bottom + kChipSpacing / 2);
}

// Chips are not widgets, so clicks are resolved here by repeating the layout for the row and
// testing the mouse position against each close mark.
bool StopwordChipDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QStringList words = index.data(StopwordRowsModel::WordsRole).toStringList();
        const QList<ChipGeometry> chips = layoutChips(option.rect, words, option.fontMetrics);
        for (int i = 0; i < chips.size(); ++i) {
            // The target is 2 larger than the mark on each side, 20 by 20 instead of 16 by 16.
            if (chips.at(i).close.adjusted(-2, -2, 2, 2).contains(mouse->position().toPoint())) {
                Q_EMIT removeRequested(words.at(i));
                // Returning true marks the event as handled, and the loop stops at the first hit,
                // so one click asks for one word at most.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QStringList StopwordsView::splitStopwords(const QString &text)
{
    // With Unicode properties on, \s also matches the full-width space U+3000 that Chinese input
    // methods produce. The pattern is static so it is compiled once.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Skipping empty parts means leading and trailing blanks add nothing, and text made only of
    // blanks gives an empty list. Repeated words are kept.
    return text.split(blanks, Qt::SkipEmptyParts);
}

StopwordsView::StopwordsView(ProviderContainer &container, QString language, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_language(std::move(language))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::analysisStopwordsView());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Must come before the watch, whose callback fills m_model and shows m_data.
    buildData();
    m_watcher.watch(stopwordsProvider(m_language), [this](const AsyncValue<QStringList> &value) { render(value); });
}

StopwordsView::~StopwordsView() = default;

// Creates the data pane once. It starts hidden and outside the layout; render inserts it when
// words are available.
void StopwordsView::buildData()
{
    m_data = new QWidget(this);
    m_data->hide();
    auto *column = new QVBoxLayout(m_data);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    m_filter = new QLineEdit(m_data);
    m_filter->setObjectName(MCPDebugKeys::analysisStopwordFilter());
    m_filter->setPlaceholderText(
        text(m_container, "plugin_manager.analysis.search_stopwords", QStringLiteral("搜索停用词...")));
    addDecorativeIcon(
        m_filter, AppIcons::icon(QStringLiteral("search"), ThemeContextX::of(this).colorScheme.onSurfaceVariant, 18));
    m_filter->setClearButtonEnabled(false);
    top->addWidget(m_filter, 1);
    auto *add = analysis_view::button(m_data, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")),
                                      QStringLiteral("add"), "filled");
    add->setObjectName(MCPDebugKeys::analysisStopwordAddButton());
    auto *import = analysis_view::button(m_data,
                                         text(m_container, "plugin_manager.analysis.import", QStringLiteral("Import")),
                                         QStringLiteral("upload"), "tonal");
    import->setObjectName(MCPDebugKeys::analysisStopwordImportButton());
    top->addWidget(add);
    top->addWidget(import);
    column->addLayout(top);
    m_count = new QLabel(m_data);
    m_count->setObjectName(MCPDebugKeys::analysisStopwordCount());
    // Rich text is needed for the coloured span that refresh appends, which is why refresh escapes
    // the translated text.
    m_count->setTextFormat(Qt::RichText);
    column->addWidget(m_count);
    m_stack = new QStackedWidget(m_data);
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(MCPDebugKeys::analysisStopwordEmpty());
    m_empty->setAlignment(Qt::AlignCenter);
    m_model = new StopwordRowsModel(this);
    m_list = new QListView(m_stack);
    m_list->setObjectName(MCPDebugKeys::analysisStopwordList());
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the rows out again on resize, since a new width can change how chips wrap and so how
    // tall the rows are.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // setItemDelegate does not take ownership; the list as parent is what frees the delegate.
    auto *delegate = new StopwordChipDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);
    connect(delegate, &StopwordChipDelegate::removeRequested, this, &StopwordsView::removeWord);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &query) {
        // The query goes to the model first, because refresh reads the filtered count from it.
        m_model->setQuery(query);
        refresh();
    });
    connect(add, &QPushButton::clicked, this, [this] { showAddStopwordDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportStopwordsDialog(); });
}

// Chooses the pane for the current state and swaps it in. The data pane is reused each time, while
// the error label is made afresh.
void StopwordsView::render(const AsyncValue<QStringList> &value)
{
    QWidget *next = AsyncValueShimmerX::whenShimmer<QStringList>(
        value,
        [this](const QStringList &words) -> QWidget * {
            // Loaded before refresh, which counts what the model holds. The pane may still be
            // hidden at this point.
            m_model->setWords(words);
            refresh();
            return m_data;
        },
        [this](std::exception_ptr) -> QWidget * {
            auto *label = new QLabel(
                text(m_container, "plugin_manager.analysis.load_failed_plain", QStringLiteral("Load failed")));
            label->setObjectName(MCPDebugKeys::analysisStopwordsError());
            label->setAlignment(Qt::AlignCenter);
            return label;
        },
        [] { return analysis_view::listPlaceholders(); }, 1);
    // New words while the data pane is already up change only the model, so the filter field is
    // not taken out of the layout and keeps its focus.
    if (m_body == next)
        return;
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        // m_data is only taken out and hidden, as it is needed again with its filter text; any
        // other pane is discarded.
        if (m_body != m_data)
            m_body->deleteLater();
    }
    m_body = next;
    m_layout->addWidget(m_body, 1);
    // The data pane was hidden explicitly, and adding it to a layout does not undo that.
    m_body->show();
}

// Updates the count line and chooses between the list and the empty message. With 120 words of
// which 7 match, the fallback texts read "共 120 个停用词 (显示 7 个)"; the second part appears only while
// a filter is typed.
void StopwordsView::refresh()
{
    const QString query = m_filter->text();
    QString count = text(m_container, "plugin_manager.analysis.stopword_count", QStringLiteral("共 {count} 个停用词"))
                        .replace(QStringLiteral("{count}"), QString::number(m_model->totalCount()))
                        .toHtmlEscaped();
    if (!query.isEmpty()) {
        const QString shown =
            text(m_container, "plugin_manager.analysis.stopword_shown", QStringLiteral(" (显示 {count} 个)"))
                .replace(QStringLiteral("{count}"), QString::number(m_model->filteredCount()));
        // The two texts are escaped separately before they are joined, so the span around the
        // second stays markup.
        count += QStringLiteral("<span style=\"color:%1\">%2</span>")
                     .arg(ThemeContextX::semantic(this).textTertiary.name(), shown.toHtmlEscaped());
    }
    m_count->setText(count);
    if (m_model->filteredCount() == 0) {
        // Without a query, no rows means the language has no stop words; with one, it means that
        // nothing matches.
        m_empty->setText(query.isEmpty()
                             ? text(m_container, "plugin_manager.analysis.no_stopwords", QStringLiteral("暂无停用词"))
                             : text(m_container, "plugin_manager.analysis.no_matching_stopwords",
                                    QStringLiteral("未找到匹配的停用词")));
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

// At once, without asking; the list changes when the reloaded words arrive.
void StopwordsView::removeWord(const QString &word)
{
    fireAndForget(m_container.notifier(analysisOperationProvider).removeStopwords(m_language, {word}));
}

// Opens the dialog and returns it without waiting for an answer. The text typed is mirrored into
// m_addDraft, so a dialog closed by neither button shows it again next time.
ResponsiveDialog *StopwordsView::showAddStopwordDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-stopword-add-dialog"),
        text(m_container, "plugin_manager.analysis.add_stopwords", QStringLiteral("添加停用词")), true);
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new QPlainTextEdit;
    field->setObjectName(MCPDebugKeys::analysisStopwordAddInput());
    // Tab moves on to the buttons instead of typing a tab character into the field.
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    field->setPlaceholderText(
        text(m_container, "plugin_manager.analysis.stopwords_separated", QStringLiteral("多个词用空格分隔")));
    field->setPlainText(m_addDraft);
    column->addWidget(analysis_view::captioned(
        content, text(m_container, "plugin_manager.analysis.stopword", QStringLiteral("停用词")), field));
    dialog->setContent(content);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] { m_addDraft = field->toPlainText(); });
    auto *cancel = analysis_view::button(
        dialog, text(m_container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), {}, "text");
    auto *confirm = analysis_view::button(
        dialog, text(m_container, "plugin_manager.analysis.add", QStringLiteral("添加")), {}, "filled");
    confirm->setObjectName(MCPDebugKeys::analysisStopwordAddConfirm());
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    // An explicit cancel is the one way of closing without sending that drops the draft.
    connect(cancel, &QPushButton::clicked, dialog, [this, dialog] {
        m_addDraft.clear();
        dialog->reject();
    });
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, field] {
        const QStringList words = splitStopwords(field->toPlainText());
        // Blank input leaves the dialog open with a warning, and nothing is sent.
        if (words.isEmpty()) {
            ScaffoldMessengerX::showWarning(
                m_container,
                text(m_container, "plugin_manager.dictionary.stopword_required", QStringLiteral("请输入停用词")));
            return;
        }
        dialog->accept();
        m_addDraft.clear();
        // The words were split into their own list above, so closing the dialog and clearing the
        // draft do not affect what is sent.
        fireAndForget(m_container.notifier(analysisOperationProvider).addStopwords(m_language, words));
    });
    // open() returns at once, unlike exec(), so all content and connections have to be in place
    // before it.
    dialog->open();
    field->setFocus();
    return dialog;
}

// Only collects a path: the file is not read here, and the chosen path is handed to
// importDictionary with this view's language and the stop word type.
ResponsiveDialog *StopwordsView::showImportStopwordsDialog()
{
    ResponsiveDialog *dialog = analysis_view::newDialog(
        this, QStringLiteral("analysis-stopword-import-dialog"),
        text(m_container, "plugin_manager.analysis.import_stopwords", QStringLiteral("导入停用词")));
    auto *content = new QWidget(dialog);
    content->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QLineEdit *path =
        analysis_view::addImportFileRow(m_container, content, column, QStringLiteral("analysis-stopword-import"));
    column->addWidget(
        analysis_view::hint(content, text(m_container, "plugin_manager.analysis.stopword_format_note",
                                          QStringLiteral("格式：txt，每行一个停用词（# 开头为注释）。"))));
    dialog->setContent(content);
    analysis_view::addImportButtons(
        m_container, dialog, path, QStringLiteral("analysis-stopword-import-confirm"), [this](const QString &chosen) {
            fireAndForget(m_container.notifier(analysisOperationProvider)
                              .importDictionary(chosen, m_language, DictionaryType::stopword));
        });
    dialog->open();
    return dialog;
}
