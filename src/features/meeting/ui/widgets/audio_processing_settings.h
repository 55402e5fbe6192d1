#pragma once

#include "core/state/async_value.h"
#include "features/meeting/data/services/meeting_service_clients.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ProviderContainer;
class ProviderWatcher;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;
class ToggleSwitch;

// The choices of the audio dialog and what they keep true: while bilingual
// subtitles are on the source is a real language other than the target, and
// headphone translation is never on without bilingual subtitles.
namespace meeting_audio_settings {

struct LanguageItem
{
    QString value; // a tag, or "auto"
    QString label;

    bool operator==(const LanguageItem &) const = default;
};

// The four languages in their order, each under its own name.
QList<LanguageItem> languageTable();
// "auto" first (only with includeAuto and when not excluded), then the
// table without the excluded tag.
QList<LanguageItem> languageItems(ProviderContainer *container, const std::optional<QString> &excluded,
                                  bool includeAuto = false);
// The first table language other than tag.
QString fallbackLanguage(const QString &tag);

// The engines the dialog offers, in their order.
QList<meetingpb::MeetingTranslationEngine> offeredEngines();
QString engineLabel(meetingpb::MeetingTranslationEngine engine, ProviderContainer *container);
// The engines the node reports available; only the local plug-in while the
// capabilities are loading or failed.
QSet<int> availableEngines(const AsyncValue<meetingpb::GetMeetingCapabilitiesResponse> &capabilities);

void setBilingual(ProviderContainer &container, bool on);
void setHeadphone(ProviderContainer &container, bool on);
void chooseSource(ProviderContainer &container, const QString &value);
void chooseTarget(ProviderContainer &container, const QString &value);
void chooseEngine(ProviderContainer &container, meetingpb::MeetingTranslationEngine engine);
void setLlmCorrection(ProviderContainer &container, bool on);

// The menu width for a selector's maximum width: clamped to 120..260.
int deviceMenuWidth(double maxWidth);

} // namespace meeting_audio_settings

// The microphone (or, with output set, the output device) menu with its
// refresh button. The first entry is the system default (no id).
class MeetingDeviceSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingDeviceSelector)

public:
    MeetingDeviceSelector(ProviderContainer &container, double maxWidth, bool output, QWidget *parent = nullptr);
    ~MeetingDeviceSelector() override;

    void setMaxWidth(double maxWidth);
    QComboBox *menu() const { return m_menu; }
    QToolButton *refreshButton() const { return m_refresh; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void applyTheme();

    ProviderContainer &m_container;
    bool m_output;
    QLabel *m_icon = nullptr;
    QComboBox *m_menu = nullptr;
    QToolButton *m_refresh = nullptr;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};

// The outlined button that names the active mode and opens the dialog.
class AudioProcessingSettingsButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioProcessingSettingsButton)

public:
    explicit AudioProcessingSettingsButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~AudioProcessingSettingsButton() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};

// How the next recording is transcribed and translated. Every choice takes
// effect at once in the recording settings providers.
class AudioProcessingSettingsDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioProcessingSettingsDialog)

public:
    // Opens the dialog above parent; it deletes itself when closed.
    static AudioProcessingSettingsDialog *open(QWidget *parent, ProviderContainer &container);
    ~AudioProcessingSettingsDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }

protected:
    void changeEvent(QEvent *event) override;

private:
    AudioProcessingSettingsDialog(ProviderContainer &container, ResponsiveDialog *frame);
    void render();
    void fitHeight();
    void applyTheme();
    void buildProcessingRow(QWidget *body, QVBoxLayout *column);
    void buildSubtitleSwitches(QVBoxLayout *column);
    void buildLanguageMenus(QVBoxLayout *column);
    QWidget *switchRow(const QString &key, const QString &icon, QLabel *&title, QLabel *&detail, ToggleSwitch *&toggle);
    QWidget *menuRow(const QString &key, QLabel *&label, QComboBox *&menu);

    ProviderContainer &m_container;
    ResponsiveDialog *m_frame = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_apmIcon = nullptr;
    QLabel *m_apmTitle = nullptr;
    QLabel *m_apmDetail = nullptr;
    QLabel *m_apmCheck = nullptr;
    QLabel *m_bilingualTitle = nullptr;
    QLabel *m_bilingualDetail = nullptr;
    ToggleSwitch *m_bilingual = nullptr;
    QLabel *m_headphoneTitle = nullptr;
    QLabel *m_headphoneDetail = nullptr;
    ToggleSwitch *m_headphone = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QComboBox *m_source = nullptr;
    QWidget *m_targetRow = nullptr;
    QLabel *m_targetLabel = nullptr;
    QComboBox *m_target = nullptr;
    QWidget *m_engineRow = nullptr;
    QLabel *m_engineLabel = nullptr;
    QComboBox *m_engine = nullptr;
    QLabel *m_correctionTitle = nullptr;
    QLabel *m_correctionDetail = nullptr;
    ToggleSwitch *m_correction = nullptr;
    QList<QWidget *> m_dividers;
    QList<QLabel *> m_rowIcons;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};
