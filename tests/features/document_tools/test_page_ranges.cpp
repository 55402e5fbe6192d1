/*
 * Pins down how typed page text such as "1-3,5" becomes a PageRangeSelection. The table behind
 * reads calls parsePageRangeSelection directly and compares the ranges as typed, the pages that
 * exist, the number of non-blank pieces and two messages. The unreadable message covers only
 * pieces that could not be parsed, while error also covers bounds and order, so a range can be
 * readable and still wrong. readsInTheUserLanguage takes the longer way through
 * readTypedPageRanges, which finds its wording in a ProviderContainer.
 */
#include "features/document_tools/domain/page_ranges.h"

#include "core/i18n/app_language.h"
#include "core/i18n/language_providers.h"

#include "support/app_test.h"

#include <QtTest/QTest>

// Registers the set as a metatype, so that it can be the type of the pages column.
Q_DECLARE_METATYPE(std::set<int>)

namespace {

class TestPageRanges final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void readsInTheUserLanguage_data();
    void readsInTheUserLanguage();
};

void TestPageRanges::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QList<PageRange>>("ranges");
    QTest::addColumn<std::set<int>>("pages");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QString>("error");
    // A null string marks a message that must be absent; reads turns it into an empty optional
    // before comparing.
    const QString none;
    // clang-format off
    QTest::newRow("valid") << "1-3,5" << 10 << QList<PageRange>{{1, 3}, {5, 5}} << std::set<int>{1, 2, 3, 5} << 2
                           << none << none;
    // A reversed range is kept as typed but selects no page, not even 3, 4 and 5.
    QTest::newRow("reversed") << "5-3" << 10 << QList<PageRange>{{5, 3}} << std::set<int>{} << 1 << none
                              << "\"5-3\" starts after it ends";
    // The part of 8-12 that exists is still selected. Both 12 and 11 are too high, yet there is
    // one such message, naming 12.
    QTest::newRow("out of bounds") << "8-12, 0, 11" << 10 << QList<PageRange>{{8, 12}, {0, 0}, {11, 11}}
                                   << std::set<int>{8, 9, 10} << 3 << none
                                   << "Page 12 is out of range (max 10); Page number cannot be less than 1";
    // Blank chunks are neither pieces nor errors, so six commas around 4 and 6 leave two pieces.
    QTest::newRow("empty chunks") << ",, 4 ,,, 6," << 10 << QList<PageRange>{{4, 4}, {6, 6}} << std::set<int>{4, 6}
                                  << 2 << none << none;
    QTest::newRow("spaces") << "  2 -  4 ,  7 " << 10 << QList<PageRange>{{2, 4}, {7, 7}} << std::set<int>{2, 3, 4, 7}
                            << 2 << none << none;
    QTest::newRow("only blanks") << " , ,  " << 10 << QList<PageRange>{} << std::set<int>{} << 0 << none << none;
    // All four pieces are counted, but the message names only the first two unreadable ones: 1-2-3
    // adds to the count and is not mentioned.
    QTest::newRow("garbage") << "1-2, abc, 7-, 1-2-3" << 10 << QList<PageRange>{{1, 2}} << std::set<int>{1, 2} << 4
                             << "\"abc\" is not a valid number; \"7-\" is invalid"
                             << "\"abc\" is not a valid number; \"7-\" is invalid";
    // The bounds problem of 12 appears in error and not in unreadable, which holds the x alone.
    QTest::newRow("garbage beside bounds") << "12, x" << 10 << QList<PageRange>{{12, 12}} << std::set<int>{} << 2
                                           << "\"x\" is not a valid number"
                                           << "Page 12 is out of range (max 10); \"x\" is not a valid number";
    // The minus is read as a range without a start, not as a negative number.
    QTest::newRow("leading minus") << "-3" << 10 << QList<PageRange>{} << std::set<int>{} << 1 << "\"-3\" is invalid"
                                   << "\"-3\" is invalid";
    // clang-format on
    // Without a file the ranges are still read (merge and split take them).
    // clang-format off
    QTest::newRow("no file") << "3-1, 4, q" << 0 << QList<PageRange>{{3, 1}, {4, 4}} << std::set<int>{} << 3
                             << "\"q\" is not a valid number" << "Select a PDF file first";
    // clang-format on
}

void TestPageRanges::reads()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(QList<PageRange>, ranges);
    QFETCH(std::set<int>, pages);
    QFETCH(int, pieces);
    QFETCH(QString, unreadable);
    QFETCH(QString, error);
    auto optional = [](const QString &value) { return value.isNull() ? std::nullopt : std::optional<QString>(value); };
    const PageRangeSelection selection = parsePageRangeSelection(text, pageCount);
    QCOMPARE(selection.ranges, ranges);
    QCOMPARE(selection.pages, pages);
    QCOMPARE(selection.pieces, pieces);
    QCOMPARE(selection.unreadable, optional(unreadable));
    QCOMPARE(selection.error, optional(error));
}

// What merge, split and extraction show of a typed range comes from the
// tables of the user's language.
void TestPageRanges::readsInTheUserLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("error");
    QTest::newRow("zh_CN") << int(tessaramundelion::common::LANGUAGE_ZH_CN) << "页码不能小于 1";
    QTest::newRow("zh_TW") << int(tessaramundelion::common::LANGUAGE_ZH_TW) << "頁碼不能小於 1";
    QTest::newRow("en_US") << int(tessaramundelion::common::LANGUAGE_EN_US) << "Page number cannot be less than 1";
}

void TestPageRanges::readsInTheUserLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, error);
    const Language tag = Language(language);
    // The language tag and the loaded tables are overridden together with the same tag, so the
    // container cannot answer with one language's tag and another's texts.
    ProviderContainer container(
        {bootstrapLanguageProvider.overrideWithValue(tag),
         bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(I18nService::load(tag)))});
    // The 0 provokes the translated message, and the 2 shows that the good page is kept beside it.
    const PageRangeSelection selection = readTypedPageRanges(container, QStringLiteral("0, 2"), 10);
    QCOMPARE(selection.pages, (std::set<int>{2}));
    QCOMPARE(selection.error, std::optional<QString>(error));
}

} // namespace

APP_TEST(TestPageRanges)
#include "test_page_ranges.moc"
