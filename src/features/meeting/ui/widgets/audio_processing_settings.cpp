/*
 * Holds the rules for meeting audio and subtitle choices, and the widgets that show and change
 * them. The functions in meeting_audio_settings write to the providers and keep dependent choices
 * in step: headphone translation brings bilingual subtitles with it, and bilingual subtitles need
 * a definite source language. Controls call those functions or set a provider directly; the change
 * returns through a ProviderWatcher, and render fills the controls from the providers again. No
 * control updates another one itself. Theme changes arrive separately through changeEvent.
 */
#include "features/meeting/ui/widgets/audio_processing_settings.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/presentation/providers/recording_providers.h"

#include <QtCore/QEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace meeting_audio_settings {

namespace {

// A source value meaning that no fixed language is chosen. It is not in languageTable, so it never
// comes out of fallbackLanguage.
const QString kAuto = QStringLiteral("auto");

// Sets the source to a real language when it is still "auto".
void settleSource(ProviderContainer &container)
{
    // A language that is already definite is kept, so turning subtitles off and on does not lose
    // it.
    if (container.read(meetingSourceLanguageProvider) != kAuto)
        return;
    // The new source is picked to differ from the target: target "zh-CN" gives "en-US", target
    // "en-US" gives "zh-CN".
    container.notifier(meetingSourceLanguageProvider)
        .set(fallbackLanguage(container.read(meetingTargetLanguageProvider)));
    container.notifier(meetingSourceLanguageExplicitProvider).set(true);
}

} // namespace

// The order counts twice: menus list the languages this way, and fallbackLanguage takes the first
// one that fits.
QList<LanguageItem> languageTable()
{
    return {{QStringLiteral("en-US"), QStringLiteral("English")},
            {QStringLiteral("zh-CN"), QStringLiteral("简体中文")},
            {QStringLiteral("ja-JP"), QStringLiteral("日本語")},
            {QStringLiteral("ko-KR"), QStringLiteral("한국어")}};
}

// Builds the entries of a language menu. An empty excluded value differs from each tag, so nothing
// is left out; with "en-US" excluded and no auto entry, Chinese, Japanese and Korean remain.
QList<LanguageItem> languageItems(ProviderContainer *container, const std::optional<QString> &excluded,
                                  bool includeAuto)
{
    QList<LanguageItem> items;
    if (includeAuto && excluded != kAuto)
        items.append({kAuto, i18n::tr(container, QStringLiteral("meeting.translation.language_auto"),
                                      QStringLiteral("自动检测"))});
    for (const LanguageItem &item : languageTable()) {
        if (item.value != excluded)
            items.append(item);
    }
    return items;
}

// Returns the first table language other than the given one. "en-US" gives "zh-CN"; any other tag,
// "auto" included, gives "en-US". With different tags in the first two rows the loop always finds
// one, and the last return covers a table cut down to a single row.
QString fallbackLanguage(const QString &tag)
{
    for (const LanguageItem &item : languageTable()) {
        if (item.value != tag)
            return item.value;
    }
    return QStringLiteral("en-US");
}

// The engines the dialog lists, in menu order. MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE has a
// label below but is not offered here, so the dialog shows the local engine when that one is
// stored.
QList<meetingpb::MeetingTranslationEngine> offeredEngines()
{
    return {meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN, meetingpb::MEETING_TRANSLATION_ENGINE_LLM,
            meetingpb::MEETING_TRANSLATION_ENGINE_MICROSOFT,    meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE,
            meetingpb::MEETING_TRANSLATION_ENGINE_YOUDAO,       meetingpb::MEETING_TRANSLATION_ENGINE_BAIDU,
            meetingpb::MEETING_TRANSLATION_ENGINE_ALIBABA,      meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL};
}

