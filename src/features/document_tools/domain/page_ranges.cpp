/*
 * Turns typed text such as "1-3, 5" into a page selection, and a set of pages back into such text.
 * parsePageRangeSelection splits at commas and reads each piece on its own, so a faulty piece adds
 * a message without stopping the others. readTypedPageRanges runs the same parser with the lookup
 * from documentTables, which puts the messages in the container's language.
 */
#include "features/document_tools/domain/page_ranges.h"

#include "core/i18n/language_providers.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace {

// Accepts surrounding white space. Empty text, other characters and values that overflow int all
// give nullopt, so callers treat them alike as unreadable.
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

// The first two messages, joined as the tables join a list of them.
std::optional<QString> firstTwo(const QStringList &messages, const PageRangeTranslate &translate)
{
    if (messages.isEmpty())
        return std::nullopt;
    return messages.mid(0, 2).join(
        translate(QStringLiteral("document_tools.warning_separator"), QStringLiteral("; "), {}));
}

} // namespace

PageRangeSelection parsePageRangeSelection(const QString &text, int pageCount, const PageRangeTranslate &translate)
{
    PageRangeSelection selection;
    // Blank text is no error: it returns an empty selection without messages, even when there is
    // no file.
    if (text.trimmed().isEmpty())
        return selection;
    QStringList messages;
    QStringList unreadable;
    // Repeated messages are kept once, so "x, x, 0" leaves room for both distinct messages among
    // the two that are shown.
    auto note = [&messages](const QString &message) {
        if (!messages.contains(message))
            messages << message;
    };
    // An unreadable piece goes into both lists: messages feeds error, unreadable feeds the field
    // of that name. Bounds and order problems use note alone, so they never count as unreadable.
    auto refuse = [&note, &unreadable](const QString &message) {
        note(message);
        if (!unreadable.contains(message))
            unreadable << message;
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
    // Without a file only the ranges are read; the one message is the missing file.
    const bool bounded = pageCount > 0;
    for (const QString &raw : text.split(QLatin1Char(','))) {
        const QString chunk = raw.trimmed();
        if (chunk.isEmpty())
            continue;
        // Counted before the piece is read, so faulty pieces count and blank ones do not: "1,,x"
        // gives 2 pieces but one range.
        ++selection.pieces;
        if (!chunk.contains(QLatin1Char('-'))) {
            const std::optional<int> page = wholeNumber(chunk);
            if (!page) {
                refuse(translate(QStringLiteral("document_tools.invalid_page_number"),
                                 quoted(QStringLiteral("{value}")) + QStringLiteral(" is not a valid number"),
                                 {{QStringLiteral("value"), chunk}}));
                continue;
            }
            // Recorded before the bounds check, so a page beyond the document still appears in
            // ranges while pages leaves it out.
            selection.ranges.append({*page, *page});
            if (!bounded)
                continue;
            if (*page < 1)
                note(minError());
            else if (*page > pageCount)
                note(outOfRange(*page));
            else
                selection.pages.insert(*page);
            continue;
        }
        // A minus sign is taken as the range dash: "-5" splits into an empty start and "5" and is
        // refused, as is "1-2-3" with its three parts.
        const QStringList bounds = chunk.split(QLatin1Char('-'));
        if (bounds.size() != 2) {
            refuse(invalidRange(chunk));
            continue;
        }
        const std::optional<int> parsedStart = wholeNumber(bounds[0]);
        const std::optional<int> parsedEnd = wholeNumber(bounds[1]);
        if (!parsedStart || !parsedEnd) {
            refuse(invalidRange(chunk));
            continue;
        }
        const int start = *parsedStart;
        const int end = *parsedEnd;
        // Kept as typed, reversed or out of bounds, because callers of ranges do their own checks.
        selection.ranges.append({start, end});
        if (!bounded)
            continue;
        // A reversed range selects no pages here. Leaving early also keeps the bounds messages
        // from being added for the same piece.
        if (end < start) {
            note(translate(QStringLiteral("document_tools.page_range_start_after_end"),
                           quoted(QStringLiteral("{range}")) + QStringLiteral(" starts after it ends"),
                           {{QStringLiteral("range"), chunk}}));
            continue;
        }
        if (start < 1)
            note(minError());
        if (end > pageCount)
            note(outOfRange(end));
        // A range that runs past a bound is reported and still selects pages: with 10 pages,
        // "8-12" notes page 12 and selects 8, 9 and 10. The clamp needs pageCount of at least 1,
        // which bounded ensures.
        const int first = std::clamp(start, 1, pageCount);
        const int last = std::clamp(end, 1, pageCount);
        for (int page = first; page <= last; ++page)
            selection.pages.insert(page);
    }
    // Filled with or without a file, so a caller can refuse unreadable text before any page count
    // is known.
    selection.unreadable = firstTwo(unreadable, translate);
    selection.error = bounded ? firstTwo(messages, translate)
                              : std::optional<QString>(translate(QStringLiteral("document_tools.select_pdf_first"),
                                                                 QStringLiteral("Select a PDF file first"), {}));
    return selection;
}

// Relies on the set being sorted and free of duplicates, so comparing each page with the one
// before it is enough to find the runs.
QString pageRangeTextFor(const std::set<int> &pages)
{
    QStringList runs;
    auto it = pages.cbegin();
    while (it != pages.cend()) {
        const int first = *it;
        int last = first;
        // Stops at the first page that does not follow on, and leaves the iterator there as the
        // start of the next run: {1, 2, 3, 5} gives "1-3, 5".
        for (++it; it != pages.cend() && *it == last + 1; ++it)
            last = *it;
        runs << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return runs.join(QStringLiteral(", "));
}

TextLookup documentTables(ProviderContainer &container)
{
    // The lookup holds the container by reference, so the container must outlive it.
    return [&container](const QString &key, const QString &fallback, const TrArgs &args) {
        return i18n::tr(&container, key, fallback, args);
    };
}

PageRangeSelection readTypedPageRanges(ProviderContainer &container, const QString &text, int pageCount)
{
    return parsePageRangeSelection(text, pageCount, documentTables(container));
}
