/*
 * Looks up features by key in the shared registry, expecting the stored entry for an exact key and
 * null for near misses, then checks the catalogue for unique keys and non-empty text fields.
 */
#include "core/config/feature_registry.h"
#include "support/app_test.h"

#include <QtCore/QSet>
#include <QtTest/QTest>

class TestFeatureRegistry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookup_data();
    void lookup();
    void catalogueIsConsistent();
};

void TestFeatureRegistry::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("exact") << "imageResize" << "调整大小";
    QTest::newRow("first entries keep their names") << "imageSharpenBasic" << "锐化（基础）";
    // Matching is exact: different case, snake case or an empty key finds nothing, and the null
    // QString is the expected name for such a miss.
    QTest::newRow("capitalised") << "ImageResize" << QString();
    QTest::newRow("snake case") << "image_resize" << QString();
    QTest::newRow("empty") << "" << QString();
    // clang-format on
}

void TestFeatureRegistry::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    const FeatureInfo *info = FeatureRegistry::instance().getFeatureByKey(key);
    QCOMPARE(info ? info->name : QString(), name);
    if (info) {
        QCOMPARE(info->nameKey(), QStringLiteral("feature.") + key + QStringLiteral(".name"));
        // A repeated lookup must return the same pointer, not merely an equal entry.
        QCOMPARE(FeatureRegistry::instance().getFeatureByKey(key), info);
    }
}

void TestFeatureRegistry::catalogueIsConsistent()
{
    const auto &catalogue = FeatureRegistry::instance().catalogue();
    // Adding or removing an entry means updating this count. A mismatch returns here, so first()
    // is not reached on an empty catalogue.
    QCOMPARE(catalogue.size(), 135);
    QCOMPARE(catalogue.first().key, QStringLiteral("imageResize"));
    QSet<QString> keys;
    for (const FeatureInfo &info : catalogue) {
        QVERIFY2(!keys.contains(info.key), qPrintable(info.key));
        keys.insert(info.key);
        QVERIFY(!info.name.isEmpty() && !info.description.isEmpty() && !info.category.isEmpty());
    }
    QCOMPARE(FeatureRegistry::instance().getFeatureByKey(QStringLiteral("wordToPdf"))->category,
             QStringLiteral("document"));
}

APP_TEST(TestFeatureRegistry)
#include "test_feature_registry.moc"
