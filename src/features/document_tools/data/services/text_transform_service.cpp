/*
 * Turns a whole QString into a new one for each text operation and leaves the input as it was.
 * TextBuilder collects the output of the cleanup, extraction and line operations and of the case
 * mapping, where the length may change; the width and Chinese conversions map unit for unit and
 * fill a string of the input's size. Line operations cut the text into views with lineViews, drop
 * or reorder the views, and copy characters only in joinViews, so the text has to stay alive until
 * then. The character tables are built from one literal on first use and only read afterwards, and
 * each CaseMapper lives for one call, so calls leave no state behind in the shared instance.
 */
#include "features/document_tools/data/services/text_transform_service.h"

#include "features/document_tools/data/services/pinyin_converter.h"
#include "features/document_tools/data/services/text_rules.h"

#include <QtCore/QList>
#include <QtCore/QSet>

#include <algorithm>
#include <vector>

using TextRules::isAsciiDigit;
using TextRules::isAsciiLetter;
using TextRules::isCjkBasic;
using TextRules::isWhitespace;

namespace {

// Simplified character, then its traditional form; one form fixed per
// character, so the table maps both ways.
constexpr char16_t simplifiedToTraditionalText[] =
    u"爱愛 碍礙 暗暗 罢罷 办辦 帮幫 报報 币幣 毕畢 边邊 变變 标標 表錶 别別 宾賓 补補 才纔 参參 仓倉 层層 产產 长長 厂廠 场場 "
    u"车車 称稱 陈陳 齿齒 虫蟲 丑醜 出齣 础礎 处處 传傳 创創 词詞 辞辭 从從 聪聰 窜竄 达達 带帶 单單 当當 党黨 导導 灯燈 邓鄧 "
    u"敌敵 递遞 点點 电電 淀澱 调調 叠疊 东東 动動 独獨 断斷 对對 队隊 吨噸 夺奪 儿兒 尔爾 发發 范範 飞飛 费費 坟墳 奋奮 风風 "
    u"丰豐 凤鳳 肤膚 负負 复復 盖蓋 干幹 赶趕 个個 给給 宫宮 关關 观觀 广廣 龟龜 贵貴 国國 过過 还還 汉漢 号號 合閤 红紅 后後 "
    u"护護 华華 画畫 划劃 怀懷 坏壞 欢歡 环環 换換 挥揮 辉輝 回迴 会會 汇匯 获獲 机機 鸡雞 积積 极極 际際 继繼 纪紀 家傢 价價 "
    u"坚堅 间間 简簡 见見 舰艦 将將 奖獎 讲講 酱醬 胶膠 阶階 杰傑 节節 洁潔 尽盡 进進 惊驚 竞競 旧舊 剧劇 据據 惧懼 卷捲 决決 "
    u"觉覺 军軍 开開 垦墾 恳懇 矿礦 况況 亏虧 来來 兰蘭 拦攔 栏欄 览覽 劳勞 乐樂 类類 离離 历歷 丽麗 俩倆 连連 联聯 练練 凉涼 "
    u"两兩 辆輛 疗療 猎獵 临臨 灵靈 刘劉 龙龍 娄婁 录錄 陆陸 虏虜 卢盧 炉爐 乱亂 轮輪 论論 罗羅 马馬 买買 卖賣 满滿 贸貿 么麼 "
    u"没沒 门門 们們 梦夢 弥彌 灭滅 庙廟 面麵 亩畝 难難 脑腦 闹鬧 拟擬 酿釀 鸟鳥 聂聶 宁寧 农農 诺諾 欧歐 盘盤 庞龐 喷噴 凭憑 "
    u"苹蘋 朴樸 齐齊 启啟 气氣 迁遷 签籤 钱錢 枪槍 墙牆 强強 桥橋 窍竅 亲親 轻輕 请請 庆慶 穷窮 区區 权權 劝勸 却卻 确確 热熱 "
    u"认認 荣榮 软軟 赛賽 伞傘 丧喪 扫掃 涩澀 杀殺 晒曬 伤傷 烧燒 设設 摄攝 审審 沈瀋 声聲 圣聖 师師 时時 实實 识識 适適 势勢 "
    u"书書 属屬 术術 树樹 双雙 谁誰 顺順 说說 松鬆 苏蘇 虽雖 随隨 岁歲 孙孫 损損 态態 谈談 叹嘆 汤湯 逃逃 讨討 题題 体體 条條 "
    u"听聽 铁鐵 厅廳 头頭 图圖 团團 推推 托託 万萬 网網 为為 围圍 卫衛 伪偽 问問 无無 务務 误誤 牺犧 习習 系係 细細 吓嚇 贤賢 "
    u"咸鹹 显顯 险險 县縣 现現 宪憲 献獻 乡鄉 响響 项項 萧蕭 嚣囂 协協 写寫 泻瀉 谢謝 兴興 须須 选選 学學 寻尋 压壓 亚亞 严嚴 "
    u"颜顏 盐鹽 阳陽 养養 样樣 药藥 爷爺 业業 页頁 叶葉 医醫 仪儀 艺藝 忆憶 义義 议議 阴陰 银銀 饮飲 隐隱 应應 营營 拥擁 涌湧 "
    u"佣傭 优優 忧憂 邮郵 犹猶 由由 鱼魚 与與 语語 育育 郁鬱 欲慾 誉譽 渊淵 园園 圆圓 员員 远遠 愿願 约約 跃躍 阅閱 云雲 运運 "
    u"杂雜 灾災 赞贊 脏髒 凿鑿 则則 责責 择擇 贼賊 赠贈 斋齋 占佔 战戰 张張 涨漲 帐帳 赵趙 阵陣 针針 镇鎮 争爭 整整 证證 郑鄭 "
    u"织織 执執 职職 制製 质質 种種 众眾 重重 周週 猪豬 筑築 庄莊 装裝 壮壯 状狀 准準 浊濁 资資 综綜 总總 纵縱 组組 钻鑽 ";

// Output written through a pointer; grows like a vector.
class TextBuilder
{
public:
    // The capacity is only a first guess, since put() grows the buffer when needed. At least 16
    // units are taken even for an empty text, so doubling in reserveMore() always starts from a
    // size above zero.
    explicit TextBuilder(qsizetype capacity)
        : m_text(std::max<qsizetype>(capacity, 16), Qt::Uninitialized)
    {
        m_begin = reinterpret_cast<char16_t *>(m_text.data());
        m_out = m_begin;
        m_end = m_begin + m_text.size();
    }

