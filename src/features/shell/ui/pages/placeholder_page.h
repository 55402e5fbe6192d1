#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;

using PageArguments = QList<QPair<QString, QString>>;

// Stands for a page that its own feature provides: shows the page's name and
// the arguments the route gave it.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPage)

public:
    PlaceholderPage(ProviderContainer &container, QString pageName, PageArguments arguments, QWidget *parent = nullptr);
    ~PlaceholderPage() override;

    const QString &pageName() const { return m_pageName; }
    const PageArguments &arguments() const { return m_arguments; }
    QString argument(const QString &name) const;
    // A route that keeps its page hands it new arguments in place.
    void setArguments(PageArguments arguments);

private:
    void refresh();

    QString m_pageName;
    PageArguments m_arguments;
    QLabel *m_argumentsLabel = nullptr;
};