// Names a translation engine for display. Product names are the same in each language and skip
// translation; values without a case get the text for an unavailable engine.
QString engineLabel(meetingpb::MeetingTranslationEngine engine, ProviderContainer *container)
{
    switch (engine) {
    case meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN:
        return i18n::tr(container, QStringLiteral("meeting.translation.engine_local"), QStringLiteral("本地翻译"));
    case meetingpb::MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE:
        return i18n::tr(container, QStringLiteral("meeting.translation.engine_free"),
                        QStringLiteral("内置免费（实验性）"));
    case meetingpb::MEETING_TRANSLATION_ENGINE_LLM:
        return i18n::tr(container, QStringLiteral("meeting.translation.engine_llm"),
                        QStringLiteral("默认 AI Provider"));
    case meetingpb::MEETING_TRANSLATION_ENGINE_MICROSOFT:
        return QStringLiteral("Microsoft Translator");
    case meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE:
        return QStringLiteral("Google Cloud Translation");
    case meetingpb::MEETING_TRANSLATION_ENGINE_YOUDAO:
        return QStringLiteral("Youdao Translation");
    case meetingpb::MEETING_TRANSLATION_ENGINE_BAIDU:
        return QStringLiteral("Baidu Translate");
    case meetingpb::MEETING_TRANSLATION_ENGINE_ALIBABA:
        return QStringLiteral("Alibaba Cloud Translation");
    case meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL:
        return QStringLiteral("DeepL");
    default:
        return i18n::tr(container, QStringLiteral("common.unavailable"), QStringLiteral("未配置"));
    }
}

// Gives the engines that can be chosen now. While the answer is loading or has failed, the local
// engine alone counts as available. A proper answer is taken as it is, so one that marks nothing
// available gives an empty set.
QSet<int> availableEngines(const AsyncValue<meetingpb::GetMeetingCapabilitiesResponse> &capabilities)
{
    const meetingpb::GetMeetingCapabilitiesResponse *response = capabilities.valueOrNull();
    // An answer carrying an error record is no answer.
    if (!response || response->has_error())
        return {meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
    QSet<int> available;
    for (const meetingpb::MeetingTranslationEngineInfo &info : response->translation_engines()) {
        if (info.available())
            available.insert(info.engine());
    }
    return available;
}

// Switching on settles the source language; switching off also ends headphone translation, which
// must not stay on without subtitles. The languages are left as they are when switching off.
void setBilingual(ProviderContainer &container, bool on)
{
    container.notifier(bilingualSubtitlesProvider).set(on);
    if (on)
        settleSource(container);
    else
        container.notifier(headphoneLiveTranslationProvider).set(false);
}

// With source "auto", target "zh-CN" and subtitles off, switching on also turns subtitles on and
// sets the source to "en-US". Switching off touches nothing else, so the subtitles stay.
void setHeadphone(ProviderContainer &container, bool on)
{
    container.notifier(headphoneLiveTranslationProvider).set(on);
    if (!on)
        return;
    container.notifier(bilingualSubtitlesProvider).set(true);
    settleSource(container);
}

// Marks the source as explicit whatever the value, "auto" included.
void chooseSource(ProviderContainer &container, const QString &value)
{
    container.notifier(meetingSourceLanguageProvider).set(value);
    container.notifier(meetingSourceLanguageExplicitProvider).set(true);
    // Source and target must differ. Picking "zh-CN" as source while it is the target moves the
    // target to "en-US".
    if (value == container.read(meetingTargetLanguageProvider))
        container.notifier(meetingTargetLanguageProvider).set(fallbackLanguage(value));
}

// Does not compare with the source; the dialog relies on its target menu leaving the source
// language out.
void chooseTarget(ProviderContainer &container, const QString &value)
{
    container.notifier(meetingTargetLanguageProvider).set(value);
}

void chooseEngine(ProviderContainer &container, meetingpb::MeetingTranslationEngine engine)
{
    container.notifier(meetingTranslationEngineProvider).set(engine);
}

void setLlmCorrection(ProviderContainer &container, bool on)
{
    container.notifier(meetingLlmCorrectionProvider).set(on);
}

// Rounds down and keeps the result from 120 to 260: 199.7 gives 199, 90 gives 120 and 400 gives
// 260.
int deviceMenuWidth(double maxWidth)
{
    return static_cast<int>(std::clamp(std::floor(maxWidth), 120.0, 260.0));
}

} // namespace meeting_audio_settings

