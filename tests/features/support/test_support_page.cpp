/*
 * Drives the whole support page: its four tabs, the feedback form, the polling case lists and the
 * case detail dialog. SupportHarness stands in for the surroundings, with a scripted repository, a
 * clock moved by hand, a navigator and recorded notices and locations. Tests set the repository's
 * switches and replies, open the page, act on its widgets and then compare the recorded calls with
 * what is on screen. One load of the case lists makes two repository calls, and that number
 * underlies the call counts throughout.
 */
#include "core/debug/keys/support.h"
#include "features/support/ui/pages/support_page.h"
#include "features/support/ui/widgets/support_list_view.h"

#include "features/support/support_test_support.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

using namespace std::chrono_literals;

namespace {

// Writes the text as given, without trimming, so tests can pass blank or padded input and see what
// the page makes of it.
void fillSupportForm(SupportHarness &h, const QString &subject, const QString &content)
{
    h.find<QLineEdit>(MCPDebugKeys::text::supportFeedbackSubject)->setText(subject);
    h.find<QPlainTextEdit>(MCPDebugKeys::text::supportFeedbackContent)->setPlainText(content);
}

// Selects by the value stored with the item, so tests don't depend on the order of items. An
// unknown value gives index -1, which leaves the combo with no selection.
void selectComboData(QComboBox *box, int value)
{
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// Each slot builds its own harness, so no lists, clock time or notices carry over from one test or
// data row to the next.
class TestSupportPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Case detail dialogs can still be open when a check fails, so they are closed after each test
    // and each data row.
    void cleanup() { closeDialogs(); }
    void openingLoadsNothing();
    void liteCaseTabsShowTheGenericError();
    void pollsOnlyWhileACaseTabIsShown();
    void refreshShowsOnCaseTabsAndWaitsForTheLoad();
    void backPopsOrGoesToSettings();
    void incompleteFormsDoNothing_data();
    void incompleteFormsDoNothing();
    void diagnosticsOffClearsTheOperation();
    void liteSubmissionKeepsTheForm();
    void successfulSubmissionClearsTheForm();
    void loadFeedsTheInbox();
    void openedCaseIsAcknowledgedOnce_data();
    void openedCaseIsAcknowledgedOnce();
    void caseDetailShowsWhatTheCaseCarries();
};

// The page starts on the submit tab, which needs no case lists, so opening it must not cost a
// request.
void TestSupportPage::openingLoadsNothing()
{
    SupportHarness h;
    SupportPage *page = h.openPage();
    QCOMPARE(page->currentTab(), int(SupportPage::submitTab));
    // A load queued during opening would run here, which makes the zero below meaningful.
    QCoreApplication::processEvents();
    QCOMPARE(h.repository.listCalls(), 0);
    QVERIFY(!h.find<QToolButton>(MCPDebugKeys::text::supportRefresh)->isVisible());
    QCOMPARE(h.find<QTabBar>(MCPDebugKeys::text::supportTabs)->count(), 4);
}

// Both case tabs must show the same kind of error with a retry button, each in its own list
// widget.
void TestSupportPage::liteCaseTabsShowTheGenericError()
{
    SupportHarness h({}, QStringLiteral("zh_CN"), false);
    SupportPage *page = h.openPage();
    for (int tab : {int(SupportPage::mineTab), int(SupportPage::receivedTab)}) {
        page->setCurrentTab(tab);
        auto *list =
            h.find<SupportListView>(tab == SupportPage::mineTab ? "support_mine_list" : "support_received_list");
        QTRY_COMPARE(list->face(), SupportListView::Face::error);
        QVERIFY2(list->errorText().contains(QStringLiteral("QX-2000")), qPrintable(list->errorText()));
        // The button is looked up inside its own list, so the retry button of the other tab can't
        // satisfy the check.
        auto *retry = list->findChild<QPushButton *>(tab == SupportPage::mineTab ? "support_mine_retry"
                                                                                 : "support_received_retry");
        QCOMPARE(retry->text(), h.t("support.retry"));
        QVERIFY(retry->isVisible());
    }
    // Failed loads must not write counts to the inbox: it still equals a default-constructed
    // state.
    QCOMPARE(h.scope.read(supportInboxProvider), SupportInboxState());
}

// Polling belongs to the two case tabs. Time that passes on the submit or downloads tab must cause
// no list calls, before a case tab was shown as well as after.
void TestSupportPage::pollsOnlyWhileACaseTabIsShown()
{
    SupportHarness h;
    SupportPage *page = h.openPage();
    // The clock moves only when the test moves it, so 30 seconds pass at once and the counts can
    // be compared exactly.
    h.clock.advance(30s);
    QCOMPARE(h.repository.listCalls(), 0);

    page->setCurrentTab(SupportPage::mineTab);
    // Entering the tab loads right away, without waiting for a poll. That load has to finish here,
    // because a load started during another one is ignored.
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(h.repository.listCalls(), 2); // reporter and target
    const QString error = page->errorText();
    QVERIFY(!error.isEmpty());
    // 29 seconds cause no call, and the one second after them completes the 30 second interval and
    // adds one load, from 2 calls to 4.
    h.clock.advance(29s);
    QCOMPARE(h.repository.listCalls(), 2);
    h.clock.advance(1s);
    QCOMPARE(h.repository.listCalls(), 4);
    QTRY_VERIFY(!page->isLoading());
    // A silent poll neither clears nor sets the error text.
    QCOMPARE(page->errorText(), error);

    page->setCurrentTab(SupportPage::downloadsTab);
    // The count is taken after the tab switch, so whatever the switch itself might do isn't
    // mistaken for a poll.
    const int before = h.repository.listCalls();
    h.clock.advance(60s);
    QCOMPARE(h.repository.listCalls(), before);
    page->setCurrentTab(SupportPage::submitTab);
    h.clock.advance(60s);
    QCOMPARE(h.repository.listCalls(), before);
}

// The replies are held back, which keeps the page in its loading state long enough to inspect it.
void TestSupportPage::refreshShowsOnCaseTabsAndWaitsForTheLoad()
{
    SupportHarness h;
    h.repository.holdLists = true;
    SupportPage *page = h.openPage();
    auto *refresh = h.find<QToolButton>(MCPDebugKeys::text::supportRefresh);
    page->setCurrentTab(SupportPage::receivedTab);
    QVERIFY(refresh->isVisible());
    // Checked without waiting: switching the tab must set the loading state before control
    // returns.
    QVERIFY(page->isLoading());
    QVERIFY(!refresh->isEnabled());
    QCOMPARE(h.find<SupportListView>("support_received_list")->face(), SupportListView::Face::loading);
    // A second load while one runs returns at once.
    refresh->click();
    // F5 doesn't go through the disabled button, so the page itself must refuse a second load. The
    // count stays at the 2 calls of the first.
    QTest::keyClick(page, Qt::Key_F5);
    QCOMPARE(h.repository.listCalls(), 2);
    // A load has two outstanding replies, one for each list, and both are completed here so that
    // it can finish.
    h.repository.listReplies.complete(0, {});
    h.repository.listReplies.complete(1, {});
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(refresh->isEnabled());
    // Empty replies are a success, so the list goes from loading to its empty face.
    QCOMPARE(h.find<SupportListView>("support_received_list")->face(), SupportListView::Face::empty);
    page->setCurrentTab(SupportPage::downloadsTab);
    QVERIFY(!refresh->isVisible());
    page->setCurrentTab(SupportPage::submitTab);
    QVERIFY(!refresh->isVisible());
}

// Back depends on the navigator's depth: with a page underneath it pops, and with none it goes to
// the settings location.
void TestSupportPage::backPopsOrGoesToSettings()
{
    SupportHarness h;
    h.openPage();
    h.find<QToolButton>(MCPDebugKeys::text::supportBack)->click();
    QCOMPARE(h.locations, QStringList{QStringLiteral("/settings")});

    // Puts a second page on top of the first. From here the search has to start at the top page,
    // because both pages have a back button of the same name.
    h.navigator->push(new SupportPage(h.scope));
    QCOMPARE(h.navigator->depth(), 2);
    qobject_cast<SupportPage *>(h.navigator->top())->findChild<QToolButton *>(MCPDebugKeys::supportBack())->click();
    QTRY_COMPARE(h.navigator->depth(), 1);
    // Still the single location from the first click, so popping a page doesn't also navigate to
    // the settings.
    QCOMPARE(h.locations.size(), 1);
}

// Each row breaks one rule and keeps the rest valid, so a submission that slips through points to
// the rule that failed.
void TestSupportPage::incompleteFormsDoNothing_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("operationId");
    QTest::addColumn<bool>("diagnostics");
    QTest::addColumn<int>("kind");

