/*
 * Builds the widgets around the detection grid: the header, the empty state, the detail panel, the
 * summary card and the bottom bar. Detail panel and summary card are filled once, in their
 * constructors, from the data passed in; empty state and bottom bar keep the container and a theme
 * and are refreshed through setDragging and setState. Buttons and chips act on no file themselves
 * but emit signals for the owner to handle. The helpers at the top share the framing, and their
 * style sheets select by object name, so names and selectors have to change together.
 */
#include "features/convert/ui/pages/format_detection/detection_panels.h"

#include "core/debug/keys/convert.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/format_detection/detection_visuals.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// Shortens the lookup for the panels below. The args carry the values of named placeholders in the
// text, such as {count} or {extension}, and the name there has to match the one in the fallback.
QString txt(ProviderContainer &container, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}

// Returns the frame for the caller to place and hands out its inner column through body, into
// which detailRow then adds lines. body is written without a test, so it must point to a variable.
QFrame *detailSection(const ThemeData &theme, const QString &icon, const QString &title, const QColor &iconColor,
                      QWidget *parent, QVBoxLayout **body)
{
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::detectionDetailSection());
    // The selector keeps the border on this frame. A rule without one would also reach the labels
    // inside, since QLabel is itself a QFrame. The name is spelled out here, so it has to equal
    // the one that MCPDebugKeys returns, or the border is lost.
    box->setStyleSheet(QStringLiteral("#detection_detail_section { border: 1px solid %1; border-radius: 12px; }")
                           .arg(cssColor(withOpacity(theme.colorScheme.outlineVariant, 0.7))));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(makeIconLabel(icon, iconColor, 18, box));
    QLabel *heading = makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, box);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    head->addWidget(heading, 1);
    column->addLayout(head);
    *body = column;
    return box;
}

// Adds one label and value pair to the column of a section. The key goes into the object name of
// the value alone and is not shown; the returned value label lets a caller change the text later.
QLabel *detailRow(const ThemeData &theme, QVBoxLayout *body, const QString &key, const QString &label,
                  const QString &value, bool monospace = false)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The column is already installed on the section's frame, so this yields that frame as parent
    // for both labels. A column not yet set on a widget would give null here.
    auto *holder = body->parentWidget();
    QLabel *name =
        makeTextLabel(label, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, holder);
    // One fixed width lines up the values of all rows, also across sections. Longer translations
    // wrap within it instead of pushing the value aside.
    name->setFixedWidth(80);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(name, 0, Qt::AlignTop);
    QLabel *text = makeTextLabel(value, theme.textTheme.bodySmall, theme.colorScheme.onSurface, holder);
    text->setObjectName(QStringLiteral("detection_detail_value_") + key);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored drops the text's own width from the layout. A long path without a place to break
    // would otherwise set the minimum width of the panel, and with the horizontal scroll bar off
    // its end could not be reached.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (monospace) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed font comes with its own size, so the theme's size is put back.
        // setPixelSize takes whole pixels, and the cast drops a fraction.
        font.setPixelSize(int(theme.textTheme.bodySmall.size));
        text->setFont(font);
    }
    row->addWidget(text, 1);
    body->addLayout(row);
    return text;
}

