/*
 * Checks the translation logic below the user interface: files translated in a queue, subtitle
 * cues sent in batches, and language detection. Tests typically fill a notifier, start a run, and
 * then feed the fake service's streams or held requests to stop at a chosen moment and change
 * something there. A held request must be completed before the run is awaited, or the wait would
 * have nothing to end it. Containers without the fake service lead to the failure paths. Results
 * are read from the container, which the notifiers write to.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/language_providers.h"
#include "features/translation/presentation/providers/file_translation_notifier.h"
#include "features/translation/presentation/providers/language_detect_notifier.h"
#include "features/translation/presentation/providers/subtitle_translation_notifier.h"

#include "features/translation/translation_test_fakes.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Builds numbered cues of half a second each. Each arg call fills every occurrence of the lowest
// remaining marker, so for i = 45 the number goes into both the index and the text: cue 45 runs
// from 00:00:45,000 to 00:00:45,500 and reads "cue 45". The seconds wrap at 60, so longer lists
// would repeat times.
QString queueSrtOf(int count, const QString &prefix = QStringLiteral("cue"))
{
    QString content;
    for (int i = 1; i <= count; ++i)
        content += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,500\n%3 %1\n\n").arg(i).arg(i % 60).arg(prefix);
    return content;
}

// Keeps the order of the files, so an index into the result is an index into state.files.
QList<FileTranslateStatus> statusesOf(const FileTranslationState &state)
{
    QList<FileTranslateStatus> statuses;
    for (const FileTranslateItem &item : state.files)
        statuses << item.status;
    return statuses;
}

// One subtitle state over the fake service (or the lite one), with its files
// in a temporary folder.
struct SubtitleRig
{
    // The lite variant leaves out the fake service, so its translation requests fail. Holding is
    // switched on in the body, before any test can start a run.
    explicit SubtitleRig(bool holdBatches, bool lite = false)
        : container(lite ? std::vector<Override>{effectiveI18nProvider.overrideWithValue(std::nullopt)}
                         : std::vector<Override>{fake.override()})
    {
        fake.client->holdBatches = holdBatches;
    }
    SubtitleTranslationNotifier &notifier() { return container.notifier(subtitleTranslationProvider); }
    // Returns a copy, so a state taken earlier does not change while a run continues.
    SubtitleTranslationState state() { return container.read(subtitleTranslationProvider); }
    // Writes the bytes to the temporary folder and returns only when loading has ended. The same
    // name serves for the file on disk and for the name the state reports.
    void load(const QString &name, const QByteArray &bytes)
    {
        waitForTask(notifier().loadSrtFile(writeTranslationFixture(dir, name, bytes), name));
    }

    // The order of the members matters: the container's initializer calls fake.override(), so fake
    // has to be constructed before it. Destruction runs in reverse, so the container goes before
    // the fake and the folder it used.
    QTemporaryDir dir;
    FakeTranslationService fake;
    ProviderContainer container;
};

} // namespace

class TestFileTranslationQueue final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteRunMarksEveryIdleFileFailed()
    {
        ProviderContainer container;
        auto &notifier = container.notifier(fileTranslationProvider);
        notifier.addFiles({{"md", "a.md", "/tmp/a.md"}, {"txt", "b.txt", "/tmp/b.txt"}});
        // Collects the statuses of all files at every notification, since the final state alone
        // would not show the steps in between.
        QList<QList<FileTranslateStatus>> seen;
        auto watch = container.listen(fileTranslationProvider,
                                      [&seen](const auto *, const FileTranslationState &s) { seen << statusesOf(s); });
        waitForTask(notifier.translateAll());
        const FileTranslationState state = container.read(fileTranslationProvider);
        // Both files end in error, so the failure of the first did not stop the queue.
        QCOMPARE(state.errorCount(), 2);
        QCOMPARE(state.doneCount(), 0);
        QVERIFY(!state.isTranslatingAll);
        QCOMPARE(state.files.at(0).errorMessage.value_or(QString()), translationGenericFailure());
        // This snapshot, with the first file running and the second still waiting, shows that the
        // files are taken one at a time.
        QVERIFY(seen.contains({FileTranslateStatus::translating, FileTranslateStatus::idle}));

        // Nothing idle: nothing changes.
        seen.clear();
        // Files in the error state are not picked up again by a new run; only an explicit
        // retranslation retries them.
        waitForTask(notifier.translateAll());
        QVERIFY(seen.isEmpty());

        const QString id = state.files.at(1).id;
        // The retry passes through exactly three notifications for the file at index 1: back to
        // idle, translating, then error again.
        waitForTask(notifier.retranslateFile(id));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(0).at(1), FileTranslateStatus::idle);
        QCOMPARE(seen.at(1).at(1), FileTranslateStatus::translating);
        QCOMPARE(seen.at(2).at(1), FileTranslateStatus::error);
    }

    // The SRT row is in upper case on purpose, as the lookup must ignore case.
    void mimeTypesFollowTheExtension_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("mime");
        // clang-format off
        QTest::newRow("SRT") << "SRT" << "text/vtt";
        QTest::newRow("vtt") << "vtt" << "text/vtt";
        // docx has no type of its own and gets the same plain text type as a missing extension.
        QTest::newRow("docx") << "docx" << "text/plain";
        QTest::newRow("markdown") << "markdown" << "text/markdown";
        QTest::newRow("json") << "json" << "application/json";
        QTest::newRow("none") << "" << "text/plain";
        // clang-format on
    }

    void mimeTypesFollowTheExtension()
    {
        QFETCH(QString, ext);
        QFETCH(QString, mime);
        QCOMPARE(translationMimeTypeForExtension(ext), mime);
    }

    void requestsCarryTheSettingsOfTheirStart()
    {
        FakeTranslationService fake;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(fileTranslationProvider);
        // The same path is added twice and kept as two entries, so the queue does not merge
        // duplicates.
        notifier.addFiles({{"md", "a.md", "/tmp/a.md"}, {"md", "a.md", "/tmp/a.md"}});
        QCOMPARE(container.read(fileTranslationProvider).files.size(), 2);
        // An empty output folder is left out of the request instead of being sent as an empty
        // string. The two flags are layout off and code blocks on, the reverse of the second
        // configuration, so a mix-up between the files would show.
        notifier.setOutputConfig({QString(), FileOutputFormat::docx, false, true});
        // The task runs up to its first wait as soon as it is called, so the first stream is
        // already open on the next line without any event processing.
        auto run = notifier.translateAll();
        QCOMPARE(fake.client->fileStreams.size(), 1);
        const auto &first = fake.client->fileRequests.at(0);
        QVERIFY(!first.has_output_dir());
        QCOMPARE(first.output_format(), translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_DOCX);
        QVERIFY(!first.preserve_layout());
        QVERIFY(first.translate_code_blocks());

        // The second file starts after the first ends, with the settings of then.
        notifier.setOutputConfig({QStringLiteral("/out"), FileOutputFormat::pdf, true, false});
        container.notifier(translationModeProvider).set(TranslationMode::llm);
        container.notifier(llmTranslationConfigProvider).set(LLMTranslationConfig{QStringLiteral("p")});
        // One message object is reused for both chunks, with its text replaced in between. The
        // state joins the pieces in order, 你好 and 世界 giving 你好世界, and only the second chunk
        // carries the done mark.
        translationpb::TranslateFileProgress chunk;
        chunk.set_translated_text("你好");
        fake.client->fileStreams.at(0)->add(chunk);
        chunk.set_translated_text("世界");
        chunk.set_done(true);
        fake.client->fileStreams.at(0)->add(chunk);
        fake.client->fileStreams.at(0)->close();
        // The second request is created only after the first stream has ended, which takes some
        // turns of the event loop.
        QVERIFY(QTest::qWaitFor([&] { return fake.client->fileStreams.size() == 2; }));
        const auto &second = fake.client->fileRequests.at(1);
        // Folder, provider and llm use all come from the changes made while the first file was
        // running, so settings are read when a file starts, not when the queue does.
        QCOMPARE(second.output_dir(), std::string("/out"));
        QCOMPARE(second.provider_id(), std::string("p"));
        QCOMPARE(fake.client->fileRequestUsedLlm.at(1), true);
        // An error message in the stream is enough to finish the file; this stream is never
        // closed.
        fake.client->fileStreams.at(1)->add(errorAnswer<translationpb::TranslateFileProgress>());
        waitForTask(std::move(run));
        const FileTranslationState state = container.read(fileTranslationProvider);
        QCOMPARE(state.files.at(0).status, FileTranslateStatus::done);
        QCOMPARE(state.files.at(0).translatedContent.value_or(QString()), QStringLiteral("你好世界"));
        QCOMPARE(state.files.at(1).status, FileTranslateStatus::error);
        // The stored text is the public form of the error, computed here from an equal error.
        QCOMPARE(state.files.at(1).errorMessage.value_or(QString()),
                 safePublicMessage(errorAnswer<translationpb::TranslateFileProgress>().error()));
    }

    void fileRemovedBeforeItsTurnIsSkipped()
    {
        FakeTranslationService fake;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(fileTranslationProvider);
        notifier.addFiles({{"md", "a.md", "/a.md"}, {"md", "b.md", "/b.md"}, {"md", "c.md", "/c.md"}});
        // The first file's stream is open from here on, and the other two files are waiting.
        auto run = notifier.translateAll();
        // The id is looked up by position while the list still has three entries. Removing b.md
        // must not make the running queue stop or slip by one.
        notifier.removeFile(container.read(fileTranslationProvider).files.at(1).id);
        fake.client->fileStreams.at(0)->close();
        QVERIFY(QTest::qWaitFor([&] { return fake.client->fileStreams.size() == 2; }));
        // The second request is for c.md, so b.md was passed over without a request of its own.
        QCOMPARE(fake.client->fileRequests.at(1).file_name(), std::string("c.md"));
        fake.client->fileStreams.at(1)->close();
        waitForTask(std::move(run));
        // A stream that ends without its done message failed.
        QCOMPARE(container.read(fileTranslationProvider).errorCount(), 2);
    }
};

class TestSubtitleTranslation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadKeepsEarlierCuesOnFailure()
    {
        // The lite rig is enough, since loading and parsing need no service.
        SubtitleRig rig(false, true);
        rig.load("a.srt", queueSrtOf(3).toUtf8());
        QCOMPARE(rig.state().entries.size(), 3);
        QCOMPARE(rig.state().loadedFileName.value_or(QString()), QStringLiteral("a.srt"));

        // A readable file without cues leaves the earlier entries and file name in place and only
        // sets the message.
        rig.load("b.srt", "no cues here");
        SubtitleTranslationState state = rig.state();
        QCOMPARE(state.entries.size(), 3);
        QCOMPARE(state.loadedFileName.value_or(QString()), QStringLiteral("a.srt"));
        QCOMPARE(state.errorMessage.value_or(QString()), QStringLiteral("未能解析到字幕条目，请确认文件格式为 SRT"));

        // The bytes ff and fe can never occur in valid UTF-8. The text is therefore refused as
        // unreadable, with the read failure message, although it begins like a cue.
        rig.load("c.srt", "1\n00:01 --> 00:02\n\xff\xfe bad\n");
        state = rig.state();
        QCOMPARE(state.entries.size(), 3);
        QCOMPARE(state.errorMessage.value_or(QString()),
                 QStringLiteral("读取文件失败: ") + translationGenericFailure());

        // No fixture is written for this name, so opening fails. The message is the same as for
        // undecodable bytes.
        waitForTask(rig.notifier().loadSrtFile(rig.dir.filePath("missing.srt"), "missing.srt"));
        QCOMPARE(rig.state().errorMessage.value_or(QString()),
                 QStringLiteral("读取文件失败: ") + translationGenericFailure());
        rig.notifier().clear();
        // Comparing with a default state covers every compared field, including the error left by
        // the failed load.
        QCOMPARE(rig.state(), SubtitleTranslationState());
    }

    void liteRunFailsOnItsFirstBatch()
    {
        SubtitleRig rig(false, true);
        // Three cues fit into one batch, so the first failing request decides the whole run.
        rig.load("a.srt", queueSrtOf(3).toUtf8());
        waitForTask(rig.notifier().translateAll());
        const SubtitleTranslationState state = rig.state();
        QVERIFY(!state.isTranslating);
        QCOMPARE(state.translatedCount, 0);
        QVERIFY(!state.isAllTranslated());
        QCOMPARE(state.errorMessage.value_or(QString()), QStringLiteral("翻译失败: ") + translationGenericFailure());
    }

    // With 45 cues the requests carry 20, 20 and 5 texts, beginning with cue 1, cue 21 and cue 41.
    // Each batch is held, examined and answered before the next may appear.
    void batchesOfTwentyOneAfterAnother()
    {
        SubtitleRig rig(true);
        FakeTranslationService &fake = rig.fake;
        ProviderContainer &container = rig.container;
        rig.load("a.srt", queueSrtOf(45).toUtf8());
        auto run = rig.notifier().translateAll();
        const QList<int> sizes{20, 20, 5};
        for (int batch = 0; batch < 3; ++batch) {
            // The count of held batches does not drop when one is completed, so the wait is for
            // batch + 1.
            QVERIFY(QTest::qWaitFor([&] { return fake.client->heldBatches.count() == batch + 1; }));
            // Strictly one request after another.
            QCOMPARE(fake.client->batchRequests.size(), batch + 1);
            const auto &request = fake.client->batchRequests.at(batch);
            QCOMPARE(request.texts_size(), sizes.at(batch));
            QCOMPARE(request.texts(0), QStringLiteral("cue %1").arg(batch * 20 + 1).toStdString());
            // Each answer contains its source text, so a translation that landed on the wrong cue
            // would be noticed.
            QStringList answers;
            for (const auto &text : request.texts())
                answers << QStringLiteral("译") + QString::fromStdString(text);
            fake.client->heldBatches.complete(batch, batchAnswerOf(answers));
            // The count is capped at the number of cues: 20, then 40, then 45 instead of 60.
            // Progress follows as 20/45, 40/45 and 1.
            const int expected = std::min(45, (batch + 1) * 20);
            QVERIFY(QTest::qWaitFor(
                [&] { return container.read(subtitleTranslationProvider).translatedCount == expected; }));
            QCOMPARE(container.read(subtitleTranslationProvider).progress(), double(expected) / 45.0);
        }
        waitForTask(std::move(run));
        const SubtitleTranslationState state = container.read(subtitleTranslationProvider);
        QVERIFY(state.isAllTranslated());
        QVERIFY(!state.isTranslating);
        // Index 44 is the last cue. Its text proves that the short final batch was placed after
        // the two full ones.
        QCOMPARE(state.entries.at(44).translatedText, QStringLiteral("译cue 45"));
    }

    void shortAnswerNeverOffersAnExportWithEmptyTexts()
    {
        SubtitleRig rig(false);
        // One answer for two cues. The missing one must leave its cue unmarked, so that the run
        // ends with a count of 1 and isAllTranslated stays false.
        rig.fake.client->batchAnswer = [](const translationpb::TranslateBatchRequest &) {
            return batchAnswerOf({QStringLiteral("only one")});
        };
        rig.load("a.srt", queueSrtOf(2).toUtf8());
        waitForTask(rig.notifier().translateAll());
        const SubtitleTranslationState state = rig.state();
        QCOMPARE(state.translatedCount, 1);
        QVERIFY(!state.isAllTranslated());
        QVERIFY(state.entries.at(0).isTranslated);
        QVERIFY(!state.entries.at(1).isTranslated);
    }

    void cancelMergesTheBatchInFlightAndSendsNoMore()
    {
        SubtitleRig rig(true);
        FakeTranslationService &fake = rig.fake;
        rig.load("a.srt", queueSrtOf(45).toUtf8());
        auto run = rig.notifier().translateAll();
        // The first batch is already held when translateAll returns, so it can be completed
        // without waiting. All 20 answers are equal, since only the batch they came from matters
        // here.
        fake.client->heldBatches.complete(0, batchAnswerOf(QStringList(20, QStringLiteral("x"))));
        QVERIFY(QTest::qWaitFor([&] { return fake.client->heldBatches.count() == 2; }));
        // Cancelling happens while the second batch is on its way. Its answer is still merged,
        // giving 20 + 20 = 40 cues, and the last 5 are never requested.
        rig.notifier().cancelTranslation();
        fake.client->heldBatches.complete(1, batchAnswerOf(QStringList(20, QStringLiteral("y"))));
        waitForTask(std::move(run));
        const SubtitleTranslationState state = rig.state();
        QCOMPARE(fake.client->batchRequests.size(), 2);
        QCOMPARE(state.translatedCount, 40);
        // Index 39 is the last cue of the second batch, so the whole batch was merged and not just
        // its beginning.
        QCOMPARE(state.entries.at(39).translatedText, QStringLiteral("y"));
        QVERIFY(!state.isTranslating);
    }

    void fileLoadedDuringARunKeepsItsCues()
    {
        SubtitleRig rig(true);
        // 25 cues need two batches, so a run that wrongly continued after the new load would show
        // up as a second request.
        rig.load("a.srt", queueSrtOf(25).toUtf8());
        auto run = rig.notifier().translateAll();
        // Loading replaces the entries while the first batch of a.srt is still unanswered.
        rig.load("b.srt", queueSrtOf(2, "new").toUtf8());
        // The 20 late answers belong to cues that are gone. They must not be written to the 2 new
        // ones, and the run has to end without leaving isTranslating set.
        rig.fake.client->heldBatches.complete(0, batchAnswerOf(QStringList(20, QStringLiteral("old"))));
        waitForTask(std::move(run));
        const SubtitleTranslationState state = rig.state();
        QCOMPARE(rig.fake.client->batchRequests.size(), 1);
        QCOMPARE(state.loadedFileName.value_or(QString()), QStringLiteral("b.srt"));
        QCOMPARE(state.entries.size(), 2);
        QCOMPARE(state.entries.at(0).originalText, QStringLiteral("new 1"));
        QVERIFY(!state.entries.at(0).isTranslated);
        QCOMPARE(state.translatedCount, 0);
        QVERIFY(!state.isTranslating);
    }
};

class TestLanguageDetect final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankTextChangesNothingAndLiteFails()
    {
        ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt)}};
        auto &notifier = container.notifier(languageDetectProvider);
        // Text made only of spaces counts as blank. The whole state is compared, so neither a busy
        // flag nor an error may remain.
        notifier.setInputText(QStringLiteral("   "));
        const LanguageDetectState before = container.read(languageDetectProvider);
        waitForTask(notifier.detect());
        QCOMPARE(container.read(languageDetectProvider), before);

        notifier.setInputText(QStringLiteral("bonjour"));
        waitForTask(notifier.detect());
        LanguageDetectState state = container.read(languageDetectProvider);
        QVERIFY(!state.isDetecting);
        QVERIFY(state.results.isEmpty());
        QCOMPARE(state.errorMessage.value_or(QString()), QStringLiteral("检测失败: ") + translationGenericFailure());
        // Any edit removes the error, because it described the earlier text.
        notifier.setInputText(QStringLiteral("bonjour!"));
        QVERIFY(!container.read(languageDetectProvider).errorMessage);
    }

    void candidatesKeepTheServiceOrderAndNamelessShowTheirCode()
    {
        FakeTranslationService fake;
        fake.client->detectAnswer = [](const translationpb::DetectLanguageRequest &) {
            translationpb::DetectLanguageResponse response;
            auto *first = response.add_detected_languages();
            first->set_language_code("fr");
            first->set_name("法语");
            first->set_confidence(0.9);
            // The second candidate gets no name, so its code xx has to appear in the name's place
            // in the results.
            auto *second = response.add_detected_languages();
            second->set_language_code("xx");
            second->set_confidence(0.1);
            return response;
        };
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(languageDetectProvider);
        // The spaces around the word must reach the service unchanged; trimming may decide whether
        // a text is blank, but not what is sent.
        notifier.setInputText(QStringLiteral(" bonjour "));
        waitForTask(notifier.detect());
        QCOMPARE(fake.client->detectRequests.at(0).text(), std::string(" bonjour "));
        const LanguageDetectState state = container.read(languageDetectProvider);
        QCOMPARE(state.results, (QList<DetectedLanguageResult>{{"fr", "法语", 0.9}, {"xx", "xx", 0.1}}));
    }

    void resultForAChangedTextIsDropped()
    {
        FakeTranslationService fake;
        // Holding the detection gives the test time to edit the text before the answer arrives.
        fake.client->holdDetections = true;
        ProviderContainer container{{fake.override()}};
        auto &notifier = container.notifier(languageDetectProvider);
        notifier.setInputText(QStringLiteral("hello"));
        auto run = notifier.detect();
        // detect() sets the flag before its first wait, so it is visible as soon as the call
        // returns.
        QVERIFY(container.read(languageDetectProvider).isDetecting);
        // The text differs from the one the pending request was made for. The answer is therefore
        // dropped, but the run must still clear isDetecting.
        notifier.setInputText(QStringLiteral("hallo"));
        translationpb::DetectLanguageResponse response;
        response.add_detected_languages()->set_language_code("en");
        fake.client->heldDetections.complete(0, response);
        waitForTask(std::move(run));
        const LanguageDetectState state = container.read(languageDetectProvider);
        QVERIFY(!state.isDetecting);
        QVERIFY(state.results.isEmpty());
        QCOMPARE(state.inputText, QStringLiteral("hallo"));
    }
};

// The three classes share no state and are registered separately. The .moc include has to follow
// them, as they use Q_OBJECT in a source file.
APP_TEST(TestFileTranslationQueue)
APP_TEST(TestSubtitleTranslation)
APP_TEST(TestLanguageDetect)
#include "test_translation_queues.moc"
