/*
 * Turns typed page ranges into a set of page numbers, and a set of pages back into text. Parsing
 * takes one comma-separated chunk at a time: a faulty chunk adds a message and the loop goes on,
 * so the good chunks still count. The way back joins neighbouring pages into runs, and parsing its
 * text again gives the same set as long as the pages lie within the page count.
 */
#include "features/document_tools/ui/pages/pdf_extract/pdf_page_range_parser.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace {

// Gives nothing for empty text, stray letters or a number too big for int, since toInt then clears
// ok. Blanks around the digits are dropped, so the bounds of "2 - 4" read as 2 and 4.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString quoted(const QString &placeholder)
{
    return QLatin1Char('"') + placeholder + QLatin1Char('"');
}

} // namespace

PageRangeSelection parsePageRangeSelection(const QString &text, int pageCount, const PageRangeTranslate &translate)
{
    PageRangeSelection selection;
    // Blank text is no error, even with no file loaded, because this test comes before the page
    // count check.
    if (text.trimmed().isEmpty())
        return selection;
    if (pageCount <= 0) {
        selection.error = translate(QStringLiteral("document_tools.select_pdf_first"),
                                    QStringLiteral("Select a PDF file first"), {});
        return selection;
    }
    QStringList messages;
    // Repeats are found by comparing finished messages: "0, 0" gives one message, while "8, 9" in
    // a five-page file gives two, one for each number.
    auto note = [&messages](const QString &message) {
        if (!messages.contains(message))
            messages << message;
    };
    auto minError = [&translate] {
        return translate(QStringLiteral("document_tools.page_number_min_error"),
                         QStringLiteral("Page number cannot be less than 1"), {});
    };
    auto outOfRange = [&translate, pageCount](int page) {
        return translate(QStringLiteral("document_tools.page_number_out_of_range"),
                         QStringLiteral("Page {page} is out of range (max {max})"),
                         {{QStringLiteral("page"), page}, {QStringLiteral("max"), pageCount}});
    };
    auto invalidRange = [&translate](const QString &chunk) {
        return translate(QStringLiteral("document_tools.invalid_page_range"),
                         quoted(QStringLiteral("{range}")) + QStringLiteral(" is invalid"),
                         {{QStringLiteral("range"), chunk}});
    };
    for (const QString &raw : text.split(QLatin1Char(','))) {
        const QString chunk = raw.trimmed();
        if (chunk.isEmpty())
            continue;
        if (!chunk.contains(QLatin1Char('-'))) {
            const std::optional<int> page = wholeNumber(chunk);
            if (!page)
                note(translate(QStringLiteral("document_tools.invalid_page_number"),
                               quoted(QStringLiteral("{value}")) + QStringLiteral(" is not a valid number"),
                               {{QStringLiteral("value"), chunk}}));
            else if (*page < 1)
                note(minError());
            else if (*page > pageCount)
                note(outOfRange(*page));
            else
                selection.pages.insert(*page);
            continue;
        }
        // A range has exactly two bounds. "1-2-3" splits into three pieces and is refused here,
        // while "-3" splits into an empty piece and "3" and fails at the number check below.
        const QStringList bounds = chunk.split(QLatin1Char('-'));
        if (bounds.size() != 2) {
            note(invalidRange(chunk));
            continue;
        }
        const std::optional<int> parsedStart = wholeNumber(bounds[0]);
        const std::optional<int> parsedEnd = wholeNumber(bounds[1]);
        if (!parsedStart || !parsedEnd) {
            note(invalidRange(chunk));
            continue;
        }
        const int start = *parsedStart;
        const int end = *parsedEnd;
        if (end < start) {
            note(translate(QStringLiteral("document_tools.page_range_start_after_end"),
                           quoted(QStringLiteral("{range}")) + QStringLiteral(" starts after it ends"),
                           {{QStringLiteral("range"), chunk}}));
            continue;
        }
        // Unlike a single page, a range that runs past an end is reported and still used as far as
        // it fits: "3-9" in a five-page file reports 9 and selects 3, 4 and 5.
        if (start < 1)
            note(minError());
        if (end > pageCount)
            note(outOfRange(end));
        // std::clamp needs a low limit that is not above the high one; the page count check at the
        // top ensures that.
        const int first = std::clamp(start, 1, pageCount);
        const int last = std::clamp(end, 1, pageCount);
        for (int page = first; page <= last; ++page)
            selection.pages.insert(page);
    }
    if (!messages.isEmpty())
        selection.error = messages.mid(0, 2).join(QStringLiteral("；"));
    return selection;
}

// Relies on the set being sorted. For pages 1, 2, 3 and 5 the first run starts at 1, grows to 3
// and ends at the gap, giving "1-3"; the next pass gives "5".
QString pageRangeTextFor(const std::set<int> &pages)
{
    QStringList runs;
    auto it = pages.cbegin();
    while (it != pages.cend()) {
        const int first = *it;
        int last = first;
        // The iterator leaves the run's first page before the first comparison and stops on the
        // start of the next run, so the outer loop needs no step of its own.
        for (++it; it != pages.cend() && *it == last + 1; ++it)
            last = *it;
        runs << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return runs.join(QStringLiteral(", "));
}
