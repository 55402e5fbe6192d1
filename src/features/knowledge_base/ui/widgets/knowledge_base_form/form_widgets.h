#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ElidingLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class ToggleSwitch;

// A labelled text field of the knowledge base form: caption, the input with
// an optional unit after it, and the message of the last validation under it.
class FormTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormTextField)

public:
    // lines > 1 makes a plain multi-line input.
    FormTextField(const QString &key, int lines, QWidget *parent = nullptr);
    ~FormTextField() override;

    QString text() const;
    void setText(const QString &text);
    void setTexts(const QString &label, const QString &hint, const QString &suffix = {});
    // The message under the field; empty hides it.
    void setError(const QString &message);
    QString error() const;
    QLineEdit *lineEdit() const { return m_line; }
    void applyTheme();

Q_SIGNALS:
    void textEdited();

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QLabel *m_suffix = nullptr;
    QLabel *m_error = nullptr;
};

// A bordered box with an icon before its texts (notices and hints).
class FormNoticeBox final : public QFrame
{
    Q_OBJECT

public:
    FormNoticeBox(const QString &key, const QString &icon, QWidget *parent = nullptr);
    // Each line: text, semi-bold, small.
    struct Line
    {
        QString text;
        bool strong = false;
        bool small = false;
    };
    void setLines(const QList<Line> &lines);
    QStringList texts() const;
    void applyTheme();

private:
    QString m_icon;
    QLabel *m_mark = nullptr;
    QList<QLabel *> m_labels;
};

// The heading of a section: an 18-pixel icon in the section's colour, then
// the bold title cut with an ellipsis.
class FormSectionTitle final : public QWidget
{
    Q_OBJECT

public:
    using ColorOf = std::function<QColor(const QWidget *)>;
    FormSectionTitle(const QString &icon, ColorOf color, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    void applyTheme();

private:
    QString m_icon;
    ColorOf m_color;
    QLabel *m_mark = nullptr;
    ElidingLabel *m_title = nullptr;
};

// A label's chip with its delete mark.
class FormLabelChip final : public QFrame
{
    Q_OBJECT

public:
    FormLabelChip(const QString &label, const QString &deleteTip, QWidget *parent = nullptr);
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void deleteRequested();

private:
    QToolButton *m_delete = nullptr;
};

// A switch row: title and subtitle, the switch at the end.
QWidget *formSwitchRow(QWidget *parent, const QString &key, QLabel **title, QLabel **subtitle, ToggleSwitch **toggle);

// A compact chip reading "label: value".
QLabel *formInfoChip(const QString &label, const QString &value, QWidget *parent);

// Small muted or coloured text.
void styleSmallText(QLabel *label, const QColor &color, bool strong = false);
