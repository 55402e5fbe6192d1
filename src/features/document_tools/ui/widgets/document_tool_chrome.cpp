/*
 * Supplies the parts that document pages share: the app bar and page column, header and hint
 * boxes, failure texts, file pickers, and the folder, statistics and start widgets.
 * buildDocumentPageColumn() prepares a page and puts the app bar on top, and
 * setDocumentAppBarTitle() later finds the title in that bar by its object name. Failures pass
 * through documentProblemText(), which drops the kinds it does not report and leaves the wording
 * to documentFailureText(). The widgets hold no work of their own: they emit signals, and their
 * owner answers with setFolder(), setValue() or setBusy().
 */
#include "features/document_tools/ui/widgets/document_tool_chrome.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/leave_guard.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/domain/file_name_list.h"
#include "features/document_tools/domain/page_ranges.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A label that cuts its one line with an ellipsis instead of growing.
class ElidedLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Keeps the whole text apart from the shown one, since QLabel's own text is overwritten with
    // the cut version. The tooltip lets the user read what was cut.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        refresh();
    }
    QString fullText() const { return m_full; }
    // As wide as the whole text, so the label grows back after it was cut.
    QSize sizeHint() const override
    {
        // Measured from m_full, not from the cut text; otherwise each cut would lower the wish for
        // width and the label could not widen again.
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }
    // Lets a layout squeeze the label far below its text width. Without it the long text would
    // push its neighbours or widen the window.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The cut depends on the width, so it is worked out again after each resize.
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    // The lower bound of 20 matches minimumSizeHint(), so a label that has no real width yet is
    // cut as if it had the minimum.
    void refresh() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(width(), 20))); }

    QString m_full;
};

} // namespace

// The bar belongs to page. A given onBack replaces the whole default way back, including the leave
// guard; actions may be null, and otherwise receives the row at the right end for the caller's
// buttons.
QWidget *buildDocumentAppBar(ProviderContainer &container, const ThemeData &theme, const QString &title, QWidget *page,
                             QHBoxLayout **actions, std::function<void()> onBack)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *bar = new QWidget(page);
    bar->setObjectName(MCPDebugKeys::documentToolAppBar());
    bar->setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({bar});
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    QToolButton *back = makeIconButton(
        QStringLiteral("arrow_back"),
        i18n::tr(&container, QStringLiteral("document_tools.back"), QStringLiteral("Back")), scheme.onSurface, bar);
    back->setObjectName(MCPDebugKeys::documentToolBack());
    // With page as the context object the connection ends when the page is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(back, &QToolButton::clicked, page, [page, onBack = std::move(onBack)] {
        if (onBack)
            onBack();
        else
            LeaveGuards::leave(page, [page = QPointer<QWidget>(page)] {
                if (Navigator *navigator = page ? Navigator::of(page) : nullptr)
                    navigator->pop();
            });
    });
    row->addWidget(back);
    auto *titleLabel = new ElidedLabel(bar);
    titleLabel->setObjectName(MCPDebugKeys::documentToolTitle());
    applyTextStyle(titleLabel, theme.textTheme.titleLarge, scheme.onSurface);
    titleLabel->setFullText(title);
    // The stretch gives the title all spare width, which pushes the actions to the right edge and
    // makes the title the part that gives way in a narrow window.
    row->addWidget(titleLabel, 1);
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(4);
    row->addLayout(actionRow);
    row->addSpacing(8);
    if (actions)
        *actions = actionRow;
    return bar;
}

// The returned column already holds the app bar as its first item, without margins or spacing, so
// callers add their content below it and set their own margins there.
QVBoxLayout *buildDocumentPageColumn(ProviderContainer &container, const ThemeData &theme, QWidget *page,
                                     const QString &objectName, const QString &title, QHBoxLayout **actions)
{
    page->setObjectName(objectName);
    page->setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({page});
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildDocumentAppBar(container, theme, title, page, actions));
    return column;
}