// Returns the text label and not the frame around it. A caller that places the notice in a layout
// must therefore take parentWidget() of the result, as buildResultSections does; adding the label
// itself would pull the text out of its box.
QLabel *notice(const ThemeData &theme, const QString &icon, const QString &text, const QColor &color,
               const QColor &fill, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::detectionDetailNotice());
    box->setStyleSheet(QStringLiteral("#detection_detail_notice { background: %1; border: 1px solid %2; "
                                      "border-radius: 10px; }")
                           .arg(cssColor(fill), cssColor(withOpacity(color, 0.5))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(makeIconLabel(icon, color, 20, box), 0, Qt::AlignTop);
    QLabel *label = makeTextLabel(text, theme.textTheme.bodySmall, color, box);
    label->setWordWrap(true);
    label->setObjectName(MCPDebugKeys::detectionDetailNoticeText());
    row->addWidget(label, 1);
    return label;
}

// Sets up a column that scrolls vertically and takes its width from the viewport. The detail panel
// and the summary card both call it on themselves before they build any content.
QScrollArea *prepareScroll(QScrollArea *scroll, const QString &name)
{
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so wrapped labels reflow when the panel is
    // resized. Without it the content would keep its own width and could be cut off at the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

// Starts with no text; setState of the bottom bar writes it and decides whether the badge shows.
QLabel *badge(const ThemeData &theme, const QColor &color, QWidget *parent)
{
    QLabel *label = makeTextLabel({}, theme.textTheme.labelSmall, color, parent);
    // Appended to the sheet the label already has, because setStyleSheet replaces the whole text
    // and would drop whatever makeTextLabel put there. The fill is the badge's own colour at 14
    // percent, so one colour argument serves both text and background.
    label->setStyleSheet(label->styleSheet()
                         + QStringLiteral("QLabel { background: %1; border-radius: 10px; "
                                          "padding: 3px 10px; }")
                               .arg(cssColor(withOpacity(color, 0.14))));
    return label;
}

} // namespace

// Built once and not updated afterwards. Both buttons are connected signal to signal, so a click
// leaves as a request and choosing the files is up to the receiver.
DetectionHeaderBar::DetectionHeaderBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::detectionHeaderBar());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = makeTextLabel(
        txt(container, QStringLiteral("convert_tools.detection.header_title"), QStringLiteral("批量文件格式诊断")),
        theme.textTheme.titleMedium, theme.colorScheme.onSurface, this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    texts->addWidget(title);
    QLabel *subtitle = makeTextLabel(txt(container, QStringLiteral("convert_tools.detection.header_subtitle"),
                                         QStringLiteral("检测文件真实格式，发现并修复扩展名错误")),
                                     theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // The stretch gives the spare width to the texts, which keeps both buttons at the right edge
    // at their natural size and lets the subtitle wrap first when space is short.
    row->addLayout(texts, 1);
    QPushButton *folder =
        makeOutlinedButton(txt(container, QStringLiteral("select_folder"), QStringLiteral("选择文件夹")),
                           QStringLiteral("folder_open"), theme, this);
    folder->setObjectName(MCPDebugKeys::detectionHeaderPickFolder());
    connect(folder, &QPushButton::clicked, this, &DetectionHeaderBar::pickFolderRequested);
    row->addWidget(folder);
    QPushButton *files = makeFilledButton(txt(container, QStringLiteral("add_files"), QStringLiteral("添加文件")),
                                          QStringLiteral("add"), theme, this);
    files->setObjectName(MCPDebugKeys::detectionHeaderAddFiles());
    connect(files, &QPushButton::clicked, this, &DetectionHeaderBar::pickFilesRequested);
    row->addWidget(files);
}

DetectionHeaderBar::~DetectionHeaderBar() = default;

// Centres its content between two stretches. The title is created empty, and its wording for both
// cases lives in setDragging, so the constructor has to end with a call to it.
DetectionEmptyState::DetectionEmptyState(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    // m_theme is registered here because setDragging reads its colours again, long after the
    // constructor's theme argument may be gone.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::detectionEmptyState());
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch();
    m_icon = makeIconLabel(QStringLiteral("healing"), withOpacity(theme.colorScheme.primary, 0.6), 72, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = makeTextLabel({}, theme.textTheme.titleMedium, theme.colorScheme.onSurface, this);
    m_title->setObjectName(MCPDebugKeys::detectionEmptyTitle());
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    QLabel *subtitle = makeTextLabel(txt(container, QStringLiteral("convert_tools.detection.empty_subtitle"),
                                         QStringLiteral("诊断文件格式，发现扩展名错误并一键修复")),
                                     theme.textTheme.bodySmall, muted, this);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    QPushButton *files = makeOutlinedButton(
        txt(container, QStringLiteral("convert_tools.detection.select_files"), QStringLiteral("选择文件")),
        QStringLiteral("insert_drive_file"), theme, this);
    files->setObjectName(MCPDebugKeys::detectionEmptyPickFiles());
    connect(files, &QPushButton::clicked, this, &DetectionEmptyState::pickFilesRequested);
    buttons->addWidget(files);
    QPushButton *folder =
        makeOutlinedButton(txt(container, QStringLiteral("select_folder"), QStringLiteral("选择文件夹")),
                           QStringLiteral("folder_open"), theme, this);
    folder->setObjectName(MCPDebugKeys::detectionEmptyPickFolder());
    connect(folder, &QPushButton::clicked, this, &DetectionEmptyState::pickFolderRequested);
    buttons->addWidget(folder);
    buttons->addStretch();
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch();
    // Must come after m_icon and m_title exist, as it writes to both. It also gives the title its
    // first text.
    setDragging(false);
}

DetectionEmptyState::~DetectionEmptyState() = default;

// Switches icon and title between the resting and the dragging wording. It derives both from the
// flag alone, so repeating a call with the same value changes nothing visible.
void DetectionEmptyState::setDragging(bool dragging)
{
    // The label holds a finished pixmap, so another symbol means drawing it anew. Size and colour
    // equal those of the constructor, which keeps the layout from jumping, and the pixel ratio is
    // read at each call to suit the screen the widget is on then.
    m_icon->setPixmap(AppIcons::pixmap(dragging ? QStringLiteral("download") : QStringLiteral("healing"),
                                       withOpacity(m_theme.colorScheme.primary, 0.6), 72, devicePixelRatioF()));
    m_title->setText(dragging ? txt(m_container, QStringLiteral("convert_tools.detection.empty_title_dragging"),
                                    QStringLiteral("释放以添加文件"))
                              : txt(m_container, QStringLiteral("convert_tools.detection.empty_title"),
                                    QStringLiteral("拖拽文件或文件夹到此处")));
}

// A snapshot of one entry. The constructor reads the file and keeps no reference to it, since the
// buttons copy the path; a later change in the entry therefore does not show until a new panel is
// built. Basic information comes first, then whatever buildResultSections finds to show, then the
// buttons.
DetectionDetailPanel::DetectionDetailPanel(ProviderContainer &container, const ThemeData &theme,
                                           const DetectionFile &file, QWidget *parent)
    : QScrollArea(parent)
{
    prepareScroll(this, QStringLiteral("detection_detail_panel"));
    const ColorScheme &scheme = theme.colorScheme;
    // Created without a parent because setWidget at the end takes ownership. The layout has to be
    // in place before that call, so the order of the two matters.
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::detectionDetailContent());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(buildHead(container, theme, content));

    // Each detailSection call points body at the new section's column. Rows must therefore follow
    // directly after the section they belong to; moved below the next call, they would land in the
    // wrong frame.
    QVBoxLayout *body = nullptr;
    column->addWidget(detailSection(theme, QStringLiteral("info"),
                                    txt(container, QStringLiteral("basic_info"), QStringLiteral("基础信息")),
                                    scheme.primary, content, &body));
    detailRow(theme, body, QStringLiteral("file_name"),
              txt(container, QStringLiteral("file_name"), QStringLiteral("文件名")), file.name);
    detailRow(theme, body, QStringLiteral("file_size"),
              txt(container, QStringLiteral("file_size"), QStringLiteral("文件大小")),
              formatBytes(file.size, byte_sizes::tenths));
    detailRow(theme, body, QStringLiteral("file_path"),
              txt(container, QStringLiteral("file_path"), QStringLiteral("文件路径")), file.path, true);
    buildResultSections(container, theme, file, content, column);
    column->addLayout(buildButtons(container, theme, file.path, content));
    // Takes up the spare height, so a short panel keeps its sections together at the top instead
    // of spreading them.
    column->addStretch();
    setWidget(content);
}

// Returns a layout without a parent; the constructor adds it to its column, which then owns it.
// The widgets already belong to content, not to the layout.
QLayout *DetectionDetailPanel::buildHead(ProviderContainer &container, const ThemeData &theme, QWidget *content)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *head = new QHBoxLayout;
    QLabel *title = makeTextLabel(
        txt(container, QStringLiteral("convert_tools.detection.detail_title"), QStringLiteral("文件详情")),
        theme.textTheme.titleMedium, scheme.onSurface, content);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    head->addWidget(title, 1);
    QToolButton *close = makeIconButton(QStringLiteral("close"),
                                        txt(container, QStringLiteral("close"), QStringLiteral("关闭")),
                                        scheme.onSurface, content);
    close->setObjectName(MCPDebugKeys::detectionDetailClose());
    connect(close, &QToolButton::clicked, this, &DetectionDetailPanel::closeRequested);
    head->addWidget(close);
    return head;
}

