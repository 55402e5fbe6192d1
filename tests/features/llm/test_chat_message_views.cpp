/*
 * Drives the chat message widgets with scripted data and checks what a reader sees and what gets
 * sent. Messages come either from ChatHarness, as service pages and stream events that the list
 * picks up, or as ChatMessage values handed straight to a bubble or source widget. hostWindow puts
 * the widget in a shown window, settleFrames runs the event loop so that layouts and finished
 * tasks take effect, and the checks find widgets by their debug keys. Replies and errors must be
 * in the fakes before the load or press that uses them. Dialogs and sends still in progress are
 * held in Running objects while the test acts on them.
 */
#include "chat_test_fakes.h"

#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/data/services/p2p_file_download_service.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/screens/message_view_rules.h"
#include "features/llm/ui/widgets/chat/chat_message_list.h"
#include "features/llm/ui/widgets/chat/message_blocks/chat_markdown.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"
#include "features/llm/ui/widgets/chat/thread_branch_actions.h"
#include "llm_test_metatypes.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace lan = tessaramundelion::facade::lan_share;

namespace {

// Handling one event can post others, such as a layout request after a resize, so a single pass
// may stop halfway. The number of passes is fixed and no condition is checked: work that waits for
// the harness clock needs that clock moved first.
void settleFrames(int passes = 12)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// A window holding one widget at a size, shown.
template <typename W>
std::unique_ptr<QWidget> hostWindow(W *widget, int width, int height)
{
    // The window becomes the widget's parent and deletes it, so tests must keep the returned
    // pointer for as long as they use the widget. That is why some hold a window they do not
    // otherwise touch.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // Without margins the widget gets exactly the width and height passed in, which the size
    // checks rely on.
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setParent(window.get());
    layout->addWidget(widget);
    window->resize(width, height);
    window->show();
    settleFrames();
    return window;
}

// Even indexes are questions and odd ones answers, with ids m0, m1 and so on. The answers are long
// enough to wrap, which gives rows of different heights. An even count ends with an answer.
QList<llmpb::Message> longThread(int count)
{
    QList<llmpb::Message> records;
    for (int i = 0; i < count; ++i) {
        const bool user = i % 2 == 0;
        records.append(messageRecord(QStringLiteral("m%1").arg(i),
                                     user ? llmpb::MESSAGE_ROLE_USER : llmpb::MESSAGE_ROLE_ASSISTANT,
                                     user ? QStringLiteral("question %1").arg(i)
                                          : QStringLiteral("A longer answer line that fills the row. ").repeated(6)));
    }
    return records;
}

// The id is a1 for every message made here, so tests that show several messages must give them ids
// of their own.
ChatMessage viewMessage(MessageRole role, const QString &content, MessageStatus status = MessageStatus::completed)
{
    ChatMessage m;
    m.id = QStringLiteral("a1");
    m.role = role;
    m.content = content;
    m.status = status;
    return m;
}

// Routes of the same epoch are equal in content, as the digest is fixed. Another epoch makes a
// route whose key is not the current one.
ReferenceRouteId route(int epoch = 1)
{
    ReferenceRouteId id;
    id.algorithmVersion = 1;
    id.keyEpoch = epoch;
    id.digest = QByteArray(32, '\x2a');
    return id;
}

// The default name has outer spaces and characters that file names may not hold on some systems.
// The download tests expect it cleaned: " a:b?.pdf " becomes a_b_.pdf, with the spaces dropped and
// : and ? replaced.
ReferenceFile remoteFile(const QString &name = QStringLiteral(" a:b?.pdf "))
{
    ReferenceFile file;
    file.spaceId = QStringLiteral("space");
    file.fileName = name;
    file.providerPeerIds = {QStringLiteral("peer-1")};
    file.knowledgeBaseRouteId = route();
    file.fileContentRouteId = route();
    return file;
}

// Asks about visibility relative to root, so a widget counts as shown even when root's own window
// is not, while one inside a hidden block does not. With several widgets of that name, one visible
// is enough.
bool shown(QWidget *root, const QString &name)
{
    const QList<QWidget *> found = root->findChildren<QWidget *>(name);
    for (QWidget *w : found)
        if (w->isVisibleTo(root))
            return true;
    return false;
}

// Streams a scripted download.
class FakeDownloadClient final : public P2PFileDownloadClient
{
public:
    // Every call makes a new controller, so a test drives the stream of the latest request through
    // the controller member, while earlier requests stay in the list for comparison. Nothing is
    // sent until the test adds an event, an error or a close.
    Stream<lan::P2PFileDownloadProgress> download(lan::P2PFileDownloadRequest request) override
    {
        requests.append(request);
        controller = std::make_shared<StreamController<lan::P2PFileDownloadProgress>>();
        return controller->stream();
    }
    QList<lan::P2PFileDownloadRequest> requests;
    // Null until the first download is requested.
    std::shared_ptr<StreamController<lan::P2PFileDownloadProgress>> controller;
};

// The list's scrolling part, found by its key.
ChatMessageScrollView *scrollViewOf(const QWidget *list)
{
    return list->findChild<ChatMessageScrollView *>(MCPDebugKeys::llmChatMessageList());
}

} // namespace

