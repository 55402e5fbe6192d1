/*
 * Checks how texts are picked for a language: mapping locales and stored values to a language,
 * merging tables along a fallback chain, filling placeholders, and wording local failures. One
 * group of tests loads small tables that initTestCase writes to a temporary folder; another loads
 * the bundled tables and compares them with each other, with a list of reference keys and with the
 * keys found in the program's sources. Helpers in the anonymous namespace read those files
 * directly, so a gap can't hide behind the fallback.
 */
#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"
#include "core/file/text_file_io.h"
#include "core/i18n/app_language.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/i18n/local_failure_text.h"
#include "core/i18n/localized_text.h"
#include "core/i18n/qt_translations.h"
#include "core/state/provider_container.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cerrno>

namespace commonpb = tessaramundelion::common;

class TestI18n final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fromLocale_data();
    void fromLocale();
    void storageValues();
    void resolutionChain_data();
    void resolutionChain();
    void mergeAlongChain();
    void brokenFilesAreIgnored();
    void placeholders_data();
    void placeholders();
    void localizedText();
    void singularForCountOfOne_data();
    void singularForCountOfOne();
    void localFailuresNameTheFile_data();
    void localFailuresNameTheFile();
    void shippedTablesHoldReferenceKeys_data();
    void shippedTablesHoldReferenceKeys();
    void shippedTablesKeepPlaceholders();
    void shippedTablesFallBack();
    void sourceKeysAreTranslated_data();
    void sourceKeysAreTranslated();
    void qtTranslationsFollowLanguage_data();
    void qtTranslationsFollowLanguage();

private:
    void write(const QString &relative, const QByteArray &json);
    // Root of the small test tables, one subfolder for each language tag. It is written once,
    // shared by the tests that load from it, and removed with the object.
    QTemporaryDir m_root;
};

// Creates the language folder if needed, since QFile doesn't make missing folders. The file is
// closed when f goes out of scope.
void TestI18n::write(const QString &relative, const QByteArray &json)
{
    const QString path = m_root.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
}

// Runs once before the other tests. The tables overlap on purpose: shared is in all three
// languages, only.en in one, dup in two files of the same folder, and num is a number rather than
// a string. The last three zh_TW files must add nothing.
void TestI18n::initTestCase()
{
    write(QStringLiteral("en_US/a.json"), R"({"only.en": "English only", "shared": "Shared EN", "num": 3})");
    write(QStringLiteral("zh_CN/a.json"), R"({"shared": "共享", "dup": "first"})");
    write(QStringLiteral("zh_CN/b.json"), R"({"dup": "second"})");
    write(QStringLiteral("zh_TW/a.json"), R"({"shared": "共用"})");
    write(QStringLiteral("zh_TW/broken.json"), "{not json");
    write(QStringLiteral("zh_TW/list.json"), "[1, 2]");
    write(QStringLiteral("zh_TW/ignored.txt"), R"({"shared": "txt"})");
}

// Chinese goes by script or territory to one of two languages, any English becomes en_US, and a
// language without a table falls to zh_CN. The languages are held as int so the enum needs no
// metatype.
void TestI18n::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("zh-Hant-HK") << "zh-Hant-HK" << int(commonpb::LANGUAGE_ZH_TW);
    QTest::newRow("zh-TW") << "zh-TW" << int(commonpb::LANGUAGE_ZH_TW);
    QTest::newRow("zh-MO") << "zh-MO" << int(commonpb::LANGUAGE_ZH_TW);
    QTest::newRow("zh-CN") << "zh-CN" << int(commonpb::LANGUAGE_ZH_CN);
    QTest::newRow("zh-SG") << "zh-SG" << int(commonpb::LANGUAGE_ZH_CN);
    QTest::newRow("en-GB") << "en-GB" << int(commonpb::LANGUAGE_EN_US);
    QTest::newRow("ja-JP") << "ja-JP" << int(commonpb::LANGUAGE_ZH_CN);
}

