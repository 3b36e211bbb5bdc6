/*
 * Runs the dialog that sets, changes or removes the password of a database. Text slots keep copies
 * of the three fields and call CheckValid, which enables the buttons from them and the last
 * quality score. Apply changes an existing password directly through the engine, while a first
 * password and a removal go through ApplyPassWord, which shows progress. Init must supply the
 * engine first, since without one the buttons do nothing.
 */
#include "setpassword.h"

#include <cstring>
#include <memory>

#include "engine.h"
#include "enginecall.h"
#include "fittexts.h"
#include "glb.h"
#include "messagetext.h"
#include "progress.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// The UTF-8 bytes of a password, overwritten when they go.
struct SecretBytes {
    explicit SecretBytes(const QString& text) : bytes(text.toUtf8()) {}
    ~SecretBytes()
    {
        // The body runs before the member is destroyed, so the buffer still exists while it is
        // overwritten.
        if (!bytes.isEmpty())
            std::memset(bytes.data(), 0, size_t(bytes.size()));
    }
    const char* c_str() const { return bytes.constData(); }
    QByteArray bytes;
};

void Wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

CSetPassWord::CSetPassWord(QWidget* parent) : QDialog(parent)
{
    // Qt's generated setup connects the on_<object>_<signal> slots by name, so renaming a widget
    // or slot alone breaks the link.
    m_ui.setupUi(this);
    adjustSize();
    GLB_FitWrappedTextsOnShow(this);
}

CSetPassWord::~CSetPassWord()
{
    Wipe(m_oOldPassWord);
    Wipe(m_oNewPassWord);
    Wipe(m_oConfirmation);
}

void CSetPassWord::Init(CEngine* engine, bool hasPassword)
{
    m_pEngine = engine;
    m_bHasPassWord = hasPassword;
    m_ui.IDCOldPwd->setEnabled(hasPassword);
    if (hasPassword)
        m_ui.IDCOldPwd->setFocus();
    else
        m_ui.IDCNewPwd->setFocus();
}

void CSetPassWord::done(int result)
{
    // Both accept() and reject() arrive here too, so each way of ending through them sets the flag
    // that the button handlers test.
    m_bEnded = true;
    QDialog::done(result);
}

void CSetPassWord::on_IDCOldPwd_textChanged(const QString& text)
{
    m_oOldPassWord = text;
    CheckValid();
}

void CSetPassWord::on_IDCNewPwd_textChanged(const QString& text)
{
    m_oNewPassWord = text;
    SecretBytes bytes(text);
    // The score must be renewed before CheckValid, which reads it.
    m_nQuality = GLB_CheckPassWordQuality(bytes.c_str(), 16);
    // The bar ignores values outside its range: a negative score shows as 0.
    m_ui.IDCQuality->setValue(m_nQuality < 0 ? 0 : m_nQuality > 100 ? 100 : m_nQuality);
    CheckValid();
}

void CSetPassWord::on_IDCConfPwd_textChanged(const QString& text)
{
    m_oConfirmation = text;
    CheckValid();
}

void CSetPassWord::CheckValid()
{
    // With no password set, matching entries scoring 30 enable Apply and 29 do not; with one set,
    // an empty old password blocks it at any score.
    const bool allowed = (!m_oOldPassWord.isEmpty() || !m_bHasPassWord) && m_oConfirmation == m_oNewPassWord &&
                         m_nQuality >= 30;
    m_ui.IDCApply->setEnabled(allowed);
    if (!allowed)
        m_ui.IDCDeletePwd->setEnabled(!m_oOldPassWord.isEmpty());
}

void CSetPassWord::on_IDCApply_clicked()
{
    if (!m_pEngine || m_bEnded)
        return;
    if (m_bHasPassWord) {
        // These must outlive the engine call, which receives pointers into their buffers.
        SecretBytes oldBytes(m_oOldPassWord), newBytes(m_oNewPassWord);
        // A wrong old password has been shown by the engine; the dialog stays for another try.
        if (APP_EngineCall([&] { return m_pEngine->ChangePassWord(oldBytes.c_str(), newBytes.c_str()); }))
            accept();
        return;
    }
    if (ApplyPassWord(false))
        accept();
}

void CSetPassWord::on_IDCDeletePwd_clicked()
{
    if (!m_pEngine || m_bEnded)
        return;
    if (OSAL_Query(STRRES_Global, MSGID_MAKE_SURE_SYNCHRONIZED_DATABASE, nullptr, OSAL_KIND_WARNING | OSAL_BTN_YES | OSAL_BTN_NO) == OSAL_BTN_NO)
        return;
    if (m_bEnded)  // closed while the question was open
        return;
    if (ApplyPassWord(true))
        accept();
}

bool CSetPassWord::ApplyPassWord(bool decrypt)
{
    if (!m_pEngine)
        return false;
    std::unique_ptr<QProgressDialog> dialog(APP_NewProgressDialog(APP_Message(decrypt ? MSGID_DECRYPTING_DATABASE : MSGID_ENCRYPTING_DATABASE), this));
    APP_PROGRESS progress;
    // The callback reaches the dialog through this plain pointer, so the dialog is released only
    // after the engine call returns.
    progress.dialog = dialog.get();
    SecretBytes password(decrypt ? m_oOldPassWord : m_oNewPassWord);
    CEngine* engine = m_pEngine;
    const bool done = APP_EngineCall([&] {
        return decrypt ? engine->DecryptBase(&CSetPassWord::EncryptCallBack, &progress, password.c_str())
                       : engine->EncryptBase(&CSetPassWord::EncryptCallBack, &progress, password.c_str());
    });
    dialog.reset();
    // A cancel leaves the database as it was; a failure has been shown by the engine.  Only
    // a database really rewritten closes the dialog as done.
    return done && !progress.cancelled;
}

bool CSetPassWord::EncryptCallBack(unsigned int percent, const void* context)
{
    // The engine passes back the APP_PROGRESS given as context; the cast drops const because the
    // step takes it by modifiable reference.
    APP_PROGRESS* progress = static_cast<APP_PROGRESS*>(const_cast<void*>(context));
    return progress ? APP_ProgressStep(*progress, percent) : false;
}
