/*
 * Builds the settings page for file logging and keeps it in step with the application's log
 * service. The constructor creates three stacked views (loading, failed, content) and then asks
 * for a first snapshot. Results come back through coroutines: readSnapshot() stores what the
 * service returned and calls render(), while update() and clear() change something in the service
 * and then ask for a new snapshot. render() writes the texts and picks the view, and
 * renderConfig() fills the switch and dropdowns from the service's own configuration. Coroutines
 * hold a QPointer to the page, because it may be destroyed while they wait, and a generation
 * counter drops reads that a newer one has overtaken.
 */
#include "features/settings/ui/pages/log_settings_page.h"

#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/settings.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/centred_page_scroll.h"
#include "core/log/app_log_service.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/settings/presentation/providers/log_settings_providers.h"
#include "features/settings/ui/widgets/settings_section_builder.h"
#include "features/settings/ui/widgets/settings_subpage_bar.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

const CentredPageColumn kLogColumn{.compactMaxWidth = 1040, .maxWidth = 1040, .top = true};
// Compared with the page's own width in resizeEvent(): 899 px stacks the cards, 900 px puts them
// in a row.
constexpr int kSideBySideWidth = 900;
// Fixed, so the card keeps its height however long the log is; the text scrolls inside the box.
constexpr int kPreviewHeight = 420;

// The logRole property is what the style sheet in applyTheme() selects on, so both cards share one
// rule while each keeps its own object name.
QWidget *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("logRole", QStringLiteral("card"));
    return frame;
}

