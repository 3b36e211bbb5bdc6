/*
 * Builds the login dialog's form and passes its button box to APP_SetButtonBoxTexts.
 */
#include "authentication.h"

#include "mnemonics.h"

CAuthentication::CAuthentication(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    APP_SetButtonBoxTexts(buttonBox);
}
