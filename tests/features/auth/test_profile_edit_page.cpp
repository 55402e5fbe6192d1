/*
 * Checks the profile editing page, its header and its three dialogs over a fake client with a
 * fixed clock and a signed-in status. Most page tests build ProfileEditUnderTest, which waits
 * until the page shows its content, then prepare the client's answers, act on the widgets and read
 * the recorded requests, feedback and locations. Where an answer changes after the page has
 * loaded, the provider is invalidated or a new page is pushed, because the loaded value would
 * otherwise stay. The last test walks through the languages and sizes and saves pictures of the
 * page and two of its dialogs.
 */
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/auth.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/ui/pages/profile_edit_page.h"
#include "features/auth/ui/widgets/profile_header.h"

#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtCore/QCryptographicHash>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// The fixed present for the page and the header. Expected dates are counted from it: 3 days on is
// 2025-03-07 and 8 days on is 2025-03-12.
const QDateTime kProfileEditNow(QDate(2025, 3, 4), QTime(12, 0));

// A complete status of a signed-in user. Tests rely on its values: the name fills the name field
// when no profile is stored, and the certificate count shows up as "3" in the header.
AuthStatus profileEditSignedIn()
{
    AuthStatus status;
    status.loggedIn = true;
    status.displayName = QStringLiteral("Ann Lee");
    status.email = QStringLiteral("ann@example.org");
    status.validCertCount = 3;
    status.nearestExpiry = kProfileEditNow.addDays(3);
    status.activeProfileId = QStringLiteral("p1");
    status.profileGeneration = 1;
    status.profileRuntimeState = ProfileRuntimeState::ready;
    return status;
}

// What the overridden status answers.
AuthStatus profileStatus;

// The lambda captures nothing and reads profileStatus when the provider runs, so the status has to
// be stored before the provider is first read. withStatus() keeps that order.
Override profileStatusOverride()
{
    return authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> { co_return profileStatus; });
}

// The page over the fake client, signed in, inside a navigator whose
// location requests are recorded.
struct ProfileEditUnderTest
{
    // The first list overrides providers in the harness's scope, the second in its root, where the
    // signed-in status is added too. withStatus() runs while h is being initialised, so the status
    // is ready before the page exists.
    explicit ProfileEditUnderTest(std::vector<Override> scopeOverrides = {}, std::vector<Override> rootOverrides = {})
        : h(withStatus(profileEditSignedIn(), std::move(rootOverrides)), std::move(scopeOverrides))
    {
        navigator.resize(1280, 900);
        page = new ProfileEditPage(h.scope, clock);
        navigator.setRoot(page);
        QObject::connect(&navigator, &Navigator::locationRequested, &navigator,
                         [this](const QString &location) { locations << location; });
        navigator.show();
        // The page loads asynchronously. Waiting here lets the tests look up the content's widgets
        // at once.
        QTRY_COMPARE(page->view(), ProfileEditPage::View::content);
    }

    // Stores the status and adds its override after those of the caller. The status lives in one
    // file-level variable, so the latest fixture decides what it holds.
    static std::vector<Override> withStatus(const AuthStatus &status, std::vector<Override> overrides)
    {
        profileStatus = status;
        overrides.push_back(profileStatusOverride());
        return overrides;
    }
    // Searches the whole navigator, so with a second page pushed it may meet widgets of either
    // page; a test with two pages searches the page itself.
    template <typename T = QWidget>
    T *find(const QString &key) const
    {
        return navigator.findChild<T *>(key);
    }
    // Dialogs are looked up among the page's children; the result is null when none has that name.
    ResponsiveDialog *dialog(const QString &key) const { return page->findChild<ResponsiveDialog *>(key); }
    // Gives an empty text when there has been no feedback, so a comparison fails cleanly where
    // back() on an empty list would be undefined.
    QString lastMessage() const { return h.feedback.empty() ? QString() : h.feedback.back().message; }
    // Relies on the naming of the dialogs: the submit button is called after its dialog, for
    // example profile_delete_dialog_submit.
    void submit(ResponsiveDialog *frame, const QString &key) const
    {
        QTest::mouseClick(frame->findChild<QPushButton *>(key + QStringLiteral("_submit")), Qt::LeftButton);
    }

    // The order of these members matters: the clock and the harness are built before the navigator
    // and destroyed after it, so what the page was given outlasts the navigator.
    FakeClock clock{kProfileEditNow};
    AuthScreenHarness h;
    Navigator navigator;
    ProfileEditPage *page = nullptr;
    QStringList locations;
};

