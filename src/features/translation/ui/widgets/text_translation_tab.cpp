/*
 * Turns the text translation state into widgets and sends user actions back to its notifier.
 * Clicks and edits call the notifier; the watcher then hands the new state to render, which
 * updates the source cards, the error bar, the button and the result list. The constructor has to
 * build the three sections before it registers the watches, since the callbacks write into those
 * widgets. The sections are created once, and arrange moves them between a wide and a narrow
 * frame. Source cards are made in batches, with m_materialized as the limit shared by renderCards,
 * materializeMore and the add button.
 */
#include "features/translation/ui/widgets/text_translation_tab.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/translation.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"
#include "features/translation/ui/widgets/translation_history_panel.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// Position is zero-based and shown one higher, so position 0 reads "1". The radius of 11 is half
// the fixed side of 22 pixels, which makes the square a circle; change them together.
QLabel *positionBadge(int position, QWidget *parent)
{
    const ColorScheme &c = ThemeContextX::of(parent).colorScheme;
    auto *badge = new QLabel(QString::number(position + 1), parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(22, 22);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; font-size: 11px;"
                       " font-weight: 600; }")
            .arg(ThemeContextX::cssColor(c.primaryContainer), ThemeContextX::cssColor(c.onPrimaryContainer)));
    return badge;
}

// The rule is tied to an object name because QLabel is itself a QFrame: a bare QFrame selector
// would also draw the border on the labels inside the card. The widget must carry the same name,
// or the rule matches nothing.
QString cardCss(const QString &name, const QColor &background, const QColor &border)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
        .arg(name, ThemeContextX::cssColor(background), ThemeContextX::cssColor(border));
}

// Sets the look and tooltip but no action. Callers connect clicked themselves: a result card
// copies a fixed string, an input card reads its label at click time.
QToolButton *copyButton(ProviderContainer &container, QWidget *parent)
{
    auto *copy = new QToolButton(parent);
    copy->setAutoRaise(true);
    copy->setIcon(AppIcons::icon(QStringLiteral("content_copy"), ThemeContextX::semantic(parent).textSecondary, 16));
    copy->setToolTip(translationText(container, "translation.copy_translation", "复制译文"));
    return copy;
}

QWidget *resultCard(ProviderContainer &container, int position, const QString &result, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *card = new QFrame(parent);
    card->setObjectName(MCPDebugKeys::translationResultCard());
    card->setStyleSheet(cardCss(card->objectName(), theme.colorScheme.primaryContainer.lighter(100),
                                theme.colorScheme.primaryContainer));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(8);
    row->addWidget(positionBadge(position, card), 0, Qt::AlignTop);
    auto *label = new QLabel(result, card);
    // With the default automatic format, a translation holding HTML tags could be rendered as rich
    // text instead of being shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onPrimaryContainer));
    row->addWidget(label, 1);
    QToolButton *copy = copyButton(container, card);
    // The string is captured by value, as the parameter refers to a state that can be replaced
    // while the card lives. The container is held by reference and must outlive the card. With the
    // card as context, the connection ends when the card is destroyed.
    QObject::connect(copy, &QToolButton::clicked, card, [&container, result] {
        copyTranslationText(container, result, translationText(container, "common.copied", "已复制"));
    });
    row->addWidget(copy, 0, Qt::AlignTop);
    return card;
}

} // namespace

// Defined here and not in the header, which just forward-declares TranslationErrorBar: calling
// label(), like converting the bar to QWidget below, needs the full type.
QLabel *TextTranslationTab::errorLabel() const
{
    return m_errorBar->label();
}

QWidget *TextTranslationTab::errorBar() const
{
    return m_errorBar;
}

