/*
 * Decides whether a text can be drawn in a linear symbology and, if so, returns the text to draw.
 * BarcodeContentRules::check picks the rule set: a character set and length limit for Code 128, 39
 * and 93, check digit handling for EAN and UPC-A, and separate routines for UPC-E and ITF. The
 * functions share no mutable state. The order of the tests matters, because a content with several
 * faults is refused for the first one found.
 */
#include "features/image_tools/data/services/code/barcode_content_rules.h"

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Sets error and refusal together and leaves normalized empty. accepted() looks only at error, so
// a result without that text would count as accepted.
BarcodeContentCheck refuse(const QString &message, BarcodeRefusal refusal)
{
    return {{},
            QString::fromLatin1(BarcodeContentRules::errorTypeName) + QStringLiteral(": ") + message,
            std::move(refusal)};
}

BarcodeContentCheck accept(const QString &normalized)
{
    return {normalized, std::nullopt, std::nullopt};
}

// The character itself, a surrogate pair kept whole.
QString characterAt(const QString &text, qsizetype i)
{
    // A high surrogate at the very end has no partner and is returned alone; otherwise the unit
    // after it is taken along.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size())
        return text.mid(i, 2);
    return text.mid(i, 1);
}

BarcodeContentCheck badCharacter(const QString &character, const QString &name)
{
    return refuse(QStringLiteral("Unable to encode ") + quoted(character) + QStringLiteral(" to ") + name
                      + QStringLiteral(" Barcode"),
                  {BarcodeRefusalKind::badCharacter, name, character});
}

BarcodeContentCheck wrongLength(const QString &content, const QString &name, int digits)
{
    return refuse(QStringLiteral("Unable to encode ") + quoted(content) + QStringLiteral(" to ") + name
                      + QStringLiteral(" Barcode, it is not ") + QString::number(digits) + QStringLiteral(" digits"),
                  {BarcodeRefusalKind::wrongLength, name, {}, digits});
}

BarcodeContentCheck wrongChecksum(const QString &content, const QString &name, QChar given, int expected)
{
    return refuse(QStringLiteral("Unable to encode ") + quoted(content) + QStringLiteral(" to ") + name
                      + QStringLiteral(" Barcode, checksum ") + quoted(QString(given)) + QStringLiteral(" should be ")
                      + quoted(QString::number(expected)),
                  {BarcodeRefusalKind::wrongChecksum, name, QString(given), expected});
}

BarcodeContentCheck tooLong(const QString &content, const QString &name, int maximum)
{
    return refuse(QStringLiteral("Unable to encode ") + content + QStringLiteral(", maximum length is ")
                      + QString::number(maximum) + QStringLiteral(" for ") + name + QStringLiteral(" Barcode"),
                  {BarcodeRefusalKind::tooLong, name, {}, maximum});
}

// ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts.
// gs1CheckDigit subtracts '0', so those would give wrong sums.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(const QString &text)
{
    // True for an empty text as well, so callers test the length first.
    return std::all_of(text.begin(), text.end(), isDigit);
}

// Gives the position rather than a yes or no, so that the refusal can name the character.
std::optional<qsizetype> firstNonDigit(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isDigit(text.at(i)))
            return i;
    return std::nullopt;
}

// EAN-13, EAN-8 and UPC-A: data digits with or without their check digit.
BarcodeContentCheck checkGs1(const QString &content, const QString &name, int dataDigits)
{
    // For EAN-8 dataDigits is 7 and full is 8, and both lengths are accepted. A refusal names the
    // full length.
    const int full = dataDigits + 1;
    if (content.size() != dataDigits && content.size() != full)
        return wrongLength(content, name, full);
    const QString data = content.left(dataDigits);
    // The checksum is judged only when the data part is all digits, since the sum is meaningless
    // otherwise. The last character itself may be anything: "1234567X" is refused for its checksum
    // (0 expected), but "12A45670" goes on to the character test.
    if (content.size() == full && allDigits(data)) {
        const int expected = BarcodeContentRules::gs1CheckDigit(data);
        if (content.at(dataDigits) != QChar(u'0' + expected))
            return wrongChecksum(content, name, content.at(dataDigits), expected);
    }
    if (const auto bad = firstNonDigit(content))
        return badCharacter(characterAt(content, *bad), name);
    // By now a full-length content has a proven check digit and passes unchanged; a shorter one
    // gets its digit added, "1234567" becoming "12345670".
    return accept(content.size() == full ? content : data + QString::number(BarcodeContentRules::gs1CheckDigit(data)));
}

// Lower-case letters are refused, not converted, and so is '*', which Code 39 reserves for start
// and stop.
bool inCode39Set(QChar c)
{
    static const QString extra = QStringLiteral(" -.$/+%");
    return isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || extra.contains(c);
}