// The expected form of a password in a request, worked out apart from the code under test: SHA-256
// over the UTF-8 bytes, as 64 hex characters.
QByteArray passwordDigestOf(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Runs the event loop ten times, since handling one event may queue another. It does not sleep, so
// it cannot stand in for a QTRY wait where a result depends on time passing.
void settleProfileEdit()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Tests with a _data slot run once for each of its rows, with a new fixture every time.
class TestProfileEditPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, so the dark look of the last screens
    // row does not leak into what runs next.
    void cleanup() { Screens::applyLook(false); }
    void inputRules();
    void inputChecks_data();
    void inputChecks();
    void idFieldKeepsOnlyWhatAnIdHolds();
    void header_data();
    void header();
    void headerTilesNeedTheWidth();
    void realProvidersShowTheLoadFailure();
    void storedProfileFillsTheFields();
    void profileUpdates_data();
    void profileUpdates();
    void realNameStates_data();
    void realNameStates();
    void realNameLoadFailureOffersRefresh();
    void submissionReloadsTheRealNameSection();
    void passwordChangeSendsTwoDigests();
    void deletion_data();
    void deletion();
    void screens_data();
    void screens();
};

// Checks the plain rules behind the dialogs and the header, without building a page.
void TestProfileEditPage::inputRules()
{
    QVERIFY(isValidIdCardNumber(QStringLiteral("11010519491231002X")));
    // A final line break has to be refused; a pattern that merely ends in $ would let it through.
    QVERIFY(!isValidIdCardNumber(QStringLiteral("11010519491231002X\n")));
    // Of 18 characters the first 3 and the last 4 stay, and the 11 between them become stars.
    QCOMPARE(maskedIdCardNumber(QStringLiteral("11010519491231002X")), QStringLiteral("110***********002X"));
    // With seven characters, 3 in front and 4 behind would reveal the whole text, so it is masked
    // completely.
    QCOMPARE(maskedIdCardNumber(QStringLiteral("1234567")), QStringLiteral("*******"));
    // The e and its combining accent are two code units but one letter. Taking just the first unit
    // would lose the accent.
    QCOMPARE(avatarLetter(QStringLiteral("e\u0301clair")), QStringLiteral("E\u0301"));
    QCOMPARE(avatarLetter(QStringLiteral("zoe@example.org")), QStringLiteral("Z"));
    // Passwords are not trimmed: a trailing blank makes another password.
    QVERIFY(passwordDigestOf(QStringLiteral("secret12 ")) != passwordDigestOf(QStringLiteral("secret12")));
    // Characters outside ASCII show that the hash is taken over UTF-8: these 8 characters are 24
    // bytes, and the digest is still 64 hex characters long.
    PasswordDigest han = PasswordDigest::ofPassword(QStringLiteral("密码密码密码密码"));
    QCOMPARE(han.hex().toByteArray(), passwordDigestOf(QStringLiteral("密码密码密码密码")));
    QCOMPARE(han.hex().size(), 64);
}

// Columns a, b and c go into the dialog's fields from top to bottom; c is left unused by the
// dialogs with two fields. An empty refusal means the input is accepted and sent.
void TestProfileEditPage::inputChecks_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("refusal");
    const QString invalidId = QStringLiteral("身份证号码格式不正确");
    // clang-format off
    QTest::newRow("id ends in X") << "real_name" << "Ann Lee" << "11010519491231002X" << "" << "";
    QTest::newRow("id ends in x") << "real_name" << "Ann Lee" << "11010519491231002x" << "" << "";
    // The blanks around the number do not count against its 18 characters.
    QTest::newRow("id of 18 digits") << "real_name" << "Ann Lee" << " 110105194912310021 " << "" << "";
    QTest::newRow("id of 17 characters") << "real_name" << "Ann Lee" << "11010519491231002" << "" << invalidId;
    // This one has the right length of 18, but the X stands in place 17, and it is accepted only
    // in the last place.
    QTest::newRow("X before the end") << "real_name" << "Ann Lee" << "1101051949123100X2" << "" << invalidId;
    // A name of blanks counts as missing, although the number beside it is valid.
    QTest::newRow("name of blanks") << "real_name" << "   " << "11010519491231002X" << "" << "请填写完整信息";
    QTest::newRow("password of 8") << "password" << "old pass" << "abcdefgh" << "abcdefgh" << "";
    // Both new passwords agree, so the length of 7 is what gets refused; the row above shows that
    // 8 is enough.
    QTest::newRow("password of 7") << "password" << "old pass" << "abcdefg" << "abcdefg" << "新密码长度不能少于 8 位";
    QTest::newRow("empty current") << "password" << "" << "abcdefgh" << "abcdefgh" << "请填写完整信息";
    QTest::newRow("mismatch") << "password" << "old pass" << "abcdefgh" << "abcdefgi" << "两次密码输入不一致";
    // The phrase is compared with regard to case, whereas the next row shows that blanks around it
    // are ignored.
    QTest::newRow("phrase in lower case") << "delete" << "pw" << "delete my account" << ""
                                          << "请输入正确的确认字符串: DELETE MY ACCOUNT";
    QTest::newRow("phrase with blanks") << "delete" << "pw" << "  DELETE MY ACCOUNT  " << "" << "";
    QTest::newRow("empty password") << "delete" << "" << "DELETE MY ACCOUNT" << "" << "请输入密码";
    // clang-format on
}

