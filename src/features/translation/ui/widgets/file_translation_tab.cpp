/*
 * Lets the user collect files by drop or picker, set output options, start the translation and
 * save the results. The tab, the cards and the settings panel keep no translation data of their
 * own: clicks go to the file translation notifier, and its state comes back through watchers into
 * the render methods. The tab hands each card its item by position, and the card derives its whole
 * look from that item and its expanded flag. File dialogs run as detached coroutines that check,
 * through a QPointer, whether their widget still exists before they go on.
 */
#include "features/translation/ui/widgets/file_translation_tab.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/translation.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/translation/presentation/providers/file_translation_notifier.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// The part of the name from its last dot, without the dot; empty without one.
QString extensionOf(const QString &path)
{
    // Taking the file name first keeps a dot in a folder from counting: "/a.b/notes" gives an
    // empty extension, "x.tar.gz" gives "gz" and ".env" gives "env".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString iconForExtension(const QString &ext)
{
    // Lower-cased for the comparison, so "README.MD" gets the same icon as "readme.md". An
    // extension not listed gets the plain document icon.
    const QString e = ext.toLower();
    if (e == QLatin1String("md") || e == QLatin1String("markdown"))
        return QStringLiteral("article");
    if (e == QLatin1String("html"))
        return QStringLiteral("html");
    if (e == QLatin1String("csv"))
        return QStringLiteral("table_chart");
    if (e == QLatin1String("json"))
        return QStringLiteral("data_object");
    if (e == QLatin1String("xml"))
        return QStringLiteral("code");
    if (e == QLatin1String("srt") || e == QLatin1String("vtt"))
        return QStringLiteral("subtitles");
    return QStringLiteral("description");
}

// The button comes without icon and tooltip; the caller sets both, as some of them change with the
// state.
QToolButton *iconButton(QWidget *parent, const char *objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(objectName));
    button->setAutoRaise(true);
    return button;
}

// One choice of the format box. A null key means the label is shown as it stands, for names that
// are not translated.
struct FormatEntry
{
    FileOutputFormat format;
    const char *key;
    const char *label;
};

// The order is only the display order: the format travels as item data and not as an index, so
// rows can be moved freely.
constexpr FormatEntry kFormats[] = {
    {FileOutputFormat::same, "translation.output_format_same", "与源文件相同"},
    {FileOutputFormat::markdown, nullptr, "Markdown (.md)"},
    {FileOutputFormat::txt, "translation.output_format_txt", "纯文本 (.txt)"},
    {FileOutputFormat::html, nullptr, "HTML (.html)"},
    {FileOutputFormat::docx, nullptr, "Word (.docx)"},
    {FileOutputFormat::pdf, nullptr, "PDF (.pdf)"},
};

} // namespace

// ---- card ----

FileTranslationCard::FileTranslationCard(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::translationFileCard());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The selector repeats the object name set above and has to match it. Naming the card keeps
    // background and border off its labels, which are QFrames too.
    setStyleSheet(QStringLiteral("QFrame#translation_file_card { background: %1; border: 1px solid %2;"
                                 " border-radius: 10px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                           ThemeContextX::cssColor(semantic.border)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_icon = new QLabel(this);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(this);
    m_name->setObjectName(MCPDebugKeys::translationFileName());
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMinimumWidth(40);
    // With the Ignored policy a long name does not push the card wider; refresh cuts the text to
    // fit instead.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    texts->addWidget(m_name);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    m_ring = new ProgressRing(theme.colorScheme.primary, 12, 2, this);
    status->addWidget(m_ring);
    m_statusIcon = new QLabel(this);
    status->addWidget(m_statusIcon);
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(MCPDebugKeys::translationFileStatus());
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(m_statusText, 1);
    texts->addLayout(status);
    row->addLayout(texts, 1);
    m_expand = iconButton(this, MCPDebugKeys::text::translationFileExpand);
    m_save = iconButton(this, "translation_file_save");
    m_retry = iconButton(this, "translation_file_retry");
    m_remove = iconButton(this, "translation_file_remove");
    // The buttons are all created here, and refresh decides by status which of them show.
    for (QToolButton *button : {m_expand, m_save, m_retry, m_remove})
        row->addWidget(button);
    column->addLayout(row);
    m_translation = new QPlainTextEdit(this);
    m_translation->setObjectName(MCPDebugKeys::translationFileContent());
    m_translation->setReadOnly(true);
    m_translation->setMaximumHeight(200);
    m_translation->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none;"
                                                " border-radius: 8px; padding: 6px; }")
                                     .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer),
                                          ThemeContextX::cssColor(theme.colorScheme.onPrimaryContainer)));
    m_translation->hide();
    column->addWidget(m_translation);

    // The click only turns the flag over; refresh decides whether there is anything to show.
    connect(m_expand, &QToolButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        refresh();
    });
    connect(m_save, &QToolButton::clicked, this, [this] { saveTranslated(); });
    // The id is read at click time, not captured when connecting, because the card may have been
    // given another file since.
    connect(m_retry, &QToolButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(fileTranslationProvider).retranslateFile(m_item.id)); });
    // Removing the file can make the tab drop a card during this click, which is one reason the
    // tab defers deletion.
    connect(m_remove, &QToolButton::clicked, this,
            [this] { m_container.notifier(fileTranslationProvider).removeFile(m_item.id); });
}

