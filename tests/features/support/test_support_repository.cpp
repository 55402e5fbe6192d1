/*
 * Checks the gRPC support repository against a scripted transport, and also the repository that
 * the provider hands out, the inbox counters and the helper that pages through cases. A test sets
 * the canned answers first, gives the shared transport to the repository and runs the returned
 * coroutine to its end with waitForTask. It then looks at the requests the transport stored, or at
 * the exception the call raised. Failures travel as exception pointers, so that both their type
 * and their public message can be examined.
 */
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "features/support/data/support_repository.h"
#include "features/support/presentation/providers/support_providers.h"

#include "features/support/support_test_support.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

#include <memory>

namespace {

// The facade answered by the test; every request is kept.
class FakeSupportTransport final : public SupportTransport
{
public:
    QCoro::Task<supportpb::ListSupportCasesResponse> listCases(supportpb::ListSupportCasesRequest request) override
    {
        // Stored before the throw below, so a call that fails is counted as well.
        listRequests.append(request);
        if (transportStatus)
            throw GrpcTransportError(*transportStatus, QStringLiteral("unreachable"));
        // The request is already in the list, so the script sees call numbers starting at 1.
        // Without a script the answer is a default message: no cases, an empty token and has_more
        // false, which describes a last page.
        const supportpb::ListSupportCasesResponse page = pages ? pages(int(listRequests.size()))
                                                               : supportpb::ListSupportCasesResponse();
        co_return page;
    }
    QCoro::Task<supportpb::GetSupportCaseResponse> getCase(supportpb::GetSupportCaseRequest request) override
    {
        // Just the latest request is kept here, and a second call overwrites it. Listing is the
        // one operation with a history.
        getRequest = request;
        const supportpb::GetSupportCaseResponse answer = fetched;
        co_return answer;
    }
    QCoro::Task<supportpb::AcknowledgeSupportCaseResponse> acknowledge(
        supportpb::AcknowledgeSupportCaseRequest request) override
    {
        ackRequest = request;
        const supportpb::AcknowledgeSupportCaseResponse answer = acknowledged;
        co_return answer;
    }
    QCoro::Task<supportpb::SubmitAppFeedbackResponse> submitFeedback(
        supportpb::SubmitAppFeedbackRequest request) override
    {
        feedbackRequest = request;
        const supportpb::SubmitAppFeedbackResponse answer = feedbackAnswer;
        co_return answer;
    }
    QCoro::Task<supportpb::SubmitFileReportResponse> submitFileReport(
        supportpb::SubmitFileReportRequest request) override
    {
        reportRequest = request;
        const supportpb::SubmitFileReportResponse answer = reportAnswer;
        co_return answer;
    }
    QCoro::Task<supportpb::SubmitFileReportResponse> submitLANFileReport(
        supportpb::SubmitLANFileReportRequest request) override
    {
        lanRequest = request;
        // Both kinds of file report share one canned answer, while their requests are stored
        // apart, so a test can set one case and still tell which call was made.
        const supportpb::SubmitFileReportResponse answer = reportAnswer;
        co_return answer;
    }