    // clang-format off
    QTest::newRow("blank subject") << "   " << "content" << "" << false << 0;
    // A line break counts as blank too, which matters for the multi-line content field.
    QTest::newRow("blank content") << "subject" << " \n " << "" << false << 0;
    // An operation id is useless without its kind. Kind 0 is the unspecified entry, so the form is
    // held back although subject and content are filled in.
    QTest::newRow("operation without a kind") << "subject" << "content" << "op-1" << true << 0;
    // clang-format on
}

void TestSupportPage::incompleteFormsDoNothing()
{
    QFETCH(QString, subject);
    QFETCH(QString, content);
    QFETCH(QString, operationId);
    QFETCH(bool, diagnostics);
    QFETCH(int, kind);
    SupportHarness h;
    h.openPage();
    fillSupportForm(h, subject, content);
    // Set before the kind and the id, because switching diagnostics off clears both.
    h.find<QCheckBox>(MCPDebugKeys::text::supportFeedbackDiagnostics)->setChecked(diagnostics);
    selectComboData(h.find<QComboBox>(MCPDebugKeys::text::supportDiagnosticOperationKind), kind);
    h.find<QLineEdit>(MCPDebugKeys::text::supportDiagnosticOperationId)->setText(operationId);
    h.find<QPushButton>(MCPDebugKeys::text::supportFeedbackSubmit)->click();
    QCoreApplication::processEvents();
    QVERIFY(h.repository.calls.isEmpty());
    // An incomplete form is ignored without a notice, so neither an error nor a success may be
    // recorded.
    QVERIFY(h.feedback.empty());
}

