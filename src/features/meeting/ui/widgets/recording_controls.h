#pragma once

#include <QtCore/QString>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AudioProcessingSettingsButton;
class MeetingDeviceSelector;
class MeetingPostprocessProgressPanel;
class ProviderContainer;
class ProviderWatcher;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The elapsed recording time: "05:07" under an hour, else "01:02:03".
QString formatRecordingDuration(std::chrono::milliseconds elapsed);

// An outlined button whose icon, label and border take one colour (the
// divider colour for the border when none is given).
class RecordingControlButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingControlButton)

public:
    RecordingControlButton(const QString &key, const QString &icon, QWidget *parent = nullptr);
    ~RecordingControlButton() override;

    // An invalid colour: the default look.
    void setTone(const QColor &color);
    QColor tone() const { return m_tone; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_icon;
    QColor m_tone;
    bool m_applyingTheme = false;
};

// The bar at the foot of a meeting: starts, pauses, resumes and stops the
// recording, switches interpretation, shows the timer, the last recording
// error and the post-processing progress, and before a start the device
// selectors and the audio settings. It holds no recording state: it watches
// the recording providers and calls the controller.
class RecordingControls final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingControls)

public:
    // statusValue is the meeting's MeetingStatus value (1 when the meeting is
    // not listed).
    RecordingControls(ProviderContainer &container, QString meetingId, int statusValue, QWidget *parent = nullptr);
    ~RecordingControls() override;

    // The page switched meetings: loads that meeting's post-processing.
    void setMeeting(const QString &meetingId, int statusValue);
    QString meetingId() const { return m_meetingId; }
    int statusValue() const { return m_statusValue; }

    bool isCompactLayout() const { return m_compact; }
    QString errorText() const;

    QCoro::Task<> startRecording();
    void confirmStop();

Q_SIGNALS:
    // The user asked for a summary after a stop.
    void summaryRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildErrorRow(QVBoxLayout *column);
    void buildDeviceControls();
    void buildRecordingButtons();
    void render();
    void relayout();
    void updateArrangement();
    int wideRowWidth() const;
    void applyTheme();
    void renderStartButton(bool finished, bool elsewhere);
    void renderInterpretation();
    QCoro::Task<> stopThenAskForSummary();
    void askForSummary();
    QString text(const QString &key, const QString &fallback) const;

    ProviderContainer &m_container;
    QString m_meetingId;
    int m_statusValue;

    QWidget *m_errorRow = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_error = nullptr;
    MeetingPostprocessProgressPanel *m_postprocess = nullptr;
    QWidget *m_controls = nullptr;
    MeetingDeviceSelector *m_input = nullptr;
    MeetingDeviceSelector *m_output = nullptr;
    AudioProcessingSettingsButton *m_settings = nullptr;
    QLabel *m_timer = nullptr;
    QPushButton *m_start = nullptr;
    QToolButton *m_interpretation = nullptr;
    RecordingControlButton *m_pause = nullptr;
    RecordingControlButton *m_resume = nullptr;
    RecordingControlButton *m_stop = nullptr;

    bool m_compact = false;
    bool m_arranging = false;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};
