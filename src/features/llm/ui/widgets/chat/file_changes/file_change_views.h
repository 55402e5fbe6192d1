#pragma once

#include "features/llm/domain/models/runtime/run_records.h"

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>

class ElidingLabel;
class I18nService;
class QLabel;
class QWidget;

// The views of one staged file change and the building blocks the review dialog and
// the file-changes card share: the vocabulary's colour, icon and badge,
// chips, strips and placeholders.
namespace file_changes {

QFont pixelFont(const QFont &base, int pixels, bool semibold = false);
// One line cut with an ellipsis to the width it gets; the whole text as its tooltip.
ElidingLabel *elidedLine(const QString &text, QWidget *parent);
QColor actionColor(const QWidget *widget, FileChangeAction action);

QLabel *chip(const QString &text, const QColor &colour, QWidget *parent);
QLabel *actionBadge(const I18nService &i18n, FileChangeAction action, QWidget *parent);
QLabel *actionIcon(FileChangeAction action, QWidget *parent);
QWidget *columnHeader(const QString &label, const QColor &colour, QWidget *parent);
QWidget *truncationBanner(const QString &text, QWidget *parent);
QWidget *diffToolbar(const I18nService &i18n, const QString &title, const FileChangeItem &change, QWidget *parent);

// The unified view of a diff text (the change's own or its fallback);
// wholeNewContent titles a fallback that lists a changed file's new text.
QWidget *buildUnifiedDiff(const I18nService &i18n, const FileChangeItem &change, const QString &diff,
                          bool wholeNewContent, QWidget *parent);
QWidget *buildSideBySide(const I18nService &i18n, const FileChangeItem &change, QWidget *parent);
QWidget *buildLineListView(const QStringList &lines, int rowCount, QWidget *parent);
QWidget *buildSingleContentView(const I18nService &i18n, const QColor &colour, const QString &content,
                                const QString &label, QWidget *parent);
QWidget *buildGitLogView(const I18nService &i18n, const QString &gitLog, QWidget *parent);
QWidget *buildMkdirPlaceholder(const I18nService &i18n, const FileChangeItem &change, QWidget *parent);
QWidget *buildBinaryPlaceholder(const I18nService &i18n, const FileChangeItem &change, QWidget *parent);

} // namespace file_changes