// Hiding the operation fields must also empty them, or a forgotten id would leave with a report
// whose diagnostics are off.
void TestSupportPage::diagnosticsOffClearsTheOperation()
{
    SupportHarness h;
    h.repository.failSubmissions = false;
    h.openPage();
    auto *diagnostics = h.find<QCheckBox>(MCPDebugKeys::text::supportFeedbackDiagnostics);
    auto *kind = h.find<QComboBox>(MCPDebugKeys::text::supportDiagnosticOperationKind);
    auto *operation = h.find<QLineEdit>(MCPDebugKeys::text::supportDiagnosticOperationId);
    // Diagnostics start switched off, so the operation fields start hidden.
    QVERIFY(!kind->isVisible());
    diagnostics->setChecked(true);
    QVERIFY(kind->isVisible());
    selectComboData(kind, supportpb::DIAGNOSTIC_OPERATION_KIND_KNOWLEDGE_IMPORT);
    operation->setText("op-7");
    diagnostics->setChecked(false);
    QVERIFY(!kind->isVisible());
    QCOMPARE(operation->text(), QString());
    // The kind returns to the unspecified entry, so switching diagnostics on again would start
    // from a clean choice.
    QCOMPARE(kind->currentData().toInt(), int(supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED));
    fillSupportForm(h, "subject", "content");
    h.find<QPushButton>(MCPDebugKeys::text::supportFeedbackSubmit)->click();
    // The repository stores the submission when the request reaches it, so the optional must be
    // filled before it is dereferenced below.
    QTRY_VERIFY(h.repository.feedback.has_value());
    QVERIFY(!h.repository.feedback->includeDiagnostics);
    // The operation is left out altogether, not sent as an empty message.
    QVERIFY(!h.repository.feedback->operation.has_value());
}