    void put(char16_t unit)
    {
        // Only a completely full buffer takes the slow path, so a unit normally costs one
        // comparison and one store.
        if (m_out == m_end)
            reserveMore(1);
        *m_out++ = unit;
    }

    void put(QStringView units)
    {
        // The units must not be a view into this builder's own buffer: growing may move it and
        // leave the view dangling before the copy.
        if (m_end - m_out < units.size())
            reserveMore(units.size());
        std::copy(units.utf16(), units.utf16() + units.size(), m_out);
        m_out += units.size();
    }

    // Ends the builder's use: the string is moved out while the three pointers still refer to its
    // old buffer, so nothing may be put afterwards.
    QString take()
    {
        const qsizetype used = m_out - m_begin;
        // The units behind m_out were never written, so they have to be cut off before the string
        // is handed out.
        m_text.truncate(used);
        // A result far smaller than the buffer should not hold it.
        if (used < m_text.capacity() / 2)
            m_text.squeeze();
        return std::move(m_text);
    }

private:
    void reserveMore(qsizetype units)
    {
        // The fill level is kept as a count because resize() may move the buffer; all three
        // pointers are derived again from the new one.
        const qsizetype used = m_out - m_begin;
        // Doubling keeps the number of copies low over many small puts, while the second term
        // covers a single large one. With 16 units of buffer, 10 used and 30 to add, the new size
        // is max(32, 40) = 40.
        m_text.resize(std::max(m_text.size() * 2, used + units));
        m_begin = reinterpret_cast<char16_t *>(m_text.data());
        m_out = m_begin + used;
        m_end = m_begin + m_text.size();
    }

