#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

struct ExifRatio
{
    qint64 numerator = 0;
    qint64 denominator = 1;

    bool operator==(const ExifRatio &) const = default;
};

// One tag as the EXIF reader gives it.
struct ExifTag
{
    int tag = 0;
    QString type;         // the reader's type name ("Rational", "Ascii", ...)
    QString printable;    // the value as text
    bool isRatio = false; // values are ratios (rational types)
    QList<ExifRatio> ratios;

    bool operator==(const ExifTag &) const = default;
};

// Keys are "Directory Tag" ("GPS GPSLatitude", "Image Make"), in reading order.
using ExifTagMap = QList<std::pair<QString, ExifTag>>;
