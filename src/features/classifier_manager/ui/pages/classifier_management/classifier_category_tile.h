#pragma once

#include "core/widgets/cards/tappable_card.h"
#include "features/classifier_manager/domain/models/classifier_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>

class ProviderContainer;
class QMenu;
class QToolButton;

// One category of the list: its label chips, the edit/delete menu, the
// model, the sample count and, when shared, the shared mark.
class CategoryTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryTile)

public:
    CategoryTile(ProviderContainer &container, const CategoryEntry &entry, QWidget *parent = nullptr);
    ~CategoryTile() override;

    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

private:
    QMenu *m_menu = nullptr;
};

// One review item: its labels (or its id), submitter, model and sample count.
class ReviewItemTile final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewItemTile)

public:
    ReviewItemTile(ProviderContainer &container, const ReviewItem &item, QWidget *parent = nullptr);
    ~ReviewItemTile() override;

    QString title() const { return m_title; }

Q_SIGNALS:
    void tapped();

private:
    QString m_title;
};

// An icon and a text in the theme's hint colour.
class SmallMeta final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmallMeta)

public:
    SmallMeta(const QString &icon, const QString &text, QWidget *parent = nullptr);
    ~SmallMeta() override;
};

// The loading placeholder of both panels: six cards of height 64 in a padded
// list (the caller puts it inside the shimmer).
class ClassifierSkeleton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClassifierSkeleton)

public:
    explicit ClassifierSkeleton(QWidget *parent = nullptr);
    ~ClassifierSkeleton() override;
};

// A small rounded chip with a text (a label's display path, a model).
QWidget *classifierChip(const QString &text, QWidget *parent);
