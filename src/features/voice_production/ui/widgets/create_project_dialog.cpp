/*
 * Builds the dialog that creates a voice production project, along with the AI provider picker it
 * shows for the modes that need one. The widgets hold the typed values, while the manual flag, the
 * splitter mode and the chosen provider id are kept as members and changed through setManual,
 * setSplitterMode and the picker's signal. On confirm, create checks the input, copies it into a
 * request, closes the dialog and hands the request to requestProject. That coroutine belongs to no
 * widget, so it can finish after the dialog is gone, and then reloads the project list or shows
 * the failure.
 */
#include "features/voice_production/ui/widgets/create_project_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/voice_production.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/voice_production/presentation/providers/project_list_notifier.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

using voice_production::ProjectListNotifier;
using voice_production::projectListProvider;

namespace {

QString text(ProviderContainer &container, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}

// One row per splitter mode. The name is more than a label: it ends up in the translation keys
// "novel.splitter_mode.llm" and "novel.splitter_mode.llm_desc" and in the object name
// "novel_splitter_llm", so renaming it cuts the row off from its translations.
struct ModeInfo
{
    SplitterMode mode;
    const char *name;
    const char *label;
    const char *description;
};

// The order here is the order of the radio buttons. The local row has to stay, since
// buildImportSection checks its button without testing for null.
constexpr ModeInfo kModes[] = {
    {SplitterMode::local, "local", "本地正则", "使用内置正则表达式匹配章节标题，速度快，无需网络"},
    {SplitterMode::plugin, "plugin", "文档解析", "使用本地文档解析与结构重建，支持 PDF/DOCX/EPUB"},
    {SplitterMode::llm, "llm", "LLM 智能切分", "使用大语言模型智能识别章节边界，适合无明显标题格式的文本"},
    {SplitterMode::vlm, "vlm", "VLM 视觉切分", "使用视觉语言模型识别扫描件/图片中的章节结构"},
};

QLabel *fieldLabel(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.labelMedium,
                                                ThemeContextX::semantic(parent).textSecondary));
    return label;
}

QToolButton *folderButton(QWidget *parent, const QString &name, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(QStringLiteral("folder_open"), ThemeContextX::of(parent).colorScheme.primary, 20));
    button->setToolTip(tip);
    return button;
}

// Takes the container by reference and the request by value: the request lives in the coroutine's
// frame, while the container has to outlast the call.
QCoro::Task<> requestProject(ProviderContainer &container, CreateVoiceProjectRequest request)
{
    VoiceProductionGrpcService *service = container.read(voiceProductionServiceProvider);
    // Turns a thrown error into a value, so an unavailable service ends in the notice below and
    // not in an exception that nobody awaits.
    auto call = awaitOutcome(service->createProject(std::move(request)), publicFailure);
    const Outcome<VoiceProductionProject> project = co_await call;
    if (!project) {
        // The dialog is closed by now: the notice goes through the application feedback.
        const QString message = text(container, QStringLiteral("novel.create_failed"),
                                     QStringLiteral("创建失败: {error}"),
                                     {{QStringLiteral("error"), project.failure()}});
        ScaffoldMessengerX::showError(container, message);
        co_return;
    }
    // The returned project is not added by hand: a fresh load brings it together with the
    // service's own order and total.
    fireAndForget(container.notifier(projectListProvider).load());
}

} // namespace

// ---- provider selector ----

