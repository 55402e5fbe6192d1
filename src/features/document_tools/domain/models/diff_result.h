#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

enum class DiffType {
    same,
    added,
    removed,
    modified,
};

// "DiffType." followed by the value's name.
QString diffTypeText(DiffType type);

// One run of lines on one side of a comparison.
struct DiffBlock
{
    DiffType type = DiffType::same;
    // The run's lines joined with "\n". In a DiffResult it points into the
    // result's text of its side (QString::fromRawData): valid while a result
    // holding that text lives; a copy that outlives it copies the characters.
    QString content;
    int startLine = 0; // 1-based
    int endLine = 0;

    QString toString() const;

    bool operator==(const DiffBlock &) const = default;
};

struct DiffResult
{
    QList<DiffBlock> leftBlocks;
    QList<DiffBlock> rightBlocks;
    int addedLines = 0;
    int removedLines = 0;
    int modifiedLines = 0;
    int sameLines = 0;
    double similarity = 0.0; // 0 to 1
    // The compared texts, shared with the caller's: the blocks point into them,
    // so neither is changed while the blocks are in use.
    QString leftText;
    QString rightText;

    bool operator==(const DiffResult &) const = default;
};
