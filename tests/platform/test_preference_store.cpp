#include "platform/qt/qt_preference_store.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TestPreferenceStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void valuesSurviveReopening();
    void absentKeysGiveNothing();
    void valueOfAnotherTypeGivesNothing();
    void removeAndContains();
    void stringListEdgeCases_data();
    void stringListEdgeCases();

private:
    QString m_path;
    QTemporaryDir m_dir;
};

void TestPreferenceStore::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction()));
    QFile::remove(m_path);
}

void TestPreferenceStore::valuesSurviveReopening()
{
    {
        QtPreferenceStore store(m_path);
        store.setBool(QStringLiteral("logging.file.enabled"), false);
        store.setString(QStringLiteral("logging.level"), QStringLiteral("debug"));
        store.setInt(QStringLiteral("logging.max_file_size_mb"), 10);
        store.setDouble(QStringLiteral("window_x"), 12.5);
        store.setDouble(QStringLiteral("window_width"), 1280);
        store.setDouble(QStringLiteral("tiny"), 0.1);
        store.setInt(QStringLiteral("negative"), -7);
        store.setString(QStringLiteral("bootstrap.language.value.v1"), QStringLiteral("zh_CN"));
        store.setStringList(QStringLiteral("telemetry.events.v1"),
                            {QStringLiteral("{\"a\":1}"), QStringLiteral("b, c"), QStringLiteral("中文")});
    }
    QtPreferenceStore store(m_path);
    QCOMPARE(store.getBool(QStringLiteral("logging.file.enabled")), std::optional<bool>(false));
    QCOMPARE(store.getString(QStringLiteral("logging.level")), std::optional<QString>(QStringLiteral("debug")));
    QCOMPARE(store.getInt(QStringLiteral("logging.max_file_size_mb")), std::optional<int>(10));
    QCOMPARE(store.getDouble(QStringLiteral("window_x")), std::optional<double>(12.5));
    QCOMPARE(store.getDouble(QStringLiteral("window_width")), std::optional<double>(1280.0));
    QCOMPARE(store.getDouble(QStringLiteral("tiny")), std::optional<double>(0.1));
    QCOMPARE(store.getInt(QStringLiteral("negative")), std::optional<int>(-7));
    QCOMPARE(store.getString(QStringLiteral("bootstrap.language.value.v1")),
             std::optional<QString>(QStringLiteral("zh_CN")));
    QCOMPARE(store.getStringList(QStringLiteral("telemetry.events.v1")),
             std::optional<QStringList>(
                 QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("b, c"), QStringLiteral("中文")}));
    // Keys are kept exactly as given.
    QVERIFY(store.keys().contains(QStringLiteral("logging.max_file_size_mb")));
    QVERIFY(store.keys().contains(QStringLiteral("bootstrap.language.value.v1")));
}

void TestPreferenceStore::absentKeysGiveNothing()
{
    QtPreferenceStore store(m_path);
    const QString key = QStringLiteral("window_y");
    QVERIFY(!store.contains(key));
    QVERIFY(!store.getBool(key));
    QVERIFY(!store.getInt(key));
    QVERIFY(!store.getDouble(key));
    QVERIFY(!store.getString(key));
    QVERIFY(!store.getStringList(key));
}

void TestPreferenceStore::valueOfAnotherTypeGivesNothing()
{
    QtPreferenceStore store(m_path);
    store.setString(QStringLiteral("name"), QStringLiteral("abc"));
    store.setDouble(QStringLiteral("fraction"), 2.5);
    QVERIFY(!store.getInt(QStringLiteral("name")));
    QVERIFY(!store.getBool(QStringLiteral("name")));
    QVERIFY(!store.getDouble(QStringLiteral("name")));
    QVERIFY(!store.getInt(QStringLiteral("fraction")));
}

void TestPreferenceStore::removeAndContains()
{
    QtPreferenceStore store(m_path);
    store.setInt(QStringLiteral("logging.retained_files"), 5);
    QVERIFY(store.contains(QStringLiteral("logging.retained_files")));
    store.remove(QStringLiteral("logging.retained_files"));
    QVERIFY(!store.contains(QStringLiteral("logging.retained_files")));
    QtPreferenceStore reopened(m_path);
    QVERIFY(!reopened.contains(QStringLiteral("logging.retained_files")));
}

void TestPreferenceStore::stringListEdgeCases_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty") << QStringList{};
    QTest::newRow("one") << QStringList{QStringLiteral("only")};
    QTest::newRow("one with comma") << QStringList{QStringLiteral("a, b")};
    QTest::newRow("empty strings") << QStringList{QString(), QString()};
}

void TestPreferenceStore::stringListEdgeCases()
{
    QFETCH(QStringList, list);
    {
        QtPreferenceStore store(m_path);
        store.setStringList(QStringLiteral("list"), list);
    }
    QtPreferenceStore store(m_path);
    QCOMPARE(store.getStringList(QStringLiteral("list")), std::optional<QStringList>(list));
}

APP_TEST(TestPreferenceStore)
#include "test_preference_store.moc"