VoiceProviderSelector::VoiceProviderSelector(ProviderContainer &container, SplitterMode mode,
                                             std::optional<QString> selected, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_mode(mode)
    , m_selected(std::move(selected))
{
    // Stacks a busy bar, a message and the box; refresh decides which of them are visible.
    setObjectName(MCPDebugKeys::novelProviderSelector());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 0, 0, 0);
    column->setSpacing(4);
    auto *bar = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    m_busy = bar;
    column->addWidget(bar);
    m_message = new QLabel(this);
    m_message->setObjectName(MCPDebugKeys::novelProviderMessage());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.error));
    column->addWidget(m_message);
    m_box = new QComboBox(this);
    m_box->setObjectName(MCPDebugKeys::novelProviderBox());
    m_box->setPlaceholderText(
        text(container, QStringLiteral("novel.select_ai_provider"), QStringLiteral("选择 AI Provider")));
    column->addWidget(m_box);
    // The activated signal comes from the user's choice alone, not from setCurrentIndex, so a
    // refill in refresh never reports a provider as chosen.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        m_selected = m_box->itemData(index).toString();
        Q_EMIT providerChosen(*m_selected);
    });
    // Both this watch and refresh derive the capability from the mode in the same way; they have
    // to agree, or the box would be filled from one list and updated by another.
    const ProviderCapability capability = mode == SplitterMode::vlm ? ProviderCapability::vlm : ProviderCapability::llm;
    m_watcher.watch(aiProvidersByCapabilityProvider(capability),
                    [this](const AsyncValue<QList<ProviderDetail>> &) { refresh(); });
    refresh();
}

VoiceProviderSelector::~VoiceProviderSelector() = default;

// Sorts the async value into loading, failed or loaded and redraws from that. Loading wins over an
// old error, and the box appears only when there is something to choose.
void VoiceProviderSelector::refresh()
{
    const ProviderCapability capability = m_mode == SplitterMode::vlm ? ProviderCapability::vlm
                                                                      : ProviderCapability::llm;
    const AsyncValue<QList<ProviderDetail>> value = m_container.read(aiProvidersByCapabilityProvider(capability));
    const bool loading = value.isLoading();
    const bool failed = !loading && value.hasError();
    // The value is read only when it is neither loading nor failed; otherwise an empty list stands
    // in.
    const QList<ProviderDetail> providers = !loading && !failed ? value.value() : QList<ProviderDetail>();
    m_busy->setVisible(loading);
    m_message->setVisible(!loading && (failed || providers.isEmpty()));
    // During loading the second text is set as well, but the label is hidden then.
    if (failed)
        m_message->setText(text(m_container, QStringLiteral("novel.load_provider_failed"),
                                QStringLiteral("加载 Provider 失败: {error}"),
                                {{QStringLiteral("error"), publicErrorMessage(value.error())}}));
    else
        m_message->setText(text(m_container, QStringLiteral("novel.no_ai_provider"),
                                QStringLiteral("未配置 AI Provider，请先在设置中添加")));
    m_box->setVisible(!providers.isEmpty());
    // Clearing and refilling would otherwise send index changes for entries the user never picked.
    const QSignalBlocker block(m_box);
    m_box->clear();
    for (const ProviderDetail &provider : providers) {
        // A provider named "A" with model "m1" reads "A · m1"; without a model it is just "A".
        const QString label = provider.model.isEmpty() ? provider.name
                                                       : provider.name + QStringLiteral(" · ") + provider.model;
        m_box->addItem(label, provider.id);
    }
    // An id that is not in the list gives -1, which shows the placeholder. m_selected is left
    // alone, so a choice survives a loading pass that empties the box and returns with the list.
    m_box->setCurrentIndex(m_selected ? m_box->findData(*m_selected) : -1);
}

// ---- dialog ----

