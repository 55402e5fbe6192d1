#pragma once

#include "core/state/async_value.h"
#include "core/theme/theme_data.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QMenu;
class QWidgetAction;

// What the trust icon of one space shows.
struct TrustIconModel
{
    bool loading = false;
    QString icon;
    QColor color;
    QString tooltip;

    bool operator==(const TrustIconModel &) const = default;
};

// The badge of a space from the trust map: a ring while it loads, "failed"
// when it failed, "unspecified" without an entry for the space.
TrustIconModel trustIconFor(ProviderContainer &container, const AsyncValue<OsTrustStatusMap> &map,
                            const QString &spaceId, const ThemeData &theme);

// A user-menu entry with a title, an optional subtitle and an optional
// trailing widget. A click triggers its action and closes the menu; the
// action's enabled state greys it out.
class UserMenuRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserMenuRow)

public:
    struct Content
    {
        QIcon icon;
        QString title;
        QString subtitle;
        QColor titleColor;
        bool bold = false;
        QWidget *trailing = nullptr;
    };

    UserMenuRow(QMenu *menu, QWidgetAction *action, const Content &content);
    ~UserMenuRow() override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    QWidgetAction *m_action = nullptr;
    bool m_hovered = false;
};

// Adds a row entry named name to menu.
QWidgetAction *addUserMenuRow(QMenu *menu, const QString &name, const UserMenuRow::Content &content);

// The 28-pixel trust badge of a workspace entry.
QWidget *makeWorkspaceTrustBadge(const TrustIconModel &model, bool emphasised, QWidget *parent);