// Runs the whole message list against the harness's fake run service. What the first load should
// return is set in h.runs before h.show(); the list then has to move between loading, failure,
// empty and data by itself.
class TestChatMessageList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of a step: 169 px leaves room for one placeholder, 170 for two,
    // and 260 for three.
    void skeletonByHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::newRow("169") << 169 << 1;
        QTest::newRow("170") << 170 << 2;
        QTest::newRow("260") << 260 << 3;
    }
    void skeletonByHeight()
    {
        QFETCH(int, height);
        QFETCH(int, count);
        ChatHarness h;
        // Holds the reply back, so the list stays in its loading state for as long as the test
        // looks at it.
        h.runs.holds.hold(QStringLiteral("listMessages"));
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 500, height);
        QCOMPARE(list->state(), ChatMessageList::State::loading);
        auto *skeleton = list->findChild<ChatMessageSkeleton *>();
        // The skeleton fills the list, so the row's height is also what it counts placeholders
        // from.
        QCOMPARE(skeleton->height(), height);
        QCOMPARE(skeleton->placeholderCount(), count);
        QVERIFY(shown(list, MCPDebugKeys::llmMessageSkeletonProgress()));
        // Lets the held call finish, so it is not left pending when the harness goes away.
        h.runs.holds.release(QStringLiteral("listMessages"));
    }

    // Loads once with an error, then removes the error and retries through the button. The list
    // must ask the service again and leave the failure state.
    void failureAndRetry()
    {
        ChatHarness h;
        h.runs.listError = std::make_exception_ptr(StateError(QStringLiteral("boom")));
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        QCOMPARE(list->state(), ChatMessageList::State::failure);
        auto *text = list->findChild<QLabel *>(MCPDebugKeys::llmMessagesFailureText());
        // The expected text is built with the same functions the screens have for errors, so the
        // test follows their wording. It has to be compared before listError is cleared below.
        QCOMPARE(text->text(), chat_screens::shortErrorText(publicErrorMessage(h.runs.listError)));
        // Two empty texts would also compare equal, so an empty message is ruled out here.
        QVERIFY(!text->text().isEmpty());
        // The count before the retry; a larger one afterwards proves a new request and not just a
        // redraw.
        const qsizetype loads = h.runs.listThreads.size();
        h.runs.listError = nullptr;
        h.runs.pages = {messagePage(longThread(2))};
        QTest::mouseClick(list->findChild<QToolButton *>(MCPDebugKeys::llmMessagesRetry()), Qt::LeftButton);
        h.settle();
        settleFrames();
        QVERIFY(h.runs.listThreads.size() > loads);
        QCOMPARE(list->state(), ChatMessageList::State::data);
        QCOMPARE(scrollViewOf(list)->messageCount(), 2);
    }

    void emptyPanelQuickPrompt()
    {
        ChatHarness h;
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        QCOMPARE(list->state(), ChatMessageList::State::empty);
        // The chip is found while a project is still chosen; the project is taken away afterwards,
        // so the press has to read the current state and not the one at build time.
        auto *chip = list->findChild<QToolButton *>(MCPDebugKeys::llmMessagesQuickPrompt1());
        QVERIFY(chip && chip->isVisible());
        // Without a project: the warning, nothing sent.
        h.container.notifier(currentProjectProvider).setProject(std::nullopt);
        QTest::mouseClick(chip, Qt::LeftButton);
        settleFrames();
        // The press must stop before any run is started, not fail later on.
        QCOMPARE(h.runs.starts.size(), 0);
        const std::optional<AppFeedbackEvent> warning = h.container.read(appFeedbackProvider);
        QVERIFY(warning);
        QCOMPARE(warning->message, QStringLiteral("请先创建或选择一个项目"));
    }

    // The start panel's mark stands still in the unavailable state.
    void emptyPanelMark()
    {
        ChatHarness h;
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        QCOMPARE(list->state(), ChatMessageList::State::empty);
        auto *mark = list->findChild<AiCoreWidget *>();
        QVERIFY(mark);
        QCOMPARE(mark->state(), AiCoreState::unavailable);
        // Both the mark and its animation controller are asked, so an animation left running
        // behind a still picture would be noticed.
        QVERIFY(!mark->isAnimated());
        QVERIFY(!mark->controller().isAnimating());
        QCOMPARE(mark->edge(), 56);
    }

    void quickPromptFailureShowsNotice()
    {
        // A failing send is shown, not only logged.
        ChatHarness h;
        // The run service refuses the start, so the press reaches it and fails there.
        h.runs.startError = std::make_exception_ptr(StateError(QStringLiteral("down")));
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        // An error from the press may also arrive at this process-wide sink. It is swallowed here
        // so that it does not disturb the run.
        UncaughtAsyncErrorSink previous = setUncaughtAsyncErrorSink([](std::exception_ptr) {});
        QTest::mouseClick(list->findChild<QToolButton *>(MCPDebugKeys::llmMessagesQuickPrompt2()), Qt::LeftButton);
        h.settle();
        settleFrames();
        // Put back before the checks, because a failing QCOMPARE returns from the test at once and
        // would leave the replacement in place.
        setUncaughtAsyncErrorSink(previous);
        // The request was made once, with the prompt's text as the user message; the notice is
        // about that request.
        QCOMPARE(h.runs.starts.size(), 1);
        QCOMPARE(h.runs.starts.first().userMessage, QStringLiteral("帮我制定执行计划"));
        const std::optional<AppFeedbackEvent> notice = h.container.read(appFeedbackProvider);
        QVERIFY(notice);
        QCOMPARE(notice->message, publicErrorMessage(h.runs.startError));
    }

    // Goes through one streamed answer from start to end: followed at the bottom, left behind by a
    // drag, picked up again by the jump button, and finished. The steps build on each other's
    // scroll position and state, so their order matters.
    void followsAndJumpsBack()
    {
        ChatHarness h;
        h.runs.pages = {messagePage(longThread(30))};
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        ChatMessageScrollView *view = scrollViewOf(list);
        QCOMPARE(list->state(), ChatMessageList::State::data);
        // Only rows near the view exist.
        QVERIFY(view->builtRowCount() < 30);
        // There must be enough text beyond the 500 px window for the drag of 400 px further down.
        QVERIFY(view->maxExtent() > 1000);
        // Starts at the bottom, because the position at the time an answer begins decides whether
        // it is followed; answerStartingFarUpIsNotFollowed shows the other case.
        view->jumpTo(view->maxExtent());
        settleFrames();

        Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("go")));
        // Adds text as the stream would. The clock has to move between the event and the redraw,
        // as the update is published on the harness clock.
        const auto piece = [&](const QString &text) {
            h.runs.emit(streamEvent(StreamPhase::llmDelta, text));
            h.clock.advance(std::chrono::milliseconds(40));
            settleFrames();
        };
        piece(QStringLiteral("First line of the answer.\n\n"));
        QVERIFY(list->streaming());
        QVERIFY(list->following());
        QCOMPARE(view->offset(), view->maxExtent());

        // Dragged 400 px above the bottom: following stops, the view stays.
        QScrollBar *bar = view->verticalScrollBar();
        // Pressing the slider before the new value and releasing it after makes the change a
        // reader's drag: Qt sends sliderPressed and sliderReleased around it. A bare setValue
        // would lack both.
        bar->setSliderDown(true);
        bar->setValue(int(view->maxExtent()) - 400);
        bar->setSliderDown(false);
        settleFrames();
        QVERIFY(!list->following());
        // What the reader sees stays put: the message at the top of the view
        // keeps its place. The offset itself may move, by what rows above
        // measure against their estimate (which depends on the fonts).
        const auto topRow = [view]() -> std::pair<int, int> {
            // Finds the first row that reaches into the view and gives its index and top edge.
            // Rows away from the view have no widget, so builtRow may give null for them. An index
            // of -1 means that no row was found.
            for (int i = 0; i < view->messageCount(); ++i)
                if (ChatMessageBubble *row = view->builtRow(i); row && row->geometry().bottom() >= 0)
                    return {i, row->geometry().top()};
            return {-1, 0};
        };
        const std::pair<int, int> held = topRow();
        // Without this, two failed lookups would both give -1 and 0 and pass as a row that kept
        // its place.
        QVERIFY(held.first >= 0);
        // Five long pieces make the answer grow well below the view while following is off.
        for (int i = 0; i < 5; ++i)
            piece(QStringLiteral("More streamed text that grows the answer. ").repeated(8) + QStringLiteral("\n\n"));
        QCOMPARE(topRow(), held);
        // The distance to the end is now more than the 400 px of the drag, so the content grew and
        // the view did not go along.
        QVERIFY(view->maxExtent() > view->offset() + 400);
        auto *jump = list->findChild<QToolButton *>(MCPDebugKeys::llmScrollToBottom());
        QVERIFY(jump->isVisible());

        // A wheel scroll far from the bottom leaves following off...
        QWheelEvent away(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // An angle of 120 is one notch of a usual wheel, and a positive value scrolls up. The
        // event goes straight to the viewport, where a real one would arrive.
        QApplication::sendEvent(view->viewport(), &away);
        QVERIFY(!list->following());

        // ...the jump button follows to the end and keeps following.
        QTest::mouseClick(jump, Qt::LeftButton);
        settleFrames();
        QVERIFY(list->following());
        // The button is offered only away from the end, so it must go once the end is reached.
        QVERIFY(!jump->isVisible());
        QCOMPARE(view->offset(), view->maxExtent());
        // One more piece shows that the press turned following on again and was not just a single
        // jump.
        piece(QStringLiteral("Even more text.\n\n"));
        QCOMPARE(view->offset(), view->maxExtent());

        // A wheel scroll up while following never turns it off.
        QWheelEvent up(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 480),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Four notches up at once, an angle of 480, and following is still on.
        QApplication::sendEvent(view->viewport(), &up);
        QVERIFY(list->following());
        // The wheel may have moved the view, so it is set back to the end before the last event.
        view->jumpTo(view->maxExtent());

        // The answer ends while followed: it lands at the very bottom though
        // its bubble grows (the action row comes).
        StreamEvent done = streamEvent(StreamPhase::completed);
        // The final text differs from the streamed pieces and replaces them, so the last row
        // changes its height at the very moment the answer ends.
        done.finalContent = QStringLiteral("Final answer.\n\n") + QStringLiteral("Closing words. ").repeated(30);
        h.runs.emit(done);
        settleFrames();
        QVERIFY(send.done());
        QVERIFY(!list->streaming());
        QCOMPARE(view->offset(), view->maxExtent());
        // The view is at the end, so the last row must have a widget.
        ChatMessageBubble *last = view->builtRow(view->messageCount() - 1);
        QVERIFY(last);
        // The action row belongs to finished answers; its arrival is part of the growth that the
        // offset above had to keep up with.
        QVERIFY(shown(last, MCPDebugKeys::llmMessageRegenerate()));
    }

    // The counterpart of followsAndJumpsBack: a reader at the top when the answer begins is left
    // there. Scrolling down close to the end then turns following on without the button.
    void answerStartingFarUpIsNotFollowed()
    {
        ChatHarness h;
        h.runs.pages = {messagePage(longThread(30))};
        h.show();
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 700, 500);
        ChatMessageScrollView *view = scrollViewOf(list);
        view->jumpTo(0);
        settleFrames();
        Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("go")));
        h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("piece")));
        h.clock.advance(std::chrono::milliseconds(40));
        settleFrames();
        QVERIFY(!list->following());
        QCOMPARE(view->offset(), 0.0);
        // A wheel scroll that ends near the bottom turns following on.
        view->jumpTo(view->maxExtent() - 100);
        // One notch down, sent from 100 px above the end. It is the wheel event that is tested
        // here; the jump before it just sets the position.
        QWheelEvent down(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &down);
        QVERIFY(list->following());
        // Completes the run, so no stream is left open when the locals are destroyed.
        h.runs.emit(streamEvent(StreamPhase::completed));
        settleFrames();
    }
};

