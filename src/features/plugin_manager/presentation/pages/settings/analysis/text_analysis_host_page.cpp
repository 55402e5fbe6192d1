/*
 * Builds the page's single tab and listens to analysisOperationProvider for as long as the page
 * lives, showing outcomes through ScaffoldMessengerX.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/text_analysis_host_page.h"

#include "core/feedback/scaffold_messenger_x.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/analysis_view_support.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_operation_notifier.h"

#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

// Defined here so that the header needs no Subscription type.
struct TextAnalysisHostPage::Listener
{
    Subscription subscription;
};

TextAnalysisHostPage::TextAnalysisHostPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_listener(std::make_unique<Listener>())
{
    setObjectName(QStringLiteral("text_analysis_page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("text-analysis-tabs"));
    m_tabs->addTab(new DictionaryManagementTab(container),
        analysis_view::text(container, "text_analysis.resources", QStringLiteral("语言资源")));
    column->addWidget(m_tabs);
    // The callback holds this bare pointer, so the container must outlive the subscription.
    ProviderContainer *c = &container;
    m_listener->subscription = container.listen(analysisOperationProvider,
        [c](const DictionaryOperationState *, const DictionaryOperationState &next) {
            // States with neither text, such as the one left after clearing, end here, which keeps
            // clearMessage from being called again and again.
            if (!next.message && !next.error)
                return;
            // Message and error are tested separately, so a state carrying both shows two notices.
            if (next.message)
                ScaffoldMessengerX::showSuccess(*c, *next.message);
            if (next.error)
                ScaffoldMessengerX::showError(*c, *next.error);
            c->notifier(analysisOperationProvider).clearMessage();
        });
}

// Defaulted here, where Listener is complete, because unique_ptr cannot delete an incomplete type.
TextAnalysisHostPage::~TextAnalysisHostPage() = default;
