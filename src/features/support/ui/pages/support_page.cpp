/*
 * Runs a four-tab page: a feedback form, two lists of support cases and a downloads view. Entering
 * a case tab, the refresh button, F5, a list's retry and a periodic timer all lead to loadCases(),
 * which fetches both lists together and redraws them through rebuildCaseLists(). submit() sends
 * the form and moves on to the user's own cases; openCase() fetches one case, shows it in a dialog
 * and acknowledges it after the dialog closes. The page can be deleted while one of these
 * coroutines waits, so they hold a QPointer and check it before touching members again.
 */
#include "features/support/ui/pages/support_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/support.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/settings/ui/widgets/settings_subpage_bar.h"
#include "features/support/presentation/providers/support_providers.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/ui/widgets/completed_downloads_tab.h"
#include "features/support/ui/widgets/support_form_fields.h"
#include "features/support/ui/widgets/support_list_view.h"
#include "protocol/llm/wire_text.h"
#include "protocol/support/support_requests.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace supportpb = tessaramundelion::facade::support;

namespace {

// The subject limit feeds both the field's maximum length and the counter text, so the two stay in
// step.
constexpr int kSubjectLimit = 160;
constexpr int kContentLimit = 4000;
constexpr int kEmailLimit = 254;
constexpr int kOperationIdLimit = 64;
constexpr int kFormWidth = 720;
constexpr int kDetailWidth = 560;

// These two tabs share one load; the refresh button, the timer and F5 act only while one of them
// is current.
bool isCaseTab(int tab)
{
    return tab == SupportPage::mineTab || tab == SupportPage::receivedTab;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    const ThemeData &theme = ThemeContextX::of(parent);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 600));
    return label;
}

// The fetched case: status and message, then what the case carries.
ResponsiveDialog *showCaseDetail(ProviderContainer *container, QWidget *parent,
                                 const supportpb::GetSupportCaseResponse &response, std::function<void()> closed)
{
    const auto tr = [container](const char *key) { return i18n::tr(container, QLatin1String(key)); };
    // This refers into `response`, so it must not be kept past this call; the labels get their own
    // converted strings.
    const supportpb::SupportCase &item = response.support_case();
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(MCPDebugKeys::supportCaseDetail());
    dialog->setTitle(QString::fromStdString(item.subject()));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    const auto addText = [content, column](const QString &text) {
        auto *label = new QLabel(text, content);
        // QLabel guesses the format by default, so markup inside a case's text could otherwise be
        // rendered instead of shown as typed.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
        return label;
    };
    addText(supportStatusLabel(container, item.status()))->setObjectName(MCPDebugKeys::supportCaseDetailStatus());
    addText(QString::fromStdString(response.message()));
    // An unset protobuf submessage reads as default values, so presence is tested first; without
    // the test, cases lacking an operation would still get these rows.
    if (item.has_diagnostic_operation()) {
        column->addWidget(heading(tr("support.detail.diagnostic_operation"), content));
        column->addWidget(new SupportIdentityRow(
            tr("support.submit.operation_kind"),
            supportDiagnosticOperationLabel(container, item.diagnostic_operation().kind()), content));
        column->addWidget(new SupportIdentityRow(tr("support.submit.operation_id"),
                                                 QString::fromStdString(item.diagnostic_operation().operation_id()),
                                                 content));
    }
    if (item.has_search_quality_diagnostic())
        column->addWidget(heading(tr("support.detail.search_quality_diagnostic"), content));
    // The target is shown for file reports alone, even if a case of another kind carries one.
    if (item.kind() == supportpb::SUPPORT_CASE_KIND_FILE_REPORT && item.has_file_report_target()) {
        column->addWidget(heading(tr("support.detail.target_identity"), content));
        column->addWidget(new SupportIdentityRow(tr("support.detail.target_user"),
                                                 QString::fromStdString(item.file_report_target().target_user()),
                                                 content));
        column->addWidget(new SupportIdentityRow(tr("support.detail.target_node"),
                                                 QString::fromStdString(item.file_report_target().target_node()),
                                                 content));
    }
    if (const std::optional<QString> resolution = caseResolution(response)) {
        column->addWidget(heading(tr("support.detail.resolution"), content));
        addText(*resolution)->setObjectName(MCPDebugKeys::supportCaseDetailResolution());
    }
    column->addStretch();
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    dialog->setContent(scroll);
    // Caps the width at kDetailWidth: a scroll width of 400 stays 400, one of 900 becomes 560.
    scroll->setFixedWidth(std::min(scroll->width(), kDetailWidth));
    // The height follows the content up to the screen-based limit. With a limit of 600, a hint of
    // 200 gives 204, while a hint of 900 gives 600 and the rest scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 4,
                                      int(responsiveDialogMaxHeight(parent->screen()->availableGeometry().height()))));
    auto *close = new QPushButton(tr("support.close"), dialog);
    close->setObjectName(MCPDebugKeys::supportCaseDetailClose());
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(close);
    // `finished` is emitted for accept and reject alike, so the callback does not depend on the
    // close button being used. An empty callback is skipped.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    // open() returns at once instead of blocking as exec() does, so what follows the dialog has to
    // hang on `finished`.
    dialog->open();
    return dialog;
}

} // namespace

