#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QGridLayout;
class QLabel;
class QPushButton;

// The band above the thumbnails: the picture count and the select-all,
// add-pictures and add-folder buttons; below 600 wide the count stands on
// its own line.
class StitchToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchToolbar)

public:
    StitchToolbar(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~StitchToolbar() override;

    void setCounts(int total, int selected);

    QLabel *countLabel() const { return m_count; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *addImageButton() const { return m_addImage; }
    QPushButton *addFolderButton() const { return m_addFolder; }

Q_SIGNALS:
    void toggleAllRequested();
    void addImagesRequested();
    void addFolderRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QGridLayout *m_grid = nullptr;
    QWidget *m_countBox = nullptr;
    QWidget *m_buttons = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_addImage = nullptr;
    QPushButton *m_addFolder = nullptr;
};
