/*
 * Shows a staged changeset as a card and turns the user's review of it into a resolved run
 * approval. The constructor builds the header, the file rows and the previews from one stored
 * changeset, then calls setResolving(false), which gives the review button its text and icon. A
 * click starts showReviewDialog as a detached coroutine: it waits for the dialog's decision, puts
 * the card into its busy state, lets resolveChangeset find and answer the matching approval, and
 * reports the outcome as a message. After each wait it checks that the card still exists, because
 * the coroutine can outlive it.
 */
#include "features/llm/ui/widgets/chat/file_changes/file_changes_section.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/monospace_font.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/file_change_rules.h"
#include "features/llm/ui/widgets/chat/file_changes/diff_line_view.h"
#include "features/llm/ui/widgets/chat/file_changes/file_change_views.h"
#include "features/llm/ui/widgets/chat/file_changes/file_changes_review_dialog.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace {

// Gives a fixed 6 by 6 label that holds a filled circle, used as the colour mark in front of a
// file row.
QLabel *actionDot(const QColor &colour, QWidget *parent)
{
    // The pixmap has 12 by 12 real pixels but a ratio of 2, so the painter works in logical units:
    // the 6 by 6 ellipse below fills it whole and stays sharp on dense screens.
    QPixmap dot(6 * 2, 6 * 2);
    dot.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so the corners around the circle must be cleared first.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, 6, 6));
    // Painting ends before the label takes the pixmap; otherwise the painter would stay active on
    // it until the function returns.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(dot);
    label->setFixedSize(6, 6);
    return label;
}

// Wraps a diff preview in a collapsible entry whose open state lives in storage under key. With a
// null storage the tile starts collapsed and its toggles are not remembered.
run_workspace::ExpandableEntry *previewTile(const QString &title, const QString &text, int maxHeight,
                                            const QString &key, QHash<QString, bool> *storage, QWidget *parent)
{
    auto *tile = new run_workspace::ExpandableEntry(QString(), title, nullptr, parent);
    tile->body()->addWidget(buildDiffPreview(text, maxHeight, tile));
    // The stored state is applied before the connection below exists, so restoring it does not
    // write it back. A key that was never stored reads as collapsed.
    tile->setExpanded(storage && storage->value(key, false));
    // The handler keeps the bare storage pointer, so the map has to outlive the tile. The tile is
    // the connection's context, which ends the handler together with it.
    QObject::connect(tile->header(), &QAbstractButton::toggled, tile, [storage, key](bool on) {
        if (storage)
            storage->insert(key, on);
    });
    return tile;
}

} // namespace

// The box is as high as its text needs until maxHeight, from where it scrolls. The height is fixed
// once from the text given here, so a later change of text or font would not resize it.
QWidget *buildDiffPreview(const QString &text, int maxHeight, QWidget *parent)
{
    const ColorScheme &c = ThemeContextX::of(parent).colorScheme;
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(MCPDebugKeys::fileChangesPreview());
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping, each line of the text takes one row, which the height calculation below
    // relies on; long lines scroll sideways instead.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(monospaceFont(11));
    box->setPlainText(text);
    // A theme that leaves outlineVariant unset gives an invalid colour, so the border then falls
    // back to outline. The 8px padding here is counted again in the height below and must change
    // with it.
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px;"
                                      " padding: 8px; color: %3; }")
                           .arg(ThemeContextX::cssColor(c.surface, 0.75),
                                ThemeContextX::cssColor(c.outlineVariant.isValid() ? c.outlineVariant : c.outline),
                                ThemeContextX::cssColor(c.onSurface)));
    // Rows are the newlines plus one, so an empty text still gets one row. The limit of 1000 keeps
    // the product below small for huge diffs, which maxHeight would cut anyway.
    const int lines = int(std::min<qsizetype>(text.count(QLatin1Char('\n')) + 1, 1000));
    // With a line spacing of 14, three lines give 42 + 16 + 12 = 70 pixels, while forty lines give
    // 588, which a maxHeight of 220 cuts to 220.
    const int content = lines * box->fontMetrics().lineSpacing() + 2 * 8 + 12;
    box->setFixedHeight(std::min(maxHeight, content));
    return box;
}

