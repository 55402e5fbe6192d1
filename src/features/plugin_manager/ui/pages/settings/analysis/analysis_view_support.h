#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>

class ProviderContainer;
class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ResponsiveDialog;
struct TextStyle;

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
QLineEdit *addImportFileRow(ProviderContainer &container, QWidget *content, QVBoxLayout *column, const QString &prefix);
// A label of one text style and colour; extraCss is appended to its style sheet.
QLabel *styledLabel(const QString &value, const TextStyle &style, const QColor &color, QWidget *parent,
                    const QString &extraCss = {});
// A muted hint line under a dialog's fields.
QLabel *hint(QWidget *parent, const QString &text);
// The warning of an import without a chosen file.
void warnImportFileRequired(ProviderContainer &container);
// A dialog above parent with its automation name and title; it deletes itself when closed.
ResponsiveDialog *newDialog(QWidget *parent, const QString &name, const QString &title,
                            bool barrierDismissible = false);
// A dialog's two actions: "取消" (closes) and a filled confirm button, named
// confirmName, which the caller connects.
QPushButton *addDialogButtons(ProviderContainer &container, ResponsiveDialog *dialog, const QString &confirmLabel,
                              const QString &confirmName);
// The actions of an import dialog: "Import" without a chosen file warns and
// keeps the dialog open, else closes it and hands on the path.
void addImportButtons(ProviderContainer &container, ResponsiveDialog *dialog, QLineEdit *path,
                      const QString &confirmName, std::function<void(const QString &path)> onImport);
// The destructive confirmation with the usual "删除" and "取消"; onConfirmed
// runs only on a confirmation while parent still exists.
ResponsiveDialog *confirmDelete(QWidget *parent, ProviderContainer &container, const QString &title,
                                const QString &message, const QString &confirmName, std::function<void()> onConfirmed);
// A load for editing failed: an error notice, no dialog.
void showLoadFailure(ProviderContainer &container, const std::exception_ptr &error);

} // namespace analysis_view
