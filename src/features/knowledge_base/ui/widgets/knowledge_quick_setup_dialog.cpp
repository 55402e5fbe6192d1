/*
 * Builds a modal dialog that runs the knowledge engine preparation and shows its progress, success
 * or failure. The builder methods create the widgets once; from then on refresh derives
 * visibility, texts and button states from m_preparing, m_completed, m_progress and m_failure. The
 * start button leads through primaryAction to prepare, which changes those fields and calls
 * refresh after each change. While a preparation runs, eventFilter keeps Escape and close events
 * from ending the dialog. Callers that need to wait for the end use showKnowledgeQuickSetupDialog,
 * which opens the dialog and suspends until its frame has finished or is gone.
 */
#include "features/knowledge_base/ui/widgets/knowledge_quick_setup_dialog.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace {

constexpr int kMaxContentWidth = 520;

// Builds a rounded box with an icon at the top left and a wrapping label beside it. The box is
// returned for showing and hiding, and the label goes out through textOut so that the caller can
// set its text.
QWidget *banner(const QString &icon, const QColor &iconColor, const QColor &background, const QColor &textColor,
                QLabel **textOut, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border-radius: 8px; }").arg(ThemeContextX::cssColor(background)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    auto *mark = new QLabel(box);
    mark->setPixmap(AppIcons::pixmap(icon, iconColor, 20, parent->devicePixelRatioF()));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *label = new QLabel(box);
    label->setWordWrap(true);
    // QLabel derives from QFrame, so the box's style rule reaches this label too; the transparent
    // background stops it from painting a second box behind the text.
    label->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; color: %1; }").arg(ThemeContextX::cssColor(textColor)));
    row->addWidget(label, 1);
    *textOut = label;
    return box;
}

} // namespace

// The dialog widget is a child of the frame, and the frame deletes itself on close, so the
// returned pointer is valid only until then. QDialog::open returns at once instead of blocking,
// hence a caller who wants the end must listen to the frame.
KnowledgeQuickSetupDialog *KnowledgeQuickSetupDialog::open(QWidget *parent, ProviderContainer &container)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    auto *dialog = new KnowledgeQuickSetupDialog(container, frame);
    frame->open();
    Q_UNUSED(dialog);
    return dialog;
}

// Order matters here: m_scroll and m_body are set before anything measures them, and the progress
// widgets and buttons must exist before the closing refresh, which dereferences them all.
KnowledgeQuickSetupDialog::KnowledgeQuickSetupDialog(ProviderContainer &container, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_frame(frame)
{
    setObjectName(MCPDebugKeys::knowledgeQuickSetupDialog());
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    buildCapabilities(column, body);
    buildProgress(column, body);
    // Takes up spare height at the bottom, so the rows above stay together at the top.
    column->addStretch();
    placeInFrame(frame, scroll, body);
    buildTitle(frame);
    buildActions(frame);
    // Key presses and close events go to the frame, not to this child widget, so they can only be
    // held back by a filter on the frame.
    frame->installEventFilter(this);
    refresh();
}

void KnowledgeQuickSetupDialog::buildCapabilities(QVBoxLayout *column, QWidget *body)
{
    const ThemeData &theme = ThemeContextX::of(m_frame);
    const ColorScheme &scheme = theme.colorScheme;
    auto *description = new QLabel(text(QStringLiteral("kb.quick_setup.description")), body);
    description->setWordWrap(true);
    column->addWidget(description);
    // Paired with knowledgeEngineCapabilities() by position: the order must match, and a further
    // capability needs a further icon here, since at() must not be given an index past the end.
    const QStringList icons{QStringLiteral("search"), QStringLiteral("account_tree"),
                            QStringLiteral("document_scanner")};
    for (int i = 0; i < knowledgeEngineCapabilities().size(); ++i) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(body);
        icon->setPixmap(AppIcons::pixmap(icons.at(i), scheme.primary, 20, devicePixelRatioF()));
        row->addWidget(icon);
        auto *label = new QLabel(text(knowledgeEngineCapabilities().at(i).labelKey), body);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    auto *notice = new QLabel(text(QStringLiteral("kb.quick_setup.notice")), body);
    notice->setWordWrap(true);
    notice->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant));
    column->addWidget(notice);
}

