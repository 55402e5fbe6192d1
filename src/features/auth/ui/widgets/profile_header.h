#pragma once

#include "features/auth/domain/models/auth_models.h"

#include <QtWidgets/QFrame>

class Clock;
class ProviderContainer;
class QLabel;

// A small certificate figure of the profile header: icon, value in its
// colour, label below, on the colour at 8 % with an 18 % border.
class ProfileHeaderMetric final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileHeaderMetric)

public:
    explicit ProfileHeaderMetric(const QString &key, QWidget *parent = nullptr);
    ~ProfileHeaderMetric() override;

    void set(const QString &label, const QString &value, const QString &icon, const QColor &color);
    QString label() const;
    QString value() const;
    QColor color() const { return m_color; }

private:
    QColor m_color;
    QLabel *m_icon = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_label = nullptr;
};

// The top of the profile page: avatar letter, name and address, and from
// 900 pixels of its own width the two certificate figures.
class ProfileHeader final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileHeader)

public:
    ProfileHeader(ProviderContainer &container, const Clock &clock, QWidget *parent = nullptr);
    ~ProfileHeader() override;

    void setStatus(const AuthStatus &status);
    ProfileHeaderMetric *certificates() const { return m_certificates; }
    ProfileHeaderMetric *expiry() const { return m_expiry; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString text(const QString &key, const QString &fallback) const;
    void refresh();
    // The name cut to its room, and the figures only from 900 pixels.
    void placeForWidth();

    ProviderContainer &m_container;
    const Clock &m_clock;
    AuthStatus m_status;
    bool m_refreshing = false;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_email = nullptr;
    ProfileHeaderMetric *m_certificates = nullptr;
    ProfileHeaderMetric *m_expiry = nullptr;
};
