#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtWidgets/QFrame>

#include <utility>

class OutputFolderRow;
class ProviderContainer;
class QLabel;
class QPushButton;
class QSlider;

// A rounded box: bold title, then label/value rows on one line each.
class ImageInfoCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageInfoCard)

public:
    ImageInfoCard(const ThemeData &theme, const QString &title, const QStringList &labels, QWidget *parent = nullptr);
    ~ImageInfoCard() override;

    void setValues(const QStringList &values);
    QString value(int row) const;

private:
    QList<QLabel *> m_values;
};

// Section title, a 10..100 slider in tens and the "n%" text beside it.
class QualitySliderRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QualitySliderRow)

public:
    QualitySliderRow(const ThemeData &theme, const QString &title, QWidget *parent = nullptr);
    ~QualitySliderRow() override;

    void setQuality(int quality);
    QSlider *slider() const { return m_slider; }

Q_SIGNALS:
    void qualityChanged(int quality);

private:
    QSlider *m_slider = nullptr;
    QLabel *m_text = nullptr;
};

// Section title, the same/custom segments and, in custom mode, the folder box.
class OutputLocationRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutputLocationRow)

public:
    OutputLocationRow(ProviderContainer &container, const ThemeData &theme, const QString &selectDirKey,
                      QWidget *parent = nullptr);
    ~OutputLocationRow() override;

    void setState(const QString &mode, const QString &folder);
    QPushButton *segment(const QString &mode) const;
    OutputFolderRow *folderBox() const { return m_folder; }

Q_SIGNALS:
    // "same" or "custom", when the other segment is tapped.
    void modeChanged(const QString &mode);
    void chooseFolderRequested();

private:
    ThemeData m_theme;
    QString m_mode;
    QPushButton *m_same = nullptr;
    QPushButton *m_custom = nullptr;
    OutputFolderRow *m_folder = nullptr;
};
