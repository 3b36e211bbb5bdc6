#include "authentication.h"

#include "mnemonics.h"
#include "windowplace.h"

CAuthentication::CAuthentication(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    APP_SetButtonBoxTexts(buttonBox);
}

void CAuthentication::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SVC_CentreOver(this, parentWidget());
}