// The position stays fixed for the life of the card, the text does not: a card shows whatever text
// sits at its index. When the first of three texts is removed, renderCards drops the third card
// and refills the other two with the texts that moved up.
TextInputCard::TextInputCard(ProviderContainer &container, int position, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_position(position)
{
    setObjectName(MCPDebugKeys::translationTextCard());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    setStyleSheet(cardCss(objectName(), theme.colorScheme.surfaceContainerLow, semantic.border));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 6, 10);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_badge = positionBadge(position, this);
    header->addWidget(m_badge);
    m_chip = translationChip(QString(), this);
    m_chip->setObjectName(MCPDebugKeys::translationDetectedLanguage());
    m_chip->hide();
    header->addWidget(m_chip);
    header->addStretch(1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(MCPDebugKeys::translationTextDelete());
    m_delete->setAutoRaise(true);
    m_delete->setIcon(AppIcons::icon(QStringLiteral("close"), semantic.textSecondary, 16));
    m_delete->setToolTip(translationText(container, "common.delete", "删除"));
    header->addWidget(m_delete);
    column->addLayout(header);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(MCPDebugKeys::translationTextInput());
    m_editor->setPlaceholderText(translationText(container, "translation.hint_input_text", "输入原文…"));
    m_editor->setTabChangesFocus(true);
    // The input look of the application sheet, with its focus ring.
    m_editor->setProperty("variant", QStringLiteral("input"));
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_editor);
    // Runs before textChanged is connected, so that an editor nobody has typed in yet already has
    // its two-line height.
    fitEditor();

    m_resultBox = new QFrame(this);
    m_resultBox->setObjectName(MCPDebugKeys::translationCardResult());
    m_resultBox->setStyleSheet(QStringLiteral("QFrame#translation_card_result { background: %1; border-radius: 8px; }")
                                   .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer)));
    auto *resultRow = new QHBoxLayout(m_resultBox);
    resultRow->setContentsMargins(10, 6, 4, 6);
    m_result = new QLabel(m_resultBox);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onPrimaryContainer));
    resultRow->addWidget(m_result, 1);
    m_copy = copyButton(container, m_resultBox);
    m_copy->setObjectName(MCPDebugKeys::translationCardCopy());
    resultRow->addWidget(m_copy, 0, Qt::AlignTop);
    m_resultBox->hide();
    column->addWidget(m_resultBox);

    connect(m_delete, &QToolButton::clicked, this,
            [this] { m_container.notifier(textTranslationProvider).removeText(m_position); });
    // Also fires when setData writes into the editor. The comparison with the state breaks that
    // circle: text that came from the state equals it and is not sent back. The bounds check
    // covers a card whose index is already past the end of a shortened list.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        fitEditor();
        const QString now = m_editor->toPlainText();
        const TextTranslationState &state = m_container.read(textTranslationProvider);
        if (m_position < state.texts.size() && state.texts.at(m_position) != now)
            m_container.notifier(textTranslationProvider).updateText(m_position, now);
    });
    connect(m_copy, &QToolButton::clicked, this, [this] {
        copyTranslationText(m_container, m_result->text(), translationText(m_container, "common.copied", "已复制"));
    });
}

TextInputCard::~TextInputCard() = default;

// The document of a QPlainTextEdit reports its height in lines, not pixels, and wrapped lines
// count. So the clamp works on a line count: 1 becomes 2, 3 stays 3, 9 becomes 4.
void TextInputCard::fitEditor()
{
    // Two to four visible lines; longer texts scroll.
    const int lines = std::clamp(int(m_editor->document()->size().height()), 2, 4);
    // Adds the document margin and the frame on both sides, plus 4 spare pixels. With a line
    // spacing of 18, a margin of 4 and a frame width of 1, three lines give 54 + 8 + 2 + 4 = 68.
    const int height = lines * m_editor->fontMetrics().lineSpacing() + 2 * int(m_editor->document()->documentMargin())
                       + 2 * m_editor->frameWidth() + 4;
    if (m_editor->height() != height)
        m_editor->setFixedHeight(height);
}

void TextInputCard::setData(const QString &textValue, const std::optional<QString> &result,
                            const std::optional<QString> &detected, bool removable)
{
    // Setting equal text again would throw away the cursor position and the undo history, and this
    // runs on each render, including those caused by typing in this very editor.
    if (m_editor->toPlainText() != textValue)
        m_editor->setPlainText(textValue);
    m_delete->setEnabled(removable);
    // An empty language name is treated like a missing one, so no blank chip appears.
    const bool hasChip = detected && !detected->isEmpty();
    m_chip->setVisible(hasChip);
    if (hasChip)
        m_chip->setText(*detected);
    // An empty result hides the box as well. The label is blanked along with it, so no text of an
    // earlier translation stays behind.
    const bool hasResult = result && !result->isEmpty();
    m_resultBox->setVisible(hasResult);
    m_result->setText(hasResult ? *result : QString());
}

