/*
 * Tests the persistent preference store and the INI format under it, using real files in a
 * temporary directory. Many tests write through one object, let it go out of scope and read
 * through a new one, so the values compared do not come from the object that was written to.
 * Getters return an empty optional when a key is absent, holds another type or cannot be read. A
 * table-driven test sets settingsFileFormat() against Qt's own INI reader in both directions. The
 * last ones start from hand-written files or from a folder that blocks the file.
 */
#include "base/settings_file_format.h"
#include "platform/qt/qt_preference_store.h"
#include "support/app_test.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TestPreferenceStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function, and again before each row of a data-driven
    // one.
    void init();

    void valuesSurviveReopening();
    void absentKeysGiveNothing();
    void valueOfAnotherTypeGivesNothing();
    void removeAndContains();
    void stringListEdgeCases_data();
    void stringListEdgeCases();
    void sameFileAsQtIni_data();
    void sameFileAsQtIni();
    void typedValuesOfDamagedFilesReadAsAbsent();
    void unreadLinesAreKeptByteForByte();
    void folderInPlaceOfTheFileIsReportedOnce();

private:
    // Set anew by init; the directory below lives as long as the test object and is removed with
    // it.
    QString m_path;
    QTemporaryDir m_dir;
};

void TestPreferenceStore::init()
{
    QVERIFY(m_dir.isValid());
    // The function name keeps the files of different tests apart. Rows of one test share the name,
    // so the file left by the previous row has to be removed.
    m_path = m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction()));
    QFile::remove(m_path);
}

void TestPreferenceStore::valuesSurviveReopening()
{
    {
        // The scope destroys this store before the second one opens the same file.
        QtPreferenceStore store(m_path);
        store.setBool(QStringLiteral("logging.file.enabled"), false);
        store.setString(QStringLiteral("logging.level"), QStringLiteral("debug"));
        store.setInt(QStringLiteral("logging.max_file_size_mb"), 10);
        store.setDouble(QStringLiteral("window_x"), 12.5);
        // A whole number stored as a double must still read back as a double, here 1280.0.
        store.setDouble(QStringLiteral("window_width"), 1280);
        store.setDouble(QStringLiteral("tiny"), 0.1);
        store.setInt(QStringLiteral("negative"), -7);
        store.setString(QStringLiteral("bootstrap.language.value.v1"), QStringLiteral("zh_CN"));
        // The items hold quotes, a comma and non-ASCII text, which need escaping or quoting in an
        // INI file. "b, c" must come back as one item, not two.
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
    // An absent key is told apart from a stored false, 0 or empty string: the optional itself is
    // empty, so callers can choose their own default.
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
    // 2.5 is a number but not a whole one. Asking for an int must give nothing rather than a
    // rounded 2 or 3.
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
    // The first store is still alive here, so the removal has to be visible to a second store
    // without waiting for the first to be destroyed.
    QtPreferenceStore reopened(m_path);
    QVERIFY(!reopened.contains(QStringLiteral("logging.retained_files")));
}

void TestPreferenceStore::stringListEdgeCases_data()
{
    QTest::addColumn<QStringList>("list");
    // An empty list is a value of its own: the getter must return an optional holding an empty
    // list, not an empty optional.
    QTest::newRow("empty") << QStringList{};
    // In an INI file a list of one item looks like a plain string, so the getter must turn it back
    // into a list.
    QTest::newRow("one") << QStringList{QStringLiteral("only")};
    QTest::newRow("one with comma") << QStringList{QStringLiteral("a, b")};
    // Two empty items must not collapse into one or into an empty list. QString compares null and
    // empty as equal, so the row does not tell those two apart.
    QTest::newRow("empty strings") << QStringList{QString(), QString()};
}

void TestPreferenceStore::stringListEdgeCases()
{
    QFETCH(QStringList, list);
    {
        // Ends the writing store's life before the list is read back.
        QtPreferenceStore store(m_path);
        store.setStringList(QStringLiteral("list"), list);
    }
    QtPreferenceStore store(m_path);
    QCOMPARE(store.getStringList(QStringLiteral("list")), std::optional<QStringList>(list));
}

// Files written before the store had its own reader read the same, and
// files it writes read the same with Qt's INI reader.
void TestPreferenceStore::sameFileAsQtIni_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const QString plainKey = QStringLiteral("telemetry.events.v1");
    // Each text tries one piece of the syntax. A leading "@" marks a typed value, so plain text
    // starting with it needs escaping. In the controls row, character 1 is followed by "af", which
    // are also hex digits: an escape written as \x1 with a raw "af" after it would read back as
    // 0x1af. The 0x1f before "9" tests the same thing. U+FEFF in the middle of a text must stay
    // and not be dropped as a byte order mark.
    const QList<std::pair<const char *, QString>> texts{
        {"plain", QStringLiteral("zh_CN")},
        {"empty", QString()},
        {"spaces around", QStringLiteral("  a b  ")},
        {"quotes and backslashes", QStringLiteral("say \"hi\" \\ C:\\x")},
        {"separators", QStringLiteral("a, b; c = d")},
        {"starts with at", QStringLiteral("@Variant(x)")},
        {"two ats", QStringLiteral("@@x")},
        {"controls", QStringLiteral("a\nb\tc\r") + QChar(1) + QStringLiteral("af") + QChar(0x1f) + QStringLiteral("9")},
        {"nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"wide", QStringLiteral("中文 😀 ü")},
        {"mark after an escape", QStringLiteral("a\t") + QChar(0xFEFF) + QStringLiteral("b")},
        {"comment-like", QStringLiteral("; not a comment # nor this")},
        {"json", QStringLiteral("{\"a\":[1,2],\"b\":\"x=y\"}")},
    };
    for (const auto &[name, text] : texts)
        QTest::addRow("text %s", name) << plainKey << QVariant(text);
    // Spaces at the ends, a leading "@", an empty item and a NUL are tried inside a list as well,
    // where items are also separated by commas.
    QTest::newRow("list") << plainKey
                          << QVariant(QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("b, c"),
                                                  QStringLiteral(" d "), QStringLiteral("@e"), QString(),
                                                  QStringLiteral("f") + QChar(0) + QStringLiteral("g")});
    QTest::newRow("bool") << QStringLiteral("logging.file.enabled") << QVariant(true);
    QTest::newRow("int") << QStringLiteral("n") << QVariant(-7);
    QTest::newRow("double") << QStringLiteral("window_x") << QVariant(0.1);
    // The first part of the key becomes the section, and the remaining slash is written as a
    // backslash: main\x under [window].
    QTest::newRow("key with a group") << QStringLiteral("window/main/x") << QVariant(QStringLiteral("1"));
    // Qt writes keys without a group under [General], so a group that really has that name needs a
    // different spelling in the file to stay distinct.
    QTest::newRow("key named general") << QStringLiteral("General/x") << QVariant(QStringLiteral("2"));
    QTest::newRow("key with odd characters") << QStringLiteral("a b%c\\d=é中") << QVariant(QStringLiteral("3"));
}

