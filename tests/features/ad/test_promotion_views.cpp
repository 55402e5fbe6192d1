/*
 * Runs the promotion tile, its page regions and the settings page against a harness whose clock is
 * moved by hand, so expiries and launch delays are reached exactly and without real waiting. A
 * test sets the harness fields first (launch delay and answer, gateway reply, write failures),
 * then builds widgets from the harness container and steps h.clock between checks. Calls that
 * finish on their own are awaited with waitForTask, while opens that depend on the clock are
 * started with fireAndForget, since nothing would move the clock during a wait. Each test builds
 * its own harness; the application-wide look is what carries over between tests, so the screenshot
 * tests set it back to light.
 */
#include "promotion_harness.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/ad.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/navigation/navigator.h"
#include "features/ad/ui/region/search_promotion_region.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/ad/ui/tile/promotion_tile.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using Opening = PromotionTile::Opening;

// isVisibleTo(tile) tells whether the card would show if the tile were shown, so this works on
// tiles that a test never puts on screen, where isVisible() would be false. The card widget must
// still exist after expiry, because the result of findChild is used without a null check.
bool promotionCardShown(PromotionTile *tile)
{
    return tile->findChild<QWidget *>(MCPDebugKeys::searchAdBand())->isVisibleTo(tile);
}

// The search goes through all descendants, so the root can be a tile or a region that holds one.
// The result is null when no such button exists, for example in a region that has lost its tile.
QPushButton *promotionOpenButton(QWidget *root)
{
    return root->findChild<QPushButton *>(MCPDebugKeys::searchAdOpen());
}

// A page with a focus node of its own and two promotion regions.
struct RegionPage
{
    // The harness must be declared before the page in a test: locals are destroyed in reverse
    // order, so the regions then go before the container they were built on.
    explicit RegionPage(PromotionTestSupport::PromotionHarness &h)
    {
        window.resize(700, 500);
        auto *column = new QVBoxLayout(&window);
        node = new QWidget(&window);
        // Click focus keeps this widget out of the Tab chain. Qt moves focus along that chain when
        // a focused widget is hidden, so finding focus here afterwards means a region put it here
        // on purpose.
        node->setFocusPolicy(Qt::ClickFocus);
        node->setFixedHeight(10);
        column->addWidget(node);
        first = new SearchPromotionRegion(
            *h.container, PromotionRequest(QStringLiteral("a"), QStringLiteral("zh-CN"), PromotionPage::pdf), node,
            &window);
        second = new SearchPromotionRegion(
            *h.container, PromotionRequest(QStringLiteral("b"), QStringLiteral("zh-CN"), PromotionPage::search), node,
            &window);
        column->addWidget(first);
        column->addWidget(second);
        column->addStretch();
        window.show();
        // QApplication::focusWidget() is null without an active window, so the focus checks need
        // this.
        QApplication::setActiveWindow(&window);
    }

    // The window is the Qt parent of the widgets below and deletes them, which makes the three
    // pointers plain non-owning references.
    QWidget window;
    QWidget *node = nullptr;
    SearchPromotionRegion *first = nullptr;
    SearchPromotionRegion *second = nullptr;
};

// Gives the latest event, or nullopt if none was published yet. Callers that use -> on the result
// rely on an earlier action having published something.
std::optional<AppFeedbackEvent> lastPromotionNotice(PromotionTestSupport::PromotionHarness &h)
{
    return h.container->read(appFeedbackProvider);
}

// The open button shares the price's row, right of it, rather than sitting under it.
bool actionsBesidePrice(QWidget *tile)
{
    auto *price = tile->findChild<QLabel *>(MCPDebugKeys::searchAdPrice());
    QPushButton *open = promotionOpenButton(tile);
    // The button's top left corner is mapped into the coordinates of the price's parent, because
    // price->geometry() uses that frame and the two widgets need not share a direct parent. With a
    // price at x 0 to 99 and y 0 to 19, a button at (120, 0) passes, and one at (0, 24) fails both
    // conditions.
    const QRect button(open->mapTo(price->parentWidget(), QPoint()), open->size());
    return button.top() < price->geometry().bottom() && button.left() > price->geometry().right();
}

} // namespace

