#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/presentation/providers/local_share_paths_provider.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

#include <optional>

class LanPageAppBar;
class QPushButton;
class ResponsiveDialog;

// One share: its icon, name and local path, and the remove button.
class LocalShareTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalShareTile)

public:
    LocalShareTile(ProviderContainer *container, const SharedPathInfo &share, bool compact, QWidget *parent = nullptr);
    ~LocalShareTile() override;
    const SharedPathInfo &share() const { return m_share; }

Q_SIGNALS:
    void removeRequested();

private:
    SharedPathInfo m_share;
};

// One choice of the add sheet: icon, title and subtitle; a click, Enter or
// Space activates it.
class LocalShareSheetEntry final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalShareSheetEntry)

public:
    LocalShareSheetEntry(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    ~LocalShareSheetEntry() override;

Q_SIGNALS:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hover = false;
};

// This node's shares: add folders (with a name) and files, remove shares.
// Removing a share never deletes local files.
class LocalSharesPage final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalSharesPage)

public:
    explicit LocalSharesPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LocalSharesPage() override;

    // "skeleton", "error", "empty", "list" or "grid".
    QString bodyState() const { return m_bodyState; }
    QString bodyMessage() const { return m_bodyMessage; }
    QPushButton *addButton() const { return m_add; }
    bool isAddButtonExtended() const { return m_addExtended; }
    QList<LocalShareTile *> tiles() const;

    void refresh();
    ResponsiveDialog *showAddOptions();
    QCoro::Task<> addDirectory();
    QCoro::Task<> addFiles();
    QCoro::Task<> confirmRemove(SharedPathInfo share);

protected:
    void render() override;
    // The grid's columns follow every width.
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAddButton();
    QCoro::Task<std::optional<QString>> showNameDialog(QString proposal);
    QString t(const char *key, const char *fallback, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanPageAppBar *m_bar = nullptr;
    QWidget *m_bodyHost = nullptr;
    QPushButton *m_add = nullptr;
    bool m_addExtended = false;
    QString m_bodyState;
    QString m_bodyMessage;
};
