/*
 * Shows a centred error message in place of a page: an icon, a title and a wrapped explanation.
 * The constructor does all the work, first building the labels and then attaching two watches, one
 * that redraws the icon in the theme's error colour and one that fills in both texts.
 */
#include "features/shell/ui/widgets/page_error_panel.h"

#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/icons/app_icons.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/widgets/shell_text.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

PageErrorPanel::PageErrorPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::pageErrorPanel());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // Paired with the stretch at the end, this keeps the block in the vertical middle at any
    // height.
    layout->addStretch();
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    layout->addSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::pageErrorTitle());
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_message = new QLabel(this);
    m_message->setObjectName(MCPDebugKeys::pageErrorMessage());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addStretch();

    // Attached once the labels exist, since both callbacks write to them.
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), theme.colorScheme.error, 48));
    });
    // The texts are taken straight from the tables passed in, so the panel keeps no copy of them.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_title->setText(shellText(tables, QStringLiteral("error.unexpected.title")));
        m_message->setText(shellText(tables, QStringLiteral("error.unexpected.restart")));
    });
}

PageErrorPanel::~PageErrorPanel() = default;
