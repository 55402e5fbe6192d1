#pragma once

#include <QtCore/QLocale>

// The language that work below the screens words its sentences in
// (interfaceLanguageText): the shell makes it the default locale, so a test
// does the same for its scope. The previous default comes back at its end.
class InterfaceLanguage final
{
public:
    explicit InterfaceLanguage(const QString &tag) { QLocale::setDefault(QLocale(tag)); }
    ~InterfaceLanguage() { QLocale::setDefault(m_before); }
    Q_DISABLE_COPY_MOVE(InterfaceLanguage)

private:
    QLocale m_before;
};
