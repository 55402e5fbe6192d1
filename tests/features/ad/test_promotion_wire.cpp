/*
 * Checks how a promotion reply is decoded and validated, which link targets are accepted, how
 * prices are written and what the request body looks like, all without a network and against a
 * fixed time. The reply tests start from one valid reply and change a single aspect, so a wrong
 * result points at one rule. The changes are stored as functions in the data rows, applied to a
 * fresh reply, turned into bytes and passed to the decoder as text. Cases that a JSON object
 * cannot express, such as how a number is spelled, are made by editing the bytes directly.
 */
#include "features/ad/data/services/promotion_wire.h"
#include "promotion_test_support.h"

#include "support/app_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <functional>

namespace {

using Edit = std::function<void(QJsonObject &)>;

// Needs a reply with at least one item, since first() may not be called on an empty array. The
// returned object is a copy, so changes to it reach the reply only through setProduct().
QJsonObject productOf(const QJsonObject &reply)
{
    return reply[QStringLiteral("items")].toArray().first().toObject()[QStringLiteral("product")].toObject();
}

// Qt's JSON types are values, so array, item and product are copied out, changed and written back
// level by level. Changing a nested copy alone would leave the reply as it was.
void setProduct(QJsonObject &reply, const QJsonObject &value)
{
    QJsonArray items = reply[QStringLiteral("items")].toArray();
    QJsonObject first = items.first().toObject();
    first[QStringLiteral("product")] = value;
    items[0] = first;
    reply[QStringLiteral("items")] = items;
}

// Turns an edit of the product into an edit of the whole reply. The inner function is captured by
// value because the result is stored in a test row and runs long after this call has returned.
Edit productEdit(std::function<void(QJsonObject &)> edit)
{
    return [edit](QJsonObject &reply) {
        QJsonObject p = productOf(reply);
        edit(p);
        setProduct(reply, p);
    };
}

// An undefined value stands for removing the member, which lets one helper build both the
// wrong-value rows and the absent-member row.
Edit priceEdit(const QString &member, const QJsonValue &value)
{
    return productEdit([member, value](QJsonObject &p) {
        QJsonObject price = p[QStringLiteral("price")].toObject();
        if (value.isUndefined())
            price.remove(member);
        else
            price[member] = value;
        p[QStringLiteral("price")] = price;
    });
}

Edit titleEdit(const QString &title)
{
    return productEdit([title](QJsonObject &p) { p[QStringLiteral("title")] = title; });
}

Edit rootEdit(const QString &member, const QJsonValue &value)
{
    return [member, value](QJsonObject &reply) { reply[member] = value; };
}

// A reply body of exactly size bytes: the valid reply padded by an ignored member.
QByteArray paddedBody(qsizetype size)
{
    QJsonObject reply = PromotionTestSupport::validReply();
    // The empty member is added before measuring, so its name, quotes and comma are already part
    // of the base size. Each x then adds exactly one byte, as it needs no escaping and takes one
    // byte in UTF-8: a base of 900 and a size of 1000 give 100 of them. The size must not be below
    // the base.
    reply[QStringLiteral("padding")] = QString();
    const qsizetype base = PromotionTestSupport::bytesOf(reply).size();
    reply[QStringLiteral("padding")] = QString(size - base, QLatin1Char('x'));
    return PromotionTestSupport::bytesOf(reply);
}

// Each character lies outside the basic plane and takes two UTF-16 units, so astralText(512) has a
// QString size of 1024. This separates a limit counted in code points from one counted in QString
// units.
QString astralText(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(U"😀", 1);
    return text;
}

} // namespace

// Qt Test stores column values as meta types, so the function type has to be registered before it
// is used in addColumn and QFETCH. The macro specialises a Qt template and must stand at global
// scope.
Q_DECLARE_METATYPE(Edit)

class TestPromotionWire final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeAndValidate_data();
    void decodeAndValidate();
    void bodyCap();
    void decodedFields();
    void safeUri_data();
    void safeUri();
    void money_data();
    void money();
    void requestBody();
};

