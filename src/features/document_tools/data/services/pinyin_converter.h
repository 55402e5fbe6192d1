#pragma once

#include "base/errors.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A Chinese character that has no reading in the converter's dictionary.
class PinyinError final : public AppException
{
public:
    using AppException::AppException;
};

// Readings are lower-case syllables with tone marks ("zhōng").
struct PinyinDictionary
{
    QHash<char16_t, QString> readings; // first reading of a character
    QHash<QString, QStringList> words; // multi-character words read otherwise
    QHash<char16_t, char16_t> traditionalToSimplified;

    // The tables compiled into the application.
    static PinyinDictionary builtIn();
};

enum class PinyinFormat {
    withToneMark,   // zhōng
    withToneNumber, // zhong1, ü written v, 5 for no tone
    withoutTone,    // zhong, ü written v
};

// Chinese text to pinyin: the longest word of the word list wins, else each
// character takes its first reading; traditional characters are also looked
// up through their simplified form.
class PinyinConverter final
{
public:
    explicit PinyinConverter(PinyinDictionary dictionary);

    // Built-in dictionary, loaded once on first use.
    static const PinyinConverter &instance();

    // U+4E00 to U+9FA5.
    static bool isChinese(QChar unit);

    // Every syllable and every other character (a surrogate pair as one) is
    // followed by the separator, except the last one.
    QString convert(const QString &text, const QString &separator, PinyinFormat format) const;
    // Each Chinese character replaced by the first letter of its syllable.
    QString initials(const QString &text) const;

    static QString formatSyllable(const QString &marked, PinyinFormat format);

private:
    struct Piece
    {
        QString text;
        bool syllable = false;
    };

    QList<Piece> pieces(const QString &text) const;
    QString readingOf(QChar unit) const;
    char16_t simplified(char16_t unit) const;

    PinyinDictionary m_dictionary;
    qsizetype m_longestWord = 0;
};
