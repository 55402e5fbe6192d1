#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <optional>

class AppRouter;
class QHBoxLayout;
class QLabel;
class UserMenuButton;

// The bar above the pages: the page title (centred, shown whenever it fits
// clear of the user menu, cut with an ellipsis) and the user menu at the
// right end.
class AppTopBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTopBar)

public:
    AppTopBar(ProviderContainer &container, AppRouter &router, QWidget *parent = nullptr);
    ~AppTopBar() override;

    UserMenuButton *userMenu() const { return m_userMenu; }
    QString title() const;
    QLabel *titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retitle();
    void relayout();

    AppRouter &m_router;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    QString m_fullTitle;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_title = nullptr;
    UserMenuButton *m_userMenu = nullptr;
    ProviderWatcher m_watcher;
};
