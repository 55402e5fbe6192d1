/*
 * Declares the value that describes the account menu, the function that computes it, and the
 * button that keeps the last such value with the translation tables and theme it draws with.
 * buildUserMenuModel() gets all its inputs as arguments, so a model can be computed without a
 * widget. The button reports navigation as a signal, so its owner has to connect
 * navigationRequested() for a location to take effect.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <optional>

#include <QtWidgets/QMenu>

class QWidgetAction;

// What the button and its menu show, derived from the account state.
struct UserMenuModel
{
    bool signedIn = false;
    QString activeSpaceId;
    QList<WorkspaceItem> workspaces;
    QString displayName;
    QString secondaryText;
    QString avatarLetter;
    bool privateSpace = false;
    // No value and an empty name are different states, and the comparison below tells them apart.
    std::optional<QString> activeSpaceName;

    // Compares field by field, so a new field takes part by itself as long as its type has an
    // equality operator.
    bool operator==(const UserMenuModel &) const = default;
};

UserMenuModel buildUserMenuModel(const AsyncValue<AuthStatus> &status, const QString &activeSpaceId,
                                 const QList<WorkspaceItem> &workspaces, const std::optional<I18nService> &tables);

// The account pill at the right end of the top bar and its pop-up menu.
class UserMenuButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserMenuButton)

public:
    explicit UserMenuButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~UserMenuButton() override;

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    const UserMenuModel &model() const { return m_model; }
    // The menu while it is open.
    QMenu *menu() const { return m_menu; }
    void openMenu();
    void select(const QString &value);

    QSize sizeHint() const override;

Q_SIGNALS:
    void navigationRequested(const QString &location);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QMenu *buildMenu();
    void buildMenuHeader(QMenu *menu);
    void buildWorkspaceItems(QMenu *menu);
    void buildAccountItems(QMenu *menu);
    QAction *addMenuItem(QMenu *menu, const QString &value, const QString &icon, const QString &text,
                         const QColor &color);
    QWidgetAction *addMenuRow(QMenu *menu, const QString &value, const QString &icon, const QString &title,
                              const QString &subtitle, const QColor &color);
    QString trustKey() const;

    // Held by reference, so the container has to outlive the button.
    ProviderContainer &m_container;
    bool m_compact = false;
    UserMenuModel m_model;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    // Becomes null by itself when the menu is destroyed, so menu() does not hand out a dangling
    // pointer.
    QPointer<QMenu> m_menu;
    std::optional<QString> m_trustKey;
    Subscription m_trust;
    // Members are destroyed in reverse order, so the watcher goes first, while the model, tables
    // and theme above still exist.
    ProviderWatcher m_watcher;
};
