/*
 * Builds the environment screen as a tab widget filling the whole page. A local table pairs an
 * icon, a translation key with its fallback label, and a factory function for each section, and
 * one loop turns the rows into tabs, so the table's order is the tab order. All section pages are
 * created here in the constructor, not when their tab is first opened.
 */
#include "features/environment/ui/pages/environment_page.h"

#include "core/debug/keys/environment.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/environment/ui/gpu/gpu_environment_cards.h"
#include "features/environment/ui/pages/hardware_section_pages.h"
#include "features/environment/ui/software/software_section.h"
#include "features/environment/ui/widgets/environment_section_view.h"

#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

EnvironmentPage::EnvironmentPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::environmentPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(MCPDebugKeys::environmentTabs());
    m_tabs->setDocumentMode(true);
    m_tabs->setIconSize(QSize(18, 18));
    const QColor iconColor = ThemeContextX::of().colorScheme.onSurfaceVariant;
    struct Tab
    {
        const char *icon;
        const char *key;
        const char *label;
        // Every factory in the table must have this signature. Default arguments are not part of a
        // function pointer's type, so the loop has to pass the parent explicitly.
        QWidget *(*create)(ProviderContainer &, QWidget *);
    };
    const Tab tabs[] = {
        {"computer", "environment.tab_system", "系统", createOsEnvPage},
        {"memory", "environment.tab_cpu", "CPU", createCpuEnvPage},
        {"developer_board", "environment.tab_memory", "内存", createMemoryEnvPage},
        {"storage", "environment.tab_disk", "磁盘", createDiskEnvPage},
        {"monitor", "environment.tab_gpu", "GPU", createGpuEnvPage},
        {"view_in_ar", "environment.tab_software", "软件", createSoftwareEnvPage},
    };
    for (const Tab &tab : tabs) {
        m_tabs->addTab(tab.create(container, m_tabs), AppIcons::icon(QString::fromLatin1(tab.icon), iconColor, 18),
                       EnvironmentSectionView::text(container, tab.key, tab.label));
    }
    // Index 0 is the first table row, the system section.
    m_tabs->setCurrentIndex(0);
    column->addWidget(m_tabs);
}

EnvironmentPage::~EnvironmentPage() = default;
