#pragma once

#include <QtCore/QString>

// The figures of one analysed text; lengths count UTF-16 code units.
struct DocumentStats
{
    int charCount = 0;
    int charCountNoSpaces = 0;
    int wordCount = 0; // English words plus Chinese characters
    int lineCount = 0;
    int paragraphCount = 0;
    int sentenceCount = 0;
    int chineseChars = 0;
    int englishChars = 0;
    int digitChars = 0;
    int punctuationChars = 0;
    double readingTimeMinutes = 0.0;
    int longestLine = 0;
    double averageLineLength = 0.0;

    // The reading time as whole hours and minutes (minutes rounded, halves
    // away from zero); below one minute both are 0 and lessThanMinute is set.
    struct ReadingTime
    {
        bool lessThanMinute = true;
        qint64 hours = 0;
        qint64 minutes = 0;
    };
    ReadingTime readingTime() const;
    QString formattedReadingTime() const;

    bool operator==(const DocumentStats &) const = default;
};

struct WordFrequency
{
    QString word;
    int count = 0;           // at least 2
    double percentage = 0.0; // 0 to 100

    bool operator==(const WordFrequency &) const = default;
};
