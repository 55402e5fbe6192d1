#pragma once

#include <QtWidgets/QWidget>

class ProviderContainer;

// The video tools home at "/video-tools": one card that opens the basic information page.
class VideoToolsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoToolsPage)

public:
    explicit VideoToolsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VideoToolsPage() override;

    // Pushes the information page onto the branch's navigator.
    void openInfo();

private:
    ProviderContainer &m_container;
};
