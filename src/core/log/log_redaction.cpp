#include "core/log/log_redaction.h"

#include "base/errors.h"
#include "core/log/log.h"

#include <QtCore/QRegularExpression>

#include <array>
#include <cstdio>
#include <mutex>

namespace {

constexpr qsizetype maxLength = 2048;
const QString truncationMarker = QStringLiteral(u"\u2026<truncated>");

// Patterns keep the semantics of ECMAScript without Unicode mode: PCRE2 without
// UCP already gives ASCII \b, \w and \d; white space is spelled out because the
// ECMAScript class is wider than PCRE2's \s. \v is avoided: PCRE2 reads it as a class.
#define JS_SPACE R"(\t\n\x0B\f\r \x{00A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})"

// A rule's pattern is compiled on its first match; `needles` are words one
// of which any text the pattern matches contains, so a line without them
// leaves the pattern (and PCRE2 with its JIT) untouched.
struct Rule
{
    QRegularExpression pattern;
    QString replacement;
    const char *needles; // separated by '|'
    Qt::CaseSensitivity needleCase = Qt::CaseInsensitive;
};

bool mayMatch(const Rule &rule, const QString &text)
{
    // Qt's case folding takes U+017F and U+212A for "s" and "k", as PCRE2's
    // caseless matching does.
    for (const QLatin1StringView needle : QLatin1StringView(rule.needles).tokenize(u'|')) {
        if (text.contains(needle, rule.needleCase))
            return true;
    }
    return false;
}

// Credentials come first, the user paths after them (pathRules).
const std::array<Rule, 5> &credentialRules()
{
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    static const std::array<Rule, 5> table{{
        // A begin marker without its end marker hides everything after it.
        {QRegularExpression(
             QStringLiteral(
                 R"re(-----BEGIN [^\-\r\n]*PRIVATE KEY-----(?:[\s\S]*?-----END [^\-\r\n]*PRIVATE KEY-----|[\s\S]*\z))re"),
             ci),
         QStringLiteral("<private-key-redacted>"), "-----BEGIN "},
        {QRegularExpression(QStringLiteral(R"re(\b(Bearer|Basic)[)re" JS_SPACE R"re(]+[A-Za-z0-9._~+/=-]+)re"), ci),
         QStringLiteral("\\1 <redacted>"), "bearer|basic"},
        {QRegularExpression(
             QStringLiteral(
                 // The name may carry a prefix ("X-Session-Token", "userPassword")
                 // and a suffix ("sessionId", "token_value"), split off by a hyphen,
                 // an underscore or a camel-case capital; "mypassword" and "tokens"
                 // stay ordinary words.
                 R"re(\b((?:[A-Za-z0-9]*[_-])*(?-i:[A-Za-z0-9]*[a-z0-9](?=[A-Z]))?)re"
                 R"re((?:api[_-]?key|access[_-]?token|refresh[_-]?token|private[_-]?key|client[_-]?secret|authorization|password|passwd|secret|x[_-]?api[_-]?key|token|session|cookie))re"
                 R"re((?:(?-i:(?<=[a-z])[A-Z][A-Za-z0-9]*)|[_-][A-Za-z0-9_-]*)?)\b)re"
                 R"re([)re" JS_SPACE R"re(]*[:=][)re" JS_SPACE R"re(]*(?:"[^"]*"|'[^']*'|[^,;)re" JS_SPACE
                 R"re(]+))re"),
             ci),
         QStringLiteral("\\1=<redacted>"),
         "api|access|refresh|private|client|authorization|passw|secret|token|session|cookie"},
        {QRegularExpression(
             QStringLiteral(R"re(\b(?:sk_|rk_|pk_|ghp_|github_pat_|xox[abprs]-|AIza)[A-Za-z0-9_-]{6,}\b)re"), ci),
         QStringLiteral("<credential-redacted>"), "sk_|rk_|pk_|ghp_|github_pat_|xox|aiza"},
        {QRegularExpression(QStringLiteral(R"re(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)re")),
         QStringLiteral("<token-redacted>"), "eyJ", Qt::CaseSensitive},
    }};
    return table;
}

const Rule &windowsPathRule()
{
    static const Rule rule{QRegularExpression(QStringLiteral(R"re(\b[A-Za-z]:\\[^\r\n,;)}\]]+)re")),
                           QStringLiteral("<path-redacted>"), ":\\", Qt::CaseSensitive};
    return rule;
}

bool isSpaceForPaths(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == 0x0B || c == u'\f' || c == u'\r' || c == u' ' || c == 0x00A0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000
           || c == 0xFEFF;
}

bool endsPath(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u',' || c == u';' || c == u')' || c == u'}' || c == u']';
}

// The length of a user path at `at` ("/home/u/x", "file:///Users/a"): one
// of the user folders and something below it, up to a line end or one of
// ",;)}]"; 0 when there is none.
qsizetype unixPathLength(QStringView text, qsizetype at)
{
    static constexpr std::array<QLatin1StringView, 9> roots{
        QLatin1StringView("Users"), QLatin1StringView("home"), QLatin1StringView("private"),
        QLatin1StringView("var"),   QLatin1StringView("tmp"),  QLatin1StringView("Volumes"),
        QLatin1StringView("mnt"),   QLatin1StringView("data"), QLatin1StringView("root")};
    qsizetype i = at;
    if (text.sliced(i).startsWith(QLatin1StringView("file:///")))
        i += 7;
    if (i >= text.size() || text[i] != u'/')
        return 0;
    ++i;
    for (const QLatin1StringView root : roots) {
        const qsizetype below = i + root.size();
        if (!text.sliced(i).startsWith(root) || below + 1 >= text.size() || text[below] != u'/'
            || endsPath(text[below + 1].unicode()))
            continue;
        qsizetype end = below + 1;
        while (end < text.size() && !endsPath(text[end].unicode()))
            ++end;
        return end - at;
    }
    return 0;
}

// User paths at a line start or after white space or one of `(=:"'[{>`
// become "<path-redacted>", the character before them kept. Written out by
// hand: it is the one rule that matches nearly every line that names a file,
// and a pattern would bring PCRE2 and its JIT into every process that logs.
QString redactUnixPaths(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        qsizetype start = -1;
        if (c == u'/' || c == u'f') {
            const char16_t before = i > 0 ? text[i - 1].unicode() : u'\n';
            if (before == u'\r' || before == u'\n' || before == 0x2028 || before == 0x2029)
                start = i;
        } else if (isSpaceForPaths(c) || c == u'(' || c == u'=' || c == u':' || c == u'"' || c == u'\'' || c == u'['
                   || c == u'{' || c == u'>') {
            start = i + 1;
        }
        const qsizetype length = start >= 0 ? unixPathLength(text, start) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        out += QStringView(text).sliced(copied, start - copied);
        out += QLatin1StringView("<path-redacted>");
        i = copied = start + length;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

#undef JS_SPACE

// PCRE2 refuses to match a subject with an unpaired surrogate, which would let
// such a message through unredacted.
QString withPairedSurrogates(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString applyRules(QString text)
{
    for (const Rule &rule : credentialRules()) {
        if (mayMatch(rule, text))
            text.replace(rule.pattern, rule.replacement);
    }
    text = redactUnixPaths(text);
    if (mayMatch(windowsPathRule(), text))
        text.replace(windowsPathRule().pattern, windowsPathRule().replacement);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r';
    });
    return text;
}

bool isCut(const QString &text)
{
    return text.endsWith(truncationMarker) && text.size() - truncationMarker.size() <= maxLength;
}

// Cuts at 2,048 code units, never between the halves of a surrogate pair. A cut
// can leave a fragment that the rules would rewrite on a second pass (say
// "password=<reda"); then the cut moves back before that word, so redacting the
// result again changes nothing.
QString cut(const QString &text)
{
    qsizetype end = maxLength;
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    for (int round = 0; round < 16 && end > 0; ++round) {
        const QString candidate = text.left(end) + truncationMarker;
        if (applyRules(candidate) == candidate)
            return candidate;
        qsizetype space = end - 2;
        while (space >= 0 && !text.at(space).isSpace())
            --space;
        end = space + 1;
    }
    return truncationMarker;
}

bool isAllowedTypeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'<'
           || u == u'>' || u == u'.' || u == u',' || u == u' ';
}

