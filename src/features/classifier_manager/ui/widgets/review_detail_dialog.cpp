/*
 * Shows one submitted item above its parent and carries an approve or reject vote to the review
 * notifier. open() creates the frame, then the content, whose constructor makes the action widgets
 * that open() hands to the frame. A click starts vote(), which suspends while the request runs and
 * stores the choice in m_result if it succeeds. m_voting and m_result drive updateActions(), which
 * switches the action row between choosing, waiting and voted. Since the dialog can be closed
 * during a vote, m_closed and a QPointer decide whether members may still be touched afterwards.
 */
#include "features/classifier_manager/ui/widgets/review_detail_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_category_tile.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

ReviewDetailDialog *ReviewDetailDialog::open(QWidget *parent, ProviderContainer &container, const ReviewItem &item,
                                             std::function<void()> closed)
{
    auto *frame = new ResponsiveDialog(parent, true);
    frame->setObjectName(MCPDebugKeys::reviewDetailDialog());
    // The constructor has to finish before the addAction() calls below, because buildActions()
    // creates the four widgets they pass; until then the members are null.
    auto *dialog = new ReviewDetailDialog(container, item, frame);
    frame->setContent(dialog);
    frame->addAction(dialog->m_resultLabel);
    frame->addAction(dialog->m_reject);
    frame->addAction(dialog->m_approve);
    frame->addAction(dialog->m_close);
    // The constructor has already connected its own handler to this signal, and Qt runs slots in
    // connection order, so m_closed is true by the time closed runs. The test is needed because
    // calling an empty std::function throws.
    QObject::connect(frame, &QDialog::finished, frame, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    frame->open();
    return dialog;
}

ReviewDetailDialog::ReviewDetailDialog(ProviderContainer &container, ReviewItem item, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_item(std::move(item))
    , m_frame(frame)
{
    setObjectName(MCPDebugKeys::reviewDetailContent());
    // finished arrives before the object is deleted, so this flag covers the time in which a
    // pending vote would still find a live but closed dialog.
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    buildHeader(outer);

    // The header stays outside the scroll area, so the title remains visible while long sample
    // texts scroll.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height limit follows the whole window that holds the parent, not the parent widget
    // itself. Without a parent, 800 stands in for the window height.
    const QWidget *host = frame->parentWidget() ? frame->parentWidget()->window() : nullptr;
    scroll->setMaximumHeight(int(responsiveDialogMaxHeight(host ? host->height() : 800)));
    auto *body = new QWidget;
    // This layout must exist before buildFacts() runs, since addRow() fetches it through
    // body->layout().
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    buildFacts(body);
    buildSampleTexts(body, column);
    column->addStretch(1);
    // The scroll area takes ownership of body, which was created without a parent.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    buildActions(frame);
    // Must follow buildActions(), as it dereferences the buttons. This first call hides the result
    // label and the close button until a vote succeeds.
    updateActions();
}

void ReviewDetailDialog::buildHeader(QVBoxLayout *outer)
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("rate_review"), theme.colorScheme.primary, 24, devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new QLabel(text(QStringLiteral("review.title"), QStringLiteral("Classification Review")), this);
    title->setObjectName(MCPDebugKeys::reviewTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface));
    header->addWidget(title, 1);
    outer->addLayout(header);
}

void ReviewDetailDialog::buildFacts(QWidget *body)
{
    auto *submitter = new QLabel(m_item.submitter, body);
    submitter->setObjectName(MCPDebugKeys::reviewSubmitter());
    addRow(body, text(QStringLiteral("review.submitter"), QStringLiteral("Submitter")), submitter);
    auto *chips = new QWidget(body);
    auto *wrap = new WrapLayout(chips, 6, 6);
    for (const LabelNode &label : m_item.labels)
        wrap->addWidget(classifierChip(label.displayPath(), chips));
    addRow(body, text(QStringLiteral("review.label"), QStringLiteral("Category")), chips);
    auto *model = new QLabel(m_item.embeddingModel.label(), body);
    model->setObjectName(MCPDebugKeys::reviewModel());
    addRow(body, text(QStringLiteral("review.embeddingModel"), QStringLiteral("Model")), model);
    auto *time = new QLabel(formatReviewSubmitTime(m_item.submittedAt), body);
    time->setObjectName(MCPDebugKeys::reviewSubmitTime());
    addRow(body, text(QStringLiteral("review.submitTime"), QStringLiteral("Submitted")), time);
}

void ReviewDetailDialog::buildSampleTexts(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *divider = new QFrame(body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(semantic.divider)));
    column->addWidget(divider);
    auto *heading = new QLabel(text(QStringLiteral("review.sampleTexts"), QStringLiteral("Sample Texts")), body);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    column->addWidget(heading);
    for (const QString &sample : std::as_const(m_item.sampleTexts)) {
        auto *box = new QLabel(sample, body);
        box->setObjectName(MCPDebugKeys::reviewSampleText());
        box->setWordWrap(true);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The rule selects by object name, so the name set above has to read review_sample_text
        // for the box to get its background and padding.
        box->setStyleSheet(
            QStringLiteral("#review_sample_text { background: %1; border-radius: 8px; padding: 10px; color: %2; }")
                .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest),
                     ThemeContextX::cssColor(theme.colorScheme.onSurface)));
        column->addWidget(box);
    }
}

