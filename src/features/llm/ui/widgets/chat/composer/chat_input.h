#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/chat/pending_chat_attachment.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/presentation/providers/clipboard_image_reader.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ComposerContextBar;
class ProgressRing;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SpeechInputController;
class SpeechInputControls;

// The composer's text field. Enter asks to send unless the input method is
// composing (pre-edit text) or Shift is held; a held key's repeats never send.
// Ctrl+V also asks for a clipboard picture and then pastes text as usual.
class ChatInputField final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatInputField)

public:
    explicit ChatInputField(QWidget *parent = nullptr);
    ~ChatInputField() override;

    bool isComposing() const { return m_composing; }
    void setMaximumGrowth(int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitRequested();
    void pasteRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    bool m_composing = false;
    int m_maxGrowth = 160;
};

// The composer at the foot of the chat: the attachment panel, the box with
// the context bar, the field, the microphone and the send/stop control, and
// the disclaimer. It sends the draft as a new message, or as guidance while a
// run of the chat streams; a failed send puts the draft back as it was.
class ChatInput final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatInput)

public:
    ChatInput(ProviderContainer &container, std::optional<QString> initialText, QWidget *parent = nullptr);
    ~ChatInput() override;

    // The page's new prompt replaces only an empty draft.
    void setInitialText(std::optional<QString> text);

    // The one way to send. With requireCompletion every way that starts
    // nothing throws instead of returning quietly (spoken commands).
    QCoro::Task<> submitComposer(RunInputBinding inputBinding = {}, bool requireCompletion = false);
    QCoro::Task<> stopGeneration();
    QCoro::Task<> pasteClipboardImage();
    // The microphone's transcript replaces the draft text.
    void replaceWithSpeechTranscript(const QString &text);

    ChatInputField *field() const { return m_field; }
    const QList<PendingChatAttachment> &pendingAttachments() const { return m_attachments; }
    bool panelOpen() const { return m_panelOpen; }
    void addAttachments(const QList<PendingChatAttachment> &attachments);
    void toggleAttachments();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Colours from the applied theme; again after each theme switch.
    void applyTheme();
    void buildComposerBox();
    void buildSendStop(QHBoxLayout *row);
    void buildDisclaimer();
    void connectField();
    void attachSpeechCommands();
    void followState();
    QCoro::Task<> sendMessage(RunInputBinding inputBinding, bool requireCompletion);
    QCoro::Task<> sendGuidance();
    QCoro::Task<> submitGuidance(QString projectId, QString untrimmed, QString runId);
    QCoro::Task<QList<llmpb::Attachment>> buildAttachments(QString projectId);
    QCoro::Task<bool> isCurrentProviderReady(QString providerId);
    QCoro::Task<> handleSpeechCommand(SpeechWorkbenchCommand command);
    QCoro::Task<> detectSameMachine();
    QCoro::Task<> pickFiles(bool images);
    QCoro::Task<> pickFolder();
    void restoreComposer(const QString &text, const QList<PendingChatAttachment> &attachments);
    void clearComposer();
    void closePanel();
    void removeAttachment(int index);
    void rebuildPanel();
    void refresh();
    void applyTexts();
    bool snapshotLoaded() const;
    QString draft() const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<QString> m_initialText;
    QList<PendingChatAttachment> m_attachments;
    bool m_panelOpen = false;
    bool m_sameMachine = false;
    bool m_submittingGuidance = false;
    bool m_pasting = false;
    // Set from the start of a send until its draft is cleared or restored.
    bool m_sending = false;
    std::shared_ptr<SpeechInputController> m_speech;
    SpeechWorkbenchCommandDispatcher::ListenerHandle m_commandListener;
    PlatformClipboardImageReader m_clipboardImageReader;

    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_panelPlace = nullptr;
    QWidget *m_box = nullptr;
    ComposerContextBar *m_contextBar = nullptr;
    ChatInputField *m_field = nullptr;
    ProgressRing *m_generatingRing = nullptr;
    SpeechInputControls *m_microphone = nullptr;
    QStackedWidget *m_sendStop = nullptr;
    QToolButton *m_send = nullptr;
    QToolButton *m_steer = nullptr;
    ProgressRing *m_steerRing = nullptr;
    QToolButton *m_stop = nullptr;
    QLabel *m_disclaimer = nullptr;
};
