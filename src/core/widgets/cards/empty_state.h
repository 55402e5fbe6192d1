#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

// The centred "nothing here" panel: icon, title, optional subtitle and action.
class EmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)

public:
    // icon is a Material icon name; action (if any) is taken over.
    EmptyState(const QString &icon, const QString &title, const std::optional<QString> &subtitle = std::nullopt,
               QWidget *action = nullptr, QWidget *parent = nullptr);
    ~EmptyState() override;

    static EmptyState *error(const QString &title, QWidget *parent = nullptr);
    static EmptyState *list(const QString &title, QWidget *action = nullptr, QWidget *parent = nullptr);
    static EmptyState *search(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                              QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    // New texts for the same state (a language switch); the subtitle only when it has one.
    void setTexts(const QString &title, const QString &subtitle = {});

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_iconName;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
