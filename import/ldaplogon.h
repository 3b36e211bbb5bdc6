// The LDAP logon page of the directory-import wizard: server, transport, protocol version,
// bind method and account, base DN, the container to import from, search filter, scope and
// alias dereferencing; named logon profiles (saved, replaced, removed; passwords in the
// credential store); Test, Fetch DNs and Browse; and Next, which logs on with the wizard's
// wrapper and stores the chosen container as the import's start container.
//
// While the page shows a profile (or its start values) the controls' reactions are held
// back, so a profile comes back exactly as it was saved: its port, path and filter too.
#pragma once
#include <QString>
#include <QWizardPage>

#include "importpds_state.h"
#include "ui_ldaplogon.h"

class CLDAPProfile;
class CPDSWrapper;
class QIntValidator;

class CPDSILDAPLogon : public QWizardPage, public Ui::IDDPDSILDAPLogon {
    Q_OBJECT
public:
    CPDSILDAPLogon(CPDSIState& state, QWidget* parent);
    ~CPDSILDAPLogon() override;

    // Writes the members into the controls.
    void DeployPage();
    void initializePage() override;
    // Back: the teardown of the connection.
    void cleanupPage() override;
    // Next: logs on; on failure MSGID_CANT_LOGON_LDAP_SERVICE and the teardown, and the page stays.
    bool validatePage() override;
    bool isComplete() const override;
    int nextId() const override { return PDSI_PAGE_RELOAD; }
    // A new profile from the members; rootDSE: one that reads the server's root entry
    // (naming contexts) for Fetch and Browse.  The caller owns it.
    CLDAPProfile* CreateLogonProfile(bool rootDSE) const;
    // Writes the profile list into the settings (passwords into the credential store).
    void Store();

    // The settings being edited.
    QString m_oHost, m_oUserName, m_oPassWord, m_oBaseDN, m_oPath, m_oFilter, m_oAttrib;
    u32 m_nPort;
    u32 m_nVersion;
    u32 m_nSearchScope;
    u32 m_nDereferencing;
    bool m_bAnonymous;
    u32 m_nBindKind;
    u32 m_nTransport;
    int m_nSelected;  // the profile the combo box names; -1 none
    u32 m_nSearchKind;
    QString m_oProfileName;

public slots:
    void on_IDCProfiles_currentIndexChanged(int index);
    void on_IDCProfiles_currentTextChanged(const QString& text);
    void on_IDCSave_clicked();
    void on_IDCRemove_clicked();
    void on_IDCTest_clicked();
    void on_IDCFetch_clicked();
    void on_IDCBrowse_clicked();
    void on_IDCHost_textChanged(const QString& text);
    void on_IDCPort_textChanged(const QString& text);
    void on_IDCVersion_valueChanged(int value);
    void on_IDCBaseDNs_editTextChanged(const QString& text);
    void on_IDCSimple_toggled(bool checked);
    void on_IDCGSS_toggled(bool checked);
    void on_IDCUseSSL_stateChanged(int state);
    void on_IDCUseSASL_stateChanged(int state);
    void on_IDCUserName_textChanged(const QString& text);
    void on_IDCPassWord_textChanged(const QString& text);
    void on_IDCAnonymous_stateChanged(int state);
    void on_IDCPath_textChanged(const QString& text);
    void on_IDCFilter_textChanged();
    void on_IDCFilterSearch_toggled(bool checked);
    void on_IDCSimpleSearch_toggled(bool checked);
    void on_IDCReserved_toggled(bool checked);
    void on_IDCSearchScope_currentIndexChanged(int index);
    void on_IDCAliases_currentIndexChanged(int index);

private:
    enum { LOGON_DONE, LOGON_FAILED, LOGON_CANCELLED };
    // Inits the wrapper and logs it on with profile (owned from then on) on a worker thread
    // behind the wait dialog (ldap_wait.h).
    int LogonOffThread(CPDSWrapper* wrapper, CLDAPProfile* profile);
    // Test, Fetch and Browse: a wrapper logged on with profile (owned from then on).
    bool LogonWith(CLDAPProfile* profile);
    // The enabled states and texts that follow the members.
    void ShowStates();
    // Completeness re-checked, Test and Fetch enabled with it.
    void Recheck();
    // Fills the profile box from the list without loading any profile.
    void FillProfiles();
    // The profile box names no profile; Save and Remove wait for a name.
    void NoProfileNamed();

    CPDSIState& m_rState;
    QIntValidator* m_pPortValidator;
};
