#pragma once

class QCoreApplication;

// A multi-line editor may type a tab for Tab (the Markdown editor does), so a
// keyboard user could not get past it going forward. Once installed,
// Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back from every
// QPlainTextEdit and QTextEdit, whatever its Tab does.
namespace EditorTabKeys {
void install(QCoreApplication *app);
}
