/*
 * Looks up captions in one translation context, so the Cancel of a wizard and of a button box
 * share a text. The lookup happens at the call, so a later change of language needs another call.
 * A null argument is ignored.
 */
#include "mnemonics.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWizard>

void APP_SetWizardButtonTexts(QWizard* wizard)
{
    if (!wizard)
        return;
    wizard->setButtonText(QWizard::BackButton, QCoreApplication::translate("Mnemonics", "< &Back"));
    wizard->setButtonText(QWizard::NextButton, QCoreApplication::translate("Mnemonics", "&Next >"));
    wizard->setButtonText(QWizard::FinishButton, QCoreApplication::translate("Mnemonics", "&Finish"));
    wizard->setButtonText(QWizard::CancelButton, QCoreApplication::translate("Mnemonics", "&Cancel"));
    wizard->setButtonText(QWizard::HelpButton, QCoreApplication::translate("Mnemonics", "&Help"));
}

void APP_SetButtonBoxTexts(QDialogButtonBox* box)
{
    if (!box)
        return;
    // button() gives null for a standard button the box does not have, so a box with OK alone
    // works too.
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
        ok->setText(QCoreApplication::translate("Mnemonics", "&OK"));
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel))
        cancel->setText(QCoreApplication::translate("Mnemonics", "&Cancel"));
}
