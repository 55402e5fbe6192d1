/*
 * Turns comparison values into text: DiffBlock::toString prints a block on one line and gets its
 * type label from diffTypeText.
 */
#include "features/document_tools/domain/models/diff_result.h"

QString diffTypeText(DiffType type)
{
    switch (type) {
    case DiffType::same:
        return QStringLiteral("DiffType.same");
    case DiffType::added:
        return QStringLiteral("DiffType.added");
    case DiffType::removed:
        return QStringLiteral("DiffType.removed");
    case DiffType::modified:
        return QStringLiteral("DiffType.modified");
    }
    return {};
}

QString DiffBlock::toString() const
{
    // Text of 51 code units or more is cut to 50 plus dots.
    const QString shown = content.size() > 50 ? content.left(50) + QStringLiteral("...") : content;
    // One arg() call fills every placeholder in a single pass, so a "%1" inside the content stays
    // as it is.
    return QStringLiteral("DiffBlock(type: %1, lines: %2-%3, content: %4)")
        .arg(diffTypeText(type), QString::number(startLine), QString::number(endLine), shown);
}
