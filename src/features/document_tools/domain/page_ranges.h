#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <set>

class ProviderContainer;

// A 1-based page range as typed; start may exceed end.
struct PageRange
{
    int start = 0;
    int end = 0;

    bool operator==(const PageRange &) const = default;
};

// Looks a message up by key; the fallback fills in when there is no entry.
using PageRangeTranslate = std::function<QString(const QString &key, const QString &fallback, const TrArgs &args)>;

// What a typed range text says: the ranges read as typed (merge and split
// take them), the pages they select within 1..pageCount (extract), and the
// messages to show. Pages accepted before or beside a faulty chunk stay
// selected.
struct PageRangeSelection
{
    std::set<int> pages;
    // Every message: unreadable chunks, pages out of bounds, reversed ranges.
    std::optional<QString> error;
    // Chunks "n" or "a-b" with whole numbers, as typed and in order.
    QList<PageRange> ranges;
    // The chunks that are not blank, read or not.
    int pieces = 0;
    // Only the messages of the chunks that could not be read; merge and
    // split refuse a text with one, and leave the bounds to the service.
    std::optional<QString> unreadable;

    bool operator==(const PageRangeSelection &) const = default;
};

// Pieces between commas, "n" or "a-b", checked against 1..pageCount (no file
// when 0: only the ranges are read). The distinct messages in the order met,
// at most two, joined by the separator of the tables ("；", "; ").
PageRangeSelection parsePageRangeSelection(const QString &text, int pageCount,
                                           const PageRangeTranslate &translate = fallbackText);

// The container's tables as a lookup for the text rules that take one; each
// call is a one-time read.
TextLookup documentTables(ProviderContainer &container);

// A typed page range read with the container's tables, in the user's
// language: what merge, split and extraction refuse or select.
PageRangeSelection readTypedPageRanges(ProviderContainer &container, const QString &text, int pageCount);

// Runs of consecutive pages: "1-3, 5, 7-8"; empty for no pages.
QString pageRangeTextFor(const std::set<int> &pages);
