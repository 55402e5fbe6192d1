#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>

#include <QtWidgets/QFrame>
#include <QtWidgets/QToolButton>

class QBoxLayout;
class QLabel;
class QScrollArea;

enum class SessionFileAction { open, openFolder, reveal, copyPath };

// Opens a session file: the preview page for text kinds, the system's handler
// for the icon table's kinds, the file manager for anything else. Failures
// show an error notice while `from` still stands; a later result is dropped.
QCoro::Task<> openSessionFile(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file);
QCoro::Task<> runSessionFileAction(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file,
                                   SessionFileAction action);

// Shows how many files the thread's runs left and shows or hides the panel.
class ChatProjectFilesButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatProjectFilesButton)

public:
    ChatProjectFilesButton(ProviderContainer &container, bool compact, QWidget *parent = nullptr);
    ~ChatProjectFilesButton() override;
    void setCompact(bool compact);
    int fileCount() const { return m_count; }

private:
    void refresh();
    void closeWhenEmpty();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    bool m_compact = true;
    int m_count = 0;
};

// The session files beside the conversation (a column) or below it (a strip).
// Derived from the message list on every change; no copy is kept.
class ChatProjectFilesPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatProjectFilesPanel)

public:
    ChatProjectFilesPanel(ProviderContainer &container, bool compact, QWidget *parent = nullptr);
    ~ChatProjectFilesPanel() override;
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    // Shown only while wanted and there are files.
    void setWanted(bool wanted);

Q_SIGNALS:
    void closeRequested();

private:
    void rebuild();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    bool m_compact = false;
    bool m_wanted = false;
    QLabel *m_count = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_tiles = nullptr;
};
