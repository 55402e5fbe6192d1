#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class ProviderContainer;

// One row of the symbology chips the barcode pages share.
struct BarcodeSymbologyEntry
{
    QString id;
    QString chipLabel;
    const char *descriptionKey;
    const char *descriptionFallback;
    const char *hintKey;
    const char *hintFallback;
    QString example;
};

class BarcodeSymbologyTable final
{
public:
    BarcodeSymbologyTable() = delete;

    static const QList<BarcodeSymbologyEntry> &entries();
    // The row of an id; null for an id outside the table.
    static const BarcodeSymbologyEntry *find(const QString &id);
    static QString description(ProviderContainer &container, const QString &id);
    static QString hint(ProviderContainer &container, const QString &id);
    static QString example(const QString &id);
    // The batch page's placeholder: a heading and one example per line.
    static QString batchHint(ProviderContainer &container, const QString &id);
};
