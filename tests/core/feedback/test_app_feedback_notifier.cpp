/*
 * Checks what the notifier stores for each kind of publication, with no listener or window
 * involved. A test makes its own container, publishes through the notifier and reads the provider
 * back, which holds just the latest event. Ids therefore start at 1 in each test. Errors get a
 * diagnostic id and guidance filled in; the other severities and local failures do not.
 */
#include "core/feedback/app_feedback_notifier.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <vector>

class TestAppFeedbackNotifier final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two equal messages must still be two events, or a repeated notice would not reach the
    // listeners. The running id is what tells them apart.
    void everyPublicationIsANewEvent()
    {
        ProviderContainer c;
        // Before the first publication the provider holds no event.
        QVERIFY(!c.read(appFeedbackProvider).has_value());
        std::vector<int> ids;
        auto sub = c.listen(appFeedbackProvider,
                            [&](const std::optional<AppFeedbackEvent> *, const std::optional<AppFeedbackEvent> &next) {
                                // -1 would stand for a cleared state. The expected list has none,
                                // so the listener isn't called for the empty state it starts with.
                                ids.push_back(next ? next->id : -1);
                            });
        auto &feedback = c.notifier(appFeedbackProvider);
        feedback.info(QStringLiteral("Saved"));
        feedback.info(QStringLiteral("Saved"));
        feedback.success(QStringLiteral("Done"));
        feedback.error(QStringLiteral("Failed"));
        // Each call reaches the listener by itself and in order; any merging of events happens
        // later, in the widget.
        QCOMPARE(ids, (std::vector<int>{1, 2, 3, 4}));
        // The latest wins.
        const auto latest = c.read(appFeedbackProvider);
        QVERIFY(latest.has_value());
        QCOMPARE(latest->id, 4);
        QCOMPARE(latest->severity, AppFeedbackSeverity::error);
        QCOMPARE(latest->message, QStringLiteral("Failed"));
    }

    // A null givenId means that no id is passed, and a null id that the event must have none. The
    // guidance column says whether guidance is expected.
    void errorIdsAndGuidance_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("givenId");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("guidance");
        QTest::newRow("no id anywhere") << QStringLiteral("Upload failed") << QString() << kDefaultDiagnosticId << true;
        QTest::newRow("given lower case")
            << QStringLiteral("Upload failed") << QStringLiteral(" qx-1234 ") << QStringLiteral("QX-1234") << true;
        QTest::newRow("given five digits")
            << QStringLiteral("Upload failed") << QStringLiteral("QX-12345") << kDefaultDiagnosticId << true;
        // The message names QX-3001 itself, so the event carries no id at all, not even the valid
        // one that was given.
        QTest::newRow("id in message") << QStringLiteral("上传失败（诊断编号：QX-3001）") << QStringLiteral("QX-1234")
                                       << QString() << true;
        // Both labels are in the text, so guidance would say the same thing twice.
        QTest::newRow("both labels") << QStringLiteral("Failed. Data status: kept. Automatic retry: no.") << QString()
                                     << kDefaultDiagnosticId << false;
        // One label is not enough; the event still gets full guidance.
        QTest::newRow("data label only") << QStringLiteral("失败。数据状态：未修改。") << QString()
                                         << kDefaultDiagnosticId << true;
    }
    void errorIdsAndGuidance()
    {
        QFETCH(QString, message);
        QFETCH(QString, givenId);
        QFETCH(QString, id);
        QFETCH(bool, guidance);
        ProviderContainer c;
        AppFeedbackErrorOptions options;
        // Leaves the option unset for a null string, so the rows without an id test a missing
        // value rather than an empty one.
        if (!givenId.isNull())
            options.diagnosticId = givenId;
        c.notifier(appFeedbackProvider).error(message, options);
        // Copies the event out of the provider, so it stays valid whatever is published later.
        const AppFeedbackEvent event = *c.read(appFeedbackProvider);
        QCOMPARE(event.severity, AppFeedbackSeverity::error);
        // The message is stored as given, even when an id or a label was found in it.
        QCOMPARE(event.message, message);
        QCOMPARE(event.diagnosticId.value_or(QString()), id);
        // value_or alone can't tell a missing id from an empty one, so presence is checked too.
        QCOMPARE(event.diagnosticId.has_value(), !id.isNull());
        // With no states given, the guidance is the pair checked below: completion unknown, no
        // automatic retry.
        QCOMPARE(event.errorGuidance.has_value(), guidance);
        if (guidance)
            QCOMPARE(*event.errorGuidance, (AppFeedbackErrorGuidance{AppFeedbackDataState::completionUnknown,
                                                                     AppFeedbackRetryState::notAutomatic}));
    }

    // Given states must replace the defaults, and the callback must arrive in a form that can be
    // called.
    void errorKeepsGivenFields()
    {
        ProviderContainer c;
        int taps = 0;
        c.notifier(appFeedbackProvider)
            .error(QStringLiteral("Sync failed"), {.title = QStringLiteral("Sync"),
                                                   .actionLabel = QStringLiteral("Retry"),
                                                   .onAction = [&taps] { ++taps; },
                                                   .dataState = AppFeedbackDataState::existingResultsPreserved,
                                                   .retryState = AppFeedbackRetryState::automatic});
        const AppFeedbackEvent event = *c.read(appFeedbackProvider);
        QCOMPARE(event.title, std::optional<QString>(QStringLiteral("Sync")));
        QCOMPARE(event.actionLabel, std::optional<QString>(QStringLiteral("Retry")));
        QVERIFY(event.onAction);
        // Called from the copied event; the counter is a local that is still alive here.
        event.onAction();
        QCOMPARE(taps, 1);
        QCOMPARE(*event.errorGuidance, (AppFeedbackErrorGuidance{AppFeedbackDataState::existingResultsPreserved,
                                                                 AppFeedbackRetryState::automatic}));
    }

    // Publishes three events in a row to one notifier, so it also shows that nothing carries over
    // from one to the next.
    void otherSeveritiesCarryNoIdOrGuidance()
    {
        ProviderContainer c;
        auto &feedback = c.notifier(appFeedbackProvider);

        feedback.success(QStringLiteral("Exported"),
                         {.title = QStringLiteral("Export"), .actionLabel = QStringLiteral("Open")});
        AppFeedbackEvent event = *c.read(appFeedbackProvider);
        QCOMPARE(event.severity, AppFeedbackSeverity::success);
        QCOMPARE(event.title, std::optional<QString>(QStringLiteral("Export")));
        QCOMPARE(event.actionLabel, std::optional<QString>(QStringLiteral("Open")));
        // A label without a callback is kept in the event; leaving out the button is up to the
        // bar.
        QVERIFY(!event.onAction);

        feedback.warning(QStringLiteral("Low space"));
        event = *c.read(appFeedbackProvider);
        QCOMPARE(event.severity, AppFeedbackSeverity::warning);
        // The success event before this had both a title and a label. The new event starts empty.
        QVERIFY(!event.title && !event.actionLabel);

        feedback.info(QStringLiteral("Copied"), {.actionLabel = QStringLiteral("Undo"), .onAction = [] {}});
        event = *c.read(appFeedbackProvider);
        QCOMPARE(event.severity, AppFeedbackSeverity::info);
        QCOMPARE(event.message, QStringLiteral("Copied"));
        // An empty lambda is still a callable, so the action counts as present.
        QVERIFY(event.onAction);
        QVERIFY(!event.diagnosticId && !event.errorGuidance);
    }

    // Work done on this machine: an error with its own sentence, and nothing
    // about refreshing a service's state or a diagnostic id.
    void localFailureIsAnErrorWithoutGuidance()
    {
        ProviderContainer c;
        c.notifier(appFeedbackProvider)
            .localFailure(
                QStringLiteral("“gbk-notes.txt”不是 UTF-8 编码的文本，无法打开"),
                {.title = QStringLiteral("打开文件"), .actionLabel = QStringLiteral("重试"), .onAction = [] {}});
        const AppFeedbackEvent event = *c.read(appFeedbackProvider);
        QCOMPARE(event.severity, AppFeedbackSeverity::error);
        QCOMPARE(event.message, QStringLiteral("“gbk-notes.txt”不是 UTF-8 编码的文本，无法打开"));
        QCOMPARE(event.title, std::optional<QString>(QStringLiteral("打开文件")));
        QCOMPARE(event.actionLabel, std::optional<QString>(QStringLiteral("重试")));
        QVERIFY(event.onAction);
        // error() would have filled in the default id here and added guidance below.
        QVERIFY(!event.diagnosticId);
        QVERIFY(!event.errorGuidance);
    }
};

// The class with Q_OBJECT is in this .cpp, so its moc output has to be included after it.
APP_TEST(TestAppFeedbackNotifier)
#include "test_app_feedback_notifier.moc"