FileTranslationCard::~FileTranslationCard() = default;

// Called for each card on each state change. Cards are reused by position, so when the first of
// three files goes, the first card receives the second file; the changed id collapses it, and it
// does not open on another file's text.
void FileTranslationCard::setItem(const FileTranslateItem &item)
{
    if (item.id != m_item.id)
        m_expanded = false;
    m_item = item;
    refresh();
}

// Sets each part from m_item and m_expanded without looking at what was shown before, so it can be
// called at any time and in any order of statuses.
void FileTranslationCard::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &c = theme.colorScheme;
    m_icon->setPixmap(AppIcons::pixmap(iconForExtension(extensionOf(m_item.name)), c.primary, 28));
    // The name is cut to the label's width, with 40 pixels as the floor, the same as its minimum
    // width. The tooltip has it in full.
    m_name->setText(fontMetrics().elidedText(m_item.name, Qt::ElideRight, qMax(40, m_name->width())));
    m_name->setToolTip(m_item.name);
    const FileTranslateStatus status = m_item.status;
    // Ring and status icon exclude each other: the ring belongs to a running translation, the icon
    // to a finished or failed one, and a waiting file shows neither.
    m_ring->setVisible(status == FileTranslateStatus::translating);
    m_statusIcon->setVisible(status == FileTranslateStatus::done || status == FileTranslateStatus::error);
    QColor color = semantic.textSecondary;
    QString label;
    switch (status) {
    case FileTranslateStatus::idle:
        label = translationText(m_container, "translation.status_waiting", "等待翻译");
        break;
    case FileTranslateStatus::translating:
        label = translationText(m_container, "translation.translating", "翻译中…");
        color = c.onSurface;
        break;
    case FileTranslateStatus::done:
        label = translationText(m_container, "translation.status_done", "翻译完成");
        color = c.primary;
        m_statusIcon->setPixmap(AppIcons::pixmap(QStringLiteral("check"), color, 14));
        break;
    case FileTranslateStatus::error:
        // A failure without a message of its own falls back to the general text.
        label = m_item.errorMessage.value_or(translationText(m_container, "translation.status_failed", "翻译失败"));
        color = c.error;
        m_statusIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error"), color, 14));
        break;
    }
    // One line: a multi-line failure shows its first line, the whole text as tooltip.
    m_statusText->setText(label.section(QLatin1Char('\n'), 0, 0));
    m_statusText->setToolTip(label);
    m_statusText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, color));

    // Viewing and saving need a finished translation, retrying needs a failed one, and removing is
    // offered in any status.
    const bool done = status == FileTranslateStatus::done;
    m_expand->setVisible(done);
    m_expand->setIcon(AppIcons::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     semantic.textSecondary, 18));
    m_expand->setToolTip(m_expanded ? translationText(m_container, "translation.collapse", "收起")
                                    : translationText(m_container, "translation.view_translation", "查看译文"));
    m_save->setVisible(done);
    m_save->setIcon(AppIcons::icon(QStringLiteral("save"), semantic.textSecondary, 18));
    m_save->setToolTip(translationText(m_container, "translation.save_translation", "保存译文"));
    m_retry->setVisible(status == FileTranslateStatus::error);
    m_retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), c.error, 18));
    m_retry->setToolTip(translationText(m_container, "translation.retranslate", "重新翻译"));
    m_remove->setIcon(AppIcons::icon(QStringLiteral("close"), semantic.textSecondary, 18));
    m_remove->setToolTip(translationText(m_container, "common.remove", "移除"));

    // The flag alone is not enough: a file can be expanded and then lose its translation, and the
    // viewer hides until there is content again.
    const bool showContent = m_expanded && m_item.translatedContent.has_value();
    // Setting the text resets the scroll position and the selection, so a refresh with the same
    // content leaves the viewer alone.
    if (showContent && m_translation->toPlainText() != *m_item.translatedContent)
        m_translation->setPlainText(*m_item.translatedContent);
    m_translation->setVisible(showContent);
}

