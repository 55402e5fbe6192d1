#pragma once

#include "base/regular_file.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// Both read the file through a descriptor of their own duplicated from
// file (FileReadBudget::openChecked), never by its name again; path only
// names it in qpdf's messages.

// What the page tree walk found.
struct PdfPageTreeCount
{
    // The pages the tree lists (a page listed twice counts twice); nothing
    // when the file does not read or its tree is not a tree.
    std::optional<qsizetype> leaves;
    // The file opens only with its password.
    bool locked = false;
};

// The pages a PDF's page tree lists as Qt Pdf's reader finds them, or
// nothing when the file does not read or its tree is not a tree: a node that
// lists itself or an ancestor, a node listed under two parents, or more
// levels than any real document has. qpdf reads the file; references are
// followed by object number alone, whatever generation they name, through
// a /Kids that refers to one node and arrays of kids reached by reference,
// as Qt Pdf's reader does. That reader walks a tree that is not a tree
// without end, so no file goes to it without this check. Reads only the page
// tree; blocking.
PdfPageTreeCount pdfPageTreeLeafCount(const OpenedFile &file, const QString &path);

// The document as qpdf reads it, mended where it can, written out anew in
// memory; nothing when qpdf cannot read it or the rewrite's tree fails the
// check above (qpdf may read a reference otherwise than Qt Pdf did). For
// files Qt Pdf refuses that qpdf reads (a damaged header, a broken
// cross-reference table). Blocking.
std::optional<QByteArray> pdfRewrittenByQpdf(const OpenedFile &file, const QString &path);