// Tests a message bubble by itself, without the list around it. The storage map is passed by
// pointer and keeps which blocks are expanded, so it is declared before the window and outlives
// the bubble.
class TestMessageBubbles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A streamed answer's bubble shows at every update what the sanitizer
    // makes of the whole text, though it only sanitises what was added.
    void streamedTextShowsSanitizedWhole()
    {
        ChatHarness h;
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 400);
        // Holds what the sanitizer treats in different ways: a tool call with prose right behind
        // it, a JSON block of entities and relations, ordinary code that must stay, and an end
        // without a newline.
        const QString full = QStringLiteral(
            "Intro line.\n\n<tool_calls>{\"name\":\"search\"}</tool_calls>Then prose.\n\n```json\n"
            "{\"entities\": [1], \"relations\": [2]}\n```\n\nMore **text** with `code`.\n\n```cpp\nint x = 1;\n"
            "```\nTail without a newline");
        ChatMessage streamed = viewMessage(MessageRole::assistant, QString(), MessageStatus::streaming);
        streamed.isStreaming = true;
        auto *view = bubble->findChild<ChatMarkdownView *>(MCPDebugKeys::llmMessageText());
        QVERIFY(view);
        // Steps of three characters give prefixes of 1, 4, 7 and so on, so tags and fences are
        // seen half arrived. The last step may fall short of the end; the full text is set further
        // down.
        for (qsizetype end = 1; end <= full.size(); end += 3) {
            streamed.content = full.left(end);
            bubble->setMessage(streamed);
            // The expected text is worked out from the whole message each time, so a mistake in
            // the incremental path shows at the first prefix where the two differ.
            QCOMPARE(view->layoutSource()->text(), chat_screens::displayedText(streamed));
        }
        // Another text (not a continuation) is sanitised afresh.
        streamed.content = QStringLiteral("<tool_calls>x</tool_calls>Fresh");
        bubble->setMessage(streamed);
        QCOMPARE(view->layoutSource()->text(), QStringLiteral("Fresh"));
        // Goes back to the full text, now as a finished message. It does not continue "Fresh"
        // either, so nothing kept from the earlier updates can be reused.
        streamed.content = full;
        streamed.isStreaming = false;
        streamed.status = MessageStatus::completed;
        bubble->setMessage(streamed);
        QCOMPARE(view->layoutSource()->text(), chat_screens::displayedText(streamed));
    }

    // Each row names a message and which of four blocks it shows: text, references, action row and
    // cancelled note. The rows cover messages whose text is empty or becomes empty.
    void blocks_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("references");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("cancelled");
        ChatMessage withRef = viewMessage(MessageRole::assistant, QString());
        ReferenceChunk chunk;
        chunk.documentId = QStringLiteral("doc");
        // A single reference is enough to make an answer without text worth showing, with its
        // actions.
        withRef.ragResult = RAGResultInfo{{chunk}};
        QTest::newRow("empty with reference") << withRef << false << true << true << false;
        // The content is not empty, but the sanitizer leaves nothing of it, so the bubble must
        // have no text block and no actions.
        QTest::newRow("tool call only") << viewMessage(MessageRole::assistant,
                                                       QStringLiteral("<tool_calls>{\"name\":\"x\"}</tool_calls>"))
                                        << false << false << false << false;
        QTest::newRow("cancelled without record")
            << viewMessage(MessageRole::assistant, QString(), MessageStatus::cancelled) << false << false << false
            << false;
        // The same status as the row before, now with a cancellation record. The record and not
        // the status brings up the note and the actions.
        ChatMessage cancelled = viewMessage(MessageRole::assistant, QString(), MessageStatus::cancelled);
        cancelled.cancellation = RunCancellation{RunCancellationReason::userRequested};
        QTest::newRow("cancelled with record") << cancelled << false << false << true << true;
        QTest::newRow("answer") << viewMessage(MessageRole::assistant, QStringLiteral("**hi**")) << true << false
                                << true << false;
    }
    void blocks()
    {
        QFETCH(ChatMessage, message);
        QFETCH(bool, text);
        QFETCH(bool, references);
        QFETCH(bool, actions);
        QFETCH(bool, cancelled);
        ChatHarness h;
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 400);
        bubble->setMessage(message);
        settleFrames();
        // The helper looks for visible widgets, so a block that exists but is hidden counts as
        // absent.
        QCOMPARE(shown(bubble, MCPDebugKeys::llmMessageText()), text);
        QCOMPARE(shown(bubble, MCPDebugKeys::ragReferences()), references);
        QCOMPARE(shown(bubble, MCPDebugKeys::llmMessageRegenerate()), actions);
        QCOMPARE(shown(bubble, MCPDebugKeys::llmRunCancelledBlock()), cancelled);
    }

    // Checks the row under a finished answer: the token count, the rating buttons and the branch
    // button. The bubble is given new state by hand, as there is no list to do it.
    void actionRow()
    {
        ChatHarness h;
        h.show();
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 300);
        ChatMessage answer = viewMessage(MessageRole::assistant, QStringLiteral("answer"));
        // Without a usage record the two counts are added: 12 + 30 = 42.
        answer.promptTokens = 12;
        answer.completionTokens = 30;
        // Starts as liked, so pressing like takes the rating back instead of setting it.
        answer.rating = 1;
        bubble->setMessage(answer);
        settleFrames();
        QCOMPARE(bubble->findChild<QLabel *>(MCPDebugKeys::llmMessageTokens())->text(), QStringLiteral("42 tokens"));
        QTest::mouseClick(bubble->findChild<QToolButton *>(MCPDebugKeys::llmMessageLike()), Qt::LeftButton);
        settleFrames();
        QTest::mouseClick(bubble->findChild<QToolButton *>(MCPDebugKeys::llmMessageDislike()), Qt::LeftButton);
        settleFrames();
        // Entries read as message, rating and thread: the first press clears the rating to 0 and
        // the second sets -1. Both reach the service in this order.
        QCOMPARE(h.runs.rated, (QStringList{QStringLiteral("a1=0@t"), QStringLiteral("a1=-1@t")}));
        // The branch button only while nothing is generated.
        const QString fork = MCPDebugKeys::llmForkFromMessage(QStringLiteral("a1"));
        QVERIFY(shown(bubble, fork));
        bubble->setGenerating(true);
        settleFrames();
        QVERIFY(!shown(bubble, fork));
        // Regenerate stays in place while the branch button goes, so not the whole row is hidden.
        QVERIFY(shown(bubble, MCPDebugKeys::llmMessageRegenerate()));
        // A usage record of 0 shows no count.
        answer.usage = UsageInfo{12, 30, 0};
        bubble->setMessage(answer);
        // The record wins over the sum of 42 from the message's own counts. The label must be gone
        // from the bubble, not merely hidden.
        QVERIFY(!bubble->findChild<QLabel *>(MCPDebugKeys::llmMessageTokens()));
    }

    // Shows two failures one after the other in the same bubble, so the second must fully replace
    // the block of the first.
    void failureBlock()
    {
        ChatHarness h;
        h.show();
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 300);
        ChatMessage failed = viewMessage(MessageRole::assistant, QString(), MessageStatus::error);
        failed.failure = AgentFailureInfo{LlmErrorCode(4003), AgentFailureOrigin::orchestration,
                                          AgentRecoveryAction::checkNetwork, false};
        bubble->setMessage(failed);
        // The text is put together from three pieces: what went wrong, what the recovery action
        // advises, and a diagnostic number holding the error code 4003.
        QCOMPARE(bubble->findChild<QLabel *>(MCPDebugKeys::llmStreamFailureMessage())->text(),
                 QStringLiteral("AI 请求超时，已有内容会保留，请稍后重试 请检查网络连接后重试。（诊断编号：QX-4003）"));
        // An ordinary error has no run left to watch, so resuming is not offered.
        QVERIFY(!bubble->findChild<QWidget *>(MCPDebugKeys::llmResumeWatch()));

        ChatMessage interrupted =
            viewMessage(MessageRole::assistant, QStringLiteral("part"), MessageStatus::connectionInterrupted);
        // A new id makes this another message and not an update of the failed one.
        interrupted.id = QStringLiteral("a2");
        interrupted.failure = AgentFailureInfo{LlmErrorCode(4001), AgentFailureOrigin::orchestration,
                                               AgentRecoveryAction::retryRun, true};
        bubble->setMessage(interrupted);
        settleFrames();
        QVERIFY(shown(bubble, MCPDebugKeys::llmResumeWatch()));
        QVERIFY(shown(bubble, MCPDebugKeys::llmStreamRetry()));
        // The state of the run is not known yet, so the block offers to resume or retry, and the
        // usual regenerate button stays away.
        QVERIFY(!shown(bubble, MCPDebugKeys::llmMessageRegenerate()));
        // For a lost connection the text speaks about watching the run and leaves out the advice
        // and the diagnostic number of code 4001.
        QCOMPARE(bubble->findChild<QLabel *>(MCPDebugKeys::llmStreamFailureMessage())->text(),
                 QStringLiteral("监听已停止，执行状态尚未确认。请检查连接或登录状态后恢复监听。"));
    }

    // Pressing resume on an answer whose run never started must settle the pending start with the
    // service and tell the user that sending again is possible.
    void resumeThatPreventsShowsNotice()
    {
        ChatHarness h;
        h.runs.pages = {
            messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                         messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("part"))})};
        h.show();
        // The last answer lost its run.
        QList<ChatMessage> messages = h.messages();
        // A guard for last() below, and a sign that both scripted records were loaded.
        QCOMPARE(messages.size(), 2);
        PendingRunStart pending;
        // The start is still open for thread t, and the service will answer the reconcile call
        // with true; this leads to the notice that the late run was prevented.
        h.runs.pending.insert(QStringLiteral("t"), pending);
        h.runs.reconcileReply = true;
        ChatMessage interrupted = messages.last().copyWith({.status = MessageStatus::connectionInterrupted});
        messages.last() = interrupted;
        // The changed answer goes into the provider as well as into the bubble, so that the resume
        // finds the same interrupted message in the list.
        h.container.notifier(messageListProvider).setState(AsyncValue<QList<ChatMessage>>::data(messages));
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 300);
        bubble->setMessage(interrupted);
        settleFrames();
        QTest::mouseClick(bubble->findChild<QToolButton *>(MCPDebugKeys::llmResumeWatch()), Qt::LeftButton);
        h.settle();
        settleFrames();
        // Asked once, for the thread whose start was pending.
        QCOMPARE(h.runs.reconciled, QStringList{QStringLiteral("t")});
        // Searched from the window, as the notice is not one of the bubble's own children.
        auto *notice = window->findChild<QLabel *>(MCPDebugKeys::llmPageNotice());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("原请求未启动，已阻止迟到执行。现在可以重新发送。"));
    }

    // When regenerating fails, the error must go both ways: to the uncaught error sink for the log
    // and to the user as a notice.
    void regenerateFailureShowsNotice()
    {
        ChatHarness h;
        h.runs.pages = {
            messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                         messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("answer"))})};
        // The lookup of runs fails, which regenerating depends on; loading the messages does not,
        // so the bubble still gets its answer.
        h.runs.runsError = std::make_exception_ptr(StateError(QStringLiteral("lookup failed")));
        h.show();
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = hostWindow(bubble, 800, 300);
        bubble->setMessage(h.messages().last());
        settleFrames();
        int uncaught = 0;
        // Counts instead of just swallowing, so the check below can tell one report from none or
        // from several.
        UncaughtAsyncErrorSink previous = setUncaughtAsyncErrorSink([&](std::exception_ptr) { ++uncaught; });
        QTest::mouseClick(bubble->findChild<QToolButton *>(MCPDebugKeys::llmMessageRegenerate()), Qt::LeftButton);
        h.settle();
        settleFrames();
        // Restored before the first check, which returns from the test when it fails.
        setUncaughtAsyncErrorSink(previous);
        QCOMPARE(uncaught, 1);
        const std::optional<AppFeedbackEvent> notice = h.container.read(appFeedbackProvider);
        QVERIFY(notice);
        QCOMPARE(notice->message, publicErrorMessage(h.runs.runsError));
    }

    // A long code block that is still streaming is cut between lines, so each
    // update lays out a short tail; the pieces take the height and text of
    // the block laid out whole.
    void longOpenFenceIsCutIntoParts_data()
    {
        // The two rows differ in how the fence closes: three backticks after an opening with a
        // language name, or four tildes to match four.
        QTest::addColumn<QString>("opening");
        QTest::newRow("backticks") << QStringLiteral("```cpp");
        QTest::newRow("tildes") << QStringLiteral("~~~~");
    }
    void longOpenFenceIsCutIntoParts()
    {
        QFETCH(QString, opening);
        const ChatMarkdownStyleSheet sheet = buildChatMarkdownStyleSheet(ThemeContextX::of(), false);
        ChatMarkdownLayout layout(sheet);
        QString text = QStringLiteral("Here is the file:\n\n") + opening + u'\n';
        int rebuilt = 0;
        // The text grows by a line at a time, as a stream would deliver it, to 600 lines of code
        // in one open fence.
        for (int i = 0; i < 600; ++i) {
            text += QStringLiteral("    int value%1 = compute(%1) * 2; // line %1\n").arg(i);
            // partsBuilt keeps counting over the life of the layout, so the difference is the work
            // of this one update. The largest is kept.
            const int before = layout.partsBuilt();
            // The false says that more text may follow, so the last part must not be taken as
            // final.
            layout.setText(text, false);
            rebuilt = std::max(rebuilt, layout.partsBuilt() - before);
        }
        QVERIFY(layout.partCount() > 5);
        // The bound does not depend on the length: late updates may cost no more than early ones.
        QVERIFY(rebuilt <= 2); // the tail, and a piece when one is cut
        const auto same = [&](const QString &whole) {
            // Lays out the whole text as one part and compares. Its trailing margin is taken off,
            // since the layout's height has none after its last part. Less than a pixel is allowed
            // for rounding.
            ChatMarkdownPart single(whole, sheet);
            QVERIFY(std::abs(layout.heightForWidth(600) - (single.heightForWidth(600) - single.trailingMargin()))
                    < 1.0);
            QCOMPARE(layout.plainText(), single.plainText());
        };
        same(text);
        // Closed, with prose after it, and finished.
        text += opening.left(opening.startsWith(u'~') ? 4 : 3) + QStringLiteral("\n\nAnd some prose after the block.");
        // The closing fence leaves out the language name, because in markdown text behind the
        // marks would keep it from closing the block. With true the text is final.
        layout.setText(text, true);
        same(text);
        // An indented block may belong to a list: it is not cut.
        ChatMarkdownLayout listed(sheet);
        // The fence is indented by two spaces, so it is part of the list item; a piece cut out of
        // it would lose that indent and be laid out differently.
        QString inList = QStringLiteral("- item\n\n  ```\n");
        for (int i = 0; i < 400; ++i)
            inList += QStringLiteral("  line %1 of the listing in a list item\n").arg(i);
        listed.setText(inList, false);
        QCOMPARE(listed.partCount(), 1);
        // A finished text that grows after all is laid out afresh.
        ChatMarkdownLayout grown(sheet);
        // As a finished text the two backticks are plain characters. One more turns them into an
        // opening fence, so parts built for the finished text cannot be kept, although the new
        // text starts with the old one.
        grown.setText(QStringLiteral("Intro.\n\n``"), true);
        const QString longer = QStringLiteral("Intro.\n\n```\ncode line\n");
        grown.setText(longer, false);
        QCOMPARE(grown.plainText(), ChatMarkdownPart(longer, sheet).plainText());
    }

    // Takes an image address, a script link, a quote and a fence through one part, then checks
    // that appending to a long text costs one new part, and where a text may be cut.
    void markdownIsInertAndTailOnly()
    {
        const ChatMarkdownStyleSheet sheet = buildChatMarkdownStyleSheet(ThemeContextX::of(), false);
        ChatMarkdownPart part(
            QStringLiteral("![x](http://127.0.0.1:1/x.png) [link](javascript:x)\n\n> quote\n\n```\ncode\n```\n"),
            sheet);
        QVERIFY(part.heightForWidth(400) > 0);
        QVERIFY(part.plainText().contains(QStringLiteral("code")));
        // Code falls back to a monospace family the machine has.
        QVERIFY(sheet.code.families().contains(QStringLiteral("DejaVu Sans Mono")));
        // A growing text re-lays out only its tail.
        ChatMarkdownLayout layout(sheet);
        // Forty paragraphs separated by blank lines give the layout many places to cut.
        QString text;
        for (int i = 0; i < 40; ++i) {
            text +=
                QStringLiteral("Paragraph %1 ").arg(i) + QStringLiteral("word ").repeated(80) + QStringLiteral("\n\n");
            layout.setText(text, false);
        }
        QVERIFY(layout.partCount() > 5);
        const int built = layout.partsBuilt();
        // The word comes after a blank line and so starts a new paragraph. Everything before it is
        // settled, which is why the count rises by exactly 1.
        text += QStringLiteral("tail");
        layout.setText(text, false);
        QCOMPARE(layout.partsBuilt(), built + 1);
        // A list or a fence is never cut.
        const QString list = QStringLiteral("1. a\n\n2. b\n\n```\nx\n\ny\n```\n\nAfter\n");
        // The blank lines between the two list items and inside the fence give no break. The two
        // left are where the fence begins, after the list, and where the prose begins, after the
        // fence.
        QCOMPARE(markdownStableBreaks(list, 0, true),
                 (std::vector<qsizetype>{list.indexOf(QStringLiteral("```")), list.indexOf(QStringLiteral("After"))}));
        // An unfinished last line is no break yet.
        QCOMPARE(markdownStableBreaks(QStringLiteral("a\n\nb"), 0, false), std::vector<qsizetype>{});
    }
};

