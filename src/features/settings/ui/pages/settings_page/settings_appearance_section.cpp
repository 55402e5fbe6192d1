/*
 * Provides the appearance card of the settings page, with theme family, theme mode, language and
 * two feature switches, and the preview box shown for the AI-core family. The controls are created
 * without texts and filled by the render methods, which read the providers. A user's choice
 * travels the other way: the control's signal writes to a notifier or an action, and the provider
 * watches then redraw the affected part. Language and switch changes are coroutines that check
 * after each await whether the page still exists before they touch it.
 */
#include "core/debug/keys/settings.h"
#include "core/debug/keys/shell.h"
#include "features/settings/ui/pages/settings_page/settings_page.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/services/user_preference_store_provider.h"
#include "core/state/provider_awaiters.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_providers.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/settings/presentation/providers/developer_settings_providers.h"
#include "features/settings/ui/widgets/settings_section_builder.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

// Lays out the mark and its caption, then hides both from assistive technologies so that the
// frame's label speaks for them.
AiCoreThemePreview::AiCoreThemePreview(ProviderContainer &container, const QString &label, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::settingsAiCorePreview());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    AiCoreWidget::Options options;
    options.state = AiCoreState::idle;
    options.size = 44;
    options.brandSource = AiCoreBrandSource::raster;
    options.dataFlow = AiCoreDataFlow::none;
    options.container = &container;
    auto *core = new AiCoreWidget(options, this);
    row->addWidget(core);
    m_name = new QLabel(QStringLiteral("AI Core"), this);
    row->addWidget(m_name, 1);
    // One node for assistive technologies: the box with its label.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    for (QWidget *inner : {static_cast<QWidget *>(core), static_cast<QWidget *>(m_name)}) {
        inner->setAccessibleName(QString());
        // Mouse events pass through the children to the frame, so the box acts as one surface.
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // QLabel reports its visible text when its accessible name is empty, so the empty name set in
    // the loop would still expose "AI Core". A single space counts as a name and prevents that.
    m_name->setAccessibleName(QStringLiteral(" "));
    // Must come after m_name is created, because applyTheme styles that label too.
    applyTheme();
}

AiCoreThemePreview::~AiCoreThemePreview() = default;

// Changes only what assistive technologies read; the visible caption stays "AI Core" in every
// language.
void AiCoreThemePreview::setLabel(const QString &label)
{
    setAccessibleName(label);
}

void AiCoreThemePreview::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Can be entered again from within itself: setStyleSheet sends this widget a change event, which
// arrives in changeEvent and may lead back here. The flag ends such a nested call at once.
void AiCoreThemePreview::applyTheme()
{
    if (m_applyingTheme)
        return;
    // Puts the flag back to false on leaving the function, whichever way it is left.
    const QScopedValueRollback guard(m_applyingTheme, true);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The name in the selector must equal the object name set in the constructor, or the rule
    // matches nothing. The selector also keeps the border and background off the caption, since a
    // QLabel is itself a QFrame.
    setStyleSheet(
        QStringLiteral("QFrame#settings_ai_core_preview { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainer), ThemeContextX::cssColor(scheme.outlineVariant)));
    m_name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
}

// Creates the five entries with empty texts, connects their controls and then registers the
// watches. Titles, dropdown items and switch states are filled in by renderAppearance and the
// narrower render methods.
void SettingsPage::buildAppearanceSection()
{
    m_appearance = new SettingsCardSection(QStringLiteral("palette"), m_list);
    m_appearance->setObjectName(MCPDebugKeys::settingsAppearanceSection());
    QWidget *card = m_appearance->card();

    // The family tile sits in a container of its own so that renderThemeFamily can add the preview
    // beneath it within the same entry, with no divider between them.
    m_familyEntry = new QWidget(card);
    m_familyEntry->setObjectName(MCPDebugKeys::settingsThemeFamilyEntry());
    auto *familyColumn = new QVBoxLayout(m_familyEntry);
    familyColumn->setContentsMargins(0, 0, 0, 0);
    familyColumn->setSpacing(0);
    m_familyTile = SettingsSectionBuilder::buildDropdownSetting(m_familyEntry, {}, {}, {}, {},
                                                                QStringLiteral("settings_theme_family_dropdown"));
    connect(m_familyTile, &SettingsTile::controlChanged, this, [this](const QVariant &value) {
        // An invalid QVariant converts to 0, which the cast would turn into a theme family nobody
        // chose. A valid value is the integer that renderThemeFamily gave the dropdown item.
        if (value.isValid())
            fireAndForget(m_container.notifier(themeFamilyProvider).set(AppThemeFamily(value.toInt())));
    });
    familyColumn->addWidget(m_familyTile);

    m_modeTile =
        SettingsSectionBuilder::buildDropdownSetting(card, {}, {}, {}, {}, MCPDebugKeys::settingsThemeModeDropdown());
    connect(m_modeTile, &SettingsTile::controlChanged, this, [this](const QVariant &value) {
        if (value.isValid())
            fireAndForget(m_container.notifier(themeModeProvider).set(ThemeMode(value.toInt())));
    });
    m_languageTile = SettingsSectionBuilder::buildDropdownSetting(card, {}, {}, {}, {});
    connect(m_languageTile, &SettingsTile::controlChanged, this, [this](const QVariant &value) {
        if (value.isValid())
            fireAndForget(chooseLanguage(value.toInt()));
    });
    m_languageTile->setObjectName(MCPDebugKeys::settingsLanguageTile());
    m_developerTile = SettingsSectionBuilder::buildSwitchSetting(card, {}, {}, false, false);
    connect(m_developerTile, &SettingsTile::controlChanged, this,
            [this](const QVariant &on) { fireAndForget(toggleDeveloperMode(on.toBool())); });
    m_developerTile->setObjectName(MCPDebugKeys::settingsDeveloperModeTile());
    m_experimentalTile = SettingsSectionBuilder::buildSwitchSetting(card, {}, {}, false, false);
    connect(m_experimentalTile, &SettingsTile::controlChanged, this,
            [this](const QVariant &on) { fireAndForget(toggleExperimentalFeatures(on.toBool())); });
    // Here the name goes on the switch inside the tile, whereas the developer entry names the tile
    // itself.
    SettingsSectionBuilder::switchOf(m_experimentalTile)
        ->setObjectName(MCPDebugKeys::settingsExperimentalFeaturesSwitch());
    // The order of this list is the order on screen. Five entries get four dividers, none before
    // the first.
    const QList<QWidget *> entries{m_familyEntry, m_modeTile, m_languageTile, m_developerTile, m_experimentalTile};
    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0)
            m_appearance->addDivider();
        m_appearance->addEntry(entries[i]);
    }

    // Registered last because renderThemeFamily and renderFlagSwitches use their tiles without a
    // null check. Mode and language changes redraw the whole card, the others only their own part.
    m_watcher.watch(themeFamilyProvider, [this](AppThemeFamily) { renderThemeFamily(); });
    m_watcher.watch(themeModeProvider, [this](ThemeMode) { renderAppearance(); });
    m_watcher.watch(languageProvider, [this](Language) { renderAppearance(); });
    m_watcher.watch(developerModeProvider, [this](const AsyncValue<bool> &) { renderFlagSwitches(); });
    m_watcher.watch(experimentalFeaturesProvider, [this](const AsyncValue<bool> &) { renderFlagSwitches(); });
}