void setDocumentAppBarTitle(QWidget *bar, const QString &title)
{
    // ElidedLabel has no Q_OBJECT, so the search has to ask for a QLabel. The cast is valid only
    // while this object name is given to the ElidedLabel made in buildDocumentAppBar() and to no
    // other label inside the bar. Setting the text through QLabel would lose the full title at the
    // next resize.
    if (auto *label = static_cast<ElidedLabel *>(bar->findChild<QLabel *>(MCPDebugKeys::documentToolTitle())))
        label->setFullText(title);
}

QWidget *buildDocumentFeatureHeader(const ThemeData &theme, const QString &icon, const QString &title,
                                    const QString &description, const QColor &accent, QWidget *parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *card = new QFrame(parent);
    card->setObjectName(MCPDebugKeys::documentFeatureHeader());
    // The selector names the card by its object name, so the border does not spread to the labels
    // inside. The name written here has to stay equal to the one the key returns, or the card
    // loses its look.
    card->setStyleSheet(
        QStringLiteral("#document_feature_header { background: %1; border: 1px solid %2; "
                       "border-radius: 16px; }")
            .arg(cssColor(scheme.surfaceContainerLow), cssColor(withOpacity(scheme.outlineVariant, 0.5))));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    QLabel *box = makeIconLabel(icon, accent, 28, card);
    box->setFixedSize(56, 56);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 14px; }").arg(cssColor(withOpacity(accent, 0.12))));
    row->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *titleLabel = makeTextLabel(title, theme.textTheme.titleLarge, scheme.onSurface, card);
    titleLabel->setObjectName(MCPDebugKeys::documentFeatureTitle());
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    titleLabel->setWordWrap(true);
    // Room for two lines, with 2 pixels to spare; it is measured after the bold font is set.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(titleLabel);
    QLabel *descriptionLabel =
        makeTextLabel(description, theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary, card);
    descriptionLabel->setWordWrap(true);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);
    return card;
}

// The result has no parent, so the caller has to place it in a layout or a stack that takes it
// over. zone must not be null: it is written without a test and points to a child of the result.
QWidget *buildDocumentEmptyState(const ThemeData &theme, const QString &objectName, const QString &headerIcon,
                                 const QString &title, const QString &description, DocumentDropZoneOptions zoneOptions,
                                 DocumentDropZone **zone)
{
    auto *empty = new QWidget;
    empty->setObjectName(objectName);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    // The header reads the accent from zoneOptions, so it has to be built before the options are
    // moved into the drop zone.
    column->addWidget(
        buildDocumentFeatureHeader(theme, headerIcon, title, description, zoneOptions.accentColor, empty));
    *zone = new DocumentDropZone(theme, std::move(zoneOptions), empty);
    column->addWidget(*zone, 1);
    return empty;
}

