/*
 * Writes the JSON request for one promotion and turns a reply body into a SearchPromotion or a
 * null result. Decoding has two stages: decodePromotion checks the shape and types of the JSON,
 * then passes plain values to validatedPromotion, which checks times, title, money and address
 * before makeSearchPromotion builds the object. A failed check returns null or nullopt at once, so
 * the caller cannot tell which rule refused the reply. Time comes in as now and is not read from a
 * clock, so the same input gives the same outcome.
 */
#include "features/ad/data/services/promotion_wire.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariant>

#include <limits>

// The models header names this function only as a friend, which ordinary lookup does not see, and
// no argument has the type SearchPromotion to bring it in. The call in validatedPromotion needs
// this declaration to compile.
PromotionResult makeSearchPromotion(QString title, QString price, QUrl destination, QDateTime displayExpiresAt);

namespace {

// A JSON string literal with the escaping of Qt's writer.
QByteArray jsonString(const QString &text)
{
    // QJsonDocument takes an array or object, not a bare string, so the text travels in a
    // one-element array and the brackets are cut off. For zh-CN the compact form ["zh-CN"] has 9
    // bytes, and mid(1, 7) keeps the quoted string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

std::optional<QDateTime> utcInstant(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Only the Z form counts as UTC here. A time with an offset such as +08:00 is refused,
    // although it could be converted.
    if (!text.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

// A JSON integer written without a fraction or exponent ("2", not "2.0").
std::optional<int> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    // isDouble holds for every JSON number, so the variant's type has to tell an integer from a
    // fraction: 2.5 arrives as a double and stops here.
    if (variant.typeId() != QMetaType::LongLong)
        return std::nullopt;
    const qlonglong number = variant.toLongLong();
    // The range is checked before the narrowing cast, since int(4294967298) would quietly become
    // 2.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// Qt's parser keeps a whole "2.0" as an integer, so the written form of one
// member is read from the text itself. The text has parsed already, so this
// walk does not validate.
class RawMemberFinder final
{
public:
    // The finder keeps only a view, so the text must outlive it. A path step is a member name, or
    // "#" and the index for an array element.
    RawMemberFinder(QStringView text, QStringList path)
        : m_text(text)
        , m_path(std::move(path))
    {
    }

    std::optional<QString> find()
    {
        value(0, true);
        return m_found;
    }

private:
    // Past the end this gives a null character, which matches none of the characters the walk
    // looks for, so callers can peek without a bounds check.
    QChar at() const { return m_i < m_text.size() ? m_text[m_i] : QChar(); }
    void blanks()
    {
        while (m_i < m_text.size() && (at() == u' ' || at() == u'\t' || at() == u'\n' || at() == u'\r'))
            ++m_i;
    }
    QString string()
    {
        QString out;
        ++m_i;
        while (m_i < m_text.size() && at() != u'"') {
            if (at() == u'\\') {
                ++m_i;
                if (at() == u'u') {
                    out += QChar(char16_t(m_text.mid(m_i + 1, 4).toString().toUShort(nullptr, 16)));
                    // This stops on the last hex digit, and the shared increment below steps past
                    // it. A surrogate pair is read as two such escapes, each adding one code unit.
                    m_i += 4;
                } else {
                    // The character after the backslash is taken as it stands, which keeps an
                    // escaped quote from ending the string early.
                    out += at();
                }
            } else {
                out += at();
            }
            ++m_i;
        }
        ++m_i;
        return out;
    }
    bool matches(int depth, const QString &step) const { return depth < m_path.size() && m_path[depth] == step; }
    // Walks one value and leaves m_i behind it. Values off the path are walked too, because that
    // is the only way to get past them; onPath records whether each step down to here has matched.
    void value(int depth, bool onPath)
    {
        blanks();
        const qsizetype start = m_i;
        if (at() == u'{' || at() == u'[') {
            const bool object = at() == u'{';
            ++m_i;
            blanks();
            // An empty container has to leave here, because the loop below expects at least one
            // element.
            if (at() == (object ? u'}' : u']')) {
                ++m_i;
                return;
            }
            for (int index = 0;; ++index) {
                blanks();
                QString step = QLatin1Char('#') + QString::number(index);
                if (object) {
                    step = string();
                    blanks();
                    ++m_i; // ':'
                }
                // For the path items, #0, product, price, fractionDigits the root is depth 0 and
                // the wanted number is reached at depth 5, the size of the path.
                value(depth + 1, onPath && matches(depth, step));
                blanks();
                const QChar next = at();
                ++m_i;
                // The character after an element is consumed either way: a comma goes on, while a
                // closing bracket or the end of the text finishes the container.
                if (next != u',')
                    return;
            }
        }
        if (at() == u'"')
            string();
        else
            while (m_i < m_text.size() && !QStringView(u",}] \t\r\n").contains(at()))
                ++m_i;
        // Containers have returned by now, so only a string or another scalar is recorded, exactly
        // as written. The walk goes on after a match, so with duplicate members the last one stays
        // in m_found.
        if (onPath && depth == m_path.size())
            m_found = m_text.mid(start, m_i - start).toString();
    }

    QStringView m_text;
    QStringList m_path;
    qsizetype m_i = 0;
    std::optional<QString> m_found;
};

bool hasControlCharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0x1f || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

QByteArray encodePromotionRequest(const QString &locale, PromotionPage page, const QString &requestId)
{
    const bool pdf = page == PromotionPage::pdf;
    // The body is put together as text because QJsonObject writes its members sorted by key and
    // would lose this order. The two values from the caller go through jsonString; the rest is
    // fixed.
    QByteArray body;
    body += "{\"requestId\":" + jsonString(requestId);
    body += ",\"client\":{\"appVariant\":\"APP_VARIANT_LITE\",\"appVersion\":\"1.0.0\",\"locale\":" + jsonString(locale)
            + ",\"regionResolutionMode\":\"REGION_RESOLUTION_MODE_SERVER_OBSERVED\"}";
    body += pdf ? ",\"placement\":\"AD_PLACEMENT_TOOL_PAGE_BAND\""
                : ",\"placement\":\"AD_PLACEMENT_SEARCH_RESULT_BAND\"";
    body += pdf ? ",\"pageContext\":\"AD_PAGE_CONTEXT_PDF_TOOLS\"" : ",\"pageContext\":\"AD_PAGE_CONTEXT_SEARCH\"";
    body += ",\"personalizationMode\":\"PERSONALIZATION_MODE_CONTEXTUAL\",\"maxItems\":1}";
    return body;
}

PromotionResult decodePromotion(const QString &body, const QDateTime &now)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    const QJsonObject root = document.object();
    // A missing member reads as undefined, which equals no string, so this one comparison refuses
    // an absent, wrongly typed or different status. The next two checks work the same way.
    if (root.value(QLatin1String("status")) != QJsonValue(QStringLiteral("AD_SELECTION_STATUS_FILLED")))
        return nullptr;
    if (root.value(QLatin1String("source")) != QJsonValue(QStringLiteral("AD_SOURCE_JD")))
        return nullptr;
    if (root.value(QLatin1String("resolvedCountryCode")) != QJsonValue(QStringLiteral("CN")))
        return nullptr;
    const QJsonValue items = root.value(QLatin1String("items"));
    // Up to six items are accepted although the request asks for one, but only the first is read.
    if (!items.isArray() || items.toArray().isEmpty() || items.toArray().size() > 6)
        return nullptr;
    const QJsonValue generatedText = root.value(QLatin1String("generatedAt"));
    const QJsonValue expiresText = root.value(QLatin1String("displayExpiresAt"));
    if (!generatedText.isString() || !generatedText.toString().endsWith(QLatin1Char('Z')))
        return nullptr;
    if (!expiresText.isString() || !expiresText.toString().endsWith(QLatin1Char('Z')))
        return nullptr;
    const QJsonValue first = items.toArray().first();
    if (!first.isObject())
        return nullptr;
    const QJsonValue productValue = first.toObject().value(QLatin1String("product"));
    if (!productValue.isObject())
        return nullptr;
    const QJsonObject product = productValue.toObject();
    if (product.value(QLatin1String("source")) != QJsonValue(QStringLiteral("AD_SOURCE_JD")))
        return nullptr;
    const QJsonValue title = product.value(QLatin1String("title"));
    const QJsonValue destination = product.value(QLatin1String("destinationUrl"));
    const QJsonValue priceValue = product.value(QLatin1String("price"));
    if (!title.isString() || !destination.isString() || !priceValue.isObject())
        return nullptr;
    const QJsonObject price = priceValue.toObject();
    const QJsonValue currency = price.value(QLatin1String("currencyCode"));
    if (!currency.isString())
        return nullptr;
    const QJsonValue minor = price.value(QLatin1String("minorUnits"));
    // A missing or null amount counts as zero. Any other type than a string is refused, even a
    // JSON number, and the digits stay text until promotionMoney has checked them.
    QString minorUnits = QStringLiteral("0");
    if (minor.isString())
        minorUnits = minor.toString();
    else if (!minor.isUndefined() && !minor.isNull())
        return nullptr;
    const QJsonValue digits = price.value(QLatin1String("fractionDigits"));
    int fractionDigits = 0;
    if (!digits.isUndefined() && !digits.isNull()) {
        const std::optional<int> parsed = jsonInteger(digits);
        if (!parsed)
            return nullptr;
        // jsonInteger lets 2.0 through as 2, so the number is looked up again as written, and 2.0
        // or 2e0 is refused here. The path ends in the same member of the first item that digits
        // came from.
        const std::optional<QString> written =
            RawMemberFinder(body, {QStringLiteral("items"), QStringLiteral("#0"), QStringLiteral("product"),
                                   QStringLiteral("price"), QStringLiteral("fractionDigits")})
                .find();
        if (!written || written->contains(QLatin1Char('.')) || written->contains(QLatin1Char('e'))
            || written->contains(QLatin1Char('E')))
            return nullptr;
        fractionDigits = *parsed;
    }
    const std::optional<QDateTime> generatedAt = utcInstant(generatedText);
    const std::optional<QDateTime> displayExpiresAt = utcInstant(expiresText);
    if (!generatedAt || !displayExpiresAt)
        return nullptr;
    return validatedPromotion(currency.toString(), fractionDigits, *displayExpiresAt, *generatedAt, minorUnits, now,
                              title.toString(), destination.toString());
}

PromotionResult validatedPromotion(const QString &currencyCode, int fractionDigits, const QDateTime &displayExpiresAt,
                                   const QDateTime &generatedAt, const QString &minorUnits, const QDateTime &now,
                                   const QString &title, const QString &destination)
{
    // Both comparisons are strict: a promotion that expires exactly at now is already too old.
    if (!(displayExpiresAt > now) || !(displayExpiresAt > generatedAt))
        return nullptr;
    // The sender's clock may run up to 60 seconds ahead. At 12:00:00 a reply generated at 12:01:00
    // passes, one from 12:01:01 does not.
    if (generatedAt > now.addSecs(60))
        return nullptr;
    // The length counts code points, so an emoji stored as a surrogate pair counts once. Trimming
    // serves only the test for emptiness; the title is passed on with its outer spaces.
    if (title.trimmed().isEmpty() || title.toUcs4().size() > kPromotionMaxTitleCodePoints || hasControlCharacter(title))
        return nullptr;
    const std::optional<QString> price = promotionMoney(currencyCode, minorUnits, fractionDigits);
    if (!price)
        return nullptr;
    const std::optional<QUrl> uri = safePromotionUri(destination);
    if (!uri)
        return nullptr;
    return makeSearchPromotion(title, *price, *uri, displayExpiresAt.toUTC());
}

std::optional<QUrl> safePromotionUri(const QString &text)
{
    // Catches Unicode spaces at either end, such as U+3000, which lie above the range the loop
    // below refuses.
    if (text != text.trimmed())
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            return std::nullopt;
    }
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid())
        return std::nullopt;
    if (uri.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    if (!uri.userInfo().isEmpty())
        return std::nullopt;
    QString host = uri.host().toLower();
    // "shop.local." names the same host as "shop.local".
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    // QUrl gives -1 when no port is written.
    if (uri.port() != -1 && uri.port() != 443)
        return std::nullopt;
    static const QRegularExpression ipv4Like(QStringLiteral("^[0-9.]+$"));
    // Refuses single-label names such as localhost, local domains, IPv6 literals by their colon
    // and IPv4 forms by having only digits and dots. The final dot has to be gone by now, or
    // "shop.local." would pass the suffix tests.
    if (!host.contains(QLatin1Char('.')) || host.endsWith(QLatin1String(".local"))
        || host.endsWith(QLatin1String(".localhost")) || host.contains(QLatin1Char(':'))
        || ipv4Like.match(host).hasMatch())
        return std::nullopt;
    return uri;
}

std::optional<QString> promotionMoney(const QString &currencyCode, const QString &minorUnits, int fractionDigits)
{
    static const QRegularExpression currencyPattern(QStringLiteral("^[A-Z]{3}$"));
    static const QRegularExpression unitsPattern(QStringLiteral("^(0|[1-9][0-9]*)$"));
    if (!currencyPattern.match(currencyCode).hasMatch())
        return std::nullopt;
    if (fractionDigits < 0 || fractionDigits > 9)
        return std::nullopt;
    if (!unitsPattern.match(minorUnits).hasMatch())
        return std::nullopt;
    // Compared as digit strings, so a long value is never rounded on the way.
    static const QString kMax = QStringLiteral("9223372036854775807");
    // Without leading zeros a longer string is a larger number, and strings of equal length
    // compare like numbers. 9223372036854775808 has the same 19 digits as the limit and fails on
    // the text comparison.
    if (minorUnits.size() > kMax.size() || (minorUnits.size() == kMax.size() && minorUnits > kMax))
        return std::nullopt;
    // Padding leaves at least one digit before the point. "5" with 2 fraction digits becomes
    // "005", then "0.05"; with 0 fraction digits the amount stays as it is.
    QString amount = minorUnits.rightJustified(fractionDigits + 1, QLatin1Char('0'));
    if (fractionDigits > 0)
        amount.insert(amount.size() - fractionDigits, QLatin1Char('.'));
    return currencyCode + QLatin1Char(' ') + amount;
}
