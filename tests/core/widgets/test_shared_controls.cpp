/*
 * Exercises the small shared controls on their own and checks what a user or a layout would
 * notice: signals, checked states, painted edges, colours and size hints. Most controls are
 * created on the stack without a parent, and a host window appears only where focus or visibility
 * matters. Slots with a _data partner run once for each row, which carries both the input and the
 * result expected from it.
 */
#include "core/debug/keys/core.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/stack_pages.h"
#include "core/widgets/controls/status_badge.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// Lets StatusTone travel through QVariant, which QTest::addColumn and QFETCH need for the tone
// column.
Q_DECLARE_METATYPE(StatusTone)

class TestSharedControls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segmentedButtonSelectsExactlyOne();
    void focusedFilterChipShowsItsRing_data();
    void focusedFilterChipShowsItsRing();
    void statusBadgeColours_data();
    void statusBadgeColours();
    void statusBadgeFitsItsText();
    void spinClockRunsOnlyWhenWantedAndShown();
    void elidingLabelWrapsThenCuts_data();
    void elidingLabelWrapsThenCuts();
    void hiddenStackPagesDoNotSizeTheStack();
};

void TestSharedControls::segmentedButtonSelectsExactlyOne()
{
    SegmentedButton segments;
    segments.addSegment(QStringLiteral("all"), QStringLiteral("全部"), QStringLiteral("seg_all"));
    segments.addSegment(QStringLiteral("mine"), QStringLiteral("我的"), MCPDebugKeys::segMine());
    segments.addSegment(QStringLiteral("shared"), QStringLiteral("共享"));
    QCOMPARE(segments.count(), 3);
    // Nothing was clicked yet: the first segment added is the selected one.
    QCOMPARE(segments.selected(), QStringLiteral("all"));
    // The spy starts after the segments are added, so the first selection does not count.
    QSignalSpy changes(&segments, &SegmentedButton::selectionChanged);
    auto *mine = segments.findChild<QToolButton *>(MCPDebugKeys::segMine());
    QVERIFY(mine);
    mine->click();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("mine"));
    QVERIFY(mine->isChecked());
    QVERIFY(!segments.segment(QStringLiteral("all"))->isChecked());
    // The selected segment again, and a choice made by code: no signal.
    mine->click();
    QVERIFY(mine->isChecked());
    segments.setSelected(QStringLiteral("shared"));
    // A value no segment has is ignored, and the selection stays on the one set just before.
    segments.setSelected(QStringLiteral("unknown"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(segments.selected(), QStringLiteral("shared"));
    QVERIFY(!mine->isChecked());
    segments.setSegmentLabel(QStringLiteral("shared"), QStringLiteral("Shared with me"));
    QCOMPARE(segments.segment(QStringLiteral("shared"))->text(), QStringLiteral("Shared with me"));
    // Cleared: none checked until a pick, and picking the one shown before is a change.
    segments.clearSelection();
    QCOMPARE(segments.selected(), QString());
    for (const QString &value : {QStringLiteral("all"), QStringLiteral("mine"), QStringLiteral("shared")})
        QVERIFY(!segments.segment(value)->isChecked());
    // This segment was the last one selected before the clearing, so a control that compared with
    // a remembered value would miss the change. The count goes from 1 to 2.
    segments.segment(QStringLiteral("shared"))->click();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(segments.selected(), QStringLiteral("shared"));
    QVERIFY(segments.segment(QStringLiteral("shared"))->isChecked());
    // After a cleared selection the segments must still exclude each other.
    mine->click();
    QVERIFY(!segments.segment(QStringLiteral("shared"))->isChecked());
}

void TestSharedControls::focusedFilterChipShowsItsRing_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << true;
    QTest::newRow("not chosen") << false;
}

// A chosen chip is filled in the ring's colour: its ring still shows.
void TestSharedControls::focusedFilterChipShowsItsRing()
{
    QFETCH(bool, chosen);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    // This chip comes first so that the focus has somewhere to rest while the other is measured
    // without it, and so that one Tab then reaches the chip under test.
    auto *before = new FilterChip(&window);
    auto *chip = new FilterChip(&window);
    chip->setText(QStringLiteral("全部"));
    chip->setChecked(chosen);
    row->addWidget(before);
    row->addWidget(chip);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    // The baseline is taken with the window active and the focus next door, so the focus is what
    // changes between the two counts.
    const int plain = Screens::bandsAcrossLeftEdge(&window, chip);
    // A real Tab key press moves the focus, as a keyboard user would, instead of a call to
    // setFocus().
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chip);
    const int ringed = Screens::bandsAcrossLeftEdge(&window, chip);
    // Counting bands instead of looking for a colour works for the chosen chip too, whose fill has
    // the same colour as the ring.
    QVERIFY2(ringed > plain, qPrintable(QStringLiteral("%1 bands, %2 without the focus").arg(ringed).arg(plain)));
}

void TestSharedControls::statusBadgeColours_data()
{
    QTest::addColumn<StatusTone>("tone");
    QTest::newRow("success") << StatusTone::success;
    QTest::newRow("info") << StatusTone::info;
    QTest::newRow("warning") << StatusTone::warning;
    QTest::newRow("error") << StatusTone::error;
    QTest::newRow("neutral") << StatusTone::neutral;
}