void ReviewDetailDialog::buildActions(ResponsiveDialog *frame)
{
    m_reject = new QPushButton(text(QStringLiteral("review.reject"), QStringLiteral("Reject")), frame);
    m_reject->setObjectName(MCPDebugKeys::reviewReject());
    m_reject->setProperty("variant", QStringLiteral("text"));
    m_approve = new QPushButton(frame);
    m_approve->setObjectName(MCPDebugKeys::reviewApprove());
    m_approve->setProperty("variant", QStringLiteral("filled"));
    m_resultLabel = new QLabel(frame);
    m_resultLabel->setObjectName(MCPDebugKeys::reviewResult());
    m_close = new QPushButton(text(QStringLiteral("common.close"), QStringLiteral("Close")), frame);
    m_close->setObjectName(MCPDebugKeys::reviewClose());
    m_close->setProperty("variant", QStringLiteral("filled"));
    // A click handler cannot await, so the task runs detached. Repeated clicks are stopped at the
    // top of vote().
    connect(m_reject, &QPushButton::clicked, this, [this] { fireAndForget(vote(false)); });
    connect(m_approve, &QPushButton::clicked, this, [this] { fireAndForget(vote(true)); });
    // accept() makes the frame emit finished, which sets m_closed and then calls the opener's
    // callback.
    connect(m_close, &QPushButton::clicked, frame, &QDialog::accept);
}

ReviewDetailDialog::~ReviewDetailDialog() = default;

// Reads m_container and so needs a live dialog. After its suspension vote() uses i18n::tr with its
// own reference until it has checked that.
QString ReviewDetailDialog::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

void ReviewDetailDialog::addRow(QWidget *body, const QString &caption, QWidget *value)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *label = new QLabel(caption, body);
    label->setFixedWidth(80);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall,
                                                ThemeContextX::semantic(this).textSecondary));
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(value, 1);
    // The cast holds because the constructor gives body a QVBoxLayout; with another layout type it
    // would be undefined behaviour.
    static_cast<QVBoxLayout *>(body->layout())->addLayout(row);
}

// Derives the action row from m_voting and m_result alone, so vote() calls it after changing them.
// Before a vote both choices are enabled, during one they are visible but disabled, and after a
// success they give way to the outcome and the close button. A failed vote leaves m_result empty,
// which brings the first state back.
void ReviewDetailDialog::updateActions()
{
    const bool voted = m_result.has_value();
    m_reject->setVisible(!voted);
    m_approve->setVisible(!voted);
    m_reject->setEnabled(!m_voting);
    m_approve->setEnabled(!m_voting);
    const ThemeData &theme = ThemeContextX::of(this);
    // The ring appears on the approve button for a pending rejection too, since m_voting does not
    // record which choice was made.
    if (m_voting) {
        m_approve->setText(QString());
        m_approve->setIcon(busyRingIcon(theme.colorScheme.onPrimary));
    } else {
        m_approve->setText(text(QStringLiteral("review.approve"), QStringLiteral("Approve")));
        m_approve->setIcon(QIcon());
    }
    m_approve->setProperty("busy", m_voting);
    m_resultLabel->setVisible(voted);
    m_close->setVisible(voted);
    if (voted) {
        const StatusVisualTheme status = ThemeContextX::statusVisual(this);
        const bool approved = *m_result;
        m_resultLabel->setText(approved ? text(QStringLiteral("review.approved"), QStringLiteral("Approved"))
                                        : text(QStringLiteral("review.rejected"), QStringLiteral("Rejected")));
        m_resultLabel->setProperty("statusColor", approved ? status.success : status.error);
        m_resultLabel->setStyleSheet(
            ThemeContextX::textCss(theme.textTheme.labelLarge, approved ? status.success : status.error));
    }
}

QCoro::Task<> ReviewDetailDialog::vote(bool approve)
{
    // A call during a running vote or after a successful one ends here, so a dialog never has two
    // requests in flight.
    if (m_voting || m_result)
        co_return;
    // The dialog can be deleted while the request runs, so the container is held through a local
    // reference that does not depend on this. The container itself has to outlive the request.
    QPointer<ReviewDetailDialog> self(this);
    ProviderContainer &container = m_container;
    m_voting = true;
    updateActions();
    auto call = awaitOutcome(container.notifier(reviewItemsProvider).vote(m_item, approve), {});
    const auto voted = co_await call;
    // Success is announced even when the dialog is already closed, so this part uses only locals
    // and the approve parameter, which live in the coroutine frame. A failure is logged in either
    // case, but shown to the user only if the dialog is still open.
    if (voted)
        ScaffoldMessengerX::showSuccess(
            container, approve ? i18n::tr(&container, QStringLiteral("review.approved"), QStringLiteral("Approved"))
                               : i18n::tr(&container, QStringLiteral("review.rejected"), QStringLiteral("Rejected")));
    else
        Log::w(QStringLiteral("审核投票失败"), LogError(voted.error()));
    // The QPointer is tested first: it is null after deletion, and reading m_closed then would
    // touch freed memory. Past this check the members may be used again.
    if (!self || self->m_closed)
        co_return;
    m_voting = false;
    if (voted) {
        m_result = approve;
    } else {
        ScaffoldMessengerX::showError(
            container, text(QStringLiteral("review.voteFailed"), QStringLiteral("Operation failed, please retry")));
    }
    updateActions();
}
