#pragma once

#include "features/auth/domain/models/auth_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class AuthTextField;
class ProgressRing;
class QLabel;
class QToolButton;

// The captcha row: answer field, picture box and refresh button. It shows
// what its page passes; the page owns the captcha and the loading flag.
class AuthCaptchaField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthCaptchaField)

public:
    struct Keys
    {
        QString answer;
        QString image;
        QString refresh;
    };
    struct Texts
    {
        QString answerLabel;
        QString loadFailed;
        QString refreshTooltip;
    };

    AuthCaptchaField(Keys keys, Texts texts, QWidget *parent = nullptr);
    ~AuthCaptchaField() override;

    AuthTextField *answer() const { return m_answer; }
    void setCaptcha(const std::optional<AuthCaptcha> &captcha);
    void setLoading(bool loading);
    // The id of the captcha whose picture is in the box, if any.
    QString shownCaptchaId() const { return m_shownId; }

Q_SIGNALS:
    void refreshRequested();
    // A picture has been decoded and shown.
    void pictureShown();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> decode(AuthCaptcha captcha);
    void updateBox();
    void applyTheme();

    Texts m_texts;
    AuthTextField *m_answer = nullptr;
    QWidget *m_box = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_failed = nullptr;
    ProgressRing *m_ring = nullptr;
    QToolButton *m_refresh = nullptr;
    std::optional<AuthCaptcha> m_captcha;
    bool m_loading = false;
    QString m_shownId;
    int m_decodeTicket = 0;
};