void TestPromotionWire::decodeAndValidate_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("accepted");
    auto keep = [](QJsonObject &) {};
    // The lambda is wrapped in Edit because a row value must have exactly the column's type; a
    // bare lambda would be stored under its own type.
    QTest::newRow("valid") << Edit(keep) << true;
    QTest::newRow("status other") << rootEdit(QStringLiteral("status"), QStringLiteral("AD_SELECTION_STATUS_EMPTY"))
                                  << false;
    QTest::newRow("country other") << rootEdit(QStringLiteral("resolvedCountryCode"), QStringLiteral("US")) << false;
    QTest::newRow("no items") << rootEdit(QStringLiteral("items"), QJsonArray()) << false;
    // Five empty objects follow the valid item and the reply is still accepted, so the items after
    // the first are not validated.
    QTest::newRow("six items") << Edit([](QJsonObject &r) {
        QJsonArray items = r[QStringLiteral("items")].toArray();
        for (int i = 0; i < 5; ++i)
            items.append(QJsonObject());
        r[QStringLiteral("items")] = items;
    }) << true;
    // Here all seven items are copies of a valid one, so the refusal comes from the count alone.
    // Together with the row above this puts the limit at six.
    QTest::newRow("seven items") << Edit([](QJsonObject &r) {
        QJsonArray items = r[QStringLiteral("items")].toArray();
        for (int i = 0; i < 6; ++i)
            items.append(items.first());
        r[QStringLiteral("items")] = items;
    }) << false;
    // The time is well formed and equals 12:10 UTC, but it is written with a numeric offset and
    // not with a Z, and that form is refused.
    QTest::newRow("numeric offset") << rootEdit(QStringLiteral("displayExpiresAt"),
                                                QStringLiteral("2024-01-01T20:10:00+08:00"))
                                    << false;
    QTest::newRow("unparsable date") << rootEdit(QStringLiteral("generatedAt"), QStringLiteral("yesterdayZ")) << false;
    // Minor units travel as text, so the JSON number 1999 is refused. The text must be plain
    // digits without a sign or a leading zero, while leaving the member out altogether is
    // accepted.
    QTest::newRow("minor units number") << priceEdit(QStringLiteral("minorUnits"), 1999) << false;
    QTest::newRow("minor units signed") << priceEdit(QStringLiteral("minorUnits"), QStringLiteral("-5")) << false;
    QTest::newRow("minor units leading zero")
        << priceEdit(QStringLiteral("minorUnits"), QStringLiteral("007")) << false;
    QTest::newRow("minor units absent") << priceEdit(QStringLiteral("minorUnits"), QJsonValue(QJsonValue::Undefined))
                                        << true;
    QTest::newRow("fraction digits 9") << priceEdit(QStringLiteral("fractionDigits"), 9) << true;
    QTest::newRow("fraction digits 10") << priceEdit(QStringLiteral("fractionDigits"), 10) << false;
    QTest::newRow("fraction digits text") << priceEdit(QStringLiteral("fractionDigits"), QStringLiteral("2")) << false;
    // A generation time may lie ahead of the local clock by up to 60 s, the limit included, which
    // allows for clocks that differ a little.
    QTest::newRow("generated 60 s ahead")
        << rootEdit(QStringLiteral("generatedAt"), PromotionTestSupport::isoZ(PromotionTestSupport::kNow.addSecs(60)))
        << true;
    QTest::newRow("generated 61 s ahead")
        << rootEdit(QStringLiteral("generatedAt"), PromotionTestSupport::isoZ(PromotionTestSupport::kNow.addSecs(61)))
        << false;
    // Both times are 30 s ahead, so each passes on its own: the generation time is within the 60 s
    // allowance and the expiry is still to come. What fails is the rule that the expiry must be
    // later than the generation.
    QTest::newRow("expiry equals generation") << Edit([](QJsonObject &r) {
        r[QStringLiteral("generatedAt")] = PromotionTestSupport::isoZ(PromotionTestSupport::kNow.addSecs(30));
        r[QStringLiteral("displayExpiresAt")] = PromotionTestSupport::isoZ(PromotionTestSupport::kNow.addSecs(30));
    }) << false;
    // clang-format off
    QTest::newRow("expired") << rootEdit(QStringLiteral("displayExpiresAt"), PromotionTestSupport::isoZ(PromotionTestSupport::kNow)) << false;
    // The limit of 512 counts code points. These 512 characters fill 1024 UTF-16 units and are
    // still accepted.
    QTest::newRow("512 astral code points") << titleEdit(astralText(512)) << true;
    QTest::newRow("513 astral code points") << titleEdit(astralText(513)) << false;
    QTest::newRow("title with tab") << titleEdit(QStringLiteral("耳机\tPro")) << false;
    QTest::newRow("title of blanks") << titleEdit(QStringLiteral("   ")) << false;
    QTest::newRow("title not text") << productEdit([](QJsonObject &p) { p[QStringLiteral("title")] = 5; }) << false;
    QTest::newRow("product source other")
        << productEdit([](QJsonObject &p) { p[QStringLiteral("source")] = QStringLiteral("AD_SOURCE_X"); }) << false;
    QTest::newRow("destination http") << productEdit([](QJsonObject &p) {
        p[QStringLiteral("destinationUrl")] = QStringLiteral("http://item.example.com/1");
        // clang-format on
    }) << false;
}

