/*
 * Drives the space management error view through real widgets and Qt's accessibility interface.
 * One test shows it inside a window and checks the retry button's text, focus, signal and the
 * group's position; the other reads the group as an assistive tool would. Each builds its own
 * container and view, so nothing carries over between them.
 */
#include "core/debug/keys/space_management.h"
#include "features/space_management/ui/widgets/space_management_error_view.h"

#include "core/state/providers.h"
#include "support/app_test.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

class TestSpaceManagementErrorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retryTakesFocusAndRuns()
    {
        ProviderContainer container;
        int retries = 0;
        QWidget window;
        auto *view = new SpaceManagementErrorView(container, QStringLiteral("加载空间失败"), &window);
        QObject::connect(view, &SpaceManagementErrorView::retryRequested, [&retries] { ++retries; });
        window.resize(480, 360);
        view->resize(480, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *retry = window.findChild<QPushButton *>(MCPDebugKeys::spaceManagementRetry());
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        // Polls while events are processed, since focus may settle only some time after the window
        // is exposed.
        QTRY_VERIFY(retry->hasFocus());
        QTest::keyClick(retry, Qt::Key_Space);
        QCOMPARE(retries, 1);
        retry->click();
        QCOMPARE(retries, 2);
        // Centred: the group sits in the middle of the view, below it room is left.
        const QRect group = view->group()->geometry();
        QVERIFY(group.top() > 24);
        // A centred top is half the height less half the group, so it clears this looser bound: a
        // viewport 360 high with a group of 100 gives 130 against 80.
        QVERIFY(group.top() >= view->viewport()->height() / 2 - group.height());
    }

    void groupIsOneLabelledElement()
    {
        ProviderContainer container;
        SpaceManagementErrorView view(container, QStringLiteral("network down"));
        view.resize(400, 300);
        view.show();
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(view.group());
        QVERIFY(group);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("network down"));
        // Icon and text are painted by the group: its only child is the button.
        QCOMPARE(group->childCount(), 1);
        QCOMPARE(group->child(0)->object(), view.retryButton());
    }
};

APP_TEST(TestSpaceManagementErrorView)
#include "test_space_management_error_view.moc"