void TestI18n::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, language);
    QCOMPARE(int(AppLanguage::fromLocale(QLocale(locale))), language);
}

void TestI18n::storageValues()
{
    QCOMPARE(AppLanguage::fromStorageValue(std::optional<QString>(QStringLiteral("2"))),
             std::optional<Language>(commonpb::LANGUAGE_ZH_TW));
    // 4 is a valid value of the enum, but only languages the application offers are accepted from
    // storage.
    QCOMPARE(AppLanguage::fromStorageValue(4), std::nullopt); // en-GB is not an application language
    QCOMPARE(AppLanguage::fromStorageValue(7), std::nullopt);
    // No stored value and text that isn't a number both give nothing rather than a default, so the
    // caller can tell that no choice was stored.
    QCOMPARE(AppLanguage::fromStorageValue(std::optional<QString>()), std::nullopt);
    QCOMPARE(AppLanguage::fromStorageValue(std::optional<QString>(QStringLiteral("x"))), std::nullopt);
    // Unlike reading from storage, this always lands on a language the application has: British
    // English goes to en_US, French to zh_CN.
    QCOMPARE(AppLanguage::forApplication(commonpb::LANGUAGE_EN_GB), commonpb::LANGUAGE_EN_US);
    QCOMPARE(AppLanguage::forApplication(commonpb::LANGUAGE_FR_FR), commonpb::LANGUAGE_ZH_CN);
    QCOMPARE(AppLanguage::storageValue(commonpb::LANGUAGE_ZH_CN), QStringLiteral("1"));
    QCOMPARE(AppLanguage::settingsKey(commonpb::LANGUAGE_ZH_TW), QStringLiteral("settings.language.zh_TW"));
}

// A chain is listed from weakest to strongest: tables are merged in this order and later ones
// overwrite. The language asked for therefore comes last. An unspecified language gets the same
// chain as zh_CN.
void TestI18n::resolutionChain_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("chain");
    QTest::newRow("zh_TW") << int(commonpb::LANGUAGE_ZH_TW) << QStringList{"en_US", "zh_CN", "zh_TW"};
    QTest::newRow("zh_CN") << int(commonpb::LANGUAGE_ZH_CN) << QStringList{"en_US", "zh_CN"};
    QTest::newRow("en_US") << int(commonpb::LANGUAGE_EN_US) << QStringList{"zh_CN", "en_US"};
    QTest::newRow("unspecified") << int(commonpb::LANGUAGE_UNSPECIFIED) << QStringList{"en_US", "zh_CN"};
}

void TestI18n::resolutionChain()
{
    QFETCH(int, language);
    QFETCH(QStringList, chain);
    QCOMPARE(I18nService::resolutionChain(Language(language)), chain);
}

void TestI18n::mergeAlongChain()
{
    const I18nService zhCn = I18nService::load(commonpb::LANGUAGE_ZH_CN, m_root.path());
    // zh_CN has no such entry, so the one from en_US, first in the chain, shows through.
    QCOMPARE(zhCn.tr(QStringLiteral("only.en")), QStringLiteral("English only"));
    QCOMPARE(zhCn.tr(QStringLiteral("shared")), QStringLiteral("共享"));
    QCOMPARE(zhCn.tr(QStringLiteral("dup")), QStringLiteral("second")); // later file in the folder wins
    // A JSON number is taken as its text instead of being dropped.
    QCOMPARE(zhCn.tr(QStringLiteral("num")), QStringLiteral("3"));
    // With neither an entry nor a fallback the key itself is returned, so a gap is visible on
    // screen; the next line shows that a given fallback comes before the key.
    QCOMPARE(zhCn.tr(QStringLiteral("missing")), QStringLiteral("missing"));
    QCOMPARE(zhCn.tr(QStringLiteral("missing"), QStringLiteral("后备")), QStringLiteral("后备"));

    const I18nService zhTw = I18nService::load(commonpb::LANGUAGE_ZH_TW, m_root.path());
    QCOMPARE(zhTw.tr(QStringLiteral("shared")), QStringLiteral("共用"));
    // Comes from zh_CN, one step down the chain, after that folder's own files have been merged.
    QCOMPARE(zhTw.tr(QStringLiteral("dup")), QStringLiteral("second"));

    const I18nService en = I18nService::load(commonpb::LANGUAGE_EN_US, m_root.path());
    // zh_CN is merged first for English and also has this key; the English text must overwrite it.
    QCOMPARE(en.tr(QStringLiteral("shared")), QStringLiteral("Shared EN"));
    QCOMPARE(en.language(), commonpb::LANGUAGE_EN_US);
}

