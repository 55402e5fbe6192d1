#pragma once

#include "base/regular_file.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// Both read the file through a descriptor of their own duplicated from
// file (FileReadBudget::openChecked), never by its name again; path only
// names it in qpdf's messages.

// What the page tree check found.
struct PdfPageTreeCount
{
    // The pages of the tree as the PDF engine's operations read it
    // (readPageTree: a page listed twice counts twice, kids that are no pages
    // left out); nothing when the file does not read or its tree is not a
    // tree, for qpdf or for Qt Pdf's reader.
    std::optional<qsizetype> pages;
    // Qt Pdf would read the file's own tree otherwise (kids that are no
    // pages, a /Count that is not the pages below it, a /Pages naming a
    // page): it is given the rewrite below.
    bool rewrite = false;
    // The file opens only with its password.
    bool locked = false;
};

// The pages of a PDF's page tree, or nothing when the file does not read or
// its tree is not a tree: a node that lists itself or an ancestor, a node
// listed under two parents, or more levels than any real document has. qpdf
// reads the file, and the tree is walked twice: as Qt Pdf's reader walks it
// (references followed by object number alone, whatever generation they
// name, through a /Kids that refers to one node and arrays of kids reached
// by reference), since that reader walks a tree that is not a tree without
// end, so no file goes to it without this check; then as the engine reads
// it, whose pages are the count. Reads only the page tree; blocking.
PdfPageTreeCount pdfPageTreeLeafCount(const OpenedFile &file, const QString &path);

// The document as qpdf reads it, mended where it can, its page tree read
// as the engine reads it, written out anew in memory without encryption;
// nothing when qpdf cannot read it or the rewrite's tree fails Qt Pdf's walk
// above (qpdf may read a reference otherwise than Qt Pdf did). For files Qt
// Pdf refuses that qpdf reads (a damaged header, a broken cross-reference
// table, an owner password that is empty, which Qt Pdf never tries) and
// trees Qt Pdf would read otherwise. Blocking.
std::optional<QByteArray> pdfRewrittenByQpdf(const OpenedFile &file, const QString &path);
