#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QPushButton>

class QLabel;

// The output folder of a tool page as one tappable box: a folder icon, the
// folder (one line, cut with an ellipsis) or, while none is chosen, the hint
// in the hint colour, and a check mark in the success colour once one is set.
class OutputFolderRow final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutputFolderRow)

public:
    // A tap is the button's clicked.
    OutputFolderRow(const ThemeData &theme, const QString &hint, QWidget *parent = nullptr);
    ~OutputFolderRow() override;

    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // The folder or the hint, before it is cut to the width.
    QString fullText() const;
    QString shownText() const;
    bool hasCheckMark() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void updateText();

    ThemeData m_theme;
    QString m_hint;
    QString m_folder;
    QLabel *m_text = nullptr;
    QLabel *m_check = nullptr;
};