void TestI18n::brokenFilesAreIgnored()
{
    const I18nService zhTw = I18nService::load(commonpb::LANGUAGE_ZH_TW, m_root.path());
    // The four are only.en, shared, num and dup. Invalid JSON, a list at top level and a file that
    // isn't .json each add nothing, and none of them stops the load.
    QCOMPARE(zhTw.translations().size(), 4);
    // A bad file is skipped, but a root folder that doesn't exist is an error.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, I18nService::load(commonpb::LANGUAGE_ZH_CN, m_root.filePath("nowhere")));
}

void TestI18n::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("replaced") << "加载失败: {error}" << "加载失败: 42";
    QTest::newRow("twice") << "{error}/{error}" << "42/42";
    QTest::newRow("unknown stays") << "{other} {error}" << "{other} 42";
    // Replacement is done in one pass. {name} becomes the text {error}, which must stay as it is
    // and not turn into 42.
    QTest::newRow("value holding a placeholder is not rewritten") << "{name}: {error}" << "{error}: 42";
    // Without the closing brace it isn't a placeholder and the text is left alone.
    QTest::newRow("unbalanced") << "{error" << "{error";
    // clang-format on
}

void TestI18n::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TrArgs args{{QStringLiteral("error"), 42}, {QStringLiteral("name"), QStringLiteral("{error}")}};
    // The empty service has no entry for the key, so the fallback text is used, and it gets its
    // placeholders filled like an entry would.
    QCOMPARE(I18nService().tr(QStringLiteral("no.such.key"), text, args), expected);
}

// Covers the types a count may have. Only a value equal to one takes the singular, and 1.5 must
// not be cut down to 1.
void TestI18n::singularForCountOfOne_data()
{
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << QVariant(1) << "1 file";
    QTest::newRow("one as text") << QVariant(QStringLiteral("1")) << "1 file";
    QTest::newRow("none") << QVariant(0) << "0 files";
    QTest::newRow("two") << QVariant(2) << "2 files";
    QTest::newRow("one and a half") << QVariant(1.5) << "1.5 files";
}

void TestI18n::singularForCountOfOne()
{
    QFETCH(QVariant, count);
    QFETCH(QString, expected);
    // Loads the bundled tables, so this also checks that the singular entries are really there.
    const I18nService en = I18nService::load(commonpb::LANGUAGE_EN_US);
    QCOMPARE(en.tr(QStringLiteral("document_tools.file_count"), {}, {{QStringLiteral("count"), count}}), expected);
    // A second key from another area, to show that the rule isn't tied to one entry.
    QCOMPARE(en.tr(QStringLiteral("settings.logs.files_value"), {}, {{QStringLiteral("count"), count}}), expected);
    // Chinese has one form; the entry is the same text.
    const I18nService zh = I18nService::load(commonpb::LANGUAGE_ZH_CN);
    // The text for 2, with its digit changed to 1, must equal the text for 1. That holds only if
    // both come from the same wording.
    QCOMPARE(
        zh.tr(QStringLiteral("document_tools.file_count"), {}, {{QStringLiteral("count"), 1}}),
        zh.tr(QStringLiteral("document_tools.file_count"), {}, {{QStringLiteral("count"), 2}}).replace(u'2', u'1'));
    // Without a singular entry the key's own text stays.
    QCOMPARE(I18nService({{QStringLiteral("k"), QStringLiteral("{count} x")}}, commonpb::LANGUAGE_EN_US)
                 .tr(QStringLiteral("k"), {}, {{QStringLiteral("count"), 1}}),
             QStringLiteral("1 x"));
}