// The widgets are all built before the language watcher and the first tabChanged() are set up,
// because both handlers use them without null checks.
SupportPage::SupportPage(ProviderContainer &container, std::chrono::milliseconds pollInterval, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_repository(container.read(supportRepositoryProvider))
{
    setObjectName(MCPDebugKeys::supportPage());
    // Lets the page itself take focus, so F5 can reach keyPressEvent() when no child widget has
    // the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new SettingsSubpageBar(container, QStringLiteral("support"), this);
    m_bar->setFallbackLocation(QStringLiteral("/settings"));
    m_refresh = new QToolButton(m_bar);
    m_refresh->setObjectName(MCPDebugKeys::supportRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(22, 22));
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(loadCases()); });
    m_bar->addAction(m_refresh);
    column->addWidget(m_bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(MCPDebugKeys::supportTabs());
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    // The tabs start without text; retranslate() names them by index.
    for (int i = 0; i < 4; ++i)
        m_tabs->addTab(QString());
    column->addWidget(m_tabs);

    m_views = new QStackedWidget(this);
    // Pages are added in tab order (form, mine, received, downloads), because tabChanged() passes
    // the tab index straight to the stack. A new tab needs its page at the same position.
    m_views->addWidget(buildFeedbackForm());
    m_mineList = new SupportListView(QStringLiteral("support_mine"), m_views);
    m_views->addWidget(m_mineList);
    m_receivedList = new SupportListView(QStringLiteral("support_received"), m_views);
    m_views->addWidget(m_receivedList);
    // Either list's retry reloads both, since they are fetched together and share one error.
    for (SupportListView *list : {m_mineList, m_receivedList})
        connect(list, &SupportListView::retryRequested, this, [this] { fireAndForget(loadCases()); });
    // This empty host keeps the fourth place in the stack occupied, so the downloads view inside
    // it can come and go without moving the other pages.
    m_downloadsHost = new QWidget(m_views);
    auto *downloadsColumn = new QVBoxLayout(m_downloadsHost);
    downloadsColumn->setContentsMargins(0, 0, 0, 0);
    m_views->addWidget(m_downloadsHost);
    column->addWidget(m_views, 1);

    // Qt's tab bar switches without an animation, so a change has settled at once.
    connect(m_tabs, &QTabBar::currentChanged, this, &SupportPage::tabChanged);
    // Polling is silent: a tick that fails puts no error on screen. On the form and downloads tabs
    // a tick does nothing.
    m_poll = container.read(timerFactoryProvider)->periodic(pollInterval, [this] {
        if (isCaseTab(currentTab()))
            fireAndForget(loadCases(true));
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    // The first tab became current before the signal was connected, so the starting state has to
    // be applied by hand.
    tabChanged(submitTab);
    applyTheme();
}

SupportPage::~SupportPage() = default;

QString SupportPage::text(const char *key) const
{
    return i18n::tr(&m_container, QLatin1String(key));
}

int SupportPage::currentTab() const
{
    return m_tabs->currentIndex();
}

// Goes through the tab bar so that currentChanged runs tabChanged(). Choosing the tab that is
// already current emits nothing and so starts no load.
void SupportPage::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(tab);
}

// The returned scroll area has no parent yet; the constructor hands it to the stack, which takes
// ownership. In the same way `outer` belongs to the scroll area once setWidget() is called.
// Visible texts are left to retranslate().
QWidget *SupportPage::buildFeedbackForm()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(MCPDebugKeys::supportFeedbackForm());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(24, 20, 24, 24);
    auto *form = new QWidget(outer);
    form->setMaximumWidth(kFormWidth);
    centre->addWidget(form);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    buildMessageFields(form, column);
    column->addSpacing(8);

    buildDiagnosticsFields(form, column);
    column->addSpacing(12);

    m_submit = new QPushButton(form);
    m_submit->setObjectName(MCPDebugKeys::supportFeedbackSubmit());
    m_submit->setProperty("variant", QStringLiteral("filled"));
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    column->addWidget(m_submit, 0, Qt::AlignRight);
    column->addStretch();
    scroll->setWidget(outer);
    return scroll;
}

