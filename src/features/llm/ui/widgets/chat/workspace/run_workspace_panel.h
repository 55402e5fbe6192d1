#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"

#include <QtWidgets/QWidget>

#include <optional>

class RunWorkspaceContent;
class RunWorkspaceError;
class QStackedLayout;

class RunWorkspaceCollapsedNotifier final : public Notifier<bool>
{
public:
    bool build() override { return false; }
    void set(bool collapsed) { setState(collapsed); }
};

// Disposed once no panel watches it: a panel that comes back starts expanded.
extern const NotifierProvider<RunWorkspaceCollapsedNotifier> runWorkspaceCollapsedProvider;

// The side panel of the conversation: what the current run does and what the
// project holds around it. It only chooses between loading, the failure with
// a retry, nothing (it then takes no space) and the content.
class RunWorkspacePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspacePanel)

public:
    enum class View { loading, error, nothing, content };

    explicit RunWorkspacePanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~RunWorkspacePanel() override;

    View view() const { return m_view; }
    RunWorkspaceContent *content() const { return m_content; }
    void setStacked(bool stacked);

Q_SIGNALS:
    // Whether the panel has anything to show changed.
    void presenceChanged(bool present);

private:
    void refresh();
    void show(View view);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    View m_view = View::loading;
    bool m_refreshing = false;
    std::optional<std::optional<QString>> m_settledRunId;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    RunWorkspaceError *m_error = nullptr;
    RunWorkspaceContent *m_content = nullptr;
};
