/*
 * Wraps the lite home in a page of its own: the zero-margin layout lets the child fill it, and Qt
 * parentage deletes the child with the page.
 */
#include "features/video_tools/presentation/pages/video_tools_page.h"

#include "core/debug/keys/video_tools.h"
#include "features/video_tools/presentation/pages/lite/video_tools_lite_page.h"

#include <QtWidgets/QVBoxLayout>

VideoToolsPage::VideoToolsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::videoToolsPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lite = new VideoToolsLitePage(container, this);
    layout->addWidget(m_lite);
}

VideoToolsPage::~VideoToolsPage() = default;
