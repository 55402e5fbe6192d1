#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/llm/domain/models/catalog/catalog_models.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/screens/project_config_rules.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

class ProgressRing;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ResponsiveDialog;
class ToggleSwitch;

// Shows the chat settings of the project as a modal dialog that a press
// outside closes; completes when it is closed.
QCoro::Task<> showChatSettingsDialog(QWidget *context, ProviderContainer &container, ChatProject project);

// The coding switch of the agent section.
class CodingSettingTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodingSettingTile)

public:
    CodingSettingTile(ProviderContainer &container, bool value, QWidget *parent = nullptr);
    ~CodingSettingTile() override;

Q_SIGNALS:
    void toggled(bool on);
};

// The dialog's content, its working copy and its save. Every control changes
// only the working copy; nothing reaches the project until a save succeeds.
class ChatSettingsDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatSettingsDialog)

public:
    // Builds the content and the actions into the dialog.
    ChatSettingsDialog(ProviderContainer &container, ChatProject project, ResponsiveDialog *dialog);
    ~ChatSettingsDialog() override;

    const project_config::ChatSettingsDraft &draft() const { return m_draft; }
    bool saving() const { return m_saving; }
    llmpb::ApprovalReviewerCompatibilityStatus reviewerCompatibility() const { return m_compatibility; }

    // True when no reviewer is chosen or the chosen one is compatible; an
    // answer about an id no longer chosen changes nothing and gives false.
    QCoro::Task<bool> validateApprovalReviewerSelection(bool showFeedback);
    QCoro::Task<> save();

private:
    void buildPromptSetting(QVBoxLayout *column);
    void buildSamplingSettings(QVBoxLayout *column);
    void buildAgentSettings(QVBoxLayout *column);
    void buildDialogFrame(ResponsiveDialog *dialog, const QWidget *window);
    void followReviewer();
    QWidget *buildSliderSetting(int divisions, const QString &label, double *field, const QString &description,
                                double maximum, const QString &key);
    // Also the maximum steps list, with its own labels.
    QWidget *buildTokenDropdownSetting(const QList<int> &choices, const QString &label, int *field,
                                       const QString &description, const QString &key, const QString &customText,
                                       std::function<QString(int)> labelOf);
    QWidget *buildSwitchTile(const QString &title, const QString &subtitle, bool value, const QString &key,
                             std::function<void(bool)> onChanged);
    QWidget *buildApprovalReviewerSetting();
    QWidget *buildAgentSection();
    void refreshReviewerEntries();
    void refreshReviewerLine();
    void refreshSaveButton();
    void chooseReviewer(const QString &providerId);

    ProviderContainer &m_container;
    ProviderWatcher m_watch;
    ChatProject m_project;
    ResponsiveDialog *m_dialog = nullptr;
    project_config::ChatSettingsDraft m_draft;
    llmpb::ApprovalReviewerCompatibilityStatus m_compatibility =
        llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNSPECIFIED;
    bool m_saving = false;
    bool m_saveRunning = false;
    bool m_checkingApprovalReviewer = false;
    bool m_compact = true;
    QList<ProviderDetail> m_reviewers;
    QWidget *m_agentSection = nullptr;
    QComboBox *m_reviewerBox = nullptr;
    QWidget *m_reviewerChecking = nullptr;
    QLabel *m_reviewerLine = nullptr;
    QPushButton *m_saveButton = nullptr;
    ProgressRing *m_saveRing = nullptr;
};
