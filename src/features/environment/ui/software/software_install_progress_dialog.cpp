/*
 * Runs a software installation and shows its progress in a dialog. The constructor builds the
 * widgets, draws the initial state and subscribes to the service's event stream. Each event
 * updates the stored fields, and render() redraws everything from them. The run ends once, through
 * a finished event, a stream error, an early end of the stream or an exception at the start; until
 * then the close button is disabled and the event filter blocks closing the window and Escape.
 * open() wraps the widget in a dialog and is where the button and filter are connected.
 */
#include "features/environment/ui/software/software_install_progress_dialog.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/environment.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/widgets/environment_section_view.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

namespace View = EnvironmentSectionView;

// The logger is created on first use and then shared by all dialogs; initialising a local static
// is thread-safe.
const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("SoftInstall"));
    return log;
}

constexpr int kLogHeight = 260;

} // namespace

SoftwareInstallProgressDialog::SoftwareInstallProgressDialog(ProviderContainer &container,
                                                             SoftwareInstallRequest request, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_request(std::move(request))
{
    setObjectName(MCPDebugKeys::softwareInstallProgressDialog());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(8);
    m_statusIcon = new QLabel(this);
    m_statusIcon->setObjectName(MCPDebugKeys::softwareInstallStatusIcon());
    m_statusIcon->setFixedSize(20, 20);
    statusLine->addWidget(m_statusIcon);
    m_status = new QLabel(this);
    m_status->setObjectName(MCPDebugKeys::softwareInstallStatus());
    // Status text arrives from the service, so it is shown literally; automatic format detection
    // could take parts of it for markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    statusLine->addWidget(m_status, 1);
    column->addLayout(statusLine);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(MCPDebugKeys::softwareInstallProgress());
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(MCPDebugKeys::softwareInstallLog());
    m_log->setReadOnly(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.9);
    m_log->setFont(mono);
    m_log->setMaximumHeight(kLogHeight);
    column->addWidget(m_log);
    // The button is not added to this layout. open() moves it to the dialog's action row, but it
    // is created here because render() sets its enabled state.
    m_close = new QPushButton(View::text(container, "common.close", "关闭"), this);
    m_close->setObjectName(MCPDebugKeys::softwareInstallClose());
    m_close->setProperty("variant", QStringLiteral("filled"));
    // Drawing comes first so that the preparing state is in place, and both calls need every
    // widget above to exist: startInstall() can fail immediately and render again from within this
    // constructor.
    render();
    startInstall();
}

SoftwareInstallProgressDialog::~SoftwareInstallProgressDialog() = default;

// Failures arrive in two ways: the service lookup or the call can throw at once, and the stream
// can report an error later. Both end in fail() with the same message format.
void SoftwareInstallProgressDialog::startInstall()
{
    try {
        SoftwareEnvironmentService *service = m_container.read(softwareGrpcServiceProvider);
        Stream<tessaramundelion::facade::environment::SoftwareInstallEvent> events =
            service->installSoftware(m_request.softwareNames, m_request.endpoints, m_request.steps);
        // The handlers end with this widget: the subscription is a member.
        m_events = events.subscribe(
            [this](const auto &event) { apply(event); },
            [this](std::exception_ptr error) {
                fail(View::text(m_container, "environment.software.install_failed", "安装失败: {error}",
                                {{QStringLiteral("error"), publicErrorMessage(error)}}),
                     error);
            },
            [this] {
                // A stream that completes without a finished event counts as a failure, since
                // otherwise the dialog could never be closed. After a normal finish this handler
                // does nothing.
                if (!m_finished)
                    fail(View::text(m_container, "environment.software.install_ended", "安装过程意外结束"));
            });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        fail(View::text(m_container, "environment.software.install_failed", "安装失败: {error}",
                        {{QStringLiteral("error"), publicErrorMessage(error)}}),
             error);
    }
}

// Takes one event into the stored state. Log lines accumulate, while the step counts are replaced
// by the values of the latest event.
void SoftwareInstallProgressDialog::apply(const tessaramundelion::facade::environment::SoftwareInstallEvent &event)
{
    if (m_finished)
        return;
    for (const std::string &line : event.log_lines())
        m_logLines.append(QString::fromStdString(line));
    // An event without a status message keeps the previous one on screen.
    if (!event.status_message().empty())
        m_statusMessage = QString::fromStdString(event.status_message());
    // Negative counts become 0, and a total of 0 makes render() treat the amount of work as
    // unknown.
    m_completedSteps = std::max(0, int(event.completed_steps()));
    m_totalSteps = std::max(0, int(event.total_steps()));
    if (event.finished()) {
        // The flag is set before the subscription is cancelled, so any handler that still runs
        // finds the outcome settled and cannot turn it into a failure.
        m_finished = true;
        m_succeeded = event.succeeded();
        m_events.cancel();
    }
    render();
}

// The first outcome wins: once the run has finished, a later failure is neither logged nor shown.
// The error is optional, because an early end of the stream has only a reason and no exception.
void SoftwareInstallProgressDialog::fail(const QString &reason, std::exception_ptr error)
{
    if (m_finished)
        return;
    logger().e(QStringLiteral("自动安装软件失败: ") + reason, error ? LogError(error, true) : LogError());
    m_finished = true;
    m_succeeded = false;
    // The status stays short; the reason goes to the log box.
    m_statusMessage = View::text(m_container, "environment.software.install_failed_status", "安装失败");
    m_logLines.append(reason);
    m_events.cancel();
    render();
}

// Depends only on the stored fields, so it can be called after any change and in any state. The
// icon and colour have three cases: running, succeeded and failed.
void SoftwareInstallProgressDialog::render()
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    const char *icon = !m_finished ? "download" : m_succeeded ? "check_circle" : "error";
    const QColor color = !m_finished ? theme.colorScheme.primary : m_succeeded ? status.success : status.error;
    m_statusIcon->setPixmap(AppIcons::pixmap(QString::fromLatin1(icon), color, 20));
    m_statusIcon->setProperty("icon", QString::fromLatin1(icon));
    m_status->setText(m_statusMessage.isEmpty()
                          ? View::text(m_container, "environment.software.install_preparing", "准备安装")
                          : m_statusMessage);
    // With a known total the bar shows the share in thousandths: 3 of 4 steps gives 750, and 5 of
    // 4 is held at 1000. Converting to double first avoids integer division, which would give 0
    // until the last step.
    if (m_totalSteps > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::clamp(double(m_completedSteps) / m_totalSteps, 0.0, 1.0) * 1000));
    } else if (m_finished) {
        // Without a total, a finished run shows a full bar on success and an empty one on failure,
        // which also stops the busy animation.
        m_bar->setRange(0, 1);
        m_bar->setValue(m_succeeded ? 1 : 0);
    } else {
        m_bar->setRange(0, 0); // indeterminate
    }
    m_log->setPlainText(m_logLines.join(u'\n'));
    m_close->setEnabled(m_finished);
}

