/*
 * Runs a text transform chosen by its string key, on a text in memory or from a file to an output
 * device. A text goes through one table of functions. A file takes the first route that knows its
 * key: streaming in blocks, a line operation on the file's bytes, or decoding the file and using
 * the text table. Some keys are in both the text table and a byte route, so a change to one
 * implementation has to be matched in the other.
 */
#include "features/document_tools/data/services/text_transform_service.h"

#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "core/file/text_file_io.h"
#include "features/document_tools/data/services/pinyin_converter.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <cstring>
#include <limits>

// The transforms by the page's keys, on a text or on a file.

namespace {

using TransformByKey = QString (*)(const TextTransformService &, const QString &);

// The method is a template argument, so each instantiation is a plain function whose address fits
// TransformByKey. The lambdas in the table capture nothing and convert to the same type.
template <QString (TextTransformService::*method)(const QString &) const>
QString callTransform(const TextTransformService &service, const QString &text)
{
    return (service.*method)(text);
}

const QHash<QString, TransformByKey> &transformsByKey()
{
    using S = TextTransformService;
    static const QHash<QString, TransformByKey> table{
        {QStringLiteral("toUpperCase"), &callTransform<&S::toUpperCase>},
        {QStringLiteral("toLowerCase"), &callTransform<&S::toLowerCase>},
        {QStringLiteral("toTitleCase"), &callTransform<&S::toTitleCase>},
        {QStringLiteral("toSentenceCase"), &callTransform<&S::toSentenceCase>},
        {QStringLiteral("toggleCase"), &callTransform<&S::toggleCase>},
        {QStringLiteral("toCamelCase"), &callTransform<&S::toCamelCase>},
        {QStringLiteral("toPascalCase"), &callTransform<&S::toPascalCase>},
        {QStringLiteral("toSnakeCase"), &callTransform<&S::toSnakeCase>},
        {QStringLiteral("toKebabCase"), &callTransform<&S::toKebabCase>},
        {QStringLiteral("toConstantCase"), &callTransform<&S::toConstantCase>},
        {QStringLiteral("toTraditional"), &callTransform<&S::toTraditional>},
        {QStringLiteral("toSimplified"), &callTransform<&S::toSimplified>},
        {QStringLiteral("toPinyinWithTone"), &callTransform<&S::toPinyinWithTone>},
        {QStringLiteral("toPinyin"), &callTransform<&S::toPinyin>},
        {QStringLiteral("toPinyinInitials"),
         [](const S &, const QString &text) { return PinyinConverter::instance().initials(text); }},
        {QStringLiteral("toPinyinWithToneNumber"), &callTransform<&S::toPinyinWithToneNumber>},
        {QStringLiteral("addPinyinBracket"),
         [](const S &service, const QString &text) {
             return service.addPinyinAnnotation(text, QStringLiteral("bracket"));
         }},
        {QStringLiteral("addPinyinInline"),
         [](const S &service, const QString &text) {
             return service.addPinyinAnnotation(text, QStringLiteral("inline"));
         }},
        {QStringLiteral("toHalfWidth"), &callTransform<&S::toHalfWidth>},
        {QStringLiteral("toFullWidth"), &callTransform<&S::toFullWidth>},
        {QStringLiteral("trimSpaces"), &callTransform<&S::trimSpaces>},
        {QStringLiteral("trimEmptyLines"), &callTransform<&S::trimEmptyLines>},
        {QStringLiteral("collapseWhitespace"), &callTransform<&S::collapseWhitespace>},
        {QStringLiteral("removeAllWhitespace"), &callTransform<&S::removeAllWhitespace>},
        {QStringLiteral("stripHtmlTags"), &callTransform<&S::stripHtmlTags>},
        {QStringLiteral("removeSpecialChars"), &callTransform<&S::removeSpecialChars>},
        {QStringLiteral("removeNumbers"), &callTransform<&S::removeNumbers>},
        {QStringLiteral("keepOnlyNumbers"), &callTransform<&S::keepOnlyNumbers>},
        {QStringLiteral("keepOnlyLetters"), &callTransform<&S::keepOnlyLetters>},
        {QStringLiteral("keepOnlyChinese"), &callTransform<&S::keepOnlyChinese>},
        {QStringLiteral("sortLinesAsc"), &callTransform<&S::sortLinesAsc>},
        {QStringLiteral("sortLinesDesc"), &callTransform<&S::sortLinesDesc>},
        {QStringLiteral("removeDuplicateLines"), &callTransform<&S::removeDuplicateLines>},
        {QStringLiteral("reverseLines"), &callTransform<&S::reverseLines>},
        {QStringLiteral("addLineNumbers"), &callTransform<&S::addLineNumbers>},
        {QStringLiteral("removeLineNumbers"), &callTransform<&S::removeLineNumbers>},
        {QStringLiteral("reverseText"), &callTransform<&S::reverseText>},
    };
    return table;
}

// The transforms that work character by character (or by tag or line) on UTF-8 bytes.
std::optional<Utf8CharacterTransform::Kind> characterTransformFor(const QString &key)
{
    using T = Utf8CharacterTransform;
    // A key listed here is streamed by runOnFile and doesn't reach the text table from there,
    // though run still uses that table for it.
    static const QHash<QString, T::Kind> kinds{
        {QStringLiteral("toUpperCase"), T::upperCase},
        {QStringLiteral("toLowerCase"), T::lowerCase},
        {QStringLiteral("trimSpaces"), T::trimSpaces},
        {QStringLiteral("collapseWhitespace"), T::collapseWhitespace},
        {QStringLiteral("removeAllWhitespace"), T::removeAllWhitespace},
        {QStringLiteral("removeNumbers"), T::removeNumbers},
        {QStringLiteral("keepOnlyNumbers"), T::keepOnlyNumbers},
        {QStringLiteral("keepOnlyLetters"), T::keepOnlyLetters},
        {QStringLiteral("stripHtmlTags"), T::stripHtmlTags},
        {QStringLiteral("trimEmptyLines"), T::trimEmptyLines},
    };
    const auto it = kinds.constFind(key);
    return it == kinds.cend() ? std::nullopt : std::optional(*it);
}

// A short write counts as a failure too. The path in the error is empty because a QIODevice need
// not be a file.
void writeTransformed(QIODevice &out, QByteArrayView bytes)
{
    if (out.write(bytes.data(), bytes.size()) != bytes.size())
        throw FileSystemError(out.errorString(), QString());
}

// The bytes readUtf8 would decode, unchecked, for the operations that need the
// whole file: mapped rather than read where the system allows, so a large
// file costs no copy.
class WholeTextFile
{
public:
    explicit WholeTextFile(const QString &path)
        : m_file(path)
    {
        FileReadBudget::check(path, FileReadBudget::textBytes);
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileSystemError(m_file.errorString(), path);
        const qint64 size = m_file.size();
        // An empty file can't be mapped, so size 0 takes the reading branch, as does a mapping
        // that fails.
        const uchar *mapped = size > 0 ? m_file.map(0, size) : nullptr;
        if (mapped) {
            m_bytes = QByteArrayView(mapped, qsizetype(size));
        } else {
            m_read = TextFileIo::readUtf8Unchecked(path);
            // The view points into m_read, which therefore has to stay unchanged as long as the
            // object lives.
            m_bytes = m_read;
            return;
        }
        if (m_bytes.startsWith("\xEF\xBB\xBF"))
            m_bytes = m_bytes.sliced(3);
    }