QScrollArea *makeDocumentScroll(QWidget *content, QWidget *parent)
{
    // QScrollArea switches background filling on for the widget it is given, so both fills are
    // turned off only after the area is built. The page's background then shows through.
    QScrollArea *scroll = toolScrollArea(content, parent);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget *buildDocumentHintBox(const ThemeData &theme, const QString &text, QWidget *parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::documentHintBox());
    box->setStyleSheet(QStringLiteral("#document_hint_box { background: %1; border-radius: 10px; }")
                           .arg(cssColor(withOpacity(scheme.primary, 0.08))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(makeIconLabel(QStringLiteral("info_outline"), scheme.primary, 16, box));
    QLabel *label = makeTextLabel(text, theme.textTheme.bodySmall, scheme.onSurfaceVariant, box);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

QLabel *makeDocumentUnreadableMark(ProviderContainer &container, const ThemeData &theme, const QString &reason,
                                   QWidget *parent)
{
    const QColor error = ThemeDataVisualX::statusVisual(theme).error;
    QLabel *mark = makeTextLabel(
        i18n::tr(&container, QStringLiteral("document_tools.merge_file_unreadable"), QStringLiteral("无法读取")),
        theme.textTheme.labelSmall, error, parent);
    // The mark itself stays short; the reason for this file is only in the tooltip.
    mark->setToolTip(reason);
    mark->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 1px 6px; }")
                            .arg(cssColor(withOpacity(error, 0.12))));
    return mark;
}

std::optional<QString> documentProblemText(ProviderContainer &container, const PdfResult &facts)
{
    // Success, a missing failure, an unavailable engine and a cancelled run give no text here, so
    // a caller can show whatever comes back as a problem of the file. A damaged file, for example,
    // yields its sentence, while a cancelled read yields nullopt.
    if (facts.success() || !facts.failure || facts.failure->kind == PdfFailureKind::engineUnavailable
        || facts.failure->kind == PdfFailureKind::cancelled)
        return std::nullopt;
    return documentFailureText(container, facts);
}

// Returns an empty string without a failure. Otherwise the failure's own text wins, and only when
// that is empty is a sentence chosen by kind.
QString documentFailureText(ProviderContainer &container, const PdfResult &result)
{
    if (!result.failure)
        return {};
    // The work's own sentence: a refusal, a request it cannot do, a stopped split.
    if (!result.failure->text.isEmpty())
        return result.failure->text;
    // Both placeholders come from the same path: for "/data/a.pdf", {file} becomes "a.pdf" and
    // {folder} the whole path in the platform's notation, not its parent. The folder sentences
    // therefore expect the path to be the folder itself.
    const TrArgs args{{QStringLiteral("file"), QFileInfo(result.failure->path).fileName()},
                      {QStringLiteral("folder"), QDir::toNativeSeparators(result.failure->path)}};
    // The fallbacks hold non-ASCII characters and are read as UTF-8, while the keys are plain
    // ASCII.
    const auto text = [&](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
    };
    switch (result.failure->kind) {
    case PdfFailureKind::engineUnavailable:
        return text("document_tools.failure.engine_unavailable", "PDF 引擎不可用，“{file}”未处理。请重新安装本应用");
    case PdfFailureKind::damaged:
        return text("document_tools.failure.damaged", "无法读取“{file}”：它不是有效的 PDF 文件，或已损坏");
    case PdfFailureKind::passwordProtected:
        return text("document_tools.failure.password_protected", "“{file}”受密码保护，没有密码无法打开");
    case PdfFailureKind::noPages:
        return text("document_tools.failure.no_pages", "“{file}”中没有可以读取的页面");
    case PdfFailureKind::fileAccess:
        return text("document_tools.failure.file_access", "无法读取或写入“{file}”，请检查文件是否存在以及访问权限");
    // Reached only when a refusal brings no sentence of its own; it then shares the wording of a
    // failed file access.
    case PdfFailureKind::refused:
        return text("document_tools.failure.file_access", "无法读取或写入“{file}”，请检查文件是否存在以及访问权限");
    case PdfFailureKind::diskFull:
        return text("document_tools.failure.disk_full", "磁盘已满，“{file}”未能写入");
    case PdfFailureKind::writeDenied:
        return text("document_tools.failure.write_denied", "没有在“{folder}”中写入的权限");
    case PdfFailureKind::folderGone:
        return text("document_tools.failure.folder_gone", "文件夹“{folder}”已不存在");
    case PdfFailureKind::cancelled:
        return text("document_tools.failure.cancelled", "已取消，“{file}”未完成");
    // These kinds have no sentence of their own and leave the switch for the general one below, as
    // would a kind that has no case here.
    case PdfFailureKind::request:
    case PdfFailureKind::other:
        break;
    }
    return text("document_tools.failure.other", "处理“{file}”时出错，详情已写入日志");
}

QString quotedDocumentNames(ProviderContainer &container, const QStringList &names)
{
    return quotedFileNames(documentTables(container), names);
}

// The arguments are taken by value because a coroutine keeps its parameters in its own frame:
// references to the caller's strings could dangle once it is suspended. The other three pickers
// follow the same rule.
QCoro::Task<QStringList> pickDocumentFiles(QStringList extensions, QString title)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    // Without a picker for the platform the result is an empty list, so callers need no separate
    // test; the pickers below return nullopt in that case.
    if (!picker)
        co_return QStringList();
    FilePickRequest request(extensions, title);
    // The request is a named local, so it lives in the coroutine frame until the pick has
    // finished.
    auto pick = picker->pickFiles(request);
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickDocumentFile(QStringList extensions, QString title)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    FilePickRequest request(extensions, title);
    auto pick = picker->pickFile(request);
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickDocumentFolder(QString title, QString initialDirectory)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    // The start folder goes along in the request, as it does in the save request below.
    FolderPickRequest request(title, initialDirectory);
    auto pick = picker->pickFolder(request);
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickDocumentSavePath(QString suggestedName, QStringList extensions, QString title,
                                                         QString initialDirectory)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    SavePathRequest request(suggestedName, extensions, title, initialDirectory);
    auto pick = picker->pickSavePath(request);
    co_return co_await pick;
}

