/*
 * Walks through the support page once per language and theme and saves a picture of each state.
 * The first harness has no working case service and shows the form, the error face and the
 * downloads tab. The second gets prepared cases and leads from the list to a case's detail and on
 * to the file report dialog. Content arrives asynchronously, so the steps wait for a visible state
 * before a picture is taken.
 */
#include "core/debug/keys/support.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/support/ui/pages/support_page.h"
#include "features/support/ui/widgets/completed_downloads_tab.h"
#include "features/support/ui/widgets/file_report_dialog.h"
#include "features/support/ui/widgets/support_list_view.h"

#include "features/support/support_test_support.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>

namespace {

// The parts tests reach, found among the view's children.
CompletedDownloadsTab *downloadsView(const QWidget *view)
{
    // Searches the whole widget tree below the view and gives null while no such tab exists, so
    // callers check the pointer before using it.
    return view->findChild<CompletedDownloadsTab *>();
}

} // namespace

class TestSupportScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each data row, also when a check has ended the row early. Open
    // dialogs and the dark look therefore do not carry over into the next row.
    void cleanup()
    {
        closeDialogs();
        Screens::applyLook(false);
    }
    void pages_data() { Screens::addLanguageAndThemeRows(); }
    void pages();
};

void TestSupportScreens::pages()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // Gives names such as en_US and en_US_dark, so the light and dark pictures of a language do
    // not overwrite each other.
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());

    // This edition: the form, and the case tab's error.
    SupportHarness lite({}, language, false);
    SupportPage *page = lite.openPage();
    lite.find<QCheckBox>(MCPDebugKeys::text::supportFeedbackDiagnostics)->setChecked(true);
    // Runs the event loop briefly, so that pending layout and paint work is done before the
    // picture.
    QTest::qWait(30);
    QVERIFY(Screens::shoot(&lite.window, QStringLiteral("support_submit_%1.png").arg(suffix)));
    page->setCurrentTab(SupportPage::mineTab);
    QTRY_COMPARE(lite.find<SupportListView>("support_mine_list")->face(), SupportListView::Face::error);
    QVERIFY(Screens::shoot(&lite.window, QStringLiteral("support_mine_lite_%1.png").arg(suffix)));
    page->setCurrentTab(SupportPage::downloadsTab);
    QTRY_VERIFY(downloadsView(page) && !downloadsView(page)->isLoading());
    QVERIFY(Screens::shoot(&lite.window, QStringLiteral("support_downloads_lite_%1.png").arg(suffix)));

    // With cases, their detail and a file report.
    SupportHarness h({}, language);
    h.repository.failLists = false;
    h.repository.mine = {
        supportCase(QStringLiteral("a1")),
        supportCase(QStringLiteral("a2"), true, tessaramundelion::facade::support::SUPPORT_CASE_STATUS_CLOSED)};
    // A run of 300 letters without a space cannot be wrapped at a word, so the picture shows how a
    // row copes with an overlong summary.
    h.repository.mine[0].set_summary(std::string(300, 'x'));
    h.repository.fetched.set_success(true);
    h.repository.fetched.set_message("Thanks, we are looking into it.");
    h.repository.fetched.set_resolution("Fixed in the next release.");
    *h.repository.fetched.mutable_support_case() = h.repository.mine[1];
    // The fetched case was copied from a2, the row clicked below. The operation id is added to
    // that copy, so the list entry stays without one.
    h.repository.fetched.mutable_support_case()->mutable_diagnostic_operation()->set_operation_id("op-1");
    page = h.openPage();
    page->setCurrentTab(SupportPage::mineTab);
    QTRY_VERIFY(h.find<SupportListRow>("support_case_a2"));
    QTest::qWait(30);
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("support_mine_cases_%1.png").arg(suffix)));
    QTest::mouseClick(h.find<SupportListRow>("support_case_a2"), Qt::LeftButton);
    // The dialog may appear some time after the click, hence the polling.
    QTRY_VERIFY(openDialog(MCPDebugKeys::supportCaseDetail()));
    QVERIFY(Screens::shoot(openDialog(), QStringLiteral("support_case_detail_%1.png").arg(suffix)));
    closeDialogs();
    // Opened directly with the harness's repository, not by way of a downloads row.
    ResponsiveDialog *report = showFileReportDialog(h.scope, &h.window, {QStringLiteral("peer-alpha-0123456789")},
                                                    QStringLiteral("t1"), {}, &h.repository);
    report->findChild<QPlainTextEdit *>(MCPDebugKeys::fileReportDetails())->setPlainText(QStringLiteral("…"));
    QTest::qWait(30);
    QVERIFY(Screens::shoot(report, QStringLiteral("support_file_report_%1.png").arg(suffix)));
    // A theme change while rows are shown rebuilds them without deleting
    // any widget during Qt's walk over all widgets.
    closeDialogs();
    page->setCurrentTab(SupportPage::downloadsTab);
    Screens::applyLook(!dark);
    page->setCurrentTab(SupportPage::mineTab);
    Screens::applyLook(dark);
    // After two changes of look the row must still be found under its name.
    QVERIFY(h.find<SupportListRow>("support_case_a2"));
}

APP_TEST(TestSupportScreens)
#include "test_support_screens.moc"