// kind selects the exception built in the test: 0 wrong encoding, 1 no access, 2 an unrelated
// error, 3 to 5 write errors by errno, 6 a refused file. The expected text is just the start of
// the message.
void TestI18n::localFailuresNameTheFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("not utf-8") << 0 << "/tmp/notes.txt" << "\"notes.txt\" is not UTF-8 text and cannot be opened";
    QTest::newRow("no access") << 1 << "/tmp/locked.md" << "\"locked.md\" cannot be accessed";
    QTest::newRow("other") << 2 << "/tmp/a.txt" << "Something went wrong with \"a.txt\"";
    // With no path at all the sentence speaks of the file in general, not of an empty name in
    // quotes.
    QTest::newRow("other without a file") << 2 << "" << "Something went wrong with the file;";
    QTest::newRow("disk full") << 3 << "/tmp/out/a.jpg" << "\"a.jpg\" could not be written: the disk is full";
    // Write errors name the file and, where the folder is the cause, the folder too.
    QTest::newRow("read-only") << 4 << "/tmp/out/a.jpg"
                               << "\"a.jpg\" could not be written: there is no permission to write to the folder "
                                  "\"/tmp/out\", or it is read-only";
    // Here the full path is shown, not just the file name.
    QTest::newRow("pipe") << 6 << "/tmp/in/pipe.txt"
                          << "\"/tmp/in/pipe.txt\" is not a regular file (it may be a pipe or a device)";
    QTest::newRow("folder gone") << 5 << "/tmp/out/a.jpg"
                                 << "\"a.jpg\" could not be written: the folder \"/tmp/out\" no longer exists";
    // clang-format on
}

// Local work says what happened to which file, never the service guidance.
void TestI18n::localFailuresNameTheFile()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Gives the container a fixed language and its loaded table, so the result doesn't depend on
    // the system's locale.
    ProviderContainer container({bootstrapLanguageProvider.overrideWithValue(commonpb::LANGUAGE_EN_US),
                                 bootstrapI18nProvider.overrideWithValue(
                                     std::optional<I18nService>(I18nService::load(commonpb::LANGUAGE_EN_US)))});
    // Errors are passed as exception_ptr, the way a catch block would hold them, so no throw is
    // needed here.
    std::exception_ptr error;
    if (kind == 0)
        error = std::make_exception_ptr(NotUtf8Error(path));
    else if (kind == 1)
        error = std::make_exception_ptr(FileSystemError(QStringLiteral("Permission denied"), path));
    else if (kind == 3)
        error = std::make_exception_ptr(FileWriteError(path, ENOSPC));
    else if (kind == 4)
        error = std::make_exception_ptr(FileWriteError(path, EROFS));
    else if (kind == 5)
        error = std::make_exception_ptr(FileWriteError(path, ENOENT));
    else if (kind == 6)
        error = std::make_exception_ptr(FileRefusedError(FileRefusedError::Reason::notRegular, path));
    else
        error = std::make_exception_ptr(StateError(QStringLiteral("boom")));
    // Only the unrelated error needs the path from outside. The others carry their own, and
    // passing nothing proves that it is used.
    const QString text = localFailureText(&container, error, kind == 2 ? path : QString());
    // The message may go on after the part that names the failure, so only its start is compared.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("QX-")));
    // The raw system text is for logs; the user gets the translated sentence instead.
    QVERIFY(!text.contains(QStringLiteral("Permission denied")));
}

