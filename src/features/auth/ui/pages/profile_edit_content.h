#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/auth/domain/models/auth_models.h"

#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One section of the profile page: a heading row (icon and bold title, in
// the primary colour unless another is given) over a rounded card.
class ProfileSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileSection)

public:
    ProfileSection(const QString &key, const QString &icon, QWidget *parent = nullptr);
    ~ProfileSection() override;

    void setTitle(const QString &title);
    // An invalid colour means the primary colour.
    void setTitleColor(const QColor &color);
    QVBoxLayout *body() const { return m_body; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_icon;
    QColor m_titleColor;
    QLabel *m_glyph = nullptr;
    QLabel *m_title = nullptr;
    QFrame *m_card = nullptr;
    QVBoxLayout *m_body = nullptr;
};

// A tappable row of a section: icon, title and subtitle that wrap (never
// cut), and a chevron.
class ProfileActionTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileActionTile)

public:
    ProfileActionTile(const QString &key, const QString &icon, bool danger, QWidget *parent = nullptr);
    ~ProfileActionTile() override;

    void setTexts(const QString &title, const QString &subtitle);
    QString title() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_icon;
    bool m_danger = false;
    QLabel *m_glyph = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_chevron = nullptr;
};

// The real-name section's content, following realNameStatusProvider. The
// verify and retry buttons call onVerify; a verified ID number is masked.
class RealNameStatusView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealNameStatusView)

public:
    explicit RealNameStatusView(ProviderContainer &container, QWidget *parent = nullptr);
    ~RealNameStatusView() override;

Q_SIGNALS:
    void verifyRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;
    void rebuild();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    AsyncValue<RealNameStatusResult> m_value;
    QWidget *m_content = nullptr;
};
