/*
 * Builds the language-resources tab: a header row holding the language picker and a tab widget
 * with one page per kind of resource. Two watches drive it. A change of selectedLanguageProvider
 * rebuilds the pages and then the picker, while a change of dictionaryLanguagesProvider redraws
 * just the picker. Picking a language does not touch the pages directly: it writes
 * selectedLanguageProvider, and the watch on that provider does the rest. The asset pages come
 * from the kAssetTabs table, and m_language records what the current pages were built for.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/dictionary_management_tab.h"

#include "core/debug/keys/plugin_manager.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_rule_assets_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_text_assets_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"
#include "features/plugin_manager/ui/pages/settings/analysis/custom_dictionary_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/stopwords_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/synonyms_view.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace pb = tessaramundelion::facade::analysis;
using analysis_view::text;

namespace {

// One table-driven sub-tab. The rule field decides which view class shows it, and the other fields
// are copied into the config handed to that view.
struct AssetTab
{
    // Translation key of the tab title, with label as its UTF-8 fallback text.
    const char *key;
    const char *label;
    AnalysisAssetType type;
    // assetId and fileName are converted with fromLatin1, so they must stay plain ASCII, unlike
    // label and sample, which go through fromUtf8.
    const char *assetId;
    const char *fileName;
    const char *sample; // text assets
    // Set for assets edited as rules, std::nullopt for those edited as text.
    std::optional<AnalysisRuleAssetKind> rule;
};

// Table order is tab order, after the three fixed tabs. The eight rows here plus those three must
// equal kSubTabCount (11). If a row is added without raising that constant, the early return in
// rebuildViews never matches and every call rebuilds all the pages.
const AssetTab kAssetTabs[] = {
    {"plugin_manager.dictionary_tab.entity_dictionary", "实体词典", pb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY,
     "entity-dictionary-default", "entity-dictionary-default.txt",
     "ORG\tOpenAI\topenai\nPERSON\t张三\tperson:zhangsan\n", std::nullopt},
    {"plugin_manager.dictionary_tab.entity_aliases", "实体别名", pb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,
     "entity-aliases-default", "entity-aliases-default.txt", "OpenAI\tOpenAI Inc.\t开放人工智能\nCodex CLI\tCodex\n",
     std::nullopt},
    {"plugin_manager.dictionary_tab.relation_predicates", "关系谓词", pb::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES,
     "relation-predicates-default", "relation-predicates-default.txt",
     "works_for\temployed by\t任职于\ncreated\tbuilt\t创建\n", std::nullopt},
    {"plugin_manager.dictionary_tab.entity_rules", "实体规则", pb::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES,
     "entity-rules-default", "entity-rules-default.pb", "", AnalysisRuleAssetKind::entityPhrase},
    {"plugin_manager.dictionary_tab.relation_rules", "关系规则", pb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES,
     "relation-rules-default", "relation-rules-default.pb", "", AnalysisRuleAssetKind::relationWindow},
    {"plugin_manager.dictionary_tab.dependency_rules", "依存规则", pb::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES,
     "dependency-rules-default", "dependency-rules-default.pb", "", AnalysisRuleAssetKind::dependencyMatch},
    {"plugin_manager.dictionary_tab.kg_schema", "KG Schema", pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, "kg-schema-default",
     "kg-schema-default.txt", "entity\tPERSON\nentity\tORG\nrelation\tworks_for\tPERSON\tORG\n", std::nullopt},
    {"plugin_manager.dictionary_tab.model_profile", "模型配置", pb::ANALYSIS_ASSET_TYPE_MODEL_PROFILE,
     "model-profile-default", "model-profile-default.txt",
     "supports_ner\ttrue\nsupports_parser\ttrue\nsupports_relation_rules\tfalse\n", std::nullopt},
};

} // namespace

// Both watches are set up last, because their callbacks use m_header and m_tabs, which must exist
// by then.
DictionaryManagementTab::DictionaryManagementTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::dictionaryManagementTab());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_header = new QHBoxLayout;
    m_header->setSpacing(8);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("language"), theme.colorScheme.onSurfaceVariant, 20, devicePixelRatioF()));
    m_header->addWidget(icon);
    m_header->addWidget(
        new QLabel(text(m_container, "plugin_manager.dictionary_tab.language", QStringLiteral("语言：")), this));
    m_header->addStretch(1);
    column->addLayout(m_header);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(MCPDebugKeys::dictionaryManagementSubtabs());
    // With scroll buttons on, expansion off and no eliding, the many tabs keep their full titles
    // and scroll when the row is too narrow.
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: %1; }").arg(ThemeContextX::cssColor(theme.colorScheme.primary)));
    column->addWidget(m_tabs, 1);
    // The views go first: rebuildViews stores the new language in m_language, which
    // renderLanguages then uses to select the picker's entry.
    m_watcher.watch(selectedLanguageProvider, [this](const QString &language) {
        rebuildViews(language);
        renderLanguages();
    });
    // The delivered value is ignored because renderLanguages reads the provider itself, which lets
    // both watches share it.
    m_watcher.watch(dictionaryLanguagesProvider,
                    [this](const AsyncValue<QList<SupportedLanguage>> &) { renderLanguages(); });
}

DictionaryManagementTab::~DictionaryManagementTab() = default;

// Builds a fresh widget for the current state (error label, combo box or progress ring) and swaps
// it for the previous one in the header.
void DictionaryManagementTab::renderLanguages()
{
    const AsyncValue<QList<SupportedLanguage>> value = m_container.read(dictionaryLanguagesProvider);
    QWidget *next = nullptr;
    // An error counts only once loading has stopped. During a retry the code falls through to the
    // list if a value is still held, and to the ring if not.
    if (value.hasError() && !value.isLoading()) {
        auto *label =
            new QLabel(text(m_container, "plugin_manager.dictionary_tab.load_failed", QStringLiteral("加载失败")));
        label->setObjectName(MCPDebugKeys::dictionaryLanguageError());
        next = label;
    } else if (const QList<SupportedLanguage> *languages = value.valueOrNull()) {
        auto *combo = new QComboBox;
        combo->setObjectName(MCPDebugKeys::dictionaryLanguageSelect());
        for (const SupportedLanguage &language : *languages)
            combo->addItem(language.displayName, language.code);
        // A code the service does not offer shows no entry.
        combo->setCurrentIndex(combo->findData(m_language));
        // The activated signal fires for a user's choice and not for setCurrentIndex, so showing
        // the current language never writes it back to the provider.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            if (index < 0)
                return;
            const QString code = combo->itemData(index).toString();
            if (!code.isEmpty())
                m_container.notifier(selectedLanguageProvider).set(code);
        });
        next = combo;
    } else {
        auto *ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 20, 2);
        ring->setObjectName(MCPDebugKeys::dictionaryLanguageLoading());
        next = ring;
    }
    // Deletion is deferred because the old widget may be the combo whose activated handler led
    // here through the provider; it has to outlive that call.
    if (m_languageState) {
        m_header->removeWidget(m_languageState);
        m_languageState->hide();
        m_languageState->deleteLater();
    }
    m_languageState = next;
    // Index 2 is the place after the icon (0) and the caption (1), and before the stretch that
    // keeps all three to the left.
    m_header->insertWidget(2, next);
}

// Replaces every page with one for the given language, keeping the same tab position open.
void DictionaryManagementTab::rebuildViews(const QString &language)
{
    // The count check lets the first build through even when the language equals the initial empty
    // m_language, since no tabs exist yet.
    if (language == m_language && m_tabs->count() == kSubTabCount)
        return;
    m_language = language;
    // Read before the loop below, as removing tabs moves the current index. It is -1 while there
    // are no tabs, hence the lower bound of 0.
    const int current = std::max(0, m_tabs->currentIndex());
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        // removeTab takes the page out without deleting it, so the page is released separately.
        m_tabs->removeTab(0);
        page->deleteLater();
    }
    // Pages are created without a parent; addTab gives them one.
    m_tabs->addTab(new CustomDictionaryView(m_container, language),
                   text(m_container, "plugin_manager.dictionary_tab.custom", QStringLiteral("自定义词典")));
    m_tabs->addTab(new StopwordsView(m_container, language),
                   text(m_container, "plugin_manager.dictionary_tab.stopwords", QStringLiteral("停用词")));
    m_tabs->addTab(new SynonymsView(m_container, language),
                   text(m_container, "plugin_manager.dictionary_tab.synonyms", QStringLiteral("同义词")));
    for (const AssetTab &tab : kAssetTabs) {
        const QString label = text(m_container, tab.key, QString::fromUtf8(tab.label));
        // The values are positional and must follow the field order of AnalysisAssetViewConfig.
        AnalysisAssetViewConfig config{language,
                                       tab.type,
                                       label,
                                       QString::fromLatin1(tab.assetId),
                                       QString::fromLatin1(tab.fileName),
                                       QString::fromUtf8(tab.sample)};
        // The two branches yield unrelated pointer types, so one is cast to QWidget * to give the
        // conditional a common type.
        QWidget *view = tab.rule ? static_cast<QWidget *>(new AnalysisRuleAssetsView(m_container, config, *tab.rule))
                                 : new AnalysisTextAssetsView(m_container, config);
        m_tabs->addTab(view, label);
    }
    // The pages are added in the same order each time, so the saved index reopens the same kind of
    // resource.
    m_tabs->setCurrentIndex(current);
}
