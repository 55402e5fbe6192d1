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

using namespace tessaramundelion::facade::support;

namespace {

// The facade answered by the test; every request is kept.
class FakeSupportTransport final : public SupportTransport
{
public:
    QCoro::Task<ListSupportCasesResponse> listCases(ListSupportCasesRequest request) override
    {
        listRequests.append(request);
        if (transportStatus)
            throw GrpcTransportError(*transportStatus, QStringLiteral("unreachable"));
        const ListSupportCasesResponse page = pages ? pages(int(listRequests.size())) : ListSupportCasesResponse();
        co_return page;
    }
    QCoro::Task<GetSupportCaseResponse> getCase(GetSupportCaseRequest request) override
    {
        getRequest = request;
        const GetSupportCaseResponse answer = fetched;
        co_return answer;
    }
    QCoro::Task<AcknowledgeSupportCaseResponse> acknowledge(AcknowledgeSupportCaseRequest request) override
    {
        ackRequest = request;
        const AcknowledgeSupportCaseResponse answer = acknowledged;
        co_return answer;
    }
    QCoro::Task<SubmitAppFeedbackResponse> submitFeedback(SubmitAppFeedbackRequest request) override
    {
        feedbackRequest = request;
        const SubmitAppFeedbackResponse answer = feedbackAnswer;
        co_return answer;
    }
    QCoro::Task<SubmitFileReportResponse> submitFileReport(SubmitFileReportRequest request) override
    {
        reportRequest = request;
        const SubmitFileReportResponse answer = reportAnswer;
        co_return answer;
    }
    QCoro::Task<SubmitFileReportResponse> submitLANFileReport(SubmitLANFileReportRequest request) override
    {
        lanRequest = request;
        const SubmitFileReportResponse answer = reportAnswer;
        co_return answer;
    }

    std::optional<int> transportStatus;
    std::function<ListSupportCasesResponse(int)> pages;
    GetSupportCaseResponse fetched;
    AcknowledgeSupportCaseResponse acknowledged;
    SubmitAppFeedbackResponse feedbackAnswer;
    SubmitFileReportResponse reportAnswer;
    QList<ListSupportCasesRequest> listRequests;
    GetSupportCaseRequest getRequest;
    AcknowledgeSupportCaseRequest ackRequest;
    SubmitAppFeedbackRequest feedbackRequest;
    SubmitFileReportRequest reportRequest;
    SubmitLANFileReportRequest lanRequest;
};

lanpb::LANDeliveryReceipt receipt(const QString &deliveryId)
{
    lanpb::LANDeliveryReceipt item;
    item.mutable_payload()->set_delivery_id(deliveryId.toStdString());
    item.mutable_payload()->set_provider_peer_id("peer-9");
    item.set_signature("sig");
    return item;
}

ListSupportCasesResponse page(const QStringList &ids, const QString &next, bool more)
{
    ListSupportCasesResponse response;
    for (const QString &id : ids)
        *response.add_cases() = supportCase(id);
    response.set_next_page_token(next.toStdString());
    response.set_has_more(more);
    return response;
}

template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(QList<ListSupportCasesResponse>)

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
    auto transport = std::make_shared<FakeSupportTransport>();
    GrpcSupportRepository repository(transport);
    std::exception_ptr failure;
    if (operation == QLatin1String("feedback"))
        failure = failureOf(repository.submitFeedback({}));
    else if (operation == QLatin1String("report"))
        failure = failureOf(repository.submitFileReport("t", "p", FILE_REPORT_REASON_MALWARE, "d", "r"));
    else if (operation == QLatin1String("lan"))
        failure = failureOf(repository.submitLANFileReport(receipt("d1"), FILE_REPORT_REASON_FRAUD, "d", "r"));
    else
        failure = failureOf(repository.acknowledge("c1", SUPPORT_CASE_DELIVERY_ROLE_TARGET, 3));
    QVERIFY(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const CommonPublicFailure &error) {
        QCOMPARE(error.kind(), CommonPublicFailureKind::internal);
    } catch (...) {
        QFAIL("expected the internal common failure");
    }
    QVERIFY2(publicErrorMessage(failure).endsWith(QStringLiteral("QX-2000）")), qPrintable(publicErrorMessage(failure)));
}