    // Looked at by listCases alone; the other operations answer normally even when it is set.
    std::optional<int> transportStatus;
    std::function<supportpb::ListSupportCasesResponse(int)> pages;
    supportpb::GetSupportCaseResponse fetched;
    // A default message has success false, so an acknowledgement counts as refused until a test
    // sets the flag.
    supportpb::AcknowledgeSupportCaseResponse acknowledged;
    supportpb::SubmitAppFeedbackResponse feedbackAnswer;
    supportpb::SubmitFileReportResponse reportAnswer;
    // Kept in call order, because the paging test needs both the number of calls and the token
    // sent with the second one.
    QList<supportpb::ListSupportCasesRequest> listRequests;
    supportpb::GetSupportCaseRequest getRequest;
    supportpb::AcknowledgeSupportCaseRequest ackRequest;
    supportpb::SubmitAppFeedbackRequest feedbackRequest;
    supportpb::SubmitFileReportRequest reportRequest;
    supportpb::SubmitLANFileReportRequest lanRequest;
};

// Just the delivery id varies. The peer id and signature are fixed, so a test can recognise them
// in the request and know that they came out of the receipt.
lanpb::LANDeliveryReceipt repositoryReceipt(const QString &deliveryId)
{
    lanpb::LANDeliveryReceipt item;
    item.mutable_payload()->set_delivery_id(deliveryId.toStdString());
    item.mutable_payload()->set_provider_peer_id("peer-9");
    item.set_signature("sig");
    return item;
}

// The token and the flag are set independently of each other, so a page can claim that more
// follows while its token is blank, a combination the paging rows need.
supportpb::ListSupportCasesResponse casesPage(const QStringList &ids, const QString &next, bool more)
{
    supportpb::ListSupportCasesResponse response;
    for (const QString &id : ids)
        *response.add_cases() = supportCase(id);
    response.set_next_page_token(next.toStdString());
    response.set_has_more(more);
    return response;
}

// Runs the task to its end and returns what it threw, or a null pointer when it succeeded. Callers
// that rethrow should check for null first, since std::rethrow_exception has undefined behaviour
// on a null pointer.
template <typename T>
std::exception_ptr repositoryFailureOf(QCoro::Task<T> task)
{
    try {
        // QCoro tasks can be moved but not copied, so the parameter is handed on by move.
        waitForTask(std::move(task));
    } catch (...) {
        // The returned pointer shares ownership of the exception, which therefore outlives this
        // handler.
        return std::current_exception();
    }
    return {};
}

} // namespace

// Lets the page list travel inside a QVariant, which is how Qt Test stores a column of test data.
// The macro has to stand outside any namespace and before the first addColumn or QFETCH that names
// the type.
Q_DECLARE_METATYPE(QList<supportpb::ListSupportCasesResponse>)

class TestSupportRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutResultFail_data();
    void answersWithoutResultFail();
    void businessErrorIsLogged();
    void transportErrorIsMapped();
    void requestsCarryTheArguments();
    void liteEveryOperationFails();
    void inboxCounts();
    void paging_data();
    void paging();
};

// Qt Test runs this slot first and then calls the test of the same name once for each row. The row
// value picks the operation to call.
void TestSupportRepository::answersWithoutResultFail_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("feedback") << "feedback";
    QTest::newRow("file report") << "report";
    QTest::newRow("LAN file report") << "lan";
    QTest::newRow("acknowledgement refused") << "ack";
}

void TestSupportRepository::answersWithoutResultFail()
{
    QFETCH(QString, operation);
    // The transport stays at its defaults: the calls themselves succeed, but the answers hold
    // neither a case nor a success flag nor an error code. The failure must therefore come from
    // the repository's own check of the answer.
    auto transport = std::make_shared<FakeSupportTransport>();
    GrpcSupportRepository repository(transport);
    std::exception_ptr failure;
    if (operation == QLatin1String("feedback"))
        failure = repositoryFailureOf(repository.submitFeedback({}));
    else if (operation == QLatin1String("report"))
        failure =
            repositoryFailureOf(repository.submitFileReport("t", "p", supportpb::FILE_REPORT_REASON_MALWARE, "d", "r"));
    else if (operation == QLatin1String("lan"))
        failure = repositoryFailureOf(
            repository.submitLANFileReport(repositoryReceipt("d1"), supportpb::FILE_REPORT_REASON_FRAUD, "d", "r"));
    else
        failure = repositoryFailureOf(repository.acknowledge("c1", supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET, 3));
    // Has to come before the rethrow, as a null pointer means that the operation was accepted.
    QVERIFY(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const CommonPublicFailure &error) {
        QCOMPARE(error.kind(), CommonPublicFailureKind::internal);
    } catch (...) {
        QFAIL("expected the internal common failure");
    }
    // Compares the ending alone, the code plus the full-width bracket, so the wording before it
    // may change without breaking the test.
    QVERIFY2(publicErrorMessage(failure).endsWith(QStringLiteral("QX-2000）")),
             qPrintable(publicErrorMessage(failure)));
}