// Asks isHidden and not isVisible, because a box inside a tab that is not on screen is invisible
// without having been hidden. The result is thus reported whether or not the tab is showing.
QString TextInputCard::resultText() const
{
    return m_resultBox->isHidden() ? QString() : m_result->text();
}

bool TextTranslationTab::hasUnsavedWork() const
{
    for (const TextInputCard *card : m_cards) {
        if (LeaveGuards::hasTypedText(card->editor()))
            return true;
    }
    return false;
}

void TextTranslationTab::confirmLeave(std::function<void()> proceed)
{
    // The first callback is the discard step. Clearing an editor fires its textChanged, so the
    // empty text also reaches the provider through updateText and the state does not keep the
    // discarded words.
    LeaveGuards::askDiscard(
        this, m_container,
        [this] {
            for (TextInputCard *card : m_cards)
                card->editor()->clear();
        },
        std::move(proceed));
}

TextTranslationTab::TextTranslationTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationTextTab());
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);

    buildInputColumn();
    buildResultColumn();
    // History section: follows only the history list.
    buildHistorySection();

    // The limit has to change before addText, because the render that follows reads it. With 20
    // texts and a limit of 20 it becomes 21 and the new card appears at once. With 25 texts and a
    // limit of 20 it stays, and the new card comes with a later batch.
    connect(m_add, &QPushButton::clicked, this, [this] {
        // A list shown whole grows with the new card.
        if (m_materialized >= m_state.texts.size())
            m_materialized = int(m_state.texts.size()) + 1;
        m_container.notifier(textTranslationProvider).addText();
    });
    connect(m_translate, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(textTranslationProvider).translate()); });
    // Joins the results with a blank line between them, in list order, from the last rendered
    // state.
    connect(m_copyAll, &QToolButton::clicked, this, [this] {
        copyTranslationText(m_container, m_state.results.join(QStringLiteral("\n\n")),
                            translationText(m_container, "translation.copied_all_results", "已复制全部译文"));
    });
    // Asks for the next batch 200 pixels ahead of the end: with a maximum of 1000, from value 800
    // on.
    connect(m_cardScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_cardScroll->verticalScrollBar()->maximum() - 200)
            materializeMore();
    });
    // A maximum of 0 means that the cards fit without scrolling. The bar can then not move, so the
    // handler above would never ask for more.
    connect(m_cardScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // Fill the view before the user can scroll.
        if (max == 0)
            materializeMore();
    });

    m_watcher.watch(textTranslationProvider, [this](const TextTranslationState &state) { render(state); });
    // Selecting just the history keeps the history panel apart from the other changes of the
    // state, such as each typed letter.
    m_watcher.watch(textTranslationProvider.select([](const TextTranslationState &s) { return s.history; }),
                    [this](const QList<TranslationRecord> &history) { m_history->setRecords(history); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
    // m_wide starts as true, so the first arrangement is the wide one; resizeEvent swaps it once
    // the real width turns out to be narrow.
    arrange();
}

void TextTranslationTab::buildInputColumn()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_inputColumn = new QWidget(this);
    auto *input = new QVBoxLayout(m_inputColumn);
    input->setContentsMargins(16, 12, 16, 12);
    input->setSpacing(8);
    auto *inputHeader = new QHBoxLayout;
    m_sourceHeader = new QLabel(m_inputColumn);
    m_sourceHeader->setObjectName(MCPDebugKeys::translationSourceCount());
    m_sourceHeader->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, semantic.textPrimary));
    m_sourceHeader->setMinimumHeight(32);
    inputHeader->addWidget(m_sourceHeader, 1);
    m_add = new QPushButton(m_inputColumn);
    m_add->setObjectName(MCPDebugKeys::translationAddText());
    m_add->setProperty("variant", QStringLiteral("text"));
    inputHeader->addWidget(m_add);
    input->addLayout(inputHeader);
    m_cardScroll = translationScrollArea(m_inputColumn);
    m_cardScroll->setObjectName(MCPDebugKeys::translationTextList());
    auto *cardList = new QWidget(m_cardScroll);
    m_cardLayout = new QVBoxLayout(cardList);
    m_cardLayout->setContentsMargins(0, 0, 4, 0);
    m_cardLayout->setSpacing(8);
    // This stretch stays the last item and holds the cards at the top. renderCards relies on it
    // when it inserts at count() - 1.
    m_cardLayout->addStretch(1);
    m_cardScroll->setWidget(cardList);
    input->addWidget(m_cardScroll, 1);
    m_errorBar = new TranslationErrorBar(m_inputColumn);
    input->addWidget(m_errorBar);
    m_translate = new QPushButton(m_inputColumn);
    m_translate->setObjectName(MCPDebugKeys::translationTranslateAll());
    m_translate->setProperty("variant", QStringLiteral("filled"));
    m_translate->setMinimumHeight(40);
    input->addWidget(m_translate);
}

