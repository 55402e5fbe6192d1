/*
 * Builds the widgets that present one file change: a unified diff, a side by side comparison, a
 * single column, a Git history, or a placeholder for directories and binary files. The build
 * functions choose a layout from the change, cut its text into rows through the rules in
 * file_change_rules.h, and stack a header or toolbar, an optional truncation banner and a
 * FileDiffLineView. Small helpers supply the shared labels, chips and strips. Each widget is owned
 * by the parent passed in, which also supplies the theme; colours are read when a widget is built
 * and written into its style sheet, while the line lists follow theme changes themselves.
 */
#include "features/llm/ui/widgets/chat/file_changes/file_change_views.h"

#include "core/debug/keys/llm.h"
#include "core/i18n/i18n_service.h"
#include "core/theme/monospace_font.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/screens/file_change_rules.h"
#include "features/llm/ui/widgets/chat/file_changes/diff_line_view.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace file_changes {

namespace {

QString css(const QColor &colour, double opacity = 1.0)
{
    return ThemeContextX::cssColor(colour, opacity);
}

QLabel *iconLabel(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::icon(name, colour, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The font is set here, before callers such as centredText() measure the label, so their height
// limits match the final size.
QLabel *textLabel(const QString &text, const QColor &colour, int pixels, bool semibold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(pixelFont(label->font(), pixels, semibold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    return label;
}

// Equal stretches above and below keep the content in the vertical middle. fill runs before this
// returns, so callers may capture their locals by reference.
QWidget *centred(QWidget *parent, const std::function<void(QVBoxLayout *)> &fill)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);
    fill(column);
    column->addStretch(1);
    return box;
}

QLabel *centredText(const QString &text, const QColor &colour, int lines, QWidget *parent)
{
    auto *label = textLabel(text, colour, 13, false, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Caps a wrapped label at the given number of lines plus 4 pixels of slack. With a line
    // spacing of 17 and 2 lines the limit is 38; longer text is cut off there.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 4);
    return label;
}

// The path and its chips: side by side, or the path above right-aligned
// chips when the strip itself is narrower than 600.
class DiffToolbar final : public QFrame
{
public:
    DiffToolbar(const I18nService &i18n, const QString &title, const FileChangeItem &change, QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(MCPDebugKeys::fileReviewDiffToolbar());
        const ColorScheme &c = ThemeContextX::of(this).colorScheme;
        const QColor strip = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
        // The id selector keeps the background off the child labels, and it works only while the
        // object name set above equals the id spelled here.
        setStyleSheet(QStringLiteral("#file_review_diff_toolbar { background: %1; }").arg(css(strip, 0.4)));
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(12, 6, 12, 6);
        m_layout->setSpacing(6);
        m_path = elidedLine(change.path, this);
        m_path->setObjectName(MCPDebugKeys::fileReviewDiffPath());
        QFont mono = monospaceFont(12);
        mono.setWeight(QFont::DemiBold);
        m_path->setFont(mono);
        m_path->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurface)));
        // The path takes the spare width when side by side, so it is the part that shrinks or
        // elides while the chips keep their size.
        m_layout->addWidget(m_path, 1);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        // The leading stretch pushes the chips to the right edge, which also holds when the row
        // sits below the path.
        chips->addStretch(1);
        chips->addWidget(chip(title, ThemeContextX::statusVisual(this).neutral, this));
        chips->addWidget(chip(actionLabel(i18n, change.action), actionColor(this, change.action), this));
        m_layout->addLayout(chips);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        // Uses the toolbar's own width, not the window's: 599 stacks the path above the chips and
        // 600 puts them side by side. The direction is changed only when it differs, so ordinary
        // resizing does not invalidate the layout each time.
        const auto direction = width() < 600 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
    }

private:
    QBoxLayout *m_layout = nullptr;
    ElidingLabel *m_path = nullptr;
};

// Callers cast layout() to QVBoxLayout without a check, so the layout made here must stay one.
QWidget *column(QWidget *parent, const QString &objectName)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

QString truncatedLinesText(const I18nService &i18n)
{
    return i18n.tr(QStringLiteral("file.review.content_truncated_lines"),
                   QStringLiteral("文件过大，仅展示前 {count} 行"), {{QStringLiteral("count"), lineLimit}});
}

} // namespace

