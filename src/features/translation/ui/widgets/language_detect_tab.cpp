/*
 * Shows a text input beside or above the results of detecting its language, depending on the
 * width. Edits go from the editor to the notifier of languageDetectProvider, and the watcher
 * brings each new state back to render(), which updates the controls and rebuilds the results when
 * they changed. The constructor creates the two panels once; arrange() moves them between a wide
 * and a narrow layout as the tab is resized. The results depend on that layout as well as on the
 * state, so arrange() must have set m_wide before renderResults() runs. The last state is kept in
 * m_state so that a layout change can redraw it.
 */
#include "features/translation/ui/widgets/language_detect_tab.h"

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
#include "features/translation/presentation/providers/language_detect_notifier.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a string that looks like
// markup would be rendered as rich text.
QLabel *plainLabel(const QString &content, const QString &css, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(css);
    return label;
}

} // namespace

// Expects a fraction and keeps one decimal: 0.8734 becomes 87.34 and is shown as "87.3%". The
// value is not clamped here.
QString languageConfidenceText(double confidence)
{
    // A service that could not tell gives no figure rather than "nan%".
    if (!std::isfinite(confidence))
        return {};
    return QString::number(confidence * 100, 'f', 1) + QLatin1Char('%');
}

// Both panels are built here once and live as long as the tab, so typed text and connections
// survive a layout change. m_root stays empty until arrange() fills it.
LanguageDetectTab::LanguageDetectTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationDetectTab());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);

    m_inputPanel = new QWidget(this);
    auto *input = new QVBoxLayout(m_inputPanel);
    input->setContentsMargins(16, 12, 16, 12);
    input->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(translationText(container, "translation.input_text", "输入文本"),
                                 ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface),
                                 m_inputPanel));
    header->addStretch(1);
    m_clear = new QToolButton(m_inputPanel);
    m_clear->setObjectName(MCPDebugKeys::translationDetectClear());
    m_clear->setAutoRaise(true);
    m_clear->setIcon(AppIcons::icon(QStringLiteral("clear"), semantic.textSecondary, 18));
    m_clear->setToolTip(translationText(container, "common.clear", "清除"));
    header->addWidget(m_clear);
    m_paste = new QToolButton(m_inputPanel);
    m_paste->setObjectName(MCPDebugKeys::translationDetectPaste());
    m_paste->setAutoRaise(true);
    m_paste->setIcon(AppIcons::icon(QStringLiteral("content_paste"), semantic.textSecondary, 18));
    m_paste->setToolTip(translationText(container, "translation.paste", "粘贴"));
    header->addWidget(m_paste);
    input->addLayout(header);
    m_input = new QPlainTextEdit(m_inputPanel);
    m_input->setObjectName(MCPDebugKeys::translationDetectInput());
    m_input->setPlaceholderText(
        translationText(container, "translation.detect_hint", "输入要检测语言的文本，建议至少 20 个字符以提高准确性…"));
    // Filled before textChanged is connected, so restoring the stored text does not send it back
    // to the notifier.
    m_input->setPlainText(container.read(languageDetectProvider).inputText);
    input->addWidget(m_input, 1);
    m_detect = new QPushButton(m_inputPanel);
    m_detect->setObjectName(MCPDebugKeys::translationDetectButton());
    m_detect->setProperty("variant", QStringLiteral("filled"));
    m_detect->setMinimumHeight(40);
    input->addWidget(m_detect);
    m_error = new TranslationErrorBar(m_inputPanel);
    input->addWidget(m_error);

    m_resultPanel = new QWidget(this);
    m_resultPanel->setObjectName(MCPDebugKeys::translationDetectResults());
    m_resultLayout = new QVBoxLayout(m_resultPanel);
    m_resultLayout->setContentsMargins(16, 12, 16, 12);
    m_resultLayout->setSpacing(6);

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    // The lambdas below capture this reference, so the notifier must stay alive for as long as the
    // tab can emit these signals.
    auto &notifier = container.notifier(languageDetectProvider);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this, &notifier] {
        // Comparing with the stored text stops an echo: text that already matches the state is not
        // sent again.
        const QString now = m_input->toPlainText();
        if (now != m_container.read(languageDetectProvider).inputText)
            notifier.setInputText(now);
    });
    // Clears the editor rather than the state; textChanged then carries the empty text to the
    // notifier by the same path as typing.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_input->setPlainText(QString()); });
    connect(m_paste, &QToolButton::clicked, this, [this] {
        // The clipboard may be absent, which is treated like an empty one. In both cases the
        // current input is kept; otherwise the pasted text replaces all of it.
        Clipboard *clipboard = Platform::instance().clipboard.get();
        const QString pasted = clipboard ? clipboard->text() : QString();
        if (!pasted.isEmpty())
            m_input->setPlainText(pasted);
    });
    // The click does not wait for the detection. Progress, results and errors reach the tab as
    // state changes through render().
    connect(m_detect, &QPushButton::clicked, this, [&notifier] { fireAndForget(notifier.detect()); });

    // Laid out before watching starts, so m_wide is already set when the first state is rendered.
    arrange();
    m_watcher.watch(languageDetectProvider, [this](const LanguageDetectState &state) { render(state); });
}