void TextTranslationTab::buildResultColumn()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_resultColumn = new QWidget(this);
    m_resultColumn->setObjectName(MCPDebugKeys::translationResultColumn());
    auto *results = new QVBoxLayout(m_resultColumn);
    results->setContentsMargins(16, 12, 16, 8);
    results->setSpacing(8);
    auto *resultHeader = new QHBoxLayout;
    m_resultHeader = new QLabel(m_resultColumn);
    m_resultHeader->setObjectName(MCPDebugKeys::translationResultCount());
    m_resultHeader->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, semantic.textPrimary));
    m_resultHeader->setMinimumHeight(32);
    resultHeader->addWidget(m_resultHeader, 1);
    m_copyAll = new QToolButton(m_resultColumn);
    m_copyAll->setObjectName(MCPDebugKeys::translationCopyAll());
    m_copyAll->setAutoRaise(true);
    resultHeader->addWidget(m_copyAll);
    results->addLayout(resultHeader);
    // Holds three pages, of which renderResults picks one: the busy ring, the placeholder and the
    // scrolling list.
    m_resultBody = new QStackedWidget(m_resultColumn);
    m_resultBusy = new QWidget(m_resultBody);
    auto *busy = new QVBoxLayout(m_resultBusy);
    auto *ring = new ProgressRing(theme.colorScheme.primary, 28, 3, m_resultBusy);
    ring->setObjectName(MCPDebugKeys::translationResultBusy());
    busy->addWidget(ring, 0, Qt::AlignCenter);
    m_resultBody->addWidget(m_resultBusy);
    m_resultPlaceholder = new QLabel(m_resultBody);
    m_resultPlaceholder->setObjectName(MCPDebugKeys::translationResultsPlaceholder());
    m_resultPlaceholder->setAlignment(Qt::AlignCenter);
    m_resultPlaceholder->setWordWrap(true);
    m_resultPlaceholder->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textTertiary));
    m_resultBody->addWidget(m_resultPlaceholder);
    m_resultScroll = translationScrollArea(m_resultBody);
    m_resultBody->addWidget(m_resultScroll);
    results->addWidget(m_resultBody, 1);
}

// The panel does not clear itself. Its request goes to the notifier, and the emptied list comes
// back through the history watch.
void TextTranslationTab::buildHistorySection()
{
    m_historySection = new QWidget(this);
    auto *historyLayout = new QVBoxLayout(m_historySection);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    m_history = new TranslationHistoryPanel(m_container, m_historySection);
    connect(m_history, &TranslationHistoryPanel::clearRequested, this,
            [this] { m_container.notifier(textTranslationProvider).clearHistory(); });
    historyLayout->addWidget(m_history);
}

TextTranslationTab::~TextTranslationTab() = default;

// Sets the strings and icons that render leaves alone, then renders the current state again for
// those with counts. Runs on a language change and on a theme change.
void TextTranslationTab::applyTexts()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_add->setText(translationText(m_container, "translation.add", "添加"));
    m_add->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.primary, 18));
    m_copyAll->setToolTip(translationText(m_container, "translation.copy_all_results", "复制全部译文"));
    m_copyAll->setIcon(AppIcons::icon(QStringLiteral("copy_all"), ThemeContextX::semantic(this).textSecondary, 18));
    m_resultPlaceholder->setText(
        translationText(m_container, "translation.results_placeholder", "翻译结果将显示在此处"));
    m_errorBar->applyLook();
    // Forgetting the shown results forces renderResults to rebuild the result cards, whose colours
    // and tooltips are fixed at creation. Without this the unchanged results would be skipped.
    m_shownResults.clear();
    render(m_state);
}