    // The pointers refer to this string's buffer, with m_begin <= m_out <= m_end. What lies before
    // m_out is output, the rest is uninitialized. Resizing the string without resetting the
    // pointers would break this.
    QString m_text;
    char16_t *m_begin = nullptr;
    char16_t *m_out = nullptr;
    char16_t *m_end = nullptr;
};

// QString's own full case mappings, looked up once per distinct unit of a
// text: a mapping can lengthen a unit (ß upper-cases to SS), so each unit
// keeps either its one mapped unit or a string. A surrogate pair is mapped as
// one code point.
class CaseMapper
{
public:
    enum Mode : unsigned char { upper, lower, toggle };

    // Appends the mapped units to out. ASCII is computed directly, a surrogate pair goes through
    // QString each time, and the other units are looked up in the table of the mode, which is
    // filled as new units turn up.
    void put(TextBuilder &out, Mode mode, QStringView units)
    {
        const qsizetype size = units.size();
        const char16_t *data = units.utf16();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = data[i];
            if (unit < 0x80) {
                // A lower-case letter is the only ASCII unit that upper-casing changes.
                const bool toUpper = mode == upper || (mode == toggle && unit >= u'a' && unit <= u'z');
                out.put(toUpper ? asciiUpper(unit) : asciiLower(unit));
                continue;
            }
            if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
                // Toggling copies a pair as it is, so a cased letter outside the Basic
                // Multilingual Plane keeps its case here, while the other two modes do map it.
                if (mode == toggle) {
                    out.put(units.mid(i, 2));
                } else {
                    const QString pair = units.mid(i, 2).toString();
                    out.put(mode == upper ? pair.toUpper() : pair.toLower());
                }
                // The low half has been handled with the high one; without this step it would be
                // mapped again as a lone surrogate.
                ++i;
                continue;
            }
            Table &table = m_tables[mode];
            // The tables are allocated when a mode meets its first unit that is neither ASCII nor
            // part of a pair, so plain ASCII text never pays for them. With 0x10000 entries they
            // cover each char16_t value, and indexing by unit needs no bounds check.
            if (table.single.empty()) {
                table.single.assign(0x10000, 0);
                table.state.assign(0x10000, unknown);
            }
            if (table.state[unit] == unknown)
                learn(table, mode, unit);
            if (table.state[unit] == single)
                out.put(table.single[unit]);
            else
                out.put(table.longer.value(unit));
        }
    }

private:
    // unknown marks a unit not looked up yet; the other two say which container of the table holds
    // its mapping.
    enum State : unsigned char { unknown, single, longer };
    struct Table
    {
        // Indexed by code unit. An entry means something only where state says single for the same
        // unit, as 0 is also the initial filling.
        std::vector<char16_t> single;
        std::vector<unsigned char> state;
        // Mappings that are not exactly one unit long, which are too few to deserve a slot per
        // code unit.
        QHash<char16_t, QString> longer;
    };

    static char16_t asciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit; }
    static char16_t asciiLower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

    // Asks QString for the mapping of one unit and stores it, so that put() finds a known state
    // right afterwards. In toggle mode É is unchanged by upper-casing and is therefore stored as
    // é, while ß gives SS, two units, and goes to longer.
    static void learn(Table &table, Mode mode, char16_t unit)
    {
        const QString alone(QChar{unit});
        QString mapped;
        if (mode == toggle) {
            // A unit that upper-casing leaves alone is lower-cased; surrogates stay.
            if (QChar::isSurrogate(unit)) {
                mapped = alone;
            } else {
                mapped = alone.toUpper();
                if (mapped == alone)
                    mapped = alone.toLower();
            }
        } else {
            mapped = mode == upper ? alone.toUpper() : alone.toLower();
        }
        if (mapped.size() == 1) {
            table.single[unit] = mapped.at(0).unicode();
            table.state[unit] = single;
        } else {
            table.longer.insert(unit, mapped);
            table.state[unit] = longer;
        }
    }

    // Indexed by Mode, so its size has to match the number of modes.
    Table m_tables[3];
};

// Its first code unit upper-cased, the rest lower-cased.
void putFirstUpperRestLower(TextBuilder &out, CaseMapper &cases, QStringView word)
{
    if (word.isEmpty())
        return;
    // Both modes learn into the caller's CaseMapper, so a mapping looked up for one word serves
    // the later words of the same text.
    cases.put(out, CaseMapper::upper, word.first(1));
    cases.put(out, CaseMapper::lower, word.mid(1));
}

