#pragma once

#include "features/translation/domain/models/translation_models.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

// The SRT subtitles the translation feature reads and writes. Pure functions,
// one linear pass each.
namespace Srt {

// Cues in file order. A block ends at a line that is empty or holds only
// spaces and tabs; blocks of fewer than three lines, whose first line is no
// number or whose second line lacks "-->", or without text are skipped.
QList<SubtitleEntry> parse(QStringView content);

// "index\ntimeCode\ntranslatedText\n" (only the translation is written).
QString cueText(const SubtitleEntry &entry);
// The cues joined by one empty line, ending with one line feed.
QString write(const QList<SubtitleEntry> &entries);

} // namespace Srt
