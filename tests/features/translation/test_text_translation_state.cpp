/*
 * Exercises the state behind textTranslationProvider by driving its notifier and reading the state
 * back from a ProviderContainer. Most tests plug in a fake translation service, fill the texts,
 * wait for translate() to finish and then check results, history and recorded requests. A run goes
 * out either as one batch or as one LLM request per text, depending on mode and provider id. Two
 * tests hold the batch answer back so they can change languages or texts while the run is still
 * pending.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/language_providers.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"

#include "features/translation/translation_test_fakes.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace {

// Adds slots until there are enough, then overwrites them by index. It never removes any, so a
// list shorter than the current one leaves the extra texts in place.
void setTexts(ProviderContainer &container, const QStringList &texts)
{
    auto &notifier = container.notifier(textTranslationProvider);
    // The state is read anew on each pass, because the loop ends only once addText has grown the
    // list.
    while (container.read(textTranslationProvider).texts.size() < texts.size())
        notifier.addText();
    for (int i = 0; i < texts.size(); ++i)
        notifier.updateText(i, texts.at(i));
}

// Reduces records to their source texts, so one comparison checks both which records exist and
// their order.
QStringList sourcesOf(const QList<TranslationRecord> &records)
{
    QStringList sources;
    for (const TranslationRecord &r : records)
        sources << r.sourceText;
    return sources;
}

} // namespace

class TestTextTranslationState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // No translation service is faked here, so the run has to finish through its failure path:
    // busy flag down, message set, and neither results nor history touched.
    void liteRunEndsWithTheTranslatedFailureAndKeepsEverything()
    {
        ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt)}};
        setTexts(container, {QStringLiteral("hello")});
        auto &notifier = container.notifier(textTranslationProvider);
        // Gathers the flag at each state change, since it is up only during the run and would be
        // missed by reading the state afterwards.
        QList<bool> busy;
        auto watch = container.listen(
            textTranslationProvider, [&busy](const auto *, const TextTranslationState &s) { busy << s.isTranslating; });
        waitForTask(notifier.translate());
        const TextTranslationState &state = container.read(textTranslationProvider);
        QVERIFY(busy.contains(true));
        QVERIFY(!state.isTranslating);
        QCOMPARE(state.errorMessage.value_or(QString()), QStringLiteral("翻译失败: ") + translationGenericFailure());
        QVERIFY(state.results.isEmpty());
        QVERIFY(state.history.isEmpty());
        // Editing a text is enough to clear the error of the last run.
        notifier.updateText(0, QStringLiteral("hello!"));
        QVERIFY(!container.read(textTranslationProvider).errorMessage);
    }

    void blankTextsAreSkippedAndRecordsLeadTheHistory()
    {
        // Declared before the container, so it is destroyed after it and outlives whatever the
        // container built on it.
        FakeTranslationService fake;
        fake.client->batchAnswer = [](const translationpb::TranslateBatchRequest &) {
            auto response = batchAnswerOf({QStringLiteral("r1"), QStringLiteral("r3")});
            // Only the first result reports a language; the second stays empty to cover the
            // fallback in the history record.
            response.mutable_results(0)->set_detected_source_language("en");
            return response;
        };
        ProviderContainer container{{fake.override()}};
        setTexts(container, {QStringLiteral("one"), QStringLiteral("   "), QStringLiteral("three")});
        waitForTask(container.notifier(textTranslationProvider).translate());
        const TextTranslationState &state = container.read(textTranslationProvider);
        QCOMPARE(fake.client->batchRequests.size(), 1);
        QCOMPARE(fake.client->batchRequests.at(0).texts_size(), 2);
        // Results hold one entry per text sent, not per text shown: "three" is text 2 but result
        // 1. Code that needs a text's result must therefore go through resultIndexForText.
        QCOMPARE(state.results, (QStringList{"r1", "r3"}));
        QCOMPARE(state.detectedLanguages, (QStringList{"en", ""}));
        // Records of one run stand in the order of their texts, not reversed.
        QCOMPARE(sourcesOf(state.history), (QStringList{"one", "three"}));
        // An empty reported language records the state's source, "auto" too.
        QCOMPARE(state.history.at(0).sourceLanguage, QStringLiteral("en"));
        QCOMPARE(state.history.at(1).sourceLanguage, QStringLiteral("auto"));
        QCOMPARE(state.history.at(1).targetLanguage, QStringLiteral("zh"));
        QCOMPARE(state.history.at(1).durationMs, 0);
        // Each card finds its own text's result: the blank one has none.
        QCOMPARE(state.resultIndexForText(0), 0);
        QCOMPARE(state.resultIndexForText(1), -1);
        QCOMPARE(state.resultIndexForText(2), 1);
    }

    // The batch column is the expected route. Only the last row, with LLM mode and a provider id
    // together, leaves the batch route.
    void routeFollowsModeAndProvider_data()
    {
        QTest::addColumn<bool>("llmMode");
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<bool>("batch");
        QTest::newRow("plugin") << false << QString() << true;
        QTest::newRow("llm without provider id") << true << QString() << true;
        QTest::newRow("plugin with provider id") << false << QStringLiteral("p") << true;
        QTest::newRow("llm with provider id") << true << QStringLiteral("p") << false;
    }

    void routeFollowsModeAndProvider()
    {
        QFETCH(bool, llmMode);
        QFETCH(QString, providerId);
        QFETCH(bool, batch);
        FakeTranslationService fake;
        ProviderContainer container{{fake.override()}};
        container.notifier(translationModeProvider).set(llmMode ? TranslationMode::llm : TranslationMode::plugin);
        container.notifier(llmTranslationConfigProvider).set(LLMTranslationConfig{providerId});
        setTexts(container, {QStringLiteral("a"), QStringLiteral("b")});
        waitForTask(container.notifier(textTranslationProvider).translate());
        // Two texts make one batch request carrying both, or two separate LLM requests.
        QCOMPARE(fake.client->batchRequests.size(), batch ? 1 : 0);
        QCOMPARE(fake.client->llmRequests.size(), batch ? 0 : 2);
        const TextTranslationState &state = container.read(textTranslationProvider);
        // The prefix shows which route produced the answer: "T:" for the batch, "L:" for the LLM.
        QCOMPARE(state.results, (batch ? QStringList{"T:a", "T:b"} : QStringList{"L:a", "L:b"}));
        if (!batch) {
            QCOMPARE(fake.client->llmRequests.at(0).provider_id(), std::string("p"));
            // The LLM route lists "auto" here, whereas a batch result without a language leaves an
            // empty string in this list.
            QCOMPARE(state.detectedLanguages, (QStringList{"auto", "auto"}));
            QVERIFY(fake.client->llmRequests.at(0).request_id() != fake.client->llmRequests.at(1).request_id());
        }
    }

    // The first text succeeds, the second gets an error answer, and the third must never be sent.
    void llmErrorRecordDropsTheRunsEarlierTranslations()
    {
        FakeTranslationService fake;
        fake.client->llmAnswer = [&fake](const translationpb::TranslateWithLLMRequest &request) {
            // The request is already in the list when its answer is made, so a size of 2 means
            // this is the call for "b".
            if (fake.client->llmRequests.size() == 2)
                return errorAnswer<translationpb::TranslateWithLLMResponse>();
            translationpb::TranslateWithLLMResponse response;
            response.set_translated_text("L:" + request.text());
            return response;
        };
        ProviderContainer container{{fake.override()}};
        container.notifier(translationModeProvider).set(TranslationMode::llm);
        container.notifier(llmTranslationConfigProvider).set(LLMTranslationConfig{QStringLiteral("p")});
        setTexts(container, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        waitForTask(container.notifier(textTranslationProvider).translate());
        const TextTranslationState &state = container.read(textTranslationProvider);
        QCOMPARE(fake.client->llmRequests.size(), 2);
        // "L:a" had already arrived, yet it appears neither in the results nor in the history: a
        // run counts as a whole or not at all.
        QVERIFY(state.results.isEmpty());
        QVERIFY(state.history.isEmpty());
        QVERIFY(!state.isTranslating);
        // The message is derived from the error inside the answer, unlike the generic failure text
        // of a run without a service.
        QCOMPARE(state.errorMessage.value_or(QString()),
                 safePublicMessage(errorAnswer<translationpb::TranslateWithLLMResponse>().error()));
    }

    void runKeepsThePairItStartedWith()
    {
        FakeTranslationService fake;
        fake.client->holdBatches = true;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(textTranslationProvider);
        notifier.setSourceLanguage(QStringLiteral("en"));
        setTexts(container, {QStringLiteral("a")});
        // Started but not awaited, so the test regains control while the answer is still held.
        auto run = notifier.translate();
        // Proves the run is already waiting for its answer; otherwise the language changes below
        // would come too early to test anything.
        QCOMPARE(fake.client->heldBatches.count(), 1);
        notifier.setSourceLanguage(QStringLiteral("fr"));
        notifier.setTargetLanguage(QStringLiteral("de"));
        fake.client->heldBatches.complete(0, batchAnswerOf({QStringLiteral("A")}));
        // The task is handed over by move, as it cannot be copied.
        waitForTask(std::move(run));
        const TranslationRecord record = container.read(textTranslationProvider).history.at(0);
        // The record keeps "en" and the default target "zh", although the state says "fr" and "de"
        // by the time the answer arrives.
        QCOMPARE(record.sourceLanguage, QStringLiteral("en"));
        QCOMPARE(record.targetLanguage, QStringLiteral("zh"));
        QCOMPARE(fake.client->batchRequests.at(0).source_language(), std::string("en"));
    }

    void textRemovedDuringARunTakesItsResultAlong()
    {
        FakeTranslationService fake;
        fake.client->holdBatches = true;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(textTranslationProvider);
        setTexts(container, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto run = notifier.translate();
        // Removes "a" while its answer is pending, so "b" moves from position 1 to 0 and "c" from
        // 2 to 1. The answer still holds three entries in the old order and has to be matched to
        // the texts as they were sent.
        notifier.removeText(0);
        fake.client->heldBatches.complete(
            0, batchAnswerOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        waitForTask(std::move(run));
        const TextTranslationState &state = container.read(textTranslationProvider);
        QCOMPARE(state.texts, (QStringList{"b", "c"}));
        QCOMPARE(state.results.at(state.resultIndexForText(0)), QStringLiteral("B"));
        QCOMPARE(state.results.at(state.resultIndexForText(1)), QStringLiteral("C"));
        // Removing a text does not take back its history: all three translations are recorded.
        QCOMPARE(state.history.size(), 3);
        notifier.removeText(0);
        QCOMPARE(container.read(textTranslationProvider).results, (QStringList{"C"}));
        // The last remaining text cannot be removed, so the list never becomes empty this way.
        notifier.removeText(0);
        QCOMPARE(container.read(textTranslationProvider).texts, (QStringList{"c"}));
    }

    void historyKeepsTheNewestHundred()
    {
        FakeTranslationService fake;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(textTranslationProvider);
        setTexts(container, {QStringLiteral("x")});
        // One text per run gives one record each, which fills the history to exactly its limit.
        for (int i = 0; i < 100; ++i)
            waitForTask(notifier.translate());
        QCOMPARE(container.read(textTranslationProvider).history.size(), 100);
        // The existing slot is overwritten with "n1" and two more are added. The run brings the
        // total to 103, so the three oldest "x" records must go.
        setTexts(container, {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
        waitForTask(notifier.translate());
        const QList<TranslationRecord> history = container.read(textTranslationProvider).history;
        QCOMPARE(history.size(), 100);
        // The new run stands in front in its own order, followed by what is left of the older
        // records.
        QCOMPARE(sourcesOf(history.mid(0, 4)), (QStringList{"n1", "n2", "n3", "x"}));
        notifier.clearHistory();
        QVERIFY(container.read(textTranslationProvider).history.isEmpty());
    }

    void swapExchangesPairAndTexts()
    {
        FakeTranslationService fake;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(textTranslationProvider);
        // The source is left at "auto", which the swap does not carry over to the target: "ja"
        // becomes the source and the target becomes "en".
        notifier.setTargetLanguage(QStringLiteral("ja"));
        setTexts(container, {QStringLiteral("one")});
        notifier.swapLanguages();
        // This is a copy, so it has to be read again after the second swap.
        TextTranslationState state = container.read(textTranslationProvider);
        QCOMPARE(state.sourceLanguage, QStringLiteral("ja"));
        QCOMPARE(state.targetLanguage, QStringLiteral("en"));
        // Without results the texts stay and there is still nothing translated.
        QCOMPARE(state.texts, (QStringList{"one"}));
        QVERIFY(state.results.isEmpty());

        waitForTask(notifier.translate());
        notifier.swapLanguages();
        state = container.read(textTranslationProvider);
        QCOMPARE(state.sourceLanguage, QStringLiteral("en"));
        QCOMPARE(state.targetLanguage, QStringLiteral("ja"));
        // With results present, the swap also trades contents: the translation becomes the text
        // and the old text becomes its result.
        QCOMPARE(state.texts, (QStringList{"T:one"}));
        QCOMPARE(state.results, (QStringList{"one"}));
        // The traded pair stays linked, so the card still finds its result without a new run.
        QCOMPARE(state.resultIndexForText(0), 0);
    }
};

APP_TEST(TestTextTranslationState)
#include "test_text_translation_state.moc"
