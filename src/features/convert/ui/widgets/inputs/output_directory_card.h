#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;

// The output file name field: a rename icon beside a one-line field keyed
// fieldKey. The field is the page's text: the page reads and sets it.
class OutputFileNameCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutputFileNameCard)

public:
    OutputFileNameCard(ProviderContainer &container, const ThemeData &theme, const QString &fieldKey,
                       QWidget *parent = nullptr);
    ~OutputFileNameCard() override;

    QLineEdit *field() const { return m_field; }
    void setEditable(bool editable);

Q_SIGNALS:
    void edited();

private:
    QLineEdit *m_field = nullptr;
};

// The output folder of the single conversion: icon, label, folder and the
// "选择" button keyed buttonKey.
class OutputFolderCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutputFolderCard)

public:
    OutputFolderCard(ProviderContainer &container, const ThemeData &theme, const QString &buttonKey,
                     QWidget *parent = nullptr);
    ~OutputFolderCard() override;

    void setFolder(const QString &folder);
    QString folderText() const;
    QPushButton *chooseButton() const { return m_choose; }

Q_SIGNALS:
    void chooseRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_folder;
    QLabel *m_path = nullptr;
    QPushButton *m_choose = nullptr;
};
