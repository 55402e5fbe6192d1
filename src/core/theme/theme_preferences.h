#pragma once

#include "core/theme/app_theme.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

// The application-support folder the two theme files live in. The default
// has none (so loads give the defaults and saves fail quietly) until the
// application binds it to the platform's path provider.
using SupportDirectoryResolver = std::function<QString()>;

inline const QString kThemePrefsFileName = QStringLiteral("theme_prefs.json");
inline const QString kThemeFamilyPrefsFileName = QStringLiteral("theme_family_prefs.json");

// Decoding never fails: anything but the exact stored forms gives the default.
ThemeMode decodeThemeMode(const QByteArray &json);
AppThemeFamily decodeThemeFamily(const QByteArray &json);
QByteArray encodeThemeMode(ThemeMode mode);
QByteArray encodeThemeFamily(AppThemeFamily family);

// Serialises the saves of one file. Tickets are taken on the UI thread in
// call order; write() may then run on any worker, and a ticket older than the
// last one written is skipped, so the latest choice ends up in the file even
// when two saves overlap.
class PreferenceFileWriter final
{
public:
    PreferenceFileWriter();

    quint64 takeTicket();
    // Blocking; false when skipped or failed. Safe from several threads.
    bool write(quint64 ticket, const QString &path, const QByteArray &bytes) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Blocking read; empty when the file is missing or unreadable.
QByteArray readPreferenceFile(const QString &path);

// The full path of a file in the resolved folder; empty when the folder is unknown.
QString preferenceFilePath(const SupportDirectoryResolver &resolver, const QString &fileName);
