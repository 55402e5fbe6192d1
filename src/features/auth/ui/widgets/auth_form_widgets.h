#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

class QAction;

// An outlined account field with an optional leading symbol; its label is
// shown inside it and is also its accessible name. A secret field hides its
// text behind "•", keeps the input method from learning or predicting it
// and, when asked, carries its own show/hide button.
class AuthTextField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthTextField)

public:
    struct Options
    {
        QString icon;
        bool secret = false;
        bool visibilityToggle = false;
        QString toggleTooltip;
    };

    AuthTextField(const QString &key, const QString &label, Options options, QWidget *parent = nullptr);
    ~AuthTextField() override;

    bool isTextHidden() const { return echoMode() == QLineEdit::Password; }
    // The show/hide button, or null.

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    Options m_options;
    QAction *m_leading = nullptr;
    QAction *m_toggle = nullptr;
};

// A full-width notice box tinted with a status colour: the error or the
// success banner of the account screens. Hidden while it has no text.
class AuthMessageBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthMessageBanner)

public:
    AuthMessageBanner(const QString &key, bool error, QWidget *parent = nullptr);
    ~AuthMessageBanner() override;

    void setMessage(const QString &text);
    QString message() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    bool m_error = false;
    bool m_applying = false;
    QString m_message;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

// The label above a field whose inside shows a hint instead of its label:
// the field's accessible name, followed when it changes theme.
class AuthFieldLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthFieldLabel)

public:
    AuthFieldLabel(const AuthTextField *field, QWidget *parent = nullptr);
    ~AuthFieldLabel() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    bool m_applying = false;
};
