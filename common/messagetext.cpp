/*
 * Turns table texts from UTF-8 into QStrings and hands notices to the installed presenter; with no
 * presenter a notice is dropped silently.
 */
#include "messagetext.h"

#include <QCoreApplication>

#include <atomic>

#include "strres.h"
#include "strres_ids.h"

QString APP_Message(u32 id)
{
    // An id without a text gives an empty string.
    const char* text = STRRES_GetStringResource(id, STRRES_Global);
    return QString::fromUtf8(text ? text : "");
}

void APP_Notice(u32 id, const QString& text)
{
    // The box keeps only a pointer into this array, so it has to live until the presenter returns.
    const QByteArray utf8 = text.toUtf8();
    const char* title = STRRES_GetStringResource(MSGID_QUILLBOX_INFORMATION, STRRES_Global);
    const OSAL_BOX box{id, nullptr, OSAL_KIND_INFORMATION | OSAL_BTN_OK, title ? title : "", utf8.constData()};
    if (OSAL_PRESENTER presenter = OSAL_GetPresenter())
        presenter(box);
}

void APP_TellSecretNotKept()
{
    static std::atomic<bool> s_bTold{false};
    // Setting the flag and reading its old value are one step, so of two threads arriving together
    // only one shows the notice.
    if (s_bTold.exchange(true)) return;
    APP_Notice(APP_NOTICE_SECRET_NOT_KEPT,
               QCoreApplication::translate("Secrets",
                                           "The desktop's key ring cannot be reached, so this secret will not be "
                                           "remembered: it is kept until Quillbox ends, and you will be asked for it "
                                           "again after that."));
}
