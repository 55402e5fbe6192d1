/*
 * Caps the text length and bounds the height of plain-text edit fields.
 */
#include "features/support/ui/widgets/support_form_fields.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QPlainTextEdit>

void limitPlainTextLength(QPlainTextEdit *edit, int limit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // This emits textChanged again; the nested call finds the text within the limit and
        // returns. It also resets the cursor, hence the move to the end.
        edit->setPlainText(text.left(limit));
        edit->moveCursor(QTextCursor::End);
    });
}

void setVisibleLines(QPlainTextEdit *edit, int minimum, int maximum)
{
    const int line = edit->fontMetrics().lineSpacing();
    const int frame = 2 * int(edit->document()->documentMargin()) + 2 * edit->frameWidth() + 4;
    // With 16 px lines and a frame of 14, four lines give 4 * 16 + 14 = 78.
    edit->setMinimumHeight(minimum * line + frame);
    edit->setMaximumHeight(maximum * line + frame);
}