LanguageDetectTab::~LanguageDetectTab() = default;

// Runs for every size change, but arrange() returns at once unless the width has crossed the
// breakpoint.
void LanguageDetectTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Switches between the two layouts by first taking the old one apart and then building the new one
// around the same two panels. The order matters: the panels must be out of the old scroll area
// before it is deleted.
void LanguageDetectTab::arrange()
{
    const bool wide = AppLayoutConstraints::isMediumOrWider(width());
    // The first call must go through whatever m_wide holds, hence the separate m_arranged flag.
    if (m_arranged && wide == m_wide)
        return;
    m_arranged = true;
    m_wide = wide;
    // Does nothing for a panel that sits in the narrow column instead of directly in m_root.
    m_root->removeWidget(m_inputPanel);
    m_root->removeWidget(m_resultPanel);
    // In the narrow layout the panels are children of the scroll area's content and would be
    // destroyed with it, so they return to the tab first.
    m_inputPanel->setParent(this);
    m_resultPanel->setParent(this);
    if (m_narrowScroll) {
        m_root->removeWidget(m_narrowScroll);
        deleteWidgetLater(m_narrowScroll);
        // Reset at once, since a later pass tests this pointer to decide whether there is a scroll
        // area to remove.
        m_narrowScroll = nullptr;
    }
    if (m_rule) {
        m_root->removeWidget(m_rule);
        deleteWidgetLater(m_rule);
        m_rule = nullptr;
    }
    // Drops whatever items are left. takeAt() hands over ownership of the layout item, so it has
    // to be deleted here; that does not delete a widget it refers to.
    while (m_root->count() > 0)
        delete m_root->takeAt(0);
    if (wide) {
        m_root->setDirection(QBoxLayout::LeftToRight);
        // Undoes the fixed height of the narrow layout, which had set both the minimum and the
        // maximum to 260.
        m_inputPanel->setMinimumHeight(0);
        m_inputPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        // Stretch factors 4 and 6 split the free width: of 1000 px, about 400 go to the input and
        // 600 to the results, as far as minimum sizes allow.
        m_root->addWidget(m_inputPanel, 4);
        m_rule = translationRule(this, Qt::Vertical);
        m_root->addWidget(m_rule);
        m_root->addWidget(m_resultPanel, 6);
    } else {
        m_root->setDirection(QBoxLayout::TopToBottom);
        m_narrowScroll = translationScrollArea(this);
        auto *content = new QWidget(m_narrowScroll);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // The whole page scrolls here, so the input gets a set height while the results below take
        // what they need.
        m_inputPanel->setFixedHeight(260);
        m_inputPanel->setParent(content);
        m_resultPanel->setParent(content);
        column->addWidget(m_inputPanel);
        column->addWidget(m_resultPanel);
        column->addStretch(1);
        m_narrowScroll->setWidget(content);
        m_root->addWidget(m_narrowScroll);
    }
    // setParent() hides a widget even if it was visible before, so both panels must be shown
    // again.
    m_inputPanel->show();
    m_resultPanel->show();
    // The results are built differently for each layout, so the last state is drawn again. Before
    // the first state there is nothing to draw.
    if (m_rendered)
        renderResults(m_state);
}

// Brings the controls in line with a new state. The results are rebuilt only when they or the busy
// flag changed, so typing does not recreate them on each keystroke.
void LanguageDetectTab::render(const LanguageDetectState &state)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Has to be worked out before m_state is overwritten below. The first render always counts as
    // a change.
    const bool resultsChanged = !m_rendered || state.results != m_state.results
                                || state.isDetecting != m_state.isDetecting;
    m_state = state;
    m_rendered = true;
    // Written only when it differs, because setPlainText() would reset the cursor and the undo
    // history while the user types.
    if (m_input->toPlainText() != state.inputText) {
        // Keeps textChanged from reporting text that has just come from the state.
        const QSignalBlocker block(m_input);
        m_input->setPlainText(state.inputText);
    }
    // Reads the editor after it was synchronised above, so the button matches the text on screen.
    m_clear->setVisible(!m_input->toPlainText().isEmpty());
    // Disabled during a run, so a second click cannot start another detection.
    m_detect->setEnabled(!state.isDetecting);
    m_detect->setText(translationText(m_container, "translation.detect_language", "检测语言"));
    m_detect->setIcon(state.isDetecting ? busyRingIcon(theme.colorScheme.onPrimary)
                                        : AppIcons::icon(QStringLiteral("search"), theme.colorScheme.onPrimary, 18));
    m_error->setMessage(state.errorMessage);
    if (resultsChanged)
        renderResults(state);
}

