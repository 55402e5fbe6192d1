#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// Whole-text transforms of the text tools: case, naming styles, Chinese
// character forms, pinyin, width, cleanup, extraction and line operations.
// Stateless; the pinyin operations throw PinyinError for a character without
// a reading.
// Pages reach it through textTransformServiceProvider. Takes a key and the
// text; the page calls run on the UI thread and waits for it, so there is
// nothing to stop.
class TextTransformService final
{
public:
    static const TextTransformService &instance();

    // The operation of a key of the text tools page on the whole text; a key
    // it does not know gives the text unchanged. Throws what the operation throws.
    QString run(const QString &key, const QString &text) const;
    // The same for a text file read as TextFileIo::readUtf8 reads it (and
    // throwing what it throws), writing the result's UTF-8 to out: the
    // transforms that have a byte form never make the UTF-16 text, and those
    // that work character by character go a block at a time. Throws
    // FileSystemError when out refuses bytes.
    void runOnFile(const QString &key, const QString &path, QIODevice &out) const;

    QString toUpperCase(const QString &text) const;
    QString toLowerCase(const QString &text) const;
    QString toTitleCase(const QString &text) const;
    QString toSentenceCase(const QString &text) const;
    QString toggleCase(const QString &text) const;

    QString toCamelCase(const QString &text) const;
    QString toPascalCase(const QString &text) const;
    QString toSnakeCase(const QString &text) const;
    QString toKebabCase(const QString &text) const;
    QString toConstantCase(const QString &text) const;

    QString toTraditional(const QString &text) const;
    QString toSimplified(const QString &text) const;

    QString toPinyinWithTone(const QString &text) const;
    QString toPinyin(const QString &text) const;
    QString toPinyinWithToneNumber(const QString &text) const;
    // style: "bracket" (also any unknown style), "ruby", "inline" or "newline".
    QString addPinyinAnnotation(const QString &text, const QString &style) const;

    QString toHalfWidth(const QString &text) const;
    QString toFullWidth(const QString &text) const;

    QString trimSpaces(const QString &text) const;
    QString trimEmptyLines(const QString &text) const;
    QString collapseWhitespace(const QString &text) const;
    QString removeAllWhitespace(const QString &text) const;
    QString stripHtmlTags(const QString &text) const;
    QString removeSpecialChars(const QString &text) const;
    QString removeNumbers(const QString &text) const;

    QString keepOnlyNumbers(const QString &text) const;
    QString keepOnlyLetters(const QString &text) const;
    QString keepOnlyChinese(const QString &text) const;

    QString sortLinesAsc(const QString &text) const;
    QString sortLinesDesc(const QString &text) const;
    QString removeDuplicateLines(const QString &text) const;
    QString reverseLines(const QString &text) const;
    QString addLineNumbers(const QString &text) const;
    QString removeLineNumbers(const QString &text) const;
    QString reverseText(const QString &text) const;

    // The same transforms on UTF-8 bytes, for whole files: each gives the
    // UTF-8 form of what its QString operation gives for the decoded text,
    // without making that text, or nothing for bytes that are not UTF-8 (by
    // the rules of Qt's strict decoder).
    std::optional<QByteArray> toUpperCaseUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> toLowerCaseUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> trimSpacesUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> collapseWhitespaceUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> removeAllWhitespaceUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> removeNumbersUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> keepOnlyNumbersUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> keepOnlyLettersUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> stripHtmlTagsUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> trimEmptyLinesUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> sortLinesAscUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> sortLinesDescUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> reverseLinesUtf8(QByteArrayView utf8) const;
    std::optional<QByteArray> addLineNumbersUtf8(QByteArrayView utf8) const;
    // reverseLinesUtf8's result given to sink in pieces of up to about 1 MiB;
    // false, with nothing given, for bytes that are not UTF-8.
    bool reverseLinesUtf8(QByteArrayView utf8, const std::function<void(QByteArrayView)> &sink) const;

    // The built-in simplified-to-traditional pairs, in table order.
    static const QList<QPair<QChar, QChar>> &simplifiedTraditionalPairs();

private:
    TextTransformService() = default;

    static QStringList splitWords(const QString &text);
    static QString mapChinese(const QString &text, const QHash<char16_t, char16_t> &table);
};

struct Utf8Pass;

// One of the byte forms that work character by character, run on UTF-8 a
// block at a time, so a file need not be held whole. What it learns of case
// mappings, and the white space it holds back at a block's end, carry over to
// the next block.
class Utf8CharacterTransform final
{
public:
    enum Kind {
        upperCase,
        lowerCase,
        trimSpaces,
        collapseWhitespace,
        removeAllWhitespace,
        removeNumbers,
        keepOnlyNumbers,
        keepOnlyLetters,
        stripHtmlTags,
        trimEmptyLines,
    };

    explicit Utf8CharacterTransform(Kind kind);
    ~Utf8CharacterTransform();

    // Appends the result for the whole characters of bytes to out and returns
    // how many bytes they took: a sequence cut off at the end is left for the
    // next block. -1 for bytes that are not UTF-8.
    qsizetype put(QByteArrayView bytes, QByteArray &out);
    // After the last block.
    void finish(QByteArray &out);

private:
    struct CaseTable;

    Utf8Pass mapCase(const unsigned char *p, const unsigned char *end, char *o);
    Utf8Pass stripTags(const unsigned char *p, const unsigned char *end, char *o);
    Utf8Pass dropBlankLines(const unsigned char *p, const unsigned char *end, char *o);
    Utf8Pass trim(const unsigned char *p, const unsigned char *end, char *o, char *heldFrom);

    const Kind m_kind;
    std::unique_ptr<CaseTable> m_cases;
    bool m_started = false; // trimming: a kept character has been written; blank lines: a line
    // Trimming: white space that may end the text; tags: an open tag's bytes;
    // blank lines: the white space that starts the line.
    QByteArray m_held;
    bool m_inTag = false;    // tags: after a "<" that no ">" has closed yet
    bool m_lineKept = false; // blank lines: the line so far holds more than white space
    char32_t m_previous = 0; // trimming: the character before, a run of white space as a space
};
