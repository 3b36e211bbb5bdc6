// The telephony settings: the cipher of the password stored by earlier versions (against
// cipher texts made with OpenSSL's command line), its move into the credential store, the
// dialog's states and what OK and Cancel keep, and the restore at start-up.
//
// The cipher texts below come from (key string K, plain text P with its NUL where shown):
//   key=$(printf '%s' K | openssl dgst -sha256 -r | cut -c1-32)
//   printf P | openssl enc -aes-128-cbc -K $key -iv 00000000000000000000000000000000 | xxd -p
// K1 = 7B3F0D28-5E6A-47C9-8D1B-3C5E9F0A6B74 (the built-in key string, key fd887c62...)
// K2 = 00000000-1111-2222-3333-444444444444 (another installation's, key d16fe322...)
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <string>

#include "fake_credentials.h"
#include "box_recorder.h"
#include "globals.h"
#include "messagetext.h"
#include "phonecipher.h"
#include "phonesettings.h"
#include "quillbox.h"
#include "startup.h"
#include "test_phone_globals.h"

namespace {

// K2 from the head of the file. The same cipher text deciphers under this string and must fail
// under the built-in one.
const char* const kOtherKey = "00000000-1111-2222-3333-444444444444";

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The application's settings store, as the dialog and start-up open it.
QSettings& Store()
{
    // One object serves all the tests and is never deleted, so what a test writes remains until
    // ResetTelephony() clears it.
    static QSettings* settings = new QSettings(QSettings::UserScope, "Brindlework", "Quillbox");
    return *settings;
}

// Puts the stored settings and the globals back to their defaults: device 1, country code 0 and
// empty strings. It does not touch the credential store, so a test that resets in the middle must
// remove its entries there itself.
void ResetTelephony()
{
    Store().clear();
    // Writes the cleared state out, so that another QSettings object on the same store does not
    // read old values.
    Store().sync();
    phonetest::SetTelephony({});
}

// Resets before and after each test, so that neither settings nor globals leak into the next.
// GoogleTest makes a new fixture object per test, so each one also starts with its own fake
// credential store. That store is built before SetUp() and outlives TearDown().
class Telephony : public ::testing::Test {
protected:
    void SetUp() override { ResetTelephony(); }
    void TearDown() override { ResetTelephony(); }
    qbtest::FakeCredentials keyring;
};

}  // namespace

