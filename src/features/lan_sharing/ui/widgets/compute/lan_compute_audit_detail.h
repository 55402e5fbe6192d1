#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_compute_models.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// A label and its value: side by side (2 : 3, the value at the end) from
// 280 px, the value under the label below that. An empty value reads "—".
class ComputeAuditDetailRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComputeAuditDetailRow)

public:
    // copyKey: when given, a copy button (that objectName) puts exactly the
    // value on the clipboard; it is disabled for an empty value.
    ComputeAuditDetailRow(const QString &label, const QString &value, const QColor &valueColor, const QString &copyKey,
                          const QString &copyTooltip, QWidget *parent = nullptr);
    ~ComputeAuditDetailRow() override;

    QString label() const;
    QString valueText() const;
    QToolButton *copyButton() const { return m_copy; }
    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_texts = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    QToolButton *m_copy = nullptr;
};

// Everything one receipt says, in sections, and the diagnostic summary button.
class LanComputeAuditDetail final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditDetail)

public:
    LanComputeAuditDetail(ProviderContainer &container, LanComputeReceiptAuditRecord record, QWidget *parent = nullptr);
    ~LanComputeAuditDetail() override;

    const LanComputeReceiptAuditRecord &record() const { return m_record; }
    // The row of a label as shown, or null when the receipt leaves it out.
    ComputeAuditDetailRow *row(const QString &label) const;
    // Puts the summary on the clipboard, then raises the success notice.
    void copyDiagnosticSummary();

protected:
    void render() override;

private:
    QString t(const char *key, const char *fallback) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanComputeReceiptAuditRecord m_record;
    QScrollArea *m_scroll = nullptr;
};

// The detail as a page of its own (narrow windows), at most 760 wide.
class LanComputeAuditDetailPage final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditDetailPage)

public:
    LanComputeAuditDetailPage(ProviderContainer &container, LanComputeReceiptAuditRecord record,
                              QWidget *parent = nullptr);
    ~LanComputeAuditDetailPage() override;

    LanComputeAuditDetail *detail() const { return m_detail; }

protected:
    void render() override;

private:
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanPageAppBar *m_bar = nullptr;
    LanComputeAuditDetail *m_detail = nullptr;
};
