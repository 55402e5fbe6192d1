#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_container.h"
#include "features/lan_sharing/domain/models/lan_remote_models.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QCoro/QCoroTask>

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <optional>

class LanPageAppBar;
class QCheckBox;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One level below the peer's top level.
struct RemoteBreadcrumbItem
{
    QString shareId;
    QString path;
    QString name;

    bool operator==(const RemoteBreadcrumbItem &) const = default;
};

// One entry of the listing: icon, name and size line, download and (for
// folders) a chevron; in selection mode a checkbox. A press held 500 ms is a
// long press.
class RemoteEntryTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteEntryTile)

public:
    RemoteEntryTile(ProviderContainer *container, const RemoteEntry &entry, bool selectionMode, bool selected,
                    bool compact, QWidget *parent = nullptr);
    ~RemoteEntryTile() override;

    const RemoteEntry &entry() const { return m_entry; }
    QCheckBox *checkBox() const { return m_check; }

    static constexpr int kLongPressMs = 500;

Q_SIGNALS:
    void tapped();
    void longPressed();
    void downloadRequested();
    void toggled();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RemoteEntry m_entry;
    void buildTexts(QHBoxLayout *row, bool compact);
    void buildDownload(ProviderContainer *container, QHBoxLayout *row, bool selectionMode, bool compact);
    QCheckBox *m_check = nullptr;
    QTimer m_pressTimer;
    bool m_longPressed = false;
};

// A peer's shares and their folders: breadcrumbs, the listing of the current
// level and single and batch downloads into a picked folder, followed in the
// task monitor.
class RemoteBrowserPage final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteBrowserPage)

public:
    RemoteBrowserPage(ProviderContainer &container, QString peerId, QString peerName, QWidget *parent = nullptr);
    ~RemoteBrowserPage() override;

    QString peerId() const { return m_peerId; }
    QString peerName() const { return m_peerName; }
    QList<RemoteBreadcrumbItem> breadcrumbs() const { return m_breadcrumbs; }
    bool selectionMode() const { return m_selectionMode; }
    QSet<QString> selectedPaths() const { return m_selectedPaths; }
    BrowseParams currentParams() const;
    QString title() const;
    // "skeleton", "error", "empty" or "list".
    QString bodyState() const { return m_bodyState; }
    QString bodyMessage() const { return m_bodyMessage; }
    // The listing shown or kept while reloading or after a failed reload.
    std::optional<RemoteDirectoryResult> listingAtHand() const;
    QList<RemoteEntryTile *> tiles() const;
    LanPageAppBar *appBar() const { return m_bar; }
    QToolButton *selectAllButton() const { return m_selectAll; }

    void navigateInto(const RemoteEntry &entry);
    // A negative index returns to the top level.
    void navigateTo(int index);
    void navigateBack();
    void toggleSelection(const RemoteEntry &entry);
    void setSelectionMode(bool on);
    void pressSelectAll();
    // Replaces the current listing (the app bar's refresh, F5 and retry).
    void refresh();
    QCoro::Task<> startDownload(RemoteEntry entry);
    QCoro::Task<> startBatchDownload(RemoteDirectoryResult listing);

    static constexpr int kEnterMs = 120;
    static constexpr int kExitMs = 90;

protected:
    void render() override;

private:
    void watchCurrent();
    void renderBar();
    void renderBreadcrumbs();
    void renderBody();
    QString t(const char *key, const char *fallback, const TrArgs &args = {}) const;
    QString resolveShareId(const RemoteEntry &entry) const;

    ProviderContainer &m_container;
    QString m_peerId;
    QString m_peerName;
    QList<RemoteBreadcrumbItem> m_breadcrumbs;
    bool m_selectionMode = false;
    QSet<QString> m_selectedPaths;
    Subscription m_listing;
    QString m_bodyState;
    QString m_bodyMessage;

    LanPageAppBar *m_bar = nullptr;
    QToolButton *m_multiSelect = nullptr;
    QToolButton *m_selectAll = nullptr;
    QToolButton *m_downloadSelected = nullptr;
    QToolButton *m_refresh = nullptr;
    QScrollArea *m_crumbs = nullptr;
    QWidget *m_bodyHost = nullptr;
};
