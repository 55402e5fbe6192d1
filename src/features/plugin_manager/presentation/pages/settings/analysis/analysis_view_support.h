#pragma once

#include <QtCore/QString>

#include <exception>

class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small helpers the analysis views share.
namespace analysis_view {

// The text of a key in the current language, else the given Chinese text.
QString text(ProviderContainer &container, const char *key, const QString &fallback);
// variant: "filled", "outlined", "tonal" or "text"; icon is a Material icon name.
QPushButton *button(QWidget *parent, const QString &label, const QString &icon, const char *variant);
QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &tooltip, bool danger = false);
// A field under its caption; the field is taken over.
QWidget *captioned(QWidget *parent, const QString &label, QWidget *field);
// Stacked when compact, else side by side 12 apart.
void addPair(QVBoxLayout *column, bool compact, QWidget *first, QWidget *second);
// Three skeleton rows while a list loads.
QWidget *listPlaceholders();
// Replaces the body of a list view with the widget built for a new value.
void replaceBody(QVBoxLayout *layout, QWidget *&body, QWidget *next);
// The file row of an import dialog: a read-only path box captioned "导入文件"
// (placeholder "未选择文件") and a "Select file" button that picks one .txt
// file through the platform picker; a cancelled pick changes nothing. The
// box is named prefix + "-path", the button prefix + "-pick".
QLineEdit *addImportFileRow(ProviderContainer &container, QWidget *content, QVBoxLayout *column,
    const QString &prefix);
// A muted hint line under a dialog's fields.
QLabel *hint(QWidget *parent, const QString &text);
// The warning of an import without a chosen file.
void warnImportFileRequired(ProviderContainer &container);
// A load for editing failed: an error notice, no dialog.
void showLoadFailure(ProviderContainer &container, const std::exception_ptr &error);

} // namespace analysis_view
