#pragma once

#include "core/state/provider_watcher.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class SettingsSubpageBar;

// One bundled licence: the library, its licence's name and the full text.
struct BundledLicense
{
    QString name;
    QString license;
    QString text;
};

// The licence texts of the libraries the application links, committed as
// resources under ":/assets/licenses"; an index names them in order.
QList<BundledLicense> bundledLicenses();

// The libraries beside their licence texts, which are selectable.
class OpenSourceLicensesPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenSourceLicensesPage)

public:
    explicit OpenSourceLicensesPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~OpenSourceLicensesPage() override;

    // The application's name, the heading above the notices and the list (the
    // bar itself reads "open-source licences").
    QString title() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void show(int row);
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QList<BundledLicense> m_licenses;
    SettingsSubpageBar *m_bar = nullptr;
    QLabel *m_heading = nullptr;
    QBoxLayout *m_body = nullptr;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
};