void KnowledgeQuickSetupDialog::buildProgress(QVBoxLayout *column, QWidget *body)
{
    const ThemeData &theme = ThemeContextX::of(m_frame);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(m_frame);
    m_bar = new QProgressBar(body);
    m_bar->setObjectName(MCPDebugKeys::knowledgeQuickSetupProgress());
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_progressLabel = new QLabel(body);
    m_progressLabel->setObjectName(MCPDebugKeys::knowledgeQuickSetupProgressLabel());
    column->addWidget(m_progressLabel);
    // The success text is fixed, so its label stays local. The error label is kept in m_errorText
    // because refresh rewrites it for each failure.
    QLabel *success = nullptr;
    m_successBanner = banner(QStringLiteral("check_circle"), scheme.primary, scheme.primaryContainer,
                             scheme.onPrimaryContainer, &success, body);
    m_successBanner->setObjectName(MCPDebugKeys::knowledgeQuickSetupCompleted());
    success->setText(text(QStringLiteral("kb.quick_setup.completed")));
    column->addWidget(m_successBanner);
    m_errorBanner = banner(QStringLiteral("error_outline"), status.error, status.errorContainer,
                           status.onErrorContainer, &m_errorText, body);
    m_errorBanner->setObjectName(MCPDebugKeys::knowledgeQuickSetupError());
    m_errorText->setObjectName(MCPDebugKeys::knowledgeQuickSetupErrorText());
    column->addWidget(m_errorBanner);
}

// Fixes the width and the height limit before the content is handed to the frame. The limit is
// stored as the scroll area's maximum height, which fitHeight reads back later.
void KnowledgeQuickSetupDialog::placeInFrame(ResponsiveDialog *frame, QScrollArea *scroll, QWidget *body)
{
    scroll->setWidget(body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The smaller of the limit and what the window offers: 900 available gives 520, 400 available
    // gives 400. Without a parent the frame itself is measured.
    const int width = qMin(kMaxContentWidth, ResponsiveDialog::contentWidthFor(
                                                 frame->parentWidget() ? frame->parentWidget()->window() : frame));
    setFixedWidth(width);
    // fitHeight computes the height of wrapped text from the body's width, so the body needs its
    // final width before the first refresh.
    body->setFixedWidth(width);
    // Without a parent window there is no height to go by, so 800 is assumed.
    const int screenHeight = frame->parentWidget() ? frame->parentWidget()->window()->height() : 800;
    scroll->setMaximumHeight(static_cast<int>(responsiveDialogMaxHeight(screenHeight)));
    frame->setContent(this);
    // The frame gives its content the dialog width; this one stays narrower.
    setFixedWidth(width);
}

void KnowledgeQuickSetupDialog::buildTitle(ResponsiveDialog *frame)
{
    const ThemeData &theme = ThemeContextX::of(m_frame);
    const ColorScheme &scheme = theme.colorScheme;
    auto *titleWidget = new QWidget(frame);
    auto *titleRow = new QHBoxLayout(titleWidget);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    auto *wand = new QLabel(titleWidget);
    wand->setPixmap(AppIcons::pixmap(QStringLiteral("auto_fix_high"), scheme.primary, 24, devicePixelRatioF()));
    titleRow->addWidget(wand);
    auto *title = new QLabel(text(QStringLiteral("kb.quick_setup.title")), titleWidget);
    title->setObjectName(MCPDebugKeys::knowledgeQuickSetupTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 600));
    titleRow->addWidget(title, 1);
    frame->setTitleWidget(titleWidget);
}