// Qt Test runs the slots in the order declared here, and a slot ending in _data fills the rows for
// the test of the same name.
class TestPromotionViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pastExpiryShowsNothing();
    void expiryHidesForGood();
    void longExpiryIsReachedInSteps();
    void newPromotionReplacesTheOld();
    void removedMidOpenIgnoresResult();
    void pauseHidesRegionsAndKeepsFocus();
    void resumeShowsDismissedRegions();
    void openIsDisabledWhilePending();
    void silentLauncherFailsAfterFiveSeconds();
    void refusedDestinationIsNeverLaunched();
    void remainingMinutes_data();
    void remainingMinutes();
    void settingsPageFollowsTheClock();
    void settingsButtonReturnsFocus();
    void actionFeedback();
    void settingsScreens_data();
    void settingsScreens();
    void tileScreens_data();
    void tileScreens();
};

void TestPromotionViews::initTestCase()
{
    Screens::applyLook(false);
}

// An expiry equal to the current time already counts as past. Such a tile must not start an expiry
// timer, hence the unchanged timer count, and open() on it must finish without reaching the
// launcher.
void TestPromotionViews::pastExpiryShowsNothing()
{
    PromotionTestSupport::PromotionHarness h;
    const int timersBefore = h.clock.pendingTimerCount();
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow), nullptr);
    QCOMPARE(tile.opening(), Opening::expired);
    QVERIFY(!promotionCardShown(&tile));
    QCOMPARE(h.clock.pendingTimerCount(), timersBefore);
    waitForTask(tile.open());
    QVERIFY(h.launched.isEmpty());
}

// The launcher answers after 4 s but the promotion ends after 2 s, so the expiry falls in the
// middle of an open. The clock stops at 1999 ms, at 2000 ms and at 5000 ms, the last being past
// the late answer.
void TestPromotionViews::expiryHidesForGood()
{
    PromotionTestSupport::PromotionHarness h;
    h.launchDelay = 4s;
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(2)),
                       nullptr);
    QCOMPARE(tile.opening(), Opening::idle);
    QVERIFY(promotionCardShown(&tile));
    // The state is checked straight after this call without returning to the event loop, so open()
    // has to reach pending before it first suspends.
    fireAndForget(tile.open());
    QCOMPARE(tile.opening(), Opening::pending);
    h.clock.advance(1999ms);
    QVERIFY(promotionCardShown(&tile));
    h.clock.advance(1ms);
    QCOMPARE(tile.opening(), Opening::expired);
    QVERIFY(!promotionCardShown(&tile));
    // The open that was under way ends later and changes nothing.
    h.clock.advance(3s);
    QCOMPARE(h.launched.size(), 1);
    QCOMPARE(tile.opening(), Opening::expired);
    QVERIFY(!promotionCardShown(&tile));
}

// Forty days are 3,456,000,000 ms, while a signed 32-bit count of milliseconds ends at
// 2,147,483,647, about 24.8 days. The check at day 30 lies beyond that limit and would catch a
// tile that expired early through overflow; the last two steps pin the end to the millisecond.
void TestPromotionViews::longExpiryIsReachedInSteps()
{
    PromotionTestSupport::PromotionHarness h;
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addDays(40)),
                       nullptr);
    h.clock.advance(std::chrono::hours(24 * 30));
    QCOMPARE(tile.opening(), Opening::idle);
    QVERIFY(promotionCardShown(&tile));
    h.clock.advance(std::chrono::hours(24 * 10) - 1ms);
    QVERIFY(promotionCardShown(&tile));
    h.clock.advance(1ms);
    QCOMPARE(tile.opening(), Opening::expired);
}