// The card keeps its own changeset, but the container by reference and storage as a bare pointer,
// so both must outlive it.
FileChangesSection::FileChangesSection(ProviderContainer &container, FileChangeset changeset, QString projectId,
                                       QHash<QString, bool> *storage, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_changeset(std::move(changeset))
    , m_projectId(std::move(projectId))
    , m_storage(storage)
{
    setObjectName(MCPDebugKeys::llmFileChangesSection());
    const I18nService i18n = chatI18n(container);
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    // The rule selects by object name, so the background and border stay off the child widgets. It
    // applies as long as the name set above is this same id.
    setStyleSheet(
        QStringLiteral("#llm_file_changes_section { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(status.warningContainer), ThemeContextX::cssColor(status.warningBorder)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    buildHeader(column, i18n, status);
    buildChangeRows(column, i18n, status);
    buildPreviews(column, i18n);
    // Comes after buildHeader, since it uses the button and the spinner created there, and
    // supplies the button's first text and icon.
    setResolving(false);
}

// Creates m_review and m_spinner, which setResolving uses without a null check, so this has to run
// before it.
void FileChangesSection::buildHeader(QVBoxLayout *column, const I18nService &i18n, const StatusVisualTheme &status)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::icon(QStringLiteral("description"), status.onWarningContainer, 16).pixmap(16, 16));
    icon->setFixedSize(16, 16);
    header->addWidget(icon);
    auto *summary = file_changes::elidedLine(i18n.tr(QStringLiteral("llm.file_changes.summary"),
                                                     QStringLiteral("AI 修改了 {count} 个文件"),
                                                     {{QStringLiteral("count"), m_changeset.changes.size()}}),
                                             this);
    summary->setObjectName(MCPDebugKeys::llmFileChangesSummary());
    summary->setFont(file_changes::pixelFont(summary->font(), 13, true));
    summary->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(status.onWarningContainer)));
    // Limits the summary to 180 pixels, so that a long translation is elided instead of pushing
    // the review button out of the card.
    summary->setMaximumWidth(180);
    summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    header->addWidget(summary, 1);
    header->addStretch(0);
    m_review = new QToolButton(this);
    m_review->setObjectName(MCPDebugKeys::llmFileChangesReview());
    m_review->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_review->setCursor(Qt::PointingHandCursor);
    m_review->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 6px;"
                                           " padding: 3px 10px; background: transparent; }"
                                           " QToolButton:disabled { color: %3; }")
                                .arg(ThemeContextX::cssColor(status.onWarningContainer),
                                     ThemeContextX::cssColor(status.warningBorder),
                                     ThemeContextX::cssColor(status.neutral)));
    // A click handler cannot wait for a coroutine, so the task is started and left to run by
    // itself.
    connect(m_review, &QToolButton::clicked, this, [this] { fireAndForget(showReviewDialog()); });
    // The ring sits just before the button in the row and stays hidden until setResolving(true)
    // shows it.
    m_spinner = new ProgressRing(status.neutral, 14, 2, this);
    m_spinner->hide();
    header->addWidget(m_spinner);
    header->addWidget(m_review);
    column->addLayout(header);
}