    QByteArrayView bytes() const { return m_bytes; }

private:
    // Kept as a member because the mapping ends when the QFile is destroyed. The view from bytes()
    // must not outlive this object.
    QFile m_file;
    QByteArray m_read;
    QByteArrayView m_bytes;
};

// A block at a time: the file is never held whole, nor is the result.
void streamTransformedFile(Utf8CharacterTransform::Kind kind, const QString &path, QIODevice &out)
{
    // The largest possible limit, unlike the textBytes limit of WholeTextFile, as memory here
    // depends on the block and not on the file's size.
    FileReadBudget::check(path, std::numeric_limits<qint64>::max());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    // The reader drops a byte-order mark at the start of the file.
    if (file.peek(3) == "\xEF\xBB\xBF")
        file.skip(3);
    Utf8CharacterTransform transform(kind);
    constexpr qsizetype blockBytes = 1024 * 1024;
    // Each read asks for a full block behind the carried bytes, so those must fit in the 4 spare
    // ones. An unfinished UTF-8 sequence has at most 3.
    QByteArray block(blockBytes + 4, Qt::Uninitialized);
    QByteArray result;
    qsizetype carried = 0;
    for (;;) {
        const qint64 got = file.read(block.data() + carried, blockBytes);
        if (got < 0)
            throw FileSystemError(file.errorString(), path);
        if (got == 0) {
            if (carried > 0) // a sequence cut off at the end of the file
                throw NotUtf8Error(path);
            break;
        }
        const qsizetype filled = carried + qsizetype(got);
        // Emptied for each block so nothing is written twice; truncating keeps the buffer for
        // reuse.
        result.truncate(0);
        const qsizetype used = transform.put(QByteArrayView(block.constData(), filled), result);
        // Earlier blocks are already in the output by now, so after this exception it holds a
        // partial result.
        if (used < 0)
            throw NotUtf8Error(path);
        writeTransformed(out, result);
        // Unused bytes move to the front and the next read lands behind them. If E4 B8 of 中 (E4 B8
        // AD) is left, carried is 2 and AD arrives at offset 2. The two ranges can overlap after a
        // short read, hence memmove.
        carried = filled - used;
        std::memmove(block.data(), block.constData() + used, size_t(carried));
    }
    result.truncate(0);
    // Comes after the last block, so that output the transform adds at the end of the text is
    // written too.
    transform.finish(result);
    writeTransformed(out, result);
}

} // namespace

