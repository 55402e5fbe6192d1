/*
 * Checks the naming of threads and projects from their chat messages: cleaning a request into a
 * short title, deciding whether a thread may be renamed, and the rename itself. The pure functions
 * are tested with tables, the generator through a container with fake gateways. A thread title
 * starts from a completed exchange, then lists the project's threads to see the current title and
 * version, and then renames. Holding that listing leaves a run in flight, so the tests can see
 * what a second request, a new build or a project title does to it.
 */
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_title_generator.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtTest/QtTest>

namespace {

const QString kTitleProject = QStringLiteral("p1");
const QString kTitleThread = QStringLiteral("t1");

// Stands in for the message list's build: each build owns one generator and
// disposes it when replaced.
inline const Provider<std::shared_ptr<TitleGenerator>> titleGeneratorProvider{[](Ref &ref) {
    // The generator gets a shared reference to the provider's element, since its work can still be
    // running after this function returns.
    auto generator = std::make_shared<TitleGenerator>(ref.element().sharedRef());
    // The capture shares ownership, so the generator still exists when the container disposes this
    // build.
    ref.onDispose([generator] { generator->dispose(); });
    return generator;
}};

// The status defaults to completed because an answer in another state does not count for a title;
// tests that need one pass it.
ChatMessage titleMessage(MessageRole role, const QString &content, MessageStatus status = MessageStatus::completed)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    m.status = status;
    return m;
}

// The smallest conversation that gives a thread title: a user request followed by a completed
// answer.
QList<ChatMessage> answered(const QString &request)
{
    return {titleMessage(MessageRole::user, request), titleMessage(MessageRole::assistant, QStringLiteral("answer"))};
}

QString repeatedText(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Sets up one project with one listed thread at version 2 that still has its default title, so
// automatic naming succeeds unless a test changes something.
struct TitleFixture
{
    TitleFixture()
    {
        llmpb::Thread thread = threadRecord(kTitleProject, kTitleThread, 2);
        fakes.threads.userThreads[kTitleProject] = {thread};
        fakes.projects.pages = {projectPage({projectRecord(kTitleProject)})};
    }
    // Read again on each call. Until the provider is invalidated this gives the same generator, so
    // the busy state carries over between calls.
    TitleGenerator &generator() { return *fakes.container.read(titleGeneratorProvider); }

    FakeProviders fakes;
};

} // namespace

class TestTitleGenerator final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localTitle_data();
    void localTitle();
    void canAutoName_data();
    void canAutoName();
    void titleSource();
    void namesDefaultThread();
    void nothingToName_data();
    void nothingToName();
    void voiceProjectsAreNeverNamed();
    void busyDropsSecondRequest();
    void newBuildStopsRenameInFlight();
    void failureIsLogged();
    void projectTitleFromLastUserMessage();
};

void TestTitleGenerator::localTitle_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("title");

    // The outer blanks go first, then both markers "## " and "1. ", and then the curly quotes
    // around the rest.
    QTest::newRow("markers, quotes and blanks")
        << QStringLiteral("  ## 1. \u201CPlan the trip\u201D  ") << QStringLiteral("Plan the trip");
    // Wide and no-break spaces count as blanks: they vanish at the ends, and the two in the middle
    // become one plain space.
    QTest::newRow("ideographic and no-break spaces")
        << QStringLiteral("\u3000\u00A0Hello\u3000\u00A0world\u3000") << QStringLiteral("Hello world");
    // A control character turns into a space instead of vanishing, so the words beside it do not
    // run together.
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\u0001d\u007Fe") << QStringLiteral("a b c d e");
    QTest::newRow("stacked markers") << QStringLiteral("> - * Item") << QStringLiteral("Item");
    QTest::newRow("numbered with parenthesis") << QStringLiteral("2) step") << QStringLiteral("step");
    QTest::newRow("numbered with ideographic comma")
        << QStringLiteral("3\u3001\u6B65\u9AA4") << QStringLiteral("\u6B65\u9AA4");
    // Quotes are stripped in layers: the outer corner brackets and the inner ones both go.
    QTest::newRow("corner brackets") << QStringLiteral("\u300C\u300E\u4F60\u597D\u300F\u300D")
                                     << QStringLiteral("\u4F60\u597D");
    // Nothing is left after stripping, and the empty result means there is no title to set.
    QTest::newRow("only quotes") << QStringLiteral("\"'\u2018\u2019\u201C\u201D\u300C\u300D") << QString();
    QTest::newRow("only a marker") << QStringLiteral("## ") << QString();
    QTest::newRow("30 code points stay") << repeatedText(QStringLiteral("a"), 30)
                                         << repeatedText(QStringLiteral("a"), 30);
    // A cut title has 29 characters and the ellipsis, so it ends up at the limit of 30 again.
    QTest::newRow("31 code points are cut")
        << repeatedText(QStringLiteral("a"), 31) << repeatedText(QStringLiteral("a"), 29) + QStringLiteral("…");
    // An emoji takes two UTF-16 units, so 30 of them make a QString of size 60. Counting units
    // would cut this text, possibly in the middle of a pair.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("30 emoji stay") << repeatedText(emoji, 30) << repeatedText(emoji, 30);
    QTest::newRow("31 emoji are cut") << repeatedText(emoji, 31) << repeatedText(emoji, 29) + QStringLiteral("…");
}

