#pragma once

#include <QtWidgets/QFrame>

#include <functional>

class ElidedLabel;
class QHBoxLayout;
class QToolButton;

// The 56 high bar of the pages pushed from the LAN peers page: a leading
// button (by default back, which pops the page), a one-line title cut with
// an ellipsis and icon actions at the end.
class LanPageAppBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPageAppBar)

public:
    explicit LanPageAppBar(const QString &key, QWidget *parent = nullptr);
    ~LanPageAppBar() override;

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *leading() const { return m_leading; }
    // What the leading button shows and does; an empty handler pops the page.
    void setLeading(const QString &icon, const QString &tooltip, std::function<void()> onPressed = {});
    QToolButton *addAction(const QString &key, const QString &icon, const QString &tooltip);
    void setActionIcon(QToolButton *button, const QString &icon);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    ElidedLabel *m_title = nullptr;
    QToolButton *m_leading = nullptr;
    QString m_leadingIcon = QStringLiteral("arrow_back");
    std::function<void()> m_onLeading;
    QHBoxLayout *m_actions = nullptr;
};
