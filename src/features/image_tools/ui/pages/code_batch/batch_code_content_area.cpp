/*
 * Builds the input area of a batch code page: a header with a count and a clear button, a text
 * field, and a box showing the run's progress or outcome. Field edits and the runner's changed
 * signal both lead to refresh(), which redraws everything from the field's text and the runner's
 * state. Edits are also announced through linesChanged, after the redraw. The runner belongs to
 * the caller and must outlive this widget.
 */
#include "features/image_tools/ui/pages/code_batch/batch_code_content_area.h"

#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_runner.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>

// The order matters: the header needs the column for its margins, buildProgress() appends to that
// column, and refresh() comes last because it touches widgets from all the parts.
BatchCodeContentArea::BatchCodeContentArea(ProviderContainer &container, const ThemeData &theme,
                                           const QString &keyPrefix, const QString &inputHint, BatchCodeRunner &runner,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
    , m_prefix(keyPrefix)
    , m_runner(runner)
{
    keepThemeCurrent(this, m_theme);
    const auto text = [&](const QString &key, const char *fallback, const TrArgs &args = {}) {
        return i18n::tr(&m_container, key, QString::fromUtf8(fallback), args);
    };
    const auto semantic = ThemeDataVisualX::semantic(theme);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 20, 24, 20);
    m_column->setSpacing(8);

    m_header = new QGridLayout;
    m_header->setHorizontalSpacing(8);
    m_header->setVerticalSpacing(4);
    m_header->addWidget(makeTextLabel(text(m_prefix + QStringLiteral("input_content"), "输入内容"),
                                      theme.textTheme.titleMedium, theme.colorScheme.onSurface, this),
                        0, 0);
    // Left empty here; refresh() at the end fills in the count.
    m_badge = makeTextLabel({}, theme.textTheme.labelMedium, theme.colorScheme.onPrimaryContainer, this);
    m_badge->setObjectName(MCPDebugKeys::batchCodeCount());
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 8px; }")
            .arg(cssColor(theme.colorScheme.primaryContainer), cssColor(theme.colorScheme.onPrimaryContainer)));
    m_header->addWidget(m_badge, 0, 1);
    // Column 2 stays empty and takes the spare width, which pushes the clear button in column 3 to
    // the right edge.
    m_header->setColumnStretch(2, 1);
    m_clear = makeTextButton(qrText(m_container, "image_tools.common.clear", "清空"), QStringLiteral("clear_all"),
                             theme.colorScheme.primary, this);
    m_clear->setObjectName(MCPDebugKeys::batchCodeClear());
    // The field does not exist yet, but the lambda looks it up only on a click. Clearing fires
    // textChanged, so the badge and this button update by that path.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_field->clear(); });
    m_column->addLayout(m_header);
    arrangeHeader();

    auto *hint = makeTextLabel(inputHint, theme.textTheme.bodySmall, semantic.textSecondary, this);
    hint->setWordWrap(true);
    m_column->addWidget(hint);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(MCPDebugKeys::batchCodeContentField());
    m_field->setAccessibleName(text(m_prefix + QStringLiteral("input_content"), "输入内容"));
    // Tab leaves the field instead of typing a tab, so the keyboard can reach the controls after
    // it.
    m_field->setTabChangesFocus(true);
    // The stretch gives the field the height that the other rows leave over.
    m_column->addWidget(m_field, 1);
    // refresh() uses the progress widgets, which buildProgress() makes further down. Text put into
    // the field between this connection and that call would reach pointers not yet set.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        refresh();
        Q_EMIT linesChanged();
    });

    buildProgress();

    connect(&m_runner, &BatchCodeRunner::changed, this, &BatchCodeContentArea::refresh);
    // The first drawing also picks up a run or an outcome that the runner already holds.
    refresh();
}

// Creates the box with its fixed parts only; texts, colours and visibility are left to refresh().
// It appends to the column, so it must run after the field has been added to keep the box at the
// bottom.
void BatchCodeContentArea::buildProgress()
{
    const ThemeData &theme = m_theme;
    m_progress = new QFrame(this);
    m_progress->setObjectName(MCPDebugKeys::batchCodeProgress());
    auto *box = new QVBoxLayout(m_progress);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The ring and the status icon share one spot in the row: refresh() shows the ring during a
    // run and the icon otherwise.
    m_ring = new ProgressRing(theme.colorScheme.primary, 16, 2, m_progress);
    m_statusIcon = new QLabel(m_progress);
    m_progressText = new QLabel(m_progress);
    m_progressText->setObjectName(MCPDebugKeys::batchCodeProgressText());
    m_progressText->setWordWrap(true);
    m_cancel = makeTextButton(qrText(m_container, "image_tools.common.cancel", "取消"), QStringLiteral("close"),
                              theme.colorScheme.primary, m_progress);
    m_cancel->setObjectName(MCPDebugKeys::batchCodeCancel());
    // Only asks the runner to stop. The box changes when the runner reports its new state.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_runner.cancel(); });
    row->addWidget(m_ring);
    row->addWidget(m_statusIcon);
    row->addWidget(m_progressText, 1);
    row->addWidget(m_cancel);
    box->addLayout(row);
    m_failedText = new QLabel(m_progress);
    m_failedText->setObjectName(MCPDebugKeys::batchCodeFailedItems());
    m_failedText->setWordWrap(true);
    // Room for two lines of text and 2 pixels more, so 34 for a line spacing of 16. A longer list
    // is cut off instead of squeezing the field.
    m_failedText->setMaximumHeight(m_failedText->fontMetrics().lineSpacing() * 2 + 2);
    box->addWidget(m_failedText);
    m_column->addSpacing(8);
    m_column->addWidget(m_progress);
    // The run's outcome stays readable under its notice.
    AppFeedbackListener::keepClearOfNotices(m_progress);
}