// The Ignored policy makes the layout disregard the text's natural width, so a long path cannot
// force its container wider. The label can shrink to 20 pixels, and the tooltip still gives the
// full text.
ElidingLabel *elidedLine(const QString &text, QWidget *parent)
{
    auto *label = new ElidingLabel(parent);
    label->setFullText(text);
    label->setToolTip(text);
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Without semibold the weight of the base font is kept, not reset to normal.
QFont pixelFont(const QFont &base, int pixels, bool semibold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// Maps an action to a colour in two steps: actionTone() picks the tone, and the switch finds that
// tone in the widget's current theme. Action badges, icons and the toolbar chip all go through
// here, so an action looks the same in each.
QColor actionColor(const QWidget *widget, FileChangeAction action)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(widget);
    const ColorScheme &c = ThemeContextX::of(widget).colorScheme;
    switch (actionTone(action)) {
    case ActionTone::warning:
        return status.warning;
    case ActionTone::danger:
        return status.error;
    case ActionTone::info:
        return status.info;
    case ActionTone::tertiary:
        // A colour scheme may leave tertiary unset; the secondary colour then stands in for an
        // invalid one.
        return c.tertiary.isValid() ? c.tertiary : c.secondary;
    case ActionTone::secondary:
        return c.secondary;
    case ActionTone::neutral:
        // Neutral leaves the switch and shares the final return, which also covers a value outside
        // the enum.
        break;
    }
    return status.neutral;
}

QLabel *chip(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(pixelFont(label->font(), 10, true));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 8px;")
                             .arg(css(colour), css(colour, 0.1)));
    // The sum of the 8 pixel left and right padding in the style sheet. The text gets 120 - 16 =
    // 104 pixels, so text and padding fit the maximum width; change the three numbers together.
    const int padding = 16;
    // Measured with the label's font, so setFont() has to come first. The text is elided once, at
    // build time, and the tooltip keeps the whole of it.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 120 - padding));
    label->setToolTip(text);
    label->setMaximumWidth(120);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// A narrower relative of chip(), with the action's own label and colour.
QLabel *actionBadge(const I18nService &i18n, FileChangeAction action, QWidget *parent)
{
    const QColor colour = actionColor(parent, action);
    auto *label = new QLabel(parent);
    label->setObjectName(MCPDebugKeys::fileReviewActionBadge());
    label->setFont(pixelFont(label->font(), 10, true));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 5px;")
                             .arg(css(colour), css(colour, 0.12)));
    const QString text = actionLabel(i18n, action);
    // The same sum as in chip(): 5 pixels of padding on each side leave 56 - 10 = 46 for the text.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 56 - 10));
    label->setToolTip(text);
    label->setMaximumWidth(56);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *actionIcon(FileChangeAction action, QWidget *parent)
{
    return iconLabel(actionIconName(action), actionColor(parent, action), 18, parent);
}

QWidget *columnHeader(const QString &label, const QColor &colour, QWidget *parent)
{
    auto *strip = new QFrame(parent);
    strip->setObjectName(MCPDebugKeys::fileReviewColumnHeader());
    // As in the toolbar, the id must equal the object name, and it limits the tint to the strip
    // itself. The label uses the same colour at full strength over 0.08 of it.
    strip->setStyleSheet(QStringLiteral("#file_review_column_header { background: %1; }").arg(css(colour, 0.08)));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 12, 6);
    auto *text = elidedLine(label, strip);
    text->setObjectName(MCPDebugKeys::fileReviewColumnLabel());
    text->setFont(pixelFont(text->font(), 12, true));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    row->addWidget(text);
    return strip;
}

