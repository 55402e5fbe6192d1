#pragma once

#include "core/state/provider_watcher.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QToolButton>

#include <functional>
#include <memory>

class SpeechInputController;

// The composer's microphone: starts and stops plain dictation through the
// shared speech input controller and hands each transcript to the listener.
// Enabled only while the voice assistant is enabled for the profile.
class SpeechInputControls final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeechInputControls)

public:
    explicit SpeechInputControls(ProviderContainer &container, QWidget *parent = nullptr);
    ~SpeechInputControls() override;

    QCoro::Task<> toggleMicrophone();

Q_SIGNALS:
    void transcribed(const QString &transcript);

private:
    void refresh();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::shared_ptr<SpeechInputController> m_controller;
    std::shared_ptr<std::function<void(const QString &)>> m_transcriptListener;
    int m_controllerListener = -1;
    bool m_enabled = false;
};