// The length selects the reading. Up to 8 characters are taken as UPC-E: six digits, seven with
// the number system in front, or eight with the check digit too. 11 or 12 are taken as a UPC-A
// number to be compressed.
BarcodeContentCheck checkUpcE(const QString &content)
{
    const QString name = BarcodeContentRules::symbologyName(BarcodeSymbology::upcE);
    const qsizetype length = content.size();
    const auto cannotConvertToUpcA = [&] {
        return refuse(QStringLiteral("Unable to convert ") + quoted(content) + QStringLiteral(" to UPC A Barcode"),
                      {BarcodeRefusalKind::notConvertible, name});
    };
    if (length <= 8) {
        // Short contents and non-digits are both reported as not convertible here, not as too
        // short or as a bad character.
        if (length < 6 || !allDigits(content))
            return cannotConvertToUpcA();
        // Six digits alone get number system 0; UPC-E has only systems 0 and 1.
        const QChar system = length == 6 ? QLatin1Char('0') : content.at(0);
        if (system != QLatin1Char('0') && system != QLatin1Char('1'))
            return cannotConvertToUpcA();
        const QString six = length == 6 ? content : content.mid(1, 6);
        // The check digit belongs to the expanded UPC-A number, not to the six digits. "123456"
        // expands to 01234500006, whose weighted sum is 45, so the check digit is 5 and the result
        // "01234565".
        const int expected = BarcodeContentRules::gs1CheckDigit(BarcodeContentRules::expandUpcE(system, six));
        if (length == 8 && content.at(7) != QChar(u'0' + expected))
            return wrongChecksum(content, name, content.at(7), expected);
        return accept(system + six + QString::number(expected));
    }
    // Only lengths 9 and 10 get here: too long for UPC-E and too short for UPC-A.
    if (length <= 10)
        return refuse(QStringLiteral("Unable to encode ") + quoted(content)
                          + QStringLiteral(", minimum length is 11 for ") + name + QStringLiteral(" Barcode"),
                      {BarcodeRefusalKind::tooShort, name, {}, 11});
    if (length > 12)
        return wrongLength(content, name, 12);
    if (const auto bad = firstNonDigit(content))
        return badCharacter(characterAt(content, *bad), name);
    const QString upcA = content.left(11);
    // The checksum is compared before the conversion is tried, so a mistyped digit is reported as
    // such even if the number has no UPC-E form.
    const int expected = BarcodeContentRules::gs1CheckDigit(upcA);
    if (length == 12 && content.at(11) != QChar(u'0' + expected))
        return wrongChecksum(content, name, content.at(11), expected);
    const std::optional<QString> six = BarcodeContentRules::compressUpcA(upcA);
    // compressUpcA does not look at the number system, so it is tested here.
    if (!six || (upcA.at(0) != QLatin1Char('0') && upcA.at(0) != QLatin1Char('1')))
        return refuse(QStringLiteral("Unable to convert ") + quoted(content) + QStringLiteral(" to ") + name
                          + QStringLiteral(" Barcode"),
                      {BarcodeRefusalKind::notConvertible, name});
    // The UPC-A check digit carries over unchanged, because the six digits expand back to the same
    // number.
    return accept(upcA.at(0) + *six + QString::number(expected));
}

BarcodeContentCheck checkItf(const QString &content)
{
    const QString name = BarcodeContentRules::symbologyName(BarcodeSymbology::itf);
    // Parity comes before the character test, so "12A" is refused for its odd length. Empty
    // content passes all the tests and is accepted.
    if (content.size() % 2 != 0)
        return refuse(QStringLiteral("ITF barcode can only encode an even number of digits."),
                      {BarcodeRefusalKind::oddDigits, name});
    if (const auto bad = firstNonDigit(content))
        return badCharacter(characterAt(content, *bad), name);
    if (content.size() > BarcodeContentRules::maxItfDigits)
        return tooLong(content, name, BarcodeContentRules::maxItfDigits);
    return accept(content);
}

} // namespace

QString BarcodeContentRules::symbologyName(BarcodeSymbology symbology)
{
    switch (symbology) {
    case BarcodeSymbology::code128:
        return QStringLiteral("CODE 128");
    case BarcodeSymbology::code39:
        return QStringLiteral("CODE 39");
    case BarcodeSymbology::code93:
        return QStringLiteral("CODE 93");
    case BarcodeSymbology::ean13:
        return QStringLiteral("EAN 13");
    case BarcodeSymbology::ean8:
        return QStringLiteral("EAN 8");
    case BarcodeSymbology::upcA:
        return QStringLiteral("UPC A");
    case BarcodeSymbology::upcE:
        return QStringLiteral("UPC E");
    case BarcodeSymbology::itf:
        return QStringLiteral("ITF");
    }
    // The switch has no default, so compilers can warn about an unhandled enumerator; this line
    // serves a value outside the enumeration.
    return QStringLiteral("CODE 128");
}