// Adds one of three things to the column: the result sections when there is a result, a hint when
// there is none and the file is pending, and nothing otherwise. The result is tested first, so it
// wins over a pending status. In the last case the panel goes straight from the basic information
// to the buttons.
void DetectionDetailPanel::buildResultSections(ProviderContainer &container, const ThemeData &theme,
                                               const DetectionFile &file, QWidget *content, QVBoxLayout *column)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    QVBoxLayout *body = nullptr;
    if (file.result) {
        const DetectionResult &result = *file.result;
        column->addWidget(detailSection(theme, QStringLiteral("fact_check"),
                                        txt(container, QStringLiteral("detection_result"), QStringLiteral("检测结果")),
                                        resultStatusColor(theme, result), content, &body));
        detailRow(theme, body, QStringLiteral("detected_format"),
                  txt(container, QStringLiteral("detected_format"), QStringLiteral("检测格式")),
                  formatNameText(container, result.formatName));
        detailRow(theme, body, QStringLiteral("mime_type"),
                  txt(container, QStringLiteral("mime_type"), QStringLiteral("MIME 类型")), result.mimeType);
        // An empty extension is replaced by the word for none, so the row does not look as if its
        // value had failed to load.
        detailRow(theme, body, QStringLiteral("suggested_extension"),
                  txt(container, QStringLiteral("suggested_extension"), QStringLiteral("建议扩展名")),
                  result.detectedExtension.isEmpty() ? txt(container, QStringLiteral("none"), QStringLiteral("无"))
                                                     : result.detectedExtension);
        detailRow(theme, body, QStringLiteral("category"),
                  txt(container, QStringLiteral("category"), QStringLiteral("类别")),
                  categoryLabel(container, result.category));
        // The confidence is a fraction and is shown as a whole percentage. lround rounds to the
        // nearest number: 0.876 becomes 87.6 and then 88%, where a plain cast would show 87%.
        detailRow(theme, body, QStringLiteral("confidence"),
                  txt(container, QStringLiteral("confidence"), QStringLiteral("置信度")),
                  QString::number(std::lround(result.confidence * 100)) + QLatin1Char('%'));
        // Unknown is tested before mismatch, so a file carries at most one notice. If both hold,
        // the unknown notice wins, since a suggested extension means little when the format could
        // not be determined. A recognised file whose extension fits gets neither.
        if (file.isUnknown()) {
            column->addWidget(notice(theme, QStringLiteral("help"),
                                     txt(container, QStringLiteral("unknown_file_type"),
                                         QStringLiteral("未知文件类型\n无法确定此文件的真实格式")),
                                     status.neutral, status.neutralContainer, content)
                                  ->parentWidget());
        } else if (result.isMismatch) {
            column->addWidget(notice(theme, QStringLiteral("warning"),
                                     txt(container, QStringLiteral("extension_mismatch_warning"),
                                         QStringLiteral("扩展名与实际格式不匹配！\n建议修改为 {extension}"),
                                         {{QStringLiteral("extension"), result.detectedExtension}}),
                                     status.warning, status.warningContainer, content)
                                  ->parentWidget());
        }
        // Shown for every result, also for an unknown one, where the raw header is the most useful
        // thing left to look at.
        column->addWidget(
            detailSection(theme, QStringLiteral("code"),
                          txt(container, QStringLiteral("file_header_info"), QStringLiteral("文件头信息")),
                          scheme.primary, content, &body));
        detailRow(theme, body, QStringLiteral("hexadecimal"),
                  txt(container, QStringLiteral("hexadecimal"), QStringLiteral("十六进制")), result.hexHeader, true);
        detailRow(theme, body, QStringLiteral("ascii"),
                  txt(container, QStringLiteral("ascii"), QStringLiteral("ASCII")), result.asciiHeader, true);
        // The whole section is left out when there is nothing to convert to, so no frame with a
        // bare heading appears.
        if (!result.convertibleFormats.isEmpty()) {
            column->addWidget(
                detailSection(theme, QStringLiteral("swap_horiz"),
                              txt(container, QStringLiteral("convertible_to"), QStringLiteral("可转换为")),
                              scheme.primary, content, &body));
            // The chips need a widget of their own because WrapLayout is installed on one. It goes
            // into the section as a single item and breaks the chips into lines by itself.
            auto *chips = new QWidget(content);
            auto *wrap = new WrapLayout(chips, 6, 6);
            wrap->setContentsMargins(0, 0, 0, 0);
            for (const QString &format : result.convertibleFormats) {
                QLabel *chip = makeTextLabel(format, theme.textTheme.labelSmall, scheme.onSurface, chips);
                chip->setObjectName(MCPDebugKeys::detectionConvertibleChip());
                // Adds the background to the text rule already on the label instead of replacing
                // it.
                chip->setStyleSheet(chip->styleSheet()
                                    + QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 8px; }")
                                          .arg(cssColor(scheme.surfaceContainerHigh)));
                wrap->addWidget(chip);
            }
            body->addWidget(chips);
        }
    } else if (file.status == DetectionFileStatus::pending) {
        auto *box = new QLabel(txt(container, QStringLiteral("convert_tools.detection.pending_hint"),
                                   QStringLiteral("点击\"开始诊断\"分析此文件")),
                               content);
        box->setObjectName(MCPDebugKeys::detectionDetailPending());
        box->setAlignment(Qt::AlignCenter);
        box->setWordWrap(true);
        // This label is created directly and not through makeTextLabel, so the text rule has to be
        // put in front of the box rule by hand.
        box->setStyleSheet(
            ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary)
            + QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 16px; }")
                  .arg(cssColor(withOpacity(scheme.surfaceContainerHigh, 0.6))));
        column->addWidget(box);
    }
}

