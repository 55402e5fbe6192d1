#pragma once

#include <QtWidgets/QWidget>

class ProviderContainer;
class QTabWidget;

// The environment screen ("/environment"): six tabs, system first, each
// showing its section page.
class EnvironmentPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnvironmentPage)

public:
    explicit EnvironmentPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~EnvironmentPage() override;

    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs = nullptr;
};
