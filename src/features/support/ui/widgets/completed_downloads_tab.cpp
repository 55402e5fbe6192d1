/*
 * Shows finished P2P downloads and LAN deliveries in one list and opens the matching report dialog
 * for a chosen entry. load() sets the loading state, asks both services and stores either the
 * merged entries or an error text; rebuild() turns that state into new row widgets and hands them
 * to SupportListView::present(). The constructor, the retry signal, the refresh button and F5 go
 * through load(), while a theme change only rebuilds from the entries already held.
 */
#include "features/support/ui/widgets/completed_downloads_tab.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/support.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_container.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/icons/app_icons.h"
#include "features/support/presentation/providers/support_providers.h"
#include "features/support/ui/widgets/file_report_dialog.h"
#include "features/support/ui/widgets/support_list_view.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QToolButton>

namespace lanpb = tessaramundelion::facade::lan_share;

CompletedDownloadsTab::CompletedDownloadsTab(ProviderContainer &container, SupportRepository *repository,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_repository(repository)
{
    setObjectName(MCPDebugKeys::supportDownloadsTab());
    // A plain widget takes no focus by default. With it the tab can receive F5 in keyPressEvent()
    // even when none of its children has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new SupportListView(QStringLiteral("support_downloads"), this);
    connect(m_list, &SupportListView::retryRequested, this, [this] { fireAndForget(load()); });
    m_list->setTexts(i18n::tr(&m_container, QStringLiteral("support.retry")),
                     i18n::tr(&m_container, QStringLiteral("support.downloads.empty")));
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(MCPDebugKeys::supportDownloadsRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(i18n::tr(&m_container, QStringLiteral("support.refresh")));
    // The button shows only an icon, so the tooltip doubles as the name that screen readers
    // announce.
    m_refresh->setAccessibleName(m_refresh->toolTip());
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 12, 4);
    header->addStretch();
    header->addWidget(m_refresh);
    // This header belongs to the rows page of the list view, so the refresh button is visible only
    // while rows are shown. On the error page the retry button does its work, and F5 works on the
    // other pages too.
    m_list->rowsHeader()->addLayout(header);
    column->addWidget(m_list);
    // rebuild() uses m_list and m_refresh without a null check, so both must exist by now. load()
    // needs them as well, since it rebuilds before it first waits.
    rebuild();
    fireAndForget(load());
}

CompletedDownloadsTab::~CompletedDownloadsTab() = default;

namespace {

// Both lists are asked for at once; the P2P answer is awaited first.
QCoro::Task<QList<CompletedDownloadEntry>> loadCompletedEntries(P2PFileDownloadService *downloads,
                                                                LanTransferGrpcService *deliveries)
{
    auto p2p = downloads->listCompletedDownloads();
    auto lan = deliveries->listCompletedDeliveries();
    // An exception from either wait leaves the coroutine before the merge, so one failing service
    // fails the whole load and no half list is returned.
    const QList<lanpb::P2PFileCompletedDownload> downloaded = co_await std::move(p2p);
    const QList<lanpb::LANDeliveryReceipt> delivered = co_await std::move(lan);
    co_return completedDownloadEntries(downloaded, delivered);
}

} // namespace

QCoro::Task<> CompletedDownloadsTab::load()
{
    // The tab can be deleted while the coroutine is suspended. The QPointer then turns null, which
    // the raw this pointer cannot show.
    QPointer<CompletedDownloadsTab> self(this);
    m_loading = true;
    // Only the error is cleared. m_entries stays, so a reload keeps the old rows on screen instead
    // of falling back to the progress ring.
    m_error.clear();
    rebuild();
    P2PFileDownloadService *downloads = m_container.read(p2pFileDownloadServiceProvider);
    LanTransferGrpcService *deliveries = m_container.read(lanTransferGrpcServiceProvider);
    auto loading = awaitOutcome(loadCompletedEntries(downloads, deliveries), publicFailure);
    Outcome<QList<CompletedDownloadEntry>> loaded = co_await loading;
    // This check must come before any member is touched, because the members are gone if the tab
    // is.
    if (!self)
        co_return;
    if (loaded)
        m_entries = std::move(*loaded);
    else
        m_error = loaded.failure();
    // Reset after success and failure alike, and before rebuild(), which reads it to enable the
    // refresh button and to choose the page.
    m_loading = false;
    rebuild();
}

void CompletedDownloadsTab::rebuild()
{
    // Icons are painted in the theme's colour when they are created, which is why a theme change
    // has to build the rows again.
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), semantic.textSecondary, 20));
    m_refresh->setEnabled(!m_loading);
    QList<QWidget *> rows;
    for (const CompletedDownloadEntry &entry : m_entries) {
        // Created without a parent; the SupportListRow below adopts it as its trailing widget.
        auto *flag = new QToolButton;
        flag->setObjectName(MCPDebugKeys::fileReportEntry(entry.id));
        flag->setAutoRaise(true);
        flag->setIcon(AppIcons::icon(QStringLiteral("flag"), semantic.textSecondary, 20));
        flag->setToolTip(i18n::tr(&m_container, QStringLiteral("support.report.entry")));
        flag->setAccessibleName(flag->toolTip());
        // The entry is captured by value because the loop reference ends with this iteration and
        // load() replaces m_entries later.
        connect(flag, &QToolButton::clicked, this, [this, entry] { report(entry); });
        const QString summary = i18n::tr(&m_container, QStringLiteral("support.downloads.summary"), {},
                                         {{QStringLiteral("size"), formatBytes(entry.sizeBytes, byte_sizes::tenthsIec)},
                                          {QStringLiteral("providers"), QString::number(entry.providerCount)}});
        // The row itself is not tappable, so the flag button is its only action.
        rows.append(new SupportListRow(MCPDebugKeys::completedDownload(entry.id), QStringLiteral("download_done"),
                                       entry.fileName, summary, flag, false));
    }
    // Rows take precedence in present(): if a reload fails while three entries are held, the three
    // rows stay and the error text is set but not shown.
    m_list->present(m_loading, m_error, rows);
}

void CompletedDownloadsTab::report(const CompletedDownloadEntry &entry)
{
    // The dialog's answer leaves the list as it is.
    if (const auto *receipt = std::get_if<lanpb::LANDeliveryReceipt>(&entry.source)) {
        // The empty callback is allowed, as the dialog code tests it before calling.
        showLANFileReportDialog(m_container, this, *receipt, m_repository, {});
        return;
    }
    // std::get throws if the source holds another type, so a third kind of source would need its
    // own branch above.
    const auto &download = std::get<lanpb::P2PFileCompletedDownload>(entry.source);
    QStringList providers;
    for (const std::string &peer : download.reportable_provider_peer_ids())
        providers.append(QString::fromStdString(peer));
    // The entry id serves as the transfer id. If it is blank or no usable peer id is left, the
    // call shows nothing.
    showFileReportDialog(m_container, this, providers, entry.id, {}, m_repository);
}

void CompletedDownloadsTab::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        fireAndForget(load());
        return;
    }
    // Other keys go to the base class, which ignores them so that they can travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

void CompletedDownloadsTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        rebuild();
}
