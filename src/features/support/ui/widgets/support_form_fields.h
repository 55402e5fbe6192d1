#pragma once

class QPlainTextEdit;

// Keeps a multi-line field at most `limit` characters long.
void limitPlainTextLength(QPlainTextEdit *edit, int limit);
// Between `minimum` and `maximum` visible lines tall.
void setVisibleLines(QPlainTextEdit *edit, int minimum, int maximum);
