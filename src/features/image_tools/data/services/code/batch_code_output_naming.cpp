/*
 * Turns a list of code contents into file names, one for each content and in the same order. Each
 * content is cleaned into a stem, cut to the length limit and trimmed; a stem that came up before
 * gets a number, and the extension is added last.
 */
#include "features/image_tools/data/services/code/batch_code_output_naming.h"

#include "core/utils/text_cut.h"

#include <QtCore/QHash>

namespace {

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    // Control characters (DEL and C1 included) make names that file systems and shells mangle;
    // bidirectional marks and overrides would let a line disguise its name.
    const char16_t u = c.unicode();
    const bool bidi = u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    return reserved.contains(c) || c.category() == QChar::Other_Control || bidi;
}

} // namespace

QString BatchCodeOutputNaming::sanitizeStem(const QString &content, const QString &fallbackStem)
{
    QString stem;
    stem.reserve(content.size());
    bool inSpace = false;
    for (QChar c : content) {
        if (c.isSpace()) {
            if (!inSpace)
                stem += QLatin1Char('_');
            inSpace = true;
            continue;
        }
        inSpace = false;
        stem += isReserved(c) ? QLatin1Char('_') : c;
    }
    // A second pass is needed because underscores from spaces, reserved characters and the content
    // itself can meet: "a / b" first becomes "a___b", then "a_b".
    QString collapsed;
    collapsed.reserve(stem.size());
    for (QChar c : stem)
        if (c != QLatin1Char('_') || !collapsed.endsWith(QLatin1Char('_')))
            collapsed += c;
    // Cutting comes before trimming, so a dot or underscore left at the cut is removed too.
    collapsed = leftAtCharacterBoundary(collapsed, maxStemLength);
    qsizetype begin = 0, end = collapsed.size();
    const auto trimmable = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('_'); };
    while (begin < end && trimmable(collapsed.at(begin)))
        ++begin;
    while (end > begin && trimmable(collapsed.at(end - 1)))
        --end;
    const QString result = collapsed.mid(begin, end - begin);
    // A content such as "..." is trimmed to nothing and takes the fallback, which is used as
    // given, without cleaning.
    return result.isEmpty() ? fallbackStem : result;
}

QString BatchCodeOutputNaming::appendDuplicateSuffix(const QString &stem, int n)
{
    const QString suffix = QLatin1Char('_') + QString::number(n);
    // "_2" leaves room for 48 units of the stem.
    const int room = maxStemLength - int(suffix.size());
    return (room > 0 && stem.size() > room ? leftAtCharacterBoundary(stem, room) : stem) + suffix;
}

QStringList BatchCodeOutputNaming::uniqueFileNames(const QStringList &contents, const QString &extension,
                                                   const QString &fallbackStem)
{
    const QString ext = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    QHash<QString, int> seen;
    QStringList names;
    names.reserve(contents.size());
    for (const QString &content : contents) {
        const QString stem = sanitizeStem(content, fallbackStem);
        // Counted in lower case, as some file systems ignore case: "A" then "a" give "A" and
        // "a_2".
        const int n = seen[stem.toLower()]++;
        names.append((n == 0 ? stem : appendDuplicateSuffix(stem, n + 1)) + QLatin1Char('.') + ext);
    }
    return names;
}