void TestPromotionViews::newPromotionReplacesTheOld()
{
    PromotionTestSupport::PromotionHarness h;
    h.launchDelay = 4s;
    h.launchAnswer = false;
    const PromotionResult old = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(2));
    PromotionTile tile(*h.container, old, nullptr);
    fireAndForget(tile.open());
    QCOMPARE(tile.opening(), Opening::pending);
    // The sequence number is kept to tell a real replacement from a repeated setPromotion() with
    // the promotion already shown.
    const int sequence = tile.openSequence();

    // The same object changes nothing.
    tile.setPromotion(old);
    QCOMPARE(tile.openSequence(), sequence);
    QCOMPARE(tile.opening(), Opening::pending);

    const PromotionResult later =
        PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(60), QStringLiteral("新品"));
    tile.setPromotion(later);
    // A replacement raises the number by exactly one and takes the tile from pending back to idle,
    // although the old launch has not answered yet.
    QCOMPARE(tile.openSequence(), sequence + 1);
    QCOMPARE(tile.opening(), Opening::idle);
    h.clock.advance(5s); // past the old expiry and the old open's (failed) answer
    QCOMPARE(tile.opening(), Opening::idle);
    QVERIFY(promotionCardShown(&tile));
    // isHidden() reads the label's own hidden flag, so it is meaningful even though this tile is
    // never shown.
    QVERIFY(tile.findChild<QLabel *>(MCPDebugKeys::searchAdOpenFailed())->isHidden());
    // 5 s and 55 s add up to the 60 s of the new promotion, so its expiry counts from its own time
    // and not from the old one.
    h.clock.advance(55s);
    QCOMPARE(tile.opening(), Opening::expired);
}

// The open is suspended in a 1 s launch when the tile is deleted. Moving the clock by 2 s lets the
// launcher answer with the tile gone, and the resumed code must not touch it. The tile has no
// parent, so the explicit delete is its single release.
void TestPromotionViews::removedMidOpenIgnoresResult()
{
    PromotionTestSupport::PromotionHarness h;
    h.launchDelay = 1s;
    auto *tile = new PromotionTile(
        *h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(60)), nullptr);
    fireAndForget(tile->open());
    QPointer<PromotionTile> watch(tile);
    delete tile;
    h.clock.advance(2s);
    QVERIFY(!watch);
    QCOMPARE(h.launched.size(), 1);
}

void TestPromotionViews::pauseHidesRegionsAndKeepsFocus()
{
    PromotionTestSupport::PromotionHarness h;
    // The reply has to be in place before the regions are built, because they fetch their
    // promotions without further prompting; the select count of 2 below is one request per region.
    h.gateway->next = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600));
    h.start();
    RegionPage page(h);
    QTRY_VERIFY(page.first->tile() && page.second->tile());
    QVERIFY(page.first->isVisible() && page.second->isVisible());
    QCOMPARE(h.gateway->selects, 2);
    // Focus is put inside the first tile before the pause, so that removing the tile would leave
    // the focus without a widget. The region must hand it to the node it was given.
    promotionOpenButton(page.first)->setFocus();
    QTRY_VERIFY(page.first->tile()->isAncestorOf(QApplication::focusWidget()));

    waitForTask(h.controller().pause());
    QVERIFY(!page.first->tile() && !page.second->tile());
    QVERIFY(!page.first->isVisible() && !page.second->isVisible());
    QCOMPARE(QApplication::focusWidget(), page.node);
}

// Closing one region is undone by a pause followed by a resume: both regions then hold tiles
// again. The close affects the region it belongs to and leaves the other one visible.
void TestPromotionViews::resumeShowsDismissedRegions()
{
    PromotionTestSupport::PromotionHarness h;
    h.gateway->next = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600));
    h.start();
    RegionPage page(h);
    QTRY_VERIFY(page.first->tile() && page.second->tile());
    auto *close = page.first->findChild<QToolButton *>(MCPDebugKeys::searchAdClose());
    close->setFocus();
    // The region lets go of the tile containing this button during the click, so the pointer is
    // not used afterwards.
    close->click();
    QVERIFY(!page.first->tile() && page.second->tile());
    QVERIFY(!page.first->isVisible());
    QVERIFY(page.second->isVisible());
    QCOMPARE(QApplication::focusWidget(), page.node);
    const std::optional<AppFeedbackEvent> notice = lastPromotionNotice(h);
    QVERIFY(notice);
    QCOMPARE(notice->severity, AppFeedbackSeverity::info);
    QCOMPARE(notice->message, QStringLiteral("已关闭此推广"));

    waitForTask(h.controller().pause());
    waitForTask(h.controller().resume());
    QTRY_VERIFY(page.first->tile() && page.second->tile());
    QVERIFY(page.first->isVisible());
}

