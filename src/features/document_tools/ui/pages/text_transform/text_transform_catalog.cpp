#include "features/document_tools/ui/pages/text_transform/text_transform_catalog.h"

#include "core/file/file_read_budget.h"
#include "core/file/text_file_io.h"
#include "base/errors.h"
#include "core/i18n/language_providers.h"
#include "features/document_tools/data/services/pinyin_converter.h"
#include "features/document_tools/data/services/text_transform_service.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <cstring>
#include <limits>
#include <optional>

#include <functional>

namespace {

using Operation = std::function<QString(const QString &)>;

struct Entry
{
    TextTransformInfo info;
    Operation operation;
};

Operation op(QString (TextTransformService::*method)(const QString &) const)
{
    return [method](const QString &text) { return (TextTransformService::instance().*method)(text); };
}

const QList<Entry> &entries()
{
    using S = TextTransformService;
    static const QList<Entry> table = [] {
        QList<Entry> list;
        auto add = [&list](const char *category, const char *key, const char *labelKey, const char *label,
                       const char *icon, Operation operation) {
            list.append({ { QString::fromLatin1(key), QString::fromLatin1(labelKey), QString::fromUtf8(label),
                              QString::fromLatin1(icon), QString::fromLatin1(category) },
                std::move(operation) });
        };
        add("case", "toUpperCase", "document_tools.to_uppercase", "UPPERCASE", "text_fields", op(&S::toUpperCase));
        add("case", "toLowerCase", "document_tools.to_lowercase", "lowercase", "text_fields", op(&S::toLowerCase));
        add("case", "toTitleCase", "document_tools.to_title_case", "Title Case", "title", op(&S::toTitleCase));
        add("case", "toSentenceCase", "document_tools.to_sentence_case", "Sentence case", "short_text",
            op(&S::toSentenceCase));
        add("case", "toggleCase", "document_tools.toggle_case", "tOGGLE cASE", "swap_vert", op(&S::toggleCase));
        add("case", "toCamelCase", "document_tools.to_camel_case", "camelCase", "code", op(&S::toCamelCase));
        add("case", "toPascalCase", "document_tools.to_pascal_case", "PascalCase", "code", op(&S::toPascalCase));
        add("case", "toSnakeCase", "document_tools.to_snake_case", "snake_case", "code", op(&S::toSnakeCase));
        add("case", "toKebabCase", "document_tools.to_kebab_case", "kebab-case", "code", op(&S::toKebabCase));
        add("case", "toConstantCase", "document_tools.to_constant_case", "CONSTANT_CASE", "code",
            op(&S::toConstantCase));
        add("chinese", "toTraditional", "document_tools.to_traditional", "Simplified to Traditional", "translate",
            op(&S::toTraditional));
        add("chinese", "toSimplified", "document_tools.to_simplified", "Traditional to Simplified", "translate",
            op(&S::toSimplified));
        add("pinyin", "toPinyinWithTone", "document_tools.to_pinyin_tone", "Pinyin (with tone)", "abc",
            op(&S::toPinyinWithTone));
        add("pinyin", "toPinyin", "document_tools.to_pinyin", "Pinyin (no tone)", "abc", op(&S::toPinyin));
        add("pinyin", "toPinyinInitials", "document_tools.to_pinyin_initials", "Pinyin Initials", "short_text",
            [](const QString &text) { return PinyinConverter::instance().initials(text); });
        add("pinyin", "toPinyinWithToneNumber", "document_tools.to_pinyin_number", "Pinyin (number tone)", "pin",
            op(&S::toPinyinWithToneNumber));
        add("pinyin", "addPinyinBracket", "document_tools.pinyin_bracket", "Pinyin (brackets)", "label_outline",
            [](const QString &text) {
                return TextTransformService::instance().addPinyinAnnotation(text, QStringLiteral("bracket"));
            });
        add("pinyin", "addPinyinInline", "document_tools.pinyin_square_bracket", "Pinyin (square brackets)", "label",
            [](const QString &text) {
                return TextTransformService::instance().addPinyinAnnotation(text, QStringLiteral("inline"));
            });
        add("width", "toHalfWidth", "document_tools.to_halfwidth", "Fullwidth to Halfwidth", "compress",
            op(&S::toHalfWidth));
        add("width", "toFullWidth", "document_tools.to_fullwidth", "Halfwidth to Fullwidth", "expand",
            op(&S::toFullWidth));
        add("clean", "trimSpaces", "document_tools.trim_spaces", "Trim Spaces", "space_bar", op(&S::trimSpaces));
        add("clean", "trimEmptyLines", "document_tools.trim_empty_lines", "Trim Empty Lines", "format_line_spacing",
            op(&S::trimEmptyLines));
        add("clean", "collapseWhitespace", "document_tools.collapse_whitespace", "Collapse Whitespace", "compress",
            op(&S::collapseWhitespace));
        add("clean", "removeAllWhitespace", "document_tools.remove_whitespace", "Remove Whitespace", "clear_all",
            op(&S::removeAllWhitespace));
        add("clean", "stripHtmlTags", "document_tools.strip_html", "Strip HTML Tags", "code_off",
            op(&S::stripHtmlTags));
        add("clean", "removeSpecialChars", "document_tools.remove_special_chars", "Remove Special Chars",
            "remove_circle_outline", op(&S::removeSpecialChars));
        add("clean", "removeNumbers", "document_tools.remove_numbers", "Remove Numbers", "numbers",
            op(&S::removeNumbers));
        add("extract", "keepOnlyNumbers", "document_tools.keep_numbers", "Keep Only Numbers", "filter_1",
            op(&S::keepOnlyNumbers));
        add("extract", "keepOnlyLetters", "document_tools.keep_letters", "Keep Only Letters", "abc",
            op(&S::keepOnlyLetters));
        add("extract", "keepOnlyChinese", "document_tools.keep_chinese", "Keep Only Chinese", "language",
            op(&S::keepOnlyChinese));
        add("lines", "sortLinesAsc", "document_tools.sort_lines_asc", "Sort Lines (Asc)", "sort", op(&S::sortLinesAsc));
        add("lines", "sortLinesDesc", "document_tools.sort_lines_desc", "Sort Lines (Desc)", "sort",
            op(&S::sortLinesDesc));
        add("lines", "removeDuplicateLines", "document_tools.dedup_lines", "Deduplicate Lines", "filter_list",
            op(&S::removeDuplicateLines));
        add("lines", "reverseLines", "document_tools.reverse_lines", "Reverse Lines", "swap_vert",
            op(&S::reverseLines));
        add("lines", "addLineNumbers", "document_tools.add_line_numbers", "Add Line Numbers", "format_list_numbered",
            op(&S::addLineNumbers));
        add("lines", "removeLineNumbers", "document_tools.remove_line_numbers", "Remove Line Numbers",
            "format_list_bulleted", op(&S::removeLineNumbers));
        add("lines", "reverseText", "document_tools.reverse_text", "Reverse Text", "sync", op(&S::reverseText));
        return list;
    }();
    return table;
}

const Entry *entryFor(const QString &key)
{
    for (const Entry &entry : entries()) {
        if (entry.info.key == key)
            return &entry;
    }
    return nullptr;
}

// The transforms that work character by character on UTF-8 bytes.
std::optional<Utf8CharacterTransform::Kind> characterTransformFor(const QString &key)
{
    using T = Utf8CharacterTransform;
    static const QHash<QString, T::Kind> kinds{
        { QStringLiteral("toUpperCase"), T::upperCase },
        { QStringLiteral("toLowerCase"), T::lowerCase },
        { QStringLiteral("trimSpaces"), T::trimSpaces },
        { QStringLiteral("collapseWhitespace"), T::collapseWhitespace },
        { QStringLiteral("removeAllWhitespace"), T::removeAllWhitespace },
        { QStringLiteral("removeNumbers"), T::removeNumbers },
        { QStringLiteral("keepOnlyNumbers"), T::keepOnlyNumbers },
        { QStringLiteral("keepOnlyLetters"), T::keepOnlyLetters },
    };
    const auto it = kinds.constFind(key);
    return it == kinds.cend() ? std::nullopt : std::optional(*it);
}

void writeAll(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size())
        throw FileSystemError(out.errorString(), QString());
}