// An unknown key is no error: the text comes back as it was.
QString TextTransformService::run(const QString &key, const QString &text) const
{
    const auto it = transformsByKey().constFind(key);
    return it == transformsByKey().cend() ? text : (*it)(*this, text);
}

// The order of the routes matters, since the last one accepts whatever key is left and holds the
// file's text and its result in memory. Failures are thrown, with NotUtf8Error for malformed bytes
// on the byte routes.
void TextTransformService::runOnFile(const QString &key, const QString &path, QIODevice &out) const
{
    if (const std::optional<Utf8CharacterTransform::Kind> kind = characterTransformFor(key)) {
        streamTransformedFile(*kind, path, out);
        return;
    }
    // Line operations on the whole file's bytes.
    using S = TextTransformService;
    using LineOperation = std::optional<QByteArray> (S::*)(QByteArrayView) const;
    static const QHash<QString, LineOperation> lineOperations{
        {QStringLiteral("sortLinesAsc"), &S::sortLinesAscUtf8},
        {QStringLiteral("sortLinesDesc"), &S::sortLinesDescUtf8},
        {QStringLiteral("addLineNumbers"), &S::addLineNumbersUtf8},
    };
    // Handled apart from the table below because it passes its result on in pieces, each written
    // as it comes, instead of returning one array. The file object has to live until the call is
    // over.
    if (key == u"reverseLines") {
        const WholeTextFile file(path);
        if (!reverseLinesUtf8(file.bytes(), [&out](QByteArrayView piece) { writeTransformed(out, piece); }))
            throw NotUtf8Error(path);
        return;
    }
    // The result is complete before the first byte is written, so malformed input leaves the
    // output untouched here.
    if (const auto it = lineOperations.constFind(key); it != lineOperations.cend()) {
        const WholeTextFile file(path);
        const std::optional<QByteArray> result = (this->*(*it))(file.bytes());
        if (!result)
            throw NotUtf8Error(path);
        writeTransformed(out, *result);
        return;
    }
    // The remaining keys, such as toSnakeCase, work on the decoded text. An unknown key writes
    // that text back out as UTF-8.
    writeTransformed(out, run(key, TextFileIo::readUtf8(path)).toUtf8());
}