void TextTranslationTab::render(const TextTranslationState &state)
{
    // Must be worked out before m_state is overwritten. It is true in both directions, when
    // results arrive and when they are cleared, but false when 2 results become 5.
    const bool resultsAppeared = state.results.isEmpty() != m_state.results.isEmpty();
    m_state = state;
    const ThemeData &theme = ThemeContextX::of(this);
    m_sourceHeader->setText(translationText(m_container, "translation.source_text_count", "原文（{count} 条）",
                                            {{QStringLiteral("count"), int(state.texts.size())}}));
    renderCards(state);
    m_errorBar->setMessage(state.errorMessage);
    if (state.isTranslating) {
        m_translate->setText(translationText(m_container, "translation.translating", "翻译中…"));
        m_translate->setIcon(busyRingIcon(theme.colorScheme.onPrimary, 18));
        // Blocks a second start while a translation is running; the other branch enables the
        // button again.
        m_translate->setEnabled(false);
    } else {
        m_translate->setText(translationText(m_container, "translation.translate_all_count", "翻译全部（{count} 条）",
                                             {{QStringLiteral("count"), state.pendingCount()}}));
        m_translate->setIcon(AppIcons::icon(QStringLiteral("translate"), theme.colorScheme.onPrimary, 18));
        m_translate->setEnabled(true);
    }
    renderResults(state);
    // The narrow list shows the result column only with results.
    if (!m_wide && resultsAppeared)
        arrange();
}

// Brings the number of cards in line with the state, then refills them all. Existing cards are
// reused, not recreated, so the editor being typed in keeps its focus.
void TextTranslationTab::renderCards(const TextTranslationState &state)
{
    // With 45 texts and a limit of 20, 20 cards are made; at a limit of 60 it is 45.
    const int wanted = std::min<int>(int(state.texts.size()), m_materialized);
    // Cards leave from the end, so the index of a card in m_cards stays equal to the position it
    // was built with. Removing one from the middle would make later cards edit and delete the
    // wrong text.
    while (m_cards.size() > wanted) {
        TextInputCard *card = m_cards.takeLast();
        deleteWidgetLater(card);
    }
    while (m_cards.size() < wanted) {
        auto *card = new TextInputCard(m_container, int(m_cards.size()), m_cardScroll->widget());
        // Inserts before the trailing stretch, so the new card lands below the earlier ones.
        m_cardLayout->insertWidget(m_cardLayout->count() - 1, card);
        m_cards.append(card);
    }
    // The last remaining text cannot be deleted, so the list keeps at least one card to type in.
    const bool removable = state.texts.size() > 1;
    for (int i = 0; i < m_cards.size(); ++i) {
        // Results are not looked up by text index directly; a negative value means that this text
        // has no result. The language list may be shorter than the result list, hence its own
        // bounds check.
        const int result = state.resultIndexForText(i);
        std::optional<QString> value;
        std::optional<QString> detected;
        if (result >= 0) {
            value = state.results.at(result);
            if (result < state.detectedLanguages.size())
                detected = state.detectedLanguages.at(result);
        }
        m_cards.at(i)->setData(state.texts.at(i), value, detected, removable);
    }
}

// Raises the limit by one step and adds the cards. The limit may overshoot: with 25 texts it goes
// from 20 to 40, 25 cards exist, and the next call returns early.
void TextTranslationTab::materializeMore()
{
    if (m_materialized >= m_state.texts.size())
        return;
    m_materialized += kCardsPerStep;
    renderCards(m_state);
}

void TextTranslationTab::renderResults(const TextTranslationState &state)
{
    m_resultHeader->setText(translationText(m_container, "translation.translated_text_count", "译文（{count} 条）",
                                            {{QStringLiteral("count"), int(state.results.size())}}));
    m_copyAll->setVisible(!state.results.isEmpty());
    // The running translation comes first, so the ring covers older results until the new state
    // arrives.
    if (state.isTranslating)
        m_resultBody->setCurrentWidget(m_resultBusy);
    else if (state.results.isEmpty())
        m_resultBody->setCurrentWidget(m_resultPlaceholder);
    else
        m_resultBody->setCurrentWidget(m_resultScroll);
    // Typing renders too, and rebuilding each time would lose the scroll position and any selected
    // text. The widget test lets the first call through, when the empty results already equal the
    // empty m_shownResults but no list has been set.
    if (state.results == m_shownResults && m_resultScroll->widget())
        return;
    m_shownResults = state.results;
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(8);
    for (int i = 0; i < state.results.size(); ++i)
        rows->addWidget(resultCard(m_container, i, state.results.at(i), list));
    rows->addStretch(1);
    // QScrollArea::setWidget deletes the widget it replaces on the spot. Taking the old list out
    // first hands back its ownership, so that its removal can go through deleteWidgetLater.
    if (QWidget *old = m_resultScroll->takeWidget())
        deleteWidgetLater(old);
    m_resultScroll->setWidget(list);
}