void TestTitleGenerator::localTitle()
{
    QFETCH(QString, request);
    QFETCH(QString, title);
    QCOMPARE(buildLocalTaskTitle(request), title);
}

void TestTitleGenerator::canAutoName_data()
{
    // "change" names the one thing that differs from a thread that may be named; text after
    // "title:" becomes the title.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("新任务") << "title:新任务" << true;
    QTest::newRow("新任務") << "title:新任務" << true;
    // Blanks around a default title do not turn it into a user title.
    QTest::newRow("New task") << "title: New task " << true;
    QTest::newRow("New Task") << "title:New Task" << true;
    QTest::newRow("empty title") << "title:" << true;
    QTest::newRow("a user title") << "title:My plan" << false;
    QTest::newRow("a sub-thread") << "parent" << false;
    QTest::newRow("an archived thread") << "archived" << false;
    QTest::newRow("version 0") << "version0" << false;
    QTest::newRow("an agent thread") << "agent" << false;
    QTest::newRow("another project") << "project" << false;
}

void TestTitleGenerator::canAutoName()
{
    QFETCH(QString, change);
    QFETCH(bool, allowed);

    // Version 2, the right ids and a default title: this thread would pass, so a refusal comes
    // from the change made below.
    llmpb::Thread thread = threadRecord(kTitleProject, kTitleThread, 2);
    // mid(6) skips the prefix "title:"; the row with nothing after it sets an empty title.
    if (change.startsWith(QLatin1String("title:")))
        thread.set_title(toWire(change.mid(6)));
    else if (change == QLatin1String("parent"))
        thread.set_parent_thread_id("root");
    else if (change == QLatin1String("archived"))
        thread.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED);
    else if (change == QLatin1String("version0"))
        thread.set_version(0);
    else if (change == QLatin1String("agent"))
        thread.set_kind(llmpb::THREAD_KIND_AGENT);
    else if (change == QLatin1String("project"))
        thread.set_project_id("p2");
    QCOMPARE(canAutoNameThread(thread, kTitleProject, kTitleThread), allowed);
}

void TestTitleGenerator::titleSource()
{
    QCOMPARE(completedTitleSource({}), std::nullopt);
    // An answer without a request before it gives no source, and neither does a request whose
    // answer ended in an error.
    QCOMPARE(completedTitleSource({titleMessage(MessageRole::assistant, QStringLiteral("a"))}), std::nullopt);
    QCOMPARE(completedTitleSource({titleMessage(MessageRole::user, QStringLiteral("q")),
                                   titleMessage(MessageRole::assistant, QStringLiteral("a"), MessageStatus::error)}),
             std::nullopt);
    // The second answer is still streaming, but the first exchange is complete, so its request
    // "first" is the source.
    const QList<ChatMessage> messages = {
        titleMessage(MessageRole::user, QStringLiteral("first")),
        titleMessage(MessageRole::assistant, QStringLiteral("a1")),
        titleMessage(MessageRole::user, QStringLiteral("second")),
        titleMessage(MessageRole::assistant, QStringLiteral("a2"), MessageStatus::streaming),
    };
    QCOMPARE(completedTitleSource(messages)->content, QStringLiteral("first"));
}