void KnowledgeQuickSetupDialog::buildActions(ResponsiveDialog *frame)
{
    m_later = new QPushButton(text(QStringLiteral("kb.quick_setup.later")), frame);
    m_later->setObjectName(MCPDebugKeys::knowledgeQuickSetupLater());
    m_later->setProperty("variant", QStringLiteral("text"));
    connect(m_later, &QPushButton::clicked, frame, &QDialog::reject);
    frame->addAction(m_later);
    // Created without a label, because refresh sets its text and icon to suit the state.
    m_start = new QPushButton(frame);
    m_start->setObjectName(MCPDebugKeys::knowledgeQuickSetupStart());
    m_start->setProperty("variant", QStringLiteral("filled"));
    connect(m_start, &QPushButton::clicked, this, &KnowledgeQuickSetupDialog::primaryAction);
    frame->addAction(m_start);
}

KnowledgeQuickSetupDialog::~KnowledgeQuickSetupDialog() = default;

QString KnowledgeQuickSetupDialog::text(const QString &key, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, {}, args);
}

// Picks the most specific message: missing components by name, then the operation's own error
// text, then a general one. With missing ids a and b, where only a is known under the label
// Search, the list reads "Search（a）、b".
QString KnowledgeQuickSetupDialog::failureText() const
{
    if (!m_failure)
        return {};
    if (m_failure->failure() == KnowledgeEngineSetupFailure::componentUnavailable) {
        QStringList labels;
        for (const QString &id : m_failure->missingComponents()) {
            // Starts as the bare id, so a component that matches no capability is still named.
            QString label = id;
            for (const KnowledgeEngineCapabilityInfo &info : knowledgeEngineCapabilities()) {
                if (info.pluginId == id)
                    label = text(info.componentLabelKey) + QStringLiteral("（") + id + QStringLiteral("）");
            }
            labels << label;
        }
        return text(QStringLiteral("kb.quick_setup.component_unavailable"),
                    {{QStringLiteral("components"), labels.join(QStringLiteral("、"))}});
    }
    if (!m_failure->operationError().isEmpty())
        return m_failure->operationError();
    return text(QStringLiteral("kb.quick_setup.service_unavailable"));
}

// Brings every changing widget in line with the state fields. It only reads the fields, so it can
// be called again at any time, and whoever changes one must call it afterwards.
void KnowledgeQuickSetupDialog::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // The last progress is kept when a run ends, so the bar stays visible beside the success or
    // error banner until the next run resets it. A run that ended without reporting progress hides
    // the bar.
    const bool showProgress = m_preparing || m_progress.has_value();
    m_bar->setVisible(showProgress);
    m_progressLabel->setVisible(showProgress);
    if (m_progress) {
        // Progress counts whole steps: current 2 of total 3 gives the range 0 to 3 with the value
        // 2.
        m_bar->setRange(0, m_progress->total);
        m_bar->setValue(m_progress->current);
        m_progressLabel->setText(
            text(QStringLiteral("kb.quick_setup.progress"),
                 {{QStringLiteral("current"), m_progress->current},
                  {QStringLiteral("total"), m_progress->total},
                  {QStringLiteral("name"), text(knowledgeEngineCapabilityInfo(m_progress->capability).labelKey)}}));
    } else {
        // A range of 0 to 0 makes QProgressBar show a busy indicator, for the time before the
        // first step is reported.
        m_bar->setRange(0, 0);
        m_progressLabel->setText(text(QStringLiteral("kb.quick_setup.preparing")));
    }
    m_successBanner->setVisible(m_completed);
    m_errorBanner->setVisible(m_failure.has_value());
    m_errorText->setText(failureText());
    // After success there is nothing to put off, so only the primary button remains, and it then
    // closes the dialog.
    m_later->setVisible(!m_completed);
    m_later->setEnabled(!m_preparing);
    m_start->setEnabled(!m_preparing);
    m_start->setText(
        text(m_completed ? QStringLiteral("kb.quick_setup.done") : QStringLiteral("kb.quick_setup.start")));
    // The running state is tested first, so the hourglass wins over the other two icons.
    const QString icon = m_preparing   ? QStringLiteral("hourglass_top")
                         : m_completed ? QStringLiteral("done")
                                       : QStringLiteral("download");
    m_start->setIcon(AppIcons::icon(icon, theme.colorScheme.onPrimary, 18));
    // Must follow the visibility and text changes above, since it measures their result. The
    // signal comes last, so listeners find the widgets already up to date.
    fitHeight();
    Q_EMIT changed();
}

