#pragma once

#include "core/state/provider_watcher.h"
#include "features/voice_production/domain/voice_production_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class PermissionBlockedView;
class ProviderContainer;
class ResponsiveDialog;

// One project in the list: its name and folders, open and delete.
class ProjectCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectCard)

public:
    ProjectCard(const VoiceProductionProject &project, const QString &deleteTip, QWidget *parent = nullptr);
    ~ProjectCard() override;

    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void openRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QToolButton *m_delete = nullptr;
};

// The voice production project list at "/voice-production", with the
// new-project button. Loads on first show, on refresh (button or F5) and retry.
class VoiceProductionPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoiceProductionPage)

public:
    explicit VoiceProductionPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VoiceProductionPage() override;

    QToolButton *refreshButton() const { return m_refresh; }
    QWidget *body() const { return m_body; }
    QList<ProjectCard *> cards() const { return m_cards; }
    // Opens the typed-name confirmation for deleting the project.
    ResponsiveDialog *confirmDelete(const VoiceProductionProject &project);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const ProjectListState &state);
    void reload();
    void placeNewProjectButton();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QToolButton *m_refresh = nullptr;
    QVBoxLayout *m_bodySlot = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_newProject = nullptr;
    QList<ProjectCard *> m_cards;
};