void TestPromotionWire::decodeAndValidate()
{
    QFETCH(Edit, edit);
    QFETCH(bool, accepted);
    // A fresh reply is built for each row, so an edit cannot leak into the next one. Going through
    // bytes and text makes the decoder see what it would see on the wire.
    QJsonObject reply = PromotionTestSupport::validReply();
    edit(reply);
    const PromotionResult promotion =
        decodePromotion(QString::fromUtf8(PromotionTestSupport::bytesOf(reply)), PromotionTestSupport::kNow);
    QCOMPARE(bool(promotion), accepted);
}

void TestPromotionWire::bodyCap()
{
    // The cap belongs to the transfer; the decoder itself takes a body of the
    // exact cap and the gateway refuses one byte more before decoding.
    const QByteArray exact = paddedBody(kPromotionMaxBodyBytes);
    // Confirms that the padding helper hit the size before the decoder's result is given any
    // meaning.
    QCOMPARE(exact.size(), kPromotionMaxBodyBytes);
    QVERIFY(decodePromotion(QString::fromUtf8(exact), PromotionTestSupport::kNow));
    // The two refusals differ: the first text is valid JSON but an array at the top, the second is
    // not complete JSON.
    QVERIFY(!decodePromotion(QStringLiteral("[1]"), PromotionTestSupport::kNow));
    QVERIFY(!decodePromotion(QStringLiteral("{"), PromotionTestSupport::kNow));
    // An integer written with a decimal point is not an integer here.
    const QByteArray valid = PromotionTestSupport::bytesOf(PromotionTestSupport::validReply());
    // The replacements below search for this exact spelling. If the serialiser wrote it
    // differently they would change nothing, and the later checks would fail for a misleading
    // reason.
    QVERIFY(valid.contains("\"fractionDigits\":2"));
    QByteArray pointed = valid;
    // Once parsed, 2, 2.0 and 2e0 are the same number, so the difference can be seen only in the
    // text. The edit is therefore made in the bytes, and the decoder has to look at the spelling
    // as well as the value.
    pointed.replace("\"fractionDigits\":2", "\"fractionDigits\":2.0");
    QVERIFY(decodePromotion(QString::fromUtf8(valid), PromotionTestSupport::kNow));
    QVERIFY(!decodePromotion(QString::fromUtf8(pointed), PromotionTestSupport::kNow));
    QByteArray exponent = valid;
    exponent.replace("\"fractionDigits\":2", "\"fractionDigits\":2e0");
    QVERIFY(!decodePromotion(QString::fromUtf8(exponent), PromotionTestSupport::kNow));
    // Only the first item counts: a later one may write its digits any way.
    QJsonObject reply = PromotionTestSupport::validReply();
    QJsonArray items = reply[QStringLiteral("items")].toArray();
    items.append(items.first());
    reply[QStringLiteral("items")] = items;
    QByteArray second = PromotionTestSupport::bytesOf(reply);
    // The last occurrence belongs to the second item, so the first keeps its plain 2. The new
    // value 2.5 is not a whole number at all, and the reply must still be accepted.
    const qsizetype last = second.lastIndexOf("\"fractionDigits\":2");
    second.replace(last, qsizetype(strlen("\"fractionDigits\":2")), "\"fractionDigits\":2.5");
    QVERIFY(decodePromotion(QString::fromUtf8(second), PromotionTestSupport::kNow));
}