// Refreshes the family dropdown and makes the preview match the chosen family. Repeated calls with
// the same family keep the existing preview and only renew its label.
void SettingsPage::renderThemeFamily()
{
    const AppThemeFamily family = m_container.read(themeFamilyProvider);
    SettingsSectionBuilder::updateDropdown(
        m_familyTile,
        {{int(AppThemeFamily::minimal), text(QStringLiteral("settings.theme_family.minimal"))},
         {int(AppThemeFamily::aiCore), text(QStringLiteral("settings.theme_family.ai_core"))}},
        int(family));
    const QString label =
        text(QStringLiteral("settings.appearance.ai_core_preview"), QStringLiteral("AI Core 主题预览，空闲状态"));
    if (family == AppThemeFamily::aiCore && !m_aiCorePreview) {
        auto *holder = new QWidget(m_familyEntry);
        auto *inset = new QVBoxLayout(holder);
        inset->setContentsMargins(16, 0, 16, 12);
        auto *preview = new AiCoreThemePreview(m_container, label, holder);
        inset->addWidget(preview);
        // The member points to the padded holder, not to the preview inside it, so that removing
        // it takes the margins away as well. This is why the label update below has to search for
        // the preview.
        m_aiCorePreview = holder;
        m_familyEntry->layout()->addWidget(holder);
    } else if (family != AppThemeFamily::aiCore && m_aiCorePreview) {
        m_aiCorePreview->hide();
        m_aiCorePreview->setParent(nullptr);
        m_aiCorePreview->deleteLater();
        // Cleared at once although the deletion is deferred; otherwise a quick return to the
        // AI-core family would find a pointer set and create no new preview.
        m_aiCorePreview = nullptr;
    }
    if (m_aiCorePreview) {
        // A preview that was already there still carries the label of the earlier language, so it
        // is set again on each render.
        if (auto *preview = m_aiCorePreview->findChild<AiCoreThemePreview *>())
            preview->setLabel(label);
    }
}