QWidget *truncationBanner(const QString &text, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *strip = new QFrame(parent);
    strip->setObjectName(MCPDebugKeys::fileReviewTruncated());
    strip->setStyleSheet(
        QStringLiteral("#file_review_truncated { background: %1; }").arg(css(status.warningContainer)));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(iconLabel(QStringLiteral("warning_amber"), status.warning, 14, strip));
    auto *label = textLabel(text, status.onWarningContainer, 12, false, strip);
    label->setObjectName(MCPDebugKeys::fileReviewTruncatedText());
    // The notice wraps instead of being elided, so a narrow pane still shows the full sentence.
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return strip;
}

QWidget *diffToolbar(const I18nService &i18n, const QString &title, const FileChangeItem &change, QWidget *parent)
{
    return new DiffToolbar(i18n, title, change, parent);
}

// Shows the diff as one list under a toolbar. wholeNewContent changes just the title; the rows go
// through the same splitting and classification either way.
QWidget *buildUnifiedDiff(const I18nService &i18n, const FileChangeItem &change, const QString &diff,
                          bool wholeNewContent, QWidget *parent)
{
    // An empty diff returns early with a single content view whose header carries the message. The
    // result is then named file_review_single, not file_review_unified, and has no toolbar.
    if (diff.isEmpty())
        return buildSingleContentView(
            i18n, ThemeContextX::statusVisual(parent).neutral, QString(),
            i18n.tr(QStringLiteral("file.review.no_diff_content"), QStringLiteral("（无差异内容）")), parent);
    const UnifiedRows rows = unifiedRows(diff);
    QWidget *box = column(parent, QStringLiteral("file_review_unified"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    const QString title = wholeNewContent
                              ? i18n.tr(QStringLiteral("file.review.modified_content"), QStringLiteral("修改后内容"))
                              : i18n.tr(QStringLiteral("file.review.unified"), QStringLiteral("Unified Diff"));
    layout->addWidget(diffToolbar(i18n, title, change, box));
    // The banner states the limit in thousands by integer division, so a limit that is not a
    // multiple of 1000 would be rounded down.
    if (rows.truncated)
        layout->addWidget(truncationBanner(i18n.tr(QStringLiteral("file.review.diff_truncated_chars"),
                                                   QStringLiteral("内容过大，仅展示前 {count}K 字符"),
                                                   {{QStringLiteral("count"), unifiedCharLimit / 1000}}),
                                           box));
    // The row count equals the number of rows, so unlike the numbered lists this one has no
    // padding rows.
    const int count = int(rows.rows.size());
    auto *list = new FileDiffLineView(FileDiffLineModel::Mode::unified, rows.rows, count, box);
    list->setObjectName(MCPDebugKeys::fileReviewUnifiedList());
    layout->addWidget(list, 1);
    return box;
}

// rowCount is separate from lines.size() so that a caller can pad a short list or cut a long one:
// extra rows show their number alone, and lines past rowCount are not shown.
QWidget *buildLineListView(const QStringList &lines, int rowCount, QWidget *parent)
{
    auto *list = new FileDiffLineView(FileDiffLineModel::Mode::numbered, lines, rowCount, parent);
    list->setObjectName(MCPDebugKeys::fileReviewLineList());
    return list;
}

QWidget *buildSingleContentView(const I18nService &i18n, const QColor &colour, const QString &content,
                                const QString &label, QWidget *parent)
{
    const QStringList lines = safeSplit(content);
    // The listing decides both how many rows appear and whether the banner is needed. The full set
    // of lines still goes to the model, which stops at rowCount.
    const LineListing listing = lineListing(lines.size());
    QWidget *box = column(parent, QStringLiteral("file_review_single"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(columnHeader(label, colour, box));
    if (listing.truncated)
        layout->addWidget(truncationBanner(truncatedLinesText(i18n), box));
    layout->addWidget(buildLineListView(lines, listing.rowCount, box), 1);
    return box;
}

QWidget *buildSideBySide(const I18nService &i18n, const FileChangeItem &change, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    // Tested before the empty original below, so deleting an empty file is still shown as a
    // deletion and not as new content.
    if (change.action == FileChangeAction::delete_)
        return buildSingleContentView(i18n, status.error, change.originalContent,
                                      i18n.tr(QStringLiteral("file.review.deleted_file"), QStringLiteral("将被删除")),
                                      parent);
    // The empty original decides here, not the action: a change that fills an existing empty file
    // is shown as new content as well.
    if (change.originalContent.isEmpty())
        return buildSingleContentView(
            i18n, status.success, change.modifiedContent,
            i18n.tr(QStringLiteral("file.review.new_file_content"), QStringLiteral("新文件内容")), parent);
    const QStringList before = safeSplit(change.originalContent);
    const QStringList after = safeSplit(change.modifiedContent);
    // Both halves take their row count from the longer side, so they have the same height and row
    // N on the left faces row N on the right. With 3 lines before and 5 after, lineListing() is
    // asked about 5. Lines are paired by position, so an insertion shifts what follows it.
    const LineListing listing = lineListing(std::max(before.size(), after.size()));
    QWidget *box = column(parent, QStringLiteral("file_review_side_by_side"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(diffToolbar(i18n, i18n.tr(QStringLiteral("file.review.side_by_side"), QStringLiteral("并排对比")),
                                  change, box));
    if (listing.truncated)
        layout->addWidget(truncationBanner(truncatedLinesText(i18n), box));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    // Builds one half: a header over its list. Capturing by reference is fine because the lambda
    // is called only within this function.
    const auto side = [&](const QString &label, const QColor &colour, const QStringList &lines, const char *name) {
        QWidget *half = column(box, QString::fromLatin1(name));
        half->layout()->addWidget(columnHeader(label, colour, half));
        // layout() returns a plain QLayout, whose addWidget() takes no stretch. The list still
        // gets the spare height, because a scroll area's default size policy is expanding.
        half->layout()->addWidget(buildLineListView(lines, listing.rowCount, half));
        return half;
    };
    // Both halves have a stretch of 1 and the divider has a fixed width, so the remaining space is
    // split evenly.
    columns->addWidget(side(i18n.tr(QStringLiteral("file.review.original_content"), QStringLiteral("原始内容")),
                            status.error, before, MCPDebugKeys::text::fileReviewLeft),
                       1);
    auto *divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(css(ThemeContextX::semantic(box).divider)));
    columns->addWidget(divider);
    columns->addWidget(side(i18n.tr(QStringLiteral("file.review.modified_content"), QStringLiteral("修改后内容")),
                            status.success, after, MCPDebugKeys::text::fileReviewRight),
                       1);
    layout->addLayout(columns, 1);
    return box;
}

QWidget *buildGitLogView(const I18nService &i18n, const QString &gitLog, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    const ColorScheme &c = ThemeContextX::of(parent).colorScheme;
    // Tests the raw text, not the parsed result. Text that is not empty but yields no entries
    // takes the normal path, with a count of 0 in the title and no rows.
    if (gitLog.isEmpty()) {
        return centred(parent, [&](QVBoxLayout *layout) {
            // parent is just the first owner: adding the label to the layout moves it into the box
            // that centred() created. The placeholders below rely on the same step.
            auto *empty =
                centredText(i18n.tr(QStringLiteral("file.review.git_log_empty"), QStringLiteral("暂无 Git 历史")),
                            status.neutral, 2, parent);
            empty->setObjectName(MCPDebugKeys::fileReviewGitEmpty());
            layout->addWidget(empty);
        });
    }
    const QList<GitLogEntry> entries = parseGitLog(gitLog);
    QWidget *box = column(parent, QStringLiteral("file_review_git_log"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    auto *header = new QWidget(box);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);
    headerRow->addWidget(iconLabel(QStringLiteral("history"), c.primary, 18, header));
    auto *title = elidedLine(i18n.tr(QStringLiteral("file.review.git_log_title"),
                                     QStringLiteral("沙箱 Git 操作历史（{count} 次提交）"),
                                     {{QStringLiteral("count"), entries.size()}}),
                             header);
    title->setObjectName(MCPDebugKeys::fileReviewGitTitle());
    title->setFont(pixelFont(title->font(), 13, true));
    headerRow->addWidget(title, 1);
    layout->addWidget(header);
    auto *rule = new QFrame(box);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(css(ThemeContextX::semantic(box).divider)));
    layout->addWidget(rule);
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(MCPDebugKeys::fileReviewGitRows());
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows follow the viewport's width, so long messages wrap; with the horizontal bar
    // off there would be no way to scroll to the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget(scroll);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(12, 6, 12, 6);
    rowsLayout->setSpacing(6);
    // Each entry becomes real widgets rather than a painted row, so the cost of building this view
    // grows with the number of commits.
    for (const GitLogEntry &entry : entries) {
        auto *row = new QWidget(rows);
        row->setObjectName(MCPDebugKeys::fileReviewGitRow());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *hash = new QLabel(row);
        QFont mono = monospaceFont(11);
        mono.setWeight(QFont::DemiBold);
        hash->setFont(mono);
        hash->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 5px;")
                                .arg(css(c.onPrimaryContainer), css(c.primaryContainer)));
        // The padding takes 5 pixels on each side, which leaves 96 - 10 = 86 for the hash. It is
        // measured with the same monospace font that the label uses.
        hash->setText(QFontMetrics(mono).elidedText(entry.hash, Qt::ElideRight, 96 - 10));
        hash->setToolTip(entry.hash);
        hash->setMaximumWidth(96);
        // Top alignment keeps the hash beside the first line when the message wraps to two.
        line->addWidget(hash, 0, Qt::AlignTop);
        auto *message = textLabel(entry.message, c.onSurface, 12, false, row);
        message->setWordWrap(true);
        // Two lines plus 2 pixels: a line spacing of 15 gives a limit of 32. What does not fit is
        // cut off, and the tooltip holds the full message.
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
        message->setToolTip(entry.message);
        line->addWidget(message, 1);
        rowsLayout->addWidget(row);
    }
    // Takes up the leftover height, so a short history stays at the top instead of spreading over
    // the pane.
    rowsLayout->addStretch(1);
    // The scroll area takes ownership of rows, which already has its layout and children at this
    // point.
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    return box;
}

// A new directory has no content to compare, so the path itself is the message, wrapped to at most
// three lines.
QWidget *buildMkdirPlaceholder(const I18nService &i18n, const FileChangeItem &change, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    QWidget *box = centred(parent, [&](QVBoxLayout *layout) {
        layout->addWidget(iconLabel(QStringLiteral("create_new_folder"), status.info, 48, parent), 0, Qt::AlignHCenter);
        auto *text = centredText(i18n.tr(QStringLiteral("file.review.create_directory"),
                                         QStringLiteral("创建目录: {path}"), {{QStringLiteral("path"), change.path}}),
                                 ThemeContextX::of(parent).colorScheme.onSurface, 3, parent);
        text->setObjectName(MCPDebugKeys::fileReviewMkdirText());
        layout->addWidget(text);
    });
    box->setObjectName(MCPDebugKeys::fileReviewMkdir());
    return box;
}

// Nothing of the content is read here; the reader gets a notice and the sizes before and after the
// change.
QWidget *buildBinaryPlaceholder(const I18nService &i18n, const FileChangeItem &change, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    QWidget *box = centred(parent, [&](QVBoxLayout *layout) {
        layout->addWidget(iconLabel(QStringLiteral("insert_drive_file"), status.neutral, 48, parent), 0,
                          Qt::AlignHCenter);
        layout->addWidget(centredText(
            i18n.tr(QStringLiteral("file.review.binary_unpreviewable"), QStringLiteral("二进制文件，无法预览")),
            ThemeContextX::of(parent).colorScheme.onSurface, 2, parent));
        // Both sizes use the same format, so the two sides of the arrow can be compared directly.
        auto *sizes = centredText(formatBytes(change.originalSize, byte_sizes::tenthsToMega) + QStringLiteral(" → ")
                                      + formatBytes(change.modifiedSize, byte_sizes::tenthsToMega),
                                  status.neutral, 1, parent);
        sizes->setObjectName(MCPDebugKeys::fileReviewBinarySizes());
        layout->addWidget(sizes);
    });
    box->setObjectName(MCPDebugKeys::fileReviewBinary());
    return box;
}

} // namespace file_changes
