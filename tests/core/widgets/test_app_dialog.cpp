/*
 * Checks the dialogs that AppDialog builds on ResponsiveDialog: their size limits, what may close
 * them, when the dangerous button unlocks and which name a screen reader gets. The dialogs share
 * one parent window, shown once at the start. Answers arrive through callbacks as an optional
 * bool, so the tests set flags in those callbacks and spin the event loop until a flag turns,
 * rather than reading a return value. QPointer is used where a test has to notice that a closed
 * dialog was deleted.
 */
#include "core/debug/keys/core.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "support/app_test.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

class TestAppDialog final : public QObject
{
    Q_OBJECT

    QWidget m_window;

private Q_SLOTS:
    // QtTest runs this once before the other slots. contentWidthFollowsTheWindow relies on the
    // 1280 set here.
    void initTestCase()
    {
        m_window.resize(1280, 850);
        m_window.show();
    }

    // No single factor gives all three results: 420 is 0.7 of 600, but the same factor would give
    // 700 for 1000 and 280 for 400.
    void maxHeight()
    {
        QCOMPARE(responsiveDialogMaxHeight(600), 420.0);
        QCOMPARE(responsiveDialogMaxHeight(1000), 480.0);
        QCOMPARE(responsiveDialogMaxHeight(400), 260.0);
    }

    void typedNameEnablesOnExactMatchOnly()
    {
        std::optional<bool> result;
        bool finished = false;
        QPointer<ResponsiveDialog> dialog = AppDialog::confirmNamedDanger(
            &m_window, QStringLiteral("删除空间"), QStringLiteral("此操作无法撤销"), QStringLiteral("Team"),
            QStringLiteral("输入“Team”以确认"), MCPDebugKeys::nameField(),
            [&](std::optional<bool> r) {
                result = r;
                finished = true;
            },
            QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("confirm"), QStringLiteral("cancel"));
        auto *field = dialog->findChild<QLineEdit *>(MCPDebugKeys::nameField());
        auto *confirm = dialog->findChild<QPushButton *>(MCPDebugKeys::confirm());
        QVERIFY(field && confirm);
        QVERIFY(!confirm->isEnabled());
        // Each text catches one loose comparison: trimming, ignoring case, or accepting a mere
        // beginning of the name.
        for (const char *text : {"Team ", "team", "Tea"}) {
            field->setText(QString::fromLatin1(text));
            QVERIFY2(!confirm->isEnabled(), text);
        }
        field->setText(QStringLiteral("Team"));
        QVERIFY(confirm->isEnabled());
        // A tap outside must not dismiss this dialog. The pointer is tested first because a
        // QPointer turns null once its dialog is deleted.
        dialog->tapOutside();
        QVERIFY(dialog && dialog->isVisible());
        confirm->click();
        // The callback writes to locals held by reference, so the test waits for it before going
        // on.
        QTRY_VERIFY(finished);
        QCOMPARE(result, std::optional<bool>(true));
        // Closing also deletes the dialog; the retry loop gives a deferred deletion the event-loop
        // turns it needs.
        QTRY_VERIFY(!dialog);
    }

    // An empty field equals an empty expected name, so equality alone would unlock the button. It
    // has to stay disabled all the same.
    void emptyExpectedNameNeverEnables()
    {
        ResponsiveDialog *dialog = AppDialog::confirmNamedDanger(
            &m_window, QStringLiteral("t"), QStringLiteral("m"), QString(), QStringLiteral("l"), QStringLiteral("f"),
            {}, QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("ok"));
        dialog->findChild<QLineEdit *>(MCPDebugKeys::f())->setText(QString());
        QVERIFY(!dialog->findChild<QPushButton *>(MCPDebugKeys::ok())->isEnabled());
        dialog->reject();
    }

