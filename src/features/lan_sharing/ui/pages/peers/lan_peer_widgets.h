#pragma once

#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One line of plain text, cut with an ellipsis to the width it gets; the
// whole text stays in text() and the tooltip.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ~ElidedLabel() override;
    void setText(const QString &text);
    QString text() const { return m_full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_full;
};

// Caps a wrapping label at a number of lines of its styled font; call it
// after the label's style sheet is set.
void limitLabelLines(QLabel *label, int lines);

// Puts content in place of what the host's layout shows; the old widgets
// leave the tree at once and are deleted once their events are done.
void replaceLanContent(QWidget *host, QWidget *content);

// A centred notice of the lower part that scrolls when taller than its area.
class LanPeerStateNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeerStateNotice)

public:
    LanPeerStateNotice(const QString &icon, const QColor &iconColor, int iconSize, const QString &title,
                       const QColor &titleColor, const QString &message, const QColor &messageColor,
                       QPushButton *action, QWidget *parent = nullptr);
    ~LanPeerStateNotice() override;
    QString title() const;
    QString message() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

class LanPeersSkeleton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeersSkeleton)

public:
    explicit LanPeersSkeleton(QWidget *parent = nullptr);
    ~LanPeersSkeleton() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_row = nullptr;
};

// The first page failed with nothing to show.
class LanPeerQueryError final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeerQueryError)

public:
    LanPeerQueryError(const QString &title, const QString &message, const QString &retry, QWidget *parent = nullptr);
    ~LanPeerQueryError() override;
    QString message() const;

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_message = nullptr;
};

// What the peer rows show and offer.
struct LanPeerListContent
{
    QList<LanPeerListItem> items;
    bool showSpaceBadge = false;
    bool primaryBrowse = false;
    bool compact = false;
    bool hasMore = false;
    bool loadingMore = false;
    int shown = 0;
    qint64 total = 0;
    std::optional<QString> loadMoreError;
    bool hasQuery = false;
};

// The merged pages as rows, the load-more button and the load-more error bar.
class LanPeerListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeerListView)

public:
    LanPeerListView(ProviderContainer *container, const LanPeerListContent &content, QWidget *parent = nullptr);
    ~LanPeerListView() override;
    int scrollPosition() const;
    // Applied once the rows are laid out.
    void setScrollPosition(int position);

Q_SIGNALS:
    void loadMoreRequested();
    void retryLastRequested();

private:
    void buildDirectory(ProviderContainer *container, const LanPeerListContent &content, QVBoxLayout *column);
    void buildLoadMore(ProviderContainer *container, const LanPeerListContent &content, QVBoxLayout *column);
    void buildLoadMoreError(ProviderContainer *container, const LanPeerListContent &content, QVBoxLayout *column);
    QScrollArea *m_scroll = nullptr;
};

// One peer row: avatar, name with badges, detail and its actions.
class LanPeerDirectoryTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeerDirectoryTile)

public:
    LanPeerDirectoryTile(ProviderContainer *container, const LanPeerListItem &item, bool showSpaceBadge,
                         bool primaryBrowse, bool compact, QWidget *parent = nullptr);
    ~LanPeerDirectoryTile() override;
    LanPeerInfo peer() const { return m_item.peer; }

Q_SIGNALS:
    void browseRequested(const LanPeerInfo &peer);
    void infoRequested(const LanPeerInfo &peer);
    void menuActionChosen(const LanPeerInfo &peer, const QString &action);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LanPeerListItem m_item;
    void buildTexts(ProviderContainer *container, QHBoxLayout *row, const QString &detail, bool isCapability,
                    bool showSpaceBadge);
    void buildActions(ProviderContainer *container, QHBoxLayout *row, bool compact);
    bool m_primaryBrowse = false;
};

// A dot or an icon beside a one-line label, at most 240 wide.
class LanSummaryChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanSummaryChip)

public:
    LanSummaryChip(const QString &icon, std::optional<QColor> dot, std::optional<QColor> tone, const QString &label,
                   bool medium, QWidget *parent = nullptr);
    ~LanSummaryChip() override;
    QString text() const;

private:
    QLabel *m_label = nullptr;
};

// One found peer in the search results.
class LanPeerSearchCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPeerSearchCard)

public:
    LanPeerSearchCard(ProviderContainer *container, const LanPeerInfo &peer, QWidget *parent = nullptr);
    ~LanPeerSearchCard() override;

Q_SIGNALS:
    void openRequested(const LanPeerInfo &peer);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LanPeerInfo m_peer;
};