// Adds one row per change for the first file_changes::cardRows changes, and a closing line with
// the count of those left out.
void FileChangesSection::buildChangeRows(QVBoxLayout *column, const I18nService &i18n, const StatusVisualTheme &status)
{
    // The smaller of the two numbers, so a short changeset is never read past its end and an empty
    // one gives no rows.
    const int shown = std::min<int>(file_changes::cardRows, int(m_changeset.changes.size()));
    for (int i = 0; i < shown; ++i) {
        const FileChangeItem &change = m_changeset.changes.at(i);
        const QColor colour = file_changes::actionColor(this, change.action);
        auto *rowWidget = new QWidget(this);
        rowWidget->setObjectName(MCPDebugKeys::llmFileChangesRow());
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(4, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(actionDot(colour, rowWidget));
        auto *path = file_changes::elidedLine(file_changes::cardRowPath(change), rowWidget);
        path->setObjectName(MCPDebugKeys::llmFileChangesPath());
        path->setFont(monospaceFont(11));
        path->setStyleSheet(
            QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(ThemeContextX::of(this).colorScheme.onSurface)));
        row->addWidget(path, 1);
        auto *label = new QLabel(rowWidget);
        label->setObjectName(MCPDebugKeys::llmFileChangesAction());
        // The font is set before the text is elided, because the measuring below uses the label's
        // own font metrics.
        label->setFont(file_changes::pixelFont(label->font(), 10));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(colour)));
        const QString text = file_changes::actionLabel(i18n, change.action);
        // A plain QLabel clips rather than elides, so the text is shortened here to the same 52
        // pixels that cap the label; the tooltip keeps it in full.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 52));
        label->setToolTip(text);
        label->setMaximumWidth(52);
        row->addWidget(label);
        column->addWidget(rowWidget);
    }
    // Exactly cardRows changes need no extra line. Were cardRows 5, a changeset of 8 would show
    // five rows and a count of 3 here.
    if (m_changeset.changes.size() > file_changes::cardRows) {
        auto *more =
            new QLabel(i18n.tr(QStringLiteral("llm.file_changes.more_files"), QStringLiteral("...还有 {count} 个文件"),
                               {{QStringLiteral("count"), m_changeset.changes.size() - file_changes::cardRows}}),
                       this);
        more->setObjectName(MCPDebugKeys::llmFileChangesMore());
        more->setFont(file_changes::pixelFont(more->font(), 10));
        more->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(status.neutral)));
        column->addWidget(more);
    }
}

// Adds a collapsible tile for the combined diff and one for the log; an empty text gets no tile at
// all.
void FileChangesSection::buildPreviews(QVBoxLayout *column, const I18nService &i18n)
{
    if (!m_changeset.diff.isEmpty()) {
        // The key contains a hash of the text, so a rebuilt card with the same diff finds its old
        // open state, while a changed diff starts collapsed. The differing prefixes keep the diff
        // and the log apart.
        auto *tile = previewTile(
            i18n.tr(QStringLiteral("llm.file_changes.diff_preview"), QStringLiteral("差异预览")), m_changeset.diff, 220,
            QStringLiteral("file-changes-diff-") + QString::number(qHash(m_changeset.diff)), m_storage, this);
        tile->setObjectName(MCPDebugKeys::llmFileChangesDiff());
        column->addWidget(tile);
    }
    if (!m_changeset.gitLog.isEmpty()) {
        auto *tile = previewTile(
            i18n.tr(QStringLiteral("llm.file_changes.operation_log"), QStringLiteral("操作记录")), m_changeset.gitLog,
            120, QStringLiteral("file-changes-log-") + QString::number(qHash(m_changeset.gitLog)), m_storage, this);
        tile->setObjectName(MCPDebugKeys::llmFileChangesLog());
        column->addWidget(tile);
    }
}

FileChangesSection::~FileChangesSection() = default;

// Switches the card between idle and busy. The flag makes showReviewDialog return at once, and the
// disabled button stops clicks, so no second decision can be started while one is being sent.
void FileChangesSection::setResolving(bool resolving)
{
    m_resolving = resolving;
    const I18nService i18n = chatI18n(m_container);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_review->setEnabled(!resolving);
    m_spinner->setVisible(resolving);
    if (resolving) {
        // The icon is emptied because the spinner next to the button takes its place while busy.
        m_review->setIcon(QIcon());
        m_review->setText(i18n.tr(QStringLiteral("common.processing"), QStringLiteral("处理中...")));
    } else {
        m_review->setIcon(AppIcons::icon(QStringLiteral("visibility"), status.onWarningContainer, 16));
        m_review->setText(i18n.tr(QStringLiteral("llm.file_changes.review"), QStringLiteral("审核变更")));
    }
}

