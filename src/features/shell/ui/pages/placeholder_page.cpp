/*
 * Shows a page name and, below it, the page's arguments as selectable text. The constructor and
 * setArguments both store the list and then call refresh, which rebuilds the whole label, so the
 * text follows the stored arguments.
 */
#include "features/shell/ui/pages/placeholder_page.h"

#include "core/debug/keys/shell.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

PlaceholderPage::PlaceholderPage(ProviderContainer &container, QString pageName, PageArguments arguments,
                                 QWidget *parent)
    : QWidget(parent)
    , m_pageName(std::move(pageName))
    , m_arguments(std::move(arguments))
{
    Q_UNUSED(container);
    setObjectName(m_pageName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(m_pageName, this);
    title->setObjectName(MCPDebugKeys::placeholderPageName());
    QFont font = title->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title);
    m_argumentsLabel = new QLabel(this);
    m_argumentsLabel->setObjectName(MCPDebugKeys::placeholderPageArguments());
    m_argumentsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_argumentsLabel);
    layout->addStretch();
    // Has to come after m_argumentsLabel is created, since refresh writes to it.
    refresh();
}

PlaceholderPage::~PlaceholderPage() = default;

QString PlaceholderPage::argument(const QString &name) const
{
    // Scans in list order, so the first of several equal keys wins; an absent key gives a null
    // string.
    for (const auto &[key, value] : m_arguments) {
        if (key == name)
            return value;
    }
    return QString();
}

void PlaceholderPage::setArguments(PageArguments arguments)
{
    m_arguments = std::move(arguments);
    refresh();
}

void PlaceholderPage::refresh()
{
    QStringList lines;
    for (const auto &[key, value] : m_arguments)
        lines.append(key + QStringLiteral(" = ") + value);
    // The pairs (id, 7) and (tab, log) become "id = 7" and "tab = log" on two lines; an empty list
    // clears the label.
    m_argumentsLabel->setText(lines.join(QLatin1Char('\n')));
}
