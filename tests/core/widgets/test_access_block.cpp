/*
 * Checks which errors turn into an access block and which leave the feature open. Each error is
 * wrapped in an exception_ptr and passed through one helper to AccessBlock::fromError, while text
 * rules are also tested directly through fromText and normalizedErrorText. Plain exceptions are
 * judged by markers in their text, typed failures by their kind or gRPC status. An empty optional
 * means no block.
 */
#include "core/widgets/access/access_block.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <stdexcept>

namespace {
// The default space stands for the caller's current space, so tests can tell it apart from one
// carried by the failure itself.
std::optional<AccessBlock> of(std::exception_ptr e, const QString &space = QStringLiteral("s1"))
{
    return AccessBlock::fromError(e, QStringLiteral("feature"), space);
}
} // namespace

class TestAccessBlock final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteTextsDoNotBlock()
    {
        // Wording about an unavailable service is not enough to block: all three messages here
        // must give an empty result.
        QVERIFY(
            !of(std::make_exception_ptr(StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版")))));
        QVERIFY(!of(std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable")))));
        QVERIFY(!of(
            std::make_exception_ptr(StateError(QStringLiteral("插件管理服务在 Lite 版本中不可用，请升级到完整版")))));
    }

    void markers()
    {
        const auto refused = of(std::make_exception_ptr(std::runtime_error("Connection refused")));
        // QVERIFY returns from the test on failure, so the dereferences below never touch an empty
        // optional.
        QVERIFY(refused);
        QCOMPARE(refused->reason, AccessBlockReason::nodeAgentUnavailable);
        QCOMPARE(refused->message, QStringLiteral("Connection refused"));
        QCOMPARE(refused->spaceId, QStringLiteral("s1"));
        QVERIFY(refused->fallbackFeatureName.isEmpty() && refused->returnTo.isEmpty());
        QCOMPARE(AccessBlock::fromText(QStringLiteral("Exception: Connection refused"), {})->message,
                 QStringLiteral("Connection refused"));
        // With both markers present, the authentication reason wins over the unavailable one.
        QCOMPARE(AccessBlock::fromText(QStringLiteral("UNAUTHENTICATED and UNAVAILABLE"), {})->reason,
                 AccessBlockReason::unauthenticated);
        // The marker match is case-sensitive: the lower-case word yields no block.
        QVERIFY(!AccessBlock::fromText(QStringLiteral("unauthenticated"), {}));
        // Stacked prefixes are both removed and the spaces around them trimmed, leaving just "x".
        QCOMPARE(AccessBlock::normalizedErrorText(QStringLiteral("Exception:  Bad state: x ")), QStringLiteral("x"));
        QVERIFY(!of(nullptr));
    }

    void commonFailuresByKind()
    {
        CommonPublicFailure::Fields fields;
        fields.kind = CommonPublicFailureKind::connection;
        const auto own = of(std::make_exception_ptr(CommonPublicFailure(fields)));
        QCOMPARE(own->reason, AccessBlockReason::nodeAgentUnavailable);
        QCOMPARE(own->spaceId, QStringLiteral("s1"));
        // A space carried by the failure takes precedence over the caller's "s1", which is used
        // only when the failure has none.
        fields.spaceId = QStringLiteral("mine");
        const CommonPublicFailure withSpace(fields);
        QCOMPARE(of(std::make_exception_ptr(withSpace))->spaceId, QStringLiteral("mine"));
        QCOMPARE(of(std::make_exception_ptr(withSpace))->message, withSpace.safeFallbackMessage());
        // A timeout is a failure but not an access problem, so it must not block.
        fields.kind = CommonPublicFailureKind::timeout;
        QVERIFY(!of(std::make_exception_ptr(CommonPublicFailure(fields))));
        fields.kind = CommonPublicFailureKind::authentication;
        QCOMPARE(of(std::make_exception_ptr(CommonPublicFailure(fields)))->reason, AccessBlockReason::unauthenticated);
    }

    void grpcFailuresByKind()
    {
        // Standard gRPC codes: 16 is UNAUTHENTICATED, 14 is UNAVAILABLE, and 5 is NOT_FOUND, which
        // concerns the request and gives no block.
        QCOMPARE(of(std::make_exception_ptr(GrpcTransportError(16)))->reason, AccessBlockReason::unauthenticated);
        QCOMPARE(of(std::make_exception_ptr(GrpcTransportError(14)))->reason, AccessBlockReason::nodeAgentUnavailable);
        QVERIFY(!of(std::make_exception_ptr(GrpcTransportError(5))));
        // An already mapped failure is classified by its kind too.
        const GrpcPublicFailure &unavailable = GrpcPublicFailure::forStatus(14);
        // make_exception_ptr stores a copy of the static type, so the classifier sees a
        // GrpcPublicFailure here.
        const auto block = of(std::make_exception_ptr(unavailable));
        QVERIFY(block);
        QCOMPARE(block->reason, AccessBlockReason::nodeAgentUnavailable);
        QCOMPARE(block->message, unavailable.safeFallbackMessage());
        QVERIFY(!of(std::make_exception_ptr(GrpcPublicFailure::forStatus(5))));
    }
};

APP_TEST(TestAccessBlock)
#include "test_access_block.moc"
