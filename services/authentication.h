// The login prompt for a web server that asks for a user name and a password: it names the
// protected area and the server; the update dialog fills it and reads it.
#pragma once
#include <QDialog>

#include "ui_authentication.h"

// It opens centred over its parent window.
class CAuthentication : public QDialog, public Ui::IDDAuthentication {
    Q_OBJECT
public:
    explicit CAuthentication(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
};