// After a failure the user must be able to try again without retyping: the fields, the tab and the
// submit button all stay usable.
void TestSupportPage::liteSubmissionKeepsTheForm()
{
    SupportHarness h({}, QStringLiteral("zh_CN"), false);
    SupportPage *page = h.openPage();
    fillSupportForm(h, "  Crash  ", "It crashed");
    h.find<QPushButton>(MCPDebugKeys::text::supportFeedbackSubmit)->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::error).has_value());
    QVERIFY(h.last(AppFeedbackSeverity::error)->message.contains(QStringLiteral("QX-2000")));
    // The notice can come before the submission has fully ended, so this wait is needed before the
    // button's state is checked.
    QTRY_VERIFY(!page->isSubmitting());
    // The padding is still there, so trimming works on the values sent and leaves the field itself
    // alone.
    QCOMPARE(h.find<QLineEdit>(MCPDebugKeys::text::supportFeedbackSubject)->text(), QStringLiteral("  Crash  "));
    QCOMPARE(h.find<QPlainTextEdit>(MCPDebugKeys::text::supportFeedbackContent)->toPlainText(),
             QStringLiteral("It crashed"));
    QCOMPARE(page->currentTab(), int(SupportPage::submitTab));
    QVERIFY(h.find<QPushButton>(MCPDebugKeys::text::supportFeedbackSubmit)->isEnabled());
}

// Fills in every field, with padding around the texts, then checks what was sent, what was cleared
// and where the page went.
void TestSupportPage::successfulSubmissionClearsTheForm()
{
    SupportHarness h;
    h.repository.failSubmissions = false;
    SupportPage *page = h.openPage();
    auto *category = h.find<QComboBox>(MCPDebugKeys::text::supportFeedbackCategory);
    QCOMPARE(category->currentData().toInt(), int(supportpb::APP_FEEDBACK_CATEGORY_BUG));
    selectComboData(category, supportpb::APP_FEEDBACK_CATEGORY_PERFORMANCE);
    fillSupportForm(h, "  Slow search ", " It takes long ");
    h.find<QLineEdit>(MCPDebugKeys::text::supportFeedbackEmail)->setText(" me@example.org ");
    h.find<QCheckBox>(MCPDebugKeys::text::supportSearchQualityDiagnostics)->setChecked(true);
    h.find<QCheckBox>(MCPDebugKeys::text::supportFeedbackDiagnostics)->setChecked(true);
    selectComboData(h.find<QComboBox>(MCPDebugKeys::text::supportDiagnosticOperationKind),
                    supportpb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK);
    h.find<QLineEdit>(MCPDebugKeys::text::supportDiagnosticOperationId)->setText(" op-3 ");
    h.find<QPushButton>(MCPDebugKeys::text::supportFeedbackSubmit)->click();
    // Success moves the page to the user's own cases. It also means that the repository has
    // received the submission, so the optional read next holds a value.
    QTRY_COMPARE(page->currentTab(), int(SupportPage::mineTab));

    const AppFeedbackSubmission &sent = *h.repository.feedback;
    QCOMPARE(sent.category, supportpb::APP_FEEDBACK_CATEGORY_PERFORMANCE);
    // Subject, content, email and operation id all arrive trimmed: "  Slow search " is sent as
    // "Slow search".
    QCOMPARE(sent.subject, QStringLiteral("Slow search"));
    QCOMPARE(sent.content, QStringLiteral("It takes long"));
    QCOMPARE(sent.contactEmail, QStringLiteral("me@example.org"));
    QVERIFY(sent.includeDiagnostics);
    QVERIFY(sent.includeSearchQualityDiagnostics);
    QCOMPARE(sent.operation->kind(), supportpb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK);
    QCOMPARE(sent.operation->operation_id(), "op-3");
    // The request id must parse as a random, version 4 UUID; a string that doesn't parse would
    // give a null UUID and fail here.
    QCOMPARE(QUuid::fromString(sent.requestId).version(), QUuid::Random);

    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, h.t("support.submit.success"));
    QCOMPARE(h.find<QLineEdit>(MCPDebugKeys::text::supportFeedbackSubject)->text(), QString());
    QCOMPARE(h.find<QPlainTextEdit>(MCPDebugKeys::text::supportFeedbackContent)->toPlainText(), QString());
    QCOMPARE(h.find<QLineEdit>(MCPDebugKeys::text::supportFeedbackEmail)->text(), QString());
    QCOMPARE(h.find<QLineEdit>(MCPDebugKeys::text::supportDiagnosticOperationId)->text(), QString());
    QVERIFY(!h.find<QCheckBox>(MCPDebugKeys::text::supportSearchQualityDiagnostics)->isChecked());
    QVERIFY(!h.find<QCheckBox>(MCPDebugKeys::text::supportFeedbackDiagnostics)->isChecked());
    // The category is the one choice that survives: it stays on performance and doesn't go back to
    // the initial bug entry.
    QCOMPARE(category->currentData().toInt(), int(supportpb::APP_FEEDBACK_CATEGORY_PERFORMANCE));
    QTRY_VERIFY(!page->isSubmitting());
    // Moving to the case tab starts a load of its own, which accounts for at least two list calls.
    QVERIFY(h.repository.listCalls() >= 2);
}

