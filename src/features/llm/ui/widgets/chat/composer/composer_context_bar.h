#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class WrapLayout;

// One item of the context bar: an icon with its label as tooltip below 600,
// else a chip with the icon and the label (at most 180 wide, elided).
class ContextActionButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContextActionButton)

public:
    ContextActionButton(const QString &icon, QWidget *parent = nullptr);
    ~ContextActionButton() override;

    void setState(bool compact, const QString &label, bool active);
    bool isActive() const { return m_active; }
    const QString &label() const { return m_label; }

private:
    void restyle();

    QString m_icon;
    QString m_label;
    bool m_compact = false;
    bool m_active = false;
};

// The first row of the composer's box: the goal control (agent projects),
// attachments, knowledge bases, skills, reasoning effort, collaboration mode
// (agent projects) and web search. The pickers and the goal control belong
// elsewhere: the bar asks for the pickers through its signals and shows the
// goal control it is given.
class ComposerContextBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComposerContextBar)

public:
    explicit ComposerContextBar(ProviderContainer &container, QWidget *parent = nullptr);
    ~ComposerContextBar() override;

    void setProject(std::optional<ChatProject> project);
    void setPanelOpen(bool open);
    // Placed first while the project is an agent project; the bar owns it.
    void setGoalControl(QWidget *control);
    // Makes the goal control for an agent project, again whenever the bar's
    // width class changes (the control takes it as its compact flag).
    void setGoalControlFactory(std::function<QWidget *(bool compact)> factory);
    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    void attachmentsToggled();
    void knowledgeBasePickerRequested();
    void skillPickerRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void watchCollaboration();
    void buildPickerButtons();
    void buildReasoningToggle();
    void buildCollaborationToggle();
    void buildWebSearchToggle();
    void placeControls();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    Subscription m_collaboration;
    QString m_collaborationThread;
    bool m_collaborationWatched = false;
    std::optional<ChatProject> m_project;
    bool m_panelOpen = false;
    bool m_compact = false;
    WrapLayout *m_row = nullptr;
    QWidget *m_goalSlot = nullptr;
    QPointer<QWidget> m_goal;
    std::function<QWidget *(bool compact)> m_goalFactory;
    bool m_goalCompact = false;
    ContextActionButton *m_attachments = nullptr;
    ContextActionButton *m_knowledgeBases = nullptr;
    ContextActionButton *m_skills = nullptr;
    QToolButton *m_reasoning = nullptr;
    QToolButton *m_collaborationMode = nullptr;
    QToolButton *m_webSearch = nullptr;
};