namespace mas = meeting_audio_settings;

namespace {

// Refills a menu without reporting the change as a user's choice.
void fill(QComboBox *menu, const QList<std::pair<QVariant, QString>> &items, const QVariant &current)
{
    // Clearing and adding move the current index, which would otherwise send change signals for
    // each refill.
    const QSignalBlocker blocker(menu);
    menu->clear();
    for (const auto &[value, label] : items)
        menu->addItem(label, value);
    const int index = menu->findData(current);
    // findData gives -1 for a value that is not listed, and the first entry is shown instead. This
    // affects the menu alone; the stored choice is not rewritten.
    menu->setCurrentIndex(std::max(0, index));
}

// One fixed size for the 20 and 22 pixel icons keeps the texts beside them aligned and gives the
// label its space before a pixmap is set.
QLabel *iconLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(22, 22);
    return label;
}

} // namespace

// ---- Device selector ----

MeetingDeviceSelector::MeetingDeviceSelector(ProviderContainer &container, double maxWidth, bool output,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_output(output)
{
    // One class serves both directions: the output flag picks the object names here and the
    // providers, icon and default text later.
    setObjectName(output ? MCPDebugKeys::meetingOutputDeviceSelector()
                         : QStringLiteral("meeting_input_device_selector"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = iconLabel(this);
    row->addWidget(m_icon);
    m_menu = new ElidingComboBox(this);
    m_menu->setObjectName(output ? MCPDebugKeys::meetingOutputDeviceMenu()
                                 : QStringLiteral("meeting_input_device_menu"));
    // As wide as the longest device up to the maximum; longer names are cut.
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Below the 120 that deviceMenuWidth returns at the least, so the minimum can never exceed the
    // maximum.
    m_menu->setMinimumWidth(80);
    m_menu->view()->setTextElideMode(Qt::ElideRight);
    // activated fires for a user's choice and not for an index set by code, so refilling the menu
    // cannot write back to the provider.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_menu->itemData(index);
        // The default entry carries an invalid QVariant, which becomes an empty optional: no
        // particular device is chosen. Other entries carry the device id.
        const std::optional<QString> id = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        m_container.notifier(m_output ? selectedOutputDeviceIdProvider : selectedInputDeviceIdProvider).set(id);
    });
    row->addWidget(m_menu);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(output ? MCPDebugKeys::meetingOutputDeviceRefresh()
                                    : QStringLiteral("meeting_input_device_refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(18, 18));
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(m_container.read(recordingControllerProvider)->refreshInputDevices()); });
    row->addWidget(m_refresh);
    // Packed at the start when the selector is given a whole line.
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Needs m_menu, and applyTheme needs the icon and refresh button, so both calls come after the
    // widgets are made.
    setMaxWidth(maxWidth);
    applyTheme();

    // Watched last, because render uses the menu and the refresh button. Both the device list and
    // the chosen id matter, as either can change which entry is current.
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(output ? audioOutputDevicesProvider : audioInputDevicesProvider,
                     [this](const QList<AudioDeviceEntry> &) { render(); });
    m_watcher->watch(output ? selectedOutputDeviceIdProvider : selectedInputDeviceIdProvider,
                     [this](const std::optional<QString> &) { render(); });
}

// Defaulted here and not in the header, so that the watcher can be deleted through its complete
// type.
MeetingDeviceSelector::~MeetingDeviceSelector() = default;

// Lets the owner adapt the menu to its own width after construction; the value passes through the
// limits of deviceMenuWidth.
void MeetingDeviceSelector::setMaxWidth(double maxWidth)
{
    m_menu->setMaximumWidth(mas::deviceMenuWidth(maxWidth));
}

// Rebuilds the menu from the device list and the chosen id, and sets the translated texts again.
void MeetingDeviceSelector::render()
{
    const QString defaultText = m_output ? i18n::tr(&m_container, QStringLiteral("meeting.recording.default_speaker"),
                                                    QStringLiteral("系统默认输出设备"))
                                         : i18n::tr(&m_container, QStringLiteral("meeting.recording.default_mic"),
                                                    QStringLiteral("系统默认麦克风"));
    // The default entry must stay first, because fill falls back to index 0 when the chosen device
    // is no longer connected.
    QList<std::pair<QVariant, QString>> items{{QVariant(), defaultText}};
    // A device without a label is listed by its id, so no entry is blank.
    for (const AudioDeviceEntry &device :
         m_container.read(m_output ? audioOutputDevicesProvider : audioInputDevicesProvider))
        items.append({device.id, device.label.isEmpty() ? device.id : device.label});
    const std::optional<QString> chosen =
        m_container.read(m_output ? selectedOutputDeviceIdProvider : selectedInputDeviceIdProvider);
    fill(m_menu, items, chosen ? QVariant(*chosen) : QVariant());
    m_menu->setPlaceholderText(defaultText);
    // Read after fill, so it names the entry now shown; a name cut short in the menu can be read
    // in full here.
    m_menu->setToolTip(m_menu->currentText());
    const QString tip =
        i18n::tr(&m_container, QStringLiteral("meeting.recording.refresh_devices"), QStringLiteral("刷新设备列表"));
    m_refresh->setToolTip(tip);
    m_refresh->setAccessibleName(tip);
}

// Icons are drawn in theme colours and have to be made again for each theme; the microphone or
// speaker pixmap also follows the screen's pixel ratio.
void MeetingDeviceSelector::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor hint = theme.inputDecoration.hintColor;
    m_icon->setPixmap(
        AppIcons::pixmap(m_output ? QStringLiteral("speaker") : QStringLiteral("mic"), hint, 20, devicePixelRatioF()));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSurfaceVariant, 18));
}