BatchCodeContentArea::~BatchCodeContentArea() = default;

// Splits by the runner's own rule, so the badge and callers of this method count lines as
// contentLines() does.
QStringList BatchCodeContentArea::lines() const
{
    return BatchCodeRunner::contentLines(m_field->toPlainText());
}

// Takes effect at once, without waiting for the next resize.
void BatchCodeContentArea::setClearBelowUnderMedium(bool below)
{
    m_clearBelowUnderMedium = below;
    arrangeHeader();
}

void BatchCodeContentArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeHeader();
}

// Puts the clear button either in the title row or, if the page allows it and the header is
// narrower than medium, in a row of its own. Safe to repeat, as the button leaves its former cell
// first.
void BatchCodeContentArea::arrangeHeader()
{
    // The header's own width decides: the area's insets come off first.
    const QMargins margins = m_column->contentsMargins();
    // With insets of 24 on both sides, an area 640 wide is judged as 592. The max covers a widget
    // narrower than its insets.
    const int width = std::max(0, this->width() - margins.left() - margins.right());
    const bool below = m_clearBelowUnderMedium && !AppLayoutConstraints::isMediumOrWider(width);
    m_header->removeWidget(m_clear);
    // Row 1 across the first three columns, aligned right, so the button sits under the title and
    // badge.
    if (below)
        m_header->addWidget(m_clear, 1, 0, 1, 3, Qt::AlignRight);
    else
        m_header->addWidget(m_clear, 0, 3);
    m_clearBelow = below;
}

void BatchCodeContentArea::setPlaceholder(const QString &text)
{
    m_field->setPlaceholderText(text);
}

// Goes directly below the field and above the progress box; the layout makes the preview a child
// of this widget. A second call adds another preview above the earlier one rather than replacing
// it.
void BatchCodeContentArea::setPreview(QWidget *preview)
{
    m_column->insertWidget(m_column->indexOf(m_field) + 1, preview);
}

// Sets each changing part anew from the current text and state, so it can run at any time and in
// any number.
void BatchCodeContentArea::refresh()
{
    // Counted from the field as it stands now, while the progress numbers come from the runner, so
    // the two may differ during a run.
    const int count = int(lines().size());
    m_badge->setText(i18n::tr(&m_container, m_prefix + QStringLiteral("count"), QStringLiteral("{count} 条"),
                              {{QStringLiteral("count"), QString::number(count)}}));
    m_clear->setVisible(count > 0);

    const BatchCodeRunState &state = m_runner.state();
    // Hidden until there is a run or an outcome to show.
    m_progress->setVisible(state.isGenerating || state.hasOutcome());
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    // A running batch keeps the info colour even if items have already failed; success or warning
    // is decided only once it has stopped.
    const QColor fill = state.isGenerating       ? status.infoContainer
                        : state.failedCount == 0 ? status.successContainer
                                                 : status.warningContainer;
    // The id selector matches by object name, so the name given in buildProgress() has to be this
    // same text. It also keeps the background off the labels inside the box.
    m_progress->setStyleSheet(
        QStringLiteral("#batch_code_progress { background: %1; border-radius: 8px; }").arg(cssColor(fill)));
    m_ring->setVisible(state.isGenerating);
    m_cancel->setVisible(state.isGenerating);
    m_statusIcon->setVisible(!state.isGenerating);
    if (state.isGenerating) {
        m_progressText->setText(qrText(m_container, "image_tools.common.processing_count", "处理中: {index}/{total}",
                                       {{QStringLiteral("index"), QString::number(state.currentIndex)},
                                        {QStringLiteral("total"), QString::number(state.totalCount)}}));
        m_progressText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(status.onInfoContainer)));
    } else {
        // One failure is enough for the warning look: 9 successes and 1 failure show the warning
        // icon and colours.
        const bool clean = state.failedCount == 0;
        m_statusIcon->setPixmap(AppIcons::icon(clean ? QStringLiteral("check_circle") : QStringLiteral("warning"),
                                               clean ? status.success : status.warning, 18)
                                    .pixmap(18, 18));
        m_progressText->setText(qrText(m_container, "image_tools.common.completed_count",
                                       "完成: 成功 {success}, 失败 {failed}",
                                       {{QStringLiteral("success"), QString::number(state.successCount)},
                                        {QStringLiteral("failed"), QString::number(state.failedCount)}}));
        m_progressText->setStyleSheet(
            QStringLiteral("color: %1;").arg(cssColor(clean ? status.onSuccessContainer : status.onWarningContainer)));
    }
    // Does not depend on isGenerating, so items listed by the runner during a run show up right
    // away.
    m_failedText->setVisible(!state.failedItems.isEmpty());
    m_failedText->setText(qrText(m_container, "image_tools.common.failed_items", "失败项: {items}",
                                 {{QStringLiteral("items"), BatchCodeRunner::failedItemsText(state.failedItems)}}));
    m_failedText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(status.onWarningContainer)));
}