void SupportPage::buildMessageFields(QWidget *form, QVBoxLayout *column)
{
    // The label is taken by reference to a pointer, so this fills in the member that retranslate()
    // uses later. The buddy link lets a mnemonic in the label move focus to the field.
    const auto labelled = [form, column](QLabel *&label, QWidget *field) {
        label = new QLabel(form);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
    };

    m_intro = new QLabel(form);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    column->addSpacing(12);

    m_categoryBox = new QComboBox(form);
    m_categoryBox->setObjectName(MCPDebugKeys::supportFeedbackCategory());
    // The loop relies on the enum numbers being consecutive. Each item carries its number as data,
    // because its text is empty here and changes with the language.
    for (int value = supportpb::APP_FEEDBACK_CATEGORY_PRODUCT_SUGGESTION;
         value <= supportpb::APP_FEEDBACK_CATEGORY_OTHER; ++value)
        m_categoryBox->addItem(QString(), value);
    // The handler is connected only after this selection. Adding the first item to an empty box
    // makes it current, so an earlier connection would overwrite m_category before it is read
    // here.
    m_categoryBox->setCurrentIndex(m_categoryBox->findData(int(m_category)));
    connect(m_categoryBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means nothing is selected; the last category is then kept.
        if (index >= 0)
            m_category = supportpb::AppFeedbackCategory(m_categoryBox->itemData(index).toInt());
    });
    labelled(m_categoryLabel, m_categoryBox);
    column->addSpacing(8);

    m_subject = new QLineEdit(form);
    m_subject->setObjectName(MCPDebugKeys::supportFeedbackSubject());
    m_subject->setMaxLength(kSubjectLimit);
    labelled(m_subjectLabel, m_subject);
    m_subjectCounter = new QLabel(form);
    m_subjectCounter->setObjectName(MCPDebugKeys::supportFeedbackSubjectCounter());
    m_subjectCounter->setAlignment(Qt::AlignRight);
    column->addWidget(m_subjectCounter);
    connect(m_subject, &QLineEdit::textChanged, this, [this](const QString &value) {
        // Counts the raw text, as the maximum length does. Two spaces, "Hi" and one more space
        // read 5/160, although submit() trims this to two characters.
        m_subjectCounter->setText(QStringLiteral("%1/%2").arg(value.size()).arg(kSubjectLimit));
    });
    // textChanged has not fired for the empty field, so its first count is written directly.
    m_subjectCounter->setText(QStringLiteral("0/%1").arg(kSubjectLimit));

    m_content = new QPlainTextEdit(form);
    m_content->setObjectName(MCPDebugKeys::supportFeedbackContent());
    // Otherwise Tab would insert a tab character and keyboard users could not use it to leave the
    // field.
    m_content->setTabChangesFocus(true);
    // QPlainTextEdit has no maximum length property like that of QLineEdit, so a helper applies
    // the limit.
    limitPlainTextLength(m_content, kContentLimit);
    setVisibleLines(m_content, 5, 10);
    labelled(m_contentLabel, m_content);
    column->addSpacing(8);

    m_email = new QLineEdit(form);
    m_email->setObjectName(MCPDebugKeys::supportFeedbackEmail());
    m_email->setMaxLength(kEmailLimit);
    // This is a hint for input methods, not a validator. The address is optional, as submit() goes
    // ahead without one.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    labelled(m_emailLabel, m_email);
}

