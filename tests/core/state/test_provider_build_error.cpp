/*
 * Checks the helpers that dig the original exception out of nested ProviderBuildError wrappers and
 * turn exceptions into text. Unwrapping is compared by exception_ptr, so the very same exception
 * object must come back, not an equal copy. The text checks separate the labelled form from the
 * bare message.
 */
#include "core/state/provider_build_error.h"

#include "base/errors.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <stdexcept>

// Lets a test data column hold an exception_ptr.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestProviderBuildError final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rootLooksThroughEveryWrapper()
    {
        const auto inner = std::make_exception_ptr(StateError(QStringLiteral("inner")));
        const auto once = std::make_exception_ptr(ProviderBuildError(inner, QStringLiteral("listProvider")));
        const auto twice = std::make_exception_ptr(ProviderBuildError(once));
        // Two layers are peeled off: twice holds once, which holds inner.
        QCOMPARE(rootProviderError(twice), inner);
        QCOMPARE(rootProviderError(once), inner);
        QCOMPARE(rootProviderError(inner), inner);
        // A null pointer comes back as null instead of being rethrown.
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
        // A thrown int carries no text, so the form is empty rather than a label on its own.
        QCOMPARE(exceptionTextForm(std::make_exception_ptr(42)), QString());
        // The label goes together with the blanks after it, but the trailing blank stays.
        QCOMPARE(withoutLeadingLabel(QStringLiteral("Exception: \t a "), u"Exception:"), QStringLiteral("a "));
        // The label counts only at the very start and, as the next check shows, only in the same
        // letter case.
        QCOMPARE(withoutLeadingLabel(QStringLiteral(" Exception: a"), u"Exception:"), QStringLiteral(" Exception: a"));
        QCOMPARE(withoutLeadingLabel(QStringLiteral("exception: a"), u"Exception:"), QStringLiteral("exception: a"));
    }

    // The thrower's own words, the rule of the tools whose failures already
    // read as the user's sentence.
    void thrownMessages_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("message");
        // The message leaves out the path, which is passed separately.
        QTest::newRow("own exception") << std::make_exception_ptr(
            FileSystemError(QStringLiteral("无法读取“a.png”"), QStringLiteral("/x/a.png")))
                                       << QStringLiteral("无法读取“a.png”");
        QTest::newRow("a bad state, without its label")
            << std::make_exception_ptr(StateError(QStringLiteral("x"))) << QStringLiteral("x");
        // The accented letter shows that what() is decoded, not cut down to ASCII.
        QTest::newRow("a library's") << std::make_exception_ptr(std::runtime_error("zé")) << QStringLiteral("zé");
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << QString();
        QTest::newRow("none") << std::exception_ptr() << QString();
    }

    void thrownMessages()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, message);
        QCOMPARE(exceptionMessage(error), message);
    }
};

APP_TEST(TestProviderBuildError)
#include "test_provider_build_error.moc"