// Fills one of the three dialogs, submits it and follows one of two courses: an accepted input
// sends one request and the dialog goes away, while a refused one sends nothing and leaves the
// dialog as it was.
void TestProfileEditPage::inputChecks()
{
    QFETCH(QString, dialog);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(QString, refusal);
    // The refusals are the rules' own texts: no tables, so none can arrive
    // while the page settles and replace them.
    ProfileEditUnderTest t({bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_ZH_CN),
                            effectiveI18nProvider.overrideWithValue(std::optional<I18nService>())});
    QString key;
    QStringList fields;
    QString operation;
    if (dialog == QLatin1String("real_name")) {
        t.page->openRealNameDialog();
        key = QStringLiteral("profile_real_name_dialog");
        fields = {MCPDebugKeys::profileRealNameName(), MCPDebugKeys::profileRealNameId()};
        operation = QStringLiteral("verifyRealName");
    } else if (dialog == QLatin1String("password")) {
        t.page->openPasswordDialog();
        key = QStringLiteral("profile_password_dialog");
        fields = {MCPDebugKeys::profilePasswordCurrent(), MCPDebugKeys::profilePasswordNew(),
                  MCPDebugKeys::profilePasswordConfirm()};
        operation = QStringLiteral("changePassword");
    } else {
        t.page->openDeleteAccountDialog();
        key = QStringLiteral("profile_delete_dialog");
        fields = {MCPDebugKeys::profileDeletePassword(), MCPDebugKeys::profileDeleteConfirmation()};
        operation = QStringLiteral("deleteAccount");
    }
    // An accepted dialog may be destroyed or just hidden, so the pointer is guarded and both
    // outcomes count as closed.
    QPointer<ResponsiveDialog> frame = t.dialog(key);
    QVERIFY(frame && frame->isVisible());
    const QStringList values{a, b, c};
    // Runs over the fields, not the values, which is how the third value is skipped for dialogs
    // with two fields.
    for (int i = 0; i < fields.size(); ++i)
        frame->findChild<QLineEdit *>(fields.at(i))->setText(values.at(i));
    t.submit(frame, key);
    if (refusal.isEmpty()) {
        QTRY_COMPARE(t.h.client->count(operation), 1);
        QTRY_VERIFY(!frame || !frame->isVisible());
        return;
    }
    // The refusal is expected directly after the click, without a wait, because it does not depend
    // on an answer from the client.
    QCOMPARE(t.lastMessage(), refusal);
    QCOMPARE(t.h.feedback.back().severity, AppFeedbackSeverity::error);
    // Pending events are handled first, so that a request started late would still show up in the
    // count.
    settleProfileEdit();
    QCOMPARE(t.h.client->count(operation), 0);
    QVERIFY(frame && frame->isVisible());
    // What the user typed must still be there to correct, passwords included.
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(frame->findChild<QLineEdit *>(fields.at(i))->text(), values.at(i));
}

// Filters both typing and pasting. The keys "11a0-1" leave 1101.
void TestProfileEditPage::idFieldKeepsOnlyWhatAnIdHolds()
{
    ProfileEditUnderTest t;
    t.page->openRealNameDialog();
    auto *id =
        t.dialog(QStringLiteral("profile_real_name_dialog"))->findChild<QLineEdit *>(MCPDebugKeys::profileRealNameId());
    id->setFocus();
    QTest::keyClicks(id, QStringLiteral("11a0-1"));
    QCOMPARE(id->text(), QStringLiteral("1101"));
    // A paste: the allowed characters stay, at most 18.
    id->insert(QStringLiteral(" 0519 4912 3100 2X99"));
    QCOMPARE(id->text(), QStringLiteral("11010519491231002X"));
}

