#include "enterpwd.h"

#include "fittexts.h"

CEnterPwd::CEnterPwd(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    adjustSize();
    GLB_FitWrappedTextsOnShow(this);
    m_ui.IDCPassword->setFocus();
}

CEnterPwd::~CEnterPwd() { WipePassWord(); }

void CEnterPwd::WipePassWord()
{
    m_oPassWord.fill(QChar(0));
    m_oPassWord.clear();
    // The field keeps its own copy; clearing it drops that too.
    const bool blocked = m_ui.IDCPassword->blockSignals(true);
    m_ui.IDCPassword->clear();
    m_ui.IDCPassword->blockSignals(blocked);
}

void CEnterPwd::on_IDCPassword_textChanged(const QString& text)
{
    // An empty field keeps what was entered before; OK needs a password.
    m_ui.okButton->setEnabled(!text.isEmpty());
    if (!text.isEmpty())
        m_oPassWord = text;
}

void CEnterPwd::on_IDCSetTime_valueChanged(int value) { m_nAutoLogoff = value; }
