/*
 * Declares the static conversions between the language enum and its tags, locales, stored numbers
 * and fallback order.
 */
#pragma once

#include "tessaramundelion/common/common.pb.h"

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

using Language = tessaramundelion::common::Language;

// The user-interface languages and their per-language values.
class AppLanguage final
{
public:
    AppLanguage() = delete;

    static QList<Language> supported();
    static QList<QLocale> supportedLocales();

    // This and forApplication answer only with members of supported(), whatever they are given.
    static Language fromLocale(const QLocale &locale);
    static Language forApplication(Language language);
    static std::optional<Language> fromStorageValue(const std::optional<QString> &text);
    // A plain int picks this overload; the text overload parses its number and then calls it.
    static std::optional<Language> fromStorageValue(int value);

    static QString resourceTag(Language language);
    static QLocale locale(Language language);
    static QList<Language> fallbackChain(Language language);
    static QString storageValue(Language language);
    static QString settingsKey(Language language);
};
