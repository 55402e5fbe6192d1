/*
 * Checks the decisions behind the composer and the voice card as plain function calls, with no
 * composer widget or chat harness. Most tests are tables: a _data slot fills rows and the slot of
 * the same name runs once per row, comparing one rule's result with the expected column.
 * Asynchronous helpers are run to completion through runComposerTask, which also lets their
 * exceptions reach the test. Small builders supply failures and speech commands that differ in one
 * value at a time, so a changed result can be traced to that value.
 */
#include "llm_provider_fakes.h"

#include "base/errors.h"
#include "base/timeout_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "features/llm/domain/models/chat/pending_chat_attachment.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/screens/composer_rules.h"
#include "features/llm/presentation/screens/global_speech_rules.h"
#include "features/llm/ui/widgets/chat/attachments/chat_attachment_panel.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace {

// Fills in the kind alone; the data-state checks below therefore depend on nothing else in the
// failure.
CommonPublicFailure composerRuleFailure(CommonPublicFailureKind kind)
{
    CommonPublicFailure::Fields fields;
    fields.kind = kind;
    return CommonPublicFailure(fields);
}

// Space s1, project p and revision 1 of the account are fixed, so the thread is the only part of
// the command a caller varies. Tests provoke the other mismatches by changing the context.
SpeechWorkbenchCommand commandFor(const QString &thread)
{
    SpeechWorkbenchCommand command;
    command.transcript = QStringLiteral("hi");
    command.target = SpeechSessionTarget{QStringLiteral("s1"), QStringLiteral("p"), thread};
    command.scope = ProfileIdentityScope(QStringLiteral("profile"), 1);
    return command;
}

// Blocks until the coroutine has finished and returns its value. An exception thrown in the task
// comes out here, which the remote folder check relies on.
template <typename T>
T runComposerTask(QCoro::Task<T> task)
{
    return waitForTask(std::move(task));
}

} // namespace

