#pragma once

#include "core/state/provider_watcher.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class ProviderContainer;
class TranslationDropZone;
class TranslationErrorBar;

// The cues of the loaded file, one row each.
class SubtitleCueModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubtitleCueModel)

public:
    enum Role { EntryRole = Qt::UserRole + 1 };

    explicit SubtitleCueModel(QObject *parent = nullptr);
    ~SubtitleCueModel() override;

    void setEntries(const QList<SubtitleEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<SubtitleEntry> m_entries;
};

// Paints a cue as a card: number, time code, the original and, once
// translated, the translation beside it.
class SubtitleCueDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubtitleCueDelegate)

public:
    SubtitleCueDelegate(QString originalLabel, QString translatedLabel, QObject *parent = nullptr);
    ~SubtitleCueDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_original;
    QString m_translated;
};

// The subtitle tab: a drop zone until an SRT file is loaded, then its cues
// under a toolbar with reselect, start or cancel, and export.
class SubtitleTranslationTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubtitleTranslationTab)

public:
    explicit SubtitleTranslationTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~SubtitleTranslationTab() override;

    // Loads an .srt file (any case); anything else shows the notice.
    void loadFile(const QString &path);
    // The suggested export name for a loaded file name (or none).
    static QString exportFileName(const std::optional<QString> &loadedFileName);

    TranslationDropZone *dropZone() const { return m_dropZone; }
    SubtitleCueModel *cueModel() const { return m_model; }
    QPushButton *reselectButton() const { return m_reselect; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *startButton() const { return m_start; }
    QProgressBar *progressBar() const { return m_progress; }
    TranslationErrorBar *errorBar() const { return m_error; }

private:
    void render(const SubtitleTranslationState &state);
    void pickFile();
    void exportSrt();
    void applyTexts();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_fileIcon = nullptr;
    QLabel *m_fileLabel = nullptr;
    QPushButton *m_reselect = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_export = nullptr;
    QProgressBar *m_progress = nullptr;
    TranslationErrorBar *m_error = nullptr;
    TranslationDropZone *m_dropZone = nullptr;
    QListView *m_list = nullptr;
    SubtitleCueModel *m_model = nullptr;
};
