// Setting, changing and removing the password of the open database.
#pragma once
#include <QDialog>
#include <QString>

#include "ui_setpassword.h"

class CEngine;

class CSetPassWord : public QDialog {
    Q_OBJECT
public:
    explicit CSetPassWord(QWidget* parent);
    ~CSetPassWord() override;
    Ui::IDDSetPwd& form() { return m_ui; }

    // The open database and whether it has a password (then the old password is asked).
    void Init(CEngine* engine, bool hasPassword);
    // Sets the two buttons' states from what is typed.
    void CheckValid();
    // Encrypts with the new password (false) or decrypts with the old one (true) behind a
    // progress dialog; true when the database was rewritten, false when the user cancelled
    // or the engine failed (it has shown why).
    bool ApplyPassWord(bool decrypt);
    static bool EncryptCallBack(unsigned int percent, const void* context);
    int quality() const { return m_nQuality; }

    // Ends the dialog; also ended this way by the auto-logoff, after which nothing may
    // touch the engine any more.
    void done(int result) override;

public slots:
    void on_IDCOldPwd_textChanged(const QString& text);
    void on_IDCNewPwd_textChanged(const QString& text);
    void on_IDCConfPwd_textChanged(const QString& text);
    void on_IDCApply_clicked();
    void on_IDCDeletePwd_clicked();

private:
    Ui::IDDSetPwd m_ui;
    QString m_oOldPassWord;
    QString m_oNewPassWord;
    QString m_oConfirmation;
    int m_nQuality = 0;
    bool m_bHasPassWord = false;
    CEngine* m_pEngine = nullptr;
    bool m_bEnded = false;
};