void TestSupportRepository::businessErrorIsLogged()
{
    // Created ahead of the call, so that the lines logged during it can be found.
    LogCapture log;
    auto transport = std::make_shared<FakeSupportTransport>();
    // The answer holds an error and a case at once. A failure here shows that the error wins, even
    // though the case alone would have been a valid result.
    transport->feedbackAnswer.mutable_error()->set_code(tessaramundelion::client::common::ERROR_CODE_NOT_FOUND);
    *transport->feedbackAnswer.mutable_support_case() = supportCase("c1");
    GrpcSupportRepository repository(transport);
    const std::exception_ptr failure = repositoryFailureOf(repository.submitFeedback({}));
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(CommonPublicFailure, std::rethrow_exception(failure));
    // Polls while the event loop runs, so the line may arrive after the call has returned. Once it
    // is there, the next check needs no waiting.
    QTRY_VERIFY(log.contains(QStringLiteral("业务调用失败 [")));
    QVERIFY(log.contains(QStringLiteral("GrpcSupportRepository")));
}

void TestSupportRepository::transportErrorIsMapped()
{
    LogCapture log;
    auto transport = std::make_shared<FakeSupportTransport>();
    // Makes the fake's listCases throw, which is why this test lists cases and does not submit
    // anything.
    transport->transportStatus = 14;
    GrpcSupportRepository repository(transport);
    const std::exception_ptr failure =
        repositoryFailureOf(repository.listCases(supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER, {}));
    // The transport throws GrpcTransportError, yet the caller must see GrpcPublicFailure, so the
    // repository has to translate the type and not let the original through.
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure, std::rethrow_exception(failure));
    QTRY_VERIFY(log.contains(QStringLiteral("gRPC 调用失败 [")));
}