// Watches the dialog that contains this widget and holds it open while the installation runs. Once
// finished, close and Escape events pass through as usual.
bool SoftwareInstallProgressDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_finished && watched == window()) {
        if (event->type() == QEvent::Close) {
            // Returning true alone is not enough: a close event starts out accepted, and Qt would
            // still hide the window unless it is ignored.
            event->ignore();
            return true;
        }
        // QDialog rejects itself on Escape without a close event, so the key needs its own check.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

ResponsiveDialog *SoftwareInstallProgressDialog::open(QWidget *context, ProviderContainer &container,
                                                      SoftwareInstallRequest request)
{
    // Copied before the request is moved into the content widget, after which its callback can no
    // longer be relied on.
    std::function<void()> onRefresh = request.onRefresh;
    auto *dialog = new ResponsiveDialog(context, false);
    dialog->setObjectName(MCPDebugKeys::softwareInstallDialog());
    dialog->setTitle(View::text(container, "environment.software.auto_install", "自动安装"));
    // The installation starts inside this constructor, before the dialog is visible. If it fails
    // at once, the dialog opens already showing the failure, with its close button enabled.
    auto *content = new SoftwareInstallProgressDialog(container, std::move(request), dialog);
    dialog->setContent(content);
    // The content is a child of the dialog it filters, so the filter goes away together with it.
    dialog->installEventFilter(content);
    dialog->addAction(content->closeButton());
    QObject::connect(content->closeButton(), &QPushButton::clicked, dialog, &QDialog::accept);
    // Only the close button ends it, and only once the installation has ended.
    QObject::connect(dialog, &QDialog::finished, dialog, [onRefresh] {
        // The callback may be empty. It runs after a failed installation too, since some of the
        // requested software may have been installed by then.
        if (onRefresh)
            onRefresh();
    });
    dialog->open();
    return dialog;
}