ResponsiveDialog *CreateProjectDialog::open(ProviderContainer &container, QWidget *parent)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(MCPDebugKeys::novelCreateProjectDialog());
    // The dialog deletes itself once closed, so the pointer returned by open is good only until
    // then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(text(container, QStringLiteral("novel.create_project_title"), QStringLiteral("新建配音项目")));
    auto *content = new CreateProjectDialog(container, dialog);
    dialog->setContent(content);
    auto *cancel = new QPushButton(text(container, QStringLiteral("common.cancel"), QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::novelCreateCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    // Without this, Enter in one of the line edits could press a button, as QDialog makes its push
    // buttons auto-default.
    cancel->setAutoDefault(false);
    dialog->addAction(cancel);
    auto *create = new QPushButton(text(container, QStringLiteral("common.create"), QStringLiteral("创建")), dialog);
    create->setObjectName(MCPDebugKeys::novelCreateConfirm());
    create->setProperty("variant", QStringLiteral("filled"));
    create->setAutoDefault(false);
    dialog->addAction(create);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The content is the connection's context, so the handler goes away with it. The result of
    // create is not needed here: on a failed check the dialog simply stays open.
    QObject::connect(create, &QPushButton::clicked, content, [content] { content->create(); });
    // Shows the dialog modally and returns at once, with no nested event loop, so the caller runs
    // on while it is open.
    dialog->open();
    return dialog;
}

CreateProjectDialog::CreateProjectDialog(ProviderContainer &container, ResponsiveDialog *dialog)
    : QWidget(nullptr)
    , m_container(container)
    , m_dialog(dialog)
{
    setObjectName(MCPDebugKeys::novelCreateProject());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    scroll->setWidget(body);

    // The sections are added in the order they appear. The two picker buttons are connected only
    // after this, since the import and output sections create them.
    buildNameField(body, column);
    buildModeSwitch(body, column);
    buildImportSection(body, column);
    buildOutputField(body, column);
    column->addStretch(1);

    connect(m_pickSource, &QToolButton::clicked, this, [this] { pickSource(); });
    connect(m_pickOutput, &QToolButton::clicked, this, [this] { pickOutput(); });
    body->adjustSize();
    // The dialog asks for the height of its content up to 520 pixels: a hint of 430 gives 430, one
    // of 700 gives 520 and scrolling.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 520));
}

void CreateProjectDialog::buildNameField(QWidget *body, QVBoxLayout *column)
{
    column->addWidget(
        fieldLabel(text(m_container, QStringLiteral("novel.project_name"), QStringLiteral("项目名称")), body));
    // An empty name passes the checks in create and is sent as it is.
    m_name = new QLineEdit(body);
    m_name->setObjectName(MCPDebugKeys::novelProjectName());
    m_name->setPlaceholderText(
        text(m_container, QStringLiteral("novel.project_name_hint"), QStringLiteral("留空则自动使用文件名")));
    column->addWidget(m_name);
}

void CreateProjectDialog::buildModeSwitch(QWidget *body, QVBoxLayout *column)
{
    // The theme is read from the dialog because this widget has no parent yet while its
    // constructor runs.
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    m_modeSwitch = new SegmentedButton(body);
    m_modeSwitch->setObjectName(MCPDebugKeys::novelModeSwitch());
    m_modeSwitch->addSegment(QStringLiteral("import"),
                             text(m_container, QStringLiteral("novel.import_file"), QStringLiteral("导入文件")),
                             QStringLiteral("novel_mode_import"));
    m_modeSwitch->addSegment(QStringLiteral("manual"),
                             text(m_container, QStringLiteral("novel.manual_create"), QStringLiteral("手动编写")),
                             QStringLiteral("novel_mode_manual"));
    m_modeSwitch->setSegmentIcon(QStringLiteral("import"),
                                 AppIcons::icon(QStringLiteral("upload"), theme.colorScheme.primary, 16));
    m_modeSwitch->setSegmentIcon(QStringLiteral("manual"),
                                 AppIcons::icon(QStringLiteral("edit"), theme.colorScheme.primary, 16));
    // Set before the connection below, so no selection signal can reach setManual while the import
    // section is still unbuilt.
    m_modeSwitch->setSelected(QStringLiteral("import"));
    column->addWidget(m_modeSwitch, 0, Qt::AlignLeft);
    connect(m_modeSwitch, &SegmentedButton::selectionChanged, this,
            [this](const QString &value) { setManual(value == QLatin1String("manual")); });

    auto *note = new QFrame(body);
    note->setObjectName(MCPDebugKeys::novelManualNote());
    note->setStyleSheet(QStringLiteral("QFrame#novel_manual_note { background: %1; border-radius: 8px; }")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.secondaryContainer)));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(10, 8, 10, 8);
    auto *noteIcon = new QLabel(note);
    noteIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), theme.colorScheme.onSecondaryContainer, 18));
    noteRow->addWidget(noteIcon, 0, Qt::AlignTop);
    auto *noteText =
        new QLabel(text(m_container, QStringLiteral("novel.manual_mode_hint"),
                        QStringLiteral("手动模式将创建一个包含空白第一章的项目，可直接在编辑器中添加台词。")),
                   note);
    noteText->setWordWrap(true);
    noteText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSecondaryContainer));
    noteRow->addWidget(noteText, 1);
    // Matches the "import" start; from here on setManual shows either this note or the import
    // section.
    note->hide();
    m_manualNote = note;
    column->addWidget(note);
}

