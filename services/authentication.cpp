#include "authentication.h"

CAuthentication::CAuthentication(QWidget* parent) : QDialog(parent) { setupUi(this); }
