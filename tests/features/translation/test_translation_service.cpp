/*
 * Tests the translation service first with no channel bound, where calls end in a StateError, and
 * then through a fake client whose recorded requests are read back field by field. Between the
 * two, the language list provider is shown to turn the same failure into the built-in list plus a
 * warning. The last slot covers placeholder filling when no translation tables are loaded. Logs
 * are captured and containers are built inside each slot, and only the service singleton in the
 * first slot is shared.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/i18n/language_providers.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include "features/translation/translation_test_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/settled_value.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace {

// Moves the task into waitForTask, where a failure stored in it is rethrown. The argument is built
// before this function is entered, so a call that throws at once, as the file operations do,
// escapes the catch and needs its own try block.
template <typename T>
QString stateErrorOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const StateError &error) {
        return error.message();
    }
    // Reached only when the task ends without throwing, so an unexpected success appears in the
    // QCOMPARE output as this text.
    return QStringLiteral("(no failure)");
}

// Only the output directory varies. The two booleans hold opposite values, so a request that
// swapped them would fail the field checks below.
TranslateFileArguments fileArguments(const QString &outputDir)
{
    TranslateFileArguments args;
    args.fileName = QStringLiteral("a.md");
    args.filePath = QStringLiteral("/tmp/a.md");
    args.outputDir = outputDir;
    args.outputFormat = translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_HTML;
    args.preserveLayout = false;
    args.requestId = QStringLiteral("r1");
    args.sourceLanguage = QStringLiteral("auto");
    args.targetLanguage = QStringLiteral("zh");
    args.translateCodeBlocks = true;
    return args;
}

} // namespace

class TestTranslationService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteCallsLogTheirLineThenFailAtTheChannel()
    {
        // Both objects must exist before the first call, as the lines checked at the end are
        // written while the calls run.
        DebugLogLevel debug;
        LogCapture log;
        TranslationFacadeGrpcService &service = TranslationFacadeGrpcService::instance();
        QCOMPARE(stateErrorOf(service.translateBatch(QStringLiteral("r"), QStringLiteral("auto"), QStringLiteral("zh"),
                                                     {QStringLiteral("a"), QStringLiteral("b")})),
                 kNodeAgentUnavailableText);
        QCOMPARE(
            stateErrorOf(service.translateBatch(QStringLiteral("r"), QStringLiteral("en"), QStringLiteral("zh"), {})),
            kNodeAgentUnavailableText);
        QCOMPARE(stateErrorOf(service.translateWithLLM(QStringLiteral("p"), QStringLiteral("r"), QStringLiteral("en"),
                                                       QStringLiteral("zh"), QStringLiteral("x"))),
                 kNodeAgentUnavailableText);
        QCOMPARE(stateErrorOf(service.detectLanguage(QStringLiteral("hello"))), kNodeAgentUnavailableText);

        // The file operations fail during the call, before a stream exists.
        bool streamThrew = false;
        try {
            service.translateFileStream(fileArguments({}));
        } catch (const StateError &error) {
            streamThrew = error.message() == kNodeAgentUnavailableText;
        }
        // The flag stays false both when nothing is thrown and when the message differs, so this
        // one check covers both.
        QVERIFY(streamThrew);
        bool llmThrew = false;
        try {
            service.translateFileWithLLM(fileArguments({}), QStringLiteral("p"));
        } catch (const StateError &) {
            // Here the exception type alone counts; the message is not compared.
            llmThrew = true;
        }
        QVERIFY(llmThrew);

        const QStringList lines = log.settledLinesWith(QStringLiteral("[TranslationFacadeGrpc]"));
        // Matching the end of a line leaves whatever the logger puts in front of the message out
        // of the comparison.
        const auto has = [&lines](const QString &text) {
            return std::any_of(lines.cbegin(), lines.cend(), [&text](const QString &l) { return l.endsWith(text); });
        };
        QVERIFY2(has(QStringLiteral("translateBatch: auto → zh, count=2")), qPrintable(lines.join('\n')));
        QVERIFY(has(QStringLiteral("translateBatch: en → zh, count=0")));
        QVERIFY(has(QStringLiteral("translateWithLLM: provider=p en→zh")));
        QVERIFY(has(QStringLiteral("translateFileStream: a.md auto→zh")));
        QVERIFY(has(QStringLiteral("translateFileWithLLM: a.md provider=p")));
        // detectLanguage was called above and failed like the others, yet it must leave no tagged
        // line containing "detect".
        QVERIFY(std::none_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.contains("detect"); }));
    }

    // The failure must not reach the reader: the provider still settles with a value, and the
    // warning is its only trace.
    void languageListFallsBackToTheBuiltInListWithAWarningEachTime()
    {
        LogCapture log;
        ProviderContainer container;
        const auto settle = [&container] { return settled(container, supportedLanguagesProvider); };
        const AsyncValue<QList<LanguageInfo>> first = settle();
        QVERIFY(first.hasValue());
        QCOMPARE(first.value(), builtInTranslationLanguages());
        QCOMPARE(first.value().size(), 14);
        QCOMPARE(first.value().first(), (LanguageInfo{"auto", "Auto detect"}));
        QCOMPARE(first.value().at(13), (LanguageInfo{"vi", "越南语"}));
        // Drops the settled result so that the next read runs the provider again. Without this the
        // list would be asked for once and the count of two below would not hold.
        container.invalidate(supportedLanguagesProvider);
        QCOMPARE(settle().value(), builtInTranslationLanguages());
        const QString warning =
            QStringLiteral("getSupportedLanguages 失败，使用默认列表: Bad state: ") + kNodeAgentUnavailableText;
        QCOMPARE(log.settledLinesWith(warning).size(), 2);
    }

    void boundClientCarriesEveryArgumentIntoItsRequest()
    {
        FakeTranslationService fake;
        waitForTask(fake.service.translateBatch(QStringLiteral("r1"), QStringLiteral("auto"), QStringLiteral("ja"),
                                                {QStringLiteral("a"), QStringLiteral("b")}));
        const auto &batch = fake.client->batchRequests.at(0);
        QCOMPARE(batch.request_id(), std::string("r1"));
        QCOMPARE(batch.source_language(), std::string("auto"));
        QCOMPARE(batch.target_language(), std::string("ja"));
        QCOMPARE(batch.texts_size(), 2);

        // The returned streams are ignored because the fake records a request during the call. The
        // order of these two calls fixes the indexes: 0 is the plain request, 1 the LLM one.
        fake.service.translateFileStream(fileArguments({}));
        fake.service.translateFileWithLLM(fileArguments(QStringLiteral("/out")), QStringLiteral("p7"));
        const auto &plain = fake.client->fileRequests.at(0);
        // No directory was given, so the optional field must be absent rather than present and
        // empty; the second request, given "/out", must carry it.
        QVERIFY(!plain.has_output_dir());
        QCOMPARE(plain.file_name(), std::string("a.md"));
        QCOMPARE(plain.file_path(), std::string("/tmp/a.md"));
        QCOMPARE(plain.output_format(), translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_HTML);
        QVERIFY(!plain.preserve_layout());
        QVERIFY(plain.translate_code_blocks());
        QCOMPARE(plain.request_id(), std::string("r1"));
        QVERIFY(plain.provider_id().empty());
        const auto &llm = fake.client->fileRequests.at(1);
        QCOMPARE(llm.output_dir(), std::string("/out"));
        QCOMPARE(llm.provider_id(), std::string("p7"));
        // Runs parallel to fileRequests and shows which of the two client methods each request
        // went through.
        QCOMPARE(fake.client->fileRequestUsedLlm, (QList<bool>{false, true}));

        // A client that offers no languages also yields the built-in list. Once it offers some,
        // they replace that list instead of being added to it.
        QCOMPARE(waitForTask(fake.service.getSupportedLanguages()), builtInTranslationLanguages());
        fake.client->offersLanguages = true;
        const QList<LanguageInfo> languages = waitForTask(fake.service.getSupportedLanguages());
        QCOMPARE(languages, (QList<LanguageInfo>{{"sv", "瑞典语"}}));
    }

    void translationTextFillsOnlyNamedPlaceholdersWithoutTables()
    {
        ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt)}};
        const QString fallback = QStringLiteral("翻译失败: {error}");
        QString filled;
        QString unchanged;
        QString other;
        // translationText needs a Ref, which a provider body receives, so a throwaway provider
        // makes the three calls and hands the results out through captured references.
        const Provider<int> probe{[&](Ref &ref) {
            filled = translationText(ref, QStringLiteral("translation.error_translate_failed"), fallback,
                                     {{QStringLiteral("error"), QStringLiteral("X")}});
            unchanged = translationText(ref, QStringLiteral("translation.error_translate_failed"), fallback);
            // The fallback has no {reason}, so the unused argument is ignored and {error} stays in
            // the text as it is.
            other = translationText(ref, QStringLiteral("translation.error_translate_failed"), fallback,
                                    {{QStringLiteral("reason"), QStringLiteral("X")}});
            return 0;
        }};
        // Reading the provider runs the lambda; before this line the three strings are still
        // empty.
        container.read(probe);
        QCOMPARE(filled, QStringLiteral("翻译失败: X"));
        QCOMPARE(unchanged, fallback);
        QCOMPARE(other, fallback);
    }
};

APP_TEST(TestTranslationService)
#include "test_translation_service.moc"
