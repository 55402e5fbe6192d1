#pragma once

#include "core/i18n/i18n_service.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ElidingLabel;
class MeetingGrpcService;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ResponsiveDialog;

// "{sec}秒" under a minute, else "{min}分{sec}秒", without leading zeros.
QString formatSpeakingTime(ProviderContainer *container, qint64 milliseconds);
// The merge list's colour reading: the first "#" removed, "FF" in front, read
// as ARGB hexadecimal; none unless six hexadecimal digits remain.
std::optional<QColor> parseMergeColor(const QString &text);
// The content height of the speaker dialog: 0.58 of the window, within 320..520.
int speakerDialogContentHeight(double windowHeight);

// Lists a meeting's speakers and renames, merges and pre-registers them.
// Every action is one call of the meeting service.
class SpeakerManagementDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeakerManagementDialog)

public:
    // Opens the dialog above parent and starts the first load; it deletes
    // itself when closed.
    static SpeakerManagementDialog *open(QWidget *parent, ProviderContainer &container, const QString &meetingId);
    ~SpeakerManagementDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }
    bool isLoading() const { return m_loading; }
    const QList<SpeakerInfo> &speakers() const { return m_speakers; }

    QCoro::Task<> loadSpeakers();
    // The rename and merge dialogs (opened above this one).
    ResponsiveDialog *showEditDialog(const SpeakerInfo &speaker);
    ResponsiveDialog *showMergeDialog(const SpeakerInfo &source);
    QWidget *showRegisterDialog();

protected:
    void changeEvent(QEvent *event) override;

private:
    SpeakerManagementDialog(ProviderContainer &container, QString meetingId, ResponsiveDialog *frame);
    // Awaits a rename or merge; an error record or a failure becomes the
    // notice of failureKey. True when it went through and the dialog is shown.
    template <typename Response>
    QCoro::Task<bool> runChange(QCoro::Task<Response> call, QString failureKey, QString failureFallback);
    QCoro::Task<> rename(SpeakerInfo speaker, QString name);
    QCoro::Task<> merge(SpeakerInfo source, SpeakerInfo target);
    void render();
    QWidget *speakerRow(const SpeakerInfo &speaker, bool canMerge);
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    QString m_meetingId;
    ResponsiveDialog *m_frame = nullptr;
    MeetingGrpcService *m_service = nullptr;
    QList<SpeakerInfo> m_speakers;
    bool m_loading = true;
    bool m_closed = false;
    int m_loadGeneration = 0;

    QWidget *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_empty = nullptr;
};

// Pre-registers a speaker for a meeting: a name and an optional voice sample.
class RegisterSpeakerDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterSpeakerDialog)

public:
    // The largest sample accepted; it is sent whole in one request.
    static constexpr qint64 kMaxSampleBytes = 10 * 1024 * 1024;

    static RegisterSpeakerDialog *open(QWidget *parent, ProviderContainer &container, const QString &meetingId,
                                       std::function<void()> onRegistered);
    ~RegisterSpeakerDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }
    std::optional<QByteArray> sample() const { return m_sample; }

    QCoro::Task<> pickAudioFile();
    QCoro::Task<> registerSpeaker();

protected:
    void changeEvent(QEvent *event) override;

private:
    RegisterSpeakerDialog(ProviderContainer &container, QString meetingId, std::function<void()> onRegistered,
                          ResponsiveDialog *frame);
    void render();
    void applyTheme();
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    QString m_meetingId;
    std::function<void()> m_onRegistered;
    ResponsiveDialog *m_frame = nullptr;
    MeetingGrpcService *m_service = nullptr;
    std::optional<QString> m_sampleName;
    std::optional<QByteArray> m_sample;
    bool m_registering = false;
    bool m_picking = false;
    bool m_closed = false;
    bool m_applyingTheme = false;

    QLineEdit *m_name = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_pick = nullptr;
    ElidingLabel *m_pickLabel = nullptr;
    QLabel *m_formatHint = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_register = nullptr;
};
