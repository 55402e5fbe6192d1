#pragma once

#include <QtCore/QString>

// The shortest password registration and reset accept, in UTF-16 code units.
inline constexpr int kMinPasswordLength = 8;

// One or more characters that are neither blank nor "@", an "@", the same,
// a dot, the same again: the whole text, nothing trimmed.
bool isValidAuthEmail(const QString &text);

// Where the auth-required page returns after a login: the trimmed location
// when it is a path of this application other than that page itself, else "/".
QString normalizedAuthReturnTo(const QString &returnTo);

#include <optional>

// What a failed input check shows: a translation key and its built-in text.
struct AuthInputProblem
{
    QString key;
    QString fallback;

    bool operator==(const AuthInputProblem &) const = default;
};

// The phrase the deletion dialog asks for, compared after trimming.
inline const QString kDeleteAccountPhrase = QStringLiteral("DELETE MY ACCOUNT");

// 17 digits, then a digit or X in either case; no checksum test.
bool isValidIdCardNumber(const QString &text);
// What the ID field keeps of typed or pasted text: [0-9Xx] only, at most 18.
QString filteredIdCardInput(const QString &text);
// A verified ID number as shown: the first three and last four characters
// with "*" between; a shorter one is all "*".
QString maskedIdCardNumber(const QString &text);

// The real-name dialog's checks on the fields as typed (they are trimmed).
std::optional<AuthInputProblem> realNameInputProblem(const QString &realName, const QString &idCardNumber);
// The password dialog's checks, on the fields exactly as typed.
std::optional<AuthInputProblem> passwordChangeInputProblem(const QString &current, const QString &next,
                                                           const QString &confirmation);
// The deletion dialog's checks: the password as typed, the phrase trimmed.
std::optional<AuthInputProblem> accountDeletionInputProblem(const QString &password, const QString &confirmation);

// The avatar's letter: the first user-perceived character, upper-cased.
QString avatarLetter(const QString &name);