namespace {

// Finds the run approval that holds the changeset and resolves it as decided.
QCoro::Task<> resolveChangeset(ProviderContainer &container, QString projectId, QString changesetId, bool approve)
{
    // A changeset carries no approval id that could be used here, so the project's pending
    // approvals are listed and searched. The list is fetched after the decision, not when the card
    // was built.
    auto listing = container.read(runWorkspaceGatewayProvider)->listPendingRunApprovals(projectId);
    const QList<RunApproval> pending = co_await std::move(listing);
    const std::optional<RunApproval> approval = file_changes::approvalForChangeset(pending, changesetId);
    // No match ends in an exception, which the caller's awaitOutcome turns into a failed outcome
    // and so into an error message.
    if (!approval)
        throw StateError(QStringLiteral("pending Run approval not found"));
    // The project and run ids come from the approval that was found, so they belong to the same
    // record as its id.
    auto resolve = container.read(runApprovalResolutionGatewayProvider)
                       ->resolveRunApproval(approval->id,
                                            approve ? RunApprovalDecision::approve : RunApprovalDecision::reject,
                                            approval->projectId, approval->runId);
    co_await std::move(resolve);
}

} // namespace

// Runs one review from opening the dialog to the closing message. It returns quietly when a
// decision is already being sent, when the dialog is closed without one, or when the card is
// destroyed during a wait.
QCoro::Task<> FileChangesSection::showReviewDialog()
{
    if (m_resolving)
        co_return;
    // The card can be deleted while the dialog or the request is pending; this pointer then turns
    // null, and members must not be touched any more.
    QPointer<FileChangesSection> self(this);
    ProviderContainer &container = m_container;
    // The changeset and the project id are copied into the coroutine, so the calls below do not
    // depend on the card's members after a wait.
    const FileChangeset changeset = m_changeset;
    const QString projectId = m_projectId;
    auto review = FileChangesReviewDialog::show(this, container, changeset);
    const std::optional<bool> decision = co_await std::move(review);
    // An empty decision means closed, which is different from false: closing sends nothing and
    // leaves the approval pending, while false rejects.
    if (!decision || !self)
        co_return;
    setResolving(true);
    // Exceptions come back as a failed outcome with a text made by publicFailure. That way the
    // code below runs after a failure too, and the card does not stay busy.
    auto resolving = awaitOutcome(resolveChangeset(container, projectId, changeset.id, *decision), publicFailure);
    const Outcome<void> resolved = co_await resolving;
    if (!self)
        co_return;
    const I18nService i18n = chatI18n(container);
    // Failure is tested first, so a rejection that could not be sent is reported as an error and
    // not as a rejection.
    if (!resolved)
        ScaffoldMessengerX::showError(container, i18n.tr(QStringLiteral("llm.feedback.operation_failed"),
                                                         QStringLiteral("操作失败: {error}"),
                                                         {{QStringLiteral("error"), resolved.failure()}}));
    else if (*decision)
        ScaffoldMessengerX::showSuccess(container, i18n.tr(QStringLiteral("llm.feedback.file_changes_applied"),
                                                           QStringLiteral("已应用 {count} 个文件变更"),
                                                           {{QStringLiteral("count"), changeset.fileCount}}));
    else
        ScaffoldMessengerX::showInfo(container, i18n.tr(QStringLiteral("llm.feedback.file_changes_rejected"),
                                                        QStringLiteral("已拒绝文件变更，暂存已清理")));
    // Reached on success and on failure alike, so after an error the user can open the review
    // again.
    setResolving(false);
}