void TestI18n::localizedText()
{
    google::protobuf::RepeatedPtrField<commonpb::LocalizedText> texts;
    auto add = [&texts](commonpb::Language l, const char *text) {
        // Add() returns an element that the repeated field owns, so there is nothing to free.
        auto *t = texts.Add();
        t->set_language(l);
        t->set_text(text);
    };
    add(commonpb::LANGUAGE_UNSPECIFIED, "unspecified");
    // Only spaces: present in the list, but with nothing to show.
    add(commonpb::LANGUAGE_EN_US, "   ");
    add(commonpb::LANGUAGE_ZH_CN, "简体");
    // There is no zh_TW entry, so zh_CN is next. It wins although the unspecified entry comes
    // first in the list.
    QCOMPARE(resolveLocalizedText(texts, commonpb::LANGUAGE_ZH_TW, QStringLiteral("fb")), QStringLiteral("简体"));

    google::protobuf::RepeatedPtrField<commonpb::LocalizedText> empty;
    // The fallback is used when the list has no entry at all.
    QCOMPARE(resolveLocalizedText(empty, commonpb::LANGUAGE_ZH_TW, QStringLiteral("fb")), QStringLiteral("fb"));

    google::protobuf::RepeatedPtrField<commonpb::LocalizedText> japanese;
    auto *t = japanese.Add();
    t->set_language(commonpb::LANGUAGE_JA_JP);
    t->set_text("日本語");
    // Japanese isn't in the chain for zh_TW, yet a text in another language is still preferred to
    // the fallback.
    QCOMPARE(resolveLocalizedText(japanese, commonpb::LANGUAGE_ZH_TW, QStringLiteral("fb")), QStringLiteral("日本語"));
}

namespace {

// One language's own shipped entries, read without the fallback chain.
QHash<QString, QString> shippedTable(const QString &tag)
{
    // Stays empty if the folder doesn't exist, so callers have to check for that or look up keys
    // one by one.
    QHash<QString, QString> table;
    const QDir folder(QStringLiteral(":/assets/i18n/") + tag);
    // Sorted by name, so that when two files share a key the later one wins, as it does in
    // I18nService::load.
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Invalid JSON gives an empty object here and so adds no entries.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // toString() gives an empty string for a value that isn't a string, so such an entry later
        // counts as untranslated.
        for (auto it = object.begin(); it != object.end(); ++it)
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

// Reads one key per line, skipping blank lines. If the file can't be opened the list is empty,
// which the caller's check on its size turns into a failure.
QStringList referenceKeys()
{
    QFile file(QStringLiteral(I18N_REFERENCE_KEYS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            keys.append(QString::fromUtf8(line.trimmed()));
    }
    return keys;
}

// Returns the names with their braces, as a set: a translation may reorder or repeat placeholders
// but not lose or add one. Unclosed braces and names starting with a digit don't match.
QSet<QString> placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z_][A-Za-z0-9_]*\\}"));
    QSet<QString> names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured());
    return names;
}

// Like referenceKeys, but lines starting with # are skipped too, so the file can hold remarks. If
// it can't be opened the list is empty and nothing is exempt.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line.trimmed());
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            lines.append(text);
    }
    return lines;
}

