#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/classifier_manager/domain/models/classifier_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <exception>
#include <functional>
#include <optional>

class QTabBar;
class QVBoxLayout;
class ResponsiveDialog;

// The user's own categories: skeleton, error, empty or one tile per entry,
// with the edit and delete flows.
class CategoryListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryListPanel)

public:
    explicit CategoryListPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~CategoryListPanel() override;

    void showEditDialog(const CategoryEntry &entry, int index);
    ResponsiveDialog *showDeleteDialog(const CategoryEntry &entry);
    QCoro::Task<> deleteCategory(CategoryEntry entry);

Q_SIGNALS:
    void addRequested();

private:
    void render();
    QWidget *buildList(const QList<CategoryEntry> &entries);
    QWidget *buildEmpty();
    QWidget *buildError(const std::exception_ptr &error);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    AsyncValue<QList<CategoryEntry>> m_value;
    QString m_spaceId;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
};

// The review items of categories that others shared; opens the item the
// route names once while it lives.
class ReviewItemPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewItemPanel)

public:
    ReviewItemPanel(ProviderContainer &container, std::optional<QString> reviewId, QWidget *parent = nullptr);
    ~ReviewItemPanel() override;

    void setReviewId(std::optional<QString> reviewId);
    std::optional<QString> lastOpenedReviewId() const { return m_lastOpenedReviewId; }

private:
    void render();
    void maybeOpenInitialReview();
    QCoro::Task<> openInitialReview(QString id);
    void openReview(const ReviewItem &item);
    QWidget *buildList(const QList<ReviewItem> &items);
    QWidget *buildError(const std::exception_ptr &error);

    ProviderContainer &m_container;
    std::optional<QString> m_reviewId;
    std::optional<QString> m_lastOpenedReviewId;
    ProviderWatcher m_watcher;
    AsyncValue<QList<ReviewItem>> m_value;
    QString m_spaceId;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
};

// The classifier's screen: a header with the add action over two tabs, the
// own categories and the review items. A panel is built when its tab is
// shown and goes when the tab is left.
class ClassifierManagementPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClassifierManagementPage)

public:
    ClassifierManagementPage(ProviderContainer &container, std::optional<QString> reviewId = std::nullopt,
                             QWidget *parent = nullptr);
    ~ClassifierManagementPage() override;

    void setReviewId(std::optional<QString> reviewId);
    std::optional<QString> reviewId() const { return m_reviewId; }
    int selectedTab() const;
    void selectTab(int index);
    void showAddDialog();

private:
    void showTab(int index);

    ProviderContainer &m_container;
    std::optional<QString> m_reviewId;
    QTabBar *m_tabs = nullptr;
    QVBoxLayout *m_panelHost = nullptr;
    QPointer<CategoryListPanel> m_categoryPanel;
    QPointer<ReviewItemPanel> m_reviewPanel;
};
