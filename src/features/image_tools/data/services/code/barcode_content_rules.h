#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QtCore/QString>

#include <optional>

// What a symbology accepts, checked in our own order with our own messages
// (the code library's are other texts and limits), and the text the bar
// writer is fed: check digits appended, UPC-E in its 8-digit form.
enum class BarcodeRefusalKind {
    badCharacter,   // character cannot be drawn
    wrongLength,    // count: the digits wanted
    wrongChecksum,  // character: the given check digit, count: the right one
    tooLong,        // count: the longest content
    tooShort,       // count: the shortest content
    notConvertible, // UPC-E content with no UPC-A form
    oddDigits,      // ITF needs digit pairs
};

// What a refusal is about, for the user's own language.
struct BarcodeRefusal
{
    BarcodeRefusalKind kind = BarcodeRefusalKind::badCharacter;
    QString symbology;
    QString character;
    int count = 0;
};

struct BarcodeContentCheck
{
    QString normalized;           // set when accepted
    std::optional<QString> error; // "<type>: <message>" when refused, for the log
    std::optional<BarcodeRefusal> refusal;

    bool accepted() const { return !error; }
};

class BarcodeContentRules final
{
public:
    BarcodeContentRules() = delete;

    // The type name that starts every refusal text.
    static constexpr const char *errorTypeName = "BarcodeException";
    static constexpr int maxAlphanumericLength = 80; // Code 128, 39, 93
    static constexpr int maxItfDigits = 1000;

    static BarcodeContentCheck check(BarcodeSymbology symbology, const QString &content);
    // "CODE 128", "EAN 13", "UPC E" ...
    static QString symbologyName(BarcodeSymbology symbology);
    // GS1 modulo-10 check digit of a digit string.
    static int gs1CheckDigit(const QString &digits);
    // The UPC-A number (11 digits, no check) of a number system and six UPC-E digits.
    static QString expandUpcE(QChar numberSystem, const QString &six);
    // The six UPC-E digits of an 11-digit UPC-A number, or none.
    static std::optional<QString> compressUpcA(const QString &eleven);
};
