#pragma once

#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QPlainTextEdit;
class QToolButton;
class QWidget;

// What the text tool pages (transform, diff, statistics, Markdown) share.

struct LoadedTextFile
{
    QString path;
    QString text;

    bool operator==(const LoadedTextFile &) const = default;
};

// The open dialog for one file of the extensions (with the title, if any),
// then the file read whole as strict UTF-8 on a worker. A cancel gives
// nothing; a file that cannot be read or is not UTF-8 throws.
QCoro::Task<std::optional<LoadedTextFile>> pickTextFile(QStringList extensions, QString title = {});

// pickTextFile for a page: a failure gives nothing, as a cancel does, and is
// reported with reportOpenFileFailed unless the page has gone meanwhile.
QCoro::Task<std::optional<LoadedTextFile>> openTextFile(QPointer<QWidget> page, ProviderContainer &container,
                                                        QStringList extensions, QString title = {});

// A file dropped on target (an editor or a panel) loads as if it had been
// picked: read the same way, the same notice on failure; the first file of a
// drop of several. Drags of text still reach the editor.
void takeTextFileDrops(QWidget *target, QPointer<QWidget> page, ProviderContainer &container,
                       std::function<void(const LoadedTextFile &)> onLoaded);

// The error notice "Open file failed: {error}" with the failure's text.
void reportOpenFileFailed(ProviderContainer &container, const QString &text);

// A plain-text editor in the system's fixed-width font of the given pixel
// size, with no frame and the theme's text colours. It takes pasted text, so
// Tab moves the focus on instead of typing a tab.
QPlainTextEdit *makeMonospaceEditor(const ThemeData &theme, int pixelSize, const QString &placeholder,
                                    QWidget *parent = nullptr);

// A round 44-pixel button in the primary colour holding one icon.
QToolButton *makeFilledIconButton(const ThemeData &theme, const QString &icon, const QString &tooltip,
                                  QWidget *parent = nullptr);

// A rounded box with a header row (icon, title, then the page's own items
// through header()) above a body that fills the rest.
class TextToolPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextToolPanel)

public:
    // Takes over the body.
    TextToolPanel(const ThemeData &theme, const QString &icon, const QString &title, QWidget *body,
                  QWidget *parent = nullptr);
    ~TextToolPanel() override;

    QHBoxLayout *header() const { return m_header; }

private:
    QHBoxLayout *m_header = nullptr;
};
