#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <set>

// Looks a message up by key; the fallback fills in when there is no entry.
using PageRangeTranslate = std::function<QString(const QString &key, const QString &fallback, const TrArgs &args)>;

// The pages a typed range text selects, and the message to show under the
// field. Pages accepted before or beside a faulty chunk stay selected.
struct PageRangeSelection
{
    std::set<int> pages;
    std::optional<QString> error;

    bool operator==(const PageRangeSelection &) const = default;
};

// Pieces between commas, "n" or "a-b", checked against 1..pageCount. The
// distinct messages in the order met, at most two, joined by "；".
PageRangeSelection parsePageRangeSelection(const QString &text, int pageCount, const PageRangeTranslate &translate);

// Runs of consecutive pages: "1-3, 5, 7-8"; empty for no pages.
QString pageRangeTextFor(const std::set<int> &pages);