// In daysToExpiry, -1000 stands for a status without an expiry date; other values are days after
// the fixed present.
void TestProfileEditPage::header_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("daysToExpiry");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("shownEmail");
    QTest::addColumn<QString>("expiryValue");
    QTest::addColumn<QString>("expiryLabel");
    // clang-format off
    QTest::newRow("address as name") << "" << "zoe@example.org" << -1000 << "zoe@example.org" << "Z" << "zoe@example.org"
                                     << "正常" << "最近过期";
    // With neither name nor address, the header falls back to Guest, and the letter is taken from
    // that.
    QTest::newRow("guest") << "" << "" << -1000 << "Guest" << "G" << "未登录" << "正常" << "最近过期";
    // Three days ahead is marked as near and eight days ahead as normal, so these two rows hold
    // the limit somewhere between them.
    QTest::newRow("expiring in 3 days") << "ann lee" << "ann@example.org" << 3 << "ann lee" << "A" << "ann@example.org"
                                        << "临近" << "2025-03-07";
    QTest::newRow("expiring in 8 days") << "Ann" << "a@b.cd" << 8 << "Ann" << "A" << "a@b.cd" << "正常" << "2025-03-12";
    // clang-format on
}

// Tests the header alone, without page or navigator, by handing it a status directly.
void TestProfileEditPage::header()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(int, daysToExpiry);
    QFETCH(QString, shownName);
    QFETCH(QString, letter);
    QFETCH(QString, shownEmail);
    QFETCH(QString, expiryValue);
    QFETCH(QString, expiryLabel);
    AuthScreenHarness h;
    FakeClock clock(kProfileEditNow);
    ProfileHeader header(h.scope, clock);
    header.resize(1000, 120);
    AuthStatus status;
    status.displayName = name;
    status.email = email;
    // Leaves nearestExpiry unset for the marker value, so that the header shows its text for a
    // missing date.
    if (daysToExpiry > -1000)
        status.nearestExpiry = kProfileEditNow.addDays(daysToExpiry);
    header.setStatus(status);
    // The name is compared through the tool tip, while the letter and the address are read from
    // their labels.
    QCOMPARE(child<QLabel>(&header, MCPDebugKeys::profileHeaderName())->toolTip(), shownName);
    QCOMPARE(child<QLabel>(&header, MCPDebugKeys::profileHeaderAvatar())->text(), letter);
    QCOMPARE(child<QLabel>(&header, MCPDebugKeys::profileHeaderEmail())->text(), shownEmail);
    QCOMPARE(header.expiry()->value(), expiryValue);
    QCOMPARE(header.expiry()->label(), expiryLabel);
    const QColor warning = ThemeContextX::statusVisual(&header).warning;
    // Compares two conditions, so it fails both when a near expiry lacks the warning colour and
    // when a normal one has it.
    QCOMPARE(header.expiry()->color() == warning, expiryValue == QStringLiteral("临近"));
    QCOMPARE(header.certificates()->label(), QStringLiteral("有效证书"));
}

// Narrows the window from 1280 to 800 and checks both layouts: from a header width of 900 the
// tiles show and the sections stand side by side, below it the tiles are hidden and the sections
// are stacked.
void TestProfileEditPage::headerTilesNeedTheWidth()
{
    ProfileEditUnderTest t;
    settleProfileEdit();
    QVERIFY(t.page->header()->width() >= 900);
    QVERIFY(!t.page->header()->certificates()->isHidden());
    QVERIFY(t.page->sectionsSideBySide());
    QCOMPARE(t.page->header()->certificates()->value(), QStringLiteral("3"));
    t.navigator.resize(800, 900);
    // The layout follows the resize through queued events, so they are handled before the widths
    // are read.
    settleProfileEdit();
    QVERIFY(t.page->header()->width() < 900);
    QVERIFY(!!t.page->header()->certificates()->isHidden());
    QVERIFY(!t.page->sectionsSideBySide());
    // The basic information comes first when stacked.
    QVERIFY(t.find(QStringLiteral("profile_basic_info"))->y() < t.find(MCPDebugKeys::profileSecurityColumn())->y());
}

