#pragma once

// The one reading of a page tree that the engine's operations and the page
// images share (`pdf_page_reading`, linked by the engine and by the document
// tools' PDF service): every count, page image and written file holds the
// same pages.

#include <qpdf/QPDF.hh>

#include <cstdint>

struct PageTreeReading
{
    // The pages the tree lists, a page listed twice counting twice.
    int64_t pages = 0;
    // Kids that are no page: missing objects, null, numbers, arrays, streams
    // and dictionaries of another /Type (a font).
    int64_t leftOut = 0;
    // The tree was written anew as one node listing the pages.
    bool mended = false;
};

// Reads pdf's page tree as qpdf walks it (a kid with /Kids is a node, the
// catalog's /Pages naming a page climbs its /Parent links), where a leaf is
// a page only when it is a dictionary whose /Type is /Page or missing. When
// another reader would read the tree otherwise (a kid left out, a /Count
// that is not the pages below it, a /Pages that names a page), the tree is
// written anew in place: one node listing the pages, each holding the
// attributes it inherited, so qpdf lists exactly these pages and a written
// copy is a sound tree. Call before anything asks qpdf for the pages.
// A catalog without a tree is left to qpdf (nothing read, nothing mended).
// A tree that loops throws QPDFExc (qpdf_e_pages), as qpdf itself refuses
// it; otherwise throws what qpdf throws.
PageTreeReading readPageTree(QPDF &pdf);