// The QString form for the naming styles, whose words are already separate strings: "hTTP" gives
// "Http". The first unit may grow when upper-cased, so the result can be longer than the word.
QString firstUpperRestLower(const QString &word)
{
    if (word.isEmpty())
        return word;
    return QString(word.at(0)).toUpper() + word.mid(1).toLower();
}

// Length of the character at i: a valid surrogate pair is one character.
qsizetype characterLength(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// Moves the units first..last by delta and swaps one space for the other.
QString shiftWidth(const QString &text, char16_t first, char16_t last, int delta, char16_t spaceFrom, char16_t spaceTo)
{
    // One unit comes out for each unit read, so the result has its final size from the start and
    // every position is written exactly once.
    QString result(text.size(), Qt::Uninitialized);
    const char16_t *in = QStringView(text).utf16();
    auto *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const char16_t unit = in[i];
        // The range is tested first, so a space is swapped only if it lies outside first..last,
        // which holds for both callers.
        out[i] = unit >= first && unit <= last ? char16_t(unit + delta) : unit == spaceFrom ? spaceTo : unit;
    }
    return result;
}

// Copies the units for which keep returns true, in their order. The output cannot outgrow the
// input, so the builder made with the text's size never has to grow.
template <typename Keep>
QString keepUnits(const QString &text, Keep keep)
{
    TextBuilder out(text.size());
    const char16_t *in = QStringView(text).utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        if (keep(in[i]))
            out.put(in[i]);
    }
    return out.take();
}

// The lines of a text, as views into it: split at every line feed.
std::vector<QStringView> lineViews(const QString &text)
{
    // The views own nothing: they are valid only while the text exists and is not changed.
    std::vector<QStringView> views;
    // One more line than there are line feeds, so the vector never reallocates while it is filled.
    views.reserve(size_t(text.count(QLatin1Char('\n')) + 1));
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            break;
        views.push_back(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
    // The piece after the last line feed is always added, even when empty: "a\nb\n" gives "a", "b"
    // and "", and an empty text gives one empty line. Joining the views unchanged therefore
    // restores the text exactly.
    views.push_back(QStringView(text).mid(start));
    return views;
}

// Puts line feeds between the views and none after the last, the counterpart of lineViews. No
// views at all give an empty string. The capacity is a guess and may be exceeded.
template <typename Views>
QString joinViews(const Views &views, qsizetype capacity)
{
    TextBuilder out(capacity);
    bool first = true;
    for (const QStringView view : views) {
        if (!first)
            out.put(u'\n');
        first = false;
        out.put(view);
    }
    return out.take();
}

bool isSentenceMark(char16_t unit)
{
    return unit == u'.' || unit == u'!' || unit == u'?' || unit == u'。' || unit == u'！' || unit == u'？';
}

// Built from the pair list on the first call and then shared. Inserting an existing key replaces
// its value, so if a character were listed twice as a key, the later pair would win.
const QHash<char16_t, char16_t> &simplifiedToTraditional()
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> map;
        for (const auto &[simplified, traditional] : TextTransformService::simplifiedTraditionalPairs())
            map.insert(simplified.unicode(), traditional.unicode());
        return map;
    }();
    return table;
}

const QHash<char16_t, char16_t> &traditionalToSimplified()
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> map;
        for (const auto &[simplified, traditional] : TextTransformService::simplifiedTraditionalPairs())
            map.insert(traditional.unicode(), simplified.unicode());
        return map;
    }();
    return table;
}

} // namespace

const TextTransformService &TextTransformService::instance()
{
    static const TextTransformService service;
    return service;
}

const QList<QPair<QChar, QChar>> &TextTransformService::simplifiedTraditionalPairs()
{
    static const QList<QPair<QChar, QChar>> pairs = [] {
        QList<QPair<QChar, QChar>> list;
        const QStringView text(simplifiedToTraditionalText);
        // Each literal line ends in a space, so the joined lines do not run two pairs together;
        // skipping empty parts drops the piece after the last space. Each entry must be two
        // characters of one code unit each, because the next step reads exactly at(0) and at(1).
        for (const QStringView pair : text.split(u' ', Qt::SkipEmptyParts))
            list.append({pair.at(0), pair.at(1)});
        return list;
    }();
    return pairs;
}

