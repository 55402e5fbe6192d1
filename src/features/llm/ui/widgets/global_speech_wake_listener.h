#pragma once

#include "core/state/providers.h"
#include "features/llm/presentation/screens/global_speech_rules.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class SpeechInputController;

// The voice session's two controls the status card offers; tests replace them.
struct GlobalSpeechControls
{
    std::function<QCoro::Task<>()> cancelRun;
    std::function<QCoro::Task<>()> stopPlayback;
};
extern const Provider<GlobalSpeechControls> globalSpeechControlsProvider;

// The card over the top-end corner of every page; takes no space while hidden.
class GlobalSpeechStatus final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalSpeechStatus)

public:
    struct Action
    {
        QString label;
        GlobalSpeechAction action = GlobalSpeechAction::none;
    };

    explicit GlobalSpeechStatus(QWidget *parent = nullptr);
    ~GlobalSpeechStatus() override;

    void setStatus(GlobalSpeechPhase phase, const QString &message, std::optional<Action> main,
                   std::optional<Action> secondary);
    QPushButton *mainAction() const { return m_main; }
    QString message() const;

Q_SIGNALS:
    void actionPressed(GlobalSpeechAction action);

private:
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_secondary = nullptr;
    GlobalSpeechAction m_mainAction = GlobalSpeechAction::none;
    GlobalSpeechAction m_secondaryAction = GlobalSpeechAction::none;
};

// What the root view hands the listener for the wake path; nothing reads it
// while the wake phrase is never listened for.
struct GlobalSpeechWakeOptions
{
    std::chrono::milliseconds wakeWindow{5000};
    std::chrono::milliseconds inactivityWindow{5000};
    std::chrono::milliseconds recognitionLimit{300000};
    bool wakeListeningEnabled = false;
};

// Wraps every page: keeps the shared speech input controller in step with the
// assistant's activation, the profile, the space and the application's state,
// and lays the voice status card over the page. Every synchronisation stops
// speech input and then shows nothing or the stopped notice.
class GlobalSpeechWakeListener final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalSpeechWakeListener)

public:
    GlobalSpeechWakeListener(ProviderContainer &container, QWidget *child, GlobalSpeechWakeOptions options = {},
                             QWidget *parent = nullptr);
    ~GlobalSpeechWakeListener() override;

    GlobalSpeechPhase phase() const { return m_phase; }
    const QString &statusMessage() const { return m_message; }
    GlobalSpeechStatus *status() const { return m_status; }
    QWidget *child() const { return m_child; }
    // Synchronisations started so far (a folded request counts once it runs).
    int synchronisations() const { return m_synchronisations; }
    bool isSyncing() const { return m_syncing; }

    void handleLifecycleChange(Qt::ApplicationState state);
    QCoro::Task<> sync();
    QCoro::Task<> stopByUser();
    QCoro::Task<> resumeByUser();
    void openConfiguration();
    QCoro::Task<> cancelRun();
    QCoro::Task<> stopPlayback();

Q_SIGNALS:
    // The voice settings asked for; the owner routes there.
    void navigationRequested(const QString &location);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> control(bool playback);
    void setPhase(GlobalSpeechPhase phase, const QString &message, bool focusAction = false);
    void publishError(const std::exception_ptr &error, bool answerGenerated = false);
    void invalidateAuthority(const QString &reason);
    void handleControllerChanged();
    void scheduleSync();
    void restoreFocus();
    void rebuild();
    void placeStatus();
    void runAction(GlobalSpeechAction action);
    QString text(const GlobalSpeechText &entry) const;

    ProviderContainer &m_container;
    GlobalSpeechWakeOptions m_options;
    QWidget *m_child = nullptr;
    GlobalSpeechStatus *m_status = nullptr;
    std::shared_ptr<SpeechInputController> m_controller;
    int m_controllerListener = -1;
    Subscription m_activation;
    Subscription m_identity;
    Subscription m_space;
    GlobalSpeechPhase m_phase = GlobalSpeechPhase::hidden;
    QString m_message;
    bool m_stoppedByUser = false;
    bool m_errorPublished = false;
    bool m_configurationRequired = false;
    bool m_controlPending = false;
    bool m_syncing = false;
    bool m_syncAgain = false;
    bool m_recognitionActive = false;
    Qt::ApplicationState m_lifecycle = Qt::ApplicationActive;
    QPointer<QWidget> m_rememberedFocus;
    int m_synchronisations = 0;
};
