// The password prompt of a protected database: the password and the auto-logoff time.
#pragma once
#include <QDialog>
#include <QString>

#include "ui_enterpwd.h"

class CEnterPwd : public QDialog {
    Q_OBJECT
public:
    explicit CEnterPwd(QWidget* parent);
    ~CEnterPwd() override;
    Ui::IDDPassword& form() { return m_ui; }

    QString m_oPassWord;     // the password entered
    int m_nAutoLogoff = 10;  // minutes until the auto-logoff, 0 to 30; 0 = off

    // Overwrites the password in memory once the caller has used it.
    void WipePassWord();

public slots:
    void on_IDCPassword_textChanged(const QString& text);
    void on_IDCSetTime_valueChanged(int value);

private:
    Ui::IDDPassword m_ui;
};
