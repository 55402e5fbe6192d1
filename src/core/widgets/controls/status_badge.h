#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

// The five status roles of the theme (StatusVisualTheme).
enum class StatusTone { success, info, warning, error, neutral };

// The foreground colour of a role in the theme the widget draws with.
QColor statusToneColor(StatusTone tone, const QWidget *widget = nullptr);

// A short status text in one colour: an optional icon, the text, and either a
// tinted rounded pill behind it (a status chip) or nothing (a counter badge).
// The colour is a theme role, or a colour of the caller's own.
class StatusBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBadge)

public:
    enum class Look { pill, plain };

    explicit StatusBadge(QWidget *parent = nullptr);
    ~StatusBadge() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    // An AppIcons ligature name; empty for none.
    void setIconName(const QString &name);
    void setTone(StatusTone tone);
    void setColor(const QColor &color);
    void setLook(Look look);
    // The colour in use now.
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont badgeFont() const;

    QString m_text;
    QString m_iconName;
    StatusTone m_tone = StatusTone::neutral;
    std::optional<QColor> m_color;
    Look m_look = Look::pill;
};
