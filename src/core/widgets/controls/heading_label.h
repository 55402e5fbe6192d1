#pragma once

#include <QtWidgets/QLabel>

// A label that assistive technology reads as a heading, named by its text.
class HeadingLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit HeadingLabel(QWidget *parent = nullptr);
    explicit HeadingLabel(const QString &text, QWidget *parent = nullptr);
};
