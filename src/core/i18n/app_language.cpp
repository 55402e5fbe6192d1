/*
 * Converts the language enum to and from tags, Qt locales, stored numbers and fallback orders, and
 * narrows arbitrary input to what the interface offers. Two lists drive it: kRows describes each
 * language that has a tag and locale, while supported() names the smaller set a user can end up
 * with. Lookups by tag or locale go through rowFor, and checks on outside input go through
 * supported(). Nothing here holds mutable state, so the functions can be called in any order.
 */
#include "core/i18n/app_language.h"

namespace pb = tessaramundelion::common;

namespace {

struct LanguageRow
{
    Language language;
    const char *tag;
    QLocale::Language qtLanguage;
    QLocale::Territory territory;
};

// The first row is also rowFor's answer for a value without a row, so it has to stay simplified
// Chinese.
constexpr LanguageRow kRows[] = {
    {pb::LANGUAGE_ZH_CN, "zh_CN", QLocale::Chinese, QLocale::China},
    {pb::LANGUAGE_ZH_TW, "zh_TW", QLocale::Chinese, QLocale::Taiwan},
    {pb::LANGUAGE_EN_US, "en_US", QLocale::English, QLocale::UnitedStates},
    {pb::LANGUAGE_EN_GB, "en_GB", QLocale::English, QLocale::UnitedKingdom},
    {pb::LANGUAGE_JA_JP, "ja_JP", QLocale::Japanese, QLocale::Japan},
    {pb::LANGUAGE_KO_KR, "ko_KR", QLocale::Korean, QLocale::SouthKorea},
    {pb::LANGUAGE_FR_FR, "fr_FR", QLocale::French, QLocale::France},
    {pb::LANGUAGE_DE_DE, "de_DE", QLocale::German, QLocale::Germany},
    {pb::LANGUAGE_ES_ES, "es_ES", QLocale::Spanish, QLocale::Spain},
};

// Unspecified and unknown values read as simplified Chinese.
const LanguageRow &rowFor(Language language)
{
    for (const LanguageRow &row : kRows) {
        if (row.language == language)
            return row;
    }
    return kRows[0];
}

} // namespace

QList<Language> AppLanguage::supported()
{
    // Having a row in kRows is not enough to be offered: LANGUAGE_JA_JP has a tag and a locale,
    // yet fromStorageValue rejects it. A language added here also needs a row, and a case in
    // fromLocale if it is to be detected.
    return {pb::LANGUAGE_ZH_CN, pb::LANGUAGE_ZH_TW, pb::LANGUAGE_EN_US};
}

QList<QLocale> AppLanguage::supportedLocales()
{
    QList<QLocale> locales;
    for (Language language : supported())
        locales.append(locale(language));
    return locales;
}

Language AppLanguage::fromLocale(const QLocale &locale)
{
    // QLocale already maps deprecated codes (iw, in, …) to their current form.
    switch (locale.language()) {
    case QLocale::Chinese: {
        const QString name = locale.name().toUpper(); // e.g. "ZH_TW", "ZH_HK"
        const QLocale::Territory territory = locale.territory();
        // Hong Kong and Macao count as traditional Chinese along with Taiwan: zh_HK gives
        // LANGUAGE_ZH_TW, while zh_SG drops through to LANGUAGE_ZH_CN.
        if (territory == QLocale::Taiwan || territory == QLocale::HongKong || territory == QLocale::Macao
            || name.endsWith(QLatin1String("_TW")) || name.endsWith(QLatin1String("_HK"))
            || name.endsWith(QLatin1String("_MO")))
            return pb::LANGUAGE_ZH_TW;
        return pb::LANGUAGE_ZH_CN;
    }
    case QLocale::English:
        return pb::LANGUAGE_EN_US;
    default:
        return pb::LANGUAGE_ZH_CN;
    }
}

Language AppLanguage::forApplication(Language language)
{
    if (supported().contains(language))
        return language;
    // British English is the one unsupported language with a near relative on offer;
    // LANGUAGE_JA_JP, for instance, ends as simplified Chinese.
    if (language == pb::LANGUAGE_EN_GB)
        return pb::LANGUAGE_EN_US;
    return pb::LANGUAGE_ZH_CN;
}

std::optional<Language> AppLanguage::fromStorageValue(int value)
{
    // Compared as numbers: the generated validity check would link the
    // protobuf runtime into every layer that only needs the language.
    for (const Language language : supported()) {
        if (int(language) == value)
            return language;
    }
    return std::nullopt;
}

std::optional<Language> AppLanguage::fromStorageValue(const std::optional<QString> &text)
{
    bool ok = false;
    // A missing text becomes an empty string, which toInt rejects, so absent, empty and
    // non-numeric values all end as nullopt.
    const int value = text.value_or(QString()).toInt(&ok);
    return ok ? fromStorageValue(value) : std::nullopt;
}

QString AppLanguage::resourceTag(Language language)
{
    return QString::fromLatin1(rowFor(language).tag);
}

QLocale AppLanguage::locale(Language language)
{
    const LanguageRow &row = rowFor(language);
    return QLocale(row.qtLanguage, row.territory);
}

QList<Language> AppLanguage::fallbackChain(Language language)
{
    // Nearest language first. An enum value without a case keeps its own place at the head:
    // LANGUAGE_JA_JP gives Japanese, American English, simplified Chinese.
    switch (language) {
    case pb::LANGUAGE_UNSPECIFIED:
    case pb::LANGUAGE_ZH_CN:
        return {pb::LANGUAGE_ZH_CN, pb::LANGUAGE_EN_US};
    case pb::LANGUAGE_ZH_TW:
        return {pb::LANGUAGE_ZH_TW, pb::LANGUAGE_ZH_CN, pb::LANGUAGE_EN_US};
    case pb::LANGUAGE_EN_US:
        return {pb::LANGUAGE_EN_US, pb::LANGUAGE_ZH_CN};
    case pb::LANGUAGE_EN_GB:
        return {pb::LANGUAGE_EN_GB, pb::LANGUAGE_EN_US, pb::LANGUAGE_ZH_CN};
    default:
        return {language, pb::LANGUAGE_EN_US, pb::LANGUAGE_ZH_CN};
    }
}

QString AppLanguage::storageValue(Language language)
{
    return QString::number(int(language));
}

QString AppLanguage::settingsKey(Language language)
{
    return QStringLiteral("settings.language.") + resourceTag(language);
}
