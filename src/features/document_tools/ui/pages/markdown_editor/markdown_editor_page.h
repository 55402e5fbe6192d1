#pragma once

#include "core/navigation/leave_guard.h"
#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class MarkdownEditorPanes;
class ProviderContainer;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class ResponsiveDialog;
struct LoadedTextFile;

// One Markdown document beside its live preview: new, open, save and save
// as, with a question before unsaved changes are lost, whichever way the
// page is left (back, sidebar, shortcut, window close).
class MarkdownEditorPage final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownEditorPage)

public:
    explicit MarkdownEditorPage(ProviderContainer &container, QWidget *parent = nullptr);
    // Closes an open unsaved-changes question with the page.
    ~MarkdownEditorPage() override;

    QString text() const;
    std::optional<QString> currentPath() const { return m_currentPath; }
    bool isModified() const { return m_modified; }
    bool isSaving() const { return m_saving; }
    QString titleText() const;
    QString lineCountText() const;
    QPlainTextEdit *editor() const;
    MarkdownEditorPanes *panes() const { return m_panes; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *saveAsButton() const { return m_saveAs; }
    // The question shown before unsaved changes would be lost, while open.
    ResponsiveDialog *openDialog() const;

    static QString defaultContent(ProviderContainer &container);
    // Save As keeps ".md" and ".markdown" (any case) and appends ".md" otherwise.
    static QString normalizeMarkdownPath(const QString &path);
    // Parts of the text between line feeds; an empty text has one.
    static int lineCount(const QString &text);

    void newFile();
    QCoro::Task<> openFile();
    QCoro::Task<> saveFile();
    QCoro::Task<> saveAs();
    // The app bar's back: asks first while the document is modified.
    void goBack();

    bool hasUnsavedWork() const override { return m_modified; }
    // Discard leaves a new document behind; Save proceeds once it kept all.
    void confirmLeave(std::function<void()> proceed) override;

private:
    void setEditorContent(const QString &text);
    void onTextChanged();
    void refresh();
    void refreshPreview();
    // Runs proceed at once for a clean document, else after Discard or a Save
    // that left it clean; Cancel (or closing the question) runs nothing.
    void showUnsavedChangesDialog(std::function<void()> proceed);
    QCoro::Task<> openPicked();
    void applyFile(const LoadedTextFile &file);
    QCoro::Task<bool> write(QString path, bool keepExisting);

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_currentPath;
    bool m_modified = false;
    bool m_saving = false;
    bool m_trackingPaused = false;
    // Counts change reports, so a save that overlapped an edit keeps the mark.
    quint64 m_changeCount = 0;
    int m_lineCount = 1;

    QWidget *m_appBar = nullptr;
    QLabel *m_modifiedMark = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_saveAs = nullptr;
    MarkdownEditorPanes *m_panes = nullptr;
    QTimer *m_previewTimer = nullptr;
    QPointer<ResponsiveDialog> m_dialog;
};