void TestSupportRepository::businessErrorIsLogged()
{
    LogCapture log;
    auto transport = std::make_shared<FakeSupportTransport>();
    transport->feedbackAnswer.mutable_error()->set_code(tessaramundelion::client::common::ERROR_CODE_NOT_FOUND);
    *transport->feedbackAnswer.mutable_support_case() = supportCase("c1");
    GrpcSupportRepository repository(transport);
    const std::exception_ptr failure = failureOf(repository.submitFeedback({}));
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(CommonPublicFailure, std::rethrow_exception(failure));
    QTRY_VERIFY(log.contains(QStringLiteral("业务调用失败 [")));
    QVERIFY(log.contains(QStringLiteral("GrpcSupportRepository")));
}

void TestSupportRepository::transportErrorIsMapped()
{
    LogCapture log;
    auto transport = std::make_shared<FakeSupportTransport>();
    transport->transportStatus = 14;
    GrpcSupportRepository repository(transport);
    const std::exception_ptr failure = failureOf(repository.listCases(SUPPORT_CASE_DELIVERY_ROLE_REPORTER, {}));
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure, std::rethrow_exception(failure));
    QTRY_VERIFY(log.contains(QStringLiteral("gRPC 调用失败 [")));
}

void TestSupportRepository::requestsCarryTheArguments()
{
    auto transport = std::make_shared<FakeSupportTransport>();
    *transport->feedbackAnswer.mutable_support_case() = supportCase("f1");
    *transport->reportAnswer.mutable_support_case() = supportCase("r1");
    transport->acknowledged.set_success(true);
    transport->fetched.set_success(true);
    transport->fetched.set_resolution("done");
    GrpcSupportRepository repository(transport);

    waitForTask(repository.listCases(SUPPORT_CASE_DELIVERY_ROLE_TARGET, QStringLiteral("t2")));
    QCOMPARE(transport->listRequests.first().page_size(), 100);
    QCOMPARE(transport->listRequests.first().page_token(), "t2");
    QCOMPARE(transport->listRequests.first().delivery_role(), SUPPORT_CASE_DELIVERY_ROLE_TARGET);
    QCOMPARE(transport->listRequests.first().kind_filters_size(), 0);

    QCOMPARE(waitForTask(repository.getCase("c9", SUPPORT_CASE_DELIVERY_ROLE_TARGET)).resolution(), "done");
    QCOMPARE(transport->getRequest.case_id(), "c9");
    waitForTask(repository.acknowledge("c9", SUPPORT_CASE_DELIVERY_ROLE_TARGET, 42));
    QCOMPARE(transport->ackRequest.revision(), 42);
    QCOMPARE(transport->ackRequest.delivery_role(), SUPPORT_CASE_DELIVERY_ROLE_TARGET);

    AppFeedbackSubmission submission;
    submission.category = APP_FEEDBACK_CATEGORY_PERFORMANCE;
    submission.subject = "Slow";
    submission.content = "Search is slow";
    submission.contactEmail = "a@b.c";
    submission.includeDiagnostics = true;
    submission.includeSearchQualityDiagnostics = true;
    DiagnosticOperationReference operation;
    operation.set_kind(DIAGNOSTIC_OPERATION_KIND_MODEL_TASK);
    operation.set_operation_id("op-1");
    submission.operation = operation;
    submission.requestId = "req-1";
    QCOMPARE(waitForTask(repository.submitFeedback(submission)).case_id(), "f1");
    const SubmitAppFeedbackRequest &sent = transport->feedbackRequest;
    QCOMPARE(sent.submission_id(), "req-1");
    QCOMPARE(sent.category(), APP_FEEDBACK_CATEGORY_PERFORMANCE);
    QCOMPARE(sent.description(), "Search is slow");
    QCOMPARE(sent.contact(), "a@b.c");
    QVERIFY(sent.include_diagnostics());
    QVERIFY(sent.include_search_quality_diagnostics());
    QCOMPARE(sent.diagnostic_operation().operation_id(), "op-1");

    QCOMPARE(waitForTask(repository.submitLANFileReport(receipt("d7"), FILE_REPORT_REASON_PRIVACY, "leak", "req-2"))
                 .case_id(),
             "r1");
    QCOMPARE(transport->lanRequest.delivery_id(), "d7");
    QCOMPARE(transport->lanRequest.provider_peer_id(), "peer-9");
    QCOMPARE(transport->lanRequest.request_id(), "req-2");
    QCOMPARE(transport->lanRequest.receipt().signature(), "sig");
    waitForTask(repository.submitFileReport("tr-1", "peer-2", FILE_REPORT_REASON_COPYRIGHT, "copy", "req-3"));
    QCOMPARE(transport->reportRequest.file_id(), "tr-1");
    QCOMPARE(transport->reportRequest.provider_peer_id(), "peer-2");
    QCOMPARE(transport->reportRequest.request_id(), "req-3");
}

