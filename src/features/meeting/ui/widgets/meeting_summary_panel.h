#pragma once

#include "core/async/stream.h"
#include "features/meeting/data/services/meeting_service_clients.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ProviderContainer;
class ProviderWatcher;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QBoxLayout;
class QVBoxLayout;

// The format a menu value of the export button requests; txt for any other.
meetingpb::MeetingExportFormat meetingExportFormatFor(const QString &value);
// 0.34 of the window height, kept within 240..360.
int meetingSummaryPanelHeight(int windowHeight);

// The download menu of the summary toolbar: the node writes the transcript
// and summary of the meeting into a folder the user picks.
class MeetingExportButton final : public QToolButton
{
    Q_OBJECT

public:
    MeetingExportButton(ProviderContainer &container, std::optional<QString> meetingId, QWidget *parent = nullptr);

    QCoro::Task<> exportAs(QString value);

private:
    ProviderContainer &m_container;
    std::optional<QString> m_meetingId;
};

// The selected meeting's minutes: style, custom prompt, streamed generation,
// local editing, copy and export. Edits stay in the panel.
class MeetingSummaryPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingSummaryPanel)

public:
    MeetingSummaryPanel(ProviderContainer &container, bool autoGenerate, QWidget *parent = nullptr);
    ~MeetingSummaryPanel() override;

    QString summary() const { return m_text; }
    bool isGenerating() const { return m_generating; }
    bool isEditing() const { return m_editing; }
    void generate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncFromMeeting(const std::optional<QString> &meetingId);
    void buildToolbar(QVBoxLayout *column);
    void buildPromptBar(QVBoxLayout *column);
    void buildContent(QVBoxLayout *column);
    void render();
    void arrangeToolbar();
    void copy();
    void finishGeneration(std::optional<QString> failure);

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    std::optional<QString> m_loadedId;
    QString m_text;
    QString m_textBefore;
    bool m_generating = false;
    bool m_editing = false;
    meetingpb::SummaryStyle m_style = meetingpb::SUMMARY_STYLE_DETAILED;
    StreamSubscription m_generation;

    QWidget *m_toolbar = nullptr;
    QBoxLayout *m_toolbarLayout = nullptr;
    QWidget *m_titleGroup = nullptr;
    QWidget *m_controls = nullptr;
    QComboBox *m_styleBox = nullptr;
    QPushButton *m_generate = nullptr;
    QProgressBar *m_generateSpinner = nullptr;
    QToolButton *m_edit = nullptr;
    QPushButton *m_copy = nullptr;
    MeetingExportButton *m_export = nullptr;
    QLineEdit *m_prompt = nullptr;
    QStackedLayout *m_content = nullptr;
    QLabel *m_view = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QWidget *m_hint = nullptr;
    QLabel *m_hintMain = nullptr;
    QLabel *m_hintSecond = nullptr;
};