void CreateProjectDialog::buildImportSection(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    const SemanticColors semantic = ThemeContextX::semantic(m_dialog);
    // Everything that only an import needs sits in this one widget, so setManual can hide it in a
    // single step.
    m_importSection = new QWidget(body);
    m_importSection->setObjectName(MCPDebugKeys::novelImportSection());
    auto *import = new QVBoxLayout(m_importSection);
    import->setContentsMargins(0, 0, 0, 0);
    import->setSpacing(6);
    import->addWidget(fieldLabel(
        text(m_container, QStringLiteral("novel.file_path_label"), QStringLiteral("小说文件路径")), m_importSection));
    auto *sourceRow = new QHBoxLayout;
    // A path typed here is only read by create. Filling in the name and switching the mode belong
    // to applySourcePath, which typing does not run.
    m_source = new QLineEdit(m_importSection);
    m_source->setObjectName(MCPDebugKeys::novelSourcePath());
    m_source->setPlaceholderText(
        text(m_container, QStringLiteral("novel.file_path_hint"), QStringLiteral("选择 .txt / .epub / .pdf / .docx")));
    sourceRow->addWidget(m_source, 1);
    m_pickSource = folderButton(m_importSection, MCPDebugKeys::novelPickSource(),
                                text(m_container, QStringLiteral("novel.select_file"), QStringLiteral("选择文件")));
    sourceRow->addWidget(m_pickSource);
    import->addLayout(sourceRow);
    auto *splitHeading =
        new QLabel(text(m_container, QStringLiteral("novel.splitter_mode_label"), QStringLiteral("章节拆分模式")),
                   m_importSection);
    splitHeading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    import->addSpacing(4);
    import->addWidget(splitHeading);
    // Makes the radio buttons exclusive as one set.
    auto *group = new QButtonGroup(this);
    for (const ModeInfo &info : kModes) {
        const QString name = QString::fromUtf8(info.name);
        auto *radio = new QRadioButton(
            text(m_container, QStringLiteral("novel.splitter_mode.") + name, QString::fromUtf8(info.label)),
            m_importSection);
        radio->setObjectName(QStringLiteral("novel_splitter_") + name);
        group->addButton(radio);
        import->addWidget(radio);
        auto *description =
            new QLabel(text(m_container, QStringLiteral("novel.splitter_mode.") + name + QStringLiteral("_desc"),
                            QString::fromUtf8(info.description)),
                       m_importSection);
        description->setWordWrap(true);
        description->setContentsMargins(26, 0, 0, 0);
        // Caps the description at two lines and 2 spare pixels: a line spacing of 16 gives 34.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
        import->addWidget(description);
        m_radios[info.mode] = radio;
        const SplitterMode mode = info.mode;
        // Listens to clicked and not toggled: setSplitterMode checks the button itself, which
        // sends toggled but not clicked, so it is not called again from its own change.
        connect(radio, &QRadioButton::clicked, this, [this, mode] { setSplitterMode(mode); });
    }
    // Checking in code sends no click either, so setSplitterMode does not run here.
    m_radios[SplitterMode::local]->setChecked(true);
    // Stays empty until rebuildProviderSelector puts a picker in, which keeps the picker's place
    // between the modes and the auto-split box.
    m_providerSlot = new QVBoxLayout;
    m_providerSlot->setContentsMargins(0, 0, 0, 0);
    import->addLayout(m_providerSlot);
    m_autoSplit = new QCheckBox(
        text(m_container, QStringLiteral("novel.auto_split_label"), QStringLiteral("创建后自动拆分")), m_importSection);
    m_autoSplit->setObjectName(MCPDebugKeys::novelAutoSplit());
    m_autoSplit->setChecked(true);
    import->addWidget(m_autoSplit);
    column->addWidget(m_importSection);
}