// Shows value among the choices; a value stored by other means is added as it reads.
void selectValue(QComboBox *combo, const QList<int> &choices, int value, const std::function<QString(int)> &label)
{
    // Clearing and refilling moves the current index several times; with signals blocked, no
    // listener can take that for a choice.
    const QSignalBlocker block(combo);
    combo->clear();
    QList<int> values = choices;
    // With the choices 5, 10, 20, 50 and a stored 30, the list becomes 5, 10, 20, 50, 30: the
    // extra value goes last, unsorted, and findData() below is sure to find it.
    if (!values.contains(value))
        values.append(value);
    for (int v : values)
        combo->addItem(label(v), v);
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

// The order matters: the views must exist before anything renders or styles them, and the first
// snapshot is requested last, when there is a complete page to show it in. The service is read
// from the container once and used through this pointer for the page's whole life.
LogSettingsPage::LogSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_service(container.read(appLogServiceProvider))
{
    setObjectName(MCPDebugKeys::logSettingsPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildAppBar(outer);

    m_views = new QStackedWidget(this);
    outer->addWidget(m_views, 1);
    // These three calls add the views in the order of the View enum (loading 0, failed 1, content
    // 2). render() and view() cast between the enum and the stack index, so a new view has to go
    // in the same place in both.
    buildLoadingView();
    buildFailedView();
    buildContent();
    connectDropdowns();

    // A language change only needs render(), which works from the snapshot and configuration
    // already held; no log file has to be read again.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
    applyTheme();
    requestSnapshot();
}

// The title label belongs to the bar; the page keeps a pointer to it so that render() can set its
// text along with the others.
void LogSettingsPage::buildAppBar(QVBoxLayout *outer)
{
    auto *bar = new SettingsSubpageBar(m_container, QStringLiteral("log_settings"), this);
    m_title = bar->titleLabel();
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(MCPDebugKeys::logSettingsRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, &LogSettingsPage::requestSnapshot);
    bar->addAction(m_refresh);
    outer->addWidget(bar);
}

// The ring starts with an invalid colour, since the theme's primary colour is given to it by
// applyTheme().
void LogSettingsPage::buildLoadingView()
{
    auto *loading = new QWidget;
    loading->setObjectName(MCPDebugKeys::logSettingsLoading());
    auto *loadingColumn = new QVBoxLayout(loading);
    m_loadingRing = new ProgressRing(QColor(), 36, 3, loading);
    loadingColumn->addWidget(m_loadingRing, 0, Qt::AlignCenter);
    m_views->addWidget(loading);
}

// The stretches above and below keep the icon, text and button in the vertical middle. Retry calls
// the same requestSnapshot() as the bar's refresh button; this view stays up until that read has
// ended.
void LogSettingsPage::buildFailedView()
{
    auto *failed = new QWidget;
    failed->setObjectName(MCPDebugKeys::logSettingsFailed());
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    m_failedIcon = new QLabel(failed);
    m_failedIcon->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_failedIcon);
    m_failedText = new QLabel(failed);
    m_failedText->setAlignment(Qt::AlignCenter);
    m_failedText->setWordWrap(true);
    failedColumn->addWidget(m_failedText);
    m_retry = new QPushButton(failed);
    m_retry->setObjectName(MCPDebugKeys::logSettingsRetry());
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    connect(m_retry, &QPushButton::clicked, this, &LogSettingsPage::requestSnapshot);
    failedColumn->addWidget(m_retry, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    m_views->addWidget(failed);
}

// The cards sit in a QBoxLayout rather than a QVBoxLayout because resizeEvent() turns its
// direction. In a row, the factors 4 and 6 share out the width: of 1000 px for the cards, about
// 400 go to storage and 600 to the preview, as long as their minimum widths allow it.
void LogSettingsPage::buildContent()
{
    auto *scroll = new CentredPageScroll(nullptr, kLogColumn);
    scroll->setObjectName(MCPDebugKeys::logSettingsContent());
    QWidget *column = scroll->content();
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom, column);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(16);
    m_views->addWidget(scroll);

    buildStorageCard(column);
    buildPreviewCard(column);

    m_cards->addWidget(m_storageCard, 4, Qt::AlignTop);
    m_cards->addWidget(m_previewCard, 6, Qt::AlignTop);
    m_cards->addStretch(0);
}

// Only the structure is made here. Texts come from render(), colours from applyTheme(), and the
// states of the switch and dropdowns from renderConfig().
void LogSettingsPage::buildStorageCard(QWidget *column)
{
    m_storageCard = card(column, QStringLiteral("log_settings_storage_card"));
    auto *storage = new QVBoxLayout(m_storageCard);
    storage->setContentsMargins(20, 18, 20, 18);
    storage->setSpacing(10);
    m_storageTitle = new QLabel(m_storageCard);
    storage->addWidget(m_storageTitle);
    m_privacy = new QLabel(m_storageCard);
    m_privacy->setWordWrap(true);
    storage->addWidget(m_privacy);
    m_enabled = SettingsSectionBuilder::buildSwitchSetting(m_storageCard, {}, {}, true, false);
    connect(m_enabled, &SettingsTile::controlChanged, this, [this](const QVariant &on) {
        // The copy is taken from the service's configuration at the moment of the click and
        // changes one field, so the other settings are saved as they stand.
        fireAndForget(update(m_service->config().copyWith({.fileLoggingEnabled = on.toBool()})));
    });
    // Negative side margins push the tile's contents rectangle out by 16 px on the left and right.
    m_enabled->setContentsMargins(-16, 0, -16, 0);
    SettingsSectionBuilder::switchOf(m_enabled)->setObjectName(MCPDebugKeys::logSettingsEnabled());
    storage->addWidget(m_enabled);
    m_level = addDropdown(m_storageCard, storage, MCPDebugKeys::logSettingsLevel(), &m_levelLabel);
    m_maxSize = addDropdown(m_storageCard, storage, MCPDebugKeys::logSettingsMaxSize(), &m_sizeLabel);
    m_fileCount = addDropdown(m_storageCard, storage, QStringLiteral("log_settings_file_count"), &m_countLabel);
    m_retention = addDropdown(m_storageCard, storage, MCPDebugKeys::logSettingsRetention(), &m_retentionLabel);
    storage->addWidget(settingsDivider(m_storageCard));
    m_directoryHeading = new QLabel(m_storageCard);
    storage->addWidget(m_directoryHeading);
    m_directory = new QLabel(m_storageCard);
    m_directory->setObjectName(MCPDebugKeys::logSettingsDirectory());
    m_directory->setWordWrap(true);
    // A path is shown character for character; without this, a QLabel could take one that contains
    // tags for rich text.
    m_directory->setTextFormat(Qt::PlainText);
    m_directory->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    storage->addWidget(m_directory);
    m_usage = new QLabel(m_storageCard);
    m_usage->setObjectName(MCPDebugKeys::logSettingsUsage());
    m_usage->setWordWrap(true);
    storage->addWidget(m_usage);
    m_clear = new QPushButton(m_storageCard);
    m_clear->setObjectName(MCPDebugKeys::logSettingsClear());
    m_clear->setProperty("variant", QStringLiteral("outlined"));
    connect(m_clear, &QPushButton::clicked, this, [this] { fireAndForget(clear()); });
    storage->addWidget(m_clear, 0, Qt::AlignLeft);
    storage->addStretch(1);
}

// The box stacks the log text and the "empty" label at one fixed height, so switching between them
// in render() does not move the layout.
void LogSettingsPage::buildPreviewCard(QWidget *column)
{
    m_previewCard = card(column, QStringLiteral("log_settings_preview_card"));
    auto *preview = new QVBoxLayout(m_previewCard);
    preview->setContentsMargins(20, 18, 20, 18);
    preview->setSpacing(10);
    m_previewTitle = new QLabel(m_previewCard);
    preview->addWidget(m_previewTitle);
    m_previewDescription = new QLabel(m_previewCard);
    m_previewDescription->setWordWrap(true);
    preview->addWidget(m_previewDescription);
    m_previewBox = new QStackedWidget(m_previewCard);
    m_previewBox->setObjectName(MCPDebugKeys::logSettingsPreviewBox());
    m_previewBox->setFixedHeight(kPreviewHeight);
    m_preview = new QPlainTextEdit;
    m_preview->setObjectName(MCPDebugKeys::logSettingsPreview());
    m_preview->setReadOnly(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // One log line stays on one row and long lines scroll sideways, which is why render() has to
    // set the horizontal position itself.
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-width font where no family is called "monospace".
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_preview->setFont(mono);
    m_previewBox->addWidget(m_preview);
    m_empty = new QLabel;
    m_empty->setObjectName(MCPDebugKeys::logSettingsEmpty());
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_previewBox->addWidget(m_empty);
    preview->addWidget(m_previewBox);
}

// activated fires only when the user picks an entry, not when renderConfig() sets the index, so
// redrawing the page cannot start a save. It also fires when the current entry is picked again,
// which saves the same value once more. The handlers read the item's data, not its label: picking
// "20 MB" passes the number 20 to maxFileSizeMb.
void LogSettingsPage::connectDropdowns()
{
    connect(m_level, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // The item data holds the level as an int, the way renderConfig() put it in, and is cast
        // back here.
        fireAndForget(update(m_service->config().copyWith({.level = AppLogLevel(m_level->itemData(i).toInt())})));
    });
    connect(m_maxSize, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        fireAndForget(update(m_service->config().copyWith({.maxFileSizeMb = m_maxSize->itemData(i).toInt()})));
    });
    connect(m_fileCount, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        fireAndForget(update(m_service->config().copyWith({.retainedFiles = m_fileCount->itemData(i).toInt()})));
    });
    connect(m_retention, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        fireAndForget(update(m_service->config().copyWith({.retentionDays = m_retention->itemData(i).toInt()})));
    });
}