// The two checkboxes are independent: the first only sets a flag, while the second also shows or
// hides the operation fields through showDiagnostics().
void SupportPage::buildDiagnosticsFields(QWidget *form, QVBoxLayout *column)
{
    m_searchQuality = new QCheckBox(form);
    m_searchQuality->setObjectName(MCPDebugKeys::supportSearchQualityDiagnostics());
    connect(m_searchQuality, &QCheckBox::toggled, this, [this](bool on) { m_includeSearchQuality = on; });
    column->addWidget(m_searchQuality);
    m_searchQualityNotice = new QLabel(form);
    m_searchQualityNotice->setWordWrap(true);
    m_searchQualityNotice->setContentsMargins(26, 0, 0, 0);
    column->addWidget(m_searchQualityNotice);

    m_diagnostics = new QCheckBox(form);
    m_diagnostics->setObjectName(MCPDebugKeys::supportFeedbackDiagnostics());
    connect(m_diagnostics, &QCheckBox::toggled, this, &SupportPage::showDiagnostics);
    column->addWidget(m_diagnostics);

    m_operationBox = new QWidget(form);
    auto *operation = new QVBoxLayout(m_operationBox);
    operation->setContentsMargins(26, 4, 0, 0);
    operation->setSpacing(6);
    m_operationKindLabel = new QLabel(m_operationBox);
    m_operationKindBox = new QComboBox(m_operationBox);
    m_operationKindBox->setObjectName(MCPDebugKeys::supportDiagnosticOperationKind());
    // Starting at the unspecified value makes "none" the first item, and so the selection a fresh
    // form begins with.
    for (int value = supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED;
         value <= supportpb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK; ++value)
        m_operationKindBox->addItem(QString(), value);
    connect(m_operationKindBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_operationKind = supportpb::DiagnosticOperationKind(m_operationKindBox->itemData(index).toInt());
    });
    m_operationKindLabel->setBuddy(m_operationKindBox);
    operation->addWidget(m_operationKindLabel);
    operation->addWidget(m_operationKindBox);
    m_operationIdLabel = new QLabel(m_operationBox);
    m_operationId = new QLineEdit(m_operationBox);
    m_operationId->setObjectName(MCPDebugKeys::supportDiagnosticOperationId());
    m_operationId->setMaxLength(kOperationIdLimit);
    m_operationIdLabel->setBuddy(m_operationId);
    operation->addWidget(m_operationIdLabel);
    operation->addWidget(m_operationId);
    m_operationRetention = new QLabel(m_operationBox);
    m_operationRetention->setWordWrap(true);
    operation->addWidget(m_operationRetention);
    // An unchecked box emits no toggled signal at the start, so the matching hidden state is set
    // here.
    m_operationBox->hide();
    column->addWidget(m_operationBox);
}

// Switching off also resets the operation fields. submit() refuses an operation id without
// diagnostics, so an id left in the hidden box would block sending with nothing on screen to
// explain it.
void SupportPage::showDiagnostics(bool on)
{
    m_includeDiagnostics = on;
    if (!on) {
        m_operationId->clear();
        m_operationKindBox->setCurrentIndex(
            m_operationKindBox->findData(int(supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED)));
        // Set directly as well, so the reset does not hang on the combo box signal, which is not
        // emitted when the index stays the same.
        m_operationKind = supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED;
    }
    m_operationBox->setVisible(on);
}

void SupportPage::tabChanged(int index)
{
    m_views->setCurrentIndex(index);
    m_refresh->setVisible(isCaseTab(index));
    // The downloads view lives only while its tab is shown.
    if (index == downloadsTab && !m_downloads) {
        m_downloads = new CompletedDownloadsTab(m_container, m_repository, m_downloadsHost);
        m_downloadsHost->layout()->addWidget(m_downloads);
    } else if (index != downloadsTab && m_downloads) {
        // The member is cleared before the object is deleted, so it never points at a dead widget,
        // and the next visit to the tab builds a new one.
        delete std::exchange(m_downloads, nullptr);
    }
    // Moving from one case tab to the other loads again too, unless a load is already running.
    if (isCaseTab(index))
        fireAndForget(loadCases());
}

