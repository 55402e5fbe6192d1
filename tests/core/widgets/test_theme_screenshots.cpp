#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleFactory>

// Renders a sample dialog in each family and brightness into the build tree
// (screenshots/), so anyone can look at the themes.
class TestThemeScreenshots final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renderDialogs_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("dark");
        QTest::newRow("minimal_light") << 0 << false;
        QTest::newRow("minimal_dark") << 0 << true;
        QTest::newRow("ai_core_light") << 1 << false;
        QTest::newRow("ai_core_dark") << 1 << true;
    }
    void renderDialogs()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        const auto f = static_cast<AppThemeFamily>(family);
        const ThemeData theme = dark ? AppTheme::darkThemeFor(f, defaultThemeSeedColor())
                                     : AppTheme::lightThemeFor(f, defaultThemeSeedColor());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(ThemeRenderer::palette(theme));
        qApp->setStyleSheet(ThemeRenderer::styleSheet(theme));
        QWidget window;
        window.resize(1280, 850);
        window.show();
        ResponsiveDialog *dialog = AppDialog::confirmNamedDanger(
            &window, QStringLiteral("删除知识库"), QStringLiteral("删除后，知识库中的文档与索引将无法恢复。"),
            QStringLiteral("Research"), QStringLiteral("输入“Research”以确认"), QStringLiteral("name"), {},
            QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("confirm"));
        dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Research"));
        dialog->adjustSize();
        const QImage image = dialog->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 640);
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + ".png"));
        // The dialog background is the theme's own.
        QCOMPARE(image.pixelColor(4, image.height() / 2).rgb(), theme.dialog.background.rgb());
        dialog->reject();
    }
};

APP_TEST(TestThemeScreenshots)
#include "test_theme_screenshots.moc"