void CreateProjectDialog::buildOutputField(QWidget *body, QVBoxLayout *column)
{
    column->addWidget(fieldLabel(
        text(m_container, QStringLiteral("novel.output_dir_optional"), QStringLiteral("音频输出目录（可选）")), body));
    auto *outputRow = new QHBoxLayout;
    m_output = new QLineEdit(body);
    m_output->setObjectName(MCPDebugKeys::novelOutputDir());
    m_output->setPlaceholderText(
        text(m_container, QStringLiteral("novel.output_dir_hint"), QStringLiteral("不填则自动生成")));
    outputRow->addWidget(m_output, 1);
    m_pickOutput = folderButton(body, MCPDebugKeys::novelPickOutput(),
                                text(m_container, QStringLiteral("novel.select_dir"), QStringLiteral("选择目录")));
    outputRow->addWidget(m_pickOutput);
    column->addLayout(outputRow);
}

CreateProjectDialog::~CreateProjectDialog() = default;

// Gives null for a mode without a button, so callers have to test the result; find adds no entry
// to the map, as indexing would.
QRadioButton *CreateProjectDialog::splitterRadio(SplitterMode mode) const
{
    const auto it = m_radios.find(mode);
    return it == m_radios.end() ? nullptr : it->second;
}

// Cuts at the last dot only: "/a/book.one.epub" gives "book.one" and "README" stays whole, but
// ".txt" gives an empty name.
QString CreateProjectDialog::nameFromFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void CreateProjectDialog::setManual(bool manual)
{
    m_manual = manual;
    // Sets the switch again so that it also follows when the change did not come from a click on
    // it.
    m_modeSwitch->setSelected(manual ? QStringLiteral("manual") : QStringLiteral("import"));
    m_manualNote->setVisible(manual);
    // Hiding clears nothing: the path, the mode and the provider are back when the user returns to
    // import.
    m_importSection->setVisible(!manual);
}

// Stores the mode, brings the radio buttons in line and drops the provider id when the new mode
// has no use for it. That has to happen before the rebuild, which hands the id to the new picker.
void CreateProjectDialog::setSplitterMode(SplitterMode mode)
{
    const bool capabilityChanged = mode != m_splitter;
    m_splitter = mode;
    if (QRadioButton *radio = splitterRadio(mode))
        radio->setChecked(true);
    if (!splitterModeNeedsProvider(mode))
        m_providerId.reset();
    // Clicking the current mode again changes nothing: for llm with its picker in place, the mode
    // is unchanged and both sides of the second test are true, so the picker and its loaded list
    // stay.
    if (capabilityChanged || (splitterModeNeedsProvider(mode) != (m_provider != nullptr)))
        rebuildProviderSelector();
}

void CreateProjectDialog::rebuildProviderSelector()
{
    if (m_provider) {
        m_providerSlot->removeWidget(m_provider);
        // Deferred, in case an event of the picker is still being handled.
        deleteWidgetLater(m_provider);
        m_provider = nullptr;
    }
    if (!splitterModeNeedsProvider(m_splitter))
        return;
    // A child of the import section, so it disappears along with it in manual mode.
    m_provider = new VoiceProviderSelector(m_container, m_splitter, m_providerId, m_importSection);
    // The dialog keeps its own copy of the id, because the picker is replaced whenever the mode
    // changes.
    connect(m_provider, &VoiceProviderSelector::providerChosen, this, [this](const QString &id) { m_providerId = id; });
    m_providerSlot->addWidget(m_provider);
}

void CreateProjectDialog::applySourcePath(const QString &path)
{
    m_source->setText(path);
    // Fills the name only when it is empty, so typed text is kept; after a second pick the name
    // from the first file stays too.
    if (m_name->text().isEmpty())
        m_name->setText(nameFromFile(path));
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Lower-cased, so "Book.PDF" counts as pdf; without a dot it is empty and the mode stays.
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // These formats are not plain text, so they move to document parsing even when another mode
    // was chosen before, which also drops a chosen provider. A txt file leaves the mode as it is.
    if (ext == QLatin1String("pdf") || ext == QLatin1String("docx") || ext == QLatin1String("doc")
        || ext == QLatin1String("epub"))
        setSplitterMode(SplitterMode::plugin);
}

