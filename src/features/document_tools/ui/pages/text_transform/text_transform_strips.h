#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QHash>
#include <QtWidgets/QScrollArea>

class ProviderContainer;
class QPushButton;
class WrapLayout;

// The page's tab row: one checkable button per category, scrolling sideways
// when the window is narrow. Each button carries its category's automation key.
class TextTransformTabStrip final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextTransformTabStrip)

public:
    TextTransformTabStrip(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~TextTransformTabStrip() override;

    int currentIndex() const { return m_current; }
    // Marks the tab; emits currentChanged when the index changes.
    void setCurrentIndex(int index);
    QPushButton *tab(int index) const { return m_tabs.value(index); }

Q_SIGNALS:
    void currentChanged(int index);

private:
    QList<QPushButton *> m_tabs;
    int m_current = -1;
};

// The transform chips of one category, wrapped onto as many rows as the
// width needs. Choosing a chip reports its key; the page decides what is
// selected.
class TextTransformOptionStrip final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextTransformOptionStrip)

public:
    TextTransformOptionStrip(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~TextTransformOptionStrip() override;

    // Shows the chips of the category, the selected key checked.
    void showCategory(const QString &category, const QString &selected);
    QPushButton *chip(const QString &key) const { return m_chips.value(key); }
    // The keys of the chips shown, in order.
    QStringList shownKeys() const;

Q_SIGNALS:
    void chosen(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    WrapLayout *m_wrap = nullptr;
    QHash<QString, QPushButton *> m_chips;
    QList<QPushButton *> m_order;
};