// The widgets are deleted by their Qt parents. Coroutines still waiting find their QPointer null
// and stop before touching the page.
LogSettingsPage::~LogSettingsPage() = default;

// Adds a label with its dropdown below it, returning the dropdown and handing the label back
// through the pointer, which must not be null. The label is left without text and the dropdown
// without entries; render() and renderConfig() fill them. The buddy link lets a mnemonic in the
// label move focus to the dropdown.
QComboBox *LogSettingsPage::addDropdown(QWidget *parent, QBoxLayout *column, const QString &key, QLabel **label)
{
    *label = new QLabel(parent);
    column->addWidget(*label);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(key);
    combo->setProperty("variant", QStringLiteral("outlined"));
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    (*label)->setBuddy(combo);
    column->addWidget(combo);
    return combo;
}

QString LogSettingsPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// The stack index is the only record of the state, so the result is right only while the views are
// added in the enum's order.
LogSettingsPage::View LogSettingsPage::view() const
{
    return View(m_views->currentIndex());
}

// Read from the layout itself, so there is no separate flag that could disagree with what is on
// screen.
bool LogSettingsPage::cardsSideBySide() const
{
    return m_cards->direction() == QBoxLayout::LeftToRight;
}

// Each request takes a new generation, and only the latest may change the page. If requests 2 and
// 3 overlap, the result of 2 is dropped even if it arrives last, because m_generation is already
// 3.
void LogSettingsPage::requestSnapshot()
{
    fireAndForget(readSnapshot(++m_generation));
}

