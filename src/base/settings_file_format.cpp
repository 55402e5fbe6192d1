/*
 * Reads and writes an INI dialect through the two callbacks of a registered QSettings format.
 * Reading cuts the bytes into logical lines, keeps the current section as a key prefix, and turns
 * a value first into a text or list, then into a QVariant by its '@' form. Typed forms left
 * undecoded travel as raw bytes and skip the escaping on the way out. Writing groups the map by
 * the first key part and escapes keys and texts in the forms the reading helpers undo, so a change
 * to one side needs its match on the other.
 */
#include "base/settings_file_format.h"

#include <QtCore/QIODevice>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

#include <algorithm>

namespace {

// Far above any settings file; a larger one is not read at all.
constexpr qint64 kSettingsFileMaxBytes = 64 * 1024 * 1024;

bool isSettingsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// One logical line from `pos`: a quoted newline or an escaped one continues
// it, and a ';' outside quotes ends it (a line that starts with ';' is a
// comment). The line goes to `line`, the first unquoted '=' to `equals`.
bool nextSettingsLine(QByteArrayView data, qsizetype &pos, QByteArrayView &line, qsizetype &equals)
{
    // Blank lines vanish here. `equals` counts from this start, not from the beginning of the
    // data: in "a=b" it is 1 wherever the line stands.
    qsizetype start = pos;
    while (start < data.size() && isSettingsSpace(data[start]))
        ++start;
    qsizetype i = start;
    bool quoted = false;
    equals = -1;
    while (i < data.size()) {
        const char ch = data[i];
        if (ch == '=') {
            if (!quoted && equals == -1)
                equals = i - start;
        } else if (ch == '\n' || ch == '\r') {
            if (!quoted)
                break;
        } else if (ch == '\\') {
            // The escaped character, with the second half of a CR LF pair.
            if (i + 1 < data.size()) {
                // Steps onto the escaped character, and the ++i at the loop's end steps past it.
                // So an escaped quote does not toggle `quoted`, and an escaped ';' does not end
                // the line.
                const char next = data[++i];
                if (i + 1 < data.size() && (next == '\n' || next == '\r')
                    && (data[i + 1] == '\n' || data[i + 1] == '\r') && data[i + 1] != next)
                    ++i;
            }
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ';' && !quoted) {
            if (i == start) {
                while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < data.size() && isSettingsSpace(data[i]))
                    ++i;
                // The line begins anew after the comment. As i equals start again, a second
                // comment line is skipped the same way.
                start = i;
                equals = -1;
                continue;
            }
            // pos stays on the ';', so the next call starts there and skips the rest as a comment:
            // "a=1 ;x" gives the line "a=1 " and then nothing of ";x".
            break;
        }
        ++i;
    }
    pos = i;
    line = data.sliced(start, i - start);
    // Blanks and comments are passed over, so the line is empty only at the end of the data, and
    // false ends the reader's loop.
    return !line.isEmpty();
}

// A key or section name: '\' stands for '/', %XX and %UXXXX for characters.
QString unescapedSettingsKey(QByteArrayView raw)
{
    const QString text = QString::fromUtf8(raw);
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text[i];
        if (ch == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        // "%20" reads two digits from i + 1 and gives a space; "%U20AC" reads four from i + 2 and
        // gives one UTF-16 unit. When the digits run past the end or do not parse, ok stays false
        // and the '%' is kept as text.
        if (ch == u'%' && i + 1 < text.size()) {
            const bool wide = text[i + 1] == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size() ? text.sliced(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                key += QChar(code);
                i = first + digits;
                continue;
            }
        }
        key += ch;
        ++i;
    }
    return key;
}

