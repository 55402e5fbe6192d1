#pragma once

#include "core/state/provider_container.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// One statement: the box before its wrapping text; a press on the text
// toggles it too.
class DeclarationCheck final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeclarationCheck)

public:
    DeclarationCheck(const QString &key, const QString &label, QWidget *parent = nullptr);
    ~DeclarationCheck() override;

    QCheckBox *checkBox() const { return m_box; }

Q_SIGNALS:
    void approvedChanged(bool approved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *m_box = nullptr;
    QLabel *m_label = nullptr;
};

// Opens the declaration above parent (a press outside does not close it);
// the declaration once all four statements are approved, none on cancel or
// when the dialog goes away otherwise. Every call starts unchecked.
QCoro::Task<std::optional<NetworkSharingDeclaration>> showNetworkSharingDeclarationDialog(QWidget *parent,
                                                                                          ProviderContainer &container);