// The field is filled first, and the bookmark is saved in the background without holding up the
// dialog.
void CreateProjectDialog::applyOutputDir(const QString &path)
{
    m_output->setText(path);
    MacosBookmarkService *bookmarks = m_container.read(macosBookmarkServiceProvider);
    // Failures are only logged by the service.
    fireAndForget(bookmarks->createAndSave(path));
}

void CreateProjectDialog::pickSource()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    // Without a file picker on the platform the button does nothing.
    if (!picker)
        return;
    // The dialog may be closed and deleted while the system's picker is open, so the coroutine
    // holds a guarded pointer that turns null.
    QPointer<CreateProjectDialog> self(this);
    // The lambda captures nothing and gets its values as parameters on purpose: parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda at the
    // end of this statement.
    fireAndForget([](QPointer<CreateProjectDialog> self, FilePicker *picker) -> QCoro::Task<> {
        auto pick =
            picker->pickFile(FilePickRequest({QStringLiteral("txt"), QStringLiteral("epub"), QStringLiteral("pdf"),
                                              QStringLiteral("docx"), QStringLiteral("doc")}));
        const std::optional<QString> path = co_await pick;
        // The pointer is tested after the wait, when it matters. No path or an empty one leaves
        // the fields untouched.
        if (!self || !path || path->isEmpty())
            co_return;
        self->applySourcePath(*path);
    }(self, picker));
}

void CreateProjectDialog::pickOutput()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    QPointer<CreateProjectDialog> self(this);
    // Parameters in place of captures, for the same reason as in pickSource.
    fireAndForget([](QPointer<CreateProjectDialog> self, FilePicker *picker) -> QCoro::Task<> {
        auto pick = picker->pickFolder(FolderPickRequest());
        const std::optional<QString> folder = co_await pick;
        if (!self || !folder || folder->isEmpty())
            co_return;
        self->applyOutputDir(*folder);
    }(self, picker));
}

// Returns false and leaves the dialog open when a check fails. True means only that the request
// was started, not that the project exists.
bool CreateProjectDialog::create()
{
    // Manual mode skips this check and the next. A path of nothing but spaces counts as missing,
    // as it is trimmed again below.
    if (!m_manual && m_source->text().trimmed().isEmpty()) {
        ScaffoldMessengerX::showWarning(m_container, text(m_container, QStringLiteral("novel.select_file_first"),
                                                          QStringLiteral("请选择源文件，或切换到「手动编写」模式")));
        return false;
    }
    if (!m_manual && splitterModeNeedsProvider(m_splitter) && !m_providerId) {
        ScaffoldMessengerX::showWarning(m_container, text(m_container, QStringLiteral("novel.select_ai_provider_first"),
                                                          QStringLiteral("请选择 AI Provider")));
        return false;
    }
    CreateVoiceProjectRequest request;
    request.name = m_name->text().trimmed();
    // In manual mode a path left over from the import section is not sent.
    request.sourcePath = m_manual ? QString() : m_source->text().trimmed();
    request.outputDir = m_output->text().trimmed();
    request.isManual = m_manual;
    // The mode, the auto-split choice and the provider id are sent in manual mode too, with
    // whatever the hidden section last held; isManual tells the cases apart.
    request.splitterMode = m_splitter;
    request.autoSplitAfterCreate = m_autoSplit->isChecked();
    request.providerId = m_providerId;
    // Taken before the dialog closes, so the request below uses no member of a widget that is on
    // its way out.
    ProviderContainer &container = m_container;
    // Closes without waiting for the service, so a later failure can no longer be shown in the
    // dialog; requestProject reports it through the application's messages.
    m_dialog->accept();
    fireAndForget(requestProject(container, std::move(request)));
    return true;
}