void TestPreferenceStore::sameFileAsQtIni()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // QSettings keeps what it read of a path while the file is unchanged, so
    // each reader gets a copy of its own.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    int copies = 0;
    // Each copy gets a new number, so no two readers share a path. It stops with qFatal because
    // QVERIFY returns without a value and cannot be used in a lambda that returns one.
    const auto copyOf = [&](const QString &path) {
        const QString copy = m_dir.filePath(QStringLiteral("%1-copy%2.ini").arg(tag).arg(++copies));
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            qFatal("cannot copy the settings file");
        return copy;
    };
    // A second key shows that reading goes on correctly past the value under test.
    const QString other = QStringLiteral("other.key");
    {
        // QSettings writes pending changes when it is destroyed, so the scope must close before
        // the file is copied.
        QSettings qt(m_path, QSettings::IniFormat);
        qt.setValue(key, value);
        qt.setValue(other, QStringLiteral("kept"));
    }
    {
        // First direction: Qt writes, and both readers must agree on text, list form and key
        // names.
        const QSettings qtRead(copyOf(m_path), QSettings::IniFormat);
        const QSettings ours(copyOf(m_path), settingsFileFormat());
        QCOMPARE(ours.value(key).toString(), qtRead.value(key).toString());
        QCOMPARE(ours.value(key).toStringList(), qtRead.value(key).toStringList());
        QCOMPARE(ours.value(other).toString(), QStringLiteral("kept"));
        QCOMPARE(ours.allKeys(), qtRead.allKeys());
    }
    // Second direction: our format writes a separate file, and both readers must give back the
    // original value.
    const QString written = m_dir.filePath(QStringLiteral("%1-ours.ini").arg(tag));
    QFile::remove(written);
    {
        QSettings ours(written, settingsFileFormat());
        ours.setValue(key, value);
        ours.setValue(other, QStringLiteral("kept"));
    }
    // Numbers and truth values come back as their text.
    const QStringList items = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                       : QStringList{value.toString()};
    const QSettings qtAgain(copyOf(written), QSettings::IniFormat);
    const QSettings oursAgain(copyOf(written), settingsFileFormat());
    // QVariant gives a list's text only when it has exactly one item, so for the list row both
    // sides are empty here and the next line does the real check.
    QCOMPARE(qtAgain.value(key).toString(), value.toString());
    QCOMPARE(qtAgain.value(key).toStringList(), items);
    QCOMPARE(oursAgain.value(key).toString(), value.toString());
    QCOMPARE(oursAgain.value(key).toStringList(), items);
    QCOMPARE(qtAgain.allKeys(), oursAgain.allKeys());
}

