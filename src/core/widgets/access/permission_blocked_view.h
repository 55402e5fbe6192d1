#pragma once

#include "core/widgets/access/access_block.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ProviderContainer;
class QLabel;
class ProgressRing;
class QPushButton;

// What a page shows in place of its content when the failure blocks it:
// not logged in, or the local service cannot be reached, with a reload.
class PermissionBlockedView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionBlockedView)

public:
    using Reload = std::function<QCoro::Task<>()>;

    // container (optional) supplies the translations.
    PermissionBlockedView(AccessBlock block, Reload onReload, ProviderContainer *container = nullptr,
                          QWidget *parent = nullptr);
    ~PermissionBlockedView() override;

    QString title() const;
    QString message() const;
    bool isRetrying() const { return m_retrying; }
    // Runs the reload once at a time; a press while one runs does nothing.
    // The reload's failure is passed on to whoever awaits this.
    QCoro::Task<> reload();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    void setRetrying(bool retrying);

    AccessBlock m_block;
    Reload m_onReload;
    ProviderContainer *m_container = nullptr;
    bool m_retrying = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QWidget *m_content = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_reload = nullptr;
    ProgressRing *m_spinner = nullptr;
};