// A load counts the unacknowledged cases of each list and publishes both numbers. Of m1, m2 and m3
// only m2 is acknowledged, which leaves 2, and r1 and r2 add 2 for the received side.
void TestSupportPage::loadFeedsTheInbox()
{
    SupportHarness h;
    h.repository.failLists = false;
    h.repository.mine = {supportCase("m1"), supportCase("m2", true), supportCase("m3")};
    h.repository.received = {supportCase("r1"), supportCase("r2")};
    SupportPage *page = h.openPage();
    page->setCurrentTab(SupportPage::mineTab);
    // Only the "mine" tab was opened, yet the received count is filled in as well, since each load
    // fetches both lists.
    QTRY_COMPARE(h.scope.read(supportInboxProvider), (SupportInboxState{2, 2}));
    auto *list = h.find<SupportListView>("support_mine_list");
    QCOMPARE(list->face(), SupportListView::Face::rows);
    auto *row = list->findChild<SupportListRow *>(MCPDebugKeys::supportCaseM2());
    QVERIFY(row);
    QCOMPARE(row->title(), QStringLiteral("Case m2"));
    QCOMPARE(row->subtitle(), h.t("support.status.submitted") + QStringLiteral(" · summary of m2"));
    // The icon follows the acknowledgement: m2 shows the read envelope, m1 the unread one.
    QCOMPARE(row->iconName(), QStringLiteral("mark_email_read"));
    QCOMPARE(list->findChild<SupportListRow *>(MCPDebugKeys::supportCaseM1())->iconName(),
             QStringLiteral("mark_email_unread"));

    // A failed load afterwards keeps the lists and the counts.
    h.repository.failLists = true;
    QTest::keyClick(page, Qt::Key_F5);
    QTRY_VERIFY(!page->isLoading());
    // All three cases remain, the acknowledged one included, so the list is longer than the inbox
    // count.
    QCOMPARE(page->mineCases().size(), 3);
    QCOMPARE(list->face(), SupportListView::Face::rows);
    QCOMPARE(h.scope.read(supportInboxProvider), (SupportInboxState{2, 2}));
}

// The flag goes into the fetched case only. The listed case is unacknowledged in both rows, so the
// outcome shows that the fetched copy decides.
void TestSupportPage::openedCaseIsAcknowledgedOnce_data()
{
    QTest::addColumn<bool>("acknowledged");
    QTest::newRow("unacknowledged") << false;
    QTest::newRow("already acknowledged") << true;
}

// Opening a case fetches it and shows the dialog. The acknowledgement follows when the dialog
// closes, and only if the fetched case still needs one.
void TestSupportPage::openedCaseIsAcknowledgedOnce()
{
    QFETCH(bool, acknowledged);
    SupportHarness h;
    h.repository.failLists = false;
    h.repository.mine = {supportCase("m1")};
    h.repository.fetched.set_success(true);
    *h.repository.fetched.mutable_support_case() = supportCase("m1", acknowledged);
    // An unusual value that the listed case isn't given here, so finding 41 in the recorded call
    // shows that the revision came from the fetched copy.
    h.repository.fetched.mutable_support_case()->set_revision(41);
    SupportPage *page = h.openPage();
    page->setCurrentTab(SupportPage::mineTab);
    QTRY_VERIFY(!page->isLoading());
    // Taken once the first load is over, so later loads can be counted from it.
    const int loads = h.repository.listCalls();
    auto *row = h.find<SupportListRow>(MCPDebugKeys::text::supportCaseM1);
    QTest::mouseClick(row, Qt::LeftButton);
    QTRY_VERIFY(openDialog(MCPDebugKeys::supportCaseDetail()));
    // Nothing may be acknowledged while the dialog is still open.
    QVERIFY(!h.repository.calls.join(',').contains(QStringLiteral("ack:")));
    openDialog()->findChild<QPushButton *>(MCPDebugKeys::supportCaseDetailClose())->click();
    if (acknowledged) {
        QCoreApplication::processEvents();
        QVERIFY(!h.repository.calls.join(',').contains(QStringLiteral("ack:")));
        // Without an acknowledgement nothing has changed on the server side, so the lists aren't
        // loaded again.
        QCOMPARE(h.repository.listCalls(), loads);
        return;
    }
    QTRY_VERIFY(h.repository.calls.contains(QStringLiteral("ack:m1:1:41")));
    // One more load of two calls follows the acknowledgement, so that the list and the counts
    // catch up with it.
    QTRY_COMPARE(h.repository.listCalls(), loads + 2);
}