void TestPromotionWire::decodedFields()
{
    const PromotionResult promotion =
        decodePromotion(QString::fromUtf8(PromotionTestSupport::bytesOf(PromotionTestSupport::validReply())),
                        PromotionTestSupport::kNow);
    // Stops the test on a refused reply, because the lines below dereference the result.
    QVERIFY(promotion);
    QCOMPARE(promotion->title(), QStringLiteral("降噪耳机 Pro"));
    QCOMPARE(promotion->price(), QStringLiteral("CNY 19.99"));
    QCOMPARE(promotion->source(), QStringLiteral("JD"));
    QCOMPARE(promotion->destination(), QUrl(QStringLiteral("https://item.example.com/100.html")));
    QCOMPARE(promotion->displayExpiresAt(), PromotionTestSupport::kNow.addSecs(600));
    // The title is kept as received, surrounding blanks included.
    QVERIFY(validatedPromotion(QStringLiteral("CNY"), 2, PromotionTestSupport::kNow.addSecs(60),
                               PromotionTestSupport::kNow, QStringLiteral("5"), PromotionTestSupport::kNow,
                               QStringLiteral(" 耳机 "), QStringLiteral("https://a.example.com"))
                ->title()
            == QStringLiteral(" 耳机 "));
}

// The leading digits in the row names group rows by the rule they exercise; the 8 rows all concern
// the host. Apart from the scheme, port and user rows, the refused texts differ from an accepted
// address in a single feature.
void TestPromotionWire::safeUri_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("https://item.example.com/100.html?x=1") << true;
    // 443 is the default port of https, so naming it changes nothing and is accepted, while
    // another port is refused below.
    QTest::newRow("port 443") << QStringLiteral("https://item.example.com:443/1") << true;
    QTest::newRow("1 leading space") << QStringLiteral(" https://item.example.com/") << false;
    QTest::newRow("2 backslash") << QStringLiteral("https://item.example.com/a\\b") << false;
    QTest::newRow("2 control character") << QStringLiteral("https://item.example.com/a\x01") << false;
    QTest::newRow("3 does not parse") << QStringLiteral("https://item.example.com:port/") << false;
    QTest::newRow("4 scheme http") << QStringLiteral("http://item.example.com/") << false;
    QTest::newRow("5 user info") << QStringLiteral("https://user:pw@item.example.com/") << false;
    // With a single slash after the colon there is no authority part, so the text parses as a path
    // without a host.
    QTest::newRow("6 no host") << QStringLiteral("https:/item/path") << false;
    QTest::newRow("7 port 8443") << QStringLiteral("https://item.example.com:8443/") << false;
    QTest::newRow("8 no dot") << QStringLiteral("https://intranet/") << false;
    QTest::newRow("8 dot local") << QStringLiteral("https://printer.local/") << false;
    QTest::newRow("8 dot localhost") << QStringLiteral("https://shop.localhost/") << false;
    // A final dot marks a fully qualified name and still leads to the same host. It must not hide
    // a local name from the host rules, and a host that is nothing but the dot is refused too. A
    // public name with a final dot stays acceptable.
    QTest::newRow("8 localhost, trailing dot") << QStringLiteral("https://localhost./x") << false;
    QTest::newRow("8 dot localhost, trailing dot") << QStringLiteral("https://a.localhost./x") << false;
    QTest::newRow("8 dot local, trailing dot") << QStringLiteral("https://shop.local./x") << false;
    QTest::newRow("8 trailing dot only") << QStringLiteral("https://./x") << false;
    QTest::newRow("trailing dot of a public host") << QStringLiteral("https://item.example.com./x") << true;
    // An IPv4 literal contains dots, so the rule against hosts without a dot does not cover it and
    // the address form has to be recognised as such.
    QTest::newRow("8 ipv4") << QStringLiteral("https://192.168.1.20/") << false;
    QTest::newRow("8 ipv6") << QStringLiteral("https://[2001:db8::1]/") << false;
}

