#pragma once

#include "core/state/provider_watcher.h"
#include "features/voice_production/domain/voice_production_models.h"

#include <QtWidgets/QWidget>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class ProviderContainer;
class ResponsiveDialog;
class SegmentedButton;

// The AI provider choice of the model-based split modes, over the provider
// list of one capability.
class VoiceProviderSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoiceProviderSelector)

public:
    VoiceProviderSelector(ProviderContainer &container, SplitterMode mode, std::optional<QString> selected,
                          QWidget *parent = nullptr);
    ~VoiceProviderSelector() override;

    SplitterMode mode() const { return m_mode; }
    QLabel *messageLabel() const { return m_message; }

Q_SIGNALS:
    // The user picked the provider with this id.
    void providerChosen(const QString &id);

private:
    void refresh();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    SplitterMode m_mode;
    std::optional<QString> m_selected;
    QWidget *m_busy = nullptr;
    QLabel *m_message = nullptr;
    QComboBox *m_box = nullptr;
};

// The content of the new-project dialog: name, import or manual mode, the
// source and its split, and the audio folder. open() shows it modally.
class CreateProjectDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateProjectDialog)

public:
    static ResponsiveDialog *open(ProviderContainer &container, QWidget *parent);

    CreateProjectDialog(ProviderContainer &container, ResponsiveDialog *dialog);
    ~CreateProjectDialog() override;

    // The name a picked file suggests: its name up to the last ".".
    static QString nameFromFile(const QString &path);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *outputDirField() const { return m_output; }
    QRadioButton *splitterRadio(SplitterMode mode) const;
    QCheckBox *autoSplitSwitch() const { return m_autoSplit; }

    SplitterMode splitterMode() const { return m_splitter; }
    std::optional<QString> selectedProviderId() const { return m_providerId; }
    void setSplitterMode(SplitterMode mode);
    void applySourcePath(const QString &path);
    void applyOutputDir(const QString &path);
    // The checks, then closing and the request; false when a check refused.
    bool create();

private:
    void buildNameField(QWidget *body, QVBoxLayout *column);
    void buildModeSwitch(QWidget *body, QVBoxLayout *column);
    void buildImportSection(QWidget *body, QVBoxLayout *column);
    void buildOutputField(QWidget *body, QVBoxLayout *column);
    void setManual(bool manual);
    void rebuildProviderSelector();
    void pickSource();
    void pickOutput();

    ProviderContainer &m_container;
    ResponsiveDialog *m_dialog;
    bool m_manual = false;
    SplitterMode m_splitter = SplitterMode::local;
    std::optional<QString> m_providerId;
    QLineEdit *m_name = nullptr;
    SegmentedButton *m_modeSwitch = nullptr;
    QWidget *m_manualNote = nullptr;
    QWidget *m_importSection = nullptr;
    QLineEdit *m_source = nullptr;
    QToolButton *m_pickSource = nullptr;
    std::map<SplitterMode, QRadioButton *> m_radios;
    QVBoxLayout *m_providerSlot = nullptr;
    VoiceProviderSelector *m_provider = nullptr;
    QCheckBox *m_autoSplit = nullptr;
    QLineEdit *m_output = nullptr;
    QToolButton *m_pickOutput = nullptr;
};