void FileTranslationCard::saveTranslated()
{
    // Checked here as well, since the dereference below needs a value.
    if (!m_item.translatedContent)
        return;
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    QPointer<FileTranslationCard> self(this);
    ProviderContainer &container = m_container;
    // Content and suggested name are copied before the dialog opens, so the file written is the
    // one the user asked for even if the card gets another item meanwhile.
    const QString content = *m_item.translatedContent;
    const QString suggested = translatedFileName(m_item.name);
    const QString title = translationText(container, "translation.save_translation", "保存译文");
    // Everything goes in as parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, which is gone after this statement. The
    // container is passed by reference and has to outlive the dialog.
    fireAndForget([](QPointer<FileTranslationCard> self, ProviderContainer &container, FilePicker *picker,
                     QString suggested, QString title, QString content) -> QCoro::Task<> {
        auto pick = picker->pickSavePath(SavePathRequest(suggested, {}, title));
        const std::optional<QString> path = co_await pick;
        // A deleted card, a cancelled dialog and an empty path all end the save without a message.
        if (!self || !path || path->isEmpty())
            co_return;
        saveTranslationText(container, self, *path, content,
                            {"translation.saved_to", "已保存：{path}", "translation.save_failed", "保存失败: {error}"});
    }(self, container, picker, suggested, title, content));
}

// ---- output settings ----

FileOutputConfigPanel::FileOutputConfigPanel(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationOutputConfig());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    setStyleSheet(QStringLiteral("QFrame#translation_output_config { background: %1; border: 1px solid %2;"
                                 " border-radius: 10px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                           ThemeContextX::cssColor(semantic.border)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(8);
    auto *heading = new QLabel(translationText(container, "translation.output_config", "输出配置"), this);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    column->addWidget(heading);
    // The grid stays empty until arrange places the two cells and the two check boxes.
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);
    column->addLayout(m_grid);

    // The build steps come before the connections and the watcher, because those use the widgets
    // created here.
    buildFormatCell();
    buildDirCell();
    buildOptions();

    // activated fires only on a user's choice, so the index that render sets does not come back as
    // an edit.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        const auto format = FileOutputFormat(m_format->itemData(index).toInt());
        change([format](FileTranslationOutputConfig &c) { c.format = format; });
    });
    connect(m_dir, &QPushButton::clicked, this, [this] { pickFolder(); });
    // An empty folder stands for the default one, so going back to it means clearing the path.
    connect(m_defaultDir, &QToolButton::clicked, this,
            [this] { change([](FileTranslationOutputConfig &c) { c.outputDir.clear(); }); });
    // Unlike activated, toggled also fires when code changes the box, which is why render blocks
    // the signals of both check boxes.
    connect(m_preserve, &QCheckBox::toggled, this,
            [this](bool on) { change([on](FileTranslationOutputConfig &c) { c.preserveLayout = on; }); });
    connect(m_code, &QCheckBox::toggled, this,
            [this](bool on) { change([on](FileTranslationOutputConfig &c) { c.translateCodeBlocks = on; }); });

    // Watches the output settings alone, as nothing else in the state is shown in this panel.
    m_watcher.watch(fileTranslationProvider.select([](const FileTranslationState &s) { return s.outputConfig; }),
                    [this](const FileTranslationOutputConfig &config) { render(config); });
    // Called once directly, because the cells are in no grid until then.
    arrange();
}