// Calls each operation with distinct values and compares them with what the transport received, so
// two swapped arguments of the same type would show up.
void TestSupportRepository::requestsCarryTheArguments()
{
    auto transport = std::make_shared<FakeSupportTransport>();
    *transport->feedbackAnswer.mutable_support_case() = supportCase("f1");
    *transport->reportAnswer.mutable_support_case() = supportCase("r1");
    // Submissions without a case and acknowledgements without success end in an exception, so
    // positive answers must be in place before the requests can be checked.
    transport->acknowledged.set_success(true);
    transport->fetched.set_success(true);
    transport->fetched.set_resolution("done");
    GrpcSupportRepository repository(transport);

    waitForTask(repository.listCases(supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET, QStringLiteral("t2")));
    // The caller passes just a role and a token; the page size of 100 is the repository's own
    // choice.
    QCOMPARE(transport->listRequests.first().page_size(), 100);
    QCOMPARE(transport->listRequests.first().page_token(), "t2");
    QCOMPARE(transport->listRequests.first().delivery_role(), supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET);
    QCOMPARE(transport->listRequests.first().kind_filters_size(), 0);

    QCOMPARE(waitForTask(repository.getCase("c9", supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET)).resolution(), "done");
    QCOMPARE(transport->getRequest.case_id(), "c9");
    waitForTask(repository.acknowledge("c9", supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET, 42));
    QCOMPARE(transport->ackRequest.revision(), 42);
    QCOMPARE(transport->ackRequest.delivery_role(), supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET);

    AppFeedbackSubmission submission;
    submission.category = supportpb::APP_FEEDBACK_CATEGORY_PERFORMANCE;
    submission.subject = "Slow";
    submission.content = "Search is slow";
    submission.contactEmail = "a@b.c";
    submission.includeDiagnostics = true;
    submission.includeSearchQualityDiagnostics = true;
    supportpb::DiagnosticOperationReference operation;
    operation.set_kind(supportpb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK);
    operation.set_operation_id("op-1");
    submission.operation = operation;
    submission.requestId = "req-1";
    QCOMPARE(waitForTask(repository.submitFeedback(submission)).case_id(), "f1");
    // Field names differ between the two sides: requestId arrives as submission_id, content as
    // description and contactEmail as contact. The reference points into the transport, so another
    // submitFeedback call would change what it shows.
    const supportpb::SubmitAppFeedbackRequest &sent = transport->feedbackRequest;
    QCOMPARE(sent.submission_id(), "req-1");
    QCOMPARE(sent.category(), supportpb::APP_FEEDBACK_CATEGORY_PERFORMANCE);
    QCOMPARE(sent.description(), "Search is slow");
    QCOMPARE(sent.contact(), "a@b.c");
    QVERIFY(sent.include_diagnostics());
    QVERIFY(sent.include_search_quality_diagnostics());
    QCOMPARE(sent.diagnostic_operation().operation_id(), "op-1");

    QCOMPARE(waitForTask(repository.submitLANFileReport(repositoryReceipt("d7"), supportpb::FILE_REPORT_REASON_PRIVACY,
                                                        "leak", "req-2"))
                 .case_id(),
             "r1");
    // Neither the delivery id nor the peer id was passed as an argument. The repository reads both
    // from the receipt's payload and also sends the receipt along, as the signature check shows.
    QCOMPARE(transport->lanRequest.delivery_id(), "d7");
    QCOMPARE(transport->lanRequest.provider_peer_id(), "peer-9");
    QCOMPARE(transport->lanRequest.request_id(), "req-2");
    QCOMPARE(transport->lanRequest.receipt().signature(), "sig");
    waitForTask(
        repository.submitFileReport("tr-1", "peer-2", supportpb::FILE_REPORT_REASON_COPYRIGHT, "copy", "req-3"));
    // The first argument travels as file_id, and the peer id is taken from the caller, whereas the
    // LAN variant takes it from the receipt.
    QCOMPARE(transport->reportRequest.file_id(), "tr-1");
    QCOMPARE(transport->reportRequest.provider_peer_id(), "peer-2");
    QCOMPARE(transport->reportRequest.request_id(), "req-3");
}

// Goes through the provider, with the harness's last argument false. The repository obtained this
// way must refuse all six operations with the same StateError, whatever the arguments are.
void TestSupportRepository::liteEveryOperationFails()
{
    SupportHarness harness({}, QStringLiteral("zh_CN"), false);
    SupportRepository *repository = harness.scope.read(supportRepositoryProvider);
    // The initializer runs all six calls to their end, in order, before the first failure is
    // examined.
    const QList<std::exception_ptr> failures{
        repositoryFailureOf(repository->listCases(supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER, {})),
        repositoryFailureOf(repository->getCase("c", supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER)),
        repositoryFailureOf(repository->acknowledge("c", supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER, 1)),
        repositoryFailureOf(repository->submitFeedback({})),
        repositoryFailureOf(repository->submitFileReport("t", "p", supportpb::FILE_REPORT_REASON_MALWARE, "d", "r")),
        repositoryFailureOf(
            repository->submitLANFileReport(repositoryReceipt("d"), supportpb::FILE_REPORT_REASON_MALWARE, "d", "r")),
    };
    for (const std::exception_ptr &failure : failures) {
        try {
            std::rethrow_exception(failure);
        } catch (const StateError &error) {
            QCOMPARE(error.message(), kNodeAgentUnavailableText);
        } catch (...) {
            QFAIL("expected the channel's state error");
        }
    }
    // The inbox still equals a default state, so the missing service shows up there as zero counts
    // and not as an error.
    QCOMPARE(harness.scope.read(supportInboxProvider), SupportInboxState());
}

