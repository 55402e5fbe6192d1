#pragma once

#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;
class QVBoxLayout;

// One card of the document tools catalogue.
struct DocumentToolEntry
{
    QString id;
    QString title;
    QString description;
    QString icon;

    bool operator==(const DocumentToolEntry &) const = default;
};

struct DocumentToolGroup
{
    QString title;
    QString icon;
    QColor accent;
    QList<DocumentToolEntry> tools;

    bool operator==(const DocumentToolGroup &) const = default;
};

// The document tools catalogue at "/document-tools": 15 cards in four groups; a card pushes its
// tool's page onto the navigator showing the catalogue.
class DocumentToolsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentToolsPage)

public:
    explicit DocumentToolsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~DocumentToolsPage() override;

    // Titles in the language of the container's tables (the built-in Chinese
    // without a container).
    static QList<DocumentToolGroup> groups(const ThemeData &theme, ProviderContainer *container = nullptr);
    // The page a tool id opens, or null for an id outside the catalogue.
    static QWidget *createToolPage(ProviderContainer &container, const QString &id);
    // Pushes the tool's page; an unknown id pushes nothing and warns.
    bool openTool(const QString &id);

private:
    // Reads the theme and the tables again and rebuilds the groups.
    void refresh();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_column = nullptr;
    // The text styles the groups were built with.
    TextTheme m_textTheme;
};