// Tests the blocks that show where an answer got its facts: web results, references and the press
// on a reference. The fake platform records what would have been opened.
class TestMessageSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void webResults()
    {
        // Takes the place of the system's opener, so a press on a result leaves an entry and
        // starts no browser.
        FakePlatform platform;
        ChatHarness h;
        QHash<QString, bool> storage;
        WebSearchResult result;
        // Three kinds of result: a web address without a title, a local file and a script address.
        // Only the first may be opened, but all three are listed and counted.
        result.results = {WebSearchItem{QString(), QStringLiteral("https://example.org/a"), QStringLiteral("excerpt")},
                          WebSearchItem{QStringLiteral("Local"), QStringLiteral("file:///etc/passwd"), QString()},
                          WebSearchItem{QStringLiteral("Script"), QStringLiteral("javascript:x"), QString()}};
        auto *section = new WebSearchResultsSection(h.container, result, &storage);
        auto window = hostWindow(section, 800, 400);
        QVERIFY(!section->isExpanded());
        QCOMPARE(section->findChild<QLabel *>(MCPDebugKeys::llmWebSearchCount())->text(),
                 QStringLiteral("网络搜索引用 (3)"));
        // Neither a provider nor a search time is set in the result, so neither label is created.
        QVERIFY(!section->findChild<QWidget *>(MCPDebugKeys::llmWebSearchProvider()));
        QVERIFY(!section->findChild<QWidget *>(MCPDebugKeys::llmWebSearchTime()));
        QTest::mouseClick(section->findChild<QToolButton *>(MCPDebugKeys::llmWebSearchHeader()), Qt::LeftButton);
        QVERIFY(section->isExpanded());
        // The expansion is stored under a key made from the result itself, so a section built
        // later for the same result can find it.
        QVERIFY(storage.value(chat_screens::webSearchStorageKey(result)));
        settleFrames();
        QWidget *first = section->findChild<QWidget *>(MCPDebugKeys::llmWebSearchResult1());
        // Without a title the address takes its place, and the separate address line is left out
        // so that it does not appear twice.
        QCOMPARE(first->findChild<QLabel *>(MCPDebugKeys::llmWebSearchTitle())->text(),
                 QStringLiteral("https://example.org/a"));
        QVERIFY(!first->findChild<QLabel *>(MCPDebugKeys::llmWebSearchUrl()));
        // All three rows are pressed; the number in the name starts at 1.
        for (int i = 1; i <= 3; ++i)
            QTest::mouseClick(section->findChild<QWidget *>(QStringLiteral("llm_web_search_result_%1").arg(i)),
                              Qt::LeftButton);
        settleFrames();
        // The file and script addresses left no entry in the opener: a press on them does nothing.
        QCOMPARE(platform.opener->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
        // A rebuilt block keeps its expansion.
        auto *again = new WebSearchResultsSection(h.container, result, &storage, window.get());
        // The second section shares nothing with the first but the result and the storage map, and
        // is open from the start without a press.
        QVERIFY(again->isExpanded());
    }

    // The provider badge is at most the header's width less 124, within 72..180.
    void providerBadgeWidth_data()
    {
        // The rows work out as 230 - 124 = 106 and 280 - 124 = 156, while 800 - 124 = 676 is held
        // to 180. The lower bound of 72 would be met below a width of 196.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("limit");
        QTest::newRow("narrow") << 230 << 106;
        QTest::newRow("middle") << 280 << 156;
        QTest::newRow("wide") << 800 << 180;
    }
    void providerBadgeWidth()
    {
        QFETCH(int, width);
        QFETCH(int, limit);
        ChatHarness h;
        WebSearchResult result;
        result.provider = QStringLiteral("A search provider with a rather long name indeed");
        result.results = {WebSearchItem{QStringLiteral("A"), QStringLiteral("https://example.org/a"), QString()}};
        // Without a storage map the section still works; there is just no place to keep its
        // expansion.
        auto *section = new WebSearchResultsSection(h.container, result, nullptr);
        auto window = hostWindow(section, 800, 300);
        // Built at 800 and narrowed afterwards, so the limit has to follow a resize and not just
        // the first layout.
        window->resize(width, 300);
        settleFrames();
        // A window can refuse to get narrower than its content. This makes sure the width under
        // test was reached before the limit is checked.
        QCOMPARE(section->width(), width);
        auto *badge = section->findChild<QLabel *>(MCPDebugKeys::llmWebSearchProvider());
        QVERIFY(badge);
        QCOMPARE(badge->maximumWidth(), limit);
        QVERIFY(badge->width() <= limit);
        // The name is too long for any of the rows, so it ends in an ellipsis (0x2026) and the
        // full name is kept in the tooltip.
        QVERIFY(badge->text().endsWith(QChar(0x2026)));
        QCOMPARE(badge->toolTip(), result.provider);
    }

    // A reference answers a press with a tint and opens nothing.
    void referencePressFeedback()
    {
        FakePlatform platform;
        ChatHarness h;
        ChatMessage answer = viewMessage(MessageRole::assistant, QString());
        ReferenceChunk chunk;
        chunk.documentId = QStringLiteral("guide");
        answer.ragResult = RAGResultInfo{{chunk}};
        auto *widget = new RAGReferencesWidget(h.container, answer);
        auto window = hostWindow(widget, 800, 400);
        QWidget *item = widget->findChild<QWidget *>(MCPDebugKeys::ragReference1());
        QVERIFY(item);
        const QPoint spot(3, item->height() / 2); // inside the item's inner space
        // grab() paints the item into an image, so the colours can be compared without a
        // screenshot. The same point is read before, during and after the press.
        const QRgb resting = item->grab().toImage().pixel(spot);
        QTest::mousePress(item, Qt::LeftButton, {}, spot);
        // Read with no event loop turn after the press, so the tint must be there at once and not
        // fade in.
        const QRgb pressed = item->grab().toImage().pixel(spot);
        QVERIFY2(pressed != resting, "a press tints the item");
        QTest::mouseRelease(item, Qt::LeftButton, {}, spot);
        // Letting go must bring back the exact colour from before.
        QCOMPARE(item->grab().toImage().pixel(spot), resting);
        settleFrames();
        QVERIFY(platform.opener->openedUrls.isEmpty());
        QVERIFY(platform.opener->openedFiles.isEmpty());
    }

    // Compares two references: one with a score and no file, and one with a file and no score.
    void references()
    {
        ChatHarness h;
        ChatMessage answer = viewMessage(MessageRole::assistant, QString());
        ReferenceChunk scored;
        scored.documentId = QStringLiteral("guide");
        // Shown as a whole percentage: 0.42 gives 42%.
        scored.score = 0.42;
        ReferenceChunk plain;
        plain.documentId = QStringLiteral("other");
        plain.file = remoteFile();
        // Only the file's content route gets the other epoch, while the knowledge base route stays
        // at 1. One route that is not current is enough to withhold the download.
        plain.file->fileContentRouteId = route(2);
        answer.ragResult = RAGResultInfo{{scored, plain}};
        auto *widget = new RAGReferencesWidget(h.container, answer);
        auto window = hostWindow(widget, 800, 400);
        QCOMPARE(widget->findChild<QLabel *>(MCPDebugKeys::ragReferencesTitle())->text(),
                 QStringLiteral("引用来源 (2)"));
        QWidget *first = widget->findChild<QWidget *>(MCPDebugKeys::ragReference1());
        QCOMPARE(first->findChild<QLabel *>(MCPDebugKeys::ragReferenceScore())->text(), QStringLiteral("相关度 42%"));
        QWidget *second = widget->findChild<QWidget *>(MCPDebugKeys::ragReference2());
        QVERIFY(!second->findChild<QLabel *>(MCPDebugKeys::ragReferenceScore()));
        // Key epoch 2 is not current: the open mark, no download.
        QVERIFY(second->findChild<QLabel *>(MCPDebugKeys::ragReferenceOpen()));
        // The download button must be missing altogether, as a press could not be carried out with
        // such a route.
        QVERIFY(!second->findChild<RAGReferenceFileAction *>());
        // Compact: no open mark.
        window->resize(500, 400);
        // 500 px counts as compact and the earlier 800 px does not; the widget switches on the
        // resize alone.
        settleFrames();
        QVERIFY(!widget->findChild<QLabel *>(MCPDebugKeys::ragReferenceOpen()));
    }
};