// Both buttons get the same stretch and so share the width of the panel evenly.
QLayout *DetectionDetailPanel::buildButtons(ProviderContainer &container, const ThemeData &theme, const QString &path,
                                            QWidget *content)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton *reveal = makeOutlinedButton(
        txt(container, QStringLiteral("convert_tools.detection.open_folder"), QStringLiteral("打开目录")),
        QStringLiteral("folder_open"), theme, content);
    reveal->setObjectName(MCPDebugKeys::detectionDetailReveal());
    // path is captured by value. The parameter refers to the file's own string, and that entry may
    // be gone by the time the button is clicked.
    connect(reveal, &QPushButton::clicked, this, [this, path] { Q_EMIT revealRequested(path); });
    buttons->addWidget(reveal, 1);
    QPushButton *open = makeOutlinedButton(
        txt(container, QStringLiteral("convert_tools.detection.open_file"), QStringLiteral("打开文件")),
        QStringLiteral("open_in_new"), theme, content);
    open->setObjectName(MCPDebugKeys::detectionDetailOpen());
    connect(open, &QPushButton::clicked, this, [this, path] { Q_EMIT openRequested(path); });
    buttons->addWidget(open, 1);
    return buttons;
}

DetectionDetailPanel::~DetectionDetailPanel() = default;

