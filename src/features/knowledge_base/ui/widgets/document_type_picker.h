#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/domain/models/document_type.h"

#include <QtWidgets/QWidget>

class ProgressRing;
class QComboBox;
class QLabel;
class QStandardItemModel;

// The document type field of the knowledge base form: the catalogue's types
// under their domain headers in the interface language. It keeps no value of
// its own: the form stores the reported id and passes it back.
class DocumentTypePicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentTypePicker)

public:
    static inline const QString kDividerPrefix = QStringLiteral("__divider_");

    DocumentTypePicker(ProviderContainer &container, const QString &value, QWidget *parent = nullptr);
    ~DocumentTypePicker() override;

    void setValue(const QString &value);
    QString value() const { return m_value; }
    QComboBox *comboBox() const { return m_combo; }
    QLabel *errorLabel() const { return m_error; }
    void retranslate();

Q_SIGNALS:
    // The user picked a type (never a divider).
    void typeChosen(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void showSelection();
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QString m_value;
    AsyncValue<QList<DocumentDomainGroup>> m_groups;
    QLabel *m_label = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_error = nullptr;
    QComboBox *m_combo = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_helper = nullptr;
};