// Rebuilds the results panel as one of three views: a busy ring, a placeholder, or the top card
// with the ranked bars. It reads m_wide, so it relies on arrange() having run.
void LanguageDetectTab::renderResults(const LanguageDetectState &state)
{
    // Each call starts from an empty layout, which is why the widgets created below are not kept
    // as members.
    clearLayout(m_resultLayout);
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &c = theme.colorScheme;
    QWidget *panel = m_resultPanel;
    // Checked first, so results from an earlier run are not shown while a new one is going on.
    if (state.isDetecting) {
        auto *ring = new ProgressRing(c.primary, 32, 3, panel);
        ring->setObjectName(MCPDebugKeys::translationDetectBusy());
        m_resultLayout->addStretch(1);
        m_resultLayout->addWidget(ring, 0, Qt::AlignCenter);
        m_resultLayout->addStretch(1);
        return;
    }
    // Returning here also guarantees that first() below has an element to refer to.
    if (state.results.isEmpty()) {
        auto *icon = new QLabel(panel);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("language"), semantic.textTertiary, 56));
        icon->setAlignment(Qt::AlignCenter);
        auto *title =
            plainLabel(translationText(m_container, "translation.detect_results_placeholder", "检测结果将显示在此处"),
                       ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textSecondary), panel);
        title->setObjectName(MCPDebugKeys::translationDetectPlaceholder());
        title->setAlignment(Qt::AlignCenter);
        auto *hint =
            plainLabel(translationText(m_container, "translation.detect_support_hint", "支持 100+ 种语言自动识别"),
                       ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textTertiary), panel);
        hint->setAlignment(Qt::AlignCenter);
        m_resultLayout->addStretch(1);
        m_resultLayout->addWidget(icon);
        m_resultLayout->addWidget(title);
        m_resultLayout->addWidget(hint);
        m_resultLayout->addStretch(1);
        return;
    }

    // Top card.
    const DetectedLanguageResult &top = state.results.first();
    // The card shows the first result as the most likely one. Nothing here sorts the list, so it
    // must arrive with the best match first.
    auto *card = new QFrame(panel);
    card->setObjectName(MCPDebugKeys::translationDetectTop());
    // The rule applies only while translationDetectTop() returns this same name. Selecting by name
    // also keeps the background off the labels inside, since QLabel is itself a QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#translation_detect_top { background: %1; border-radius: 12px; }")
                            .arg(ThemeContextX::cssColor(c.primaryContainer)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *check = new QLabel(card);
    check->setPixmap(AppIcons::pixmap(QStringLiteral("check_circle"), c.onPrimaryContainer, 28));
    row->addWidget(check, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(plainLabel(translationText(m_container, "translation.most_likely_language", "最可能的语言"),
                                ThemeContextX::textCss(theme.textTheme.labelMedium, c.onPrimaryContainer), card));
    auto *name =
        plainLabel(top.name, ThemeContextX::textCss(theme.textTheme.headlineSmall, c.onPrimaryContainer), card);
    name->setObjectName(MCPDebugKeys::translationDetectTopName());
    names->addWidget(name);
    names->addWidget(plainLabel(translationText(m_container, "translation.language_code", "语言代码: {code}",
                                                {{QStringLiteral("code"), top.code}}),
                                ThemeContextX::textCss(theme.textTheme.bodySmall, c.onPrimaryContainer), card));
    row->addLayout(names, 1);
    auto *side = new QVBoxLayout;
    side->setSpacing(2);
    // A confidence that is not finite leaves this label empty.
    auto *percent = plainLabel(languageConfidenceText(top.confidence),
                               ThemeContextX::textCss(theme.textTheme.headlineSmall, c.onPrimaryContainer), card);
    percent->setObjectName(MCPDebugKeys::translationDetectTopConfidence());
    percent->setAlignment(Qt::AlignRight);
    side->addWidget(percent);
    auto *confidence = plainLabel(translationText(m_container, "translation.confidence", "置信度"),
                                  ThemeContextX::textCss(theme.textTheme.labelSmall, c.onPrimaryContainer), card);
    confidence->setAlignment(Qt::AlignRight);
    side->addWidget(confidence);
    auto *go = new QPushButton(translationText(m_container, "translation.go_translate", "去翻译"), card);
    go->setObjectName(MCPDebugKeys::translationDetectGoTranslate());
    go->setProperty("variant", QStringLiteral("text"));
    go->setIcon(AppIcons::icon(QStringLiteral("translate"), c.primary, 18));
    // Copied because top refers into the state's list, which may have been replaced by the time
    // the button is clicked.
    const QString code = top.code;
    connect(go, &QPushButton::clicked, this,
            [this, code] { m_container.notifier(textTranslationProvider).setSourceLanguage(code); });
    side->addWidget(go, 0, Qt::AlignRight);
    row->addLayout(side);
    m_resultLayout->addWidget(card);
    m_resultLayout->addSpacing(10);
    // Counts the whole list, including the language in the top card, which appears again as the
    // first bar.
    m_resultLayout->addWidget(
        plainLabel(translationText(m_container, "translation.candidate_languages", "所有候选语言（{count} 种）",
                                   {{QStringLiteral("count"), int(state.results.size())}}),
                   ThemeContextX::textCss(theme.textTheme.titleSmall, c.onSurface), panel));

    // Ranked bars; in the wide layout they scroll by themselves.
    QWidget *barsHost = panel;
    QVBoxLayout *bars = m_resultLayout;
    // The narrow layout already scrolls the whole page, so there the bars go straight into the
    // results layout. In the wide one they get a scroll area that takes the remaining height, and
    // the card and heading stay in place.
    if (m_wide) {
        auto *scroll = translationScrollArea(panel);
        auto *content = new QWidget(scroll);
        bars = new QVBoxLayout(content);
        bars->setContentsMargins(0, 0, 4, 0);
        bars->setSpacing(6);
        scroll->setWidget(content);
        m_resultLayout->addWidget(scroll, 1);
        barsHost = content;
    }
    for (int i = 0; i < state.results.size(); ++i) {
        const DetectedLanguageResult &result = state.results[i];
        // Tested before clamping, because std::clamp would pass NaN through and converting NaN to
        // int below is undefined. An unknown confidence thus gives an empty bar and no figure.
        const bool known = std::isfinite(result.confidence);
        const double clamped = known ? std::clamp(result.confidence, 0.0, 1.0) : 0.0;
        auto *line = new QWidget(barsHost);
        line->setObjectName(MCPDebugKeys::translationDetectBar());
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto *rank = plainLabel(QString::number(i + 1) + QLatin1Char('.'),
                                ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary), line);
        rank->setFixedWidth(28);
        h->addWidget(rank);
        // Created empty because shortening the name needs the label's own font metrics. The
        // tooltip keeps the full name for when it is cut.
        auto *langName = plainLabel(QString(), ThemeContextX::textCss(theme.textTheme.bodyMedium, c.onSurface), line);
        langName->setFixedWidth(120);
        langName->setText(langName->fontMetrics().elidedText(result.name, Qt::ElideRight, 120));
        langName->setToolTip(result.name);
        h->addWidget(langName);
        auto *bar = new QProgressBar(line);
        // A thousand steps give the bar a resolution of a tenth of a percent: 0.8734 becomes 873,
        // as the conversion cuts off the rest.
        bar->setRange(0, 1000);
        bar->setValue(int(clamped * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(10);
        const QColor fill = i == 0 ? c.primary : c.secondary;
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 5px; }"
                                          " QProgressBar::chunk { background: %2; border-radius: 5px; }")
                               .arg(ThemeContextX::cssColor(c.surfaceContainerHighest), ThemeContextX::cssColor(fill)));
        h->addWidget(bar, 1);
        // Uses the clamped value so that figure and bar agree: a confidence of 1.2 fills the bar
        // and reads "100.0%".
        auto *value = plainLabel(known ? languageConfidenceText(clamped) : QString(),
                                 ThemeContextX::textCss(theme.textTheme.bodySmall, c.onSurface), line);
        value->setObjectName(MCPDebugKeys::translationDetectBarValue());
        value->setFixedWidth(50);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(value);
        auto *codeLabel =
            plainLabel(result.code, ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary), line);
        codeLabel->setFixedWidth(40);
        codeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(codeLabel);
        bars->addWidget(line);
    }
    // Takes up the spare height so the rows stay together at the top, in the inner scroll area or
    // in the results layout itself.
    bars->addStretch(1);
}
