/*
 * Renders icons by name and judges the painted pixels, because a name that is not turned into a
 * glyph would still draw something: its letters. The shape and colour checks both measure the box
 * that inkBox finds, and a missing icon font skips the whole class.
 */
#include "core/widgets/icons/app_icons.h"
#include "support/app_test.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>

namespace {

// The bounding box of the painted pixels.
QRect inkBox(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha of 64 or less counts as empty, so faint smoothed edges do not widen the box. With no
    // stronger pixel the box stays null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestAppIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (AppIcons::fontFamily().isEmpty())
            QSKIP("icon font not installed");
    }

    void namesBecomeOneGlyph_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("home") << "home";
        QTest::newRow("manage_search") << "manage_search";
        QTest::newRow("swap_horiz") << "swap_horiz";
    }
    void namesBecomeOneGlyph()
    {
        QFETCH(QString, name);
        const QPixmap pixmap = AppIcons::pixmap(name, Qt::black, 48);
        QCOMPARE(pixmap.size(), QSize(48, 48));
        // QRect::right() is left + width - 1, so column 47 is the last of the 48.
        const QRect box = inkBox(pixmap);
        // A ligature fills most of the square; a centred word of letters would be clipped on both sides.
        QVERIFY2(box.height() >= 24 && box.width() >= 24 && box.left() > 0 && box.right() < 47,
                 qPrintable(QString("%1x%2").arg(box.width()).arg(box.height())));
    }

    void drawsInTheGivenColour()
    {
        const QImage image = AppIcons::pixmap("image", QColor(255, 0, 0), 32).toImage();
        const QRect box = inkBox(AppIcons::pixmap("image", QColor(255, 0, 0), 32));
        // Read at the middle of the ink, which must be a fully painted pixel of this icon for red
        // to be exactly 255.
        const QColor centre = image.pixelColor(box.center());
        QCOMPARE(centre.red(), 255);
        QCOMPARE(centre.green(), 0);
    }

    void differentNamesDiffer()
    {
        QVERIFY(AppIcons::pixmap("home", Qt::black).toImage() != AppIcons::pixmap("settings", Qt::black).toImage());
    }
};

APP_TEST(TestAppIcons)
#include "test_app_icons.moc"
