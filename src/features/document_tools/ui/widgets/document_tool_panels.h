#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <optional>

class AdaptiveSidePanelLayout;
class DocumentStartButton;
class DocumentStatsBox;
class OutputFolderSelector;
class ProviderContainer;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ReorderableCardList;

struct DocumentFileListOptions
{
    QString badgeIcon;
    QString addText;
    QString addButtonName;
    QString hintText;
};

// The list side of a PDF page's work area: the count badge and add button,
// a line, the reorder hint and the reorderable cards.
class DocumentFileListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentFileListPanel)

public:
    DocumentFileListPanel(const ThemeData &theme, DocumentFileListOptions options, QWidget *parent = nullptr);
    ~DocumentFileListPanel() override;

    void setCountText(const QString &text);
    QString countText() const;
    ReorderableCardList *list() const { return m_list; }

Q_SIGNALS:
    void addRequested();
    // A card moved from one place in the list to another.
    void reordered(int from, int to);

private:
    QLabel *m_count = nullptr;
    ReorderableCardList *m_list = nullptr;
};

// One card of such a list: the drag handle, a leading box, the name with a
// line under it, and the actions at the end (below the name when narrow).
class DocumentEntryCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentEntryCard)

public:
    DocumentEntryCard(const ThemeData &theme, int entryId, QWidget *leading, const QString &name, QWidget *detail,
                      QWidget *actions, int compactNameLines, QWidget *parent = nullptr);
    ~DocumentEntryCard() override;

    int entryId() const { return m_entryId; }
    bool isCompact() const { return m_compact == 1; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int m_entryId;
    int m_compactNameLines;
    QLabel *m_name = nullptr;
    QWidget *m_actions = nullptr;
    QGridLayout *m_grid = nullptr;
    int m_compact = -1;
};

struct DocumentOutputSettingsOptions
{
    QString toolId;
    QString heading;
    QString defaultName;
    // Option cards between the folder card and the statistics.
    QList<QWidget *> extraCards;
    QStringList statLabels;
    QString startIcon;
    QString startText;
    QString busyText;
};

// The settings side of a PDF page: heading, output name, output folder, the
// page's own cards and statistics, and the start button fixed below.
class DocumentOutputSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentOutputSettingsPanel)

public:
    DocumentOutputSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                DocumentOutputSettingsOptions options, QWidget *parent = nullptr);
    ~DocumentOutputSettingsPanel() override;

    QLineEdit *nameField() const { return m_name; }
    OutputFolderSelector *folderSelector() const { return m_folder; }
    DocumentStatsBox *stats() const { return m_stats; }
    DocumentStartButton *startButton() const { return m_start; }

Q_SIGNALS:
    void selectFolderRequested();
    void clearFolderRequested();
    void startRequested();

private:
    void buildBottomBar(const ThemeData &theme, const DocumentOutputSettingsOptions &options, QVBoxLayout *outer);

    QLineEdit *m_name = nullptr;
    OutputFolderSelector *m_folder = nullptr;
    DocumentStatsBox *m_stats = nullptr;
    DocumentStartButton *m_start = nullptr;
};

// A PDF page's work area around its adaptive layout. Tab follows the
// screen, whatever order the controls were made in (cards and result come
// later): the list's controls, the settings, and the start button last.
class DocumentWorkArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentWorkArea)

public:
    DocumentWorkArea(AdaptiveSidePanelLayout *layout, QWidget *list, QWidget *settings, QWidget *parent = nullptr);
    ~DocumentWorkArea() override;

    // The area's tab stops in the order Tab visits them.
    QList<QWidget *> tabStops() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *m_list = nullptr;
    QWidget *m_settings = nullptr;
};

// The work area of a PDF page: list and settings beside each other when both
// fit, else the settings below.
DocumentWorkArea *buildDocumentWorkArea(const ThemeData &theme, QWidget *list, QWidget *settings,
                                        QWidget *parent = nullptr);