namespace {

using CaseLists = std::pair<QList<supportpb::SupportCase>, QList<supportpb::SupportCase>>;

// The cases the user reported and those sent to them, both asked for at once.
QCoro::Task<CaseLists> loadBothCaseLists(SupportRepository *repository)
{
    // QCoro tasks start running when they are created, so both requests are under way before the
    // first await. Awaiting each call directly would run them one after the other. If either await
    // throws, neither list is returned.
    auto mine = listAllSupportCases(repository, supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER);
    auto received = listAllSupportCases(repository, supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET);
    QList<supportpb::SupportCase> reporter = co_await std::move(mine);
    QList<supportpb::SupportCase> target = co_await std::move(received);
    co_return CaseLists(std::move(reporter), std::move(target));
}

} // namespace

// Loads both lists in a single run; a call made while one is running returns without queueing
// another. After a failure the lists loaded earlier stay in place, and only a run that is not
// silent records the error.
QCoro::Task<> SupportPage::loadCases(bool silent)
{
    if (m_loading)
        co_return;
    // The page may be destroyed during the await. The pointer then reads null, and no member may
    // be used before that has been checked.
    QPointer<SupportPage> self(this);
    ProviderContainer *container = &m_container;
    SupportRepository *repository = m_repository;
    setLoading(true);
    if (!silent)
        m_error.clear();
    // Redraws before waiting, so the views receive the loading state along with the rows already
    // held.
    rebuildCaseLists();
    // A failure comes back as a value, so the lines below still clear m_loading. If it left the
    // coroutine as an exception, the flag would stay set and every later load would return at the
    // first check.
    auto loading = awaitOutcome(loadBothCaseLists(repository), publicFailure);
    Outcome<CaseLists> loaded = co_await loading;
    if (!self)
        co_return;
    if (loaded) {
        m_mine = std::move(loaded->first);
        m_received = std::move(loaded->second);
        container->notifier(supportInboxProvider).updateFromCases(m_mine, m_received);
    } else if (!silent) {
        m_error = loaded.failure();
    }
    // The flag has to be cleared before the rebuild, which passes it on to both views.
    setLoading(false);
    rebuildCaseLists();
}

// Checks the form, sends it and, on success, empties it and shows the user's cases. Nothing is
// sent while an earlier submission is running or when the trimmed subject or content is empty.
QCoro::Task<> SupportPage::submit()
{
    const QString operationId = m_operationId->text().trimmed();
    if (m_submitting)
        co_return;
    const QString subject = m_subject->text().trimmed();
    const QString content = m_content->toPlainText().trimmed();
    if (subject.isEmpty() || content.isEmpty())
        co_return;
    // An operation id needs both the diagnostics box ticked and a kind chosen: an id with kind
    // "none" stops here. A kind without an id is let through.
    if (!operationId.isEmpty()
        && (!m_includeDiagnostics || m_operationKind == supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED))
        co_return;
    QPointer<SupportPage> self(this);
    ProviderContainer *container = &m_container;
    setSubmitting(true);
    AppFeedbackSubmission submission;
    submission.category = m_category;
    submission.subject = subject;
    submission.content = content;
    submission.contactEmail = m_email->text().trimmed();
    submission.includeDiagnostics = m_includeDiagnostics;
    submission.includeSearchQualityDiagnostics = m_includeSearchQuality;
    submission.operation = diagnosticOperationReference(m_operationKind, operationId);
    // Each attempt gets a new id, including one that resends the same text after a failure.
    submission.requestId = freshRequestId();
    auto call = awaitOutcome(m_repository->submitFeedback(std::move(submission)), publicFailure);
    const Outcome<supportpb::SupportCase> submitted = co_await call;
    if (!self)
        co_return;
    // On failure the fields keep their input, so the user can send again without retyping.
    if (!submitted) {
        container->notifier(appFeedbackProvider).error(submitted.failure());
    } else {
        m_subject->clear();
        m_content->clear();
        m_email->clear();
        m_operationId->clear();
        m_searchQuality->setChecked(false);
        m_diagnostics->setChecked(false);
        // setChecked(false) emits toggled only if the box was ticked; this call resets the
        // operation fields in either case.
        showDiagnostics(false);
        container->notifier(appFeedbackProvider).success(text("support.submit.success"));
        // If this changes the tab, tabChanged() starts a load and the loadCases() call below
        // returns at once while it runs. If the user had already moved to that tab, no signal
        // comes and the call below does the loading.
        setCurrentTab(mineTab);
        auto reload = loadCases();
        co_await std::move(reload);
        if (!self)
            co_return;
    }
    // Reached after success and failure alike, so the form becomes usable again either way.
    setSubmitting(false);
}