// Three attempts must lead to one launch. The second click is swallowed by the disabled button,
// while the direct open() call goes around the button and shows that the tile itself also refuses
// a second open while one is pending.
void TestPromotionViews::openIsDisabledWhilePending()
{
    PromotionTestSupport::PromotionHarness h;
    h.launchDelay = 1s;
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600)),
                       nullptr);
    tile.show();
    QPushButton *open = promotionOpenButton(&tile);
    open->click();
    QVERIFY(!open->isEnabled());
    open->click();
    fireAndForget(tile.open());
    QCOMPARE(h.launched, QList<QUrl>{QUrl(QStringLiteral("https://item.example.com/100.html"))});
    h.clock.advance(1s);
    QCOMPARE(tile.opening(), Opening::idle);
    QVERIFY(open->isEnabled());
}

// With a launcher that never answers, the tile's own limit of 5000 ms ends the open: it is still
// pending at 4999 ms and failed one millisecond later. The tile is shown first because isVisible()
// on the failure label needs visible ancestors.
void TestPromotionViews::silentLauncherFailsAfterFiveSeconds()
{
    PromotionTestSupport::PromotionHarness h;
    h.launchNever = true;
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600)),
                       nullptr);
    tile.show();
    auto *failure = tile.findChild<QLabel *>(MCPDebugKeys::searchAdOpenFailed());
    promotionOpenButton(&tile)->click();
    h.clock.advance(4999ms);
    QCOMPARE(tile.opening(), Opening::pending);
    QVERIFY(failure->isHidden());
    h.clock.advance(1ms);
    QCOMPARE(tile.opening(), Opening::failed);
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), QStringLiteral("无法打开链接"));
    // The open button stays available after a failure.
    QVERIFY(promotionOpenButton(&tile)->isEnabled());
}

// A launcher that throws must end in the same failed state as one that answers false, and the
// exception must not escape from open(). The container is replaced before the tile is built, and
// it reuses the harness clock and timers so that the expiry is still judged by the test time.
void TestPromotionViews::refusedDestinationIsNeverLaunched()
{
    PromotionTestSupport::PromotionHarness h;
    // A launcher error counts as a failed launch too.
    h.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        promotionClockProvider.overrideWithValue([&h] { return h.clock.now(); }),
        promotionTimersProvider.overrideWithValue(&h.clock),
        promotionLauncherProvider.overrideWithValue([](QUrl) -> QCoro::Task<bool> {
            throw StateError(QStringLiteral("no opener"));
            // The co_return makes this lambda a coroutine, so the exception is stored in the task
            // and surfaces when the task is awaited, not at the call itself.
            co_return true;
        }),
    });
    PromotionTile tile(*h.container, PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600)),
                       nullptr);
    waitForTask(tile.open());
    QCOMPARE(tile.opening(), Opening::failed);
}

