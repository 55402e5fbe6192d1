#include "shell_harness.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

// A keyboard user sees where the focus is: every stop of the window's Tab
// chain, focused, shows a ring that stands out from what is around it.
class TestFocusRings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyStopShowsARing_data();
    void everyStopShowsARing();
};

namespace {

QString describe(QWidget *control)
{
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(), control->accessibleName());
}

// The stops Tab reaches from the start, once round the chain, that show no
// ring: focused, the line across their edge crosses no more bands than
// without the focus (a ring of the surface's colour, or none).
QStringList stopsWithoutARing(QWidget *window)
{
    QStringList faults;
    QList<QWidget *> seen;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (!focused || seen.contains(focused))
            break;
        seen << focused;
        const int ringed = Screens::bandsAcrossLeftEdge(window, focused);
        focused->clearFocus();
        const int plain = Screens::bandsAcrossLeftEdge(window, focused);
        focused->setFocus(Qt::TabFocusReason);
        if (ringed <= plain)
            faults << describe(focused);
    }
    if (seen.size() < 3)
        faults << QStringLiteral("only %1 stops").arg(seen.size());
    return faults;
}

} // namespace

void TestFocusRings::everyStopShowsARing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("path");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        // Home, and the knowledge bases with their filled buttons.
        for (const char *path : {"/", "/knowledge-base", "/image-tools", "/document-tools", "/convert"})
            QTest::addRow("%s %s", path, theme) << dark << QString::fromLatin1(path);
    }
}

void TestFocusRings::everyStopShowsARing()
{
    QFETCH(bool, dark);
    QFETCH(QString, path);
    ShellHarness harness(QSize(1280, 850), dark);
    QVERIFY(QTest::qWaitForWindowActive(harness.app.get()));
    harness.router().go(path);
    QTRY_COMPARE(harness.router().location().path, path);
    const QStringList faults = stopsWithoutARing(harness.app.get());
    for (const QString &fault : faults)
        qInfo("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stops show no ring").arg(faults.size())));
}

#include "test_focus_rings.moc"

APP_TEST(TestFocusRings)
