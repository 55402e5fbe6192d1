#!/usr/bin/env python3
"""Writes assets/i18n/zh_TW/*.json from assets/i18n/zh_CN/*.json.

Characters go through the simplified/traditional pairs of the document tools
(data/pinyin/pinyin_traditional.txt). That table is one-to-many for some
characters, so a few are kept as they are and a few words are fixed first.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAIRS = ROOT / "src/features/document_tools/data/pinyin/pinyin_traditional.txt"
SOURCE = ROOT / "assets/i18n/zh_CN"
TARGET = ROOT / "assets/i18n/zh_TW"

# The usual form in interface texts.
PREFERRED = {
    "并": "並", "尽": "盡", "汇": "匯", "当": "當", "采": "採", "么": "麼", "复": "復", "历": "歷",
    "冲": "衝", "获": "獲", "发": "發", "脏": "髒", "钟": "鐘", "闲": "閒", "须": "須", "钩": "鉤",
    "锈": "鏽", "伪": "偽", "里": "裡", "坛": "壇", "荡": "蕩", "账": "帳",
}
# Characters whose traditional partner fits only a rare sense.
KEEP = set("旋同回克托症暗吃欲郁雕熏凌凶沈面干制出表斗松板卷了注志才千合向致曲谷丑伙御征朴秋尸姜借只咸困冬舍吁折辟系台蒙胡")
WORDS = {
    "复制": "複製", "重复": "重複", "复杂": "複雜", "回复": "回覆", "答复": "答覆", "复选": "複選",
    "关系": "關係", "联系": "聯繫", "日志": "日誌", "标志": "標誌", "注册": "註冊", "注销": "註銷",
    "制作": "製作", "合并": "合併", "录制": "錄製", "绘制": "繪製", "复印": "複印", "干净": "乾淨", "余额": "餘額",
    "剩余": "剩餘", "其余": "其餘", "多余": "多餘", "注释": "註釋", "批注": "批註", "标注": "標註",
    "制品": "製品", "复本": "複本", "复合": "複合", "复数": "複數", "台湾": "臺灣", "只读": "唯讀",
    # Words that differ in Taiwan's interface vocabulary.
    "退出登录": "登出", "设置": "設定", "搜索": "搜尋", "视频": "影片", "默认": "預設", "登录": "登入", "信息": "資訊",
    "网络": "網路", "屏幕": "螢幕", "程序": "程式", "支持": "支援",
}


def table():
    pairs = {}
    for line in PAIRS.read_text(encoding="utf-8").split("\n"):
        for token in line.split():
            if len(token) == 2 and token[0] != token[1]:
                pairs.setdefault(token[1], token[0])
    pairs.update(PREFERRED)
    for c in KEEP:
        pairs.pop(c, None)
    return pairs


def convert(text, pairs):
    for simplified, traditional in WORDS.items():
        text = text.replace(simplified, "\0" + traditional + "\0")
    out, protected = [], False
    for c in text:
        if c == "\0":
            protected = not protected
        elif protected:
            out.append(c)
        else:
            out.append(pairs.get(c, c))
    return "".join(out)


def main():
    pairs = table()
    TARGET.mkdir(parents=True, exist_ok=True)
    for source in sorted(SOURCE.glob("*.json")):
        entries = json.loads(source.read_text(encoding="utf-8"))
        result = {key: convert(text, pairs) for key, text in entries.items()}
        (TARGET / source.name).write_text(json.dumps(result, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
