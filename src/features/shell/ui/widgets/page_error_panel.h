#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;

// Stands in for a page whose construction failed; the rest of the window
// keeps working.
class PageErrorPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageErrorPanel)

public:
    explicit PageErrorPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~PageErrorPanel() override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    ProviderWatcher m_watcher;
};
