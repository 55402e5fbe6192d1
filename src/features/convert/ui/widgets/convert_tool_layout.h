#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class QScrollArea;
class QVBoxLayout;

// The body of a conversion page under its app bar. With room for a side
// panel the main content scrolls at three parts of the row and the settings
// pane stands on its right (its own scroll, a divider on its left); otherwise
// one scroll view holds the content, 16 pixels, then the pane with a border.
class ConvertToolLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertToolLayout)

public:
    // Takes over the app bar, the content and the pane.
    ConvertToolLayout(const ThemeData &theme, QWidget *appBar, QWidget *content, QWidget *settings,
                      QWidget *parent = nullptr);
    ~ConvertToolLayout() override;

    bool isSideBySide() const { return m_sideBySide; }
    QScrollArea *mainScroll() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    ThemeData m_theme;
    QWidget *m_content = nullptr;
    QWidget *m_settings = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_sideHost = nullptr;
    QScrollArea *m_sideMain = nullptr;
    QScrollArea *m_sidePane = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_stacked = nullptr;
    QWidget *m_stackedColumn = nullptr;
    QWidget *m_paneFrame = nullptr;
    bool m_sideBySide = false;
    bool m_arranged = false;
};