// Tests the download of a referenced file: the declaration dialog by itself, then the button's
// whole path from the save dialog over the declaration to the request. In the button tests a
// Fixture replaces the download service and the declaration dialog.
class TestReferenceDownload : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The harness gets a bare pointer to the service, so the service is declared before it and
        // outlives it. The dialog replacement captures this and uses members declared after the
        // harness; that works because it runs on a press, when the fixture is complete.
        Fixture()
            : service(client)
            , harness({p2pFileDownloadServiceProvider.overrideWithValue(&service),
                       lawfulUseDialogProvider.overrideWithValue(
                           [this](QWidget *, ProviderContainer *,
                                  QString name) -> QCoro::Task<std::optional<lan::P2PFileLawfulUseDeclaration>> {
                               dialogNames.append(name);
                               // The front entry is read but not removed, so every later request
                               // gets the same declaration. An empty list stands for a user who
                               // declines.
                               co_return declarations.empty() ? std::nullopt : declarations.front();
                           })})
        {
        }
        // Shared with the service, and kept here so tests can read the requests and drive the
        // stream.
        std::shared_ptr<FakeDownloadClient> client = std::make_shared<FakeDownloadClient>();
        P2PFileDownloadService service;
        ChatHarness harness;
        FakePlatform platform;
        // One entry each time the declaration is asked for, which shows whether a press went
        // through the dialog again.
        QStringList dialogNames;
        std::vector<std::optional<lan::P2PFileLawfulUseDeclaration>> declarations;
    };