// Builds the page without the fake client or a status override, so the providers' own failure
// reaches it. Only the language is fixed, because the texts are compared in Chinese.
void TestProfileEditPage::realProvidersShowTheLoadFailure()
{
    ProviderContainer root;
    // The scope refers to root as its parent, so root is declared first and destroyed last.
    ProviderContainer scope({bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_ZH_CN)}, &root);
    ProfileEditPage page(scope);
    page.resize(1000, 700);
    page.show();
    QTRY_COMPARE(page.view(), ProfileEditPage::View::loadFailed);
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::profileLoadFailedTitle())->text(),
             QStringLiteral("个人资料加载失败"));
    // The edition leaves the service out: its sentence, not an internal failure.
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::profileLoadFailedMessage())->text(), kNodeAgentUnavailableText);
    // The failure view offers no visible button here, so nothing invites the user to try again.
    for (QPushButton *button :
         page.findChild<QWidget *>(MCPDebugKeys::profileLoadFailed())->findChildren<QPushButton *>())
        QVERIFY(!button->isVisible());
    QVERIFY(!page.profileLoaded());
    settleProfileEdit();
    QVERIFY(Screens::shoot(&page, QStringLiteral("profile_page_load_failed_zh_CN.png")));
}

// Covers both sources of the fields: the status alone, and then a stored profile that takes
// precedence over it.
void TestProfileEditPage::storedProfileFillsTheFields()
{
    {
        ProfileEditUnderTest t;
        // No stored profile: the name follows the status.
        QCOMPARE(t.find<QLineEdit>(MCPDebugKeys::profileDisplayName())->text(), QStringLiteral("Ann Lee"));
        // The status does have an address, yet the field stays empty: only the name is taken over
        // from the status.
        QCOMPARE(t.find<QLineEdit>(MCPDebugKeys::profileEmail())->text(), QString());
        QVERIFY(!t.page->profileLoaded());
    }
    ProfileEditUnderTest t;
    // The fixture's page has already loaded without a profile, so a second page is pushed to load
    // the one set here.
    t.h.client->profile = UserProfile{QStringLiteral("Ann Stored"), QStringLiteral("stored@example.org")};
    auto *page = new ProfileEditPage(t.h.scope, t.clock);
    t.navigator.push(page);
    QTRY_VERIFY(page->profileLoaded());
    // Looked up in the new page, because the first page in the navigator has fields of the same
    // names.
    QCOMPARE(page->findChild<QLineEdit *>(MCPDebugKeys::profileDisplayName())->text(), QStringLiteral("Ann Stored"));
    QCOMPARE(page->findChild<QLineEdit *>(MCPDebugKeys::profileEmail())->text(), QStringLiteral("stored@example.org"));
}

// An empty message stands for the error text held by the notifier, which the test reads at run
// time. A transportStatus of 0 means that no failure is planted.
void TestProfileEditPage::profileUpdates_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("transportStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("updated") << true << 0 << "资料已更新";
    QTest::newRow("refused") << false << 0 << "更新失败";
    QTest::newRow("transport failure") << false << 14 << "";
}

// Tells apart an update that succeeds, one that is refused and one whose call fails; each sends
// one request and ends in feedback of the matching severity.
void TestProfileEditPage::profileUpdates()
{
    QFETCH(bool, answers);
    QFETCH(int, transportStatus);
    QFETCH(QString, message);
    ProfileEditUnderTest t;
    // A profile on the client makes the update succeed; without one it is refused.
    if (answers)
        t.h.client->profile = UserProfile{QStringLiteral("Ann"), QStringLiteral("ann@example.org")};
    if (transportStatus)
        t.h.client->failures.insert(QStringLiteral("updateProfile"), transportStatus);
    auto *name = t.find<QLineEdit>(MCPDebugKeys::profileDisplayName());
    name->setText(QStringLiteral("  Ann  "));
    QTest::mouseClick(t.find<QPushButton>(MCPDebugKeys::profileSave()), Qt::LeftButton);
    QTRY_VERIFY(!t.h.feedback.empty());
    QCOMPARE(t.h.client->count(QStringLiteral("updateProfile")), 1);
    QCOMPARE(t.h.feedback.back().severity, answers ? AppFeedbackSeverity::success : AppFeedbackSeverity::error);
    if (message.isEmpty())
        QCOMPARE(t.lastMessage(), *t.h.notifier().state().error);
    else
        QCOMPARE(t.lastMessage(), message);
    // Saving does not rewrite the field: the blanks stay as typed, after a success as well.
    QCOMPARE(name->text(), QStringLiteral("  Ann  "));
}