void TestTitleGenerator::namesDefaultThread()
{
    TitleFixture f;
    // No wait is needed before the checks: without a hold the fake gateways answer inside this
    // call.
    f.generator().scheduleThreadAutoTitle(kTitleProject, kTitleThread,
                                          answered(QStringLiteral("  # \u201CHello world\u201D  ")));
    QCOMPARE(f.fakes.threads.userThreadCalls, QStringList{kTitleProject});
    QCOMPARE(f.fakes.threads.renames.size(), 1);
    // The rename sends the version found in the listing, 2, so the gateway can tell which state of
    // the thread it was based on.
    QCOMPARE(f.fakes.threads.renames.first().version, qint64(2));
    QCOMPARE(f.fakes.threads.renames.first().threadId, kTitleThread);
    QCOMPARE(f.fakes.threads.renames.first().title, QStringLiteral("Hello world"));
    QVERIFY(!f.generator().isBusy());
}

void TestTitleGenerator::nothingToName_data()
{
    QTest::addColumn<QString>("case_");
    // "listings" tells how far the run gets: 0 when the messages or ids already rule out a title,
    // 1 when the listed thread does.
    QTest::addColumn<int>("listings");

    QTest::newRow("a request of quotes only") << "quotes" << 0;
    QTest::newRow("no user message before the answer") << "no-user" << 0;
    QTest::newRow("a thread the user titled") << "user-title" << 1;
    QTest::newRow("a thread not listed") << "other-thread" << 1;
    QTest::newRow("an empty thread id") << "no-thread-id" << 0;
}

void TestTitleGenerator::nothingToName()
{
    QFETCH(QString, case_);
    QFETCH(int, listings);

    TitleFixture f;
    QList<ChatMessage> messages = answered(QStringLiteral("Plan"));
    QString threadId = kTitleThread;
    if (case_ == QLatin1String("quotes"))
        messages = answered(QStringLiteral("\u201C\u201D\"\""));
    else if (case_ == QLatin1String("no-user"))
        messages = {titleMessage(MessageRole::system, QStringLiteral("s")),
                    titleMessage(MessageRole::assistant, QStringLiteral("a"))};
    else if (case_ == QLatin1String("user-title"))
        f.fakes.threads.userThreads[kTitleProject].first().set_title("My own title");
    else if (case_ == QLatin1String("other-thread"))
        threadId = QStringLiteral("t9");
    else if (case_ == QLatin1String("no-thread-id"))
        threadId.clear();

    // Whatever the reason to stop, the generator must be idle afterwards, or it would drop the
    // next request.
    f.generator().scheduleThreadAutoTitle(kTitleProject, threadId, messages);
    QCOMPARE(f.fakes.threads.userThreadCalls.size(), listings);
    QVERIFY(f.fakes.threads.renames.isEmpty());
    QVERIFY(!f.generator().isBusy());
}

void TestTitleGenerator::voiceProjectsAreNeverNamed()
{
    TitleFixture f;
    ChatProject voice;
    voice.id = kTitleProject;
    voice.threadId = kTitleThread;
    voice.kind = ProjectKind::voiceInteraction;
    // The project's kind is taken from the current project, so it is set before the title is
    // scheduled.
    f.fakes.container.notifier(currentProjectProvider).setProject(voice);
    f.generator().scheduleThreadAutoTitle(kTitleProject, kTitleThread, answered(QStringLiteral("Plan")));
    // The kind is checked before the threads are listed, so a voice project costs no call.
    QVERIFY(f.fakes.threads.userThreadCalls.isEmpty());

    // Another project is named as usual.
    voice.id = QStringLiteral("p2");
    f.fakes.container.notifier(currentProjectProvider).setProject(voice);
    // The current voice project is now "p2", which says nothing about p1, so the same request goes
    // through.
    f.generator().scheduleThreadAutoTitle(kTitleProject, kTitleThread, answered(QStringLiteral("Plan")));
    QCOMPARE(f.fakes.threads.renames.size(), 1);
}

void TestTitleGenerator::busyDropsSecondRequest()
{
    TitleFixture f;
    f.fakes.threads.holds.hold(QStringLiteral("listUserThreads"));
    // With the listing held the first request stays in flight and the generator stays busy.
    f.generator().autoGenerateThreadTitle(answered(QStringLiteral("First")), kTitleProject, kTitleThread);
    QVERIFY(f.generator().isBusy());
    // Dropped, not queued: the call count stays at 1, and after the release the title is that of
    // the first request.
    f.generator().autoGenerateThreadTitle(answered(QStringLiteral("Second")), kTitleProject, kTitleThread);
    QCOMPARE(f.fakes.threads.userThreadCalls.size(), 1);
    f.fakes.threads.holds.release(QStringLiteral("listUserThreads"));
    QCOMPARE(f.fakes.threads.renames.size(), 1);
    QCOMPARE(f.fakes.threads.renames.first().title, QStringLiteral("First"));
    QVERIFY(!f.generator().isBusy());
}

