#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QToolButton>

#include <optional>

class QMenu;

// The chat toolbar's overflow menu: clearing and exporting the conversation,
// the thread's approval policy, permission profile and memory mode, history
// compaction, and the dialogs and pages of the thread and project. Every
// action awaits its steps in order and stops silently once the menu is gone.
class LLMToolbarMenu final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LLMToolbarMenu)

public:
    explicit LLMToolbarMenu(ProviderContainer &container, QWidget *parent = nullptr);
    ~LLMToolbarMenu() override;

    QMenu *entriesMenu() const { return m_menu; }
    // The action of the entry with this value.
    QCoro::Task<> choose(QString value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    struct CurrentThread
    {
        ChatProject project;
        llmpb::Thread thread;
    };
    // The current project's thread as listed, when the project has one.
    QCoro::Task<std::optional<CurrentThread>> currentThread();
    QCoro::Task<> clearMessages();
    // A change of the current thread: its success text, or none when it
    // stopped on the way (a choice left open, the menu gone).
    using ThreadChange = QCoro::Task<std::optional<QString>> (LLMToolbarMenu::*)(ChatProject project,
                                                                                 llmpb::Thread thread);
    // Finds the current thread and runs the change on it; any failure on the
    // way shows failedKey's text.
    QCoro::Task<> changeCurrentThread(const char *failedKey, ThreadChange change);
    QCoro::Task<std::optional<QString>> chooseToolApproval(ChatProject project, llmpb::Thread thread);
    QCoro::Task<std::optional<QString>> choosePermissionProfile(ChatProject project, llmpb::Thread thread);
    QCoro::Task<std::optional<QString>> switchThreadMemory(ChatProject project, llmpb::Thread thread);
    QCoro::Task<std::optional<QString>> compactThreadHistory(ChatProject project, llmpb::Thread thread);
    QCoro::Task<> exportDiagnostic();
    QCoro::Task<> openRemoteControl();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QMenu *m_menu = nullptr;
};
