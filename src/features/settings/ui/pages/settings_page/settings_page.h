#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/auth/domain/models/auth_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>

#include <optional>

class ProgressRing;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class SettingsCardSection;
class SettingsTile;

// The page behind "/settings": the promotion entry, then the account,
// appearance and about sections in one scrolling list. The pages it opens
// are pushed on the navigator that shows it.
class SettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)

public:
    explicit SettingsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // "Guest" without a status; a loaded status's name unchanged (empty when logged out).
    static QString displayNameOf(const AsyncValue<AuthStatus> &status);
    // The first character upper-cased; "G" for an empty name.
    static QString initialOf(const QString &displayName);

    QString displayName() const { return m_displayName; }
    // The installed node-agent version once read, none while it is read.
    std::optional<QString> nodeAgentVersion() const { return m_nodeAgentVersion; }

    void openPromotionSettings();
    void openVersionScope();
    void openLogSettings();
    void openLicenses();
    void confirmLogout();
    QCoro::Task<> checkForUpdates();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString text(const QString &key, const QString &fallback = {}) const;

    // Account section (settings_account_section.cpp).
    void buildAccountSection();
    void renderAccount();
    void renderRefreshTile();
    SettingsTile *accountActionTile(const QColor &color, const QString &icon, std::function<void()> onTap,
                                    const QString &subtitle, const QString &title, const QString &key = {},
                                    bool chevron = false);
    QWidget *accountAvatar(const QString &initial);
    QCoro::Task<> runLogout(bool removeCerts);

    // Appearance section (settings_appearance_section.cpp).
    void buildAppearanceSection();
    void renderAppearance();
    void renderThemeFamily();
    void renderFlagSwitches();
    QCoro::Task<> chooseLanguage(int language);
    QCoro::Task<> toggleDeveloperMode(bool enabled);
    QCoro::Task<> toggleExperimentalFeatures(bool enabled);

    // About section (settings_about_section.cpp).
    void buildAboutSection();
    void renderAbout();
    void renderUpdateTile();
    void refreshNodeAgentVersion();
    QCoro::Task<> readNodeAgentVersion(quint64 generation);

    void retranslate();
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QString m_displayName;
    bool m_checking = false;
    std::optional<QString> m_nodeAgentVersion;
    quint64 m_versionGeneration = 0;

    QLabel *m_title = nullptr;
    QWidget *m_list = nullptr;
    SettingsTile *m_promotionTile = nullptr;

    SettingsCardSection *m_account = nullptr;
    QWidget *m_accountEntries = nullptr;
    SettingsTile *m_accountHeader = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_verifiedBadge = nullptr;
    SettingsTile *m_refreshTile = nullptr;
    bool m_renderedLoggedIn = false;
    bool m_accountRendered = false;

    SettingsCardSection *m_appearance = nullptr;
    QWidget *m_familyEntry = nullptr;
    SettingsTile *m_familyTile = nullptr;
    QWidget *m_aiCorePreview = nullptr;
    SettingsTile *m_modeTile = nullptr;
    SettingsTile *m_languageTile = nullptr;
    SettingsTile *m_developerTile = nullptr;
    SettingsTile *m_experimentalTile = nullptr;

    SettingsCardSection *m_about = nullptr;
    SettingsTile *m_versionTile = nullptr;
    SettingsTile *m_scopeTile = nullptr;
    SettingsTile *m_logsTile = nullptr;
    SettingsTile *m_updateTile = nullptr;
    ProgressRing *m_updateRing = nullptr;
    SettingsTile *m_licenseTile = nullptr;
};

// The small box under the theme-family choice: the AI-core mark, idle, and
// "AI Core"; assistive technologies hear only its label.
class AiCoreThemePreview final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiCoreThemePreview)

public:
    AiCoreThemePreview(ProviderContainer &container, const QString &label, QWidget *parent = nullptr);
    ~AiCoreThemePreview() override;

    void setLabel(const QString &label);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QLabel *m_name = nullptr;
    bool m_applyingTheme = false;
};
