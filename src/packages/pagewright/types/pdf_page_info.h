/*
 * A plain value for one page, compared member by member; a missing rotation differs from a
 * rotation of 0.
 */
#pragma once

#include <optional>

struct PdfPageInfo
{
    int index = 0;
    double width = 0;
    double height = 0;
    std::optional<int> rotation;

    bool operator==(const PdfPageInfo &) const = default;
};