// Like the detail panel a snapshot: new counts or another active filter need a new card. The
// filter passed in only marks what is active; clicks emit filterChosen and leave the card as it is
// until the owner reacts.
DetectionSummaryCard::DetectionSummaryCard(ProviderContainer &container, const ThemeData &theme,
                                           const DetectionSummary &summary, DetectionFilterType filter, bool offerFix,
                                           QWidget *parent)
    : QScrollArea(parent)
{
    prepareScroll(this, QStringLiteral("detection_summary_card"));
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::detectionSummaryContent());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(buildHead(container, theme, filter, content));
    column->addWidget(buildStatChips(container, theme, summary, filter, content));
    // Takes the column instead of returning a widget, because it adds several items or, without
    // categories, none.
    buildCategories(container, theme, summary, content, column);
    // Both conditions are needed: fixableCount says there is something to fix, offerFix is the
    // caller's leave to show the button. With 3 fixable files and offerFix false the card still
    // shows its counts but no button.
    if (summary.fixableCount > 0 && offerFix)
        column->addWidget(buildFixButton(container, theme, summary.fixableCount, content));
    column->addStretch();
    setWidget(content);
}

QLayout *DetectionSummaryCard::buildHead(ProviderContainer &container, const ThemeData &theme,
                                         DetectionFilterType filter, QWidget *content)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(makeIconLabel(QStringLiteral("summarize"), scheme.primary, 20, content));
    QLabel *title = makeTextLabel(
        txt(container, QStringLiteral("convert_tools.detection.summary_title"), QStringLiteral("诊断汇总")),
        theme.textTheme.titleMedium, scheme.onSurface, content);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    head->addWidget(title, 1);
    // The clear button appears only while a filter is active. It matters most when the active
    // filter's count is zero, because buildStatChips may then leave out the chip that would show
    // what is selected.
    if (filter != DetectionFilterType::all) {
        QPushButton *clear = makeTextButton(
            txt(container, QStringLiteral("convert_tools.detection.clear_filter"), QStringLiteral("清除筛选")), {},
            scheme.primary, content);
        clear->setObjectName(MCPDebugKeys::detectionSummaryClearFilter());
        connect(clear, &QPushButton::clicked, this, [this] { Q_EMIT filterChosen(DetectionFilterType::all); });
        head->addWidget(clear);
    }
    return head;
}

