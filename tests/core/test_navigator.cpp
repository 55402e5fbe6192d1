#include "core/navigation/navigator.h"
#include "support/app_test.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

class TestNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushPopKeepsRoot()
    {
        Navigator navigator;
        auto *root = new QLabel("root");
        navigator.setRoot(root);
        QVERIFY(!navigator.pop());
        QCOMPARE(navigator.top(), root);

        QPointer<QLabel> page = new QLabel("page");
        navigator.push(page);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.currentWidget(), page.data());
        QVERIFY(navigator.pop());
        QCOMPARE(navigator.currentWidget(), root);
        QTRY_VERIFY(page.isNull());
    }

    void pagesFindTheirNavigator()
    {
        Navigator outer;
        auto *holder = new QWidget;
        auto *inner = new Navigator(holder);
        outer.setRoot(holder);
        auto *page = new QLabel("page");
        inner->setRoot(page);
        QCOMPARE(Navigator::of(page), inner);
        QCOMPARE(Navigator::of(holder), &outer);

        QVERIFY(Navigator::pushFrom(page, new QLabel("next")));
        QCOMPARE(inner->depth(), 2);

        QSignalSpy requested(inner, &Navigator::locationRequested);
        QVERIFY(Navigator::go(page, "/convert"));
        QCOMPARE(requested.value(0).value(0).toString(), QString("/convert"));
    }

    void orphanPagesAreNotLeaked()
    {
        QLabel lonely;
        QPointer<QLabel> page = new QLabel("page");
        QVERIFY(!Navigator::pushFrom(&lonely, page));
        QVERIFY(page.isNull());
        QVERIFY(!Navigator::go(&lonely, "/"));
    }
};

APP_TEST(TestNavigator)
#include "test_navigator.moc"