void TestPromotionWire::safeUri()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QUrl> uri = safePromotionUri(text);
    QCOMPARE(uri.has_value(), accepted);
    // Refused rows carry no value to compare.
    if (uri)
        QCOMPARE(uri->toString(), QUrl(text).toString()); // unchanged
}

void TestPromotionWire::money_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("cents") << "CNY" << "1999" << 2 << "CNY 19.99";
    QTest::newRow("padded") << "CNY" << "5" << 2 << "CNY 0.05";
    QTest::newRow("no fraction") << "JPY" << "500" << 0 << "JPY 500";
    QTest::newRow("zero") << "USD" << "0" << 3 << "USD 0.000";
    // This is the largest signed 64-bit value. With nine fraction digits its 19 digits split into
    // ten and nine. The next two rows lie past the range, one by a single unit and one by an extra
    // digit.
    QTest::newRow("largest") << "CNY" << "9223372036854775807" << 9 << "CNY 9223372036.854775807";
    QTest::newRow("one more") << "CNY" << "9223372036854775808" << 2 << "";
    QTest::newRow("longer") << "CNY" << "19223372036854775807" << 2 << "";
    QTest::newRow("lower case") << "cny" << "1" << 2 << "";
    QTest::newRow("digits 10") << "CNY" << "1" << 10 << "";
    QTest::newRow("negative digits") << "CNY" << "1" << -1 << "";
    // clang-format on
}

void TestPromotionWire::money()
{
    QFETCH(QString, currency);
    QFETCH(QString, units);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    // value_or folds a missing result into a default QString, so one text column can describe both
    // outcomes.
    QCOMPARE(promotionMoney(currency, units, digits).value_or(QString()), expected);
}

void TestPromotionWire::requestBody()
{
    const QByteArray body = encodePromotionRequest(QStringLiteral("zh-CN"), PromotionPage::pdf,
                                                   QStringLiteral("7a1c3b52-0d4e-4f7a-9c3e-2b1f0a9d8e7c"));
    // The comparison covers the exact bytes, so member order and spacing count as well as the
    // values. QJsonObject keeps its keys sorted, which would put client before requestId, so the
    // encoder cannot take its order from there.
    QCOMPARE(body,
             QByteArray("{\"requestId\":\"7a1c3b52-0d4e-4f7a-9c3e-2b1f0a9d8e7c\",\"client\":{\"appVariant\":"
                        "\"APP_VARIANT_LITE\",\"appVersion\":\"1.0.0\",\"locale\":\"zh-CN\",\"regionResolutionMode\":"
                        "\"REGION_RESOLUTION_MODE_SERVER_OBSERVED\"},\"placement\":\"AD_PLACEMENT_TOOL_PAGE_BAND\","
                        "\"pageContext\":\"AD_PAGE_CONTEXT_PDF_TOOLS\",\"personalizationMode\":"
                        "\"PERSONALIZATION_MODE_CONTEXTUAL\",\"maxItems\":1}"));
    // The locale ends in a double quote, which must be escaped in the body. Without escaping, the
    // JSON would not parse and the lookups below would find nothing; parsing it back must give the
    // same text. The call also covers the search page, whose placement and context differ from the
    // ones above.
    const QJsonObject search =
        QJsonDocument::fromJson(
            encodePromotionRequest(QStringLiteral("en-US\""), PromotionPage::search, QStringLiteral("id")))
            .object();
    QCOMPARE(search[QStringLiteral("placement")].toString(), QStringLiteral("AD_PLACEMENT_SEARCH_RESULT_BAND"));
    QCOMPARE(search[QStringLiteral("pageContext")].toString(), QStringLiteral("AD_PAGE_CONTEXT_SEARCH"));
    QCOMPARE(search[QStringLiteral("client")].toObject()[QStringLiteral("locale")].toString(),
             QStringLiteral("en-US\""));
}

APP_TEST(TestPromotionWire)
#include "test_promotion_wire.moc"
