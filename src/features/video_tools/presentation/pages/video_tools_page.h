#pragma once

#include <QtWidgets/QWidget>

class ProviderContainer;
class VideoToolsLitePage;

// What the "/video-tools" route shows; this edition always shows the lite home.
class VideoToolsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoToolsPage)

public:
    explicit VideoToolsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VideoToolsPage() override;

    VideoToolsLitePage *litePage() const { return m_lite; }

private:
    VideoToolsLitePage *m_lite = nullptr;
};