// Every translation key the sources name: a dotted literal of an area that
// has a table, or the key argument of a lookup call, for any area. A dotted
// literal that ends in a version (".v1") is a stored preference key.
QMap<QString, QString> keysUsedInSources(const QSet<QString> &areas)
{
    // Matches a whole quoted literal and splits it at the first dot: "nav.home" gives nav and
    // .home. Capitals, spaces and slashes don't match, which keeps most other strings out.
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9_]*)((?:\\.[a-z0-9_]+)+)\""));
    static const QRegularExpression versioned(QStringLiteral("\\.v[0-9]+$"));
    // The first argument may be something other than the key, as in t(context, "nav.home"), as
    // long as it holds no comma, quote or parenthesis. QStringLiteral( round the key is optional.
    static const QRegularExpression lookup(QStringLiteral(
        "\\b(?:tr|t|shellText)\\((?:\\s*[^,()\"]*,)?\\s*(?:QStringLiteral\\()?\"([a-z][a-z0-9_]*(?:\\.[a-z0-9_]+)+)\""));
    QMap<QString, QString> keys; // key → first file naming it
    QDirIterator it(QStringLiteral(I18N_SOURCE_ROOT), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // First pass: literals anywhere, even those not passed to a lookup, such as keys kept in a
        // table of constants.
        for (auto m = dotted.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            // A stored preference key looks just like a translation key apart from its ending.
            if (versioned.match(match.captured(2)).hasMatch())
                continue;
            // The area check drops dotted strings that aren't keys, such as file names, unless
            // their first part happens to be an area.
            if (areas.contains(match.captured(1)) && !keys.contains(match.captured(1) + match.captured(2)))
                keys.insert(match.captured(1) + match.captured(2), path);
        }
        // Second pass: a literal in a lookup call is certainly meant as a key, so neither the area
        // nor the version check applies. This finds keys whose whole area is absent from the
        // table.
        for (auto m = lookup.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            if (!keys.contains(key))
                keys.insert(key, path);
        }
    }
    return keys;
}

} // namespace

// Also supplies the rows for sourceKeysAreTranslated, so a language added here is covered by both
// tests.
void TestI18n::shippedTablesHoldReferenceKeys_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("zh_CN") << int(commonpb::LANGUAGE_ZH_CN);
    QTest::newRow("zh_TW") << int(commonpb::LANGUAGE_ZH_TW);
    QTest::newRow("en_US") << int(commonpb::LANGUAGE_EN_US);
}

void TestI18n::shippedTablesHoldReferenceKeys()
{
    QFETCH(int, language);
    const QStringList keys = referenceKeys();
    // Guards against an unread or cut-off list, with which the loop below would pass without
    // checking anything.
    QVERIFY(keys.size() > 100);
    const QString tag = AppLanguage::resourceTag(Language(language));
    // The language's own entries; the service below has the fallback languages merged in.
    const QHash<QString, QString> own = shippedTable(tag);
    // The default root is the bundled resource folder.
    const I18nService service = I18nService::load(Language(language));
    QStringList missing;
    for (const QString &key : keys) {
        const QString text = own.value(key);
        // A key fails if its own text is blank or if the service returns another text. No
        // arguments are passed, so placeholders stay in and the texts can be compared as they are.
        if (text.trimmed().isEmpty() || service.tr(key) != text)
            missing.append(key);
    }
    // All missing keys are gathered first, so one run lists them all.
    QVERIFY2(missing.isEmpty(), qPrintable(tag + QStringLiteral(": ") + missing.join(QStringLiteral(", "))));
}

// Takes zh_CN as the measure for the other two tables.
void TestI18n::shippedTablesKeepPlaceholders()
{
    const QHash<QString, QString> zhCn = shippedTable(QStringLiteral("zh_CN"));
    // Three empty tables would agree with each other, so the first must have entries.
    QVERIFY(!zhCn.isEmpty());
    for (const QString &tag : {QStringLiteral("zh_TW"), QStringLiteral("en_US")}) {
        const QHash<QString, QString> other = shippedTable(tag);
        // Compares the key sets both ways: a key missing from the other table and one found only
        // there both fail.
        QCOMPARE(QSet<QString>(other.keyBegin(), other.keyEnd()), QSet<QString>(zhCn.keyBegin(), zhCn.keyEnd()));
        // The texts differ, but each must use the same placeholders, or a value would be lost or a
        // bare {name} shown.
        for (auto it = zhCn.cbegin(); it != zhCn.cend(); ++it)
            QVERIFY2(placeholdersOf(other.value(it.key())) == placeholdersOf(it.value()),
                     qPrintable(tag + QStringLiteral(": ") + it.key()));
    }
}

