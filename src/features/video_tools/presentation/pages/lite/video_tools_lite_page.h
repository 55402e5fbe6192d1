#pragma once

#include <QtWidgets/QWidget>

class ProviderContainer;

// The video tools home: one card that opens the basic information page.
class VideoToolsLitePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoToolsLitePage)

public:
    explicit VideoToolsLitePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VideoToolsLitePage() override;

    // Pushes the information page onto the branch's navigator.
    void openInfo();

private:
    ProviderContainer &m_container;
};
