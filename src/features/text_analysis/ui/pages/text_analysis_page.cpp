/*
 * Builds the text analysis page: a header with badge and title above tabs for language resources,
 * the classifier and asset sync. The constructor adds the tabs in a fixed order, since
 * TextAnalysisInitialTab values serve as tab indexes, then listens to the dictionary operation
 * state and shows its messages and errors. Colours come from applyTheme, which runs once at the
 * end of construction and again on each theme change. An open page can be sent to a review through
 * showClassifier without being rebuilt.
 */
#include "features/text_analysis/ui/pages/text_analysis_page.h"

#include "core/debug/keys/text_analysis.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/dictionary_management_tab.h"
#include "features/text_analysis/ui/widgets/lan_analysis_asset_sync_tab.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

// Defined here so that the header needs only a forward declaration; it keeps the subscription for
// as long as the page exists.
struct TextAnalysisPage::Listener
{
    Subscription subscription;
};

TextAnalysisPage::TextAnalysisPage(ProviderContainer &container, TextAnalysisInitialTab initialTab,
                                   std::optional<QString> reviewId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_listener(std::make_unique<Listener>())
{
    setObjectName(MCPDebugKeys::textAnalysisPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto *badge = new QLabel(this);
    badge->setObjectName(MCPDebugKeys::textAnalysisBadge());
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    m_badge = badge;
    bar->addWidget(badge);
    auto *title =
        new QLabel(i18n::tr(&container, QStringLiteral("text_analysis.title"), QStringLiteral("文本分析")), this);
    title->setObjectName(MCPDebugKeys::textAnalysisTitle());
    m_title = title;
    bar->addWidget(title, 1);
    column->addLayout(bar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(MCPDebugKeys::textAnalysisTabs());
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    const QColor iconColor = ThemeContextX::semantic(this).textSecondary;
    m_tabs->addTab(new DictionaryManagementTab(container), AppIcons::icon(QStringLiteral("book"), iconColor, 18),
                   i18n::tr(&container, QStringLiteral("text_analysis.resources"), QStringLiteral("语言资源")));
    m_classifier = new ClassifierManagementPage(container, std::move(reviewId));
    m_tabs->addTab(m_classifier, AppIcons::icon(QStringLiteral("category"), iconColor, 18),
                   i18n::tr(&container, QStringLiteral("text_analysis.classifier"), QStringLiteral("分类器")));
    m_sync = new LanAnalysisAssetSyncTab(container);
    const int sync =
        m_tabs->addTab(m_sync, AppIcons::icon(QStringLiteral("sync_alt"), iconColor, 18),
                       i18n::tr(&container, QStringLiteral("text_analysis.sync"), QStringLiteral("资产同步")));
    // The key travels with the tab as its data, so the sync tab can be recognised without relying
    // on its index.
    m_tabs->tabBar()->setTabData(sync, QString::fromLatin1(kSyncTabKey));
    // The enum's number is used as the index, so all tabs must be in place before this line and in
    // the enum's order.
    m_tabs->setCurrentIndex(static_cast<int>(initialTab));
    column->addWidget(m_tabs, 1);

    // The callback may run once the page is gone; the QPointer then reads as null and the snack
    // bar is skipped. The container is held as a plain pointer and must outlive the subscription.
    QPointer<TextAnalysisPage> self(this);
    ProviderContainer *c = &container;
    m_listener->subscription = container.listen(
        analysisOperationProvider, [self, c](const DictionaryOperationState *, const DictionaryOperationState &next) {
            if (next.message) {
                if (self)
                    ScaffoldMessengerX::showSuccess(*c, *next.message);
                // Cleared whether or not the page was there to show it, so an old message does not
                // wait in the shared state for a later page.
                c->notifier(analysisOperationProvider).clearMessage();
            }
            if (next.error) {
                if (self)
                    ScaffoldMessengerX::showError(*c, *next.error);
                c->notifier(analysisOperationProvider).clearMessage();
            }
        });
    // Has to come last, as it styles the badge and the title and sets the icons of all three tabs.
    applyTheme();
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Listener type.
TextAnalysisPage::~TextAnalysisPage() = default;

// The review id is set before the tab comes to the front, so the classifier page already has it
// when shown. An empty id is passed on as well and replaces the earlier one.
void TextAnalysisPage::showClassifier(std::optional<QString> reviewId)
{
    m_classifier->setReviewId(std::move(reviewId));
    m_tabs->setCurrentIndex(static_cast<int>(TextAnalysisInitialTab::classifier));
}

void TextAnalysisPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void TextAnalysisPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // The member holds a more general pointer type, and the cast is unchecked: m_badge must stay a
    // QLabel, as must m_title below.
    auto *badge = static_cast<QLabel *>(m_badge);
    // Drawn for the current device pixel ratio. At 20 pixels, centred in the 32 pixel badge, the
    // icon has 6 pixels free on each side.
    badge->setPixmap(
        AppIcons::pixmap(QStringLiteral("psychology"), theme.colorScheme.primary, 20, devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                             .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer)));
    static_cast<QLabel *>(m_title)->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.titleLarge, ThemeContextX::semantic(this).textPrimary));
    const QColor iconColor = ThemeContextX::semantic(this).textSecondary;
    // Position in this list is the tab index, and the names repeat those given in the constructor.
    // A tab added or moved there needs the same change here, or a theme change would give it the
    // wrong icon or leave the old colour.
    const QStringList icons{QStringLiteral("book"), QStringLiteral("category"), QStringLiteral("sync_alt")};
    for (int i = 0; i < icons.size(); ++i)
        m_tabs->setTabIcon(i, AppIcons::icon(icons.at(i), iconColor, 18));
}