// Letter case

namespace {

// Steps over valid pairs as a whole, so a low surrogate met by the loop has no high one before it.
// The test for the end of the text comes before the look at the next unit.
bool hasUnpairedSurrogate(QStringView text)
{
    const char16_t *units = text.utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        if (!QChar::isSurrogate(units[i]))
            continue;
        if (!QChar::isHighSurrogate(units[i]) || i + 1 == size || !QChar::isLowSurrogate(units[i + 1]))
            return true;
        ++i;
    }
    return false;
}

// QString maps each character on its own, so the mappings looked up once per
// distinct character give its result; only an unpaired surrogate, which it
// replaces in context, is left to QString itself.
QString mapWholeCase(const QString &text, CaseMapper::Mode mode)
{
    // The fallback knows only upper and lower: any mode other than upper is lower-cased, so toggle
    // must not be passed to this function.
    if (hasUnpairedSurrogate(text))
        return mode == CaseMapper::upper ? text.toUpper() : text.toLower();
    TextBuilder out(text.size());
    CaseMapper cases;
    cases.put(out, mode, text);
    return out.take();
}

} // namespace

QString TextTransformService::toUpperCase(const QString &text) const
{
    return mapWholeCase(text, CaseMapper::upper);
}

QString TextTransformService::toLowerCase(const QString &text) const
{
    return mapWholeCase(text, CaseMapper::lower);
}

// Only the space character separates words; a tab or line feed is part of the word, so "a\tb c"
// becomes "A\tb C". Each space is written back, and a run of them merely yields empty words, so
// the spacing is kept.
QString TextTransformService::toTitleCase(const QString &text) const
{
    TextBuilder out(text.size());
    CaseMapper cases;
    qsizetype start = 0;
    for (;;) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        putFirstUpperRestLower(out, cases, QStringView(text).mid(start, (space < 0 ? text.size() : space) - start));
        if (space < 0)
            break;
        out.put(u' ');
        start = space + 1;
    }
    return out.take();
}

// Example: "hello.  HOW are you?" is cut after the full stop, its two spaces are skipped, and the
// pieces join to "Hello. How are you?". The single space is written after each cut, also where no
// white space followed the mark.
QString TextTransformService::toSentenceCase(const QString &text) const
{
    if (text.isEmpty())
        return text;
    // Cut after every sentence mark, dropping the white space that follows it;
    // a mark at the very end leaves no empty last piece.
    TextBuilder out(text.size());
    CaseMapper cases;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSentenceMark(text.at(i).unicode()))
            continue;
        const qsizetype cut = i + 1;
        // The piece that ends in this last mark is still pending and is written after the loop,
        // without a space behind it.
        if (cut == text.size())
            break;
        qsizetype next = cut;
        while (next < text.size() && isWhitespace(text.at(next).unicode()))
            ++next;
        putFirstUpperRestLower(out, cases, QStringView(text).mid(pieceStart, cut - pieceStart));
        out.put(u' ');
        pieceStart = next;
        // The loop's own increment then lands on next, the first character of the new piece.
        i = next - 1;
    }
    putFirstUpperRestLower(out, cases, QStringView(text).mid(pieceStart));
    return out.take();
}

QString TextTransformService::toggleCase(const QString &text) const
{
    // Needs no check for unpaired surrogates as in mapWholeCase: toggling copies surrogates
    // unchanged, whether paired or not.
    TextBuilder out(text.size());
    CaseMapper cases;
    cases.put(out, CaseMapper::toggle, text);
    return out.take();
}

// Naming styles