// The bytes readUtf8 would decode, unchecked, for the operations that need the
// whole file: mapped rather than read where the system allows, so a large
// file costs no copy.
class WholeFile
{
public:
    explicit WholeFile(const QString &path)
        : m_file(path)
    {
        FileReadBudget::check(path, FileReadBudget::textBytes);
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileSystemError(m_file.errorString(), path);
        const qint64 size = m_file.size();
        const uchar *mapped = size > 0 ? m_file.map(0, size) : nullptr;
        if (mapped) {
            m_bytes = QByteArrayView(mapped, qsizetype(size));
        } else {
            m_read = TextFileIo::readUtf8Unchecked(path);
            m_bytes = m_read;
            return;
        }
        if (m_bytes.startsWith("\xEF\xBB\xBF"))
            m_bytes = m_bytes.sliced(3);
    }

    QByteArrayView bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_read;
    QByteArrayView m_bytes;
};

// A block at a time: the file is never held whole, nor is the result.
void streamFile(Utf8CharacterTransform::Kind kind, const QString &path, QIODevice &out)
{
    FileReadBudget::check(path, std::numeric_limits<qint64>::max());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    // The reader drops a byte-order mark at the start of the file.
    if (file.peek(3) == "\xEF\xBB\xBF")
        file.skip(3);
    Utf8CharacterTransform transform(kind);
    constexpr qsizetype blockBytes = 1024 * 1024;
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
        result.truncate(0);
        const qsizetype used = transform.put(QByteArrayView(block.constData(), filled), result);
        if (used < 0)
            throw NotUtf8Error(path);
        writeAll(out, result);
        carried = filled - used;
        std::memmove(block.data(), block.constData() + used, size_t(carried));
    }
    result.truncate(0);
    transform.finish(result);
    writeAll(out, result);
}

} // namespace