// Expects ASCII digits only and does not check them. "4 - weight" flips between 3 and 1, and
// starting from the right lets one loop serve 7, 11 and 12 data digits.
int BarcodeContentRules::gs1CheckDigit(const QString &digits)
{
    int sum = 0;
    // Weights 3, 1, 3 ... from the rightmost data digit.
    for (qsizetype i = digits.size() - 1, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += int(digits.at(i).unicode() - u'0') * int(weight);
    // The outer modulo turns 10 into 0: "1234567" sums to 60, and 10 - 0 would otherwise give a
    // two-digit result.
    return (10 - sum % 10) % 10;
}

// Needs six digits, as at(5) is read unchecked. The last digit tells where the dropped zeros go
// back: with "12345" in front, 2 gives 1220000345, 3 gives 1230000045, 4 gives 1234000005 and 6
// gives 1234500006. The number system is then put in front.
QString BarcodeContentRules::expandUpcE(QChar numberSystem, const QString &six)
{
    const QChar last = six.at(5);
    QString body;
    if (last <= QLatin1Char('2'))
        body = six.left(2) + last + QStringLiteral("0000") + six.mid(2, 3);
    else if (last == QLatin1Char('3'))
        body = six.left(3) + QStringLiteral("00000") + six.mid(3, 2);
    else if (last == QLatin1Char('4'))
        body = six.left(4) + QStringLiteral("00000") + six.at(4);
    else
        body = six.left(5) + QStringLiteral("0000") + last;
    return numberSystem + body;
}

std::optional<QString> BarcodeContentRules::compressUpcA(const QString &eleven)
{
    // Index 0, the number system, is skipped. The rules below undo the cases of expandUpcE and are
    // tried in the same order.
    const QString maker = eleven.mid(1, 5), product = eleven.mid(6, 5);
    if (maker.mid(2) == QLatin1String("000") || maker.mid(2) == QLatin1String("100")
        || maker.mid(2) == QLatin1String("200")) {
        // Maker 12200 with product 00345 gives "123452": the maker's third digit moves to the end.
        // When the product does not start with 00, the later rules cannot match either.
        if (product.startsWith(QLatin1String("00")))
            return maker.left(2) + product.mid(2) + maker.at(2);
    }
    // Maker 12300 with product 00045 gives "123453". Makers with 0, 1 or 2 as third digit have
    // already returned above.
    if (maker.endsWith(QLatin1String("00")) && product.startsWith(QLatin1String("000")))
        return maker.left(3) + product.mid(3) + QLatin1Char('3');
    if (maker.endsWith(QLatin1Char('0')) && product.startsWith(QLatin1String("0000")))
        return maker.left(4) + product.at(4) + QLatin1Char('4');
    // The product digit must be 5 to 9, because a last digit of 0 to 4 would select another
    // expansion.
    if (product.startsWith(QLatin1String("0000")) && product.at(4) >= QLatin1Char('5'))
        return maker + product.at(4);
    return std::nullopt;
}

BarcodeContentCheck BarcodeContentRules::check(BarcodeSymbology symbology, const QString &content)
{
    const QString name = symbologyName(symbology);
    switch (symbology) {
    case BarcodeSymbology::code128:
    case BarcodeSymbology::code39:
    case BarcodeSymbology::code93: {
        // Code 128 takes units 0 to 127; Code 93 is held to the same set as Code 39.
        const bool ascii = symbology == BarcodeSymbology::code128;
        for (qsizetype i = 0; i < content.size(); ++i) {
            const QChar c = content.at(i);
            if (ascii ? c.unicode() > 127 : !inCode39Set(c))
                return badCharacter(characterAt(content, i), name);
        }
        // Tested after the characters, so by now one unit is one character: 80 pass, 81 are
        // refused.
        if (content.size() > maxAlphanumericLength)
            return tooLong(content, name, maxAlphanumericLength);
        return accept(content);
    }
    case BarcodeSymbology::ean13:
        return checkGs1(content, name, 12);
    case BarcodeSymbology::ean8:
        return checkGs1(content, name, 7);
    case BarcodeSymbology::upcA:
        return checkGs1(content, name, 11);
    case BarcodeSymbology::upcE:
        return checkUpcE(content);
    case BarcodeSymbology::itf:
        return checkItf(content);
    }
    return accept(content);
}