void FileOutputConfigPanel::buildFormatCell()
{
    // Created without a parent; labelledCell takes it over.
    m_format = new QComboBox;
    m_format->setObjectName(MCPDebugKeys::translationOutputFormat());
    for (const FormatEntry &entry : kFormats)
        m_format->addItem(entry.key ? translationText(m_container, entry.key, entry.label)
                                    : QString::fromUtf8(entry.label),
                          int(entry.format));
    m_formatCell = labelledCell(translationText(m_container, "translation.output_format", "输出格式"), m_format);
}

void FileOutputConfigPanel::buildDirCell()
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *dirBox = new QWidget;
    auto *dirRow = new QHBoxLayout(dirBox);
    dirRow->setContentsMargins(0, 0, 0, 0);
    dirRow->setSpacing(2);
    m_dir = new QPushButton(dirBox);
    m_dir->setObjectName(MCPDebugKeys::translationOutputDir());
    m_dir->setProperty("variant", QStringLiteral("outlined"));
    m_dir->setStyleSheet(QStringLiteral("text-align: left; padding-left: 10px;"));
    // Together with the eliding in render this keeps a long path from widening the panel.
    m_dir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_dir->setMinimumWidth(120);
    m_dir->setToolTip(translationText(m_container, "translation.select_output_directory", "选择输出目录"));
    dirRow->addWidget(m_dir, 1);
    // This button leads back to the default folder, and render hides it while that is in use.
    m_defaultDir = iconButton(dirBox, MCPDebugKeys::text::translationOutputDirDefault);
    m_defaultDir->setIcon(AppIcons::icon(QStringLiteral("close"), semantic.textSecondary, 16));
    m_defaultDir->setToolTip(translationText(m_container, "translation.use_default_dir", "使用默认目录"));
    dirRow->addWidget(m_defaultDir);
    m_dirCell = labelledCell(translationText(m_container, "translation.output_directory", "输出目录"), dirBox);
}

void FileOutputConfigPanel::buildOptions()
{
    m_preserve = new QCheckBox(translationText(m_container, "translation.preserve_layout", "保留原始布局"), this);
    m_preserve->setObjectName(MCPDebugKeys::translationPreserveLayout());
    m_preserve->setToolTip(
        translationText(m_container, "translation.preserve_layout_tip", "保持标题层级、表格、代码块等格式"));
    m_code = new QCheckBox(translationText(m_container, "translation.translate_code_blocks", "翻译代码块"), this);
    m_code->setObjectName(MCPDebugKeys::translationTranslateCodeBlocks());
    m_code->setToolTip(
        translationText(m_container, "translation.translate_code_blocks_tip", "默认关闭（保留原始代码）"));
}

FileOutputConfigPanel::~FileOutputConfigPanel() = default;

// A field under its small caption.
QWidget *FileOutputConfigPanel::labelledCell(const QString &label, QWidget *field)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *cell = new QWidget(this);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *l = new QLabel(label, cell);
    l->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
    v->addWidget(l);
    // The field may arrive without a parent, so from here on the cell owns it.
    field->setParent(cell);
    v->addWidget(field);
    return cell;
}

// Edits a copy of the current settings and stores the whole of it, so changing one field keeps the
// others. The panel is not touched here; the new values arrive through the watcher and render.
void FileOutputConfigPanel::change(const std::function<void(FileTranslationOutputConfig &)> &edit)
{
    FileTranslationOutputConfig config = m_container.read(fileTranslationProvider).outputConfig;
    edit(config);
    m_container.notifier(fileTranslationProvider).setOutputConfig(config);
}