void TestI18n::shippedTablesFallBack()
{
    const I18nService zhTw = I18nService::load(commonpb::LANGUAGE_ZH_TW);
    QCOMPARE(zhTw.tr(QStringLiteral("nav.home")), QStringLiteral("首頁"));
    // An entry from the table gets its placeholder filled; the empty second argument means no
    // fallback.
    QCOMPARE(zhTw.tr(QStringLiteral("menu.quit"), {}, {{QStringLiteral("app"), QStringLiteral("Orvane")}}),
             QStringLiteral("退出 Orvane"));
    const I18nService en = I18nService::load(commonpb::LANGUAGE_EN_US);
    QCOMPARE(en.tr(QStringLiteral("nav.home")), QStringLiteral("Home"));
    // A fallback stands in for a missing entry in its own language, with its placeholders filled.
    QCOMPARE(en.tr(QStringLiteral("no.such.key"), QStringLiteral("加载失败: {error}"), {{QStringLiteral("error"), 42}}),
             QStringLiteral("加载失败: 42"));
    QCOMPARE(en.tr(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    const I18nService zhCn = I18nService::load(commonpb::LANGUAGE_ZH_CN);
    // An entry in the table always comes before the fallback passed by the caller.
    QCOMPARE(zhCn.tr(QStringLiteral("nav.home"), QStringLiteral("ignored")), QStringLiteral("首页"));
}

void TestI18n::sourceKeysAreTranslated_data()
{
    shippedTablesHoldReferenceKeys_data();
}

// Fails when the program names a key that this language's own table lacks. Keys in the exemption
// list are let through.
void TestI18n::sourceKeysAreTranslated()
{
    QFETCH(int, language);
    const QString tag = AppLanguage::resourceTag(Language(language));
    const QHash<QString, QString> own = shippedTable(tag);
    // The part of each key before its first dot, so nav.home gives nav. These areas decide which
    // plain literals in the sources count as keys.
    QSet<QString> areas;
    for (auto it = own.keyBegin(); it != own.keyEnd(); ++it)
        areas.insert(it->section(QLatin1Char('.'), 0, 0));
    const QStringList exempt = linesOf(QStringLiteral(I18N_UNTRANSLATED_KEYS));
    const QMap<QString, QString> used = keysUsedInSources(areas);
    // Guards against a wrong source folder or a pattern that no longer matches, either of which
    // would leave little to check.
    QVERIFY(used.size() > 200);
    QStringList missing;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        // Each entry reads like "nav.home (file.cpp)", with one of the files that use the key, to
        // make it easy to find.
        if (!exempt.contains(it.key()) && own.value(it.key()).trimmed().isEmpty())
            missing.append(it.key() + QStringLiteral(" (") + QFileInfo(it.value()).fileName() + QLatin1Char(')'));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(tag + QStringLiteral(": ") + missing.join(QStringLiteral(", "))));
}

// installed is what install() is expected to return. English needs no catalogue because Qt's own
// source texts are English.
void TestI18n::qtTranslationsFollowLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("zh_CN") << "zh_CN" << true << QStringLiteral("取消");
    QTest::newRow("zh_TW") << "zh_TW" << true << QStringLiteral("取消");
    QTest::newRow("en_US") << "en_US" << false << QStringLiteral("Cancel");
}

// Covers the texts that Qt itself supplies, such as the buttons of standard dialogs, which don't
// come from the tables above.
void TestI18n::qtTranslationsFollowLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, installed);
    QFETCH(QString, cancel);
    QCOMPARE(QtTranslations::install(QLocale(locale)), installed);
    // Looks the text up in Qt's own context and so goes through the translators installed in the
    // application.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    if (installed) {
        // Simplified and traditional catalogues differ: "Save" is 保存 / 儲存.
        const QString save = QCoreApplication::translate("QPlatformTheme", "Save");
        QCOMPARE(save, locale == QLatin1String("zh_TW") ? QStringLiteral("儲存") : QStringLiteral("保存"));
    }
    // Translators belong to the application and would last into the next row. Going back to
    // English clears them, and the line below proves that the Chinese one is really gone.
    QtTranslations::install(QLocale(QLocale::English));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

APP_TEST(TestI18n)
#include "test_i18n.moc"