// The result is filled by position: after the flag and the state come name, ID number, time of
// verification and reason for rejection. The first entry of texts is the one waited for, so it has
// to be a text that the new state brings in.
void TestProfileEditPage::realNameStates_data()
{
    QTest::addColumn<RealNameStatusResult>("result");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("button");
    QTest::newRow("not verified") << RealNameStatusResult{true, RealNameVerificationStatus::notVerified, {}, {}, {}, {}}
                                  << QStringList{QStringLiteral("未实名认证")} << QStringList{}
                                  << "profile_real_name_verify";
    QTest::newRow("pending") << RealNameStatusResult{true, RealNameVerificationStatus::pending, {}, {}, {}, {}}
                             << QStringList{QStringLiteral("审核中"),
                                            QStringLiteral("您的实名认证申请正在审核中，请耐心等待")}
                             << QStringList{} << "";
    // The number is shown masked, and the complete number is listed as absent. With an empty time,
    // the time label must not show either.
    QTest::newRow("verified") << RealNameStatusResult{true,
                                                      RealNameVerificationStatus::verified,
                                                      QStringLiteral("Ann Lee"),
                                                      QStringLiteral("11010519491231002X"),
                                                      QString(),
                                                      {}}
                              << QStringList{QStringLiteral("已实名认证"), QStringLiteral("姓名: Ann Lee"),
                                             QStringLiteral("身份证: 110***********002X")}
                              << QStringList{QStringLiteral("profile_real_name_time"),
                                             QStringLiteral("11010519491231002X")}
                              << "";
    QTest::newRow("verified, name only")
        << RealNameStatusResult{true,      RealNameVerificationStatus::verified, QStringLiteral("Ann Lee"),
                                QString(), QStringLiteral("2025-03-01 10:00"),   {}}
        << QStringList{QStringLiteral("姓名: Ann Lee"), QStringLiteral("认证时间: 2025-03-01 10:00")}
        << QStringList{MCPDebugKeys::profileRealNameId()} << "";
    // Without a reason a general sentence is shown; the next row shows that a given reason takes
    // its place.
    QTest::newRow("rejected without reason")
        << RealNameStatusResult{true, RealNameVerificationStatus::rejected, {}, {}, {}, QString()}
        << QStringList{QStringLiteral("认证被拒"), QStringLiteral("您的实名认证申请未通过，请重新提交")}
        << QStringList{} << "profile_real_name_retry_verify";
    QTest::newRow("rejected with reason")
        << RealNameStatusResult{true, RealNameVerificationStatus::rejected, {}, {},
                                {},   QStringLiteral("Photo unreadable")}
        << QStringList{QStringLiteral("Photo unreadable")}
        << QStringList{QStringLiteral("您的实名认证申请未通过，请重新提交")} << "profile_real_name_retry_verify";
}

// Loads one state into the section and compares its texts and its button, then checks that the
// button, if there is one, opens the real name dialog.
void TestProfileEditPage::realNameStates()
{
    QFETCH(RealNameStatusResult, result);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, absent);
    QFETCH(QString, button);
    ProfileEditUnderTest t;
    t.h.client->realName = result;
    // The page has asked for the state before, so the new answer is not seen until the provider is
    // invalidated.
    t.h.scope.invalidate(realNameStatusProvider);
    QWidget *section = t.find(MCPDebugKeys::profileRealNameStatus());
    QTRY_VERIFY(Screens::visibleTexts(section).contains(texts.first()));
    const QStringList shown = Screens::visibleTexts(section);
    for (const QString &text : texts)
        QVERIFY2(shown.contains(text), qPrintable(text));
    // An entry of absent may be a text or an object name, so it is checked both ways.
    for (const QString &text : absent) {
        QVERIFY2(!shown.contains(text), qPrintable(text));
        auto *label = section->findChild<QLabel *>(text);
        QVERIFY(!label || !label->isVisible() || label->parent() == nullptr);
    }
    // A null name makes findChild return any button, so rows without a button look for a name of
    // their own and expect nothing.
    auto *action = section->findChild<QPushButton *>(button.isEmpty() ? QStringLiteral("none") : button);
    QCOMPARE(action != nullptr, !button.isEmpty());
    if (action) {
        QTest::mouseClick(action, Qt::LeftButton);
        QVERIFY(t.dialog(QStringLiteral("profile_real_name_dialog")));
    }
}

// Counts the runs of the overridden provider. It is at file level, so the test sets it back to 0
// before use.
int realNameLoads = 0;

