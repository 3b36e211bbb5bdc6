#include "authentication.h"

#include "windowplace.h"

CAuthentication::CAuthentication(QWidget* parent) : QDialog(parent) { setupUi(this); }

void CAuthentication::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SVC_CentreOver(this, parentWidget());
}