// Shows the chosen folder but does not choose one: a click or a press key emits tapped(), the
// cross emits clearRequested(), and the look changes only when the owner calls setFolder().
OutputFolderSelector::OutputFolderSelector(ProviderContainer &container, const ThemeData &theme, QWidget *parent,
                                           OutputSelectorLook look)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
    , m_look(std::move(look))
{
    keepThemeCurrent(this, m_theme);
    // Empty texts in the look are replaced by the translated defaults before setFolder() shows
    // them for the first time.
    if (m_look.emptyText.isEmpty())
        m_look.emptyText = i18n::tr(&m_container, QStringLiteral("document_tools.select_output_folder"),
                                    QStringLiteral("Select Output Folder"));
    if (m_look.setText.isEmpty())
        m_look.setText =
            i18n::tr(&m_container, QStringLiteral("document_tools.output_dir"), QStringLiteral("Output Directory"));
    setCursor(Qt::PointingHandCursor);
    // The keyboard chooses the folder here too, not only through the start button.
    setFocusPolicy(Qt::StrongFocus);
    exposeAsPushButton(this, [this] { Q_EMIT tapped(); });
    const ColorScheme &scheme = theme.colorScheme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = makeTextLabel({}, theme.textTheme.bodyMedium, scheme.onSurface, this);
    texts->addWidget(m_title);
    auto *name = new ElidedLabel(this);
    name->setObjectName(MCPDebugKeys::outputFolderName());
    applyTextStyle(name, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary);
    m_name = name;
    texts->addWidget(m_name);
    row->addLayout(texts, 1);
    m_clear = makeIconButton(QStringLiteral("close"),
                             i18n::tr(&m_container, QStringLiteral("document_tools.clear"), QStringLiteral("Clear")),
                             scheme.onSurfaceVariant, this);
    m_clear->setObjectName(MCPDebugKeys::outputFolderClear());
    connect(m_clear, &QToolButton::clicked, this, &OutputFolderSelector::clearRequested);
    row->addWidget(m_clear);
    m_chevron = makeIconLabel(QStringLiteral("chevron_right"), scheme.onSurfaceVariant, 20, this);
    row->addWidget(m_chevron);
    // Has to stay last: it writes to the icon, title, name, cross and chevron, all of which must
    // exist by now.
    setFolder(std::nullopt);
}

OutputFolderSelector::~OutputFolderSelector() = default;