void TestTitleGenerator::newBuildStopsRenameInFlight()
{
    TitleFixture f;
    f.fakes.threads.holds.hold(QStringLiteral("listUserThreads"));
    // The test's own pointer keeps the old generator alive past its disposal, so its state can
    // still be checked.
    const std::shared_ptr<TitleGenerator> old = f.fakes.container.read(titleGeneratorProvider);
    old->autoGenerateThreadTitle(answered(QStringLiteral("Plan")), kTitleProject, kTitleThread);
    QVERIFY(old->isBusy());

    f.fakes.container.invalidate(titleGeneratorProvider);
    // Reading after the invalidation makes the new build; the old generator was disposed and is no
    // longer busy.
    const std::shared_ptr<TitleGenerator> fresh = f.fakes.container.read(titleGeneratorProvider);
    QVERIFY(fresh != old);
    QVERIFY(!old->isBusy());
    // The old run now gets its listing, but it belongs to a disposed generator and must stop
    // before the rename.
    f.fakes.threads.holds.release(QStringLiteral("listUserThreads"));
    QVERIFY(f.fakes.threads.renames.isEmpty());

    // The new build names the thread on its own.
    fresh->autoGenerateThreadTitle(answered(QStringLiteral("Plan")), kTitleProject, kTitleThread);
    QCOMPARE(f.fakes.threads.renames.size(), 1);
}

void TestTitleGenerator::failureIsLogged()
{
    // Created before the fixture, so the log is already captured when the generator runs.
    LogCapture log;
    TitleFixture f;
    f.fakes.threads.failingProjects = {kTitleProject};
    f.generator().autoGenerateThreadTitle(answered(QStringLiteral("Plan")), kTitleProject, kTitleThread);
    // The failure is swallowed and logged with the gateway's text, and the busy state is cleared,
    // which makes the retry below possible.
    QVERIFY(log.contains(QStringLiteral("[AutoTitle] Thread 自动命名失败，后续历史恢复可重试: threads of p1 failed")));
    QVERIFY(!f.generator().isBusy());

    // The next load tries again.
    f.fakes.threads.failingProjects.clear();
    f.generator().autoGenerateThreadTitle(answered(QStringLiteral("Plan")), kTitleProject, kTitleThread);
    QCOMPARE(f.fakes.threads.renames.size(), 1);
}

void TestTitleGenerator::projectTitleFromLastUserMessage()
{
    TitleFixture f;
    // Reading the list loads it, and the current project comes from it. Without this and the event
    // loop run the dereference below would have no project.
    f.fakes.container.read(projectListProvider);
    drainEvents();
    const ChatProject project = *currentProjectOf(f.fakes.container);

    // A project title overrides an automatic thread title still in flight.
    f.fakes.threads.holds.hold(QStringLiteral("listUserThreads"));
    f.generator().autoGenerateThreadTitle(answered(QStringLiteral("Plan")), kTitleProject, kTitleThread);
    const QList<ChatMessage> messages = {titleMessage(MessageRole::user, QStringLiteral("first")),
                                         titleMessage(MessageRole::assistant, QStringLiteral("a")),
                                         titleMessage(MessageRole::user, QStringLiteral("  1. second  request "))};
    // The title comes from the last user message, and no completed answer after it is needed. "
    // 1. second  request " loses its marker and outer blanks, and the double space becomes one.
    waitForTask(f.generator().generateTitleForProject(project, messages));
    QCOMPARE(f.fakes.projects.updatedIds, QStringList{kTitleProject});
    QCOMPARE(f.fakes.projects.updatedTitles, QStringList{"second request"});
    // The loaded project list shows the new title too, not just the gateway.
    QCOMPARE(f.fakes.container.read(projectListProvider).value().first().title, QStringLiteral("second request"));
    // The thread listing held since before the project title now arrives, and its run has to end
    // without a rename.
    f.fakes.threads.holds.release(QStringLiteral("listUserThreads"));
    QVERIFY(f.fakes.threads.renames.isEmpty());
    QVERIFY(!f.generator().isBusy());

    // Without a user message there is no title, so the count stays at the one update from before.
    waitForTask(
        f.generator().generateTitleForProject(project, {titleMessage(MessageRole::assistant, QStringLiteral("a"))}));
    QCOMPARE(f.fakes.projects.updatedTitles.size(), 1);
}

APP_TEST(TestTitleGenerator)
#include "test_title_generator.moc"
