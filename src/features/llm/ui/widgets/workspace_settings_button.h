#pragma once

#include "core/state/provider_watcher.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QToolButton>

// Shows the configured AI workspace in its tooltip and opens its dialog.
class WorkspaceSettingsButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkspaceSettingsButton)

public:
    WorkspaceSettingsButton(ProviderContainer &container, bool compact, QWidget *parent = nullptr);
    ~WorkspaceSettingsButton() override;

private:
    void refresh();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    bool m_compact = true;
};

// The AI workspace dialog above context; completes when it closes. A failed
// read of the stored root shows an error notice and opens nothing.
QCoro::Task<> showLLMWorkspaceDialog(QWidget *context, ProviderContainer &container);