// Sets all texts and current values of the card again, including the dropdown items, whose labels
// depend on the language. The tiles themselves are kept.
void SettingsPage::renderAppearance()
{
    if (!m_appearance)
        return;
    m_appearance->setTitle(text(QStringLiteral("settings.appearance.title")));
    m_familyTile->setTitle(text(QStringLiteral("settings.appearance.theme_family")));
    m_familyTile->setSubtitle(text(QStringLiteral("settings.appearance.theme_family.desc")));
    renderThemeFamily();
    m_modeTile->setTitle(text(QStringLiteral("settings.appearance.theme")));
    m_modeTile->setSubtitle(text(QStringLiteral("settings.appearance.theme.desc")));
    SettingsSectionBuilder::updateDropdown(m_modeTile,
                                           {{int(ThemeMode::system), text(QStringLiteral("settings.theme.system"))},
                                            {int(ThemeMode::light), text(QStringLiteral("settings.theme.light"))},
                                            {int(ThemeMode::dark), text(QStringLiteral("settings.theme.dark"))}},
                                           int(m_container.read(themeModeProvider)));
    m_languageTile->setTitle(text(QStringLiteral("settings.appearance.language")));
    m_languageTile->setSubtitle(text(QStringLiteral("settings.appearance.language.desc")));
    SettingsDropdownItems languages;
    // Each item pairs the language's integer value with its translated name. The same integer
    // comes back through the tile's signal and is cast to Language again in chooseLanguage.
    for (Language language : AppLanguage::supported())
        languages.append({int(language), text(AppLanguage::settingsKey(language))});
    SettingsSectionBuilder::updateDropdown(m_languageTile, languages, int(m_container.read(languageProvider)));
    m_developerTile->setTitle(text(QStringLiteral("settings.developer.mode")));
    m_developerTile->setSubtitle(text(QStringLiteral("settings.developer.mode.desc")));
    m_experimentalTile->setTitle(text(QStringLiteral("settings.experimental.title")));
    m_experimentalTile->setSubtitle(text(QStringLiteral("settings.experimental.desc")));
    renderFlagSwitches();
}

// Brings both switches in line with their providers. It also runs after each toggle, so a switch
// the user has moved ends up showing the provider's value.
void SettingsPage::renderFlagSwitches()
{
    const AsyncValue<bool> developer = m_container.read(developerModeProvider);
    const AsyncValue<bool> experimental = m_container.read(experimentalFeaturesProvider);
    // On requires no error, a present value and that value being true. Loading is not tested here:
    // a flag that reloads while holding true is drawn on but disabled, and a settled error is
    // drawn off but enabled.
    const auto shownOn = [](const AsyncValue<bool> &flag) {
        return !flag.hasError() && flag.valueOrNull() && *flag.valueOrNull();
    };
    SettingsSectionBuilder::updateSwitch(m_developerTile, shownOn(developer), !developer.isLoading());
    SettingsSectionBuilder::updateSwitch(m_experimentalTile, shownOn(experimental), !experimental.isLoading());
}

// Switches the language, waits for its texts and then reports whether the choice was also stored.
QCoro::Task<> SettingsPage::chooseLanguage(int language)
{
    QPointer<SettingsPage> self(this);
    ProviderContainer &container = m_container;
    QCoro::Task<bool> set = container.notifier(languageProvider).set(Language(language));
    const bool stored = co_await set;
    if (!self)
        co_return;
    // Announced in the new language once its tables are in.
    SettledValue<I18nService> tables(container, i18nProvider);
    // Without this wait, the text() calls below could still answer in the previous language.
    co_await std::move(tables);
    // The page is checked a second time because it can also be destroyed during this second wait.
    if (!self)
        co_return;
    UserPreferenceStore *agentSettings = container.read(userPreferenceStoreProvider);
    // True only when a store exists and reports itself unavailable. A null store does not count,
    // so a failed save then ends in the warning.
    const bool noService = agentSettings && !agentSettings->available();
    if (!stored && noService)
        Log::i(QStringLiteral("语言已切换，但未能同步到本地处理服务"));
    // Stored gives success. Not stored with the service unavailable also gives success, with the
    // log line above as the only trace. Not stored in any other case gives the warning.
    if (stored || noService)
        container.notifier(appFeedbackProvider).success(text(QStringLiteral("settings.language.changed")));
    else
        container.notifier(appFeedbackProvider).warning(text(QStringLiteral("settings.language.changed_local_only")));
}

// Hands the new value to the settings actions and, if it was not stored, tells the user so.
QCoro::Task<> SettingsPage::toggleDeveloperMode(bool enabled)
{
    QPointer<SettingsPage> self(this);
    ProviderContainer &container = m_container;
    // The coroutine keeps its own shared_ptr, so the actions object stays alive across the await
    // even if the provider lets go of it.
    const std::shared_ptr<DeveloperSettingsActions> actions = container.read(developerSettingsActionsProvider);
    QCoro::Task<bool> set = actions->setDeveloperMode(enabled);
    const bool stored = co_await set;
    // Runs whether or not the value was stored, because the switch has to show the provider's
    // state in both cases.
    if (self)
        renderFlagSwitches();
    if (self && !stored)
        ScaffoldMessengerX::showInfo(container, text(QStringLiteral("settings.developer.mode.local_only")));
}

// Follows the same steps as toggleDeveloperMode, but a value that was not stored is reported as a
// warning through the feedback notifier.
QCoro::Task<> SettingsPage::toggleExperimentalFeatures(bool enabled)
{
    QPointer<SettingsPage> self(this);
    ProviderContainer &container = m_container;
    const std::shared_ptr<DeveloperSettingsActions> actions = container.read(developerSettingsActionsProvider);
    QCoro::Task<bool> set = actions->setExperimentalFeatures(enabled);
    const bool stored = co_await set;
    if (self)
        renderFlagSwitches();
    if (self && !stored)
        container.notifier(appFeedbackProvider).warning(text(QStringLiteral("settings.experimental.save_failed")));
}
