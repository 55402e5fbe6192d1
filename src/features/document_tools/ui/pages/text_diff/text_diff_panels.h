#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/diff_result.h"

#include <QtWidgets/QWidget>

class DiffLineModel;
class ProviderContainer;
class QLabel;
class QListView;
class QPlainTextEdit;
class QScrollBar;
class QStackedWidget;
class QToolButton;

enum class DiffSide {
    left,
    right,
};

// One side of the diff page: a header (icon, title, loaded file's name, open
// and clear buttons) over the editor, or over the side's block list once a
// result is shown.
class DiffSidePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffSidePanel)

public:
    DiffSidePanel(ProviderContainer &container, const ThemeData &theme, DiffSide side, QWidget *parent = nullptr);
    ~DiffSidePanel() override;

    QPlainTextEdit *editor() const { return m_editor; }
    QListView *list() const { return m_list; }
    DiffLineModel *model() const { return m_model; }
    // The base name of the loaded file; empty hides it.
    void setFileName(const QString &name);
    // Blocks switch to the list; nothing returns to the editor. text is the
    // one the blocks point into (their result's side), kept with them.
    void showBlocks(const QList<DiffBlock> *blocks, const QString &text = {});
    bool showsBlocks() const;
    // The vertical scroll bar of the view now shown.
    QScrollBar *activeScrollBar() const;

Q_SIGNALS:
    // The view now shown scrolled to value.
    void scrolled(int value);
    void openRequested();
    void clearRequested();

private:
    // The icon, title, file name and the open and clear buttons.
    QWidget *buildHeader(ProviderContainer &container, const ThemeData &theme, DiffSide side, const QString &prefix,
                         const QString &titleText);
    // The editor and the block list, one shown at a time.
    QWidget *buildBody(ProviderContainer &container, const ThemeData &theme, const QString &prefix,
                       const QString &titleText);

    QPlainTextEdit *m_editor = nullptr;
    QListView *m_list = nullptr;
    DiffLineModel *m_model = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_fileName = nullptr;
    QToolButton *m_clear = nullptr;
};

// Above the panels while a result is shown: four count chips and the
// similarity, coloured by how close the texts are.
class DiffStatsBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffStatsBar)

public:
    DiffStatsBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DiffStatsBar() override;

    void setResult(const DiffResult &result);
    // success from 0.9, warning from 0.5, danger below.
    static QColor similarityColorFor(const ThemeData &theme, double similarity);

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<QLabel *> m_chipLabels;
    QLabel *m_similarity = nullptr;
};