QCoro::Task<> LogSettingsPage::readSnapshot(quint64 generation)
{
    QPointer<LogSettingsPage> self(this);
    AppLogService *service = m_service;
    auto read = awaitOutcome(service->snapshot(), {});
    const Outcome<AppLogSnapshot> snapshot = co_await read;
    // The pointer has to be tested first: m_generation is a member and cannot be read once the
    // page is gone.
    if (!self || generation != m_generation)
        co_return;
    // A failed read leaves the earlier snapshot in m_snapshot, but render() checks m_failed and
    // shows the failed view until a later read succeeds.
    m_failed = !snapshot;
    if (snapshot)
        m_snapshot = *snapshot;
    render();
}

// One save runs at a time; a call made during another returns at once, and its change is dropped,
// not queued.
QCoro::Task<> LogSettingsPage::update(AppLogConfig config)
{
    if (m_saving)
        co_return;
    QPointer<LogSettingsPage> self(this);
    ProviderContainer &container = m_container;
    AppLogService *service = m_service;
    m_saving = true;
    // Locks the controls for the duration of the save. The service still has the old configuration
    // here, so a dropdown just changed goes back to the stored value until the save is done.
    renderConfig();
    auto save = awaitOutcome(service->updateConfig(config), {});
    const Outcome<void> saved = co_await save;
    if (!self)
        co_return;
    // Asked for after a failure as well as a success, so the page shows what the service really
    // has rather than what was wanted.
    requestSnapshot();
    if (!saved)
        ScaffoldMessengerX::showError(container, text(QStringLiteral("settings.logs.save_failed")));
    m_saving = false;
    // Unlocks the controls and shows the configuration the service holds now, which need not be
    // the requested one if the save failed.
    renderConfig();
}

// The dialog answers through a callback, which resolves a copy of the AsyncResult that this
// coroutine is waiting on.
QCoro::Task<> LogSettingsPage::clear()
{
    QPointer<LogSettingsPage> self(this);
    ProviderContainer &container = m_container;
    AppLogService *service = m_service;
    AsyncResult<std::optional<bool>> answer;
    AppDialog::confirm(
        this, text(QStringLiteral("settings.logs.clear.confirm.title")),
        text(QStringLiteral("settings.logs.clear.confirm.body")), text(QStringLiteral("settings.logs.clear")),
        [answer](std::optional<bool> yes) mutable { answer.resolve(yes); },
        text(QStringLiteral("common.cancel"), QStringLiteral("取消")), QStringLiteral("log_settings_clear_confirm"),
        QStringLiteral("log_settings_clear_cancel"), true);
    const std::optional<bool> yes = co_await answer;
    // A dialog closed without an answer gives an empty optional, which counts as a no.
    if (!yes.value_or(false))
        co_return;
    // Works through the local service pointer, not the member, so a confirmed wipe goes ahead even
    // if the page has been closed meanwhile. Only the steps that touch the page come after the
    // test of self.
    auto wipe = awaitOutcome(service->clear(), {});
    const Outcome<void> cleared = co_await wipe;
    if (!self)
        co_return;
    // On failure the snapshot on screen stays; on success a new one is read, so that the usage
    // line and the preview follow the deletion.
    if (!cleared) {
        ScaffoldMessengerX::showError(container, text(QStringLiteral("settings.logs.clear_failed")));
        co_return;
    }
    requestSnapshot();
}