void OutputFolderSelector::setFolder(const std::optional<QString> &folder)
{
    m_folder = folder;
    const ColorScheme &scheme = m_theme.colorScheme;
    // Added to both sheets below, since setStyleSheet() replaces the previous sheet as a whole and
    // the ring would be lost on a change of state.
    const QString focusRing =
        QStringLiteral("OutputFolderSelector:focus { border: 2px solid %1; }").arg(cssColor(scheme.primary));
    if (!folder) {
        m_icon->setPixmap(AppIcons::pixmap(m_look.emptyIcon, scheme.onSurfaceVariant, 20));
        m_title->setText(m_look.emptyText);
        // Only one of the cross and the chevron is visible at a time: without a folder there is
        // nothing to clear.
        m_name->hide();
        m_clear->hide();
        m_chevron->show();
        setStyleSheet(
            QStringLiteral("OutputFolderSelector { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.8)))
            + focusRing);
    } else {
        m_icon->setPixmap(AppIcons::pixmap(m_look.setIcon, scheme.primary, 20));
        m_title->setText(m_look.setText);
        // Cleaning removes a trailing slash and doubled ones, so "/data//out/" becomes "/data/out"
        // and the label shows "out". For the root "/" no last part is left, and the cleaned path
        // is shown instead.
        const QString cleaned = QDir::cleanPath(*folder);
        const QString base = cleaned.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        static_cast<ElidedLabel *>(m_name)->setFullText(base.isEmpty() ? cleaned : base);
        m_name->show();
        m_clear->show();
        m_chevron->hide();
        setStyleSheet(
            QStringLiteral("OutputFolderSelector { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(cssColor(withOpacity(scheme.primary, 0.06)), cssColor(scheme.primary))
            + focusRing);
    }
}

QString OutputFolderSelector::folderLabel() const
{
    // The name label keeps its old text while it is hidden, so m_folder decides whether there is a
    // label to return.
    return m_folder ? static_cast<ElidedLabel *>(m_name)->fullText() : QString();
}

void OutputFolderSelector::keyPressEvent(QKeyEvent *event)
{
    if (isPressKey(event))
        Q_EMIT tapped();
    else
        QFrame::keyPressEvent(event);
}

void OutputFolderSelector::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A left click on the cross is taken by that button and does not arrive here, so clearing does
    // not also open the choice. A release outside the frame is ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// One row for each label, with the value empty until setValue(). m_labels and m_values grow
// together, so the same index belongs to one row, and placeRows() relies on that.
DocumentStatsBox::DocumentStatsBox(const ThemeData &theme, const QStringList &labels, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::documentStatsBox());
    const ColorScheme &scheme = theme.colorScheme;
    setStyleSheet(QStringLiteral("#document_stats_box { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setVerticalSpacing(8);
    for (const QString &text : labels) {
        QLabel *label =
            makeTextLabel(text, theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary, this);
        label->setWordWrap(true);
        m_labels << label;
        QLabel *value = makeTextLabel({}, theme.textTheme.bodyMedium, scheme.onSurface, this);
        value->setObjectName(MCPDebugKeys::documentStatValue());
        QFont font = value->font();
        font.setWeight(QFont::DemiBold);
        value->setFont(font);
        value->setWordWrap(true);
        m_values << value;
    }
    placeRows();
}

DocumentStatsBox::~DocumentStatsBox() = default;

void DocumentStatsBox::setValue(int row, const QString &value)
{
    // row counts from 0 in the order of the labels given to the constructor and has to be in
    // range; at() does not extend the list.
    m_values.at(row)->setText(value);
}

QString DocumentStatsBox::value(int row) const
{
    return m_values.at(row)->text();
}

void DocumentStatsBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeRows();
}

// Arranges the rows side by side in a wide window and stacked in a compact one. It reuses the
// label and value widgets, so the values survive the change, and builds only the dividers anew.
void DocumentStatsBox::placeRows()
{
    // The width of the whole window decides, not that of the box, which may be narrow inside a
    // wide window.
    const int compact = AppLayoutConstraints::isCompact(std::max(window()->width(), 1)) ? 1 : 0;
    // Runs on each resize, so it stops here unless the arrangement really changes.
    if (compact == m_compact)
        return;
    m_compact = compact;
    auto *grid = static_cast<QGridLayout *>(layout());
    for (QObject *child : children()) {
        // deleteLater() leaves the list of children untouched during this loop; a direct delete
        // would change it while it is being walked.
        if (child->objectName() == MCPDebugKeys::documentStatsDivider())
            child->deleteLater();
    }
    int line = 0;
    // line is the grid row, not the index. Side by side, entry i lands on row 2 * i, with dividers
    // on 1, 3 and so on. Stacked, its label is on 3 * i and its value one below, with dividers on
    // 2, 5 and so on.
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(this);
            divider->setObjectName(MCPDebugKeys::documentStatsDivider());
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(palette().color(QPalette::Mid))));
            grid->addWidget(divider, line++, 0, 1, 2);
        }
        // Taken out of the old cells first, so that no widget is listed twice in the grid.
        grid->removeWidget(m_labels[i]);
        grid->removeWidget(m_values[i]);
        if (compact) {
            grid->addWidget(m_labels[i], line++, 0, 1, 2);
            m_values[i]->setAlignment(Qt::AlignLeft);
            grid->addWidget(m_values[i], line++, 0, 1, 2);
        } else {
            grid->addWidget(m_labels[i], line, 0);
            m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(m_values[i], line++, 1);
        }
    }
}