// The case is taken by value, because the lists and rows it came from can be replaced while the
// coroutine waits. It supplies only the id and role; the dialog shows the freshly fetched case.
QCoro::Task<> SupportPage::openCase(supportpb::SupportCase listed)
{
    QPointer<SupportPage> self(this);
    ProviderContainer *container = &m_container;
    SupportRepository *repository = m_repository;
    auto call = awaitOutcome(repository->getCase(QString::fromStdString(listed.case_id()), listed.delivery_role()),
                             publicFailure);
    const Outcome<supportpb::GetSupportCaseResponse> response = co_await call;
    if (!response) {
        if (self)
            container->notifier(appFeedbackProvider).error(response.failure());
        co_return;
    }
    if (!self || !response->success())
        co_return;
    // A copy is needed: the response lives in this coroutine's frame, which ends while the dialog
    // is still open.
    const supportpb::SupportCase fetched = response->support_case();
    showCaseDetail(container, this, *response, [self, container, repository, fetched] {
        // A case that was already acknowledged when fetched causes no request and no reload.
        if (fetched.acknowledged())
            return;
        // State is passed as parameters, not captures. Parameters are copied into the coroutine
        // frame, whereas captures live in the lambda object, which is gone after this statement
        // while the coroutine may still be waiting.
        fireAndForget([](QPointer<SupportPage> self, ProviderContainer *container, SupportRepository *repository,
                         supportpb::SupportCase fetched) -> QCoro::Task<> {
            // Sends the revision the user was shown, which can be newer than the one in the list
            // row.
            auto call = awaitOutcome(repository->acknowledge(QString::fromStdString(fetched.case_id()),
                                                             fetched.delivery_role(), fetched.revision()),
                                     publicFailure);
            const auto acknowledged = co_await call;
            if (!self)
                co_return;
            if (!acknowledged) {
                container->notifier(appFeedbackProvider).error(acknowledged.failure());
                co_return;
            }
            // The reload shows its own failure.
            auto reload = self->loadCases();
            co_await std::move(reload);
        }(self, container, repository, fetched));
    });
}

// Builds new rows without a parent on each call; rebuildCaseLists() hands them straight to the
// list views.
QList<QWidget *> SupportPage::caseRows(const QList<supportpb::SupportCase> &cases)
{
    QList<QWidget *> rows;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    for (const supportpb::SupportCase &item : cases) {
        auto *chevron = new QLabel;
        // The colour and pixel ratio are baked into the pixmap, so a theme change needs new rows.
        chevron->setPixmap(
            AppIcons::pixmap(QStringLiteral("chevron_right"), semantic.textTertiary, 20, devicePixelRatioF()));
        const QString subtitle = supportStatusLabel(&m_container, item.status()) + QStringLiteral(" · ")
                                 + QString::fromStdString(item.summary());
        auto *row = new SupportListRow(MCPDebugKeys::supportCase(QString::fromStdString(item.case_id())),
                                       item.acknowledged() ? QStringLiteral("mark_email_read")
                                                           : QStringLiteral("mark_email_unread"),
                                       QString::fromStdString(item.subject()), subtitle, chevron, true);
        // `item` is captured by copy, because m_mine or m_received may be replaced while the row
        // still exists.
        connect(row, &SupportListRow::tapped, this, [this, item] { fireAndForget(openCase(item)); });
        rows.append(row);
    }
    return rows;
}

