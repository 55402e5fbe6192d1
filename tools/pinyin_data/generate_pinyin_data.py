#!/usr/bin/env python3
"""Builds the compact pinyin tables that the text tools compile in.

Inputs (see README.md):
  --pinyin-js   lib/cjs/pinyin.js of the npm package "pinyin" 4.0.0 (MIT);
                read as text, never executed.
  --unihan-dir  /usr/share/unicode of the Debian package "unicode-data".
Outputs, in --out:
  pinyin_readings.txt  one line per code point U+4E00..U+9FA5, then one for
                       U+3007: the first reading with tone marks, empty if none
                       (Unihan's kMandarin first when the npm table has it).
  pinyin_words.txt     "word syllable syllable ..." for the multi-character
                       words whose reading differs from their characters'
                       first readings.
  pinyin_traditional.txt  traditional/simplified pairs, each as two characters,
                       twenty pairs a line.
"""
import argparse
import bz2
import os
import re

FIRST, LAST, LING = 0x4E00, 0x9FA5, 0x3007
# A syllable with tone marks, as the converter expects it.
SYLLABLE = re.compile("^[a-zāáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüḿńňǹê\u0304\u0301\u030c\u0300]+$")


def in_range(ch):
    c = ord(ch)
    return FIRST <= c <= LAST or c == LING


def read_unihan(path, field):
    out = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, key, value = line.rstrip("\n").split("\t", 2)
            if key == field:
                out[int(cp[2:], 16)] = value
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pinyin-js", required=True)
    ap.add_argument("--unihan-dir", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    js = open(args.pinyin_js, encoding="utf-8").read()
    mandarin = read_unihan(os.path.join(args.unihan_dir, "Unihan_Readings.txt.bz2"), "kMandarin")
    readings = {}
    for m in re.finditer(r'^dict\[0x([0-9a-f]+)\] = "([^"]*)";', js, re.M):
        cp = int(m.group(1), 16)
        if FIRST <= cp <= LAST or cp == LING:
            choices = [r.strip() for r in m.group(2).split(",") if r.strip()]
            # Unihan's customary reading comes first when the npm table knows it too.
            customary = mandarin.get(cp, "").split()[:1]
            if customary and customary[0] in choices:
                choices.remove(customary[0])
                choices.insert(0, customary[0])
            if choices and SYLLABLE.match(choices[0]):
                readings[cp] = choices[0]

    filled = 0
    for cp in list(range(FIRST, LAST + 1)) + [LING]:
        if not readings.get(cp) and cp in mandarin:
            readings[cp] = mandarin[cp].split()[0]
            filled += 1

    start = js.index("const phrases_dict = {")
    end = js.index("\n};", start)
    all_words = {}
    for m in re.finditer(r'^\s+"([^"]+)": (\[.*\]),?$', js[start:end], re.M):
        word = m.group(1)
        syllables = [s.split(",")[0] for s in re.findall(r'\["([^"]*)"', m.group(2))]
        if (len(word) >= 2 and len(syllables) == len(word) and all(in_range(c) for c in word)
                and all(SYLLABLE.match(syllable) for syllable in syllables)):
            all_words[word] = syllables

    # A word that reads like its characters' first readings adds nothing.
    words = {w: syl for w, syl in all_words.items()
             if syl != [readings.get(ord(c), c) for c in w]}

    simplified = read_unihan(os.path.join(args.unihan_dir, "Unihan_Variants.txt.bz2"), "kSimplifiedVariant")
    pairs = []
    for cp in range(FIRST, LAST + 1):
        targets = [int(v[2:], 16) for v in simplified.get(cp, "").split()]
        if targets and targets[0] != cp and FIRST <= targets[0] <= LAST:
            pairs.append(chr(cp) + chr(targets[0]))

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "pinyin_readings.txt"), "w", encoding="utf-8", newline="\n") as f:
        for cp in list(range(FIRST, LAST + 1)) + [LING]:
            f.write(readings.get(cp, "") + "\n")
    with open(os.path.join(args.out, "pinyin_words.txt"), "w", encoding="utf-8", newline="\n") as f:
        for w in sorted(words):
            f.write(w + " " + " ".join(words[w]) + "\n")
    with open(os.path.join(args.out, "pinyin_traditional.txt"), "w", encoding="utf-8", newline="\n") as f:
        for i in range(0, len(pairs), 20):
            f.write(" ".join(pairs[i:i + 20]) + "\n")

    missing = [cp for cp in range(FIRST, LAST + 1) if not readings.get(cp)]
    print(f"readings {len(readings)} (from Unihan {filled}, none for {len(missing)}), "
          f"words {len(words)} of {len(all_words)}, traditional pairs {len(pairs)}")


if __name__ == "__main__":
    main()