void FileOutputConfigPanel::render(const FileTranslationOutputConfig &config)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    // Finds the row by its stored format, in keeping with the free order of the table.
    for (int i = 0; i < m_format->count(); ++i) {
        if (m_format->itemData(i).toInt() == int(config.format))
            m_format->setCurrentIndex(i);
    }
    const bool isDefault = config.outputDir.isEmpty();
    const QString shown =
        isDefault ? translationText(m_container, "translation.default_output_dir", "默认（translated/ 子目录）")
                  : config.outputDir;
    // The text gets the button's width less 48 pixels, but at least 80: a width of 300 leaves 252,
    // while 100 would leave 52 and is raised to 80. Cutting in the middle keeps both the start of
    // the path and its last folder readable.
    m_dir->setText(m_dir->fontMetrics().elidedText(shown, Qt::ElideMiddle, qMax(80, m_dir->width() - 48)));
    // Keeps the uncut text, which can no longer be read from the button once it is elided.
    m_dir->setProperty("fullText", shown);
    m_dir->setIcon(AppIcons::icon(QStringLiteral("folder_open"), c.primary, 18));
    // Replaces the whole style sheet, so the alignment and padding from buildDirCell have to be
    // repeated along with the colour.
    m_dir->setStyleSheet(QStringLiteral("text-align: left; padding-left: 10px; color: %1;")
                             .arg(ThemeContextX::cssColor(isDefault ? semantic.textSecondary : c.onSurface)));
    m_defaultDir->setVisible(!isDefault);
    // Without the blockers setChecked would emit toggled, and showing the settings would write
    // them back. They hold until the end of the method.
    const QSignalBlocker b1(m_preserve);
    const QSignalBlocker b2(m_code);
    m_preserve->setChecked(config.preserveLayout);
    m_code->setChecked(config.translateCodeBlocks);
}

// Larger text needs the stacked form at widths where normal text still fits side by side.
void FileOutputConfigPanel::setTextScaleFactor(double factor)
{
    m_textScale = factor;
    arrange();
}

void FileOutputConfigPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange();
    // The folder text was cut for the old width, so it is set again after the cells have been
    // arranged.
    render(m_container.read(fileTranslationProvider).outputConfig);
}

void FileOutputConfigPanel::arrange()
{
    // At scale 1.0 a width of 519 is stacked and 520 is not; at scale 1.3 a width of 900 is
    // stacked too.
    const bool stacked = width() < 520 || m_textScale > 1.2;
    // Resizing calls this often, so an unchanged form is left alone. m_arranged lets the first
    // call through even when the form equals the initial value of m_stacked.
    if (m_arranged && stacked == m_stacked)
        return;
    m_arranged = true;
    m_stacked = stacked;
    // removeWidget only takes the widgets out of the grid; they stay alive and are placed again
    // below. The casts give the list a single element type.
    for (QWidget *w : {m_formatCell, m_dirCell, static_cast<QWidget *>(m_preserve), static_cast<QWidget *>(m_code)})
        m_grid->removeWidget(w);
    // A grid remembers the stretch of columns that have become empty, so without the reset columns
    // 1 to 4 would take width from the stacked form.
    for (int i = 0; i < 5; ++i)
        m_grid->setColumnStretch(i, 0);
    if (stacked) {
        m_grid->addWidget(m_formatCell, 0, 0);
        m_grid->addWidget(m_dirCell, 1, 0);
        m_grid->addWidget(m_preserve, 2, 0);
        m_grid->addWidget(m_code, 3, 0);
        m_grid->setColumnStretch(0, 1);
    } else {
        // Format 2 : folder 3 on the first row; the switches share the second evenly.
        m_grid->addWidget(m_formatCell, 0, 0, 1, 2);
        m_grid->addWidget(m_dirCell, 0, 2, 1, 3);
        m_grid->addWidget(m_preserve, 1, 0, 1, 2);
        m_grid->addWidget(m_code, 1, 2, 1, 3);
        // Five columns of equal stretch turn the spans of two and three into a 2:3 split.
        for (int i = 0; i < 5; ++i)
            m_grid->setColumnStretch(i, 1);
    }
}

void FileOutputConfigPanel::pickFolder()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    QPointer<FileOutputConfigPanel> self(this);
    const QString title = translationText(m_container, "translation.select_output_directory", "选择输出目录");
    // As with saving, the arguments are parameters so that they live in the coroutine's frame
    // while the dialog is open.
    fireAndForget([](QPointer<FileOutputConfigPanel> self, FilePicker *picker, QString title) -> QCoro::Task<> {
        auto pick = picker->pickFolder(FolderPickRequest(title));
        const std::optional<QString> folder = co_await pick;
        // A cancelled dialog leaves the folder as it was.
        if (!self || !folder || folder->isEmpty())
            co_return;
        const QString chosen = *folder;
        // change reads the settings afresh, so options altered while the dialog was open are kept.
        self->change([chosen](FileTranslationOutputConfig &c) { c.outputDir = chosen; });
    }(self, picker, title));
}

// ---- tab ----