// Qt's INI reader gives "@Variant(…)" values to QDataStream, which trusts the
// sizes inside: these few bytes asked for 48 GB. The store reads such a value
// as absent and everything else as it is, as Qt's reader does with a line it
// cannot read.
void TestPreferenceStore::typedValuesOfDamagedFilesReadAsAbsent()
{
    {
        // The bytes are written directly, since a settings writer would not produce broken lines
        // such as these.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name=@Variant(\\0\\0\\0\\,1x7f)\nrect=@Rect(1 2 3 4)\nwhen=@DateTime(\\0)\n"
                   "bytes=@ByteArray(ab)\nother=kept\nno equals sign\n\\lead\\x=v\n[unclosed\nin=section\n");
    }
    QtPreferenceStore store(m_path);
    // The key is still listed although its value reads as absent, so keys() may name entries for
    // which the getters return nothing.
    QVERIFY(store.keys().contains(QStringLiteral("name")));
    QVERIFY(!store.getString(QStringLiteral("name")));
    QVERIFY(!store.getString(QStringLiteral("rect")));
    QVERIFY(!store.getString(QStringLiteral("when")));
    // Byte arrays are the exception among the typed values here: this form is still decoded, and
    // "ab" arrives as a QByteArray.
    QCOMPARE(QSettings(m_path, settingsFileFormat()).value(QStringLiteral("bytes")), QVariant(QByteArray("ab")));
    QCOMPARE(store.getString(QStringLiteral("other")), std::optional<QString>(QStringLiteral("kept")));
    // A line that does not read costs only itself; keys are spelled as
    // QSettings spells them.
    QCOMPARE(store.getString(QStringLiteral("lead/x")), std::optional<QString>(QStringLiteral("v")));
    // Without its closing bracket the rest of the line is still taken as the section name, so the
    // entry after it belongs to "unclosed".
    QCOMPARE(store.getString(QStringLiteral("unclosed/in")), std::optional<QString>(QStringLiteral("section")));
    QVERIFY(store.keys().contains(QStringLiteral("lead/x")));
    // Damaged lines must not block later writes: the change succeeds, and a new store on the same
    // path sees it.
    QVERIFY(store.setString(QStringLiteral("other"), QStringLiteral("changed")));
    QCOMPARE(QtPreferenceStore(m_path).getString(QStringLiteral("other")),
             std::optional<QString>(QStringLiteral("changed")));
}

// A typed value written by another program (a window's geometry) survives
// the next write as it was, instead of becoming "@Invalid()".
void TestPreferenceStore::unreadLinesAreKeptByteForByte()
{
    // The last entry puts two typed values on one line, which is the list form, so keeping lines
    // must also work for lists.
    const QByteArray kept[] = {"geometry=@Rect(0 0 640 480)", "name=@Variant(\\0\\0\\0\\,1x7f)", "when=@DateTime(\\0)",
                               "both=@Size(2 3), @Point(1 1)"};
    {
        // Leaving the scope closes the file, so its content is on disk before the store opens it.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const QByteArray &line : kept)
            file.write(line + '\n');
        file.write("other=old\n");
    }
    {
        QtPreferenceStore store(m_path);
        // The value is read before the write, so having been looked at and found unreadable must
        // not change what gets written.
        QVERIFY(!store.getString(QStringLiteral("geometry")));
        // Changing a different key makes the store write the file again, and the kept lines have
        // to come through that.
        QVERIFY(store.setString(QStringLiteral("other"), QStringLiteral("new")));
    }
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lines are compared whole and as bytes, but their order is not checked. On a failure QVERIFY2
    // prints the line that is missing.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : kept)
        QVERIFY2(lines.contains(line), line.constData());
    QVERIFY(lines.contains("other=new"));
}

// A folder where the settings file should be keeps nothing: the store says
// so once, with the file, also to a listener that comes later.
void TestPreferenceStore::folderInPlaceOfTheFileIsReportedOnce()
{
    // Makes a directory at the very path where the store expects its file, so writing there must
    // fail.
    QVERIFY(QDir().mkpath(m_path));
    QtPreferenceStore store(m_path);
    // This failure happens before a listener is set, so the store has to remember it.
    QVERIFY(!store.setString(QStringLiteral("a"), QStringLiteral("1")));
    QStringList reported;
    store.setWriteFailureListener([&reported](const QString &file) { reported << file; });
    // The listener is told of the earlier failure right when it is set, without another write.
    QCOMPARE(reported, QStringList{m_path});
    // Later failures are still returned to the caller, but the listener is not called again: after
    // this write and the removal the list still holds one path.
    QVERIFY(!store.setBool(QStringLiteral("b"), true));
    store.remove(QStringLiteral("a"));
    QCOMPARE(reported, QStringList{m_path});
}

APP_TEST(TestPreferenceStore)
#include "test_preference_store.moc"
