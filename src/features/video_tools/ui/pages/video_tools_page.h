#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;
class QVBoxLayout;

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
    void refresh();
    void applyLook();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_column = nullptr;
};
