/*
 * Builds the controls that choose what a translation runs with: the language pair, the engine and,
 * for the LLM engine, the provider. A user's pick goes to a notifier in the container, and the
 * changed state comes back through a watcher that refills the controls. LanguagePairSelector reads
 * and writes the state of the tab it is bound to, so one pair of dropdowns serves three tabs.
 * TranslationModeSelector creates and deletes the provider picker as the mode changes. Showing a
 * state does not store it, since the dropdowns write only on QComboBox::activated, which Qt sends
 * for user picks and not for index changes made in code.
 */
#include "features/translation/ui/widgets/translation_selectors.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/translation.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/translation/presentation/providers/file_translation_notifier.h"
#include "features/translation/presentation/providers/subtitle_translation_notifier.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

QString smallTextCss(const QWidget *widget, const QColor &color)
{
    return ThemeContextX::textCss(ThemeContextX::of(widget).textTheme.bodySmall, color);
}

// The provider choice of the LLM mode, by the state of the provider list.
class LlmProviderPicker final : public QWidget
{
public:
    explicit LlmProviderPicker(ProviderContainer &container, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_watcher(container, this)
    {
        setObjectName(MCPDebugKeys::translationLlmProviderPicker());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const ThemeData &theme = ThemeContextX::of(this);
        // All five children are made once and stay in the row; refresh() only switches their
        // visibility, so exactly one of four faces shows: ring, error icon, empty text, or label
        // with combo box.
        m_loading = new ProgressRing(theme.colorScheme.primary, 16, 2, this);
        m_loading->setObjectName(MCPDebugKeys::translationLlmProviderLoading());
        row->addWidget(m_loading);
        m_error = new QLabel(this);
        m_error->setObjectName(MCPDebugKeys::translationLlmProviderError());
        m_error->setPixmap(AppIcons::pixmap(QStringLiteral("error"), theme.colorScheme.error, 18));
        row->addWidget(m_error);
        m_empty = new QLabel(this);
        m_empty->setObjectName(MCPDebugKeys::translationLlmProviderEmpty());
        m_empty->setStyleSheet(smallTextCss(this, theme.colorScheme.error));
        row->addWidget(m_empty);
        m_label = new QLabel(QStringLiteral("LLM Provider"), this);
        m_label->setStyleSheet(smallTextCss(this, ThemeContextX::semantic(this).textSecondary));
        row->addWidget(m_label);
        m_combo = new QComboBox(this);
        m_combo->setObjectName(MCPDebugKeys::translationLlmProvider());
        m_combo->setMinimumWidth(150);
        m_combo->setMaximumWidth(220);
        // The size hint ignores the item texts under this policy, so a long provider name does not
        // stretch the row; the limits of 150 and 220 bound the width.
        m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row->addWidget(m_combo);
        // activated also fires when the user picks the entry already shown. That matters here: the
        // first provider may be displayed without being stored, and picking it again is what
        // stores it.
        connect(m_combo, &QComboBox::activated, this, [this](int index) {
            // The id is copied out before the config is set, because that change leads to
            // refresh(), which clears the items.
            const QString id = m_combo->itemData(index).toString();
            m_container.notifier(llmTranslationConfigProvider).set(LLMTranslationConfig{id});
        });
        // The watches come last, since their callbacks touch the children made above. All three
        // ignore the value they get and let refresh() read the current state, so it makes no
        // difference which of them fires first.
        m_watcher.watch(llmProviderListProvider, [this](const AsyncValue<QList<ProviderDetail>> &) { refresh(); });
        m_watcher.watch(llmTranslationConfigProvider,
                        [this](const std::optional<LLMTranslationConfig> &) { refresh(); });
        m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
    }

private:
    // Sorts the provider list into loading, failed, empty or filled, in that order of precedence,
    // then rebuilds the combo box from scratch. A load in progress wins over an error, so a retry
    // shows the ring and not the old failure.
    void refresh()
    {
        const AsyncValue<QList<ProviderDetail>> value = m_container.read(llmProviderListProvider);
        const bool loading = value.isLoading();
        const bool failed = !loading && value.hasError();
        // The value is taken only when the load is over and has no error; otherwise an empty list
        // stands in, which also hides the label and combo box below.
        const QList<ProviderDetail> providers = !loading && !failed ? value.value() : QList<ProviderDetail>();
        m_loading->setVisible(loading);
        m_error->setVisible(failed);
        if (failed)
            m_error->setToolTip(translationText(m_container, "translation.error_load_provider",
                                                "加载 Provider 失败: {error}",
                                                {{QStringLiteral("error"), publicErrorMessage(value.error())}}));
        const bool empty = !loading && !failed && providers.isEmpty();
        m_empty->setVisible(empty);
        m_empty->setText(translationText(m_container, "translation.no_llm_provider", "无可用 LLM Provider"));
        const bool listed = !providers.isEmpty();
        m_label->setVisible(listed);
        m_combo->setVisible(listed);
        const std::optional<LLMTranslationConfig> config = m_container.read(llmTranslationConfigProvider);
        // Clearing and adding items moves the current index along the way. The blocker lasts to
        // the end of the method, so no listener sees those passing values.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        // Stays 0 when no config is stored or its provider has left the list. With providers a, b,
        // c and b stored, the count is 2 when b has been added, which gives index 1.
        int selected = 0;
        for (const ProviderDetail &provider : providers) {
            // The text falls back to the id for a provider without a name; the item data is the id
            // either way, and it is what gets stored and compared.
            m_combo->addItem(provider.name.isEmpty() ? provider.id : provider.displayLabel(), provider.id);
            if (config && provider.id == config->providerId)
                selected = m_combo->count() - 1;
        }
        // The first provider is only shown: the stored choice stays as it is.
        if (listed)
            m_combo->setCurrentIndex(selected);
    }

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    ProgressRing *m_loading = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
};

} // namespace