private Q_SLOTS:
    // Uses the real dialog, unlike the other tests of this class. Approval must depend on all four
    // confirmations, and the result must carry what was chosen.
    void declarationDialog()
    {
        ChatHarness h;
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // Starts the dialog without waiting for its answer; the task stays open in this object
        // while the test works the controls.
        Running<std::optional<lan::P2PFileLawfulUseDeclaration>> dialog(
            showP2PFileLawfulUseDialog(&parent, &h.container, QStringLiteral("a_b_.pdf")));
        settleFrames();
        auto *box = parent.findChild<QDialog *>(MCPDebugKeys::ragP2pLawfulUseDialog());
        QVERIFY(box);
        auto *approve = box->findChild<QPushButton *>(MCPDebugKeys::ragP2pTransferConsentApprove());
        QVERIFY(!approve->isEnabled());
        // The third entry is the licence basis, as the declaration shows at the end. It is chosen
        // before the boxes, so the boxes are what keeps approval off in the loop.
        box->findChild<QComboBox *>(MCPDebugKeys::ragP2pLawfulUseBasis())->setCurrentIndex(2);
        const QStringList checks = {QStringLiteral("rag-p2p-lawful-access-confirmation"),
                                    QStringLiteral("rag-p2p-no-redistribution-confirmation"),
                                    QStringLiteral("rag-p2p-cross-node-confirmation"),
                                    QStringLiteral("rag-p2p-audit-confirmation")};
        for (const QString &name : checks) {
            // Checked before each tick: with none, one, two and three boxes set, approval is still
            // off. The fourth turns it on.
            QVERIFY(!approve->isEnabled());
            box->findChild<QCheckBox *>(name)->setChecked(true);
        }
        QVERIFY(approve->isEnabled());
        // Taking one back must turn approval off again, so the state is worked out at every change
        // and not just once.
        box->findChild<QCheckBox *>(checks[1])->setChecked(false);
        QVERIFY(!approve->isEnabled());
        box->findChild<QCheckBox *>(checks[1])->setChecked(true);
        approve->click();
        settleFrames();
        // Pressing approve closes the dialog and completes the task; its value can be read only
        // after that.
        QVERIFY(dialog.done());
        const std::optional<lan::P2PFileLawfulUseDeclaration> declaration = *dialog.outcome->value;
        QVERIFY(declaration);
        QCOMPARE(declaration->schema_version(), 1u);
        QCOMPARE(declaration->basis(), lan::P2P_FILE_LAWFUL_USE_BASIS_LICENSED);
        QCOMPARE(declaration->statement_id(), "p2p-file-download-lawful-use");
        QVERIFY(declaration->lawful_access_confirmed() && declaration->no_unauthorized_redistribution_confirmed()
                && declaration->cross_node_transfer_understood() && declaration->audit_record_understood());
        QVERIFY(declaration->declared_at_unix_ms() > 0);
    }

    // Follows one button through several presses. A transfer that failed or was paused goes on
    // under its old id without questions, while a completed one starts over with a new path,
    // declaration and id.
    void downloadFlow()
    {
        Fixture f;
        // A fixed declaration time of 1234, so the consent's time can be compared with it.
        f.declarations.push_back(
            lawfulUseDeclaration(lan::P2P_FILE_LAWFUL_USE_BASIS_RIGHTS_HOLDER, QStringLiteral("zh-CN"), 1234));
        auto *action = new RAGReferenceFileAction(f.harness.container, remoteFile());
        auto window = hostWindow(action, 200, 100);
        // The name is derived from the file's content route, so the buttons of different files can
        // be told apart.
        QCOMPARE(action->objectName(),
                 MCPDebugKeys::ragReferenceDownload(chat_screens::referenceDownloadIdentity(route())));
        f.platform.filePicker->answers.push_back({QStringLiteral("/tmp/x/a_b_.pdf")});
        action->click();
        settleFrames();
        // The cleaned name is proposed in the save dialog and shown in the declaration, so both
        // speak about the same file.
        QCOMPARE(f.platform.filePicker->saveRequests.size(), 1);
        QCOMPARE(f.platform.filePicker->saveRequests.first().suggestedName, QStringLiteral("a_b_.pdf"));
        QCOMPARE(f.dialogNames, QStringList{QStringLiteral("a_b_.pdf")});
        QCOMPARE(f.client->requests.size(), 1);
        // A copy, because later requests are added to the same list and may move its entries. The
        // consent below refers into this copy and is still read after the second request.
        const lan::P2PFileDownloadRequest first = f.client->requests.first();
        const lan::P2PFileTransferConsent &consent = first.transfer_consent();
        QCOMPARE(consent.schema_version(), 2u);
        QCOMPARE(consent.decision(), lan::P2P_FILE_TRANSFER_CONSENT_DECISION_APPROVED);
        QCOMPARE(consent.lawful_use_declaration().schema_version(), 1u);
        // The decision takes its time from the declaration, so both hold the same moment.
        QCOMPARE(consent.decided_at_unix_ms(), consent.lawful_use_declaration().declared_at_unix_ms());
        // The consent names the transfer it was given for and so does not fit another one.
        QCOMPARE(consent.transfer_id(), first.transfer_id());
        // Set on the first request too, so a start and a later resume are sent in the same way.
        QVERIFY(first.resume());
        QCOMPARE(first.permission_profile().built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
        QCOMPARE(action->machine().phase(), chat_screens::ReferenceDownloadMachine::Phase::downloading);

        // A failure: the notice, then a press resumes at once.
        f.client->controller->addError(std::make_exception_ptr(StateError(QStringLiteral("x"))));
        // The error was put on the running stream; the button takes it up when events are handled
        // and keeps the transfer.
        settleFrames();
        const std::optional<AppFeedbackEvent> notice = f.harness.container.read(appFeedbackProvider);
        QVERIFY(notice);
        QVERIFY(notice->message.startsWith(QStringLiteral("文件下载失败：")));
        QVERIFY(action->machine().resumable());
        action->click();
        settleFrames();
        // Still one save dialog and one declaration: the press went straight to the second
        // request.
        QCOMPARE(f.platform.filePicker->saveRequests.size(), 1);
        QCOMPARE(f.dialogNames.size(), 1);
        QCOMPARE(f.client->requests.size(), 2);
        QCOMPARE(f.client->requests[1].transfer_id(), first.transfer_id());
        // Compared as serialized bytes, so no field of the consent may change on a resume, its
        // times included.
        QCOMPARE(f.client->requests[1].transfer_consent().SerializeAsString(), consent.SerializeAsString());

        // Completed: the next press asks the path and the declaration again.
        f.client->controller->close();
        // The controller belongs to the second request by now, so closing it completes the resumed
        // transfer.
        settleFrames();
        QVERIFY(!action->machine().busy());
        // Nothing is left to resume, and this sends the next press back to the save dialog.
        QVERIFY(!action->machine().resumable());
        // Each save dialog uses up one answer, so another is needed for the new path.
        f.platform.filePicker->answers.push_back({QStringLiteral("/tmp/x/a_b_.pdf")});
        action->click();
        settleFrames();
        QCOMPARE(f.platform.filePicker->saveRequests.size(), 2);
        QCOMPARE(f.dialogNames.size(), 2);
        QCOMPARE(f.client->requests.size(), 3);
        QVERIFY(f.client->requests[2].transfer_id() != first.transfer_id());
        // Pause keeps the transfer for the next press.
        action->click();
        // Checked right after the press, with no event loop turn: pausing takes effect at once.
        QVERIFY(action->machine().resumable());
        action->click();
        settleFrames();
        // The press after the pause sent a fourth request under the id of the third.
        QCOMPARE(f.client->requests.size(), 4);
        QCOMPARE(f.client->requests[3].transfer_id(), f.client->requests[2].transfer_id());
    }

    // Declining the declaration must also forget the path already chosen; otherwise the next press
    // would go on with a place picked for a download the user turned down.
    void declineClearsPath()
    {
        Fixture f; // no declaration: the user declines
        auto *action = new RAGReferenceFileAction(f.harness.container, remoteFile());
        auto window = hostWindow(action, 200, 100);
        f.platform.filePicker->answers.push_back({QStringLiteral("/tmp/x/a.pdf")});
        action->click();
        settleFrames();
        QCOMPARE(f.client->requests.size(), 0);
        // An empty destination is what makes the next press ask for a place again.
        QCOMPARE(action->machine().hold().destination(), QString());
        action->click();
        settleFrames();
        // The second press opened the save dialog again. No further answer was queued, so the
        // dialog counts as cancelled and the press goes no further.
        QCOMPARE(f.platform.filePicker->saveRequests.size(), 2);
        // A cancelled save dialog ends quietly.
        QCOMPARE(f.dialogNames.size(), 1);
    }
};

