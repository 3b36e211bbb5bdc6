// The desk phone's password when the credential store does not take it: the in-memory store
// refusing, then the real store in a session without a bus.  The value an earlier version
// stored stays until a store has taken the password, the password typed serves the run, the
// user is told once in the run that it is not remembered, and nothing is launched to find a
// store.  (Its own program: the notice is told once per run.)
#include <gtest/gtest.h>

#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "box_recorder.h"
#include "fake_credentials.h"
#include "globals.h"
#include "messagetext.h"
#include "phonesettings.h"
#include "no_session_bus.h"
#include "test_env.h"
#include "test_phone_globals.h"

namespace {

// "secret" under the built-in key string, as an earlier version stored it.
const QByteArray kLegacySecret = QByteArray::fromHex("ffe10a60a6fedfca81a9f8fef4581349");

QSettings& Store()
{
    static QSettings* settings = new QSettings(QSettings::UserScope, "Brindlework", "Quillbox");
    return *settings;
}

// A start of the program: the password from what is stored.
QString Restart()
{
    GLB_oIPPhonePassword = "not restored";
    CPhoneSettings::decrypt();
    return GLB_oIPPhonePassword;
}

// OK in the telephony settings with password typed; the notices it showed.
std::vector<u32> OkWith(const QString& password)
{
    qbtest::boxes().allowAny();
    {
        CPhoneSettings dialog(nullptr);
        dialog.IDCPassword->setText(password);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const std::vector<u32> ids = qbtest::boxes().ids();
    qbtest::boxes().clear();
    return ids;
}

TEST(PhoneSecretNotKept, TheOldValueStaysTheNoticeComesOnceAndNothingIsLaunched)
{
    phonetest::SetTelephony({2, "10.0.0.5", "admin", "", "0", "4711", 49});
    Store().clear();
    Store().setValue("Settings/IPPhonePassword", kLegacySecret);
    const std::vector<u32> none;
    const std::vector<u32> once{APP_NOTICE_SECRET_NOT_KEPT};
    {
        qbtest::FakeCredentials keyring;
        keyring.unreachable = true;
        EXPECT_EQ(Restart(), "secret");

        // Unchanged, the earlier value still holds it: nothing to tell.
        EXPECT_EQ(OkWith("secret"), none);
        EXPECT_EQ(Store().value("Settings/IPPhonePassword").toByteArray(), kLegacySecret);

        // A new password: it serves the run, the old value stays, the user is told.
        EXPECT_EQ(OkWith("new one"), once);
        EXPECT_EQ(GLB_oIPPhonePassword, "new one");
        EXPECT_EQ(Store().value("Settings/IPPhonePassword").toByteArray(), kLegacySecret);
        for (const QString& key : Store().allKeys())
            EXPECT_FALSE(Store().value(key).toString().contains("new one")) << key.toStdString();

        // Told once in a run.
        EXPECT_EQ(OkWith("newer"), none);
        EXPECT_EQ(GLB_oIPPhonePassword, "newer");

        // The next start gets the old password, not an empty one.
        EXPECT_EQ(Restart(), "secret");

        // Once the store takes it, the earlier value goes.
        keyring.unreachable = false;
        EXPECT_EQ(OkWith("newest"), none);
        EXPECT_EQ(keyring.get(CRED_KIND_PHONE, "10.0.0.5"), "newest");
        EXPECT_FALSE(Store().contains("Settings/IPPhonePassword"));
    }

    // The real store in a session without a bus: a stand-in dbus-launch tells whether
    // anything was launched.
    qbtest::TempDir dir;
    qbtest::NoSessionBus session(dir);

    Store().setValue("Settings/IPPhonePassword", kLegacySecret);
    EXPECT_EQ(Restart(), "secret");
    EXPECT_EQ(OkWith("typed without a bus"), none);  // told already in this run
    EXPECT_EQ(GLB_oIPPhonePassword, "typed without a bus");
    EXPECT_EQ(Store().value("Settings/IPPhonePassword").toByteArray(), kLegacySecret);
    EXPECT_EQ(Restart(), "secret");
    EXPECT_EQ(session.launches(), "");
    phonetest::SetTelephony({});
    Store().clear();
}

}  // namespace