// Gives 0 to 15, or -1 for any other character. The reader uses it to find where a hex escape
// ends, the writer to see which characters would prolong one.
int settingsHexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Cuts trailing blanks, but never below limit, the length up to the last escape. In an unquoted
// value of 'a', an escaped tab and two spaces, limit is 2, so the spaces go and the tab stays.
void chopSettingsSpaces(QString &text, qsizetype limit)
{
    qsizetype end = text.size();
    while (end > limit && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    text.truncate(end);
}

// A value's text: quotes, backslash escapes, and unquoted commas between the
// items of a list. Answers whether it was a list.
bool unescapedSettingsValue(QByteArrayView raw, QString &text, QStringList &items)
{
    bool list = false;
    bool quoted = false;
    // Stays set after the closing quote, unlike `quoted`: an item that had quotes keeps its
    // trailing blanks.
    bool itemQuoted = false;
    qsizetype i = 0;
    // One decoder for the whole value: a U+FEFF after an escape is text, not
    // a byte order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const auto skipSpaces = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < raw.size()) {
        const char ch = raw[i];
        if (ch == '\\') {
            // A backslash as the last byte has nothing to escape and is dropped.
            if (++i >= raw.size())
                break;
            const char code = raw[i++];
            static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                   {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                   {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool known = false;
            for (const auto &escape : kEscapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    known = true;
                    break;
                }
            }
            if (!known && code == 'x' && i < raw.size() && settingsHexDigit(raw[i]) >= 0) {
                // Takes as many hex digits as follow and keeps the low 16 bits: "\x41" goes from 4
                // to 4 * 16 + 1 = 65, an 'A', while "\x12345" ends as 0x2345.
                ushort value = 0;
                while (i < raw.size() && settingsHexDigit(raw[i]) >= 0)
                    value = ushort((value << 4) + settingsHexDigit(raw[i++]));
                text += QChar(value);
            } else if (!known && code >= '0' && code <= '7') {
                // Octal works alike, with the first digit already in code: "\101" goes 1, 8, 65,
                // again an 'A'.
                ushort value = ushort(code - '0');
                while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7')
                    value = ushort((value << 3) + (raw[i++] - '0'));
                text += QChar(value);
            } else if (!known && (code == '\n' || code == '\r')) {
                // An escaped line break joins two lines and adds no text; a CR LF pair counts as
                // one break.
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != code)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            itemQuoted = true;
            // Quotes only switch the state and are not text. Blanks after a closing quote are
            // skipped, so "a" "b" in quotes reads as ab.
            quoted = !quoted;
            if (!quoted)
                skipSpaces();
        } else if (ch == ',' && !quoted) {
            if (!itemQuoted)
                chopSettingsSpaces(text, chopLimit);
            // The first unquoted comma makes the value a list. Text holds the item being read, so
            // "1, 2" appends "1" here and "2" after the loop; a comma at the end gives a last,
            // empty item.
            list = true;
            items.append(text);
            text.clear();
            itemQuoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // The first byte is taken untested, so the loop moves on in each pass. The run stops
            // before a backslash, a quote or an unquoted comma.
            qsizetype end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && (raw[end] != ',' || quoted))
                ++end;
            text += QString(utf8.decode(raw.sliced(i, end - i)));
            i = end;
        }
    }
    if (!itemQuoted)
        chopSettingsSpaces(text, chopLimit);
    if (list)
        items.append(text);
    return list;
}

// The typed forms Qt writes that this reader leaves undecoded.
bool isUnreadTypedValue(const QString &text)
{
    // This sees the text before "@@" is undone, so an escaped "@@Rect(1)" is not taken for a typed
    // value.
    if (!text.startsWith(u'@') || !text.endsWith(u')'))
        return false;
    for (const char *typed : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
        if (text.startsWith(QLatin1String(typed)))
            return true;
    }
    return false;
}

// The value's bytes as the file holds them, without the blanks around them.
QByteArray rawSettingsValue(QByteArrayView raw)
{
    qsizetype start = 0;
    qsizetype end = raw.size();
    while (start < end && (raw[start] == ' ' || raw[start] == '\t'))
        ++start;
    while (end > start && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
        --end;
    // Copies the bytes, since the view points into the reader's buffer, which is gone once the map
    // is in use.
    return raw.sliced(start, end - start).toByteArray();
}

// "@@…" is a text that starts with '@'; of the other '@' forms only the
// ones the stores write are read.
QVariant settingsValueOf(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    // Tested before the other forms, so "@@Invalid()" gives the text "@Invalid()" and not an
    // invalid value.
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    if (text == QLatin1String("@Invalid()"))
        return {};
    if (text.endsWith(u')')) {
        // The prefix has 11 characters and chopped(1) takes the ')', so "@ByteArray(ab)" gives the
        // bytes "ab". Latin-1 maps one character to one byte, the reverse of settingsTextOf().
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.sliced(8).chopped(1);
    }
    return text;
}

// Reverse of unescapedSettingsKey(): "a b/c" becomes "a%20b\c". The output is plain ASCII, and
// '=', ';', ']' and quotes are escaped, so a key cannot end its own line part or section header
// early.
void appendSettingsKey(const QString &key, QByteArray &out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const QChar qch : key) {
        const ushort ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHex[ch / 16];
            out += kHex[ch % 16];
        } else {
            out += "%U";
            out += kHex[(ch >> 12) & 0xF];
            out += kHex[(ch >> 8) & 0xF];
            out += kHex[(ch >> 4) & 0xF];
            out += kHex[ch & 0xF];
        }
    }
}

