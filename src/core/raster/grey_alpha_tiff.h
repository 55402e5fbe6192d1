#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

// Grey TIFFs with an alpha sample: Qt's plug-in reads them through libtiff's
// RGBA reader but labels the result opaque RGB32, so their transparency is
// lost. These are read here with the same libtiff call, alpha kept.
class GreyAlphaTiff final
{
public:
    GreyAlphaTiff() = delete;

    // Whether the first page is 8-bit grey with an associated or unassociated
    // alpha sample.
    static bool takes(const QByteArray &bytes);
    // That page in stored order (as Qt's reader gives it without turning),
    // ARGB32, premultiplied when the file's alpha is; null when it does not
    // decode. Throws RasterBudgetError before allocating above the budget.
    static QImage decode(const QByteArray &bytes);
};