// Lets the real name state fail on every load, and checks that the failure stays within its
// section and that the refresh button loads once more.
void TestProfileEditPage::realNameLoadFailureOffersRefresh()
{
    realNameLoads = 0;
    ProfileEditUnderTest t({}, {realNameStatusProvider.overrideWith([](Ref &) -> QCoro::Task<RealNameStatusResult> {
                               ++realNameLoads;
                               throw StateError(QStringLiteral("status unavailable"));
                               // Not reached, but the co_return makes the lambda a coroutine. The
                               // exception is then kept in the task it returns and is not thrown
                               // at the call.
                               co_return RealNameStatusResult();
                           })});
    QWidget *section = t.find(MCPDebugKeys::profileRealNameStatus());
    QTRY_VERIFY(section->findChild<QToolButton *>(MCPDebugKeys::profileRealNameRefresh()));
    const QStringList shown = Screens::visibleTexts(section);
    QVERIFY(shown.contains(QStringLiteral("加载失败")));
    QVERIFY(
        section->findChild<QLabel *>(MCPDebugKeys::profileRealNameError())->text().contains(QStringLiteral("QX-2000")));
    // Only this section fails; the rest of the page stays.
    QCOMPARE(t.page->view(), ProfileEditPage::View::content);
    // The count is taken just before the click, so the test asks for one further load and does not
    // depend on how many came earlier.
    const int before = realNameLoads;
    QTest::mouseClick(section->findChild<QToolButton *>(MCPDebugKeys::profileRealNameRefresh()), Qt::LeftButton);
    QTRY_COMPARE(realNameLoads, before + 1);
}

// After a successful submission the section must ask for the state again by itself; the test does
// not invalidate the provider.
void TestProfileEditPage::submissionReloadsTheRealNameSection()
{
    ProfileEditUnderTest t;
    // The first load has to be through before the client's state changes. Otherwise it could
    // already bring the pending state, and the reload would prove nothing.
    QTRY_COMPARE(t.h.client->count(QStringLiteral("getRealNameStatus")), 1);
    t.h.client->verifyResult = VerifyRealNameResult{{true, QString()}};
    t.h.client->realName = RealNameStatusResult{true, RealNameVerificationStatus::pending, {}, {}, {}, {}};
    t.page->openRealNameDialog();
    QPointer<ResponsiveDialog> frame = t.dialog(QStringLiteral("profile_real_name_dialog"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profileRealNameName())->setText(QStringLiteral(" Ann Lee "));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profileRealNameId())->setText(QStringLiteral("11010519491231002X"));
    t.submit(frame, QStringLiteral("profile_real_name_dialog"));
    QTRY_COMPARE(t.lastMessage(), QStringLiteral("实名认证已提交"));
    QCOMPARE(t.h.feedback.back().severity, AppFeedbackSeverity::info);
    QTRY_VERIFY(!frame || !frame->isVisible());
    // At least two, because the test requires a reload but does not fix how many there are.
    QTRY_VERIFY(t.h.client->count(QStringLiteral("getRealNameStatus")) >= 2);
    QTRY_VERIFY(
        Screens::visibleTexts(t.find(MCPDebugKeys::profileRealNameStatus())).contains(QStringLiteral("审核中")));
}

