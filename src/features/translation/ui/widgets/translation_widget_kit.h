#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QString>

class ProviderContainer;
class QColor;
class QFrame;
class QLabel;
class QScrollArea;
class QWidget;

// What the translation views share.

// The text of a key from the language tables, or its built-in fallback.
QString translationText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {});

// A one-pixel rule in the theme's divider colour.
QFrame *translationRule(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// A frameless vertical scroll area that resizes its content to its width.
QScrollArea *translationScrollArea(QWidget *parent);
// A small rounded label in the secondary-container colour.
QLabel *translationChip(const QString &text, QWidget *parent, int fontPixels = 11);
// Puts the text on the clipboard and shows the notice.
void copyTranslationText(ProviderContainer &container, const QString &text, const QString &notice);

#include <QtWidgets/QFrame>

#include <optional>

class QPushButton;

// The file name with "_translated" before its last extension ("a.b.srt" gives
// "a.b_translated.srt"; a name without a dot gets the suffix at its end).
QString translatedFileName(const QString &fileName);

// The notices of one kind of save; {path} and {error} are filled in.
struct TranslationSaveTexts
{
    const char *successKey;
    const char *successFallback;
    const char *failureKey;
    const char *failureFallback;
};

// Writes the text as UTF-8 on a worker, replacing the file whole (a failed
// write leaves the old one), and shows the outcome only while view lives.
void saveTranslationText(ProviderContainer &container, QWidget *view, QString path, QString text,
                         TranslationSaveTexts texts);

// A rounded error-container band with an icon and the message; hidden without one.
class TranslationErrorBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationErrorBar)

public:
    explicit TranslationErrorBar(QWidget *parent = nullptr);
    ~TranslationErrorBar() override;

    void setMessage(const std::optional<QString> &message);
    QLabel *label() const { return m_text; }
    void applyLook();

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

// The drop target of the file and subtitle tabs: a rounded box whose look
// follows a drag over it, a format hint and a pick button. Only local files
// are taken from a drop, in the order dropped.
class TranslationDropZone final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationDropZone)

public:
    struct Texts
    {
        QString idleIcon;
        QString idleTitle;
        QString dragIcon;
        QString dragTitle;
        QString hint;
        QString button;
    };

    explicit TranslationDropZone(QWidget *parent = nullptr);
    ~TranslationDropZone() override;

    void setTexts(Texts texts);
    bool isDragging() const { return m_dragging; }
    QPushButton *pickButton() const { return m_pick; }
    QLabel *titleLabel() const { return m_title; }

Q_SIGNALS:
    void pathsDropped(const QStringList &paths);
    void pickRequested();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDragging(bool dragging);
    void applyLook();

    Texts m_texts;
    bool m_dragging = false;
    QFrame *m_box = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_pick = nullptr;
};
