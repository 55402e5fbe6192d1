#include "core/state/provider_build_error.h"

#include "support/app_test.h"

#include <QtTest/QTest>

#include <stdexcept>

class TestProviderBuildError final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rootLooksThroughEveryWrapper()
    {
        const auto inner = std::make_exception_ptr(StateError(QStringLiteral("inner")));
        const auto once = std::make_exception_ptr(ProviderBuildError(inner, QStringLiteral("listProvider")));
        const auto twice = std::make_exception_ptr(ProviderBuildError(once));
        QCOMPARE(rootProviderError(twice), inner);
        QCOMPARE(rootProviderError(once), inner);
        QCOMPARE(rootProviderError(inner), inner);
        QCOMPARE(rootProviderError(std::exception_ptr()), std::exception_ptr());
        // A wrapper around nothing is its own root.
        const auto empty = std::make_exception_ptr(ProviderBuildError(std::exception_ptr()));
        QCOMPARE(rootProviderError(empty), empty);
    }

    void textFormsOfErrors()
    {
        QCOMPARE(exceptionTextForm(std::make_exception_ptr(StateError(QStringLiteral("x")))),
                 QStringLiteral("Bad state: x"));
        QCOMPARE(exceptionTextForm(std::make_exception_ptr(FormatError(QStringLiteral("y")))),
                 QStringLiteral("Exception: y"));
        QCOMPARE(exceptionTextForm(std::make_exception_ptr(std::runtime_error("z"))), QStringLiteral("Exception: z"));
        QCOMPARE(exceptionTextForm(std::make_exception_ptr(42)), QString());
        QCOMPARE(withoutLeadingLabel(QStringLiteral("Exception: \t a "), u"Exception:"), QStringLiteral("a "));
        QCOMPARE(withoutLeadingLabel(QStringLiteral(" Exception: a"), u"Exception:"), QStringLiteral(" Exception: a"));
        QCOMPARE(withoutLeadingLabel(QStringLiteral("exception: a"), u"Exception:"), QStringLiteral("exception: a"));
    }
};

APP_TEST(TestProviderBuildError)
#include "test_provider_build_error.moc"
