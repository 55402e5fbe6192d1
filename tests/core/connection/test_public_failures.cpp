/*
 * Fixes how a failed call turns into something a user may read: a transport status or an error
 * record goes in, and a code, a kind, a retry flag and a message ending in a diagnostic id come
 * out. In the table tests a _data function fills the rows, and the function with the same name
 * runs once per row. publicErrorMessage sits on top of both conversions, takes an exception of any
 * type and falls back to a generic text. The lookup for translated texts is shared state, so the
 * test that installs one also has to clear it.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/diagnostics/public_failure_text.h"
#include "core/connection/error_response_x.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/i18n/i18n_service.h"
#include "support/app_test.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

#include <algorithm>

namespace pb = tessaramundelion::client::common;
using Metadata = QMap<QString, QString>;

namespace {

// Complete text for code 2000: cause, data state, retry and next step on one line each, with the
// id at the very end. It is compared as a whole, so that no extra detail can slip in.
const QString kGenericInternal =
    QStringLiteral("服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持\n"
                   "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
                   "自动重试：不会自动重复提交本次操作。\n"
                   "下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。（诊断编号：QX-2000）");

// Builds an error record from plain numbers. A negative code skips set_code, so the field keeps
// its protobuf default, which stands for a record without a code.
pb::Error record(int code, const Metadata &metadata = {})
{
    pb::Error error;
    if (code >= 0)
        error.set_code(pb::ErrorCode(code));
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        (*error.mutable_metadata())[it.key().toStdString()] = it.value().toStdString();
    return error;
}

// A response-shaped message with an optional error field, for hasFailure.
struct FakeResponse
{
    std::optional<pb::Error> err;
    bool has_error() const { return err.has_value(); }
    // Call it only after has_error() returned true, because dereferencing an empty optional is
    // undefined.
    const pb::Error &error() const { return *err; }
};

} // namespace

class TestPublicFailures final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transportStatus_data();
    void transportStatus();
    void transportMessage();
    void diagnosticId_data();
    void diagnosticId();
    void commonClassification_data();
    void commonClassification();
    void commonMetadata_data();
    void commonMetadata();
    void streamStateLine_data();
    void streamStateLine();
    void publicErrorMessageOfAnything();
    void publicErrorMessageInTheInterfaceLanguage_data();
    void publicErrorMessageInTheInterfaceLanguage();
    void hasFailure();
};

// Covers gRPC statuses 0 to 16 and one number outside that range. The two flags are independent:
// 14 sets both, 8 may be retried with a known outcome, and 13 may not be retried although its
// outcome is unknown.
void TestPublicFailures::transportStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("retryable");
    QTest::addColumn<bool>("completionUnknown");
    using K = GrpcPublicFailureKind;
    // Status 0 means success in gRPC, but here it arrives as an error, so it gets the same result
    // as the unknown status 2.
    QTest::newRow("0 ok") << 0 << 2000 << int(K::internal) << false << true;
    QTest::newRow("1 cancelled") << 1 << 4002 << int(K::cancelled) << false << false;
    QTest::newRow("2 unknown") << 2 << 2000 << int(K::internal) << false << true;
    QTest::newRow("3 invalid") << 3 << 1008 << int(K::invalidRequest) << false << false;
    // The server may have finished the work after the client stopped waiting, so the outcome stays
    // unknown even though a retry is allowed.
    QTest::newRow("4 deadline") << 4 << 4003 << int(K::timeout) << true << true;
    QTest::newRow("5 not found") << 5 << 1005 << int(K::notFound) << false << false;
    QTest::newRow("6 exists") << 6 << 1006 << int(K::conflict) << true << false;
    QTest::newRow("7 denied") << 7 << 3006 << int(K::authorization) << false << false;
    QTest::newRow("8 exhausted") << 8 << 2005 << int(K::resourceExhausted) << true << false;
    QTest::newRow("9 precondition") << 9 << 1010 << int(K::precondition) << false << false;
    // Same result as status 6. Several statuses share a public code, so the status cannot be
    // worked out from the code.
    QTest::newRow("10 aborted") << 10 << 1006 << int(K::conflict) << true << false;
    QTest::newRow("11 out of range") << 11 << 1008 << int(K::invalidRequest) << false << false;
    QTest::newRow("12 unimplemented") << 12 << 2001 << int(K::unsupported) << false << false;
    QTest::newRow("13 internal") << 13 << 2000 << int(K::internal) << false << true;
    QTest::newRow("14 unavailable") << 14 << 4001 << int(K::connection) << true << true;
    QTest::newRow("15 data loss") << 15 << 2000 << int(K::internal) << false << true;
    QTest::newRow("16 unauthenticated") << 16 << 3004 << int(K::authentication) << false << false;
    QTest::newRow("99 outside") << 99 << 2000 << int(K::internal) << false << true;
}

void TestPublicFailures::transportStatus()
{
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(bool, retryable);
    QFETCH(bool, completionUnknown);
    // The temporary error is gone after this line while the failure is still read below, so the
    // returned reference must not point into it.
    const GrpcPublicFailure &f = grpcPublicFailureFromError(GrpcTransportError(status));
    QCOMPARE(int(f.code()), code);
    QCOMPARE(int(f.kind()), kind);
    QCOMPARE(f.retryable(), retryable);
    QCOMPARE(f.completionUnknown(), completionUnknown);
    // The id comes from the mapped code and not from the status: status 5 becomes code 1005 and
    // the message ends in QX-1005.
    QVERIFY(f.message().endsWith(QStringLiteral("（诊断编号：") + stableDiagnosticId(code) + QStringLiteral("）")));
}

void TestPublicFailures::transportMessage()
{
    // Status 14 is retryable with an unknown outcome, and the text agrees: its second line asks
    // for a refresh and its third allows a manual retry. Status 5 has a known outcome and gets a
    // different data line below.
    const GrpcPublicFailure &f = GrpcPublicFailure::forStatus(14);
    QCOMPARE(f.safeFallbackMessage(),
             QStringLiteral("暂时无法连接本地服务，当前页面不会继续提交操作。请稍后重试或打开连接诊断\n"
                            "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
                            "自动重试：不会自动重复提交；确认当前状态后可以手动重试。\n"
                            "下一步：先刷新状态，再决定是否重试或联系支持。（诊断编号：QX-4001）"));
    // what() carries the same text as UTF-8, so code that knows only std::exception shows no other
    // message.
    QCOMPARE(QString::fromUtf8(f.what()), f.message());
    QVERIFY(GrpcPublicFailure::forStatus(5).message().contains(
        QStringLiteral("数据状态：本次请求没有未确认的远端提交，已有结果保持不变。")));
}

void TestPublicFailures::diagnosticId_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("id");
    // Code 0 has no id of its own and borrows that of the internal error, 2000.
    QTest::newRow("unspecified") << 0 << "QX-2000";
    QTest::newRow("success") << 1 << "QX-0001";
    // Short codes are padded with zeros to four digits, so 7 gives 0007. The five digits of 12345
    // are kept whole.
    QTest::newRow("seven") << 7 << "QX-0007";
    QTest::newRow("four digits") << 4001 << "QX-4001";
    QTest::newRow("five digits") << 12345 << "QX-12345";
}

void TestPublicFailures::diagnosticId()
{
    QFETCH(int, code);
    QFETCH(QString, id);
    QCOMPARE(stableDiagnosticId(code), id);
}

void TestPublicFailures::commonClassification_data()
{
    QTest::addColumn<int>("code"); // -1: no code set
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("retryable");
    using K = CommonPublicFailureKind;
    // No code, 0 and 1 name no real failure. Once such a record is treated as a failure, it is
    // reported as the internal error 2000.
    QTest::newRow("no code") << -1 << 2000 << int(K::internal) << false;
    QTest::newRow("unspecified") << 0 << 2000 << int(K::internal) << false;
    QTest::newRow("success") << 1 << 2000 << int(K::internal) << false;
    QTest::newRow("token expired") << 3005 << 3005 << int(K::authentication) << false;
    QTest::newRow("forbidden") << 1004 << 1004 << int(K::authorization) << false;
    QTest::newRow("validation") << 1009 << 1009 << int(K::invalidRequest) << false;
    // Kinds go by the single code and not by number range: 7041 is a missing item, while 7043
    // close by is a conflict that may be retried.
    QTest::newRow("dir not found") << 7041 << 7041 << int(K::notFound) << false;
    QTest::newRow("dir watched") << 7043 << 7043 << int(K::conflict) << true;
    QTest::newRow("timeout") << 2004 << 2004 << int(K::timeout) << true;
    QTest::newRow("service unavailable") << 2002 << 2002 << int(K::connection) << true;
    QTest::newRow("quota") << 6004 << 6004 << int(K::resourceExhausted) << true;
    QTest::newRow("decryption") << 3008 << 3008 << int(K::security) << false;
    QTest::newRow("plugin unhealthy") << 5007 << 5007 << int(K::plugin) << true;
    // Close to 5007 in number, but without the plugin kind or a retry. The code itself is kept,
    // and only the kind falls back to internal.
    QTest::newRow("plugin already registered") << 5002 << 5002 << int(K::internal) << false;
    // Transport status 12 also gives code 2001, but with the kind unsupported. The two conversions
    // have separate kind enums, so their kinds must not be mixed.
    QTest::newRow("not implemented") << 2001 << 2001 << int(K::internal) << false;
}

void TestPublicFailures::commonClassification()
{
    QFETCH(int, code);
    QFETCH(int, expectedCode);
    QFETCH(int, kind);
    QFETCH(bool, retryable);
    const pb::Error error = record(code);
    const CommonPublicFailure f = commonPublicFailureFromError(&error);
    QCOMPARE(int(f.code()), expectedCode);
    QCOMPARE(int(f.kind()), kind);
    QCOMPARE(f.retryable(), retryable);
    // The id follows the corrected code, so a record with code 0 shows QX-2000.
    QVERIFY(
        f.message().endsWith(QStringLiteral("（诊断编号：") + stableDiagnosticId(expectedCode) + QStringLiteral("）")));
}

// The metadata is free text, so each value is checked before use. A refused identifier becomes
// empty and a bad count becomes 0, and neither makes the conversion fail.
void TestPublicFailures::commonMetadata_data()
{
    QTest::addColumn<Metadata>("metadata");
    QTest::addColumn<QString>("featureId");
    QTest::addColumn<QString>("spaceId");
    QTest::addColumn<bool>("interrupted");
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("received");
    // clang-format off
    QTest::newRow("trimmed feature id") << Metadata{{"feature_id", "  image.resize:v1 "}} << "image.resize:v1" << "" << false << qint64(0) << qint64(0);
    // An identifier may not begin with an underscore. With feature_id refused, ability_id takes
    // its place.
    QTest::newRow("leading underscore falls back") << Metadata{{"feature_id", "_x"}, {"ability_id", "abl-1"}} << "abl-1" << "" << false << qint64(0) << qint64(0);
    QTest::newRow("slash refused") << Metadata{{"feature_id", "a/b"}} << "" << "" << false << qint64(0) << qint64(0);
    // space_id is checked on its own, so it survives next to a refused feature id.
    QTest::newRow("inner space refused") << Metadata{{"feature_id", "a b"}, {"space_id", "s1"}} << "" << "s1" << false << qint64(0) << qint64(0);
    // One character over the limit. The next row sits exactly on it and is accepted.
    QTest::newRow("129 characters refused") << Metadata{{"feature_id", QString(129, u'a')}} << "" << "" << false << qint64(0) << qint64(0);
    QTest::newRow("128 characters accepted") << Metadata{{"feature_id", QString(128, u'a')}} << QString(128, u'a') << "" << false << qint64(0) << qint64(0);
    // The flag counts only as lower-case "true". Without it the counts are ignored, so the 4 sent
    // messages read as 0.
    QTest::newRow("TRUE is not interrupted") << Metadata{{"plugin_stream_interrupted", "TRUE"}, {"sent_messages", "4"}} << "" << "" << false << qint64(0) << qint64(0);
    // Spaces around a count are trimmed, so " 4 " gives 4.
    QTest::newRow("counts kept when interrupted") << Metadata{{"plugin_stream_interrupted", "true"}, {"sent_messages", " 4 "}, {"received_messages", "2"}} << "" << "" << true << qint64(4) << qint64(2);
    // A negative count and one that is no number both become 0, but the interruption itself is
    // still reported.
    QTest::newRow("negative and junk counts") << Metadata{{"plugin_stream_interrupted", "true"}, {"sent_messages", "-3"}, {"received_messages", "abc"}} << "" << "" << true << qint64(0) << qint64(0);
    // clang-format on
}

void TestPublicFailures::commonMetadata()
{
    QFETCH(Metadata, metadata);
    QFETCH(QString, featureId);
    QFETCH(QString, spaceId);
    QFETCH(bool, interrupted);
    QFETCH(qint64, sent);
    QFETCH(qint64, received);
    const pb::Error error = record(5001, metadata);
    const CommonPublicFailure f = commonPublicFailureFromError(&error);
    QCOMPARE(f.fields().featureId, featureId);
    QCOMPARE(f.fields().spaceId, spaceId);
    QCOMPARE(f.fields().pluginStreamInterrupted, interrupted);
    QCOMPARE(f.fields().sentMessages, sent);
    QCOMPARE(f.fields().receivedMessages, received);
}

void TestPublicFailures::streamStateLine_data()
{
    QTest::addColumn<Metadata>("metadata");
    QTest::addColumn<QString>("line");
    const Metadata base{{"plugin_stream_interrupted", "true"}};
    // Each case copies an earlier map and adds its own keys. QMap detaches on the first change, so
    // the map it was copied from stays as it was.
    Metadata two = base;
    two.insert("received_messages", "2");
    Metadata snapshot = base;
    snapshot.insert("replay_from_start", "true");
    snapshot.insert("replay_request_available", "true");
    Metadata sentOne = snapshot;
    sentOne.insert("sent_messages", "1");
    QTest::newRow("received two")
        << two << "流状态：组件在返回 2 段结果后中断；已返回内容不会自动重复，未完成部分需要重新提交。";
    // Both replay flags are set and both counts are zero, so a retry from the start can be
    // offered. The next row keeps the flags, but a single sent message withdraws the offer, as the
    // remote side may already have acted on it.
    QTest::newRow("safe snapshot") << snapshot
                                   << "流状态：组件在返回结果前中断；保留了安全的请求快照，可以从头手动重试。";
    QTest::newRow("one sent") << sentOne << "流状态：组件流已中断，无法确认远端处理进度；不会自动重复提交。";
}

void TestPublicFailures::streamStateLine()
{
    QFETCH(Metadata, metadata);
    QFETCH(QString, line);
    const pb::Error error = record(5007, metadata);
    const QString message = commonPublicFailureFromError(&error).message();
    // The stream line goes between the usual text and the id, so the id stays last. The check of
    // the beginning below shows that the usual lines are still there.
    QVERIFY2(message.endsWith(QStringLiteral("联系支持。\n") + line + QStringLiteral("（诊断编号：QX-5007）")),
             qPrintable(message));
    QVERIFY(message.startsWith(QStringLiteral("所需组件当前不可用，本次操作未完成。请检查组件健康状态\n"
                                              "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
                                              "自动重试：不会自动重复提交；确认当前状态后可以手动重试。")));
}

void TestPublicFailures::publicErrorMessageOfAnything()
{
    // The exception's own text may hold server details. Comparing with the whole generic text
    // proves that none of it gets through.
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(std::runtime_error("secret server text"))), kGenericInternal);
    // An exception_ptr can hold any type, so handling only std::exception would miss this QString.
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(QStringLiteral("plain text"))), kGenericInternal);
    // A null pointer holds nothing to rethrow, and std::rethrow_exception on it is undefined, so
    // it needs a path of its own.
    QCOMPARE(publicErrorMessage(std::exception_ptr()), kGenericInternal);
    // The type decides, not the wording: a StateError with the very sentence of the edition still
    // gives the generic text, because its message could be anything.
    QCOMPARE(publicErrorMessage(StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"))),
             kGenericInternal);
    // A call to the service this edition leaves out reads as the edition's sentence.
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(NodeAgentUnavailableError())),
             QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(GrpcTransportError(14))),
             GrpcPublicFailure::forStatus(14).message());
    // A failure that is already public keeps its message and is not wrapped again.
    QCOMPARE(publicErrorMessage(GrpcPublicFailure::forStatus(16)), GrpcPublicFailure::forStatus(16).message());
    const pb::Error notFound = record(1005);
    // The thrown value is the protobuf record itself. The record, the failure built from it and
    // safePublicMessage must all give the same text, so it does not matter in which form the error
    // arrives.
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(notFound)), safePublicMessage(notFound));
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(commonPublicFailureFromError(&notFound))),
             safePublicMessage(notFound));
    QVERIFY(safePublicMessage(notFound).endsWith(QStringLiteral("（诊断编号：QX-1005）")));
}

void TestPublicFailures::publicErrorMessageInTheInterfaceLanguage_data()
{
    QTest::addColumn<int>("language");
    // English shows up untranslated lines, since its text may hold no Han characters. For zh_TW
    // the wording of the id line tells the tables from the built-in text.
    QTest::newRow("en_US") << int(tessaramundelion::common::LANGUAGE_EN_US);
    QTest::newRow("zh_TW") << int(tessaramundelion::common::LANGUAGE_ZH_TW);
}

// Every line of the shared failure text, and the id line, follow the tables
// the application installs; the stored message stays the built-in Chinese.
void TestPublicFailures::publicErrorMessageInTheInterfaceLanguage()
{
    QFETCH(int, language);
    const I18nService tables = I18nService::load(Language(language));
    // The lookup owns a copy of the tables, so it does not depend on the local variable.
    setPublicFailureLookup([tables](const QString &key, const QString &fallback) { return tables.tr(key, fallback); });
    // Runs on every way out, including the early return of a failed check. Otherwise later tests
    // would compare the built-in Chinese with translated text.
    const auto restore = qScopeGuard([] { setPublicFailureLookup({}); });
    const QString internal = publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    const QString transport =
        publicErrorMessage(std::make_exception_ptr(GrpcTransportError(14, QStringLiteral("down"))));
    // An interrupted stream with 3 received parts adds the stream line, which also covers a
    // translation with a number filled in.
    pb::Error streamed = record(5007, {{QStringLiteral("plugin_stream_interrupted"), QStringLiteral("true")},
                                       {QStringLiteral("received_messages"), QStringLiteral("3")}});
    const QString stream = safePublicMessage(streamed);
    for (const QString &text : {internal, transport, stream}) {
        QVERIFY2(text.contains(QStringLiteral("QX-")), qPrintable(text));
        // The usual text has four lines and so three breaks. The stream line adds a fourth break,
        // hence the lower bound.
        QCOMPARE(text.count(QLatin1Char('\n')) >= 3, true);
        if (language == int(tessaramundelion::common::LANGUAGE_EN_US)) {
            // A single Han character in the English text means that some line fell back to the
            // built-in Chinese.
            const bool han =
                std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
            QVERIFY2(!han, qPrintable(text));
        }
    }
    if (language == int(tessaramundelion::common::LANGUAGE_EN_US)) {
        // The brackets around the id are translated too: a space and plain brackets in English,
        // full-width ones in Chinese.
        QVERIFY2(internal.endsWith(QStringLiteral(" (diagnostic ID: QX-2000)")), qPrintable(internal));
        QVERIFY(stream.contains(QStringLiteral("after 3 parts")));
    } else {
        QVERIFY2(internal.endsWith(QStringLiteral("（診斷編號：QX-2000）")), qPrintable(internal));
    }
    // The edition's sentence is the one its other screens give for the missing service.
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(NodeAgentUnavailableError())),
             tables.tr(QStringLiteral("chat.input.local_service_unavailable")));
    // What logs and callers of message() see is unchanged.
    QCOMPARE(commonPublicFailureFromError(nullptr).safeFallbackMessage(), kGenericInternal);
    // Cleared here to show that the built-in text returns at once. The guard clears it again on
    // leaving, which changes nothing.
    setPublicFailureLookup({});
    QCOMPARE(publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x")))), kGenericInternal);
}

void TestPublicFailures::hasFailure()
{
    // The leading :: selects the free function. Inside this class the bare name would find the
    // test slot.
    QVERIFY(!::hasFailure(FakeResponse{}));
    // An error field that is present does not yet mean failure: code 0, code 1 and an unset code
    // all count as none. commonPublicFailureFromError would turn the same records into error 2000,
    // so callers have to ask hasFailure first.
    QVERIFY(!::hasFailure(FakeResponse{record(0)}));
    QVERIFY(!::hasFailure(FakeResponse{record(1)}));
    QVERIFY(!::hasFailure(FakeResponse{record(-1)}));
    QVERIFY(::hasFailure(FakeResponse{record(2000)}));
}

APP_TEST(TestPublicFailures)
#include "test_public_failures.moc"