// Whole minutes are counted downwards: 5,400,000 ms give 90 and 5,399,999 ms give 89. The result
// is held between 0 and 1440, so 2000 minutes left after a clock change show as one day, and a
// time already past shows 0 and not a negative number.
void TestPromotionViews::remainingMinutes_data()
{
    QTest::addColumn<qint64>("leftMs");
    QTest::addColumn<int>("minutes");
    QTest::newRow("90 minutes") << qint64(90 * 60'000) << 90;
    QTest::newRow("truncated") << qint64(90 * 60'000 - 1) << 89;
    QTest::newRow("clock set back") << qint64(2'000 * 60'000) << 1'440;
    QTest::newRow("over, timer not yet") << qint64(-30'000) << 0;
}

void TestPromotionViews::remainingMinutes()
{
    QFETCH(qint64, leftMs);
    QFETCH(int, minutes);
    QCOMPARE(PromotionSettingsPage::remainingMinutes(PromotionTestSupport::kNow,
                                                     PromotionTestSupport::kNow.addMSecs(leftMs)),
             minutes);
}

void TestPromotionViews::settingsPageFollowsTheClock()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    waitForTask(h.controller().pause());
    // The count is taken after the pause, so timers started by the pause itself are included and
    // the page's own single timer can be told apart.
    const int timersBefore = h.clock.pendingTimerCount();
    auto *page = new PromotionSettingsPage(*h.container);
    QCOMPARE(h.clock.pendingTimerCount(), timersBefore + 1);
    auto *remaining = page->findChild<QLabel *>(MCPDebugKeys::adPauseRemaining());
    QCOMPARE(remaining->text(), QStringLiteral("剩余 1440 分钟"));
    // At 59 s the time left is 86,341,000 ms, which truncates to 1439 minutes, yet the label still
    // says 1440: it is recomputed at the minute tick and not in between. The tick at 60 s brings
    // 1439, and 90 further minutes bring 1349.
    h.clock.advance(59s);
    QCOMPARE(remaining->text(), QStringLiteral("剩余 1440 分钟"));
    h.clock.advance(1s);
    QCOMPARE(remaining->text(), QStringLiteral("剩余 1439 分钟"));
    h.clock.advance(std::chrono::minutes(90));
    QCOMPARE(remaining->text(), QStringLiteral("剩余 1349 分钟"));
    // The page lives on the heap so that it can be destroyed here and the timer count can prove
    // that it released its timer.
    delete page;
    QCOMPARE(h.clock.pendingTimerCount(), timersBefore);
}

// The node handed to the button is where focus must land after the settings page is left, even
// though the button itself had the focus when it was clicked. Opening is complete when click()
// returns, while leaving may need the event loop, hence the QTRY checks.
void TestPromotionViews::settingsButtonReturnsFocus()
{
    PromotionTestSupport::PromotionHarness h;
    Navigator navigator;
    navigator.setTransitionDurations({0ms, 0ms});
    auto *root = new QWidget;
    auto *column = new QVBoxLayout(root);
    auto *node = new QWidget(root);
    node->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(node);
    auto *button = new PromotionSettingsButton(*h.container, node, root);
    column->addWidget(button);
    navigator.setRoot(root);
    navigator.resize(600, 400);
    navigator.show();
    QApplication::setActiveWindow(&navigator);
    QCOMPARE(button->objectName(), MCPDebugKeys::adSettings());
    QCOMPARE(button->toolTip(), QStringLiteral("推广设置"));
    button->setFocus();
    button->click();
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::promotionSettingsPage());
    navigator.top()->findChild<QToolButton *>(MCPDebugKeys::promotionSettingsBack())->click();
    QTRY_COMPARE(navigator.depth(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), node);
}

void TestPromotionViews::actionFeedback()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    PromotionSettingsPage page(*h.container);
    page.findChild<QPushButton *>(MCPDebugKeys::adPause())->click();
    QCOMPARE(lastPromotionNotice(h)->message, QStringLiteral("推广内容已暂停"));
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::adResume())->isHidden());

    // A scope change while the pause saves: the outcome belongs to another profile.
    h.preferences->writeDelay = 1s;
    // Ids are compared and not texts, because a second pause notice would carry the same message
    // as the first and go unnoticed.
    const int published = lastPromotionNotice(h)->id;
    page.findChild<QPushButton *>(MCPDebugKeys::adPause())->click();
    QCOMPARE(h.state().phase, PromotionPhase::saving);
    // The order matters: the scope must change while the delayed write is still open, and the
    // clock then lets that write finish under the new scope.
    h.container->notifier(PromotionTestSupport::testScopeProvider).set(PromotionScope{1, QStringLiteral("other")});
    h.clock.advance(1s);
    h.settle();
    QCOMPARE(lastPromotionNotice(h)->id, published);

    // A refused save reports an error and offers the retry.
    h.preferences->writeDelay = 0ms;
    h.store.refuseWrites = true;
    waitForTask(page.act(false));
    QCOMPARE(lastPromotionNotice(h)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastPromotionNotice(h)->message, QStringLiteral("推广设置读取或保存失败"));
    auto *retry = page.findChild<QPushButton *>(MCPDebugKeys::adRetry());
    QVERIFY(!retry->isHidden());
    // Writes must be allowed again before the click, since the phase is checked right after it
    // without waiting.
    h.store.refuseWrites = false;
    retry->click();
    QCOMPARE(h.state().phase, PromotionPhase::enabled);
    QVERIFY(retry->isHidden());
}