TranslationLanguageDropdown::TranslationLanguageDropdown(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_label = new QLabel(label, this);
    m_label->setStyleSheet(smallTextCss(this, ThemeContextX::semantic(this).textSecondary));
    column->addWidget(m_label);
    m_combo = new QComboBox(this);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width hint comes from eight characters and not from the longest language name, so
    // refilling the list does not shift the layout.
    m_combo->setMinimumContentsLength(8);
    m_combo->setAccessibleName(label);
    column->addWidget(m_combo);
    // Passes on the code held as item data, not the visible name. The m_filling check keeps a
    // refill by setLanguages() from being taken for a choice.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (!m_filling)
            Q_EMIT languageChosen(m_combo->itemData(index).toString());
    });
}

TranslationLanguageDropdown::~TranslationLanguageDropdown() = default;

// Replaces all entries and selects the one whose code equals current. For auto, zh, en and current
// "en" the index is 2; for an unlisted code it is 0. If a code occurs twice, the later entry is
// selected.
void TranslationLanguageDropdown::setLanguages(const QList<LanguageInfo> &languages, const QString &current)
{
    m_filling = true;
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    int selected = 0;
    for (const LanguageInfo &language : languages) {
        m_combo->addItem(language.name, language.code);
        if (language.code == current)
            selected = m_combo->count() - 1;
    }
    // An empty list has no entry 0 to show, so the index is set to -1, Qt's value for no
    // selection.
    m_combo->setCurrentIndex(languages.isEmpty() ? -1 : selected);
    m_filling = false;
}