void appendSettingsText(const QString &text, QByteArray &out)
{
    // out may already hold the key and earlier list items; quotes must go around the part from
    // here on only.
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar qch = text[i];
        const ushort ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A hex escape reads every hex digit after it.
        if (escapeNextHexDigit && ch < 0x80 && settingsHexDigit(char(ch)) >= 0) {
            // U+0001 followed by 'b' is written "\x1\x62", because "\x1b" would read as the single
            // character 0x1B. The flag stays set, as this is a hex escape too.
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextHexDigit = false;
        switch (ch) {
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextHexDigit = true;
            } else if (qch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // Both halves are encoded together, since neither has a UTF-8 form alone; the ++i
                // then passes over the second one.
                out += QStringView(text).sliced(i, 2).toUtf8();
                ++i;
            } else if (qch.isSurrogate()) {
                // UTF-8 has no form for half a pair.
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextHexDigit = true;
            } else {
                out += QString(qch).toUtf8();
            }
        }
    }
    // The reader drops unquoted blanks at either end, so " a" must be quoted. Tabs need no test
    // here, as they were written as escapes.
    if (needsQuotes || (start < out.size() && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A single value as the stores write it.
QString settingsTextOf(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("@Invalid()");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + u')';
    const QString text = value.toString();
    if (text.contains(QChar(0)))
        return QStringLiteral("@String(") + text + u')';
    // "@home" goes out as "@@home", so that the reader does not look for a typed form in it.
    return text.startsWith(u'@') ? u'@' + text : text;
}

} // namespace

bool readSettingsFile(QIODevice &device, QSettings::SettingsMap &map)
{
    // QSettings gives the opened file: its size is known, and what is read
    // never goes past it.
    const qint64 size = device.size();
    // Checked before the read, so an oversized file costs no memory and leaves the map untouched.
    if (size > kSettingsFileMaxBytes)
        return false;
    const QByteArray bytes = device.read(size);
    QByteArrayView data(bytes);
    // A byte order mark left in place would hide the '[' of a first section line or become part of
    // the first key.
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    QString section;
    qsizetype pos = 0;
    QByteArrayView line;
    qsizetype equals = -1;
    while (nextSettingsLine(data, pos, line, equals)) {
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            // Without a ']' the name runs to the line's end. close is at least 1, as the line
            // starts with '[', so the length below cannot be negative.
            if (close < 0)
                close = line.size();
            const QByteArrayView name = line.sliced(1, close - 1).trimmed();
            // Keys under [General] get no prefix; [%General] stands for a real section of that
            // name. The writer makes the same distinction.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                section = unescapedSettingsKey(name) + u'/';
            continue;
        }
        if (equals < 0)
            continue;
        // As QSettings spells keys: no empty, leading or trailing parts.
        const QString key =
            (section + unescapedSettingsKey(line.first(equals).trimmed())).split(u'/', Qt::SkipEmptyParts).join(u'/');
        if (key.isEmpty())
            continue;
        QString text;
        QStringList items;
        const QByteArrayView raw = line.sliced(equals + 1);
        const bool list = unescapedSettingsValue(raw, text, items);
        // One undecoded item is enough to keep the whole list as raw bytes, as a list in the map
        // holds only texts.
        if (list ? std::any_of(items.cbegin(), items.cend(), isUnreadTypedValue) : isUnreadTypedValue(text)) {
            map.insert(key, QVariant::fromValue(SettingsUnreadValue{rawSettingsValue(raw)}));
            continue;
        }
        if (list) {
            // Items are texts: "@@…" and "@String(…)" as for a single value.
            for (QString &item : items) {
                const QVariant value = settingsValueOf(item);
                // Items that would become a byte array or an invalid value keep their text as it
                // stands.
                if (value.typeId() == QMetaType::QString)
                    item = value.toString();
            }
            map.insert(key, items);
        } else {
            // Inserting replaces an earlier entry, so the last of several lines with the same key
            // wins.
            map.insert(key, settingsValueOf(text));
        }
    }
    return true;
}

bool writeSettingsFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    // One section per first part of the key, the keys without one first.
    QMap<QString, QList<QPair<QString, QVariant>>> sections;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Only the first slash splits: "a/b/c" goes to section "a" as "b/c", which
        // appendSettingsKey() writes as "b\c".
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].append({it.key(), it.value()});
        else
            sections[it.key().first(slash)].append({it.key().sliced(slash + 1), it.value()});
    }
    QByteArray out;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (!out.isEmpty())
            out += '\n';
        QByteArray name;
        appendSettingsKey(it.key(), name);
        if (name.isEmpty())
            out += "[General]\n";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]\n";
        else
            out += '[' + name + "]\n";
        for (const auto &[key, value] : it.value()) {
            appendSettingsKey(key, out);
            out += '=';
            // Comes before the other types, because these bytes are already in file syntax and a
            // second escaping would change them.
            if (value.metaType() == QMetaType::fromType<SettingsUnreadValue>()) {
                out += value.value<SettingsUnreadValue>().raw;
            } else if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
                const QStringList items = value.toStringList();
                // An empty list would leave nothing after the '=', which reads as an empty text;
                // this form reads back as an invalid value.
                if (items.isEmpty())
                    out += "@Invalid()";
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (i > 0)
                        out += ", ";
                    // A list of one gets no comma, so it reads back as a plain text, which
                    // toStringList() turns into a one-item list again.
                    appendSettingsText(settingsTextOf(items[i]), out);
                }
            } else {
                appendSettingsText(settingsTextOf(value), out);
            }
            out += '\n';
        }
    }
    // The file is built in memory and written in one call; a short write counts as failure.
    return device.write(out) == out.size();
}

QSettings::Format settingsFileFormat()
{
    // The static registers the format once and later calls share it; each registration would take
    // another of Qt's limited custom formats. Keys are case sensitive.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readSettingsFile, writeSettingsFile, Qt::CaseSensitive);
    return format;
}