// The composer's decisions without a widget: the MIME table, attachment
// messages, the send checks, the secret dialog's rule and the voice card's table.
class TestChatComposerRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The type follows from the text after the last dot, without regard to case: "archive.tar.gz"
    // is looked up as "gz" and "clip.JPE" as "jpe". Unknown endings fall back to
    // application/octet-stream.
    void mimeTypes_data()
    {
        // Qt Test turns the plain string literals in the rows into QString, which is why these
        // columns can be QString.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // clang-format off
        QTest::newRow("upper-case jpe") << "clip.JPE" << "image/jpeg";
        QTest::newRow("markdown") << "notes.markdown" << "text/markdown";
        QTest::newRow("last dot") << "a.b.yml" << "text/yaml";
        QTest::newRow("tar") << "backup.tar" << "application/x-tar";
        QTest::newRow("tar.gz") << "archive.tar.gz" << "application/gzip";
        // Nothing follows the dot, so there is no ending to look up and the fallback applies.
        QTest::newRow("trailing dot") << "x." << "application/octet-stream";
        QTest::newRow("no dot") << "README" << "application/octet-stream";
        // Without a dot the whole name serves as the ending, so a file called "pdf" is taken for a
        // PDF, while "README" matches no entry.
        QTest::newRow("whole name") << "pdf" << "application/pdf";
        // The leading dot counts like any other: the ending is "bashrc", which is not in the
        // table.
        QTest::newRow("hidden file") << ".bashrc" << "application/octet-stream";
        QTest::newRow("pdf") << "Report.PDF" << "application/pdf";
        // clang-format on
    }
    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(guessAttachmentMimeType(name), type);
    }

    // Picking a folder yields an attachment named after the last path segment, "reports" for
    // /srv/data/reports. The size is 0 and the directory type is fixed, so neither depends on the
    // folder's contents.
    void pickedFolderIsNamedByItsLastSegment()
    {
        FakePlatform platform;
        // The answer is queued before the picker is called; the fake platform must already exist
        // so that its file picker is the one used.
        platform.filePicker->answers.push_back({QStringLiteral("/srv/data/reports")});
        const std::optional<PendingChatAttachment> folder = runComposerTask(pickChatFolder());
        QVERIFY(folder);
        QCOMPARE(folder->name, QStringLiteral("reports"));
        QCOMPARE(folder->path, QStringLiteral("/srv/data/reports"));
        QCOMPARE(folder->size, qint64(0));
        QCOMPARE(folder->mimeType, QStringLiteral("inode/directory"));
        QVERIFY(folder->isFolder);
        QVERIFY(!folder->isImage);
    }

    // The same two attachments are built for a local and for a remote agent. Locally the path
    // becomes the url and nothing is uploaded; remotely each file goes through the upload and its
    // returned url is used.
    void attachmentMessagesFollowTheMachine()
    {
        const QList<PendingChatAttachment> pending{
            {QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), 10, QStringLiteral("image/png"), true, false},
            {QStringLiteral("b.txt"), QStringLiteral("/tmp/b.txt"), 3, QStringLiteral("text/plain"), false, false}};
        QStringList uploads;
        const RunAttachmentUpload upload = [&uploads](llmpb::AttachmentKind kind, QString, QString name, QString,
                                                      QString projectId, qint64) -> QCoro::Task<llmpb::Attachment> {
            // Recording name and project together proves that both arguments arrive in the right
            // place; "a.png" in project p gives "a.png@p".
            uploads.append(name + QLatin1Char('@') + projectId);
            llmpb::Attachment message;
            message.set_kind(kind);
            message.set_url("remote://" + name.toStdString());
            co_return message;
        };
        const QList<llmpb::Attachment> local =
            runComposerTask(buildAttachmentMessages(pending, true, QStringLiteral("p"), upload));
        QCOMPARE(local.size(), 2);
        QCOMPARE(local.at(0).url(), std::string("/tmp/a.png"));
        // The kind comes from the attachment's image flag: the first entry has it set and the
        // second does not.
        QCOMPARE(local.at(0).kind(), llmpb::ATTACHMENT_KIND_IMAGE);
        QCOMPARE(local.at(1).kind(), llmpb::ATTACHMENT_KIND_FILE);
        QVERIFY(uploads.isEmpty());
        const QList<llmpb::Attachment> remote =
            runComposerTask(buildAttachmentMessages(pending, false, QStringLiteral("p"), upload));
        // The list comparison also fixes the order: uploads run in the order of the pending
        // attachments.
        QCOMPARE(uploads, (QStringList{QStringLiteral("a.png@p"), QStringLiteral("b.txt@p")}));
        QCOMPARE(remote.at(1).url(), std::string("remote://b.txt"));
        QList<PendingChatAttachment> withFolder = pending;
        // Two valid files come before the folder, so this also shows that one folder is enough to
        // fail the whole list.
        withFolder.append(
            {QStringLiteral("d"), QStringLiteral("/tmp/d"), 0, QStringLiteral("inode/directory"), false, true});
        try {
            runComposerTask(buildAttachmentMessages(withFolder, false, QStringLiteral("p"), upload));
            // Reached only if no exception was thrown. It makes a silently accepted folder fail
            // the test, where an empty try block would pass.
            QFAIL("a remote folder was accepted");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Remote folder attachments are not supported"));
        }
    }

    // Sending has two modes. A new run needs content and a loaded conversation; while generating,
    // the text is guidance and needs an active run instead.
    void sendRules_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<int>("attachments");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("activeRun");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("canSend");
        // clang-format off
        QTest::newRow("text loaded") << "hi" << 0 << false << false << true << true;
        QTest::newRow("text not loaded") << "hi" << 0 << false << false << false << false;
        QTest::newRow("blank") << "   " << 0 << false << false << true << false;
        // Content means text that is not blank or at least one attachment, so one file makes up
        // for a draft of spaces.
        QTest::newRow("blank with file") << "   " << 1 << false << false << true << true;
        // Loaded is false here and true in the next row, and the results are the reverse: while
        // generating, the run id decides and the loaded flag does not.
        QTest::newRow("steer with run") << "hi" << 0 << true << true << false << true;
        QTest::newRow("steer without run") << "hi" << 0 << true << false << true << false;
        // clang-format on
    }
    void sendRules()
    {
        QFETCH(QString, draft);
        QFETCH(int, attachments);
        QFETCH(bool, generating);
        QFETCH(bool, activeRun);
        QFETCH(bool, loaded);
        QFETCH(bool, canSend);
        QCOMPARE(composer_rules::canSend(draft, attachments, generating, activeRun, loaded), canSend);
    }

    // A run id counts only when it is present and not empty, so an id that has been set to an
    // empty string does not enable steering.
    void runIdsAndHeights()
    {
        QVERIFY(!composer_rules::hasActiveRun(std::nullopt));
        QVERIFY(!composer_rules::hasActiveRun(QString()));
        QVERIFY(composer_rules::hasActiveRun(QStringLiteral("r1")));
        // The three results fit 28% of the given height kept between 160 and 300: 800 gives 224,
        // while 400 would give 112 and is raised to 160, and 2000 would give 560 and is cut to
        // 300.
        QCOMPARE(composer_rules::inputMaxHeight(400), 160);
        QCOMPARE(composer_rules::inputMaxHeight(800), 224);
        QCOMPARE(composer_rules::inputMaxHeight(2000), 300);
    }

    // An initial prompt is applied only if it is new, not blank, and the draft holds no real text.
    // The applied prompt is trimmed.
    void initialPrompts_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("result"); // "-" keeps the draft
        // clang-format off
        QTest::newRow("empty draft") << "" << "  new  " << "" << "new";
        QTest::newRow("blank draft") << "" << "new" << "   " << "new";
        QTest::newRow("typed draft") << "" << "new" << "mine" << "-";
        // The prompts are compared after trimming, so "new " and " new" are the same prompt and do
        // not refill a draft the user has emptied.
        QTest::newRow("same prompt") << "new " << " new" << "" << "-";
        QTest::newRow("no prompt") << "old" << "" << "" << "-";
        // clang-format on
    }
    void initialPrompts()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QString, draft);
        QFETCH(QString, result);
        const std::optional<QString> replacement = composer_rules::draftForInitialPrompt(previous, next, draft);
        // No replacement is returned as nullopt, which is mapped to "-" so that it can be told
        // apart from any prompt text in the table.
        QCOMPARE(replacement.value_or(QStringLiteral("-")), result);
    }

    // Decides what the user is told about their data after a failed send. Refusals for
    // authorization, authentication or an invalid request mean nothing changed; an internal
    // failure or an unrelated exception leaves the outcome unknown, since the request may have
    // taken effect.
    void failureDataStates()
    {
        using K = CommonPublicFailureKind;
        const auto state = [](const std::exception_ptr &error) { return composer_rules::sendFailureDataState(error); };
        QCOMPARE(state(std::make_exception_ptr(composerRuleFailure(K::authorization))),
                 AppFeedbackDataState::unchanged);
        QCOMPARE(state(std::make_exception_ptr(composerRuleFailure(K::authentication))),
                 AppFeedbackDataState::unchanged);
        QCOMPARE(state(std::make_exception_ptr(composerRuleFailure(K::invalidRequest))),
                 AppFeedbackDataState::unchanged);
        QCOMPARE(state(std::make_exception_ptr(composerRuleFailure(K::internal))),
                 AppFeedbackDataState::completionUnknown);
        QCOMPARE(state(std::make_exception_ptr(StateError(QStringLiteral("x")))),
                 AppFeedbackDataState::completionUnknown);
        QVERIFY(composer_rules::isInvalidRequest(std::make_exception_ptr(composerRuleFailure(K::invalidRequest))));
        // Another public failure kind must not count as an invalid request, as that answer opens
        // the way to the provider-specific notice.
        QVERIFY(!composer_rules::isInvalidRequest(std::make_exception_ptr(composerRuleFailure(K::notFound))));
    }

    // A command is accepted when account, space, project and thread match. The check returns
    // nullopt on success and otherwise the text to show.
    void speechCommandChecks()
    {
        composer_rules::SpeechCommandContext context;
        context.scope = ProfileIdentityScope(QStringLiteral("profile"), 1);
        // The surrounding spaces are deliberate: the active space id is trimmed before it is
        // compared with the command's "s1".
        context.activeSpaceId = QStringLiteral(" s1 ");
        context.project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
        QCOMPARE(composer_rules::speechCommandTargetFailure(commandFor(QStringLiteral("t")), context), std::nullopt);
        QCOMPARE(composer_rules::speechCommandTargetFailure(commandFor(QStringLiteral("other")), context),
                 QStringLiteral("语音命令目标与当前 AI 工作台不一致"));
        // Same profile, but revision 2 against the command's 1. That alone rejects the command,
        // with the account message, even though its target still matches.
        context.scope = ProfileIdentityScope(QStringLiteral("profile"), 2);
        QCOMPARE(composer_rules::speechCommandTargetFailure(commandFor(QStringLiteral("t")), context),
                 QStringLiteral("语音命令所属账户已切换"));
        // The snapshot check is separate from the target check: an empty message list for the
        // right project and thread is enough, but a snapshot that does not exist yet means the
        // history is still loading.
        CurrentMessageSnapshot snapshot{QStringLiteral("p"), QStringLiteral("t"), {}};
        QCOMPARE(composer_rules::speechCommandSnapshotFailure(commandFor(QStringLiteral("t")), snapshot), std::nullopt);
        QCOMPARE(composer_rules::speechCommandSnapshotFailure(commandFor(QStringLiteral("t")), std::nullopt),
                 QStringLiteral("语音交互记录尚未加载完成"));
    }

    // Knowledge bases are stored among the tool ids and recognised by the "kb/" prefix, so of the
    // three ids here two count and the plain "t" does not. With no project open, both counts are
    // 0.
    void contextCounts()
    {
        ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
        project.selectedToolIds = {QStringLiteral("kb/p"), QStringLiteral("kb/q"), QStringLiteral("t")};
        project.selectedSkillIds = {QStringLiteral("s")};
        QCOMPARE(composer_rules::knowledgeBaseCount(project), 2);
        QCOMPARE(composer_rules::skillCount(project), 1);
        QCOMPARE(composer_rules::knowledgeBaseCount(std::nullopt), 0);
        QCOMPARE(composer_rules::skillCount(std::nullopt), 0);
    }

    // Authorizing needs the confirmation box ticked and a value for each requirement that is not
    // optional. Values are matched to requirements by position.
    void secretAuthorizeRule_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("optionalSecond");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("all filled") << QStringList{"a", "b"} << false << true << true;
        // Values are not trimmed: a single space may be part of a real secret, so it counts as
        // filled, unlike a chat draft of spaces.
        QTest::newRow("one space counts") << QStringList{" ", "b"} << false << true << true;
        QTest::newRow("box off") << QStringList{"a", "b"} << false << false << false;
        QTest::newRow("required empty") << QStringList{"a", ""} << false << true << false;
        QTest::newRow("optional empty") << QStringList{"a", ""} << true << true << true;
        // clang-format on
    }
    void secretAuthorizeRule()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, optionalSecond);
        QFETCH(bool, confirmed);
        QFETCH(bool, enabled);
        SkillSecretInputRequirement second;
        second.optional = optionalSecond;
        // The first requirement keeps its defaults and is treated as required; only the second
        // changes with the column, so the optional rows concern index 1.
        QCOMPARE(skill_secret_rules::canAuthorize({SkillSecretInputRequirement{}, second}, values, confirmed), enabled);
    }

    // A digest is shown as lower-case hex with two digits per byte, so the leading 00 is kept. The
    // supporting text joins source and target, and the optional label is appended only when the
    // requirement is optional.
    void secretTexts()
    {
        QCOMPARE(skill_secret_rules::digestText(QByteArray::fromHex("00ab10ff")), QStringLiteral("00ab10ff"));
        SkillSecretInputRequirement requirement;
        requirement.sourceText = QStringLiteral("deploy.sh");
        requirement.targetText = QStringLiteral("API");
        QCOMPARE(skill_secret_rules::supportingText(requirement, QStringLiteral("Optional")),
                 QStringLiteral("deploy.sh → API"));
        requirement.optional = true;
        QCOMPARE(skill_secret_rules::supportingText(requirement, QStringLiteral("Optional")),
                 QStringLiteral("deploy.sh → API · Optional"));
    }

    // Follows one secret from the typed buffer to the wipe. QByteArray normally shares its data
    // between copies, and overwriting a shared copy would detach it and leave the original bytes
    // in memory, so the holder needs storage of its own.
    void secretValuesAreUnsharedAndWiped()
    {
        QByteArray typed = QByteArrayLiteral("s3cret");
        auto values = std::make_shared<SkillSecretValues>();
        QByteArray *kept = values->add(typed);
        QCOMPARE(*kept, QByteArrayLiteral("s3cret"));
        // Adding clears the caller's buffer in place: its length stays 6 and its bytes become
        // zero, while the kept copy still reads "s3cret".
        QCOMPARE(typed, QByteArray(6, '\0'));
        QVERIFY(!kept->isSharedWith(typed));
        values->wipe();
        // The pointer returned by add is still valid after the wipe and sees the zeros, so the
        // holder overwrites its entry and does not remove it.
        QCOMPARE(*kept, QByteArray(6, '\0'));
    }

    // Maps the phase of the voice card to its main and secondary button. A pending action hides
    // both, so a second press cannot overlap the first.
    void voiceCardActions_data()
    {
        using P = GlobalSpeechPhase;
        using A = GlobalSpeechAction;
        QTest::addColumn<P>("phase");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("configuration");
        QTest::addColumn<A>("main");
        QTest::addColumn<A>("secondary");
        QTest::newRow("pending hides both") << P::speaking << true << false << A::none << A::none;
        // Speaking and executing are the phases with two choices: ending just the current playback
        // or run, or ending the whole session.
        QTest::newRow("speaking") << P::speaking << false << false << A::stopPlayback << A::stopSession;
        QTest::newRow("executing") << P::executing << false << false << A::cancelRun << A::stopSession;
        QTest::newRow("listening") << P::listening << false << false << A::stop << A::none;
        QTest::newRow("transcribing") << P::transcribing << false << false << A::stop << A::none;
        // The configuration flag turns the main action of an error from resuming into opening the
        // settings, since trying again would not help with a setup problem.
        QTest::newRow("error, configure") << P::error << false << true << A::openSettings << A::none;
        QTest::newRow("error") << P::error << false << false << A::resume << A::none;
        QTest::newRow("stopped") << P::stopped << false << false << A::resume << A::none;
        QTest::newRow("stopped pending") << P::stopped << true << false << A::none << A::none;
        QTest::newRow("hidden") << P::hidden << false << false << A::none << A::none;
        QTest::newRow("restoring") << P::restoring << false << false << A::none << A::none;
    }
    void voiceCardActions()
    {
        QFETCH(GlobalSpeechPhase, phase);
        QFETCH(bool, pending);
        QFETCH(bool, configuration);
        QFETCH(GlobalSpeechAction, main);
        QFETCH(GlobalSpeechAction, secondary);
        // Both actions come from one call, so a row checks the pair that would be shown together.
        const GlobalSpeechActions actions = global_speech_rules::actionsFor(phase, pending, configuration);
        QCOMPARE(actions.main, main);
        QCOMPARE(actions.secondary, secondary);
    }

    // Picks the status text for a spoken answer that could not be played. Cancellation and timeout
    // have their own texts; an exception of an unrelated type gets the same text as a general
    // failure, so there is still a message to show.
    void spokenAnswerFailures()
    {
        const auto key = [](const std::exception_ptr &error) {
            return QString::fromUtf8(global_speech_rules::answerFailureText(error).key);
        };
        QCOMPARE(key(std::make_exception_ptr(SpeechOutputFailure(SpeechOutputFailureKind::cancelled))),
                 QStringLiteral("llm.voice.status.tts_cancelled"));
        QCOMPARE(key(std::make_exception_ptr(SpeechOutputFailure(SpeechOutputFailureKind::failed))),
                 QStringLiteral("llm.voice.status.tts_failed"));
        QCOMPARE(key(std::make_exception_ptr(TimeoutError(QStringLiteral("late"), std::chrono::milliseconds(5000)))),
                 QStringLiteral("llm.voice.status.tts_timeout"));
        QCOMPARE(key(std::make_exception_ptr(StateError(QStringLiteral("x")))),
                 QStringLiteral("llm.voice.status.tts_failed"));
    }
};

// As the class with Q_OBJECT lives in this source file, its generated .moc file has to be included
// after the class definition.
APP_TEST(TestChatComposerRules)
#include "test_chat_composer_rules.moc"