// Tests branching a thread from a message and picking another thread. The actions are tasks that
// open dialogs on a plain widget, so each is started in a Running object, worked through its
// dialog and then checked for completion.
class TestThreadBranchActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three ways for a fork to end without a branch: refused while an answer is generated,
    // cancelled by the user, and failed in the service.
    void forkRefusals()
    {
        ChatHarness h(Screens::languageOverrides(QStringLiteral("zh_CN")));
        h.show();
        QWidget view;
        view.resize(600, 400);
        view.show();
        // While streaming: no confirmation, nothing sent.
        h.container.notifier(isGeneratingProvider).set(true);
        Running<void> streaming(ThreadBranchActions::forkFromMessageAsync(&view, &h.container, QStringLiteral("m")));
        settleFrames();
        // The task is already over and no dialog was opened, so the refusal comes before the
        // question.
        QVERIFY(streaming.done());
        QVERIFY(!view.findChild<QDialog *>());
        h.container.notifier(isGeneratingProvider).set(false);
        // A cancelled confirmation sends nothing.
        Running<void> cancelled(ThreadBranchActions::forkFromMessageAsync(&view, &h.container, QStringLiteral("m")));
        settleFrames();
        view.findChild<QPushButton *>(MCPDebugKeys::llmThreadBranchCancel())->click();
        settleFrames();
        QVERIFY(cancelled.done());
        // Holds for both cases so far; neither reached the service.
        QVERIFY(h.threads.forkSources.isEmpty());
        // A failing fork shows its notice.
        h.threads.forkErrors.append(std::make_exception_ptr(StateError(QStringLiteral("no"))));
        // Asks for the same message again, now with an error waiting for the first call.
        Running<void> failing(ThreadBranchActions::forkFromMessageAsync(&view, &h.container, QStringLiteral("m")));
        settleFrames();
        // The dialog cancelled before may still be a child of the view, so the newest button is
        // taken.
        QList<QPushButton *> confirms = view.findChildren<QPushButton *>(MCPDebugKeys::llmThreadBranchConfirm());
        confirms.last()->click();
        h.settle();
        settleFrames();
        QVERIFY(failing.done());
        // The failed call is recorded as well, so exactly one attempt was made and no retry.
        QCOMPARE(h.threads.forkSources.size(), 1);
        QCOMPARE(h.container.read(appFeedbackProvider)->message, QStringLiteral("创建分支失败"));
    }

    // Goes through the picker's outcomes in turn: dismissed, another thread chosen, nothing to
    // pick from, and a list that fails to load. The chosen thread carries over from step to step.
    void picker()
    {
        ChatHarness h(Screens::languageOverrides(QStringLiteral("en_US")));
        llmpb::Thread other = threadRecord(QStringLiteral("p"), QStringLiteral("t2"));
        other.set_title("Other");
        // A second thread in the project; with just the current one there would be nothing to
        // change to.
        h.threads.userThreads[QStringLiteral("p")].append(other);
        h.show();
        QWidget view;
        view.resize(600, 400);
        view.show();
        Running<void> dismissed(ThreadBranchActions::showThreadPickerAsync(&view, &h.container));
        h.settle();
        settleFrames();
        auto *dialog = view.findChild<ResponsiveDialog *>(MCPDebugKeys::llmThreadBranchPicker());
        QVERIFY(dialog);
        auto *current = dialog->findChild<QRadioButton *>(MCPDebugKeys::llmThreadBranch(QStringLiteral("t")));
        // The current thread comes up as the checked entry.
        QVERIFY(current && current->isChecked());
        // The general key with the id t and the fixed key for it must give the same name.
        QCOMPARE(current->objectName(), MCPDebugKeys::llmThreadBranchT());
        dialog->tapOutside();
        settleFrames();
        QVERIFY(dismissed.done());
        // Dismissing leaves the current thread as it was.
        QCOMPARE(h.container.read(currentProjectProvider).valueOrNull()->value().threadId, QStringLiteral("t"));

        Running<void> chosen(ThreadBranchActions::showThreadPickerAsync(&view, &h.container));
        h.settle();
        settleFrames();
        // The dismissed picker may still be a child of the view, so the last one found is the one
        // now open.
        QList<ResponsiveDialog *> dialogs =
            view.findChildren<ResponsiveDialog *>(MCPDebugKeys::llmThreadBranchPicker());
        // The click on an entry is the whole choice: it closes the picker and switches the thread,
        // with no button to confirm.
        dialogs.last()->findChild<QRadioButton *>(MCPDebugKeys::llmThreadBranchT2())->click();
        settleFrames();
        QVERIFY(chosen.done());
        QCOMPARE(h.container.read(currentProjectProvider).valueOrNull()->value().threadId, QStringLiteral("t2"));

        // No thread id: no picker.
        ChatProject none = h.container.read(currentProjectProvider).valueOrNull()->value();
        // The project stays chosen and just its thread id is emptied.
        none.threadId.clear();
        h.container.notifier(currentProjectProvider).setProject(none);
        // Taken before the call, to show that without a thread id not even the list is requested.
        const qsizetype calls = h.threads.userThreadCalls.size();
        Running<void> nothing(ThreadBranchActions::showThreadPickerAsync(&view, &h.container));
        settleFrames();
        QVERIFY(nothing.done());
        QCOMPARE(h.threads.userThreadCalls.size(), calls);

        // A failing list shows its notice.
        none.threadId = QStringLiteral("t");
        // The id has to be back, or the picker would end early as above and never reach the
        // failing list.
        h.container.notifier(currentProjectProvider).setProject(none);
        h.threads.failingProjects.insert(QStringLiteral("p"));
        Running<void> failing(ThreadBranchActions::showThreadPickerAsync(&view, &h.container));
        h.settle();
        settleFrames();
        // In English, since this harness runs in en_US; the notice follows the chosen language.
        QCOMPARE(h.container.read(appFeedbackProvider)->message, QStringLiteral("The tasks could not be loaded"));
    }
};