// Makes chips that show a count and act as filter switches at once. Total and matched stay visible
// at zero; mismatch, unknown and failed appear only above zero, so a clean run shows two chips.
QWidget *DetectionSummaryCard::buildStatChips(ProviderContainer &container, const ThemeData &theme,
                                              const DetectionSummary &summary, DetectionFilterType filter,
                                              QWidget *content)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    struct Stat
    {
        DetectionFilterType filter;
        int count;
        QColor color;
        bool shown;
    };
    const QList<Stat> stats{
        {DetectionFilterType::all, summary.totalCount, status.info, true},
        {DetectionFilterType::matched, summary.completedCount - summary.mismatchCount - summary.unknownCount,
         status.success, true},
        {DetectionFilterType::mismatch, summary.mismatchCount, status.warning, summary.mismatchCount > 0},
        {DetectionFilterType::unknown, summary.unknownCount, status.neutral, summary.unknownCount > 0},
        {DetectionFilterType::failed, summary.failedCount, status.error, summary.failedCount > 0},
    };
    auto *chips = new QWidget(content);
    auto *wrap = new WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Indexed below by the numeric value of the filter, so the order must follow the values of
    // DetectionFilterType from zero. A filter added to the stats needs its name here too, or the
    // lookup reads past the end.
    static const char *const names[] = {"all", "matched", "mismatch", "unknown", "failed"};
    for (const Stat &stat : stats) {
        if (!stat.shown)
            continue;
        // Copied so that the click handler holds a value. stat refers into a list that ends with
        // this method, while the chip lives on.
        const DetectionFilterType chipFilter = stat.filter;
        auto *chip = new TappableCard([this, chipFilter] { Q_EMIT filterChosen(chipFilter); }, chips);
        // The name differs per chip and is also used in the chip's selector, which keeps the
        // border off the labels inside.
        const QString name = QStringLiteral("detection_stat_") + QLatin1String(names[int(stat.filter)]);
        chip->setObjectName(name);
        chip->setCursor(Qt::PointingHandCursor);
        const bool current = stat.filter == filter;
        // The active filter gets a 2 px border in full colour, the others 1 px at 30 percent. The
        // fill is the same for both, so the border and the small filter icon carry the difference.
        chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                                .arg(name, cssColor(withOpacity(stat.color, 0.1)), current ? "2" : "1",
                                     cssColor(current ? stat.color : withOpacity(stat.color, 0.3))));
        auto *chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(12, 8, 12, 8);
        chipColumn->setSpacing(2);
        auto *labelRow = new QHBoxLayout;
        labelRow->setSpacing(4);
        if (current)
            labelRow->addWidget(makeIconLabel(QStringLiteral("filter_alt"), stat.color, 14, chip));
        QLabel *label = makeTextLabel(filterText(container, stat.filter), theme.textTheme.labelSmall, stat.color, chip);
        label->setObjectName(MCPDebugKeys::detectionStatLabel());
        labelRow->addWidget(label);
        chipColumn->addLayout(labelRow);
        QLabel *count = makeTextLabel(QString::number(stat.count), theme.textTheme.titleLarge, stat.color, chip);
        count->setObjectName(MCPDebugKeys::detectionStatCount());
        QFont countFont = count->font();
        countFont.setBold(true);
        count->setFont(countFont);
        chipColumn->addWidget(count);
        wrap->addWidget(chip);
    }
    return chips;
}

