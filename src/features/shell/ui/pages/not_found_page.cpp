/*
 * Builds a centred column with an icon, a title, the requested location and a button back home.
 * The constructor creates all the widgets but leaves the location label blank until setLocation
 * fills it. The page does not navigate by itself: a button click is passed on as
 * backHomeRequested, for a connected receiver to act on.
 */
#include "features/shell/ui/pages/not_found_page.h"

#include "core/debug/keys/shell.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

NotFoundPage::NotFoundPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::notFoundPage());
    auto *layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the column
    // vertically centred.
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), QColor(Qt::red), 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Page not found"), this);
    title->setObjectName(MCPDebugKeys::notFoundTitle());
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPixelSize(24);
    title->setFont(font);
    layout->addWidget(title);
    m_location = new QLabel(this);
    m_location->setObjectName(MCPDebugKeys::notFoundLocation());
    m_location->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_location);
    auto *back = new QPushButton(QStringLiteral("Back to Home"), this);
    back->setObjectName(MCPDebugKeys::notFoundBackHome());
    connect(back, &QPushButton::clicked, this, &NotFoundPage::backHomeRequested);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
}

NotFoundPage::~NotFoundPage() = default;

void NotFoundPage::setLocation(const QString &location)
{
    m_location->setText(location);
}