const QStringList &FileTranslationTab::supportedExtensions()
{
    // Entries are in lower case, because acceptedFiles lowers the extension before looking it up.
    // The same list feeds the picker's filter, the hint in the drop zone and the message about
    // unsupported files.
    static const QStringList list{QStringLiteral("txt"),  QStringLiteral("md"),   QStringLiteral("markdown"),
                                  QStringLiteral("srt"),  QStringLiteral("vtt"),  QStringLiteral("csv"),
                                  QStringLiteral("json"), QStringLiteral("html"), QStringLiteral("xml")};
    return list;
}

// Filters by extension alone and does not open the files. Order and duplicates are kept: "a.TXT",
// "b.exe" and "c" leave just the first.
QList<FileToTranslate> FileTranslationTab::acceptedFiles(const QStringList &paths)
{
    QList<FileToTranslate> files;
    for (const QString &path : paths) {
        const QString ext = extensionOf(path);
        if (ext.isEmpty() || !supportedExtensions().contains(ext.toLower()))
            continue;
        // The extension is passed on as written, so "a.TXT" carries "TXT".
        files.append({ext, QFileInfo(path).fileName(), path});
    }
    return files;
}

FileTranslationTab::FileTranslationTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationFileTab());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    toolbar->addStretch(1);
    m_configToggle = iconButton(this, MCPDebugKeys::text::translationOutputConfigToggle);
    m_configToggle->setCheckable(true);
    toolbar->addWidget(m_configToggle);
    m_stats = new QLabel(this);
    m_stats->setObjectName(MCPDebugKeys::translationFileStats());
    m_stats->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeContextX::semantic(this).textSecondary));
    toolbar->addWidget(m_stats);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(MCPDebugKeys::translationFileClear());
    m_clear->setProperty("variant", QStringLiteral("outlined"));
    toolbar->addWidget(m_clear);
    m_translateAll = new QPushButton(this);
    m_translateAll->setObjectName(MCPDebugKeys::translationFileTranslateAll());
    m_translateAll->setProperty("variant", QStringLiteral("filled"));
    toolbar->addWidget(m_translateAll);
    column->addLayout(toolbar);

    m_panel = new FileOutputConfigPanel(container, this);
    // Starts hidden to match the unchecked toggle, which shows and hides it from then on.
    m_panel->hide();
    column->addWidget(m_panel);
    column->addWidget(translationRule(this));

    // Drop zone and list take turns in the same space; render shows one and hides the other.
    m_dropZone = new TranslationDropZone(this);
    column->addWidget(m_dropZone, 1);
    auto *scroll = translationScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::translationFileList());
    auto *list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 4, 0);
    m_listLayout->setSpacing(8);
    // The trailing stretch keeps the cards at the top, and render inserts them in front of it.
    m_listLayout->addStretch(1);
    scroll->setWidget(list);
    m_listScroll = scroll;
    column->addWidget(scroll, 1);

    connect(m_configToggle, &QToolButton::toggled, this, [this](bool on) {
        m_panel->setVisible(on);
        // The toggle's icon takes its colour from the checked state, so it has to be drawn again.
        applyTexts();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_container.notifier(fileTranslationProvider).clearAll(); });
    connect(m_translateAll, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(fileTranslationProvider).translateAll()); });
    connect(m_dropZone, &TranslationDropZone::pathsDropped, this,
            [this](const QStringList &paths) { addPaths(paths); });
    connect(m_dropZone, &TranslationDropZone::pickRequested, this, [this] { pickFiles(); });

    // Comes after all the widgets are created, since it writes to the toggle, the buttons and the
    // drop zone.
    applyTexts();
    m_watcher.watch(fileTranslationProvider, [this](const FileTranslationState &state) { render(state); });
}

FileTranslationTab::~FileTranslationTab() = default;

// Reads the panel's visibility from the toggle, so it gives the right icon colour whichever way it
// was called.
void FileTranslationTab::applyTexts()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const bool panelShown = m_configToggle->isChecked();
    m_configToggle->setIcon(
        AppIcons::icon(QStringLiteral("tune"), panelShown ? theme.colorScheme.primary : semantic.textSecondary, 20));
    m_configToggle->setToolTip(translationText(m_container, "translation.output_config", "输出配置"));
    m_clear->setText(translationText(m_container, "common.clear", "清除"));
    m_translateAll->setText(translationText(m_container, "translation.translate_all", "翻译全部"));
    TranslationDropZone::Texts texts;
    texts.idleIcon = QStringLiteral("upload_file");
    texts.idleTitle = translationText(m_container, "translation.drop_files_hint", "拖拽文件到此处");
    texts.dragIcon = QStringLiteral("download");
    texts.dragTitle = translationText(m_container, "translation.drop_files_release", "松开以添加文件");
    texts.hint = translationText(m_container, "translation.supported_formats", "支持格式：")
                 + supportedExtensions().join(QStringLiteral("  "));
    texts.button = translationText(m_container, "common.select_file", "选择文件");
    m_dropZone->setTexts(texts);
}