// The dialog is built from the fetched reply, not from the listed case, which here has neither a
// target nor an operation.
void TestSupportPage::caseDetailShowsWhatTheCaseCarries()
{
    SupportHarness h;
    h.repository.failLists = false;
    h.repository.received = {supportCase("r1")};
    h.repository.fetched.set_success(true);
    h.repository.fetched.set_message("We are on it");
    // Only spaces, so the detail must treat it as missing and leave out its heading as well.
    h.repository.fetched.set_resolution("  ");
    supportpb::SupportCase fetched = supportCase("r1", true, supportpb::SUPPORT_CASE_STATUS_INVESTIGATING);
    fetched.set_kind(supportpb::SUPPORT_CASE_KIND_FILE_REPORT);
    // A blank user has to appear as a dash, while the node beside it shows its value.
    fetched.mutable_file_report_target()->set_target_user("  ");
    fetched.mutable_file_report_target()->set_target_node("node-5");
    fetched.mutable_diagnostic_operation()->set_kind(supportpb::DIAGNOSTIC_OPERATION_KIND_KNOWLEDGE_IMPORT);
    fetched.mutable_diagnostic_operation()->set_operation_id("op-9");
    fetched.set_has_search_quality_diagnostic(true);
    *h.repository.fetched.mutable_support_case() = fetched;
    SupportPage *page = h.openPage();
    page->setCurrentTab(SupportPage::receivedTab);
    QTRY_VERIFY(h.find<SupportListRow>("support_case_r1"));
    QTest::mouseClick(h.find<SupportListRow>("support_case_r1"), Qt::LeftButton);
    QTRY_VERIFY(openDialog(MCPDebugKeys::supportCaseDetail()));
    // Gathers the text of every label in the dialog, so the checks depend on the wording and not
    // on the layout.
    QStringList texts;
    for (const QLabel *label : openDialog()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(h.t("support.status.investigating")));
    QVERIFY(texts.contains(QStringLiteral("We are on it")));
    QVERIFY(texts.contains(h.t("support.detail.target_user") + QStringLiteral(": —")));
    QVERIFY(texts.contains(h.t("support.detail.target_node") + QStringLiteral(": node-5")));
    // The operation kind appears as its translated name, not as the enum's number.
    QVERIFY(texts.contains(h.t("support.submit.operation_kind") + QStringLiteral(": ")
                           + h.t("support.submit.operation_kb_import")));
    QVERIFY(texts.contains(h.t("support.detail.search_quality_diagnostic")));
    // A blank resolution shows no heading.
    QVERIFY(!texts.contains(h.t("support.detail.resolution")));

    // A failed fetch shows nothing.
    closeDialogs();
    // The case is still set in the reply, so the success flag alone must keep the dialog from
    // opening.
    h.repository.fetched.set_success(false);
    QTest::mouseClick(h.find<SupportListRow>("support_case_r1"), Qt::LeftButton);
    // Gives the fetch a chance to finish, so the check below doesn't pass merely because it ran
    // too early.
    QCoreApplication::processEvents();
    QVERIFY(!openDialog(MCPDebugKeys::supportCaseDetail()));
}

APP_TEST(TestSupportPage)
#include "test_support_page.moc"
