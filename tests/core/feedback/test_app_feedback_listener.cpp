/*
 * Drives a real listener widget in a window and checks the bars it shows. A test publishes through
 * the notifier, lets the queued work run with nextFrame, then inspects the current bar; time moves
 * only when a test advances the fake clock. Container, clock and window are built anew for each
 * test and torn down in reverse order. The last tests leave the bar aside and check the short
 * publishing forms and the shimmer placeholders.
 */
#include "core/debug/keys/core.h"
#include "core/feedback/app_feedback_listener.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/snack_bar/app_snack_bar.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>

using namespace std::chrono_literals;

// Lets the enum be a column type in the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(AppFeedbackSeverity)

class TestAppFeedbackListener final : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProviderContainer> m_container;
    // Timeouts are measured on this clock, so a test of 60 seconds takes no real time.
    std::unique_ptr<FakeClock> m_clock;
    // Top of the widget tree; the listener and its child go when this is reset.
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window deletes it. It dangles between cleanup and the next init.
    AppFeedbackListener *m_listener = nullptr;

    AppFeedbackNotifier &feedback() { return m_container->notifier(appFeedbackProvider); }
    // Lets the queued "after the frame" work run.
    static void nextFrame() { QCoreApplication::processEvents(); }
    // Null when no bar is up, so tests use it both as a check and as the way to the bar.
    AppSnackBar *bar() const { return m_listener->currentSnackBar(); }
    // Finds labels by object name at any depth and returns their texts in child order. An absent
    // name gives an empty list, not a failure.
    static QStringList texts(const QWidget *bar, const QString &name)
    {
        QStringList out;
        for (const QLabel *label : bar->findChildren<QLabel *>(name))
            out << label->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_container = std::make_unique<ProviderContainer>();
        m_clock = std::make_unique<FakeClock>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        // The listener gets raw pointers and references to the container and the clock, so both
        // must exist first and outlive it.
        m_listener =
            new AppFeedbackListener(*m_container, new QWidget, m_window.get(), QStringLiteral("/home"), m_clock.get());
        // The expected margins and positions below are all worked out for a content area of 1280
        // by 800.
        m_listener->setGeometry(0, 0, 1280, 800);
        m_window->show();
    }
    void cleanup()
    {
        // The window goes first because its listener still refers to the clock and the container.
        m_window.reset();
        m_clock.reset();
        m_container.reset();
    }

    void onlyTheLatestEventOfAFrameIsShown()
    {
        feedback().success(QStringLiteral("已保存"));
        feedback().error(QStringLiteral("保存失败"));
        // Publishing alone shows nothing; the bar comes with the queued work, which is what lets
        // the second event replace the first.
        QVERIFY(!bar());
        nextFrame();
        QVERIFY(bar());
        QCOMPARE(bar()->severity(), AppFeedbackSeverity::error);
        QCOMPARE(texts(bar(), MCPDebugKeys::snackBarMessage()), QStringList{QStringLiteral("保存失败")});
        // A further pass gives a bar for the first event the chance to appear, so the count below
        // would catch it.
        nextFrame();
        int shown = 0;
        // Counts visible bars only, since a bar on its way out may still be a child of the
        // listener.
        for (const AppSnackBar *b : m_listener->findChildren<AppSnackBar *>())
            shown += b->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
    }

    void barsGoAfterTheirTime_data()
    {
        QTest::addColumn<AppFeedbackSeverity>("severity");
        QTest::addColumn<int>("ms");
        QTest::newRow("success") << AppFeedbackSeverity::success << 3000;
        QTest::newRow("info") << AppFeedbackSeverity::info << 3000;
        QTest::newRow("warning") << AppFeedbackSeverity::warning << 5000;
        QTest::newRow("error") << AppFeedbackSeverity::error << 5000;
    }
    void barsGoAfterTheirTime()
    {
        QFETCH(AppFeedbackSeverity, severity);
        QFETCH(int, ms);
        const QString text = QStringLiteral("消息");
        // Each severity has its own publishing method, so the column value has to be turned into a
        // call.
        switch (severity) {
        case AppFeedbackSeverity::success:
            feedback().success(text);
            break;
        case AppFeedbackSeverity::info:
            feedback().info(text);
            break;
        case AppFeedbackSeverity::warning:
            feedback().warning(text);
            break;
        case AppFeedbackSeverity::error:
            feedback().error(text);
            break;
        }
        nextFrame();
        QVERIFY(bar());
        QCOMPARE(bar()->severity(), severity);
        // One millisecond short of the limit the bar must stand, and at the limit it must be gone:
        // for 3000 the clock goes to 2999, then to 3000.
        m_clock->advance(std::chrono::milliseconds(ms - 1));
        QVERIFY(bar());
        m_clock->advance(1ms);
        QVERIFY(!bar());
    }

    void aBarWithAnActionWaitsForTheUser()
    {
        int pressed = 0;
        // The callback captures a local by reference; it is called only by the click below, while
        // that local is alive.
        feedback().warning(QStringLiteral("有更新"),
                           {.actionLabel = QStringLiteral("查看"), .onAction = [&pressed] { ++pressed; }});
        nextFrame();
        QVERIFY(bar());
        // Far beyond the 5 seconds that a warning without an action gets.
        m_clock->advance(60s);
        QVERIFY(bar());
        auto *action = bar()->findChild<QPushButton *>(MCPDebugKeys::snackBarAction());
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("查看"));
        // The click runs the callback once and takes the bar down at once, without waiting for
        // another frame.
        action->click();
        QCOMPARE(pressed, 1);
        QVERIFY(!bar());
    }

    void aLabelWithoutAnActionShowsNoButton()
    {
        // Only the label is set. With no callback there is nothing to press, so the bar counts as
        // one without an action and keeps the 3 second limit.
        feedback().info(QStringLiteral("提示"), {.actionLabel = QStringLiteral("查看")});
        nextFrame();
        QVERIFY(bar());
        QVERIFY(!bar()->findChild<QPushButton *>(MCPDebugKeys::snackBarAction()));
        m_clock->advance(3s);
        QVERIFY(!bar());
    }

    void aNewerEventReplacesTheBarAndItsTime()
    {
        feedback().success(QStringLiteral("一"));
        nextFrame();
        // A QPointer turns null when its widget is deleted, so it can be used after the bar has
        // been replaced.
        QPointer<AppSnackBar> first = bar();
        // The first bar has 1 of its 3 seconds left when the second event comes.
        m_clock->advance(2s);
        feedback().info(QStringLiteral("二"));
        nextFrame();
        QVERIFY(bar() && bar() != first);
        // The old bar is deleted some time after it is replaced, so this keeps running the event
        // loop until the pointer is null.
        QTRY_VERIFY(!first);
        // The first bar's time no longer counts.
        m_clock->advance(1500ms);
        // The clock is at 3.5 s. The first bar would have ended at 3 s; the second, shown at 2 s,
        // lasts until 5 s.
        QVERIFY(bar());
        QCOMPARE(texts(bar(), MCPDebugKeys::snackBarMessage()), QStringList{QStringLiteral("二")});
        // 3.5 s + 1.5 s = 5 s, the end of the second bar's own time.
        m_clock->advance(1500ms);
        QVERIFY(!bar());
    }

    void aLocationChangeHidesTheBar()
    {
        feedback().error(QStringLiteral("失败"));
        nextFrame();
        QVERIFY(bar());
        // The listener was built with /home, so this is no change and the bar must stay.
        m_listener->locationChanged(QStringLiteral("/home"));
        nextFrame();
        QVERIFY(bar());
        // The query is part of the location: a new tab on the same path hides the bar too.
        m_listener->locationChanged(QStringLiteral("/home?tab=2"));
        QVERIFY(bar()); // hidden after the frame
        nextFrame();
        QVERIFY(!bar());
        QCOMPARE(m_listener->location(), QStringLiteral("/home?tab=2"));
    }

    void anEventFollowedByALocationChangeIsNotShown()
    {
        feedback().success(QStringLiteral("已保存"));
        // Comes after the event but before the frame, so the event is dropped rather than shown on
        // the new page.
        m_listener->locationChanged(QStringLiteral("/settings"));
        nextFrame();
        QVERIFY(!bar());
    }

    void errorBarsStackGuidanceBeforeTheId()
    {
        // The id is given untidy on purpose; the bar must show it in its normal form.
        feedback().error(QStringLiteral("同步失败"), {.title = QStringLiteral("同步"),
                                                      .diagnosticId = QStringLiteral(" qx-1234 "),
                                                      .dataState = AppFeedbackDataState::existingResultsPreserved,
                                                      .retryState = AppFeedbackRetryState::automatic});
        nextFrame();
        QVERIFY(bar());
        QCOMPARE(texts(bar(), MCPDebugKeys::snackBarGuidance()),
                 (QStringList{QStringLiteral("数据状态：失败前已完成的结果仍会保留。"),
                              QStringLiteral("自动重试：系统正在重试同一操作，不会创建新的请求。"),
                              QStringLiteral("下一步：等待自动重试；长时间无变化时刷新状态或联系支持。")}));
        auto *id = bar()->findChild<QLabel *>(MCPDebugKeys::snackBarDiagnosticId());
        QVERIFY(id);
        QCOMPARE(id->text(), QStringLiteral("QX-1234"));
        // The id stands alone on the last line.
        const auto labels = bar()->findChildren<QLabel *>();
        // Finds the top edge of the lowest label. The id's own top must equal it, so nothing may
        // be laid out below the id.
        int lowest = 0;
        for (const QLabel *label : labels)
            lowest = std::max(lowest, label->geometry().top());
        QCOMPARE(id->geometry().top(), lowest);
        // The message is drawn at less than full strength here; the plain bar in the next test has
        // its message at full strength.
        QVERIFY(bar()->findChild<QLabel *>(MCPDebugKeys::snackBarMessage())->styleSheet().contains("0.78"));
    }

    void anErrorWithoutGuidanceOrIdShowsTitleAndMessageOnly()
    {
        // Built straight from the factory, past the notifier, so no default id or guidance has
        // been filled in.
        AppSnackBar *b = AppSnackBar::error(QStringLiteral("失败"), {.title = QStringLiteral("标题")});
        // The bar has no parent here, so the test must own it.
        std::unique_ptr<AppSnackBar> owner(b);
        QVERIFY(b->findChildren<QLabel *>(MCPDebugKeys::snackBarGuidance()).isEmpty());
        QVERIFY(!b->findChild<QLabel *>(MCPDebugKeys::snackBarDiagnosticId()));
        QCOMPARE(texts(b, QStringLiteral("snack_bar_title")), QStringList{QStringLiteral("标题")});
        std::unique_ptr<AppSnackBar> plain(AppSnackBar::success(QStringLiteral("好")));
        QVERIFY(plain->findChild<QLabel *>(MCPDebugKeys::snackBarMessage())->styleSheet().contains(", 1)"));
    }

    void theBarSitsRightOfTheSidebar()
    {
        m_listener->setContentLeftInset(240);
        feedback().info(QStringLiteral("提示"));
        nextFrame();
        QVERIFY(bar());
        // 1280 − 240 leaves more than 592: a bar 560 wide, centred in the rest.
        QCOMPARE(bar()->margin(), QMarginsF(480, 0, 240, 48));
        // The area right of the sidebar is 1040 wide; 1040 − 560 leaves 480, so 240 on each side,
        // and the left edge is 240 + 240.
        QCOMPARE(bar()->geometry().left(), 480);
        QCOMPARE(bar()->geometry().width(), 560);
        // QRect::bottom() is the last row inside the rectangle, one less than top + height, hence
        // the + 1 here and below.
        QCOMPARE(bar()->geometry().bottom() + 1, 800 - 48);

        QWidget narrow;
        narrow.resize(600, 400);
        // 600 − 560 leaves 40, so 20 on each side.
        QCOMPARE(AppSnackBar::marginForContext(&narrow, 0), QMarginsF(20, 0, 20, 48));
        narrow.resize(592, 400);
        // 592 − 560 leaves exactly the smallest side margin of 16.
        QCOMPARE(AppSnackBar::marginForContext(&narrow, 0), QMarginsF(16, 0, 16, 48));
    }

    void theBarKeepsClearOfAMarkedControl()
    {
        // A composer across the foot of the content, 120 high.
        auto *composer = new QWidget(m_listener->child());
        // Its top is at 680, while the bar would normally end at 752, so the two would overlap.
        composer->setGeometry(0, 800 - 120, 1280, 120);
        composer->show();
        AppFeedbackListener::keepClearOfNotices(composer);
        feedback().warning(QStringLiteral("发送失败"));
        nextFrame();
        QVERIFY(bar());
        // The bar ends 8 above the control: 800 − 120 − 8 = 672.
        QCOMPARE(bar()->geometry().bottom() + 1, 800 - 120 - 8);
        // Hidden, it no longer counts.
        composer->hide();
        // A new event is needed to look at the place again; the composer is hidden by now, so the
        // bar is back at its usual 48 above the foot.
        feedback().warning(QStringLiteral("再次失败"));
        nextFrame();
        QCOMPARE(bar()->geometry().bottom() + 1, 800 - 48);
    }

    void theBarKeepsClearOfEveryControlItWouldMeet()
    {
        // A run button at the foot and a result card above it, both marked,
        // and a marked header far above the bar's place.
        auto *header = new QWidget(m_listener->child());
        // Covers 40 to 100, the full width. Marked, but it must not push the bar, which sits near
        // the foot.
        header->setGeometry(0, 40, 1280, 60);
        auto *button = new QWidget(m_listener->child());
        // Top at 730 and 700 to 1100 across. The bar spans 360 to 920, so they would meet.
        button->setGeometry(700, 800 - 70, 400, 50);
        auto *card = new QWidget(m_listener->child());
        // Covers 640 to 710. The bar meets it only after the button has lifted the bar's bottom
        // edge to 722.
        card->setGeometry(100, 800 - 160, 600, 70);
        for (QWidget *control : {header, button, card}) {
            AppFeedbackListener::keepClearOfNotices(control);
            control->show();
        }
        // Marked but hidden, the card must not count until it is shown.
        card->hide();
        feedback().warning(QStringLiteral("拆分失败"));
        nextFrame();
        QVERIFY(bar());
        // Above the button only; the header is not in its way.
        QCOMPARE(bar()->geometry().bottom() + 1, 800 - 70 - 8);
        // The card that comes after the notice moves it up again.
        card->show();
        // The bar follows the card through the event loop, so the position is polled. It ends at
        // 800 − 160 − 8 = 632.
        QTRY_COMPARE(bar()->geometry().bottom() + 1, 800 - 160 - 8);
        for (QWidget *control : {header, button, card})
            QVERIFY(!bar()->geometry().intersects(control->geometry()));
        delete header;
        delete button;
        delete card;
    }

    // The same row is tried with a short and a long text; only the length decides whether the bar
    // goes beside or above.
    void theBarKeepsClearOfMarkedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("beside");
        QTest::newRow("short: beside it") << QStringLiteral("日志设置") << true;
        QTest::newRow("long: above it") << QStringLiteral("管理日志文件的记录和保留，以及它们存放的位置和大小上限")
                                        << false;
    }

    // A row whose text, not its whole width, must stay readable: the bar
    // sits beside the text where that leaves it room, else above it.
    void theBarKeepsClearOfMarkedTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, beside);
        // A row across the bar's place at the foot, its label stretched to the row's end.
        auto *row = new QWidget(m_listener->child());
        row->setGeometry(0, 800 - 100, 1280, 60);
        auto *label = new QLabel(text, row);
        // The label is 900 wide, far more than the short text needs. Were the label's rectangle
        // avoided instead of its text, the bar could not fit beside it.
        label->setGeometry(340, 10, 900, 40);
        QFont font = label->font();
        // A fixed pixel size keeps the width of the text roughly the same across systems with
        // other default fonts.
        font.setPixelSize(18);
        label->setFont(font);
        row->show();
        AppFeedbackListener::keepTextClearOfNotices(row);
        feedback().warning(QStringLiteral("当前版本不支持在线更新"));
        nextFrame();
        QVERIFY(bar());
        // The rectangle the glyphs really take, not that of the label, moved into window
        // coordinates. The listener fills the window from 0, 0, so it can be compared with the
        // bar's geometry.
        const QRect drawn = label->fontMetrics()
                                .boundingRect(label->rect(), int(label->alignment()), text)
                                .translated(label->mapTo(m_window.get(), QPoint()));
        QVERIFY(!bar()->geometry().intersects(drawn));
        if (beside) {
            // Beside the text the bar keeps its usual height above the foot and may shrink, but
            // not below 360.
            QCOMPARE(bar()->geometry().bottom() + 1, 800 - 48);
            QVERIFY(bar()->geometry().left() > drawn.right());
            QVERIFY(bar()->geometry().width() >= 360);
        } else {
            QVERIFY(bar()->geometry().bottom() < drawn.top());
            // Above the text it keeps its usual place across: (1280 − 560) / 2.
            QCOMPARE(bar()->geometry().left(), 360);
        }
        delete row;
    }

    void shortFormsPublishWithoutTitle()
    {
        bool retried = false;
        // Needs the container only; the event is read from the provider at once, with no frame in
        // between.
        ScaffoldMessengerX::showError(*m_container, QStringLiteral("失败"),
                                      FeedbackAction{QStringLiteral("重试"), [&retried] { retried = true; }});
        const std::optional<AppFeedbackEvent> event = m_container->read(appFeedbackProvider);
        QVERIFY(event);
        QCOMPARE(event->severity, AppFeedbackSeverity::error);
        QVERIFY(!event->title);
        // No id was given and the message holds none, so the default is filled in as for a direct
        // call to error().
        QCOMPARE(event->diagnosticId, std::optional<QString>(QStringLiteral("QX-2000")));
        QCOMPARE(event->actionLabel, std::optional<QString>(QStringLiteral("重试")));
        event->onAction();
        QVERIFY(retried);
        ScaffoldMessengerX::showWarning(*m_container, QStringLiteral("注意"));
        QCOMPARE(m_container->read(appFeedbackProvider)->severity, AppFeedbackSeverity::warning);
    }

    void whenShimmerShowsPlaceholdersWhileLoading()
    {
        // The three builders return a new widget each time, and the caller owns what whenShimmer
        // gives back.
        const auto data = [](const int &v) -> QWidget * { return new QLabel(QString::number(v)); };
        const auto error = [](std::exception_ptr) -> QWidget * { return new QLabel(QStringLiteral("error")); };
        const auto placeholder = [] { return new ShimmerCardTile(72); };
        std::unique_ptr<QWidget> loading(
            AsyncValueShimmerX::whenShimmer<int>(AsyncValue<int>::loading(), data, error, placeholder, 3));
        QVERIFY(qobject_cast<ShimmerLoading *>(loading.get()));
        QCOMPARE(loading->findChildren<ShimmerCardTile *>().size(), 3);
        loading->resize(400, 600);
        // Showing the widget makes its layout run; before that the tiles have no useful geometry.
        loading->show();
        const auto tiles = loading->findChildren<ShimmerCardTile *>();
        // The gap between two tiles. bottom() is the last row inside the first tile, so 1 more
        // comes off.
        QCOMPARE(tiles[1]->geometry().top() - tiles[0]->geometry().bottom() - 1, 12);

        std::unique_ptr<QWidget> one(
            AsyncValueShimmerX::whenShimmer<int>(AsyncValue<int>::loading(), data, error, placeholder, 1));
        QCOMPARE(one->findChildren<ShimmerCardTile *>().size(), 1);

        // A refresh that still holds data keeps showing it.
        const AsyncValue<int> refreshing = AsyncValue<int>::loading().copyWithPrevious(AsyncValue<int>::data(7));
        // Loading with a previous value of 7 goes to the data builder, not to the placeholders.
        std::unique_ptr<QWidget> shown(AsyncValueShimmerX::whenShimmer<int>(refreshing, data, error, placeholder, 3));
        QCOMPARE(qobject_cast<QLabel *>(shown.get())->text(), QStringLiteral("7"));
        std::unique_ptr<QWidget> failed(AsyncValueShimmerX::whenShimmer<int>(
            AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x"))), data, error, placeholder, 3));
        // The cast works because the builder's widget is returned as it is, with nothing wrapped
        // round it.
        QCOMPARE(qobject_cast<QLabel *>(failed.get())->text(), QStringLiteral("error"));
    }
};

APP_TEST(TestAppFeedbackListener)
#include "test_app_feedback_listener.moc"
