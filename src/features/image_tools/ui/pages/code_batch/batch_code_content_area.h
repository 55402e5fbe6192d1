#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class BatchCodeRunner;
class ProviderContainer;
class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The left side of the batch code pages: header with the line count and
// clear button, hint, the lines field, an optional preview and the progress
// box of the runner's last run. keyPrefix is "image_tools.batch_qrcode." or
// "image_tools.batch_barcode.".
class BatchCodeContentArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchCodeContentArea)

public:
    BatchCodeContentArea(ProviderContainer &container, const ThemeData &theme, const QString &keyPrefix,
                         const QString &inputHint, BatchCodeRunner &runner, QWidget *parent = nullptr);
    ~BatchCodeContentArea() override;

    QPlainTextEdit *field() const { return m_field; }
    QStringList lines() const;
    void setPlaceholder(const QString &text);
    // Below the medium width the clear button stands under title and badge,
    // aligned right; otherwise it ends their row.
    void setClearBelowUnderMedium(bool below);
    bool clearStandsBelow() const { return m_clearBelow; }
    // Put below the field, above the progress box.
    void setPreview(QWidget *preview);
    QLabel *progressText() const { return m_progressText; }
    QLabel *failedText() const { return m_failedText; }
    QFrame *progressBox() const { return m_progress; }
    // Follows the field and the runner.
    void refresh();

Q_SIGNALS:
    void linesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildProgress();
    void arrangeHeader();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QString m_prefix;
    BatchCodeRunner &m_runner;
    QGridLayout *m_header = nullptr;
    bool m_clearBelowUnderMedium = false;
    bool m_clearBelow = false;
    QLabel *m_badge = nullptr;
    QPushButton *m_clear = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QVBoxLayout *m_column = nullptr;
    QFrame *m_progress = nullptr;
    QWidget *m_ring = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_failedText = nullptr;
};
