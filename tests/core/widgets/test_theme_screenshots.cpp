/*
 * Applies a theme, builds real widgets under it, grabs them as images and checks chosen pixels
 * against the theme's colours, leaving PNG files behind. The dialog and notice tests share one
 * table of four rows; themeOf turns a row into theme data, ThemeContextX::apply makes it current
 * before the widget is built, and savePath names the picture after the running row. The mark test
 * has no rows and writes one fixed name. Pixel positions and sizes assume a device pixel ratio of
 * 1, because a grab is measured in device pixels.
 */
#include "core/debug/keys/core.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/snack_bar/app_snack_bar.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleFactory>

#include <memory>

// Renders a sample dialog and a notice bar in each family and brightness into
// the build tree (screenshots/), so anyone can look at the themes.
class TestThemeScreenshots final : public QObject
{
    Q_OBJECT

    static void themeRows()
    {
        // Column names and types must match the QFETCH lines in the tests that use this table.
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("dark");
        // The number is cast to AppThemeFamily, and the tag becomes part of the file name, so tags
        // must stay unique and valid in a path.
        QTest::newRow("minimal_light") << 0 << false;
        QTest::newRow("minimal_dark") << 0 << true;
        QTest::newRow("ai_core_light") << 1 << false;
        QTest::newRow("ai_core_dark") << 1 << true;
    }
    static ThemeData themeOf(int family, bool dark)
    {
        const auto f = static_cast<AppThemeFamily>(family);
        return dark ? AppTheme::darkThemeFor(f, defaultThemeSeedColor())
                    : AppTheme::lightThemeFor(f, defaultThemeSeedColor());
    }
    // Works only inside a data row, since the tag comes from the running one: "snack_bar_" in row
    // minimal_dark gives snack_bar_minimal_dark.png. SCREENSHOT_DIR must be a string literal set
    // by the build.
    static QString savePath(const char *prefix)
    {
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + QString::fromLatin1(prefix) + QString::fromLatin1(QTest::currentDataTag())
               + QStringLiteral(".png");
    }

private Q_SLOTS:
    // A fixed style keeps the platform's native look out of the pictures. QApplication takes
    // ownership of the style.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void renderDialogs_data() { themeRows(); }
    void renderDialogs()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        const ThemeData theme = themeOf(family, dark);
        ThemeContextX::apply(theme);
        QWidget window;
        window.resize(1280, 850);
        window.show();
        ResponsiveDialog *dialog = AppDialog::confirmNamedDanger(
            &window, QStringLiteral("删除知识库"), QStringLiteral("删除后，知识库中的文档与索引将无法恢复。"),
            QStringLiteral("Research"), QStringLiteral("输入“Research”以确认"), QStringLiteral("name"), {},
            QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("confirm"));
        // Types the same name the dialog was given, so the picture shows the confirmation filled
        // in.
        dialog->findChild<QLineEdit *>(MCPDebugKeys::nameKey())->setText(QStringLiteral("Research"));
        dialog->adjustSize();
        const QImage image = dialog->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 640);
        // Saved before the colour check, so a mismatch still leaves a picture to look at. The
        // sample point at x 4, half way down, lies inside the edge line and away from the corners.
        QVERIFY(image.save(savePath("")));
        // The dialog background is the theme's own.
        QCOMPARE(image.pixelColor(4, image.height() / 2).rgb(), theme.dialog.background.rgb());
        dialog->reject();
    }

    // A dialog over a page of its own colour: framed, raised and with the
    // window behind dimmed, as a person sees the two together.
    void dialogStandsOut_data() { themeRows(); }
    // Gives the page the dialog's own background colour, so that differences found later can only
    // come from the scrim, the edge line or the shadow.
    void dialogStandsOut()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        const ThemeData theme = themeOf(family, dark);
        ThemeContextX::apply(theme);
        QWidget window;
        // The style sheet selects by object name, so this key has to read "page" for the
        // background to apply.
        window.setObjectName(MCPDebugKeys::page());
        window.setStyleSheet(QStringLiteral("#page { background: %1; }").arg(theme.dialog.background.name()));
        window.setAttribute(Qt::WA_StyledBackground);
        window.resize(1000, 700);
        auto *text = new QLabel(QStringLiteral("页面内容 Page content"), &window);
        text->move(40, 40);
        window.show();
        ResponsiveDialog *dialog = AppDialog::confirm(&window, QStringLiteral("未保存的更改"),
                                                      QStringLiteral("离开前要保存更改吗？"), QStringLiteral("保存"),
                                                      {});
        QTRY_VERIFY(dialog->isVisible());
        // A QPointer turns null when the scrim is destroyed, which the last check of this test
        // waits for.
        QPointer<QWidget> scrim = dialog->scrim();
        QVERIFY(scrim);
        QVERIFY(scrim->isVisible());
        QCOMPARE(scrim->geometry(), window.rect());
        // Centres the dialog in global coordinates: one 400 wide in the 1000 wide window starts
        // 300 from its left edge. The sample points below rely on the corner staying uncovered.
        dialog->move(window.mapToGlobal(
            QPoint((window.width() - dialog->width()) / 2, (window.height() - dialog->height()) / 2)));
        QCoreApplication::processEvents();
        // The page behind is dimmed: no longer the dialog's own colour.
        const QImage behind = window.grab().toImage();
        QVERIFY(behind.pixelColor(8, window.height() - 8).rgb() != theme.dialog.background.rgb());
        // The dialog's edge is a line of its own.
        const QImage box = dialog->grab().toImage();
        // The outermost column at half height, where rounded corners cannot reach.
        const QColor edge = box.pixelColor(0, box.height() / 2);
        QVERIFY(edge.rgb() != theme.dialog.background.rgb());
        // A theme that gives the dialog shape a side must show that side's colour; with width 0
        // the edge falls back to outlineVariant.
        const QColor expected = theme.dialog.shape.side.width > 0 ? theme.dialog.shape.side.color
                                                                  : theme.colorScheme.outlineVariant;
        QCOMPARE(edge.rgb(), expected.rgb());
        // Below the dialog its shadow lies on the scrim.
        const QPoint under =
            window.mapFromGlobal(dialog->frameGeometry().bottomLeft()) + QPoint(dialog->width() / 2, 4);
        // Both points lie under the scrim, so only the shadow can make the first darker. For a
        // dialog whose last row is 449, the first point is on row 453, at the middle of its width.
        QVERIFY(behind.pixelColor(under).lightness() < behind.pixelColor(8, window.height() - 8).lightness());
        // The page grab does not hold the dialog, so the two pictures are put together here.
        // Painting detaches the copy and leaves the original unchanged.
        QImage together = behind;
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&together);
            painter.drawImage(window.mapFromGlobal(dialog->frameGeometry().topLeft()), box);
        }
        QVERIFY(together.save(savePath("dialog_over_window_")));
        dialog->reject();
        // Retries while events run, since the scrim may be deleted only after reject returns. A
        // scrim that outlives its dialog fails here.
        QTRY_VERIFY(!scrim);
    }

    void renderSnackBars_data() { themeRows(); }
    void renderSnackBars()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        const ThemeData theme = themeOf(family, dark);
        ThemeContextX::apply(theme);
        // The bar has no parent, so the test owns it.
        std::unique_ptr<AppSnackBar> bar(
            AppSnackBar::error(QStringLiteral("导出失败：目标文件夹不可写。"),
                               {.title = QStringLiteral("导出"),
                                .action = SnackBarAction{QStringLiteral("重试"), {}},
                                .diagnosticId = QStringLiteral("QX-2000"),
                                .guidanceLines = {QStringLiteral("数据状态：本次操作未修改原有数据。"),
                                                  QStringLiteral("自动重试：不会自动重复提交本次操作。"),
                                                  QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。")}}));
        // heightForWidth is -1 when the height does not depend on the width; the size hint is used
        // then.
        bar->resize(560, bar->heightForWidth(560) > 0 ? bar->heightForWidth(560) : bar->sizeHint().height());
        bar->show();
        const QImage image = bar->grab().toImage();
        QCOMPARE(image.width(), 560);
        QVERIFY(image.save(savePath("snack_bar_")));
        // The bar is filled with the error container colour of the theme.
        QCOMPARE(image.pixelColor(image.width() / 2, 3).rgb(), theme.colorScheme.errorContainer.rgb());
    }

    void renderAiCoreMark()
    {
        ThemeContextX::apply(themeOf(1, true));
        // The splash form of the mark, on a fixed point of its loop.
        AiCoreWidget mark({.state = AiCoreState::executing, .activity = 0.65, .size = 192, .now = [] {
                               // A constant time of 1.5 seconds makes every run paint the same
                               // phase of the animation.
                               return std::chrono::microseconds(1'500'000);
                           }});
        mark.show();
        const QImage image = mark.grab().toImage();
        QCOMPARE(image.size(), QSize(192, 192));
        // Creates the folder itself, as this test may be run alone.
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + QStringLiteral("/ai_core_mark.png")));
    }
};

APP_TEST(TestThemeScreenshots)
#include "test_theme_screenshots.moc"