// Lists how many files fall into each category, in the order of byCategory. These chips are plain
// frames and, unlike the stat chips, do not react to clicks.
void DetectionSummaryCard::buildCategories(ProviderContainer &container, const ThemeData &theme,
                                           const DetectionSummary &summary, QWidget *content, QVBoxLayout *column)
{
    // Leaves before the divider and the heading are made, so an empty summary does not end in a
    // title with nothing below it.
    if (summary.byCategory.isEmpty())
        return;
    const ColorScheme &scheme = theme.colorScheme;
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, content));
    column->addWidget(makeTextLabel(
        txt(container, QStringLiteral("convert_tools.detection.by_category"), QStringLiteral("按类别分组")),
        theme.textTheme.labelMedium, ThemeDataVisualX::semantic(theme).textSecondary, content));
    auto *categories = new QWidget(content);
    auto *categoryWrap = new WrapLayout(categories, 6, 6);
    categoryWrap->setContentsMargins(0, 0, 0, 0);
    for (const auto &[category, count] : summary.byCategory) {
        const CategoryIconInfo info = getCategoryIcon(theme, category);
        auto *chip = new QFrame(categories);
        chip->setObjectName(MCPDebugKeys::detectionCategoryChip());
        // The chips share one object name yet keep separate colours, because each sheet is set on
        // its own chip and reaches no further than that chip and its children.
        chip->setStyleSheet(QStringLiteral("#detection_category_chip { background: %1; border-radius: 8px; }")
                                .arg(cssColor(withOpacity(info.color, 0.1))));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(4);
        row->addWidget(makeIconLabel(info.icon, info.color, 16, chip));
        // Name and count go into one label, for example a category with 4 files ends in ": 4".
        row->addWidget(makeTextLabel(categoryLabel(container, category) + QStringLiteral(": ") + QString::number(count),
                                     theme.textTheme.labelSmall, scheme.onSurface, chip));
        categoryWrap->addWidget(chip);
    }
    column->addWidget(categories);
}

// The number of fixable files only goes into the caption. fixRequested carries no list, so the
// receiver has to work out for itself which files to fix.
QWidget *DetectionSummaryCard::buildFixButton(ProviderContainer &container, const ThemeData &theme, int fixable,
                                              QWidget *content)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    QPushButton *fix =
        makeFilledButton(txt(container, QStringLiteral("convert_tools.detection.fix_all"),
                             QStringLiteral("一键修复 {count} 个文件"), {{QStringLiteral("count"), fixable}}),
                         QStringLiteral("auto_fix_high"), theme, content);
    fix->setObjectName(MCPDebugKeys::detectionFixButton());
    fix->setMinimumHeight(40);
    // Replaces the look of the filled button with the warning colour, matching the mismatch chip
    // and badge.
    fix->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                      "padding: 6px 12px; }")
                           .arg(cssColor(status.warning), cssColor(scheme.onPrimary)));
    // Sets the icon once more so that it has the same colour as the text in the sheet above and a
    // size of 18.
    fix->setIcon(AppIcons::icon(QStringLiteral("auto_fix_high"), scheme.onPrimary, 18));
    connect(fix, &QPushButton::clicked, this, &DetectionSummaryCard::fixRequested);
    return fix;
}

DetectionSummaryCard::~DetectionSummaryCard() = default;

