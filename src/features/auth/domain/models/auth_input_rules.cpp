/*
 * Checks and tidies what the user types into the account forms, without any state or network
 * access. The three problem functions test their fields in a fixed order and return the first
 * problem, or nullopt when the input may be sent. The ID helpers belong together: one filters
 * typing, one tests the finished number, one masks it for display.
 */
#include "features/auth/domain/models/auth_input_rules.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUrl>

bool isValidAuthEmail(const QString &text)
{
    // Anchored on the whole text: "$" alone would also accept a final newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

QString normalizedAuthReturnTo(const QString &returnTo)
{
    const QString home = QStringLiteral("/");
    const QString trimmed = returnTo.trimmed();
    // A leading "//" names another host, not a path here, so it must be refused although it starts
    // with "/". Query text survives: " /a?x=1 " gives "/a?x=1".
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("//")))
        return home;
    const QUrl url(trimmed, QUrl::StrictMode);
    // The decoded path, so an escaped spelling of this page cannot loop back to it.
    if (!url.isValid() || url.path() == QLatin1String("/auth/required"))
        return home;
    return trimmed;
}

bool isValidIdCardNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{17}[0-9Xx]$"));
    // The size test is needed because "$" also matches before a final newline: 18 valid characters
    // plus a newline have size 19 and fail here.
    return text.size() == 18 && pattern.match(text).hasMatch();
}

QString filteredIdCardInput(const QString &text)
{
    QString kept;
    // The limit counts kept characters, not typed ones, so separators in pasted text cost nothing:
    // "12 34-x" gives "1234x". An X is kept at any position, so isValidIdCardNumber must still
    // run.
    for (const QChar c : text) {
        if (kept.size() == 18)
            break;
        if ((c >= u'0' && c <= u'9') || c == u'X' || c == u'x')
            kept.append(c);
    }
    return kept;
}

QString maskedIdCardNumber(const QString &text)
{
    // With 7 characters the 3 and 4 shown ones would reveal everything. A full number of 18 shows
    // 3, hides 11, shows 4.
    if (text.size() <= 7)
        return QString(text.size(), u'*');
    return text.left(3) + QString(text.size() - 7, u'*') + text.right(4);
}

std::optional<AuthInputProblem> realNameInputProblem(const QString &realName, const QString &idCardNumber)
{
    // Trimmed for the checks alone; the caller's strings stay as they were.
    const QString id = idCardNumber.trimmed();
    if (realName.trimmed().isEmpty() || id.isEmpty())
        return AuthInputProblem{QStringLiteral("auth.complete_information"), QStringLiteral("请填写完整信息")};
    if (!isValidIdCardNumber(id))
        return AuthInputProblem{QStringLiteral("auth.id_card_invalid"), QStringLiteral("身份证号码格式不正确")};
    return std::nullopt;
}

std::optional<AuthInputProblem> passwordChangeInputProblem(const QString &current, const QString &next,
                                                           const QString &confirmation)
{
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty())
        return AuthInputProblem{QStringLiteral("auth.complete_information"), QStringLiteral("请填写完整信息")};
    // The built-in text spells out the 8, so it has to change together with kMinPasswordLength.
    if (next.size() < kMinPasswordLength)
        return AuthInputProblem{QStringLiteral("auth.password_min_length"), QStringLiteral("新密码长度不能少于 8 位")};
    if (next != confirmation)
        return AuthInputProblem{QStringLiteral("auth.password_mismatch"), QStringLiteral("两次密码输入不一致")};
    return std::nullopt;
}

std::optional<AuthInputProblem> accountDeletionInputProblem(const QString &password, const QString &confirmation)
{
    if (password.isEmpty())
        return AuthInputProblem{QStringLiteral("auth.password_required"), QStringLiteral("请输入密码")};
    // The comparison is case-sensitive, and only outer blanks are forgiven.
    if (confirmation.trimmed() != kDeleteAccountPhrase)
        return AuthInputProblem{QStringLiteral("auth.delete_confirmation_invalid"),
                                QStringLiteral("请输入正确的确认字符串: DELETE MY ACCOUNT")};
    return std::nullopt;
}

QString avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // Cutting at the grapheme end keeps surrogate pairs and combining marks whole. If no boundary
    // is found the result is -1, and one code unit is used.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}