// Theme events can arrive while the constructor is still running, and m_refresh is the last widget
// applyTheme needs. The flag stops a restyle that raises another change event from entering again.
void MeetingDeviceSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) && m_refresh && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}

// ---- Settings button ----

AudioProcessingSettingsButton::AudioProcessingSettingsButton(ProviderContainer &container, QWidget *parent)
    : QPushButton(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingAudioSettingsButton());
    setProperty("variant", QStringLiteral("outlined"));
    setCursor(Qt::PointingHandCursor);
    // The dialog gets the container, so both widgets work on the same providers and this button's
    // text follows a switch flipped in the dialog.
    connect(this, &QPushButton::clicked, this, [this] { AudioProcessingSettingsDialog::open(this, m_container); });
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(bilingualSubtitlesProvider, [this](bool) { render(); });
    m_watcher->watch(headphoneLiveTranslationProvider, [this](bool) { render(); });
}

// As with the selector, unique_ptr needs the complete watcher type at this point.
AudioProcessingSettingsButton::~AudioProcessingSettingsButton() = default;

// Shows the current mode as the button's text.
void AudioProcessingSettingsButton::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    setIcon(AppIcons::icon(QStringLiteral("tune"), theme.outlinedButton.foreground.value_or(theme.colorScheme.primary),
                           18));
    setToolTip(i18n::tr(&m_container, QStringLiteral("meeting.audio.settings"), QStringLiteral("会议音频与字幕设置")));
    // Headphone translation is tested first: it brings subtitles with it, so testing subtitles
    // first would hide it.
    if (m_container.read(headphoneLiveTranslationProvider))
        setText(i18n::tr(&m_container, QStringLiteral("meeting.interpretation.title"), QStringLiteral("耳机实时翻译")));
    else if (m_container.read(bilingualSubtitlesProvider))
        setText(i18n::tr(&m_container, QStringLiteral("meeting.translation.bilingual"), QStringLiteral("双语字幕")));
    else
        setText(i18n::tr(&m_container, QStringLiteral("meeting.audio.settings_short"), QStringLiteral("音频与字幕")));
    // A translated "&" is a character, not a shortcut mark.
    setText(text().replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// The watcher is created at the end of the constructor, so testing it skips theme events sent
// before that. render is used instead of a separate theme step, because the icon colour is set
// there.
void AudioProcessingSettingsButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) && m_watcher && !m_applyingTheme) {
        m_applyingTheme = true;
        render();
        m_applyingTheme = false;
    }
}