// The text ends at the first NUL, or at its last byte when there is none. Input that cannot be
// deciphered must return false and leave the password empty.
TEST(PhoneCipher, DecipheringStoredValuesOfEarlierVersions)
{
    struct Case {
        const char* what;
        const char* cipher;
        const char* keyString;
        bool ok;
        std::string password;
    };
    // The lengths sit around the block size of 16. Fifteen characters and the NUL fill one block,
    // so the padding needs a second: 32 bytes. Without the NUL one padding byte fits: 16 bytes.
    // When the last block is lost, the text left ends in the NUL, and 0 is no valid padding
    // length. The cut value has 31 bytes, which is no whole number of blocks.
    const Case cases[] = {
        {"15 characters and the NUL: two blocks", "d013b84b7f65557645adeb46bbba4b3f7466a0baddaaac96d0b543178a4e71fb",
         PHONE_DEFAULT_KEY_STRING, true, "fifteen-chars!!"},
        {"16 characters and the NUL", "6dd76202055d4f077b7fd9739eb7db3d140ea893a190036e7d476d63fb130d35",
         PHONE_DEFAULT_KEY_STRING, true, "sixteen-chars!!!"},
        {"15 characters without a NUL: one block", "12850dd82f2a87e850f69f45e9e58cba", PHONE_DEFAULT_KEY_STRING, true,
         "fifteen-chars!!"},
        {"30 characters", "7f7e9f17f65c752fd139abbb27462b5b6da46c34f93fbbeabde98017ecfc3600",
         PHONE_DEFAULT_KEY_STRING, true, "31 characters of a long passwd"},
        {"UTF-8", "08f7886d3772b2148672389428e9a512", PHONE_DEFAULT_KEY_STRING, true, "p\xC3\xA4ssw\xC3\xB6rd"},
        {"blanks around it are kept", "ff521b98e8bbe6cebea272e71c17f6af", PHONE_DEFAULT_KEY_STRING, true, "  pw  "},
        {"no NUL: every byte", "d3c00c0a6bf4596d07e27db4f6e4df79", PHONE_DEFAULT_KEY_STRING, true, "abc"},
        {"up to the first NUL", "95d2367d0c35f1280c30f964fb5660ab", PHONE_DEFAULT_KEY_STRING, true, "ab"},
        {"only the NUL", "4270a7a88713d853cd3489b25ffdd10d", PHONE_DEFAULT_KEY_STRING, true, ""},
        {"another installation's key string", "a37eabd1e13e1f315fff718b9821762f", kOtherKey, true, "secret"},
        {"made under another key string", "a37eabd1e13e1f315fff718b9821762f", PHONE_DEFAULT_KEY_STRING, false, ""},
        {"cut to a partial block", "d013b84b7f65557645adeb46bbba4b3f7466a0baddaaac96d0b543178a4e71", PHONE_DEFAULT_KEY_STRING,
         false, ""},
        {"last block lost", "d013b84b7f65557645adeb46bbba4b3f", PHONE_DEFAULT_KEY_STRING, false, ""},
        {"no key string", "ff0cad6af8a986f6f1dbc9db86a996d5", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = Hex(c.cipher);
        // Filled beforehand, so that a failing call has to clear the password and cannot pass by
        // leaving it alone.
        std::string password = "left over";
        EXPECT_EQ(PHONE_DecryptPassword(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                                        c.keyString, password),
                  c.ok);
        EXPECT_EQ(password, c.password);
    }
    std::string password;
    // A null pointer is refused even with a plausible length, and a valid pointer is refused with
    // length 0.
    EXPECT_FALSE(PHONE_DecryptPassword(nullptr, 16, PHONE_DEFAULT_KEY_STRING, password));
    EXPECT_FALSE(PHONE_DecryptPassword(reinterpret_cast<const unsigned char*>(""), 0, PHONE_DEFAULT_KEY_STRING, password));
}

TEST_F(Telephony, AnEarlierVersionsPasswordMovesIntoTheStoreOnce)
{
    // The address names the entry in the credential store, so it has to be set before decrypt() is
    // called.
    GLB_oIPPhoneIPAddress = "10.0.0.5";
    Store().setValue("Settings/IPPhonePassword", Hex("ff0cad6af8a986f6f1dbc9db86a996d5"));  // "secret"
    CPhoneSettings::decrypt();
    EXPECT_EQ(GLB_oIPPhonePassword, "secret");
    EXPECT_EQ(keyring.get(CRED_KIND_PHONE, "10.0.0.5"), "secret");
    // The old value goes only after the store has taken the password; the next test shows it
    // staying when the store cannot.
    EXPECT_FALSE(Store().contains("Settings/IPPhonePassword"));

    // The next start finds it in the store.
    GLB_oIPPhonePassword.clear();
    // The global was cleared and the setting is gone, so this result can only come from the
    // credential store.
    CPhoneSettings::decrypt();
    EXPECT_EQ(GLB_oIPPhonePassword, "secret");
}

TEST_F(Telephony, WithoutAStoreTheEarlierValueWaitsAndServesThisRun)
{
    // The move fails here, but deciphering does not depend on it: the password still reaches the
    // global.
    keyring.unreachable = true;
    GLB_oIPPhoneIPAddress = "10.0.0.5";
    Store().setValue("Settings/IPPhonePassword", Hex("ff0cad6af8a986f6f1dbc9db86a996d5"));
    CPhoneSettings::decrypt();
    EXPECT_EQ(GLB_oIPPhonePassword, "secret");
    EXPECT_TRUE(Store().contains("Settings/IPPhonePassword"));

    keyring.unreachable = false;
    // The move is tried again at each call as long as the old value is there, so a store that
    // comes back later still gets the password.
    CPhoneSettings::decrypt();
    EXPECT_EQ(keyring.get(CRED_KIND_PHONE, "10.0.0.5"), "secret");
    EXPECT_FALSE(Store().contains("Settings/IPPhonePassword"));
}

// A value that deciphers is moved; one that does not yields an empty password and stays where it
// is. So a wrong key string destroys nothing, and the value can still be read once the right one
// is set.
TEST_F(Telephony, TheKeyStringIsASettingWithTheBuiltInDefault)
{
    struct Case {
        const char* what;
        const char* keyString;  // null: not set
        const char* cipher;
        const char* password;
        // True when the password must be in the credential store and gone from the settings; false
        // when it must be the other way round.
        bool moved;
    };
    const Case cases[] = {
        {"built-in default", nullptr, "ff0cad6af8a986f6f1dbc9db86a996d5", "secret", true},
        {"set to another installation's", kOtherKey, "a37eabd1e13e1f315fff718b9821762f", "secret", true},
        {"value of the default under another setting", kOtherKey, "ff0cad6af8a986f6f1dbc9db86a996d5", "", false},
        {"damaged value", nullptr, "ffe10a60a6fedfca81a9f8fef45813", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTelephony();
        // ResetTelephony() leaves the credential store alone. Without this line the entry of the
        // first row would still be there for the failing rows, and has() would be true for them.
        keyring.Remove(CRED_KIND_PHONE, "phone.local");
        GLB_oIPPhoneIPAddress = "phone.local";
        if (c.keyString)
            Store().setValue("Settings/IPPhoneKeyString", c.keyString);
        Store().setValue("Settings/IPPhonePassword", Hex(c.cipher));
        CPhoneSettings::decrypt();
        EXPECT_EQ(GLB_oIPPhonePassword, c.password);
        EXPECT_EQ(keyring.has(CRED_KIND_PHONE, "phone.local"), c.moved);
        EXPECT_EQ(Store().contains("Settings/IPPhonePassword"), !c.moved);
    }
}

TEST_F(Telephony, StartUpRestoresThePasswordOfThePhonesAddress)
{
    keyring.Store(CRED_KIND_PHONE, "192.168.1.20:8080", "  desk pw ");
    // An entry under another address, to show that the lookup goes by the phone's address and does
    // not take just any phone password.
    keyring.Store(CRED_KIND_PHONE, "other", "not this one");
    Store().setValue("Settings/IPPhoneAddress", "192.168.1.20:8080");
    Store().setValue("Settings/IPPhoneUserName", "admin");
    // The address comes from the settings in this same call, so it must be read before the
    // password can be looked up under it.
    STARTUP_ReadSettings(Store());
    EXPECT_EQ(GLB_oIPPhoneIPAddress, "192.168.1.20:8080");
    EXPECT_EQ(GLB_oIPPhonePassword, "  desk pw ");

    // An earlier version's value, moved on the way.
    keyring.Remove(CRED_KIND_PHONE, "192.168.1.20:8080");
    Store().setValue("Settings/IPPhonePassword", Hex("08f7886d3772b2148672389428e9a512"));
    STARTUP_ReadSettings(Store());
    EXPECT_EQ(GLB_oIPPhonePassword, QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd"));
    EXPECT_EQ(keyring.get(CRED_KIND_PHONE, "192.168.1.20:8080"), "p\xC3\xA4ssw\xC3\xB6rd");

    // Nothing anywhere: no password.
    ResetTelephony();
    keyring.Remove(CRED_KIND_PHONE, "192.168.1.20:8080");
    // Start-up must overwrite the global with an empty password when it finds none, not leave the
    // earlier one in place.
    GLB_oIPPhonePassword = "stale";
    STARTUP_ReadSettings(Store());
    EXPECT_TRUE(GLB_oIPPhonePassword.isEmpty());
}

TEST_F(Telephony, DialogStatesAndWhatOkAndCancelKeep)
{
    // The device at the start, the state the dialog shows for it, and the device that must be in
    // force after OK and after Cancel.
    struct Case {
        int device;
        bool noPhone;
        bool snom;
        int afterOk;
        int afterCancel;
    };
    // Device 7 has no button of its own: neither choice is checked, and OK must keep the 7 and not
    // replace it by "none". Device 1 shows as "none", so OK turns it into 0 while Cancel leaves 1.
    const Case cases[] = {
        {0, true, false, 0, 0},
        {1, true, false, 0, 1},  // the default telephony is not offered: OK stores "none"
        {2, false, true, 2, 2},
        {7, false, false, 7, 7},
    };
    for (const Case& c : cases) {
        // Each row runs twice with a new dialog, because accept() or reject() ends it, and from
        // reset settings, because OK writes to them.
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::to_string(c.device) + (ok ? " OK" : " Cancel"));
            ResetTelephony();
            GLB_nPhoneDevice = c.device;
            CPhoneSettings dialog(nullptr);
            EXPECT_EQ(dialog.IDCNoPhone->isChecked(), c.noPhone);
            EXPECT_FALSE(dialog.IDCUseDefault->isChecked());
            EXPECT_FALSE(dialog.IDCUseDefault->isEnabled());
            EXPECT_EQ(dialog.IDCUseSNOM->isChecked(), c.snom);
            // The fields can be edited only while the SNOM choice is checked. The casts give the
            // different widget classes one common type for the list.
            for (QWidget* field : {static_cast<QWidget*>(dialog.IDCUserName), static_cast<QWidget*>(dialog.IDCPassword),
                                   static_cast<QWidget*>(dialog.IDCIPAddress), static_cast<QWidget*>(dialog.IDCDialPrefix),
                                   static_cast<QWidget*>(dialog.IDCOwnNumber),
                                   static_cast<QWidget*>(dialog.IDCOwnCountryCode)})
                EXPECT_EQ(field->isEnabled(), c.snom) << field->objectName().toStdString();
            // Opening changes nothing yet.
            EXPECT_EQ(GLB_nPhoneDevice, c.device);
            if (ok)
                dialog.accept();
            else
                dialog.reject();
            EXPECT_EQ(GLB_nPhoneDevice, ok ? c.afterOk : c.afterCancel);
            // The default of -1 tells "never written" from a stored 0, so Cancel is shown to leave
            // the settings without the key.
            EXPECT_EQ(Store().value("Settings/PhoneDevice", -1).toInt(), ok ? c.afterOk : -1);
            EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        }
    }

    // A choice made and cancelled is forgotten; a choice made and accepted is kept.
    for (bool ok : {false, true}) {
        ResetTelephony();
        GLB_nPhoneDevice = 0;
        CPhoneSettings dialog(nullptr);
        // The click takes effect in the dialog at once and enables the fields, but the global
        // changes only in accept(): 0 becomes 2 there and stays 0 after reject().
        dialog.IDCUseSNOM->click();
        EXPECT_TRUE(dialog.IDCIPAddress->isEnabled());
        EXPECT_EQ(GLB_nPhoneDevice, 0);
        ok ? dialog.accept() : dialog.reject();
        EXPECT_EQ(GLB_nPhoneDevice, ok ? 2 : 0);
    }
}

TEST_F(Telephony, OkStoresTheFieldsAndKeepsThePasswordOnlyInTheStore)
{
    GLB_nPhoneDevice = 2;
    GLB_oIPPhoneIPAddress = "10.0.0.5";
    GLB_oIPPhonePassword = "old";
    GLB_nOwnCountryCode = 41;
    // The password is put in both places, under the old address and as an earlier version's value,
    // so that the checks below can show that OK clears both.
    keyring.Store(CRED_KIND_PHONE, "10.0.0.5", "old");
    Store().setValue("Settings/IPPhonePassword", Hex("ff0cad6af8a986f6f1dbc9db86a996d5"));
    {
        CPhoneSettings dialog(nullptr);
        EXPECT_EQ(dialog.IDCPassword->text(), "old");
        EXPECT_EQ(dialog.IDCPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.IDCOwnCountryCode->text(), "41");
        // Blanks are put around the values to show which are trimmed: address, user name, prefix
        // and own number are; the password keeps its two blanks on each side.
        dialog.IDCIPAddress->setText("  desk.example:8080 ");
        dialog.IDCUserName->setText(" admin ");
        dialog.IDCPassword->setText("  new pw  ");
        dialog.IDCDialPrefix->setText(" 0 ");
        dialog.IDCOwnNumber->setText(" sip:me@pbx ");
        dialog.IDCOwnCountryCode->setText("49");
        dialog.accept();
    }
    EXPECT_EQ(GLB_oIPPhoneIPAddress, "desk.example:8080");
    EXPECT_EQ(GLB_oIPPhoneUserName, "admin");
    EXPECT_EQ(GLB_oIPPhonePassword, "  new pw  ");  // a password is not trimmed
    EXPECT_EQ(GLB_oDialingPrefix, "0");
    EXPECT_EQ(GLB_oOwnPhoneNumber, "sip:me@pbx");
    EXPECT_EQ(GLB_nOwnCountryCode, 49u);
    EXPECT_EQ(Store().value("Settings/IPPhoneAddress").toString(), "desk.example:8080");
    EXPECT_EQ(Store().value("Settings/IPPhoneUserName").toString(), "admin");
    EXPECT_EQ(Store().value("Settings/DialingPrefix").toString(), "0");
    EXPECT_EQ(Store().value("Settings/OwnPhoneNumber").toString(), "sip:me@pbx");
    EXPECT_EQ(Store().value("Settings/OwnCountryCode").toUInt(), 49u);
    EXPECT_EQ(Store().value("Settings/PhoneDevice").toUInt(), 2u);
    // The password went to the store under the new address; the old address's entry and the
    // earlier version's value are gone; no setting holds it.
    EXPECT_EQ(keyring.get(CRED_KIND_PHONE, "desk.example:8080"), "  new pw  ");
    // A changed address moves the entry: were only the new one written, the old password would
    // stay behind under an address no longer in use.
    EXPECT_FALSE(keyring.has(CRED_KIND_PHONE, "10.0.0.5"));
    EXPECT_FALSE(Store().contains("Settings/IPPhonePassword"));
    // Goes through all the keys, so a password written under an unexpected name is found too. The
    // search text has no blanks, so it would also match a trimmed copy.
    for (const QString& key : Store().allKeys())
        EXPECT_FALSE(Store().value(key).toString().contains("new pw")) << key.toStdString();

    // An empty password leaves nothing in the store; a country code that is not a number is 0.
    {
        CPhoneSettings dialog(nullptr);
        dialog.IDCPassword->clear();
        // setText() passes by the filter that typed keys meet, so text that is not a number can
        // get here. It is stored as 0, not as the 1 it contains.
        dialog.IDCOwnCountryCode->setText("x1");
        dialog.accept();
    }
    EXPECT_TRUE(GLB_oIPPhonePassword.isEmpty());
    EXPECT_EQ(keyring.size(), 0u);
    EXPECT_EQ(GLB_nOwnCountryCode, 0u);

    // Without a store the password serves this run and is written nowhere; the user hears
    // of it.
    keyring.unreachable = true;
    // Announced before the dialog runs, because accept() itself raises the notice.
    qbtest::boxes().expect(APP_NOTICE_SECRET_NOT_KEPT);
    {
        CPhoneSettings dialog(nullptr);
        dialog.IDCPassword->setText("run only");
        dialog.accept();
    }
    EXPECT_EQ(GLB_oIPPhonePassword, "run only");
    for (const QString& key : Store().allKeys())
        EXPECT_FALSE(Store().value(key).toString().contains("run only")) << key.toStdString();

    // Cancel writes nothing.
    keyring.unreachable = false;
    {
        CPhoneSettings dialog(nullptr);
        dialog.IDCIPAddress->setText("elsewhere");
        dialog.IDCPassword->setText("typed");
        dialog.reject();
    }
    EXPECT_EQ(GLB_oIPPhoneIPAddress, "desk.example:8080");
    EXPECT_EQ(GLB_oIPPhonePassword, "run only");
    EXPECT_EQ(keyring.size(), 0u);
}

// OK checks the phone's address as dialling does: one that can never dial keeps the dialog
// open with the reason, and nothing is stored.
TEST_F(Telephony, OkRefusesAnAddressThatCanNeverDialAndSaysWhy)
{
    // Each refused row breaks one rule: 70000 is above the highest port, 65535, a colon needs a
    // port after it, and "[::1" lacks its closing bracket. Blanks around an address are trimmed
    // and do no harm, while a blank inside is refused.
    const struct {
        const char* address;
        const char* reason;  // part of the notice; null: accepted
    } rows[] = {
        {"127.0.0.1:18195/evil?x=1#", "path, a query or a fragment"},
        {"http://127.0.0.1", "scheme"},
        {"admin@desk.example", "user name"},
        {"desk.example:70000", "port"},
        {"desk.example:", "port"},
        {"desk example", "blanks"},
        {"exa_mple", "neither a host name nor an IP address"},
        {"[::1", "neither a host name nor an IP address"},
        {"  desk.example:8080 ", nullptr},
        {"[::1]:80", nullptr},
        {"", nullptr},  // not set yet: dialling tells
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        ResetTelephony();
        GLB_nPhoneDevice = 2;
        GLB_oIPPhoneIPAddress = "10.0.0.5";
        CPhoneSettings dialog(nullptr);
        dialog.IDCIPAddress->setText(row.address);
        dialog.IDCOwnNumber->setText("4711");
        if (row.reason)
            qbtest::boxes().expect(APP_NOTICE_PHONE_ADDRESS);
        dialog.accept();
        if (row.reason) {
            // This has to be an ASSERT: the next check reads the first log entry, which does not
            // exist when no notice came.
            ASSERT_EQ(qbtest::boxes().ids(), std::vector<u32>{APP_NOTICE_PHONE_ADDRESS});
            EXPECT_NE(qbtest::boxes().log()[0].text.find(row.reason), std::string::npos)
                << qbtest::boxes().log()[0].text;
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(GLB_oIPPhoneIPAddress, "10.0.0.5");
            // The own number was valid, but it must not be taken either: OK stores all the fields
            // or none.
            EXPECT_EQ(GLB_oOwnPhoneNumber, "");
            EXPECT_FALSE(Store().contains("Settings/IPPhoneAddress"));
        } else {
            EXPECT_TRUE(qbtest::boxes().log().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(GLB_oIPPhoneIPAddress, QString(row.address).trimmed());
        }
        // The recorder is shared by the rows, so a notice left in it would count against the next
        // one.
        qbtest::boxes().clear();
    }
}

TEST_F(Telephony, PrefixAndCountryCodeTakeDigitsOnly)
{
    // The fields are enabled only for device 2, and a disabled field takes no key strokes.
    GLB_nPhoneDevice = 2;
    CPhoneSettings dialog(nullptr);
    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* kept;
    };
    // A refused key is dropped and the following ones still count, so "0+1 2" leaves "012". The
    // prefix ends at five digits and the country code at three, so "12345" becomes "123" there.
    const Case cases[] = {
        {dialog.IDCDialPrefix, "-5", "5"},   {dialog.IDCDialPrefix, "0+1 2", "012"},
        {dialog.IDCDialPrefix, "1234567", "12345"}, {dialog.IDCOwnCountryCode, "-49", "49"},
        {dialog.IDCOwnCountryCode, "4x9", "49"},    {dialog.IDCOwnCountryCode, "12345", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.field->clear();
        // Real key events are needed here, because setText() would put the text in unfiltered.
        QTest::keyClicks(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.kept);
    }
}

TEST_F(Telephony, TheMainWindowRunsTheDialogModallyAndDeletesIt)
{
    Quillbox window;
    QPointer<CPhoneSettings> seen;
    bool modal = false;
    // trigger() does not return until the dialog closes, so the test acts from a timer that fires
    // inside the dialog's own event loop. It has to be set before trigger().
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<CPhoneSettings*>(QApplication::activeModalWidget());
        if (seen) {
            // Noted while the dialog is open, because it no longer exists when trigger() returns.
            modal = seen->isModal() && seen->parent() == &window;
            seen->IDCNoPhone->click();
            seen->accept();
        }
    });
    window.form().actionPhoneSettings->trigger();
    EXPECT_TRUE(modal);
    // A QPointer turns null when its object is deleted. The check above has shown that it did
    // point to the dialog, so null here means deleted, not never found.
    EXPECT_TRUE(seen.isNull());
    // The reset left device 1, so 0 shows that the choice made in the dialog was stored.
    EXPECT_EQ(GLB_nPhoneDevice, 0);
}