void KnowledgeQuickSetupDialog::fitHeight()
{
    // As tall as what is shown now (banners come and go), scrolling beyond the limit.
    QLayout *column = m_body->layout();
    // Qt would redo the layout later, through a posted event; activating it now makes the
    // measurement include the banners just shown or hidden.
    column->activate();
    // Wrapped labels grow taller as they get narrower, so the height is asked for at the actual
    // width where the layout supports it.
    const int height = column->hasHeightForWidth() ? column->heightForWidth(m_body->width())
                                                   : column->sizeHint().height();
    // With a limit of 600, content of 300 gives a minimum of 300, while content of 900 gives 600
    // and scrolls.
    m_scroll->setMinimumHeight(qMin(height, m_scroll->maximumHeight()));
    m_frame->adjustSize();
}

// Has three outcomes: nothing while a run is going, closing after success, and otherwise a new
// run, which also serves as the retry after a failure. prepare doesn't test m_preparing itself, so
// the check here is what prevents overlapping runs from the button.
void KnowledgeQuickSetupDialog::primaryAction()
{
    if (m_preparing)
        return;
    if (m_completed) {
        m_frame->accept();
        return;
    }
    fireAndForget(prepare());
}

QCoro::Task<> KnowledgeQuickSetupDialog::prepare()
{
    // The dialog can be destroyed while the coroutine is suspended, so each resumption and each
    // progress report checks this pointer before touching a member.
    QPointer<KnowledgeQuickSetupDialog> self(this);
    // Set before the first suspension, so the buttons are disabled and closing is blocked by the
    // time control returns to the event loop.
    m_preparing = true;
    m_failure.reset();
    m_progress.reset();
    refresh();
    // The shared pointer lives in the coroutine frame and keeps the controller alive for the whole
    // run, even if the dialog goes away.
    std::shared_ptr<KnowledgeEngineSetupController> controller =
        m_container.read(knowledgeEngineSetupControllerProvider);
    auto run = awaitOutcome(controller->prepare([self](const KnowledgeEngineSetupProgress &progress) {
        if (!self)
            return;
        self->m_progress = progress;
        self->refresh();
    }),
                            {});
    const Outcome<KnowledgeEngineSetupResult> prepared = co_await run;
    if (!self)
        co_return;
    m_completed = prepared.ok();
    m_failure.reset();
    // Only a setup exception carries details to show; an error of another type is presented as an
    // unavailable service.
    if (!prepared) {
        const auto *setup = exceptionAs<KnowledgeEngineSetupException>(prepared.error());
        m_failure = setup ? *setup : KnowledgeEngineSetupException::serviceUnavailable();
    }
    // Cleared before refresh, which re-enables the buttons from it; from here on eventFilter lets
    // the frame close again.
    m_preparing = false;
    refresh();
}

bool KnowledgeQuickSetupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && m_preparing) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close) {
            // Returning true only keeps the event from the frame. Close events start out accepted,
            // so without ignore() Qt would still go on to close the window.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> showKnowledgeQuickSetupDialog(QWidget *parent, ProviderContainer &container)
{
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(parent, container);
    // Not a queued wait on the frame: it deletes itself on close, which would
    // drop the queued wake-up and leave the caller waiting for ever.
    AsyncResult<void> closed;
    QObject::connect(dialog->frame(), &QDialog::finished, [closed]() mutable { closed.resolve(); });
    // Covers a frame that is deleted without finishing, for example along with its parent. On an
    // ordinary close both signals arrive, so resolve is called twice.
    QObject::connect(dialog->frame(), &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    co_await closed;
}
