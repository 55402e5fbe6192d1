#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/hash_result.h"

#include <QtWidgets/QFrame>

#include <optional>

class ProviderContainer;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The file part of the hash page: a prompt with Select File without a file;
// with one, its name and size, and recalculate and clear (a spinner while a
// calculation runs). Below 600 wide the buttons go under the name.
class FileHashSelector final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashSelector)

public:
    FileHashSelector(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~FileHashSelector() override;

    // No name: the prompt. A size only once values exist.
    void setState(const std::optional<QString> &name, const std::optional<QString> &size, bool calculating);

Q_SIGNALS:
    void selectRequested();
    void recalculateRequested();
    void clearRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The prompt and Select File, shown without a file.
    QWidget *buildEmpty(ProviderContainer &container, const ThemeData &theme);
    // Name, size and the buttons of a chosen file.
    QWidget *buildSelected(ProviderContainer &container, const ThemeData &theme);
    void arrange();
    void fitStack();

    QStackedWidget *m_stack = nullptr;
    QWidget *m_selected = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_size = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_spinner = nullptr;
    QToolButton *m_recalculate = nullptr;
    QToolButton *m_clear = nullptr;
    int m_compact = -1;
};

// One value row: label, the value (selectable, wrapped anywhere when it is
// longer than the row) and copy; below 600 wide label and copy share a line
// above it.
class FileHashRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashRow)

public:
    FileHashRow(ProviderContainer &container, const ThemeData &theme, const QString &label, bool isLong,
                QWidget *parent = nullptr);
    ~FileHashRow() override;

    void setValue(const QString &value);
    bool isCompactLayout() const { return m_compact == 1; }

Q_SIGNALS:
    void copyRequested(const QString &label, const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString value() const;
    void arrange();
    void fitValue();

    QString m_labelText;
    bool m_long = false;
    QLabel *m_label = nullptr;
    QPlainTextEdit *m_value = nullptr;
    QToolButton *m_copy = nullptr;
    int m_compact = -1;
};

// The five values, in the order MD5, SHA-1, SHA-256, SHA-512, CRC32.
class FileHashResults final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashResults)

public:
    FileHashResults(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~FileHashResults() override;

    void setResult(const HashResult &result);

Q_SIGNALS:
    // A row's copy button.
    void copyRequested(const QString &label, const QString &value);

private:
    QList<FileHashRow *> m_rows;
};

// The pasted value and what it matched: a thin faint border without a
// message, a thick one in the success or error colour with one.
class FileHashVerifyBox final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashVerifyBox)

public:
    FileHashVerifyBox(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~FileHashVerifyBox() override;

    QPlainTextEdit *input() const { return m_input; }
    QString text() const;
    void clearText();
    // matched: none without a message.
    void setMessage(const std::optional<QString> &message, std::optional<bool> matched);
    QString messageText() const;
    bool showsMessage() const;
    int borderWidth() const { return m_borderWidth; }

Q_SIGNALS:
    // The pasted value changed.
    void edited();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyBorder(const QColor &color, int width);
    void fitInput();

    ThemeData m_theme;
    QPlainTextEdit *m_input = nullptr;
    QWidget *m_message = nullptr;
    QLabel *m_messageIcon = nullptr;
    QLabel *m_messageText = nullptr;
    int m_borderWidth = 1;
};
