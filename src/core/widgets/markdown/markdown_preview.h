#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QTextBrowser>

class QTextDocument;

// The rendered document: GitHub-flavoured Markdown, read-only and selectable.
// It follows no link and loads no resource (images, style sheets), so a
// document can never make the page open or fetch anything.
class MarkdownPreview final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownPreview)

public:
    explicit MarkdownPreview(const ThemeData &theme, QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    // Parses the text and applies the preview's styles.
    void render(const QString &markdown);
    // The same on any document, for measuring without a widget.
    static void renderInto(QTextDocument *document, const QString &markdown, const ThemeData &theme);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    ThemeData m_theme;
    // The last text rendered, rendered again in the new colours after a theme switch.
    QString m_markdown;
};