    void onlyInformationClosesOnOutsideTaps()
    {
        std::optional<bool> confirmResult = true;
        bool confirmDone = false;
        QPointer<ResponsiveDialog> confirm = AppDialog::confirm(&m_window, QStringLiteral("t"), QStringLiteral("m"),
                                                                QStringLiteral("好"), [&](std::optional<bool> r) {
                                                                    confirmResult = r;
                                                                    confirmDone = true;
                                                                });
        confirm->tapOutside();
        QVERIFY(confirm->isVisible());
        // The ignored tap left the dialog open, so it is closed by hand here.
        confirm->reject();
        QTRY_VERIFY(confirmDone);

        QPointer<ResponsiveDialog> danger =
            AppDialog::confirmDanger(&m_window, QStringLiteral("t"), QStringLiteral("m"), {});
        danger->tapOutside();
        QVERIFY(danger->isVisible());
        danger->reject();

        bool infoDone = false;
        // The flag turns true only for a result without a value; closing with true or false would
        // let the wait below time out.
        QPointer<ResponsiveDialog> info = AppDialog::info(&m_window, QStringLiteral("t"), QStringLiteral("m"),
                                                          [&](std::optional<bool> r) { infoDone = !r.has_value(); });
        info->tapOutside();
        QTRY_VERIFY(infoDone);

        bool dismissed = false;
        // The trailing true lets an outside tap close a confirm dialog too, and the callback then
        // gets no value.
        QPointer<ResponsiveDialog> dismissible = AppDialog::confirm(
            &m_window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("好"),
            [&](std::optional<bool> r) { dismissed = !r.has_value(); }, QStringLiteral("取消"), {}, {}, true);
        dismissible->tapOutside();
        QTRY_VERIFY(dismissed);
    }

    void contentWidthFollowsTheWindow()
    {
        // This window is never shown: its size alone is enough for the calculation. 400 gives 368,
        // which is 32 less, while 899 gives 560 and the 1280 wide m_window gives 640.
        QWidget narrow;
        narrow.resize(400, 600);
        QCOMPARE(ResponsiveDialog::contentWidthFor(&narrow), 368);
        narrow.resize(899, 600);
        QCOMPARE(ResponsiveDialog::contentWidthFor(&narrow), 560);
        QCOMPARE(ResponsiveDialog::contentWidthFor(&m_window), 640);
    }

    void dialogIsNamedByItsTitle_data()
    {
        QTest::addColumn<QString>("titledBy");
        QTest::newRow("title") << QStringLiteral("title");
        QTest::newRow("title widget") << QStringLiteral("title widget");
        QTest::newRow("window title") << QStringLiteral("window title");
        // This row matches no branch of the test, so nothing sets a title and the name has to come
        // from the content.
        QTest::newRow("heading of the content") << QStringLiteral("content");
    }

    // A reader announces a dialog by its accessible name, which Qt takes
    // from the window's title: every dialog has the title it shows.
    void dialogIsNamedByItsTitle()
    {
        QFETCH(QString, titledBy);
        QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(&m_window);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *icon = new QLabel(content);
        // The first label holds a picture and no text, so the search for a heading has to pass
        // over it.
        icon->setPixmap(QPixmap(16, 16));
        column->addWidget(icon);
        column->addWidget(new QLabel(QStringLiteral("<b>导入文件</b>"), content));
        column->addWidget(new QLabel(QStringLiteral("选择要导入的文件"), content));
        // The heading is written in bold tags, yet the name must be the bare text.
        QString expected = QStringLiteral("导入文件");
        if (titledBy == QLatin1String("title")) {
            dialog->setTitle(QStringLiteral("设置备注"));
            expected = QStringLiteral("设置备注");
        } else if (titledBy == QLatin1String("title widget")) {
            auto *title = new QWidget;
            auto *row = new QHBoxLayout(title);
            // The blanks around the text must not reach the name.
            row->addWidget(new QLabel(QStringLiteral(" 成员 "), title));
            dialog->setTitleWidget(title);
            expected = QStringLiteral("成员");
        } else if (titledBy == QLatin1String("window title")) {
            dialog->setWindowTitle(QStringLiteral("登录"));
            expected = QStringLiteral("登录");
        }
        // The content comes after the title, so its heading must not replace a title that is
        // already set.
        dialog->setContent(content);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), expected);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(dialog.data());
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Dialog);
        QCOMPARE(face->text(QAccessible::Name), expected);
        dialog->reject();
        QTRY_VERIFY(!dialog);
    }
};

APP_TEST(TestAppDialog)
#include "test_app_dialog.moc"