void TestPromotionViews::settingsScreens_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestPromotionViews::settingsScreens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    PromotionTestSupport::PromotionHarness h(Screens::languageOverrides(language));
    // This key has to be stored before start(), because the first picture is taken without any
    // call to pause().
    h.store.setBool(kLegacyPromotionSwitchKey, false);
    h.start();
    PromotionSettingsPage page(*h.container);
    page.resize(720, 560);
    page.show();
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    // Moving on by half an hour makes the first picture show a remaining time other than the full
    // one.
    h.clock.advance(std::chrono::minutes(30));
    QVERIFY(Screens::shoot(&page, QStringLiteral("promotion_settings_paused_") + suffix + QStringLiteral(".png")));
    waitForTask(h.controller().resume());
    QVERIFY(Screens::shoot(&page, QStringLiteral("promotion_settings_enabled_") + suffix + QStringLiteral(".png")));
    h.store.refuseWrites = true;
    waitForTask(h.controller().pause());
    QVERIFY(Screens::shoot(&page, QStringLiteral("promotion_settings_failed_") + suffix + QStringLiteral(".png")));
    // The texts are read from the page as it stands after the refused pause. With the English
    // interface none of them may contain Han characters.
    const QStringList texts = Screens::visibleTexts(&page);
    if (language == QLatin1String("en_US")) {
        for (const QString &text : texts)
            QVERIFY2(!Screens::hasHan(text), qPrintable(text));
    }
    Screens::applyLook(false);
}

void TestPromotionViews::tileScreens_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestPromotionViews::tileScreens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    PromotionTestSupport::PromotionHarness h(Screens::languageOverrides(language));
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    // The two widths sit on either side of the layout switch: at 599 the button may not be beside
    // the price, and at 600 it must be.
    for (const int width : {599, 600}) {
        PromotionTile tile(
            *h.container,
            PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600),
                                                 QStringLiteral("Wireless noise-cancelling headphones 降噪耳机 Pro")),
            nullptr);
        tile.resize(width + 26, 200);
        tile.show();
        QCoreApplication::processEvents();
        // Widen the tile until its action area (inside border and padding) is exactly width.
        QWidget *area = tile.findChild<QLabel *>(MCPDebugKeys::searchAdPrice())->parentWidget();
        // The difference between the wanted and the actual area width is added to the tile width.
        // If a tile of 625 gives an area of 590 and 599 is wanted, the tile becomes 634. The
        // events must have been processed before this, or the area would still have its old size.
        tile.resize(tile.width() + width - area->width(), 200);
        QCoreApplication::processEvents();
        // heightForWidth() is not positive when a widget's height does not depend on its width;
        // the size hint is then used.
        tile.resize(tile.width(), tile.heightForWidth(tile.width()) > 0 ? tile.heightForWidth(tile.width())
                                                                        : tile.sizeHint().height());
        QCoreApplication::processEvents();
        QCOMPARE(area->width(), width);
        QCOMPARE(actionsBesidePrice(&tile), width >= 600);
        // At the wider size the picture is taken after a failed open. The height is worked out
        // again because the failure text may change the space the tile needs.
        if (width == 600) {
            h.launchAnswer = false;
            waitForTask(tile.open());
            tile.resize(tile.width(), tile.heightForWidth(tile.width()) > 0 ? tile.heightForWidth(tile.width())
                                                                            : tile.sizeHint().height());
            QCoreApplication::processEvents();
        }
        QVERIFY(
            Screens::shoot(&tile, QStringLiteral("promotion_tile_%1_").arg(width) + suffix + QStringLiteral(".png")));
    }
    Screens::applyLook(false);
}

APP_TEST(TestPromotionViews)
#include "test_promotion_views.moc"