// Safe to call at any time after construction: it starts no reads and draws from what the page and
// service already hold. Texts are set before a view is chosen, so the loading and failed views are
// translated too.
void LogSettingsPage::render()
{
    m_title->setText(text(QStringLiteral("settings.logs.title")));
    m_refresh->setToolTip(text(QStringLiteral("settings.logs.refresh")));
    // The button shows only an icon, so screen readers need the tooltip's text as its name.
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_failedText->setText(text(QStringLiteral("settings.logs.load_failed")));
    m_retry->setText(text(QStringLiteral("settings.logs.refresh")));
    m_storageTitle->setText(text(QStringLiteral("settings.logs.storage.title")));
    m_privacy->setText(text(QStringLiteral("settings.logs.privacy_notice")));
    m_enabled->setTitle(text(QStringLiteral("settings.logs.enabled")));
    m_enabled->setSubtitle(text(QStringLiteral("settings.logs.enabled.desc")));
    m_levelLabel->setText(text(QStringLiteral("settings.logs.level")));
    m_sizeLabel->setText(text(QStringLiteral("settings.logs.max_size")));
    m_countLabel->setText(text(QStringLiteral("settings.logs.file_count")));
    m_retentionLabel->setText(text(QStringLiteral("settings.logs.retention")));
    m_directoryHeading->setText(text(QStringLiteral("settings.logs.directory")));
    m_clear->setText(text(QStringLiteral("settings.logs.clear")));
    m_previewTitle->setText(text(QStringLiteral("settings.logs.preview")));
    m_previewDescription->setText(text(QStringLiteral("settings.logs.preview.desc")));
    m_empty->setText(text(QStringLiteral("settings.logs.empty")));
    // Has to follow the label texts above, because renderConfig() copies them into the dropdowns'
    // accessible names.
    renderConfig();

    // Nothing has ever been read: a failed first attempt shows the failed view, one still running
    // shows the ring.
    if (!m_snapshot) {
        m_views->setCurrentIndex(int(m_failed ? View::failed : View::loading));
        return;
    }
    // A failure after content keeps the content only until this refresh says otherwise.
    if (m_failed) {
        m_views->setCurrentIndex(int(View::failed));
        return;
    }
    const AppLogSnapshot &snapshot = *m_snapshot;
    // An empty path means there is no directory to show, so a translated text takes its place.
    m_directory->setText(snapshot.directoryPath.isEmpty() ? text(QStringLiteral("settings.logs.unavailable"))
                                                          : snapshot.directoryPath);
    // For 512 bytes in 3 files this gives the usage label, then ": 512 B · ", then the translated
    // file count for 3.
    m_usage->setText(text(QStringLiteral("settings.logs.usage")) + QStringLiteral(": ")
                     + formatBytes(snapshot.totalBytes, sizeStyle) + QStringLiteral(" · ")
                     + i18n::tr(&m_container, QStringLiteral("settings.logs.files_value"), {},
                                {{QStringLiteral("count"), snapshot.fileCount}}));
    if (snapshot.previewText.isEmpty()) {
        m_previewBox->setCurrentWidget(m_empty);
    } else {
        // setPlainText() rebuilds the whole document, so a refresh that brings the same text skips
        // it and the formatting.
        if (m_preview->toPlainText() != snapshot.previewText) {
            m_preview->setPlainText(snapshot.previewText);
            // A line height of 1.4.
            QTextCursor all(m_preview->document());
            // New text comes in new blocks without the earlier block format, so the spacing is
            // merged over the whole document each time.
            all.select(QTextCursor::Document);
            QTextBlockFormat spacing;
            spacing.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
            all.mergeBlockFormat(spacing);
        }
        m_previewBox->setCurrentWidget(m_preview);
        // The newest lines in view, each from its first character: the cursor
        // goes to the start of the last line, so a long last line does not
        // scroll every line sideways.
        QTextCursor last(m_preview->document());
        last.movePosition(QTextCursor::End);
        last.movePosition(QTextCursor::StartOfBlock);
        m_preview->setTextCursor(last);
        m_preview->verticalScrollBar()->setValue(m_preview->verticalScrollBar()->maximum());
        m_preview->horizontalScrollBar()->setValue(0);
    }
    m_views->setCurrentIndex(int(View::content));
}

