/*
 * Declares a widget that owns a text editor and a Markdown preview and arranges them by its own
 * width, not the window's. The accessors hand out child widgets, so the pointers are valid only as
 * long as this object lives.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/markdown/markdown_preview.h"

#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;

// The editor beside the preview from 900 wide, above it below that; each
// pane opens with a header row.
class MarkdownEditorPanes final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownEditorPanes)

public:
    MarkdownEditorPanes(const ThemeData &theme, const QString &editorTitle, const QString &previewTitle,
                        const QString &hint, QWidget *parent = nullptr);
    ~MarkdownEditorPanes() override;

    QPlainTextEdit *editor() const { return m_editor; }
    MarkdownPreview *preview() const { return m_preview; }
    QLabel *lineCountLabel() const { return m_lineCount; }
    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPaneHeader(const QString &icon, const QColor &color, const QString &title, QLabel *trailing);
    void arrange();

    // A copy, so the headers don't depend on the lifetime of the caller's theme.
    ThemeData m_theme;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_editorPane = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    MarkdownPreview *m_preview = nullptr;
    QLabel *m_lineCount = nullptr;
    // Meaningful only once m_arranged is true; the constructor sees to that before anyone can ask.
    bool m_sideBySide = false;
    bool m_arranged = false;
};