// Both views receive the same loading flag and error, as a single load serves them both.
void SupportPage::rebuildCaseLists()
{
    m_mineList->present(m_loading, m_error, caseRows(m_mine));
    m_receivedList->present(m_loading, m_error, caseRows(m_received));
}

// Changes the flag and the button only; callers must run rebuildCaseLists() afterwards for the
// views to follow.
void SupportPage::setLoading(bool loading)
{
    m_loading = loading;
    m_refresh->setEnabled(!loading);
}

// The flag must be set before applyTheme(), which reads it to choose the submit button's icon.
void SupportPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_categoryBox->setEnabled(!submitting);
    m_searchQuality->setEnabled(!submitting);
    m_diagnostics->setEnabled(!submitting);
    m_operationKindBox->setEnabled(!submitting);
    m_submit->setEnabled(!submitting);
    applyTheme();
}

// Rewrites texts in place, so a language change keeps typed input and combo box selections. The
// rows are rebuilt at the end because their subtitles contain translated status labels.
void SupportPage::retranslate()
{
    m_bar->setTitle(text("support.title"));
    m_refresh->setToolTip(text("support.refresh"));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    // The order must match the tab indexes, as the texts are assigned by position.
    const char *tabs[] = {"support.tab.submit", "support.tab.mine", "support.tab.received", "support.tab.downloads"};
    for (int i = 0; i < 4; ++i)
        m_tabs->setTabText(i, text(tabs[i]));
    m_intro->setText(text("support.submit.description"));
    m_categoryLabel->setText(text("support.submit.category"));
    for (int i = 0; i < m_categoryBox->count(); ++i)
        m_categoryBox->setItemText(
            i, supportCategoryLabel(&m_container, supportpb::AppFeedbackCategory(m_categoryBox->itemData(i).toInt())));
    m_subjectLabel->setText(text("support.submit.subject"));
    m_contentLabel->setText(text("support.submit.content"));
    m_emailLabel->setText(text("support.submit.email"));
    m_searchQuality->setText(text("support.submit.search_quality_diagnostics"));
    m_searchQualityNotice->setText(text("support.submit.search_quality_diagnostics_notice"));
    m_diagnostics->setText(text("support.submit.diagnostics"));
    m_operationKindLabel->setText(text("support.submit.operation_kind"));
    for (int i = 0; i < m_operationKindBox->count(); ++i)
        m_operationKindBox->setItemText(
            i, supportDiagnosticOperationLabel(
                   &m_container, supportpb::DiagnosticOperationKind(m_operationKindBox->itemData(i).toInt())));
    m_operationIdLabel->setText(text("support.submit.operation_id"));
    m_operationRetention->setText(text("support.submit.operation_retention"));
    m_submit->setText(text("support.submit.action"));
    for (SupportListView *list : {m_mineList, m_receivedList})
        list->setTexts(text("support.retry"), text("support.list.empty"));
    rebuildCaseLists();
}

void SupportPage::keyPressEvent(QKeyEvent *event)
{
    // F5 is consumed on the case tabs only; elsewhere it goes to the base class like any other
    // key.
    if (event->key() == Qt::Key_F5 && isCaseTab(currentTab())) {
        fireAndForget(loadCases());
        return;
    }
    QWidget::keyPressEvent(event);
}

void SupportPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        // Restyling alone does not reach the rows, whose icons are already drawn in the old
        // colours, so they are rebuilt as well.
        applyTheme();
        rebuildCaseLists();
    }
}

// Sets only colours and icons, so it can be repeated freely. Icons are drawn for one colour and
// have to be made again on each theme change.
void SupportPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSurface, 22));
    m_intro->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textPrimary));
    for (QLabel *hint : {m_subjectCounter, m_searchQualityNotice, m_operationRetention})
        hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    const QColor onFilled = theme.colorScheme.onPrimary;
    m_submit->setIcon(m_submitting ? busyRingIcon(onFilled, 18) : AppIcons::icon(QStringLiteral("send"), onFilled, 18));
}