// ---- Dialog ----

AudioProcessingSettingsDialog *AudioProcessingSettingsDialog::open(QWidget *parent, ProviderContainer &container)
{
    auto *frame = new ResponsiveDialog(parent, true);
    frame->setObjectName(MCPDebugKeys::meetingAudioSettingsDialog());
    auto *dialog = new AudioProcessingSettingsDialog(container, frame);
    frame->setContent(dialog);
    // Runs once the content sits in its frame, because the height depends on the width the labels
    // can wrap to.
    dialog->fitHeight();
    // The button is created with the frame as parent by the content's constructor and placed in
    // the frame's action area here.
    frame->addAction(dialog->m_ok);
    frame->open();
    return dialog;
}

// Builds the rows from top to bottom, then the OK button, then the theme, then the watches. render
// and applyTheme go through the members set by the build functions, so neither may run before
// those are done.
AudioProcessingSettingsDialog::AudioProcessingSettingsDialog(ProviderContainer &container, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_frame(frame)
{
    setObjectName(MCPDebugKeys::meetingAudioSettingsContent());
    frame->setTitle(i18n::tr(&m_container, QStringLiteral("meeting.audio.settings"), QStringLiteral("会议音频与字幕")));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = responsiveDialogScrollArea(this);
    outer->addWidget(scroll);
    m_scroll = scroll;
    // Made without a parent; setWidget hands it to the scroll area.
    auto *body = new QWidget;
    m_body = body;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    // Collects the lines it adds, so applyTheme can colour them later.
    const auto divider = [this, body, column] {
        auto *line = new QFrame(body);
        line->setFixedHeight(1);
        m_dividers.append(line);
        column->addWidget(line);
    };

    buildProcessingRow(body, column);
    divider();
    buildSubtitleSwitches(column);
    buildLanguageMenus(column);
    divider();
    column->addWidget(switchRow(QStringLiteral("meeting_llm_correction_switch"), {}, m_correctionTitle,
                                m_correctionDetail, m_correction));
    connect(m_correction, &ToggleSwitch::clicked, this, [this](bool on) { mas::setLlmCorrection(m_container, on); });
    column->addStretch();

    m_ok = new QPushButton(frame);
    m_ok->setObjectName(MCPDebugKeys::meetingAudioSettingsOk());
    m_ok->setProperty("variant", QStringLiteral("filled"));
    // OK just closes the frame. Each choice is written to its provider when it is made, so there
    // is nothing left to save.
    connect(m_ok, &QPushButton::clicked, frame, &QDialog::accept);

    applyTheme();
    // render reads seven providers and each one is watched here; a provider added to render needs
    // a watch too, or the dialog would show an old value.
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(bilingualSubtitlesProvider, [this](bool) { render(); });
    m_watcher->watch(headphoneLiveTranslationProvider, [this](bool) { render(); });
    m_watcher->watch(meetingSourceLanguageProvider, [this](const QString &) { render(); });
    m_watcher->watch(meetingTargetLanguageProvider, [this](const QString &) { render(); });
    m_watcher->watch(meetingTranslationEngineProvider, [this](meetingpb::MeetingTranslationEngine) { render(); });
    m_watcher->watch(meetingLlmCorrectionProvider, [this](bool) { render(); });
    m_watcher->watch(meetingCapabilitiesProvider,
                     [this](const AsyncValue<meetingpb::GetMeetingCapabilitiesResponse> &) { render(); });
}

// This row informs and has no control: an icon, two texts and a check mark that is always shown.
void AudioProcessingSettingsDialog::buildProcessingRow(QWidget *body, QVBoxLayout *column)
{
    auto *apm = new QWidget(body);
    auto *apmRow = new QHBoxLayout(apm);
    apmRow->setContentsMargins(0, 0, 0, 0);
    apmRow->setSpacing(12);
    m_apmIcon = iconLabel(apm);
    apmRow->addWidget(m_apmIcon, 0, Qt::AlignTop);
    auto *apmTexts = new QVBoxLayout;
    apmTexts->setSpacing(2);
    m_apmTitle = new QLabel(apm);
    m_apmTitle->setWordWrap(true);
    apmTexts->addWidget(m_apmTitle);
    m_apmDetail = new QLabel(apm);
    m_apmDetail->setWordWrap(true);
    apmTexts->addWidget(m_apmDetail);
    apmRow->addLayout(apmTexts, 1);
    m_apmCheck = iconLabel(apm);
    apmRow->addWidget(m_apmCheck, 0, Qt::AlignVCenter);
    column->addWidget(apm);
}

// The two switches depend on each other, but neither handler touches the other switch. Turning
// subtitles off clears the headphone provider, its watch calls render, and render unchecks the
// second switch.
void AudioProcessingSettingsDialog::buildSubtitleSwitches(QVBoxLayout *column)
{
    column->addWidget(
        switchRow(MCPDebugKeys::meetingBilingualSwitch(), {}, m_bilingualTitle, m_bilingualDetail, m_bilingual));
    connect(m_bilingual, &ToggleSwitch::clicked, this, [this](bool on) { mas::setBilingual(m_container, on); });
    column->addWidget(switchRow(MCPDebugKeys::meetingHeadphoneSwitch(), QStringLiteral("record_voice_over"),
                                m_headphoneTitle, m_headphoneDetail, m_headphone));
    connect(m_headphone, &ToggleSwitch::clicked, this, [this](bool on) { mas::setHeadphone(m_container, on); });
}

// The target and engine rows are kept in members because render hides them without subtitles. The
// source row is not kept, as it stays visible.
void AudioProcessingSettingsDialog::buildLanguageMenus(QVBoxLayout *column)
{
    column->addWidget(menuRow(MCPDebugKeys::meetingSourceLanguage(), m_sourceLabel, m_source));
    connect(m_source, &QComboBox::activated, this,
            [this](int index) { mas::chooseSource(m_container, m_source->itemData(index).toString()); });
    m_targetRow = menuRow(MCPDebugKeys::meetingTargetLanguage(), m_targetLabel, m_target);
    column->addWidget(m_targetRow);
    connect(m_target, &QComboBox::activated, this,
            [this](int index) { mas::chooseTarget(m_container, m_target->itemData(index).toString()); });
    m_engineRow = menuRow(MCPDebugKeys::meetingTranslationEngine(), m_engineLabel, m_engine);
    column->addWidget(m_engineRow);
    // The engine is stored in the menu as an int and cast back to the enum here; render searches
    // with an int as well, so both sides must keep to that type.
    connect(m_engine, &QComboBox::activated, this, [this](int index) {
        mas::chooseEngine(m_container,
                          static_cast<meetingpb::MeetingTranslationEngine>(m_engine->itemData(index).toInt()));
    });
}

AudioProcessingSettingsDialog::~AudioProcessingSettingsDialog() = default;

// Builds a row and returns its widgets through the reference parameters, so the caller's members
// are set by the time it connects them. The row has no parent until the caller adds it to a
// layout.
QWidget *AudioProcessingSettingsDialog::switchRow(const QString &key, const QString &icon, QLabel *&title,
                                                  QLabel *&detail, ToggleSwitch *&toggle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (!icon.isEmpty()) {
        QLabel *mark = iconLabel(row);
        // The name is kept on the label because the pixmap depends on the theme; applyTheme reads
        // it back to draw the icon.
        mark->setProperty("iconName", icon);
        m_rowIcons.append(mark);
        layout->addWidget(mark, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title = new QLabel(row);
    title->setWordWrap(true);
    texts->addWidget(title);
    detail = new QLabel(row);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // The stretch lets the texts take the spare width and wrap, and holds the switch at the right
    // edge.
    layout->addLayout(texts, 1);
    toggle = new ToggleSwitch(row);
    toggle->setObjectName(key);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Puts the label above the menu and returns both through the reference parameters, as switchRow
// does.
QWidget *AudioProcessingSettingsDialog::menuRow(const QString &key, QLabel *&label, QComboBox *&menu)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label = new QLabel(row);
    layout->addWidget(label);
    menu = new QComboBox(row);
    menu->setObjectName(key);
    // Ties the label to the menu, so a shortcut in the label's text moves the focus there.
    label->setBuddy(menu);
    layout->addWidget(menu);
    return row;
}

// Sets texts, switches and menus from the providers in one pass, so any single change leaves the
// dialog consistent. The order at the end matters: rows are shown or hidden before the height is
// measured.
void AudioProcessingSettingsDialog::render()
{
    ProviderContainer *c = &m_container;
    m_apmTitle->setText(i18n::tr(c, QStringLiteral("meeting.audio.webrtc_apm"), QStringLiteral("WebRTC 音频处理")));
    m_apmDetail->setText(i18n::tr(c, QStringLiteral("meeting.audio.webrtc_apm_detail"),
                                  QStringLiteral("回声消除、降噪和自动增益由采集端 APM 统一处理")));
    m_bilingualTitle->setText(i18n::tr(c, QStringLiteral("meeting.translation.bilingual"), QStringLiteral("双语字幕")));
    m_bilingualDetail->setText(i18n::tr(c, QStringLiteral("meeting.translation.segmented_detail"),
                                        QStringLiteral("Sherpa 确认一句后提交翻译，原文与译文同时显示")));
    m_headphoneTitle->setText(
        i18n::tr(c, QStringLiteral("meeting.interpretation.title"), QStringLiteral("耳机实时翻译")));
    m_headphoneDetail->setText(
        i18n::tr(c, QStringLiteral("meeting.interpretation.detail"),
                 QStringLiteral("将稳定译文逐句播放到所选输出设备，建议使用耳机；播放声音不会写入会议录音")));
    m_sourceLabel->setText(
        i18n::tr(c, QStringLiteral("meeting.translation.source_language"), QStringLiteral("原始语言")));
    m_targetLabel->setText(
        i18n::tr(c, QStringLiteral("meeting.translation.target_language"), QStringLiteral("目标语言")));
    m_engineLabel->setText(i18n::tr(c, QStringLiteral("meeting.translation.engine"), QStringLiteral("翻译引擎")));
    m_correctionTitle->setText(
        i18n::tr(c, QStringLiteral("meeting.postprocess.llm_correction"), QStringLiteral("LLM 局部校正")));
    m_correctionDetail->setText(i18n::tr(c, QStringLiteral("meeting.postprocess.llm_correction_detail"),
                                         QStringLiteral("仅校正低置信度或 Sherpa 与 Qwen 有分歧的短窗口")));
    m_ok->setText(i18n::tr(c, QStringLiteral("common.ok"), QStringLiteral("确定")));

    const bool bilingual = m_container.read(bilingualSubtitlesProvider);
    m_bilingual->setChecked(bilingual);
    m_headphone->setChecked(m_container.read(headphoneLiveTranslationProvider));
    m_correction->setChecked(m_container.read(meetingLlmCorrectionProvider));

    const QString source = m_container.read(meetingSourceLanguageProvider);
    const QString target = m_container.read(meetingTargetLanguageProvider);
    QList<std::pair<QVariant, QString>> sources;
    // Automatic detection is offered only without subtitles, which need a definite source.
    for (const mas::LanguageItem &item : mas::languageItems(c, std::nullopt, !bilingual))
        sources.append({item.value, item.label});
    fill(m_source, sources, source);
    QList<std::pair<QVariant, QString>> targets;
    // The source language is left out, so the two menus cannot be set to the same language. With
    // source "ja-JP" the targets are English, Chinese and Korean; with "auto" the four table
    // languages are listed.
    for (const mas::LanguageItem &item : mas::languageItems(c, source, false)) {
        if (item.value != QLatin1String("auto"))
            targets.append({item.value, item.label});
    }
    fill(m_target, targets, target);

    const QSet<int> available = mas::availableEngines(m_container.read(meetingCapabilitiesProvider));
    const QList<meetingpb::MeetingTranslationEngine> offered = mas::offeredEngines();
    const meetingpb::MeetingTranslationEngine preferred = m_container.read(meetingTranslationEngineProvider);
    // A stored engine that is not offered is displayed as the local one, but the provider keeps
    // its value.
    const meetingpb::MeetingTranslationEngine shown =
        offered.contains(preferred) ? preferred : meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN;
    const QString unavailable = i18n::tr(c, QStringLiteral("common.unavailable"), QStringLiteral("未配置"));
    QList<std::pair<QVariant, QString>> engines;
    // Engines that are not available stay in the list with a note, so the user can see they exist:
    // "DeepL" becomes "DeepL (未配置)".
    for (const meetingpb::MeetingTranslationEngine engine : offered) {
        const QString label = mas::engineLabel(engine, c);
        engines.append(
            {int(engine), available.contains(engine) ? label : label + QStringLiteral(" (%1)").arg(unavailable)});
    }
    fill(m_engine, engines, int(shown));
    // Disabling goes through the item model, as QComboBox has no call for a single entry. fill
    // makes new items on each render, so the state has to be set again. Item i belongs to
    // offered[i] because the entries were added in that order.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_engine->model())) {
        for (int i = 0; i < offered.size(); ++i)
            model->item(i)->setEnabled(available.contains(offered[i]));
    }
    // Without subtitles nothing is translated into a target, so both rows give up their space.
    m_targetRow->setVisible(bilingual);
    m_engineRow->setVisible(bilingual);
    fitHeight();
}

// Measures the body at the present width and asks the scroll area for that height, but for no more
// than its maximum. A body that needs 300 under a maximum of 500 gets 300; one that needs 700 gets
// 500 and scrolls.
void AudioProcessingSettingsDialog::fitHeight()
{
    // As tall as the choices up to the limit, so nothing scrolls needlessly.
    const int available = std::max(200, width() - 12);
    const int forWidth = m_body->layout()->heightForWidth(available);
    // heightForWidth gives -1 when nothing in the layout depends on the width; the plain size hint
    // is used then.
    const int wanted = forWidth > 0 ? forWidth : m_body->sizeHint().height();
    m_scroll->setMinimumHeight(std::min(m_scroll->maximumHeight(), wanted));
}

// Colours the icons, texts and divider lines. It reads no meeting state, so it can run apart from
// render, but it needs the rows built, because it goes through their labels and the collected
// icons and lines.
void AudioProcessingSettingsDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const QColor hint = theme.inputDecoration.hintColor;
    const qreal ratio = devicePixelRatioF();
    m_apmIcon->setPixmap(AppIcons::pixmap(QStringLiteral("graphic_eq"), theme.colorScheme.primary, 22, ratio));
    m_apmCheck->setPixmap(AppIcons::pixmap(QStringLiteral("check_circle"), status.success, 20, ratio));
    for (QLabel *mark : std::as_const(m_rowIcons))
        mark->setPixmap(AppIcons::pixmap(mark->property("iconName").toString(), theme.colorScheme.primary, 22, ratio));
    const QString titleCss = ThemeContextX::textCss(theme.textTheme.bodyLarge, theme.colorScheme.onSurface, 1.0, 600);
    const QString detailCss = ThemeContextX::textCss(theme.textTheme.bodySmall, hint);
    // Titles, details and menu labels are styled by group; a label added to a row has to join one
    // of these lists to follow the theme.
    for (QLabel *title : {m_apmTitle, m_bilingualTitle, m_headphoneTitle, m_correctionTitle})
        title->setStyleSheet(titleCss);
    for (QLabel *detail : {m_apmDetail, m_bilingualDetail, m_headphoneDetail, m_correctionDetail})
        detail->setStyleSheet(detailCss);
    const QString labelCss = ThemeContextX::textCss(theme.textTheme.labelLarge, theme.colorScheme.onSurfaceVariant);
    for (QLabel *label : {m_sourceLabel, m_targetLabel, m_engineLabel})
        label->setStyleSheet(labelCss);
    for (QWidget *line : std::as_const(m_dividers))
        line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(theme.divider.color)));
}

// The constructor applies the theme itself just before it creates the watcher, so events skipped
// by the watcher test lose nothing. Setting stylesheets can raise change events again, and the
// flag ends that loop.
void AudioProcessingSettingsDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) && m_watcher && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}