QStringList TextTransformService::splitWords(const QString &text)
{
    // Runs of "_", "-" and white space become one space.
    QString spaced;
    spaced.reserve(text.size());
    // Only the first separator of a run writes a space. One at the start or end of the text leaves
    // an empty part, which the final split skips.
    bool inSeparator = false;
    for (const QChar c : text) {
        const bool separator = c == u'_' || c == u'-' || isWhitespace(c.unicode());
        if (separator && !inSeparator)
            spaced.append(QLatin1Char(' '));
        else if (!separator)
            spaced.append(c);
        inSeparator = separator;
    }
    // An ASCII lower-case letter directly before an upper-case one starts a word.
    QString split;
    split.reserve(spaced.size() + spaced.size() / 4);
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        const char16_t unit = spaced.at(i).unicode();
        split.append(spaced.at(i));
        // Example: "parseHTTP_response" gives "parse", "HTTP" and "response". In "HTTPServer" no
        // lower-case letter stands before an upper-case one, so it remains one word.
        if (unit >= u'a' && unit <= u'z' && i + 1 < spaced.size()) {
            const char16_t next = spaced.at(i + 1).unicode();
            if (next >= u'A' && next <= u'Z') {
                split.append(QLatin1Char(' '));
                // Takes the upper-case letter along and moves past it; being upper-case, it could
                // not start another boundary itself.
                split.append(spaced.at(++i));
            }
        }
    }
    return split.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString TextTransformService::toCamelCase(const QString &text) const
{
    const QStringList words = splitWords(text);
    // Text that is empty or holds only separators has no words, and first() requires a non-empty
    // list.
    if (words.isEmpty())
        return {};
    QString result = words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i)
        result += firstUpperRestLower(words.at(i));
    return result;
}

// Like toCamelCase but with the first word capitalised too, so no empty check is needed: without
// words the loop does not run.
QString TextTransformService::toPascalCase(const QString &text) const
{
    QString result;
    for (const QString &word : splitWords(text))
        result += firstUpperRestLower(word);
    return result;
}

QString TextTransformService::toSnakeCase(const QString &text) const
{
    // Words are joined before the case change, which leaves the separator as it is:
    // "parseHTTP-response" gives "parse_http_response".
    return splitWords(text).join(QLatin1Char('_')).toLower();
}

QString TextTransformService::toKebabCase(const QString &text) const
{
    return splitWords(text).join(QLatin1Char('-')).toLower();
}

QString TextTransformService::toConstantCase(const QString &text) const
{
    return splitWords(text).join(QLatin1Char('_')).toUpper();
}

// Chinese characters

QString TextTransformService::mapChinese(const QString &text, const QHash<char16_t, char16_t> &table)
{
    // All keys lie in the Basic Multilingual Plane, so surrogates are copied as they are.
    QString result(text.size(), Qt::Uninitialized);
    // Each unit is replaced by exactly one unit, so input and result share their indexes. A
    // character without an entry falls back to itself.
    const char16_t *in = QStringView(text).utf16();
    auto *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const char16_t unit = in[i];
        // Every key is a CJK ideograph.
        out[i] = unit < 0x4E00 ? unit : table.value(unit, unit);
    }
    return result;
}

QString TextTransformService::toTraditional(const QString &text) const
{
    // Characters are looked up one by one without word context, so 后 becomes 後 in whatever word it
    // stands.
    return mapChinese(text, simplifiedToTraditional());
}

QString TextTransformService::toSimplified(const QString &text) const
{
    return mapChinese(text, traditionalToSimplified());
}

// Pinyin

QString TextTransformService::toPinyinWithTone(const QString &text) const
{
    return PinyinConverter::instance().convert(text, QStringLiteral(" "), PinyinFormat::withToneMark);
}

QString TextTransformService::toPinyin(const QString &text) const
{
    return PinyinConverter::instance().convert(text, QStringLiteral(" "), PinyinFormat::withoutTone);
}

QString TextTransformService::toPinyinWithToneNumber(const QString &text) const
{
    return PinyinConverter::instance().convert(text, QStringLiteral(" "), PinyinFormat::withToneNumber);
}