void TestSupportRepository::inboxCounts()
{
    ProviderContainer container;
    SupportInboxNotifier &inbox = container.notifier(supportInboxProvider);
    // Empty lists are valid input and must give zeros.
    inbox.updateFromCases({}, {});
    QCOMPARE(container.read(supportInboxProvider), (SupportInboxState{0, 0}));
    // The first list has three cases, and the one built with true is left out, which leaves 2.
    // Both cases of the second list count, which gives the other 2.
    inbox.updateFromCases({supportCase("a"), supportCase("b", true), supportCase("c")},
                          {supportCase("d"), supportCase("e")});
    QCOMPARE(container.read(supportInboxProvider), (SupportInboxState{2, 2}));
}

void TestSupportRepository::paging_data()
{
    // A row gives either a fixed list of pages or the endless flag, which makes the test generate
    // pages instead. The last two columns are the expected numbers of requests and of collected
    // cases.
    QTest::addColumn<QList<supportpb::ListSupportCasesResponse>>("pages");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("cases");

    // clang-format off
    QTest::newRow("one page") << QList<supportpb::ListSupportCasesResponse>{casesPage({"a", "b"}, "", false)} << false << 1 << 2;
    QTest::newRow("two pages") << QList<supportpb::ListSupportCasesResponse>{casesPage({"a"}, "t1", true), casesPage({"b"}, "", false)}
                               << false << 2 << 2;
    // A token of blanks counts as empty. Paging stops after the first call with case a, although
    // has_more is true, and the page with b is never requested.
    QTest::newRow("more with an empty token")
        << QList<supportpb::ListSupportCasesResponse>{casesPage({"a"}, "  ", true), casesPage({"b"}, "", false)} << false << 1 << 1;
    // The tokens come back as t1, t2, t1. The third has been used before, so paging stops after 3
    // calls with a, b and c, and d is never requested. Comparing with just the previous token
    // would miss this loop.
    QTest::newRow("a repeated token") << QList<supportpb::ListSupportCasesResponse>{casesPage({"a"}, "t1", true),
                                                                         casesPage({"b"}, "t2", true),
                                                                         casesPage({"c"}, "t1", true),
                                                                         casesPage({"d"}, "", false)}
                                      << false << 3 << 3;
    // Each generated page has one case, a new token and has_more true, so nothing but the page
    // limit ends the loop. That makes both expected numbers equal to the limit.
    QTest::newRow("an agent without end") << QList<supportpb::ListSupportCasesResponse>{} << true << kMaxSupportCasePages
                                          << kMaxSupportCasePages;
    // clang-format on
}

void TestSupportRepository::paging()
{
    QFETCH(QList<supportpb::ListSupportCasesResponse>, pages);
    QFETCH(bool, endless);
    QFETCH(int, calls);
    QFETCH(int, cases);
    auto transport = std::make_shared<FakeSupportTransport>();
    // Captures copies, so the stored function does not depend on the lifetime of the fetched
    // variables.
    transport->pages = [pages, endless](int call) {
        if (endless)
            return casesPage({QStringLiteral("c%1").arg(call)},
                             call == 1 ? QStringLiteral("t1") : QStringLiteral("token-%1").arg(call), true);
        // Call numbers start at 1 and list indexes at 0. QList::value returns a default page when
        // the index is out of range, so one request too many ends the paging, and the call count
        // below reports it.
        return pages.value(call - 1);
    };
    GrpcSupportRepository repository(transport);
    const QList<supportpb::SupportCase> listed =
        waitForTask(listAllSupportCases(&repository, supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER));
    QCOMPARE(int(transport->listRequests.size()), calls);
    QCOMPARE(int(listed.size()), cases);
    // A row with a single call has no second request to index. In the others the first page hands
    // out t1, the generated pages included, so one comparison serves them all.
    if (calls > 1)
        QCOMPARE(transport->listRequests[1].page_token(), "t1");
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here as well.
APP_TEST(TestSupportRepository)
#include "test_support_repository.moc"
