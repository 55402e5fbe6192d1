#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QPushButton;

// The target format chips under their label. A chip is selected when its
// label equals the selected one exactly; a tap reports its label, also on the
// selected chip.
class FormatSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormatSelector)

public:
    FormatSelector(const ThemeData &theme, const QString &label, const QStringList &formats, QWidget *parent = nullptr);
    ~FormatSelector() override;

    void setSelected(const QString &label);
    QString selected() const { return m_selected; }
    QPushButton *chip(const QString &label) const;

Q_SIGNALS:
    void selectedFormat(const QString &format);

private:
    void restyle();

    ThemeData m_theme;
    QStringList m_formats;
    QString m_selected;
    QList<QPushButton *> m_chips;
};
