#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

// Grey TIFFs with an alpha sample: Qt's plug-in reads them through libtiff's
// RGBA reader but labels the result opaque RGB32, so their transparency is
// lost. These are read here, alpha kept: 8 bits with the same libtiff call,
// 16 bits (whose alpha that call drops) from the decoded samples.
class GreyAlphaTiff final
{
public:
    GreyAlphaTiff() = delete;

    // Whether the first page is 8- or 16-bit grey with an associated or
    // unassociated alpha sample.
    static bool takes(const QByteArray &bytes);
    // That page in stored order (as Qt's reader gives it without turning),
    // ARGB32 or RGBA64 by its depth, premultiplied when the file's alpha is;
    // null when it does not decode. Throws RasterBudgetError before
    // allocating above the budget.
    static QImage decode(const QByteArray &bytes);
};