QtMessageHandler previousHandler = nullptr;

void safeDebugPrint(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg) {
        Log::d(QStringLiteral("[debugPrint] ") + sanitizeLogText(message));
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

QString sanitizeLogText(const QString &text)
{
    QString result = applyRules(withPairedSurrogates(text));
    if (result.isNull())
        result = QStringLiteral(""); // total: never a null text
    if (result.size() <= maxLength || isCut(result))
        return result;
    return cut(result);
}

QString redactCredentials(const QString &text)
{
    QString result = withPairedSurrogates(text);
    for (const Rule &rule : credentialRules()) {
        if (mayMatch(rule, result))
            result.replace(rule.pattern, rule.replacement);
    }
    return result;
}

QString safeLogErrorTypeName(const QString &typeName)
{
    if (typeName.isEmpty() || typeName.size() > 160)
        return QStringLiteral("UnknownError");
    for (const QChar c : typeName) {
        if (!isAllowedTypeChar(c))
            return QStringLiteral("UnknownError");
    }
    return typeName;
}

QString safeLogErrorType(const std::exception &error)
{
    return safeLogErrorTypeName(exceptionTypeName(error));
}

QString safeLogErrorType(const std::exception_ptr &error)
{
    return safeLogErrorTypeName(exceptionTypeName(error));
}

void installSafeDebugPrint()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(safeDebugPrint); });
}