// Brings the tab in line with a state. An empty list leaves only the drop zone and the settings
// toggle; with files the list, the counts and both buttons take over.
void FileTranslationTab::render(const FileTranslationState &state)
{
    const bool hasFiles = state.hasFiles();
    m_dropZone->setVisible(!hasFiles);
    m_listScroll->setVisible(hasFiles);
    m_stats->setVisible(hasFiles);
    m_clear->setVisible(hasFiles);
    m_translateAll->setVisible(hasFiles);
    m_stats->setText(translationText(m_container, "translation.file_stats",
                                     "{fileCount} 个文件 · 完成 {doneCount} · 失败 {errorCount}",
                                     {{QStringLiteral("fileCount"), int(state.files.size())},
                                      {QStringLiteral("doneCount"), state.doneCount()},
                                      {QStringLiteral("errorCount"), state.errorCount()}}));
    // Blocks a second run over all files from this button until the current one is over.
    m_translateAll->setEnabled(!state.isTranslatingAll);
    const QColor onPrimary = ThemeContextX::of(this).colorScheme.onPrimary;
    m_translateAll->setIcon(state.isTranslatingAll ? busyRingIcon(ThemeContextX::semantic(this).textSecondary)
                                                   : AppIcons::icon(QStringLiteral("translate"), onPrimary, 18));

    // Cards are kept by position and given their item; surplus ones go.
    while (m_cards.size() > state.files.size()) {
        // Cards go from the end, whichever file was removed, because the loop at the bottom hands
        // out all items anew. Deletion is deferred since the click on a card's own remove button
        // may have led here.
        FileTranslationCard *card = m_cards.takeLast();
        m_listLayout->removeWidget(card);
        deleteWidgetLater(card);
    }
    while (m_cards.size() < state.files.size()) {
        auto *card = new FileTranslationCard(m_container, m_listScroll);
        // Goes in before the stretch: with two cards the layout counts three items, so the third
        // card lands at index 2. The layout also moves the card from the scroll area to the list
        // widget.
        m_listLayout->insertWidget(m_listLayout->count() - 1, card);
        m_cards.append(card);
    }
    // All cards get their item, not just new ones, as a removal shifts the files behind it by one
    // place.
    for (int i = 0; i < state.files.size(); ++i)
        m_cards[i]->setItem(state.files[i]);
}

// Both the drop zone and the picker end up here. The message appears only when no path is usable;
// in a mixed selection the unsupported files are left out without one.
void FileTranslationTab::addPaths(const QStringList &paths)
{
    const QList<FileToTranslate> files = acceptedFiles(paths);
    if (files.isEmpty()) {
        ScaffoldMessengerX::showInfo(
            m_container,
            translationText(m_container, "translation.error_unsupported_file_type", "不支持的文件类型，支持: {formats}",
                            {{QStringLiteral("formats"), supportedExtensions().join(QStringLiteral(", "))}}));
        return;
    }
    m_container.notifier(fileTranslationProvider).addFiles(files);
}

void FileTranslationTab::pickFiles()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    QPointer<FileTranslationTab> self(this);
    fireAndForget([](QPointer<FileTranslationTab> self, FilePicker *picker) -> QCoro::Task<> {
        // The dialog is given the supported extensions, and addPaths still filters what comes
        // back, so both ways in follow the same rule.
        auto pick = picker->pickFiles(FilePickRequest(FileTranslationTab::supportedExtensions()));
        const QStringList paths = co_await pick;
        // The tab is rebuilt when the user switches tabs, so it may be gone by the time the dialog
        // closes; a cancelled dialog gives no paths and adds nothing.
        if (!self || paths.isEmpty())
            co_return;
        self->addPaths(paths);
    }(self, picker));
}