void TestSupportRepository::liteEveryOperationFails()
{
    SupportHarness harness({}, QStringLiteral("zh_CN"), false);
    SupportRepository *repository = harness.scope.read(supportRepositoryProvider);
    const QList<std::exception_ptr> failures{
        failureOf(repository->listCases(SUPPORT_CASE_DELIVERY_ROLE_REPORTER, {})),
        failureOf(repository->getCase("c", SUPPORT_CASE_DELIVERY_ROLE_REPORTER)),
        failureOf(repository->acknowledge("c", SUPPORT_CASE_DELIVERY_ROLE_REPORTER, 1)),
        failureOf(repository->submitFeedback({})),
        failureOf(repository->submitFileReport("t", "p", FILE_REPORT_REASON_MALWARE, "d", "r")),
        failureOf(repository->submitLANFileReport(receipt("d"), FILE_REPORT_REASON_MALWARE, "d", "r")),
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
    QCOMPARE(harness.scope.read(supportInboxProvider), SupportInboxState());
}

void TestSupportRepository::inboxCounts()
{
    ProviderContainer container;
    SupportInboxNotifier &inbox = container.notifier(supportInboxProvider);
    inbox.updateFromCases({}, {});
    QCOMPARE(container.read(supportInboxProvider), (SupportInboxState{0, 0}));
    inbox.updateFromCases({supportCase("a"), supportCase("b", true), supportCase("c")},
                          {supportCase("d"), supportCase("e")});
    QCOMPARE(container.read(supportInboxProvider), (SupportInboxState{2, 2}));
}

void TestSupportRepository::paging_data()
{
    QTest::addColumn<QList<ListSupportCasesResponse>>("pages");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("cases");

    QTest::newRow("one page") << QList<ListSupportCasesResponse>{page({"a", "b"}, "", false)} << false << 1 << 2;
    QTest::newRow("two pages") << QList<ListSupportCasesResponse>{page({"a"}, "t1", true), page({"b"}, "", false)}
                               << false << 2 << 2;
    QTest::newRow("more with an empty token")
        << QList<ListSupportCasesResponse>{page({"a"}, "  ", true), page({"b"}, "", false)} << false << 1 << 1;
    QTest::newRow("a repeated token") << QList<ListSupportCasesResponse>{page({"a"}, "t1", true),
                                                                         page({"b"}, "t2", true),
                                                                         page({"c"}, "t1", true),
                                                                         page({"d"}, "", false)}
                                      << false << 3 << 3;
    QTest::newRow("an agent without end") << QList<ListSupportCasesResponse>{} << true << kMaxSupportCasePages
                                          << kMaxSupportCasePages;
}

void TestSupportRepository::paging()
{
    QFETCH(QList<ListSupportCasesResponse>, pages);
    QFETCH(bool, endless);
    QFETCH(int, calls);
    QFETCH(int, cases);
    auto transport = std::make_shared<FakeSupportTransport>();
    transport->pages = [pages, endless](int call) {
        if (endless)
            return page({QStringLiteral("c%1").arg(call)},
                        call == 1 ? QStringLiteral("t1") : QStringLiteral("token-%1").arg(call), true);
        return pages.value(call - 1);
    };
    GrpcSupportRepository repository(transport);
    const QList<SupportCase> listed = waitForTask(listAllSupportCases(&repository, SUPPORT_CASE_DELIVERY_ROLE_REPORTER));
    QCOMPARE(int(transport->listRequests.size()), calls);
    QCOMPARE(int(listed.size()), cases);
    if (calls > 1)
        QCOMPARE(transport->listRequests[1].page_token(), "t1");
}

APP_TEST(TestSupportRepository)
#include "test_support_repository.moc"
