// The texts of the buttons Qt labels itself, with keyboard mnemonics in every language of the
// program: the wizards' Back, Next, Finish, Cancel and Help, and the OK and Cancel of a button
// box.  Qt's own texts depend on the platform theme and on the Qt translations installed on
// the machine (a button box's "OK" and "Cancel" carry no mnemonic at all), so the program
// gives its own, translated with the forms.
#pragma once

class QDialogButtonBox;
class QWizard;

void APP_SetWizardButtonTexts(QWizard* wizard);
void APP_SetButtonBoxTexts(QDialogButtonBox* box);
