#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class QHBoxLayout;
class QTabWidget;

// The language-resources tab: a language picker above eleven sub-tabs, each
// built for the chosen language. Every language change rebuilds all views.
class DictionaryManagementTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictionaryManagementTab)

public:
    static constexpr int kSubTabCount = 11;

    explicit DictionaryManagementTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~DictionaryManagementTab() override;

    QTabWidget *tabs() const { return m_tabs; }
    // The language the sub-tabs were last built for.
    const QString &builtLanguage() const { return m_language; }

private:
    void rebuildViews(const QString &language);
    void renderLanguages();

    ProviderContainer &m_container;
    QString m_language;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_languageState = nullptr;
    QTabWidget *m_tabs = nullptr;
    ProviderWatcher m_watcher;
};