void TestSharedControls::statusBadgeColours()
{
    QFETCH(StatusTone, tone);
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    // The mapping is spelled out again here, so a tone wired to the wrong theme colour fails its
    // own row. Neutral is what remains after the other four.
    const QColor expected = tone == StatusTone::success   ? status.success
                            : tone == StatusTone::info    ? status.info
                            : tone == StatusTone::warning ? status.warning
                            : tone == StatusTone::error   ? status.error
                                                          : status.neutral;
    StatusBadge badge;
    badge.setTone(tone);
    QCOMPARE(badge.color(), expected);
    // Magenta stands for a colour set by the caller; it overrides the tone until a tone is set
    // again.
    badge.setColor(Qt::magenta);
    QCOMPARE(badge.color(), QColor(Qt::magenta));
    badge.setTone(tone); // a role again replaces the own colour
    QCOMPARE(badge.color(), expected);
}

void TestSharedControls::statusBadgeFitsItsText()
{
    StatusBadge badge;
    badge.setText(QStringLiteral("Processing 12"));
    // Measured with no icon and before any look is set; the later widths are compared with this
    // one.
    const QSize plainText = badge.sizeHint();
    badge.setIconName(QStringLiteral("autorenew"));
    QVERIFY(badge.sizeHint().width() > plainText.width());
    badge.setLook(StatusBadge::Look::plain);
    const QSize plain = badge.sizeHint();
    // The pill look needs room around the same icon and text, so it must grow in both directions
    // against the plain look.
    badge.setLook(StatusBadge::Look::pill);
    QVERIFY(badge.sizeHint().width() > plain.width());
    QVERIFY(badge.sizeHint().height() > plain.height());
    badge.setText(QStringLiteral("Processing 1234567"));
    QVERIFY(badge.sizeHint().width() > plainText.width());
}

void TestSharedControls::spinClockRunsOnlyWhenWantedAndShown()
{
    QWidget host;
    // Created without a value, the ring is of the spinning kind; setValue(std::nullopt) below
    // brings it back to that.
    auto *ring = new ProgressRing(Qt::blue, 20, 2, &host);
    auto *clock = ring->findChild<SpinClock *>();
    QVERIFY(clock);
    QVERIFY(!clock->isRunning()); // hidden
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(clock->isRunning());
    ring->setValue(0.4);
    QVERIFY(!clock->isRunning()); // a ring at a value stands still
    ring->setValue(std::nullopt);
    QVERIFY(clock->isRunning());
    // Hiding the host, not the ring itself, must stop the clock as well, so that an unseen ring
    // causes no timer work.
    host.hide();
    QVERIFY(!clock->isRunning());
}

void TestSharedControls::elidingLabelWrapsThenCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    // lines is the number of lines really shown, which may be less than maxLines; cut tells
    // whether the last one ends in an ellipsis.
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString longLatin = QStringLiteral("Requirements, design notes and release records the team searches "
                                             "and asks about every single day of the week");
    // Text without blanks: the wrapping cannot depend on finding spaces between words.
    const QString longHan = QStringLiteral("产品需求、设计说明与发布记录，供团队日常检索和问答使用，每一天都会用到。");
    QTest::newRow("short, one line") << QStringLiteral("Short") << 1 << 1 << false;
    QTest::newRow("long, one line") << longLatin << 1 << 1 << true;
    QTest::newRow("long, two lines") << longLatin << 2 << 2 << true;
    QTest::newRow("Han, two lines") << longHan << 2 << 2 << true;
    // Allowing three lines must not force three: this text fits in one.
    QTest::newRow("fits in three") << QStringLiteral("Two short words") << 3 << 1 << false;
}

void TestSharedControls::elidingLabelWrapsThenCuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    ElidingLabel label;
    label.setMaximumLines(maxLines);
    label.setFullText(text);
    // The width of 160 is what wraps the texts; the height of 200 leaves room for more lines than
    // any row allows.
    label.resize(160, 200);
    label.show();
    // The label puts real line breaks into its text, so splitting there gives the lines as shown.
    const QStringList shown = label.text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
    for (const QString &line : shown)
        QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= 160, qPrintable(line));
    // Nothing lost but the cut tail: the lines start the text.
    QString joined = shown.join(QString());
    joined.remove(QChar(0x2026));
    // Blanks are removed from both sides before comparing, since a wrap may swallow the blank it
    // breaks at. The ellipsis goes too, as it is not part of the source text.
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    QVERIFY2(compact.startsWith(joined), qPrintable(joined));
    QCOMPARE(label.fullText(), text);
    // As tall as the lines it shows, so a layout never cuts one through.
    QVERIFY(label.sizeHint().height() >= label.fontMetrics().lineSpacing() * lines);
    // Wider: fewer lines, or the same.
    label.resize(2000, 200);
    QVERIFY(label.text().count(QLatin1Char('\n')) + 1 <= lines);
}

void TestSharedControls::hiddenStackPagesDoNotSizeTheStack()
{
    QStackedWidget stack;
    // Minimums that come from the pages' contents, as a wrapped text gives them.
    const auto page = [](int height) {
        auto *widget = new QWidget;
        auto *column = new QVBoxLayout(widget);
        auto *content = new QWidget(widget);
        content->setMinimumSize(50, height);
        column->addWidget(content);
        return widget;
    };
    QWidget *small = page(40);
    QWidget *tall = page(900);
    stack.addWidget(small);
    stack.addWidget(tall);
    // A plain QStackedWidget asks for the minimum of its tallest page even when another one is
    // current. This confirms the starting point that showStackPage has to change.
    QVERIFY(stack.minimumSizeHint().height() >= 900);
    showStackPage(&stack, small);
    QCOMPARE(stack.currentWidget(), small);
    QVERIFY(stack.minimumSizeHint().height() < 900);
    // Going back must restore the page's claim to its 900, or its content would be squeezed.
    showStackPage(&stack, tall);
    QCOMPARE(stack.currentWidget(), tall);
    QVERIFY(stack.minimumSizeHint().height() >= 900);
}

APP_TEST(TestSharedControls)

#include "test_shared_controls.moc"