// Invalid colours stand for the theme's error pair, so a caller that passes none gets a button in
// those colours. The texts and the icon are kept because setBusy() swaps them.
DocumentStartButton::DocumentStartButton(const ThemeData &theme, const QString &icon, const QString &idleText,
                                         const QString &busyText, QWidget *parent, const QColor &background,
                                         const QColor &foreground)
    : QPushButton(parent)
    , m_foreground(foreground.isValid() ? foreground : theme.colorScheme.onError)
    , m_icon(icon)
    , m_idleText(idleText)
    , m_busyText(busyText)
{
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(20, 20));
    const QColor fill = background.isValid() ? background : theme.colorScheme.error;
    // Its own sheet replaces the application's focus ring: it takes the ring
    // of every filled button back.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent; "
                                 "border-radius: 12px; font-weight: 600; font-size: 15px; }"
                                 "QPushButton:disabled { background: %3; color: %2; }")
                      .arg(cssColor(fill), cssColor(m_foreground), cssColor(withOpacity(fill, 0.7)))
                  + ThemeRenderer::filledFocusRing(theme, QStringLiteral("QPushButton:focus")));
    m_spin = new QTimer(this);
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // One step of 30 degrees each 80 ms makes 12 steps, or 960 ms, for a full turn; the
        // remainder keeps the angle between 0 and 330.
        m_angle = (m_angle + 30) % 360;
        drawSpinner();
    });
    // Sets the idle text and icon. It stops the timer, so the timer has to exist first.
    setBusy(false);
}

DocumentStartButton::~DocumentStartButton() = default;

void DocumentStartButton::setBusy(bool busy)
{
    m_busy = busy;
    // A disabled button cannot start the work a second time; the owner has to call setBusy(false)
    // when the work ends, whatever its result.
    setEnabled(!busy);
    setText(busy ? m_busyText : m_idleText);
    if (busy) {
        m_spin->start();
        // Drawn at once, because the first timer tick comes only after 80 ms and the idle icon
        // would stay until then.
        drawSpinner();
    } else {
        m_spin->stop();
        setIcon(AppIcons::icon(m_icon, m_foreground, 20));
    }
}

void DocumentStartButton::drawSpinner()
{
    setIcon(documentSpinnerIcon(m_foreground, m_angle));
}

QIcon documentSpinnerIcon(const QColor &color, int angle, int size)
{
    QPixmap ring(size, size);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    // For size 20 the pen is 2.5 wide and the inset 2. Half the pen, 1.25, fits into the inset, so
    // the stroke is not cut at the edge.
    painter.setPen(QPen(color, size / 8.0, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = size / 10.0;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negated start makes a
    // growing angle turn clockwise, and the span of 270 degrees leaves a quarter open so that the
    // turning can be seen.
    painter.drawArc(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), -angle * 16, 270 * 16);
    painter.end();
    QIcon icon;
    icon.addPixmap(ring, QIcon::Normal);
    // The busy button is disabled, and Qt would derive a greyed icon for that state. Giving the
    // same picture for it keeps the ring in its colour.
    icon.addPixmap(ring, QIcon::Disabled);
    return icon;
}
