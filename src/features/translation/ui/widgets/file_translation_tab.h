/*
 * Declares the widgets for translating files: a tab, a panel of output settings and a card for a
 * single queued file. All three hold the same kind of reference to a ProviderContainer, which they
 * do not own and which must outlive them. The tab and the panel each pair that reference with a
 * ProviderWatcher and a render() that takes the state to show. A card has no watcher, so its
 * content comes in through setItem(). Child widgets are kept as plain pointers that start out
 * null.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ProgressRing;
class ProviderContainer;
class TranslationDropZone;

// One queued file: its icon, name and status, and the actions its status allows;
// a finished translation unfolds read-only below.
class FileTranslationCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTranslationCard)

public:
    FileTranslationCard(ProviderContainer &container, QWidget *parent = nullptr);
    ~FileTranslationCard() override;

    // With no watcher of its own, a card shows a later status only when its owner hands it the
    // item again.
    void setItem(const FileTranslateItem &item);
    // Refers to the card's own member, so a caller that needs the value beyond the card's lifetime
    // has to copy it.
    const FileTranslateItem &item() const { return m_item; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *retryButton() const { return m_retry; }
    QToolButton *removeButton() const { return m_remove; }
    QLabel *statusLabel() const { return m_statusText; }

private:
    void saveTranslated();
    void refresh();

    ProviderContainer &m_container;
    FileTranslateItem m_item;
    // View state of this card, held apart from the item because the item carries no such flag to
    // this class.
    bool m_expanded = false;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QToolButton *m_expand = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_retry = nullptr;
    QToolButton *m_remove = nullptr;
    QPlainTextEdit *m_translation = nullptr;
};

// The output settings sent with every file: format, folder and two switches.
class FileOutputConfigPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileOutputConfigPanel)

public:
    explicit FileOutputConfigPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~FileOutputConfigPanel() override;

    // Above 1.2 the controls stack, as they do below 520 px.
    void setTextScaleFactor(double factor);
    bool isStacked() const { return m_stacked; }
    QComboBox *formatBox() const { return m_format; }
    QPushButton *outputDirField() const { return m_dir; }
    QCheckBox *preserveLayoutSwitch() const { return m_preserve; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *labelledCell(const QString &label, QWidget *field);
    void buildFormatCell();
    void buildDirCell();
    void buildOptions();
    void render(const FileTranslationOutputConfig &config);
    void arrange();
    void pickFolder();
    // Takes the edit as a function on a mutable config, so a caller names just the field it alters
    // and need not restate the others.
    void change(const std::function<void(FileTranslationOutputConfig &)> &edit);

    ProviderContainer &m_container;
    // As a member it is destroyed before the QFrame base deletes its child widgets.
    ProviderWatcher m_watcher;
    double m_textScale = 1.0;
    bool m_stacked = false;
    // False is a real value for m_stacked, so this second flag can tell "not laid out yet" from
    // "laid out side by side".
    bool m_arranged = false;
    QGridLayout *m_grid = nullptr;
    QWidget *m_formatCell = nullptr;
    QComboBox *m_format = nullptr;
    QWidget *m_dirCell = nullptr;
    QPushButton *m_dir = nullptr;
    QToolButton *m_defaultDir = nullptr;
    QCheckBox *m_preserve = nullptr;
    QCheckBox *m_code = nullptr;
};

// The file tab: a drop zone until files are queued, then their cards under a
// toolbar with the statistics, "清除" and "翻译全部".
class FileTranslationTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTranslationTab)

public:
    explicit FileTranslationTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~FileTranslationTab() override;

    static const QStringList &supportedExtensions();
    // The paths whose extension is supported, with the extension as written.
    static QList<FileToTranslate> acceptedFiles(const QStringList &paths);
    void addPaths(const QStringList &paths);

    TranslationDropZone *dropZone() const { return m_dropZone; }
    QWidget *fileList() const { return m_listScroll; }
    // The list is a copy but the pointers are not: they refer to the tab's own cards and are valid
    // only while those exist.
    QList<FileTranslationCard *> cards() const { return m_cards; }
    QPushButton *clearButton() const { return m_clear; }

private:
    void render(const FileTranslationState &state);
    void pickFiles();
    void applyTexts();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QToolButton *m_configToggle = nullptr;
    QLabel *m_stats = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_translateAll = nullptr;
    FileOutputConfigPanel *m_panel = nullptr;
    TranslationDropZone *m_dropZone = nullptr;
    QWidget *m_listScroll = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<FileTranslationCard *> m_cards;
};