QString TextTransformService::addPinyinAnnotation(const QString &text, const QString &style) const
{
    const PinyinConverter &converter = PinyinConverter::instance();
    QString result;
    // Annotations make the result several times longer than the text; six units per character is
    // only an estimate, and the string grows beyond it if needed.
    result.reserve(text.size() * 6);
    for (const QChar c : text) {
        // 〇 is tested by itself, so it gets a reading whatever isChinese() says of it. Other
        // characters are copied without annotation.
        if (c != u'〇' && !PinyinConverter::isChinese(c)) {
            result.append(c);
            continue;
        }
        // One character at a time: no word context.
        const QString reading = converter.convert(QString(c), QStringLiteral(" "), PinyinFormat::withToneMark);
        // The style is compared exactly, including case. For 中 with the reading zhōng, inline
        // gives 中[zhōng], newline puts the reading and a line feed before the character, and the
        // last branch gives 中(zhōng).
        if (style == u"ruby")
            result += QStringLiteral("<ruby>") + c + QStringLiteral("<rp>(</rp><rt>") + reading
                      + QStringLiteral("</rt><rp>)</rp></ruby>");
        else if (style == u"inline")
            result += c + QStringLiteral("[") + reading + QStringLiteral("]");
        else if (style == u"newline")
            result += reading + QStringLiteral("\n") + c;
        else
            result += c + QStringLiteral("(") + reading + QStringLiteral(")");
    }
    return result;
}

// Width

QString TextTransformService::toHalfWidth(const QString &text) const
{
    // The full-width forms lie 65248 above their ASCII characters in the same order: Ａ, 0xFF21,
    // becomes 0x41, A. The ideographic space 0x3000 lies outside that block and is swapped
    // separately.
    return shiftWidth(text, 0xFF01, 0xFF5E, -65248, 0x3000, u' ');
}

QString TextTransformService::toFullWidth(const QString &text) const
{
    // The exact inverse of toHalfWidth's ranges. The space cannot be shifted with the rest: 0x20 +
    // 65248 is 0xFF00, not the ideographic space 0x3000.
    return shiftWidth(text, 0x21, 0x7E, 65248, u' ', 0x3000);
}

// Cleanup

QString TextTransformService::trimSpaces(const QString &text) const
{
    TextBuilder out(text.size());
    const char16_t *in = QStringView(text).utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        // Drops a space whose predecessor in the input is a space, so a run keeps its first one.
        // Other white space inside the text is left alone, unlike in collapseWhitespace.
        if (in[i] == u' ' && i > 0 && in[i - 1] == u' ')
            continue;
        out.put(in[i]);
    }
    return TextRules::trimmed(out.take());
}

QString TextTransformService::trimEmptyLines(const QString &text) const
{
    std::vector<QStringView> kept = lineViews(text);
    // Keeps the remaining lines in their order. If every line is blank, no view is left and the
    // result is empty.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](QStringView line) { return TextRules::isBlank(line); }),
               kept.end());
    return joinViews(kept, text.size());
}

QString TextTransformService::collapseWhitespace(const QString &text) const
{
    TextBuilder out(text.size());
    bool inWhitespace = false;
    const char16_t *in = QStringView(text).utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const bool whitespace = isWhitespace(in[i]);
        if (!whitespace)
            out.put(in[i]);
        else if (!inWhitespace)
            out.put(u' ');
        // Remembers the kind of the previous unit, so only the first unit of a white-space run
        // writes a space, whatever unit it was. A space from a run at either end is left to the
        // trimming below.
        inWhitespace = whitespace;
    }
    return TextRules::trimmed(out.take());
}

QString TextTransformService::removeAllWhitespace(const QString &text) const
{
    return keepUnits(text, [](char16_t unit) { return !isWhitespace(unit); });
}

// Removes everything from a "<" to the next ">" by plain search, without parsing markup, so "a < b
// > c" becomes "a  c". A ">" with no "<" before it is kept.
QString TextTransformService::stripHtmlTags(const QString &text) const
{
    TextBuilder result(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open + 1);
        // Reached when no "<" is left or the last one is never closed; in both cases the remaining
        // text is copied whole, including an open "<".
        if (close < 0) {
            result.put(QStringView(text).mid(i));
            break;
        }
        result.put(QStringView(text).mid(i, open - i));
        i = close + 1;
    }
    return result.take();
}

QString TextTransformService::removeSpecialChars(const QString &text) const
{
    return keepUnits(text, [](char16_t unit) {
        return isAsciiLetter(unit) || isAsciiDigit(unit) || unit == u'_' || isWhitespace(unit) || isCjkBasic(unit);
    });
}

QString TextTransformService::removeNumbers(const QString &text) const
{
    return keepUnits(text, [](char16_t unit) { return !isAsciiDigit(unit); });
}

// Extraction