// Reads the service's live configuration, not the snapshot, so the controls are right even before
// the first snapshot or after a failed one. render() calls it, and update() does so at the start
// and end of a save.
void LogSettingsPage::renderConfig()
{
    const AppLogConfig &config = m_service->config();
    SettingsSectionBuilder::updateSwitch(m_enabled, config.fileLoggingEnabled, !m_saving);
    // Levels are kept as ints because selectValue() and the item data work with ints for all four
    // dropdowns.
    const QList<int> levels{int(AppLogLevel::trace), int(AppLogLevel::debug), int(AppLogLevel::info),
                            int(AppLogLevel::warning), int(AppLogLevel::error)};
    selectValue(m_level, levels, int(config.level), [](int v) { return appLogLevelName(AppLogLevel(v)).toUpper(); });
    selectValue(m_maxSize, {5, 10, 20, 50}, config.maxFileSizeMb,
                [](int v) { return QString::number(v) + QStringLiteral(" MB"); });
    selectValue(m_fileCount, {3, 5, 10}, config.retainedFiles, [this](int v) {
        return i18n::tr(&m_container, QStringLiteral("settings.logs.files_value"), {}, {{QStringLiteral("count"), v}});
    });
    selectValue(m_retention, {7, 14, 30}, config.retentionDays, [this](int v) {
        return i18n::tr(&m_container, QStringLiteral("settings.logs.days_value"), {}, {{QStringLiteral("count"), v}});
    });
    // Together with the switch above, this blocks further changes while a save runs, so the user
    // does not make one that update() would drop.
    for (QComboBox *combo : {m_level, m_maxSize, m_fileCount, m_retention})
        combo->setEnabled(!m_saving);
    m_level->setAccessibleName(m_levelLabel->text());
    m_maxSize->setAccessibleName(m_sizeLabel->text());
    m_fileCount->setAccessibleName(m_countLabel->text());
    m_retention->setAccessibleName(m_retentionLabel->text());
}

void LogSettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool side = width() >= kSideBySideWidth;
    // Most resizes do not cross the threshold, and the layout is left alone then.
    if (side == cardsSideBySide())
        return;
    m_cards->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Items 0 and 1 are the storage and preview cards, in the order buildContent() added them. In
    // a column the factors go back to 0, since there they would share out height, not width.
    m_cards->setStretch(0, side ? 4 : 0);
    m_cards->setStretch(1, side ? 6 : 0);
}

void LogSettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Icons and style sheets have their colours written into them, so they are made again at each
// theme change. No text is set here, which keeps this independent of render().
void LogSettingsPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const TextTheme &t = theme.textTheme;
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.onSurface, 22));
    m_loadingRing->setColor(scheme.primary);
    m_failedIcon->setPixmap(
        AppIcons::icon(QStringLiteral("error_outline"), ThemeContextX::statusVisual(this).error, 48).pixmap(48, 48));
    m_failedText->setStyleSheet(ThemeContextX::textCss(t.bodyLarge, scheme.onSurface));
    m_retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    for (QLabel *title : {m_storageTitle, m_previewTitle})
        title->setStyleSheet(ThemeContextX::textCss(t.titleMedium, scheme.onSurface, 1.0, 600));
    for (QLabel *secondary : {m_privacy, m_previewDescription})
        secondary->setStyleSheet(ThemeContextX::textCss(t.bodyMedium, scheme.onSurfaceVariant));
    for (QLabel *label : {m_levelLabel, m_sizeLabel, m_countLabel, m_retentionLabel, m_directoryHeading})
        label->setStyleSheet(ThemeContextX::textCss(t.labelLarge, scheme.onSurfaceVariant, 1.0, 600));
    m_directory->setStyleSheet(ThemeContextX::textCss(t.bodySmall, scheme.onSurface));
    m_usage->setStyleSheet(ThemeContextX::textCss(t.bodyMedium, scheme.onSurface));
    m_empty->setStyleSheet(ThemeContextX::textCss(t.bodyMedium, scheme.onSurfaceVariant));
    m_clear->setIcon(AppIcons::icon(QStringLiteral("delete_outline"), scheme.primary, 18));
    // %1 is the card's background; %2 is used twice, for the card's border and for the divider's
    // fill, so the two lines match. The property selector limits the first rule to the cards,
    // leaving other frames inside them alone.
    const QString cardCss =
        QStringLiteral("QFrame[logRole=\"card\"] { background: %1; border: 1px solid %2; border-radius: 16px; }"
                       "QFrame#settings_divider { background: %2; border: none; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), ThemeContextX::cssColor(scheme.outlineVariant));
    m_storageCard->setStyleSheet(cardCss);
    // The preview card gets the shared rules plus its own. These select by object name, so they
    // apply only while the keys set in buildPreviewCard() give exactly these two strings.
    m_previewCard->setStyleSheet(
        cardCss
        + QStringLiteral("QStackedWidget#log_settings_preview_box { background: %1;"
                         " border-radius: 12px; }"
                         "QPlainTextEdit#log_settings_preview { background: %1; color: %2;"
                         " border: none; border-radius: 12px; padding: 8px; }")
              .arg(ThemeContextX::cssColor(scheme.surfaceContainerHighest), ThemeContextX::cssColor(scheme.onSurface)));
}