QString textTransformTabText(TextTransformTab tab)
{
    static const char *const names[] = { "caseConvert", "chinese", "pinyin", "width", "clean", "extract", "lines" };
    return QStringLiteral("TextTransformTab.") + QString::fromLatin1(names[int(tab)]);
}

const QList<TextTransformCategory> &TextTransformCatalog::categories()
{
    static const QList<TextTransformCategory> list {
        { TextTransformTab::caseConvert, QStringLiteral("case"), QStringLiteral("document_tools.case_convert_tab"),
            QStringLiteral("Case") },
        { TextTransformTab::chinese, QStringLiteral("chinese"), QStringLiteral("document_tools.chinese_convert_tab"),
            QStringLiteral("Chinese") },
        { TextTransformTab::pinyin, QStringLiteral("pinyin"), QStringLiteral("document_tools.pinyin_tab"),
            QStringLiteral("Pinyin") },
        { TextTransformTab::width, QStringLiteral("width"), QStringLiteral("document_tools.width_tab"),
            QStringLiteral("Full/Half") },
        { TextTransformTab::clean, QStringLiteral("clean"), QStringLiteral("document_tools.text_clean_tab"),
            QStringLiteral("Cleanup") },
        { TextTransformTab::extract, QStringLiteral("extract"), QStringLiteral("document_tools.extract_tab"),
            QStringLiteral("Extract") },
        { TextTransformTab::lines, QStringLiteral("lines"), QStringLiteral("document_tools.line_processing_tab"),
            QStringLiteral("Lines") },
    };
    return list;
}

const QList<TextTransformInfo> &TextTransformCatalog::transforms()
{
    static const QList<TextTransformInfo> list = [] {
        QList<TextTransformInfo> infos;
        for (const Entry &entry : entries())
            infos << entry.info;
        return infos;
    }();
    return list;
}

const TextTransformInfo *TextTransformCatalog::find(const QString &key)
{
    const Entry *entry = entryFor(key);
    return entry ? &entry->info : nullptr;
}

QString TextTransformCatalog::categoryOf(TextTransformTab tab)
{
    return categories().at(int(tab)).id;
}

QString TextTransformCatalog::defaultTransform(TextTransformTab tab)
{
    const QList<TextTransformInfo> list = transformsOf(categoryOf(tab));
    return list.isEmpty() ? QString() : list.first().key;
}

QList<TextTransformInfo> TextTransformCatalog::transformsOf(const QString &category)
{
    QList<TextTransformInfo> list;
    for (const TextTransformInfo &info : transforms()) {
        if (info.category == category)
            list << info;
    }
    return list;
}

std::optional<TextTransformTab> TextTransformCatalog::tabForTool(const QString &toolId)
{
    static const QHash<QString, TextTransformTab> tabs {
        { QStringLiteral("text_transform"), TextTransformTab::caseConvert },
        { QStringLiteral("case_convert"), TextTransformTab::caseConvert },
        { QStringLiteral("pinyin_convert"), TextTransformTab::pinyin },
        { QStringLiteral("chinese_convert"), TextTransformTab::chinese },
        { QStringLiteral("text_clean"), TextTransformTab::clean },
        { QStringLiteral("line_sort"), TextTransformTab::lines },
        { QStringLiteral("width_convert"), TextTransformTab::width },
    };
    const auto it = tabs.constFind(toolId);
    return it == tabs.cend() ? std::nullopt : std::optional<TextTransformTab>(*it);
}

QString TextTransformCatalog::run(const QString &key, const QString &text)
{
    const Entry *entry = entryFor(key);
    return entry ? entry->operation(text) : text;
}

void TextTransformCatalog::runOnFile(const QString &key, const QString &path, QIODevice &out)
{
    if (const std::optional<Utf8CharacterTransform::Kind> kind = characterTransformFor(key)) {
        streamFile(*kind, path, out);
        return;
    }
    // Line operations on the whole file's bytes.
    using S = TextTransformService;
    using LineOperation = std::optional<QByteArray> (S::*)(QByteArrayView) const;
    static const QHash<QString, LineOperation> lineOperations{
        { QStringLiteral("sortLinesAsc"), &S::sortLinesAscUtf8 },
        { QStringLiteral("sortLinesDesc"), &S::sortLinesDescUtf8 },
        { QStringLiteral("reverseLines"), &S::reverseLinesUtf8 },
        { QStringLiteral("addLineNumbers"), &S::addLineNumbersUtf8 },
    };
    if (const auto it = lineOperations.constFind(key); it != lineOperations.cend()) {
        const WholeFile file(path);
        const std::optional<QByteArray> result = (S::instance().*(*it))(file.bytes());
        if (!result)
            throw NotUtf8Error(path);
        writeAll(out, *result);
        return;
    }
    writeAll(out, run(key, TextFileIo::readUtf8(path)).toUtf8());
}

QString TextTransformCatalog::label(ProviderContainer *container, const TextTransformInfo &info)
{
    return i18n::tr(container, info.labelKey, info.label);
}

QString TextTransformCatalog::labelForKey(ProviderContainer *container, const QString &key)
{
    const TextTransformInfo *info = find(key);
    return info ? label(container, *info) : QString();
}