QString TextTransformService::keepOnlyNumbers(const QString &text) const
{
    // What is kept is joined without separators, so "a1b22" gives "122".
    return keepUnits(text, isAsciiDigit);
}

QString TextTransformService::keepOnlyLetters(const QString &text) const
{
    return keepUnits(text, isAsciiLetter);
}

QString TextTransformService::keepOnlyChinese(const QString &text) const
{
    return keepUnits(text, isCjkBasic);
}

// Lines

QString TextTransformService::sortLinesAsc(const QString &text) const
{
    std::vector<QStringView> all = lineViews(text);
    // Lines compare by code unit, not by language or numeric value: "Z" sorts before "a" and "10"
    // before "9". Equal lines are identical, so an unstable sort changes nothing. The empty line
    // after a final line feed is sorted as well and comes first.
    std::sort(all.begin(), all.end());
    return joinViews(all, text.size());
}

QString TextTransformService::sortLinesDesc(const QString &text) const
{
    std::vector<QStringView> all = lineViews(text);
    std::sort(all.begin(), all.end(), std::greater<>());
    return joinViews(all, text.size());
}

QString TextTransformService::removeDuplicateLines(const QString &text) const
{
    std::vector<QStringView> kept;
    QSet<QStringView> seen;
    for (const QStringView line : lineViews(text)) {
        // Views in the set compare by content, so the first of several equal lines stays in place
        // and later ones are dropped. The match is exact, including case and spaces, and covers
        // empty lines too.
        if (!seen.contains(line)) {
            seen.insert(line);
            kept.push_back(line);
        }
    }
    return joinViews(kept, text.size());
}

QString TextTransformService::reverseLines(const QString &text) const
{
    std::vector<QStringView> all = lineViews(text);
    // The empty line after a final line feed moves to the front: "a\nb\n" becomes "\nb\na".
    std::reverse(all.begin(), all.end());
    return joinViews(all, text.size());
}

QString TextTransformService::addLineNumbers(const QString &text) const
{
    const std::vector<QStringView> all = lineViews(text);
    // Eight extra units per line cover a line feed, ". " and a number of up to five digits; longer
    // numbers make the builder grow.
    TextBuilder out(text.size() + qsizetype(all.size()) * 8);
    char16_t digits[24];
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0)
            out.put(u'\n');
        int length = 0;
        // Produces the digits from the last to the first, so 12 is stored as '2', '1' and written
        // back in reverse below. Numbers start at 1, so there is at least one digit, and 24 places
        // exceed the 20 digits of the largest 64-bit value.
        for (size_t number = i + 1; number > 0; number /= 10)
            digits[length++] = char16_t(u'0' + number % 10);
        while (length > 0)
            out.put(digits[--length]);
        out.put(u". ");
        out.put(all[i]);
    }
    return out.take();
}

QString TextTransformService::removeLineNumbers(const QString &text) const
{
    std::vector<QStringView> all = lineViews(text);
    // By reference, as shortening the view is what removes the number; the text itself is not
    // touched.
    for (QStringView &line : all) {
        qsizetype end = 0;
        while (end < line.size() && isAsciiDigit(line.at(end).unicode()))
            ++end;
        // The number has to start the line: one behind an indent is left as it is.
        if (end == 0)
            continue;
        const qsizetype digitsEnd = end;
        while (end < line.size()) {
            const char16_t unit = line.at(end).unicode();
            if (unit != u'.' && unit != u':' && unit != u')' && unit != u']' && !isWhitespace(unit))
                break;
            ++end;
        }
        // Digits count as a line number only if a mark or white space follows: "12. foo" becomes
        // "foo", while "3rd" and a line of digits alone stay. The whole run of marks and white
        // space goes with the number.
        if (end > digitsEnd)
            line = line.mid(end);
    }
    return joinViews(all, text.size());
}

QString TextTransformService::reverseText(const QString &text) const
{
    QString result(text.size(), Qt::Uninitialized);
    // Filled from the end backwards: each character's place is found by subtracting its length.
    // The units a, high, low, b become b, high, low, a, so a surrogate pair keeps its inner order
    // and remains valid.
    qsizetype out = text.size();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        out -= length;
        for (qsizetype k = 0; k < length; ++k)
            result[out + k] = text.at(i + k);
        i += length;
    }
    return result;
}