// Lays out the counters on the left and the actions on the right. Captions and visibility that
// depend on progress are left to setState, which can be called as often as the state changes
// without rebuilding a widget.
DetectionBottomBar::DetectionBottomBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
{
    AppFeedbackListener::keepClearOfNotices(this);
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::detectionBottomBar());
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    setStyleSheet(QStringLiteral("#detection_bottom_bar { background: %1; border-top: 1px solid %2; }")
                      .arg(cssColor(scheme.surfaceContainerLow), cssColor(theme.divider.color)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    // Icon and number share a frame, so setState hides both with one call when there are no files.
    m_countBox = new QFrame(this);
    m_countBox->setObjectName(MCPDebugKeys::detectionFileCountBox());
    m_countBox->setStyleSheet(QStringLiteral("#detection_file_count_box { background: %1; border-radius: 10px; }")
                                  .arg(cssColor(withOpacity(scheme.onSurfaceVariant, 0.12))));
    auto *countRow = new QHBoxLayout(m_countBox);
    countRow->setContentsMargins(10, 3, 10, 3);
    countRow->setSpacing(4);
    countRow->addWidget(makeIconLabel(QStringLiteral("folder"), scheme.onSurfaceVariant, 16, m_countBox));
    m_count = makeTextLabel({}, theme.textTheme.labelSmall, scheme.onSurfaceVariant, m_countBox);
    m_count->setObjectName(MCPDebugKeys::detectionFileCount());
    countRow->addWidget(m_count);
    row->addWidget(m_countBox);
    m_mismatch = badge(theme, status.warning, this);
    m_mismatch->setObjectName(MCPDebugKeys::detectionBadgeMismatch());
    row->addWidget(m_mismatch);
    m_unknown = badge(theme, status.neutral, this);
    m_unknown->setObjectName(MCPDebugKeys::detectionBadgeUnknown());
    row->addWidget(m_unknown);
    row->addStretch();
    m_reset =
        makeOutlinedButton(txt(container, QStringLiteral("convert_tools.detection.reset"), QStringLiteral("重新诊断")),
                           QStringLiteral("refresh"), theme, this);
    m_reset->setObjectName(MCPDebugKeys::detectionReset());
    connect(m_reset, &QPushButton::clicked, this, &DetectionBottomBar::resetRequested);
    row->addWidget(m_reset);
    // Created without a caption; setState supplies it along with the icon, as both depend on
    // whether an analysis is running.
    m_start = makeFilledButton({}, QStringLiteral("healing"), theme, this);
    m_start->setObjectName(MCPDebugKeys::convertLiteDetectionStart());
    m_start->setMinimumHeight(38);
    // Its own sheet hides the application's ring: it takes the filled ring back.
    m_start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                          "padding: 6px 18px; } QPushButton:disabled { background: %3; color: %4; }")
                               .arg(cssColor(status.success), cssColor(scheme.onPrimary),
                                    cssColor(withOpacity(scheme.onSurface, 0.12)),
                                    cssColor(withOpacity(scheme.onSurface, 0.38)))
                           + ThemeRenderer::filledFocusRing(theme, QStringLiteral("QPushButton:focus")));
    connect(m_start, &QPushButton::clicked, this, &DetectionBottomBar::startRequested);
    row->addWidget(m_start);
    // Has to stay last, since it touches the widgets created above. It brings the bar to the
    // default state, so no empty badge or button shows before the owner's first call.
    setState({});
}

DetectionBottomBar::~DetectionBottomBar() = default;

// Rewrites the whole bar from the state given and keeps nothing from the previous one, so the
// caller must pass a complete state and not just what changed.
void DetectionBottomBar::setState(const DetectionBottomState &state)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    m_countBox->setVisible(state.fileCount > 0);
    m_count->setText(txt(m_container, QStringLiteral("convert_tools.detection.file_count"),
                         QStringLiteral("{count} 个文件"), {{QStringLiteral("count"), state.fileCount}}));
    // Before there is a summary both counts are taken as zero, which hides the two badges. Their
    // texts are still written, so a badge that appears later has no old number in it.
    const int mismatches = state.summary ? state.summary->mismatchCount : 0;
    const int unknowns = state.summary ? state.summary->unknownCount : 0;
    m_mismatch->setVisible(mismatches > 0);
    m_mismatch->setText(txt(m_container, QStringLiteral("convert_tools.detection.mismatch_badge"),
                            QStringLiteral("{count} 不匹配"), {{QStringLiteral("count"), mismatches}}));
    m_unknown->setVisible(unknowns > 0);
    m_unknown->setText(txt(m_container, QStringLiteral("convert_tools.detection.unknown_badge"),
                           QStringLiteral("{count} 未知"), {{QStringLiteral("count"), unknowns}}));
    // Two separate questions: analysisComplete decides whether the button is there at all,
    // resetEnabled whether it can be pressed.
    m_reset->setVisible(state.analysisComplete);
    m_reset->setEnabled(state.resetEnabled);
    // analyzing alone does not lock the button; it changes just the caption and the icon below. A
    // caller that wants no second start during a run must also pass startEnabled as false.
    m_start->setEnabled(state.startEnabled);
    m_start->setText(
        state.analyzing
            ? txt(m_container, QStringLiteral("convert_tools.detection.analyzing"), QStringLiteral("诊断中..."))
            : txt(m_container, QStringLiteral("convert_tools.detection.start"), QStringLiteral("开始诊断")));
    // Uses the colour from m_theme, not one saved at construction, so the icon is drawn from the
    // theme the bar holds at the time of the call.
    m_start->setIcon(state.analyzing ? busyRingIcon(scheme.onPrimary)
                                     : AppIcons::icon(QStringLiteral("healing"), scheme.onPrimary, 18));
}