LanguagePairSelector::LanguagePairSelector(ProviderContainer &container, int tabIndex, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_tabIndex(tabIndex)
{
    setObjectName(MCPDebugKeys::translationLanguagePair());
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_source = new TranslationLanguageDropdown(QStringLiteral("源语言"), this);
    m_source->comboBox()->setObjectName(MCPDebugKeys::translationSourceLanguage());
    m_target = new TranslationLanguageDropdown(QStringLiteral("目标语言"), this);
    m_target->comboBox()->setObjectName(MCPDebugKeys::translationTargetLanguage());
    m_swap = new QToolButton(this);
    m_swap->setObjectName(MCPDebugKeys::translationSwapLanguages());
    m_swap->setIconSize(QSize(20, 20));
    // The fixed 40 by 40 size belongs with the 20px corner radius in arrange(): half the side
    // makes the button a circle.
    m_swap->setFixedSize(40, 40);
    m_layout->addWidget(m_source, 1);
    m_layout->addWidget(m_swap, 0, Qt::AlignBottom | Qt::AlignHCenter);
    m_layout->addWidget(m_target, 1);
    connect(m_source, &TranslationLanguageDropdown::languageChosen, this, &LanguagePairSelector::setSource);
    connect(m_target, &TranslationLanguageDropdown::languageChosen, this, &LanguagePairSelector::setTarget);
    // Applies the same tab test as refresh(), so a click reaches swapLanguages() only when neither
    // the file nor the subtitle tab is bound.
    connect(m_swap, &QToolButton::clicked, this, [this] {
        if (m_tabIndex != 1 && m_tabIndex != 2)
            m_container.notifier(textTranslationProvider).swapLanguages();
    });
    // Must stay last: the watch callbacks run refresh(), which uses both dropdowns, the swap
    // button and the layout.
    bind();
}

LanguagePairSelector::~LanguagePairSelector() = default;

QList<LanguageInfo> LanguagePairSelector::sourceLanguagesFrom(const QList<LanguageInfo> &supported)
{
    return supported.isEmpty() ? builtInTranslationLanguages() : supported;
}

// Drops "auto", since a target has to be a definite language. A list of auto and en gives en; a
// list holding nothing but auto would leave no target, so the built-in languages are used instead,
// filtered the same way.
QList<LanguageInfo> LanguagePairSelector::targetLanguagesFrom(const QList<LanguageInfo> &languages)
{
    const auto withoutAuto = [](const QList<LanguageInfo> &list) {
        QList<LanguageInfo> targets;
        for (const LanguageInfo &language : list) {
            if (language.code != QLatin1String("auto"))
                targets.append(language);
        }
        return targets;
    };
    const QList<LanguageInfo> targets = withoutAuto(languages);
    return targets.isEmpty() ? withoutAuto(builtInTranslationLanguages()) : targets;
}

// Rebinds only on a real change, which spares dropping and setting up the watches again. The
// dropdowns are not refilled here; that happens in the callbacks of the new watches.
void LanguagePairSelector::setTabIndex(int tabIndex)
{
    if (tabIndex == m_tabIndex)
        return;
    m_tabIndex = tabIndex;
    bind();
}

// Ties the selector to the state of the current tab. The language list is the same for every tab,
// but it is watched again too, because clear() drops all watches at once.
void LanguagePairSelector::bind()
{
    // Without this the former tab's watch would go on writing m_pair, and the dropdowns would show
    // whichever tab changed last.
    m_watcher.clear();
    m_watcher.watch(supportedLanguagesProvider, [this](const AsyncValue<QList<LanguageInfo>> &value) {
        // A value that comes with an error counts as missing. In that case, and before there is a
        // value, the null pointer leads to an empty list and so to the built-in languages.
        const QList<LanguageInfo> *data = value.hasValue() && !value.hasError() ? &value.value() : nullptr;
        m_languages = sourceLanguagesFrom(data ? *data : QList<LanguageInfo>());
        refresh();
    });
    // Only the pair: other changes of the tab's state leave the bar alone.
    const auto onPair = [this](const QStringList &pair) {
        m_pair = pair;
        refresh();
    };
    if (m_tabIndex == 1)
        m_watcher.watch(fileTranslationProvider.select([](const FileTranslationState &s) {
            return QStringList{s.sourceLanguage, s.targetLanguage};
        }),
                        onPair);
    else if (m_tabIndex == 2)
        m_watcher.watch(subtitleTranslationProvider.select([](const SubtitleTranslationState &s) {
            return QStringList{s.sourceLanguage, s.targetLanguage};
        }),
                        onPair);
    else
        m_watcher.watch(textTranslationProvider.select([](const TextTranslationState &s) {
            return QStringList{s.sourceLanguage, s.targetLanguage};
        }),
                        onPair);
}

// Pushes the cached languages and pair into the controls. It works from m_languages and m_pair
// alone, so either watch can call it without knowing what the other last delivered.
void LanguagePairSelector::refresh()
{
    m_source->setLanguages(m_languages, m_pair.value(0));
    m_target->setLanguages(targetLanguagesFrom(m_languages), m_pair.value(1));
    const bool canSwap = m_tabIndex != 1 && m_tabIndex != 2;
    // Has to come before arrange(), which picks the icon and background colours by asking the
    // button whether it is enabled.
    m_swap->setEnabled(canSwap);
    m_swap->setToolTip(canSwap ? QStringLiteral("交换语言") : QStringLiteral("无法交换（源语言为自动检测）"));
    arrange();
}

// Applies everything that depends on width, theme or the enabled state, and can be run again at
// any time. The compact form stacks source, button and target and turns the swap icon upright to
// match.
void LanguagePairSelector::arrange()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_swap->setIcon(AppIcons::icon(
        m_compact ? QStringLiteral("swap_vert") : QStringLiteral("swap_horiz"),
        m_swap->isEnabled() ? theme.colorScheme.onPrimary : ThemeContextX::semantic(this).textTertiary, 20));
    m_swap->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                       // A ring of the fill's colour would melt into it: the fill draws
                       // back from the ring, so the surface shows between them.
                       "QToolButton:focus { border: 2px solid %2; padding: 2px; background-clip: content; }")
            .arg(ThemeContextX::cssColor(m_swap->isEnabled() ? theme.colorScheme.primary
                                                             : ThemeContextX::semantic(this).surfaceMuted),
                 ThemeContextX::cssColor(theme.colorScheme.primary)));
    m_layout->setDirection(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void LanguagePairSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Judged by the selector's own width, not the window's. Icon, style sheet and direction are
    // redone only when the compact state flips, not at every step of a resize.
    const bool compact = AppLayoutConstraints::isCompact(width());
    if (compact != m_compact) {
        m_compact = compact;
        arrange();
    }
}

void LanguagePairSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        arrange();
}

// Writes to the notifier of the bound tab, with any index other than 1 or 2 meaning text. m_pair
// is left alone here; it follows when the watched state reports the new pair.
void LanguagePairSelector::setSource(const QString &code)
{
    if (m_tabIndex == 1)
        m_container.notifier(fileTranslationProvider).setSourceLanguage(code);
    else if (m_tabIndex == 2)
        m_container.notifier(subtitleTranslationProvider).setSourceLanguage(code);
    else
        m_container.notifier(textTranslationProvider).setSourceLanguage(code);
}

void LanguagePairSelector::setTarget(const QString &code)
{
    if (m_tabIndex == 1)
        m_container.notifier(fileTranslationProvider).setTargetLanguage(code);
    else if (m_tabIndex == 2)
        m_container.notifier(subtitleTranslationProvider).setTargetLanguage(code);
    else
        m_container.notifier(textTranslationProvider).setTargetLanguage(code);
}

TranslationModeSelector::TranslationModeSelector(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationModeSelector());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    m_segments = new SegmentedButton(this);
    m_segments->setObjectName(MCPDebugKeys::translationMode());
    // The segments start without labels; applyTexts() fills them in by these keys, so the keys
    // here, there and in the two mode mappings have to agree.
    m_segments->addSegment(QStringLiteral("plugin"), QString(), QStringLiteral("translation_mode_plugin"));
    m_segments->addSegment(QStringLiteral("llm"), QString(), QStringLiteral("translation_mode_llm"));
    row->addWidget(m_segments);
    connect(m_segments, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        // Any key other than "llm" selects the plug-in mode.
        m_container.notifier(translationModeProvider)
            .set(value == QLatin1String("llm") ? TranslationMode::llm : TranslationMode::plugin);
    });
    // Capturing the bare row pointer works because the layout belongs to this widget, and
    // m_watcher, being a member, is destroyed before the QWidget base deletes its layout and
    // children.
    m_watcher.watch(translationModeProvider, [this, row](TranslationMode mode) {
        m_segments->setSelected(mode == TranslationMode::llm ? QStringLiteral("llm") : QStringLiteral("plugin"));
        // The provider list is asked for only while the LLM mode is on.
        if (mode == TranslationMode::llm && !m_picker) {
            m_picker = new LlmProviderPicker(m_container, this);
            // Appended behind the segments; the stretch at the front of the row keeps both at the
            // right edge.
            row->addWidget(m_picker);
        } else if (mode != TranslationMode::llm && m_picker) {
            // Deleting the picker also takes it out of the row and ends its watcher. The pointer
            // is reset so that the next switch to LLM builds a new one and providerPicker()
            // returns null meanwhile.
            delete m_picker;
            m_picker = nullptr;
        }
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
}

TranslationModeSelector::~TranslationModeSelector() = default;

// Sets labels and icons together, as it serves both a language change and a theme change: the
// labels depend on the first, the icon colour on the second.
void TranslationModeSelector::applyTexts()
{
    const QColor color = ThemeContextX::of(this).colorScheme.primary;
    m_segments->setSegmentLabel(QStringLiteral("plugin"),
                                translationText(m_container, "translation.mode_plugin", "翻译插件"));
    m_segments->setSegmentIcon(QStringLiteral("plugin"), AppIcons::icon(QStringLiteral("speed"), color, 16));
    m_segments->setSegmentLabel(QStringLiteral("llm"),
                                translationText(m_container, "translation.mode_llm", "LLM 翻译"));
    m_segments->setSegmentIcon(QStringLiteral("llm"), AppIcons::icon(QStringLiteral("psychology"), color, 16));
}

void TranslationModeSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTexts();
}
