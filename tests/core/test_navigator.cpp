/*
 * Drives a page stack through setRoot, push and pop. The stack itself changes at once, while the
 * fade of the page that comes or goes runs later on the event loop. Checks on the state right
 * after a call therefore use QVERIFY or QCOMPARE, and checks on the end of a fade or on a delayed
 * deletion use the QTRY_ forms, which keep events running. The navigator owns the pages it is
 * given, so the tests watch pages die through QPointer.
 */
#include "core/navigation/navigator.h"
#include "support/app_test.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// Answers -1 when the page has no opacity effect, a value no real opacity has. It is also below
// 1.0, so a "less than" check proves a fade only once the effect is known to be there.
qreal fadeOpacity(const QWidget *page)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    return effect ? effect->opacity() : -1;
}

// The palette is copied, changed and set back because palette() hands out a const reference.
// Without auto fill a plain child widget would leave its background to its parent and the colour
// would not show. The caller owns the result until a layout or navigator takes it.
QWidget *filledWith(const QColor &color)
{
    auto *widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushPopKeepsRoot()
    {
        Navigator navigator;
        auto *root = new QLabel("root");
        navigator.setRoot(root);
        // The root is never popped: at depth 1 pop() answers false and changes nothing.
        QVERIFY(!navigator.pop());
        QCOMPARE(navigator.top(), root);

        QPointer<QLabel> page = new QLabel("page");
        navigator.push(page);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.currentWidget(), page.data());
        QVERIFY(navigator.pop());
        QCOMPARE(navigator.currentWidget(), root);
        // The popped page is deleted later, from the event loop, so this has to wait.
        QTRY_VERIFY(page.isNull());
    }

    void pagesFade()
    {
        Navigator navigator;
        // The first duration is the fade in (150 ms), the second the fade out (300 ms).
        QCOMPARE(navigator.transitionDurations(),
                 (PageTransitionDurations{std::chrono::milliseconds(150), std::chrono::milliseconds(300)}));
        navigator.resize(300, 200);
        navigator.show();
        // The first page of a stack shows at once.
        auto *root = new QLabel("root");
        navigator.setRoot(root);
        QVERIFY(!root->graphicsEffect());

        // A pushed page fades in from transparent and ends without its effect.
        QPointer<QLabel> page = new QLabel("page");
        navigator.push(page);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect()));
        QVERIFY(fadeOpacity(page) < 1.0);
        QTRY_VERIFY(!page->graphicsEffect());
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(!page->grab().toImage().isNull());

        // A popped page leaves the stack at once, fades out over the page below, then goes.
        QVERIFY(navigator.pop());
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentWidget(), root);
        QVERIFY(page);
        // The page is off the stack but still drawn above the root while it fades. The next check
        // makes sure that mouse events pass through it to the page below.
        QVERIFY(page->isVisible());
        QVERIFY(page->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect()));
        QTRY_VERIFY(page.isNull());
        QVERIFY(!root->graphicsEffect());

        // A replaced root fades in too.
        auto *next = new QLabel("next");
        // Unlike the first setRoot, this one has a page to replace, so the new root gets a fade.
        navigator.setRoot(next);
        QVERIFY(next->graphicsEffect());
        QTRY_VERIFY(!next->graphicsEffect());
    }

    void fadingPageKeepsItsOwnEffects_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("leaving");
        // The compress page's results fade, the drop zones' glow, the settings avatar's shadow.
        QTest::newRow("opacity, fading out") << QStringLiteral("opacity") << true;
        QTest::newRow("shadow, fading out") << QStringLiteral("shadow") << true;
        QTest::newRow("opacity, fully faded in") << QStringLiteral("opacity") << false;
    }

    // A page drawn through its fade at full opacity still draws the widgets
    // inside that have an effect of their own: on screen, and without a
    // second painter on the window's surface.
    void fadingPageKeepsItsOwnEffects()
    {
        QFETCH(QString, inner);
        // When leaving, the fade in lasts only 30 ms because the test waits for its end before
        // popping. Otherwise it lasts 5000 ms, as it is the fade under test.
        QFETCH(bool, leaving);
        // Turns Qt's painter warnings into test failures. It must be set before the window first
        // paints.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|Painter not active")));
        QWidget window;
        window.resize(300, 200);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new Navigator;
        // Long enough that the fade under test is still running when the window paints.
        navigator->setTransitionDurations(
            {std::chrono::milliseconds(leaving ? 30 : 5000), std::chrono::milliseconds(5000)});
        layout->addWidget(navigator);
        navigator->setRoot(filledWith(Qt::white));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        QWidget *block = filledWith(Qt::red);
        if (inner == QLatin1String("opacity")) {
            auto *shown = new QGraphicsOpacityEffect(block);
            shown->setOpacity(1.0);
            block->setGraphicsEffect(shown);
        } else
            block->setGraphicsEffect(new QGraphicsDropShadowEffect(block));
        column->addWidget(block);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        navigator->push(page);
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
        QVERIFY(fade);
        if (leaving) {
            QTRY_VERIFY(!page->graphicsEffect());
            QVERIFY(navigator->pop());
            // Fetched again because the effect from the push was deleted when the fade in ended;
            // the old pointer is dangling.
            fade = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
            QVERIFY(fade);
        } else {
            // The last step of a fade in, before its effect goes.
            fade->setOpacity(1.0);
        }
        QCOMPARE(fade->opacity(), 1.0);
        // repaint() paints before it returns. update() would wait for the event loop, where the
        // fade would move on from 1.0.
        window.repaint();
        // Read back from the screen, since rendering the widget into a pixmap would not go through
        // the window's own surface.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        // Widget positions are logical and the image is in device pixels: at a ratio of 2 the
        // point (150, 100) is pixel (300, 200).
        const QPoint middle = block->mapTo(&window, block->rect().center()) * shown.devicePixelRatio();
        QCOMPARE(QColor(shown.pixel(middle)), QColor(Qt::red));
    }

    void pageDeletedMidFadeIsSafe()
    {
        Navigator navigator;
        navigator.setTransitionDurations({std::chrono::milliseconds(60), std::chrono::milliseconds(60)});
        navigator.show();
        navigator.setRoot(new QLabel("root"));
        QPointer<QLabel> page = new QLabel("page");
        navigator.push(page);
        // The effect belongs to the page, so deleting the page in the middle of the fade takes it
        // along.
        QPointer<QGraphicsEffect> effect = page->graphicsEffect();
        QVERIFY(effect);
        delete page;
        QVERIFY(effect.isNull());
        // The navigator drops a page that was deleted from outside, so the depth falls from 2 to 1
        // without a pop.
        QCOMPARE(navigator.depth(), 1);

        // And a page whose fade-out is cut short by its navigator going.
        auto *outer = new Navigator;
        outer->show();
        outer->setRoot(new QLabel("root"));
        QPointer<QLabel> leaving = new QLabel("leaving");
        outer->push(leaving);
        QVERIFY(outer->pop());
        delete outer;
        // A leaving page is no longer on the stack but still belongs to the navigator, and dies
        // with it.
        QVERIFY(leaving.isNull());
        QCoreApplication::processEvents();
    }

    void zeroDurationsSwitchAtOnce()
    {
        Navigator navigator;
        navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        navigator.setRoot(new QLabel("root"));
        QPointer<QLabel> page = new QLabel("page");
        navigator.push(page);
        QVERIFY(!page->graphicsEffect());
        QVERIFY(navigator.pop());
        // With no fade the page is hidden inside pop(), yet its deletion still waits for the event
        // loop, so it can be read here.
        QVERIFY(page->isHidden());
        QTRY_VERIFY(page.isNull());
    }

    void ownEffectIsKept()
    {
        Navigator navigator;
        navigator.setRoot(new QLabel("root"));
        auto *page = new QLabel("page");
        auto *own = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(own);
        // A widget holds one graphics effect, and setting another deletes the first. A page that
        // brings its own is therefore pushed without a fade.
        navigator.push(page);
        QCOMPARE(page->graphicsEffect(), own);
    }

    void pagesFindTheirNavigator()
    {
        Navigator outer;
        auto *holder = new QWidget;
        auto *inner = new Navigator(holder);
        outer.setRoot(holder);
        auto *page = new QLabel("page");
        inner->setRoot(page);
        // The search goes upwards and stops at the nearest navigator around the widget. The holder
        // contains the inner navigator but lies inside the outer one.
        QCOMPARE(Navigator::of(page), inner);
        QCOMPARE(Navigator::of(holder), &outer);

        QVERIFY(Navigator::pushFrom(page, new QLabel("next")));
        QCOMPARE(inner->depth(), 2);

        QSignalSpy requested(inner, &Navigator::locationRequested);
        QVERIFY(Navigator::go(page, "/convert"));
        // value(0) gives an empty value when no signal came, so a missing signal fails the
        // comparison instead of reading out of range.
        QCOMPARE(requested.value(0).value(0).toString(), QString("/convert"));
    }

    void orphanPagesAreNotLeaked()
    {
        QLabel lonely;
        QPointer<QLabel> page = new QLabel("page");
        // pushFrom takes over the page even when it finds no navigator, and deletes it before
        // returning.
        QVERIFY(!Navigator::pushFrom(&lonely, page));
        QVERIFY(page.isNull());
        QVERIFY(!Navigator::go(&lonely, "/"));
    }
};

APP_TEST(TestNavigator)
#include "test_navigator.moc"