// A conversation with every kind of block, in each language and dark.
class TestChatMessageScreens : public QObject
{
    Q_OBJECT

    static QList<ChatMessage> conversation()
    {
        // Builds the messages by hand instead of loading them, so one picture can show states that
        // a single run would not give. Each message gets its own id, as viewMessage gives a1 to
        // all.
        QList<ChatMessage> list;
        ChatMessage question = viewMessage(MessageRole::user, QStringLiteral("How does the layout cache work?"));
        question.id = QStringLiteral("u1");
        list.append(question);
        // The text has one of each markdown block the view draws: heading, list, quote, code and
        // table, with bold text, code and a link inside a paragraph.
        ChatMessage answer = viewMessage(
            MessageRole::assistant,
            QStringLiteral("## Layout cache\n\nEach finished message keeps its **laid-out** text, keyed by `id` and "
                           "content. A [link](https://example.org) stays inert.\n\n"
                           "- stable parts are laid out once\n- the streaming tail is laid out again\n\n"
                           "> A quote with a bar on its left, drawn by the view.\n\n"
                           "```cpp\nauto part = layout.partsBuilt();\nreturn part + 1;\n```\n\n"
                           "| Part | Cost |\n|---|---|\n| stable | once |\n| tail | per publish |\n"));
        answer.id = QStringLiteral("a1");
        answer.promptTokens = 120;
        answer.completionTokens = 300;
        answer.rating = 1;
        WebSearchResult web;
        web.provider = QStringLiteral("SearchCo");
        web.searchTimeMs = 412;
        // One result has a title and an excerpt and the other has just an address, so both forms
        // of a row are in the picture.
        web.results = {WebSearchItem{QStringLiteral("Rich text layout"), QStringLiteral("https://example.org/layout"),
                                     QStringLiteral("How documents are laid out in blocks and lines.")},
                       WebSearchItem{QString(), QStringLiteral("https://example.org/cache"), QString()}};
        answer.webSearchResult = web;
        ReferenceChunk local;
        local.documentId = QStringLiteral("design-notes.md");
        local.content = QStringLiteral("The view measures only the rows near the viewport; the rest keep an estimate.");
        local.source = QStringLiteral("Knowledge base");
        local.score = 0.875;
        ReferenceChunk remote;
        remote.content = QStringLiteral("A passage held by another node.");
        remote.score = 0.42;
        // The routes are of the current epoch, so this reference gets a download button, while the
        // local one has none.
        remote.file = remoteFile(QStringLiteral("report.pdf"));
        answer.ragResult = RAGResultInfo{{local, remote}};
        list.append(answer);
        ChatMessage second = viewMessage(MessageRole::user, QStringLiteral("And when it fails?"));
        second.id = QStringLiteral("u2");
        list.append(second);
        // Has text and a failure, so the block must appear below the part of the answer that did
        // arrive.
        ChatMessage failed = viewMessage(MessageRole::assistant, QStringLiteral("Partial answer before the failure."),
                                         MessageStatus::error);
        failed.id = QStringLiteral("a2");
        failed.failure = AgentFailureInfo{LlmErrorCode(4003), AgentFailureOrigin::orchestration,
                                          AgentRecoveryAction::checkNetwork, true};
        list.append(failed);
        ChatMessage cancelled = viewMessage(MessageRole::assistant, QString(), MessageStatus::cancelled);
        cancelled.id = QStringLiteral("a3");
        cancelled.cancellation = RunCancellation{RunCancellationReason::userRequested};
        list.append(cancelled);
        return list;
    }

private Q_SLOTS:
    // One run for each language and theme; the names of the pictures are built from both.
    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // The cache is shared by the whole process. Without this, text laid out for the former row
        // could be drawn in this row's look.
        ChatMarkdownCache::instance().clear();
        ChatHarness h(Screens::languageOverrides(language));
        h.show();
        // Puts the messages straight into the provider, past the service, so the list shows them
        // as data at once.
        h.container.notifier(messageListProvider).setState(AsyncValue<QList<ChatMessage>>::data(conversation()));
        auto *list = new ChatMessageList(h.container);
        auto window = hostWindow(list, 1000, 1400);
        QCOMPARE(list->state(), ChatMessageList::State::data);
        // Opens the web results, which start closed, so their rows are in the picture.
        QTest::mouseClick(list->findChild<QToolButton *>(MCPDebugKeys::llmWebSearchHeader()), Qt::LeftButton);
        settleFrames();
        // Part of each file name, for example zh_CN for the light look and zh_CN_dark for the dark
        // one, so the rows do not overwrite each other's pictures.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_message_list_%1.png").arg(suffix)));
        // Narrow enough for the compact form, where the open mark of references has to disappear.
        window->resize(560, 1400);
        settleFrames();
        QVERIFY(!shown(list, MCPDebugKeys::ragReferenceOpen()));
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_message_list_compact_%1.png").arg(suffix)));
        // The start panel and the failure panel.
        h.container.notifier(messageListProvider).setState(AsyncValue<QList<ChatMessage>>::data({}));
        // The same window is used again at a smaller size; the list changes its panel because the
        // provider's state changed.
        window->resize(800, 500);
        settleFrames();
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_message_list_empty_%1.png").arg(suffix)));
        h.container.notifier(messageListProvider)
            .setState(AsyncValue<QList<ChatMessage>>::error(std::make_exception_ptr(StateError(QStringLiteral("x")))));
        settleFrames();
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_message_list_failure_%1.png").arg(suffix)));
        // Back to the light look, since it applies to the whole application and the following
        // tests expect it.
        Screens::applyLook(false);
    }

    void declarationScreens_data() { Screens::addLanguageAndThemeRows(); }
    // Pictures of the real declaration dialog as it first appears, with nothing chosen yet.
    void declarationScreens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        ChatHarness h(Screens::languageOverrides(language));
        QWidget parent;
        parent.resize(900, 700);
        parent.show();
        Running<std::optional<lan::P2PFileLawfulUseDeclaration>> dialog(
            showP2PFileLawfulUseDialog(&parent, &h.container, QStringLiteral("report.pdf")));
        settleFrames();
        auto *box = parent.findChild<QDialog *>(MCPDebugKeys::ragP2pLawfulUseDialog());
        QVERIFY(box);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(box, QStringLiteral("llm_lawful_use_dialog_%1.png").arg(suffix)));
        // Closes the dialog as a user who declines would, so its task can end before the parent
        // and the harness are destroyed.
        box->reject();
        settleFrames();
        Screens::applyLook(false);
    }
};

// The test classes are defined in this source file, so their moc output has to be included after
// them.
APP_TEST(TestChatMessageList)
APP_TEST(TestChatMessageScreens)
APP_TEST(TestMessageBubbles)
APP_TEST(TestMessageSources)
APP_TEST(TestReferenceDownload)
APP_TEST(TestThreadBranchActions)
#include "test_chat_message_views.moc"