// The two passwords travel as digests, and the order matters: the new one is recorded first and
// the current one second.
void TestProfileEditPage::passwordChangeSendsTwoDigests()
{
    ProfileEditUnderTest t;
    t.h.client->changePasswordResult = ChangePasswordResult{{true, QString()}};
    t.page->openPasswordDialog();
    QPointer<ResponsiveDialog> frame = t.dialog(QStringLiteral("profile_password_dialog"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profilePasswordCurrent())->setText(QStringLiteral("old secret"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profilePasswordNew())->setText(QStringLiteral("new secret 1"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profilePasswordConfirm())->setText(QStringLiteral("new secret 1"));
    t.submit(frame, QStringLiteral("profile_password_dialog"));
    QTRY_COMPARE(t.lastMessage(), QStringLiteral("密码已修改"));
    QCOMPARE(t.h.client->digests, (QList<QByteArray>{passwordDigestOf(QStringLiteral("new secret 1")),
                                                     passwordDigestOf(QStringLiteral("old secret"))}));
    QTRY_VERIFY(!frame || !frame->isVisible());
}

// The second row answers no without giving a reason, so the page has to supply its own sentence.
void TestProfileEditPage::deletion_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted") << true << "账户已注销";
    QTest::newRow("refused without a message") << false << "注销失败";
}

// The dialog closes in both cases, and the message tells them apart. The password is sent as a
// digest, not as text.
void TestProfileEditPage::deletion()
{
    QFETCH(bool, success);
    QFETCH(QString, message);
    ProfileEditUnderTest t;
    t.h.client->deleteAccountResult = DeleteAccountResult{{success, QString()}};
    t.page->openDeleteAccountDialog();
    QPointer<ResponsiveDialog> frame = t.dialog(QStringLiteral("profile_delete_dialog"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profileDeletePassword())->setText(QStringLiteral("my password"));
    frame->findChild<QLineEdit *>(MCPDebugKeys::profileDeleteConfirmation())
        ->setText(QStringLiteral("DELETE MY ACCOUNT"));
    t.submit(frame, QStringLiteral("profile_delete_dialog"));
    QTRY_COMPARE(t.lastMessage(), message);
    QCOMPARE(t.h.client->digests, QList<QByteArray>{passwordDigestOf(QStringLiteral("my password"))});
    QTRY_VERIFY(!frame || !frame->isVisible());
    // Only a successful deletion asks for the start location. The navigator here records the
    // request without following it, which is why the page is still on top below.
    QCOMPARE(t.locations, success ? QStringList{QStringLiteral("/")} : QStringList{});
    QCOMPARE(t.navigator.top(), static_cast<QWidget *>(t.page));
}

// One light row for each language, and a single dark row, since the look does not depend on the
// language.
void TestProfileEditPage::screens_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true;
}

// Takes the page through a wide window, a narrow one and the state of an unverified user, then
// through two dialogs, with a picture of each.
void TestProfileEditPage::screens()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    // Set before the fixture is built, so the widgets start out with the look under test.
    Screens::applyLook(dark);
    const QString suffix = tag + (dark ? QStringLiteral("_dark") : QString());
    ProfileEditUnderTest t(Screens::languageOverrides(tag));
    t.h.client->realName = RealNameStatusResult{true,
                                                RealNameVerificationStatus::verified,
                                                QStringLiteral("Ann Lee"),
                                                QStringLiteral("11010519491231002X"),
                                                QStringLiteral("2025-03-01 10:00"),
                                                {}};
    t.h.scope.invalidate(realNameStatusProvider);
    // The name label shows that the verified state has arrived, so the pictures do not catch the
    // section while it loads.
    QTRY_VERIFY(t.find(MCPDebugKeys::profileRealNameName()));
    auto check = [&] {
        settleProfileEdit();
        const QStringList texts = Screens::visibleTexts(&t.navigator);
        QVERIFY(!texts.isEmpty());
        // Chinese characters in the English page would mean a text without a translation.
        if (tag == QLatin1String("en_US")) {
            for (const QString &text : texts)
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        // No wrapped text is cut: every label has the height its lines need.
        for (QLabel *label : t.navigator.findChildren<QLabel *>()) {
            // A label that wraps needs more height as it gets narrower. heightForWidth() gives the
            // height for its present width, and less than that would cut off lines.
            if (label->isVisible() && label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
    };
    t.navigator.resize(1280, 860);
    check();
    QVERIFY(!t.page->header()->certificates()->isHidden());
    QVERIFY(Screens::shoot(&t.navigator, QStringLiteral("profile_page_wide_%1.png").arg(suffix)));
    // Narrow enough to stack the sections, and taller to make room for them.
    t.navigator.resize(800, 1300);
    check();
    QVERIFY(!t.page->sectionsSideBySide());
    QVERIFY(Screens::shoot(&t.navigator, QStringLiteral("profile_page_800_%1.png").arg(suffix)));

    // The state a new account starts in, with its long notice.
    t.navigator.resize(1280, 860);
    t.h.client->realName = RealNameStatusResult::notVerified();
    t.h.scope.invalidate(realNameStatusProvider);
    // This button belongs to the unverified state, so finding it means the reload is done.
    QTRY_VERIFY(t.find(QStringLiteral("profile_real_name_verify")));
    check();
    QVERIFY(Screens::shoot(&t.navigator, QStringLiteral("profile_page_not_verified_%1.png").arg(suffix)));

    t.page->openDeleteAccountDialog();
    ResponsiveDialog *frame = t.dialog(QStringLiteral("profile_delete_dialog"));
    settleProfileEdit();
    QVERIFY(Screens::shoot(frame, QStringLiteral("profile_delete_dialog_%1.png").arg(suffix)));
    // Closed before the next one opens, so that the second picture shows a single dialog.
    frame->reject();
    t.page->openRealNameDialog();
    frame = t.dialog(QStringLiteral("profile_real_name_dialog"));
    settleProfileEdit();
    QVERIFY(Screens::shoot(frame, QStringLiteral("profile_real_name_dialog_%1.png").arg(suffix)));
    frame->reject();
}

// As the class with Q_OBJECT is defined in this .cpp file, its moc file has to be included after
// it.
APP_TEST(TestProfileEditPage)

#include "test_profile_edit_page.moc"