// Builds a new frame for the current width, moves the three sections into it and then discards the
// old frame. The sections have to move first, or they would be destroyed with their former parent.
void TextTranslationTab::arrange()
{
    m_arranged = true;
    auto *arrangement = new QWidget(this);
    if (m_wide) {
        auto *row = new QHBoxLayout(arrangement);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_inputColumn->setParent(arrangement);
        // Undoes the fixed height that the narrow arrangement puts on this column; setFixedHeight
        // sets both the minimum and the maximum.
        m_inputColumn->setMinimumHeight(0);
        m_inputColumn->setMaximumHeight(QWIDGETSIZE_MAX);
        row->addWidget(m_inputColumn, 5);
        row->addWidget(translationRule(arrangement, Qt::Vertical));
        auto *right = new QWidget(arrangement);
        auto *column = new QVBoxLayout(right);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_resultColumn->setParent(right);
        m_resultColumn->setMinimumHeight(0);
        m_resultColumn->setMaximumHeight(QWIDGETSIZE_MAX);
        // Shown explicitly, as the narrow arrangement may have hidden it for lack of results. In
        // the wide one the placeholder fills the column instead.
        m_resultColumn->show();
        column->addWidget(m_resultColumn, 3);
        column->addWidget(translationRule(right));
        m_historySection->setParent(right);
        m_historySection->setStyleSheet(QString());
        m_historySection->setMinimumHeight(0);
        m_historySection->setMaximumHeight(QWIDGETSIZE_MAX);
        column->addWidget(m_historySection, 2);
        row->addWidget(right, 5);
    } else {
        auto *outer = new QVBoxLayout(arrangement);
        outer->setContentsMargins(0, 0, 0, 0);
        QScrollArea *scroll = translationScrollArea(arrangement);
        auto *list = new QWidget(scroll);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(8);
        m_inputColumn->setParent(list);
        // The sections scroll by themselves, so inside the outer scroll area they get fixed
        // heights and the page as a whole scrolls.
        m_inputColumn->setFixedHeight(320);
        column->addWidget(m_inputColumn);
        m_resultColumn->setParent(list);
        m_resultColumn->setFixedHeight(280);
        m_resultColumn->setVisible(!m_state.results.isEmpty());
        column->addWidget(m_resultColumn);
        auto *card = new QFrame(list);
        card->setObjectName(MCPDebugKeys::translationHistoryCard());
        card->setStyleSheet(cardCss(card->objectName(), ThemeContextX::of(this).colorScheme.surfaceContainerLow,
                                    ThemeContextX::semantic(this).border));
        card->setFixedHeight(280);
        auto *cardLayout = new QVBoxLayout(card);
        // One pixel of margin keeps the history from painting over the card's border.
        cardLayout->setContentsMargins(1, 1, 1, 1);
        m_historySection->setParent(card);
        cardLayout->addWidget(m_historySection);
        auto *cardRow = new QHBoxLayout;
        cardRow->setContentsMargins(16, 0, 16, 0);
        cardRow->addWidget(card);
        column->addLayout(cardRow);
        column->addStretch(1);
        scroll->setWidget(list);
        outer->addWidget(scroll);
    }
    // Changing the parent of a widget hides it, so both sections need an explicit show after each
    // move.
    m_inputColumn->show();
    m_historySection->show();
    // There is no earlier frame on the first call from the constructor.
    if (m_arrangement) {
        m_root->removeWidget(m_arrangement);
        deleteWidgetLater(m_arrangement);
    }
    m_arrangement = arrangement;
    m_root->addWidget(arrangement);
}

void TextTranslationTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = AppLayoutConstraints::isMediumOrWider(width());
    // Rebuilds just when the width crosses the limit, not on each resize step.
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

// Colours are baked into icons at creation, so a theme change has to set them again.
void TextTranslationTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTexts();
}
