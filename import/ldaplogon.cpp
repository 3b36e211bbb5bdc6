// The LDAP logon page of the directory-import wizard (see ldaplogon.h).
#include "ldaplogon.h"

#include <QIntValidator>
#include <QSignalBlocker>
#include <QStringList>

#include "ldap_profile.h"
#include "ldap_profilestore.h"
#include "ldap_source.h"
#include "ldap_wait.h"
#include "ldappicker.h"
#include "pds_wrapper.h"
#include "strres.h"
#include "strres_ids.h"

namespace {


// Runs the LDAP logon page: reactions copy each edit into members, and logons and saved profiles
// are built from those members, not from the controls. Choosing a stored profile goes the other
// way: its fields fill the members, then DeployPage writes them to the controls with signals
// blocked. CreateLogonProfile makes a heap profile of the members, which LogonOffThread hands to
// the shared wrapper on a worker thread. Test, Fetch and Browse log on through LogonWith, which
// ends an earlier session first; validatePage logs on with the full settings and leaves the
// wrapper in the wizard's state.
const char kUsersFilter[] = "(&(objectCategory=person)(objectClass=user))";
const char kPersonsFilter[] = "objectClass=person";
const char kRootFilter[] = "(objectClass=*)";
const char kRootAttributes[] = "namingContexts";


// Checks the button, or none of its exclusive group when button is null.
void CheckOnly(QRadioButton* button, std::initializer_list<QRadioButton*> group)
{
    for (QRadioButton* b : group) {
        const QSignalBlocker blocker(b);
        if (b == button) continue;
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
        // lifted for the moment of the change. Without this, a group could not be shown with no
        // choice at all.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    if (button) {
        const QSignalBlocker blocker(button);
        button->setChecked(true);
    }
}

}  // namespace

CPDSILDAPLogon::CPDSILDAPLogon(CPDSIState& state, QWidget* parent)
    : QWizardPage(parent),
      m_nPort(389),
      m_nVersion(3),
      m_nSearchScope(static_cast<u32>(CLDAPWrapper::GetSearchScopeInt(2))),
      m_nDereferencing(static_cast<u32>(CLDAPWrapper::GetDereferencingInt(0))),
      m_bAnonymous(false),
      m_nBindKind(LDAP_BIND_SIMPLE),
      m_nTransport(LDAP_TRANSPORT_PLAIN),
      m_nSelected(-1),
      m_nSearchKind(LDAP_SEARCH_USERS),
      m_rState(state),
      m_pPortValidator(nullptr)
{
    // setupUi connects the on_<control>_<signal> slots by name. From here on a change to a control
    // runs its reaction unless its signals are blocked, and renaming a control or a slot breaks
    // the link.
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD));
    setSubTitle(APP_Message(MSGID_LOGIN_DIRECTORY_SERVICE));
    m_pPortValidator = new QIntValidator(0, 65535, nullptr);
    IDCPort->setValidator(m_pPortValidator);
    {
        // Filling the lists is no choice of the user's: the start values stay.
        const QSignalBlocker scope(IDCSearchScope);
        const QSignalBlocker aliases(IDCAliases);
        for (int i = 0; const char* text = CLDAPWrapper::GetSearchScopeReadable(i); ++i)
            IDCSearchScope->addItem(PDSI_Utf8(text));
        for (int i = 0; const char* text = CLDAPWrapper::GetDereferencingReadable(i); ++i)
            IDCAliases->addItem(PDSI_Utf8(text));
    }
    // Must follow the filling of the lists: it selects scope and aliases by index, which has no
    // effect on an empty box.
    DeployPage();
}

CPDSILDAPLogon::~CPDSILDAPLogon()
{
    // The line edit is a child widget and outlives this body, so it lets go of the validator,
    // which has no parent and is freed here.
    IDCPort->setValidator(nullptr);
    delete m_pPortValidator;
}

// ---- members and controls ---------------------------------------------------------------

void CPDSILDAPLogon::DeployPage()
{
    // What the controls' reactions would make of the settings, but for the port and the
    // path, which stay as they are: a fixed filter for the two simple searches, and SASL
    // only with the negotiated bind over version 3.
    if (m_nSearchKind == LDAP_SEARCH_USERS) m_oFilter = QLatin1String(kUsersFilter);
    if (m_nSearchKind == LDAP_SEARCH_PERSONS) m_oFilter = QLatin1String(kPersonsFilter);
    if (m_nTransport == LDAP_TRANSPORT_SASL && (m_nBindKind != LDAP_BIND_NEGOTIATE || m_nVersion != 3))
        m_nTransport = LDAP_TRANSPORT_PLAIN;
    {
        // With live signals the reactions would change the very members being shown: the SSL box
        // would replace a stored port 1636 with 636 or 389, and the base DN would be copied over
        // the stored path before IDCPath is set.
        const QSignalBlocker b1(IDCPort), b2(IDCHost), b3(IDCVersion), b4(IDCBaseDNs), b5(IDCUserName),
            b6(IDCPassWord), b7(IDCUseSSL), b8(IDCUseSASL), b9(IDCAnonymous), b10(IDCSearchScope), b11(IDCAliases),
            b12(IDCFilter), b13(IDCPath);
        IDCPort->setText(QString::number(m_nPort));
        IDCHost->setText(m_oHost);
        IDCVersion->setValue(static_cast<int>(m_nVersion));
        IDCBaseDNs->clear();
        IDCBaseDNs->setEditText(m_oBaseDN);
        // Any bind kind but LDAP_BIND_SIMPLE shows as IDCGSS, while SASL is enabled for
        // LDAP_BIND_NEGOTIATE alone.
        CheckOnly(m_nBindKind != LDAP_BIND_SIMPLE ? IDCGSS : IDCSimple, {IDCSimple, IDCGSS});
        IDCUserName->setText(m_oUserName);
        IDCPassWord->setText(m_oPassWord);
        IDCUseSSL->setChecked(m_nTransport == LDAP_TRANSPORT_SSL);
        IDCUseSASL->setChecked(m_nTransport == LDAP_TRANSPORT_SASL);
        IDCAnonymous->setChecked(m_bAnonymous);
        IDCSearchScope->setCurrentIndex(CLDAPWrapper::GetSearchScopeIndex(static_cast<int>(m_nSearchScope)));
        IDCAliases->setCurrentIndex(CLDAPWrapper::GetDereferencingIndex(static_cast<int>(m_nDereferencing)));
        IDCFilter->setPlainText(m_oFilter);
        IDCPath->setText(m_oPath);
        QRadioButton* kinds[] = {IDCSimpleSearch, IDCReserved, IDCFilterSearch};
        // The order of kinds must match the numeric search kinds, which index it. A kind of 3 or
        // more checks no button instead of reading past the array.
        CheckOnly(m_nSearchKind < 3 ? kinds[m_nSearchKind] : nullptr, {IDCSimpleSearch, IDCReserved, IDCFilterSearch});
    }
    // The blocked reactions did not run, so enabled states, the caption and completeness are
    // brought up to date here.
    ShowStates();
    Recheck();
}

void CPDSILDAPLogon::ShowStates()
{
    IDCUseSASL->setEnabled(m_nBindKind == LDAP_BIND_NEGOTIATE && m_nVersion == 3);
    IDCAnonymous->setText(APP_Message(m_nBindKind == LDAP_BIND_NEGOTIATE ? MSGID_USE_USER_CREDENTIALS : MSGID_ANONYMOUS_CONNECTION));
    IDCUserName->setEnabled(!m_bAnonymous);
    IDCPassWord->setEnabled(!m_bAnonymous);
    IDCFilter->setEnabled(m_nSearchKind != LDAP_SEARCH_USERS && m_nSearchKind != LDAP_SEARCH_PERSONS);
}

bool CPDSILDAPLogon::isComplete() const
{
    if (m_oHost.isEmpty()) return false;
    if (!m_bAnonymous && (m_oUserName.isEmpty() || m_oPassWord.isEmpty())) return false;
    return !m_oBaseDN.isEmpty() && !m_oFilter.isEmpty();
}

void CPDSILDAPLogon::Recheck()
{
    // Asks for less than isComplete: the base DN and filter may still be empty, so Fetch can be
    // used to find a base DN before the page is complete.
    const bool canLogon = !m_oHost.isEmpty() && (m_bAnonymous || (!m_oUserName.isEmpty() && !m_oPassWord.isEmpty()));
    IDCTest->setEnabled(canLogon);
    IDCFetch->setEnabled(canLogon);
    // Makes the wizard call isComplete again; without it the Next button keeps its old state.
    emit completeChanged();
}

CLDAPProfile* CPDSILDAPLogon::CreateLogonProfile(bool rootDSE) const
{
    // The caller owns the result until Logon or the profile list takes it. It has no name yet;
    // Save sets one. Name and password are copied even for an anonymous logon.
    auto* profile = new CLDAPProfile;
    profile->SetHost(m_oHost.toUtf8().constData());
    profile->SetUserName(m_oUserName.toUtf8().constData());
    profile->SetPassWord(m_oPassWord.toUtf8().constData());
    profile->m_nPort = m_nPort;
    profile->m_nVersion = m_nVersion;
    profile->m_bAnonymous = m_bAnonymous;
    profile->m_nBindKind = m_nBindKind;
    profile->m_nTransport = m_nTransport;
    profile->m_nDereferencing = m_nDereferencing;
    // The root variant connects just as the full one does but ignores the user's base, path,
    // filter, attributes and scope. Scope 0 is LDAP's base scope, so the search reads a single
    // entry, and only namingContexts is asked for.
    if (rootDSE) {
        profile->SetBaseDN("");
        profile->SetPath("");
        profile->SetFilter(kRootFilter);
        profile->SetAttrib(kRootAttributes);
        profile->m_nSearchScope = 0;
        profile->m_nSearchKind = LDAP_SEARCH_FILTER;
    } else {
        profile->SetBaseDN(m_oBaseDN.toUtf8().constData());
        profile->SetPath(m_oPath.toUtf8().constData());
        profile->SetFilter(m_oFilter.toUtf8().constData());
        profile->SetAttrib(m_oAttrib.toUtf8().constData());
        profile->m_nSearchScope = m_nSearchScope;
        profile->m_nSearchKind = m_nSearchKind;
    }
    return profile;
}

// ---- reactions of the controls ----------------------------------------------------------

void CPDSILDAPLogon::on_IDCHost_textChanged(const QString& text)
{
    m_oHost = text.trimmed();
    Recheck();
}

void CPDSILDAPLogon::on_IDCPort_textChanged(const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // Text that is no number, an emptied box included, gives port 0 rather than keeping the
    // previous port.
    m_nPort = ok ? port : 0;
}

void CPDSILDAPLogon::on_IDCVersion_valueChanged(int value)
{
    m_nVersion = static_cast<u32>(value);
    if (value == 2) {
        IDCUseSASL->setEnabled(false);
        // Unchecking the box also runs its own reaction, which sets the same plain transport, so
        // member and control agree at version 2.
        if (m_nTransport == LDAP_TRANSPORT_SASL) {
            m_nTransport = LDAP_TRANSPORT_PLAIN;
            IDCUseSASL->setChecked(false);
        }
    } else if (value == 3) {
        IDCUseSASL->setEnabled(m_nBindKind == LDAP_BIND_NEGOTIATE);
    }
}

void CPDSILDAPLogon::on_IDCBaseDNs_editTextChanged(const QString& text)
{
    m_oBaseDN = text.trimmed();
    // Each edit of the base DN replaces the path, one picked with Browse included. The text goes
    // over untrimmed because the path's reaction trims it.
    IDCPath->setText(text);
    Recheck();
}

void CPDSILDAPLogon::on_IDCSimple_toggled(bool checked)
{
    if (!checked) return;  // the button switched on reports for the pair
    m_nBindKind = LDAP_BIND_SIMPLE;
    IDCUseSASL->setEnabled(false);
    if (m_nTransport == LDAP_TRANSPORT_SASL) {
        m_nTransport = LDAP_TRANSPORT_PLAIN;
        IDCUseSASL->setChecked(false);
    }
    IDCAnonymous->setText(APP_Message(MSGID_ANONYMOUS_CONNECTION));
}

void CPDSILDAPLogon::on_IDCGSS_toggled(bool checked)
{
    if (!checked) return;
    m_nBindKind = LDAP_BIND_NEGOTIATE;
    // Version and bind kind can change in either order, so each reaction tests the other's member
    // before it enables SASL.
    IDCUseSASL->setEnabled(m_nVersion == 3);
    IDCAnonymous->setText(APP_Message(MSGID_USE_USER_CREDENTIALS));
}

void CPDSILDAPLogon::on_IDCUseSSL_stateChanged(int state)
{
    if (state == Qt::Checked) {
        // Unchecking SASL runs its reaction, which sets the plain transport. The SSL value must
        // therefore be assigned after this call, or it would be lost.
        IDCUseSASL->setChecked(false);
        m_nTransport = LDAP_TRANSPORT_SSL;
        IDCPort->setText(QStringLiteral("636"));
    } else {
        m_nTransport = LDAP_TRANSPORT_PLAIN;
        // Replaces a port typed by hand too: 10389 becomes 636 when SSL is checked and 389, not
        // 10389, when it is unchecked.
        IDCPort->setText(QStringLiteral("389"));
    }
}

void CPDSILDAPLogon::on_IDCUseSASL_stateChanged(int state)
{
    if (state == Qt::Checked) {
        // Comes before the assignment for the same reason as in the SSL reaction. If SSL was on,
        // unchecking it also moves the port from 636 back to 389.
        IDCUseSSL->setChecked(false);
        m_nTransport = LDAP_TRANSPORT_SASL;
        IDCVersion->setValue(3);
    } else {
        m_nTransport = LDAP_TRANSPORT_PLAIN;
    }
}

void CPDSILDAPLogon::on_IDCUserName_textChanged(const QString& text)
{
    m_oUserName = text.trimmed();
    Recheck();
}

void CPDSILDAPLogon::on_IDCPassWord_textChanged(const QString& text)
{
    // A password is taken as typed: blanks at its ends are part of it.
    m_oPassWord = text;
    Recheck();
}

void CPDSILDAPLogon::on_IDCAnonymous_stateChanged(int state)
{
    m_bAnonymous = state == Qt::Checked;
    // Disabling the fields does not clear them, so the name and password are back in use as soon
    // as the box is unchecked.
    IDCUserName->setEnabled(!m_bAnonymous);
    IDCPassWord->setEnabled(!m_bAnonymous);
    Recheck();
}

void CPDSILDAPLogon::on_IDCPath_textChanged(const QString& text)
{
    m_oPath = text.trimmed();
}

void CPDSILDAPLogon::on_IDCFilter_textChanged()
{
    m_oFilter = IDCFilter->toPlainText().trimmed();
    Recheck();
}

void CPDSILDAPLogon::on_IDCFilterSearch_toggled(bool checked)
{
    if (!checked) return;
    m_nSearchKind = LDAP_SEARCH_FILTER;
    // The text stays as it is, so after a simple search its fixed filter is the starting point for
    // editing.
    IDCFilter->setEnabled(true);
}

void CPDSILDAPLogon::on_IDCSimpleSearch_toggled(bool checked)
{
    if (!checked) return;
    m_nSearchKind = LDAP_SEARCH_USERS;
    // m_oFilter is not set here: setPlainText emits textChanged, and on_IDCFilter_textChanged
    // stores the text and rechecks the page.
    IDCFilter->setPlainText(QLatin1String(kUsersFilter));
    IDCFilter->setEnabled(false);
}

void CPDSILDAPLogon::on_IDCReserved_toggled(bool checked)
{
    if (!checked) return;
    m_nSearchKind = LDAP_SEARCH_PERSONS;
    IDCFilter->setPlainText(QLatin1String(kPersonsFilter));
    IDCFilter->setEnabled(false);
}

void CPDSILDAPLogon::on_IDCSearchScope_currentIndexChanged(int index)
{
    m_nSearchScope = static_cast<u32>(CLDAPWrapper::GetSearchScopeInt(index));
}

void CPDSILDAPLogon::on_IDCAliases_currentIndexChanged(int index)
{
    m_nDereferencing = static_cast<u32>(CLDAPWrapper::GetDereferencingInt(index));
}

// ---- profiles -----------------------------------------------------------------------------

void CPDSILDAPLogon::FillProfiles()
{
    {
        const QSignalBlocker blocker(IDCProfiles);
        IDCProfiles->clear();
        if (CLDAPLogin* login = m_rState.m_pLogin)
            for (int i = 0; i < login->GetCount(); ++i)
                IDCProfiles->addItem(PDSI_Utf8(login->GetProfile(i)->GetName()));
    }
    // An empty combo box selects the first item added to it. This undoes that choice, so no
    // profile appears selected that was never loaded.
    NoProfileNamed();
}

void CPDSILDAPLogon::NoProfileNamed()
{
    {
        const QSignalBlocker blocker(IDCProfiles);
        IDCProfiles->setCurrentIndex(-1);
        IDCProfiles->setEditText(QString());
    }
    // The signals were blocked above, so what the reactions would have done to the members and
    // buttons is done by hand. The connection settings on the page are left alone.
    m_nSelected = -1;
    m_oProfileName.clear();
    IDCSave->setEnabled(false);
    IDCRemove->setEnabled(false);
}

void CPDSILDAPLogon::initializePage()
{
    // The stored list is read anew each time the page is entered, so the former list is freed
    // first.
    delete m_rState.m_pLogin;
    m_rState.m_pLogin = new CLDAPLogin;
    // Empties the box before the load, which may stop at a message; until the second fill the box
    // would otherwise still list profiles of the deleted list.
    FillProfiles();
    if (!LDAP_LoadLogin(*m_rState.m_pLogin))
        OSAL_Report(STRRES_Global, MSGID_FAILED_LOAD_STORED_LDAP, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
    // The box lists what the list holds, item for item (after a damaged list: what was
    // read before the damage), and no profile is loaded while it is filled.
    FillProfiles();
    const int selected = m_rState.m_pLogin->m_nSelected;
    // Signals are live again, so this runs on_IDCProfiles_currentIndexChanged, which loads the
    // profile into the page. A stored index outside the list, or -1, leaves the box without a
    // choice.
    if (selected >= 0 && selected < m_rState.m_pLogin->GetCount()) IDCProfiles->setCurrentIndex(selected);
}

void CPDSILDAPLogon::on_IDCProfiles_currentIndexChanged(int index)
{
    m_nSelected = index;
    CLDAPLogin* login = m_rState.m_pLogin;
    // With no valid index the settings stay, so a loaded profile can be changed and saved under a
    // new name.
    if (!login || index < 0 || index >= login->GetCount()) return;
    const CLDAPProfile* p = login->GetProfile(index);
    m_oHost = PDSI_Utf8(p->GetHost());
    m_oUserName = PDSI_Utf8(p->GetUserName());
    m_oPassWord = PDSI_Utf8(p->GetPassWord());
    m_oBaseDN = PDSI_Utf8(p->GetBaseDN());
    m_nPort = p->m_nPort;
    m_oPath = PDSI_Utf8(p->GetPath());
    m_oFilter = PDSI_Utf8(p->GetFilter());
    m_oAttrib = PDSI_Utf8(p->GetAttrib());
    m_nVersion = p->m_nVersion;
    m_bAnonymous = p->m_bAnonymous;
    m_nBindKind = p->m_nBindKind;
    m_nTransport = p->m_nTransport;
    m_nSearchScope = p->m_nSearchScope;
    m_nDereferencing = p->m_nDereferencing;
    m_nSearchKind = p->m_nSearchKind;
    // Runs last because it works from the members just read. For the two simple searches it
    // replaces the stored filter with the fixed one.
    DeployPage();
}

void CPDSILDAPLogon::on_IDCProfiles_currentTextChanged(const QString& text)
{
    m_oProfileName = text.trimmed();
    if (m_oProfileName.isEmpty()) {
        IDCSave->setEnabled(false);
        IDCRemove->setEnabled(false);
        return;
    }
    // Decides whether Save replaces or adds. The match is exact, so "Office" and "office" are two
    // profiles; -1 means a new name.
    m_nSelected = IDCProfiles->findText(m_oProfileName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    IDCSave->setEnabled(true);
    IDCRemove->setEnabled(m_nSelected != -1);
}

void CPDSILDAPLogon::on_IDCSave_clicked()
{
    CLDAPLogin* login = m_rState.m_pLogin;
    if (!login || m_oProfileName.isEmpty()) return;
    CLDAPProfile* profile = CreateLogonProfile(false);
    profile->SetName(m_oProfileName.toUtf8().constData());
    if (m_nSelected == -1) {
        m_nSelected = login->AddProfile(profile);
        // Selecting the new item with live signals would load the profile just saved back into the
        // page. The index from AddProfile is used as the row in the box, so list and box must keep
        // the same order.
        const QSignalBlocker blocker(IDCProfiles);
        IDCProfiles->addItem(m_oProfileName);
        IDCProfiles->setCurrentIndex(m_nSelected);
    } else if (CLDAPProfile* old = login->ReplaceProfile(profile, m_nSelected)) {
        delete old;
    } else {
        delete profile;
        return;
    }
    IDCRemove->setEnabled(true);
    login->m_nSelected = m_nSelected;  // the list remembers the profile last saved
    Store();
}

void CPDSILDAPLogon::on_IDCRemove_clicked()
{
    CLDAPLogin* login = m_rState.m_pLogin;
    if (!login || m_nSelected == -1) return;
    const int removed = m_nSelected;
    delete login->RemoveProfile(removed);
    // Keeps the remembered index on the same profile. With 3 remembered, removing 1 makes it 2,
    // removing 3 makes it -1 and removing 5 leaves it at 3.
    if (login->m_nSelected == removed)
        login->m_nSelected = -1;
    else if (login->m_nSelected > removed)
        --login->m_nSelected;
    {
        // Removing the current item makes the box choose a neighbour, which with live signals
        // would load that profile over the page's settings.
        const QSignalBlocker blocker(IDCProfiles);
        IDCProfiles->removeItem(removed);
    }
    NoProfileNamed();
    Store();
}

void CPDSILDAPLogon::Store()
{
    if (m_rState.m_pLogin) LDAP_StoreLogin(*m_rState.m_pLogin);
}

// ---- the directory ------------------------------------------------------------------------

int CPDSILDAPLogon::LogonOffThread(CPDSWrapper* wrapper, CLDAPProfile* profile)
{
    // The worker writes this local by reference. That works because LDAP_Wait joins the worker
    // before it returns, also after a cancel.
    bool logged = false;
    const bool ended = LDAP_Wait(this, [&] {
        // The worker owns the profile from here: it is deleted when Init fails and otherwise
        // belongs to Logon, even if the logon fails. Callers must not use the pointer after the
        // call.
        if (!wrapper->Init()) {
            delete profile;  // never handed over
            return;
        }
        logged = wrapper->Logon(profile);
    });
    // Tested before logged, since a logon may succeed just as the user cancels, and its connection
    // has been shut by then.
    if (!ended) return LOGON_CANCELLED;
    return logged ? LOGON_DONE : LOGON_FAILED;
}

bool CPDSILDAPLogon::LogonWith(CLDAPProfile* profile)
{
    // A wrapper kept from an earlier logon may still hold the session and its profile; both go
    // before Logon opens the next one.
    if (m_rState.m_pWrapper)
        m_rState.m_pWrapper->End();
    else
        m_rState.m_pWrapper = new CLDAPWrapper;
    CPDSWrapper* wrapper = m_rState.m_pWrapper;
    // Failure and cancel both come back as false, and no message is added here because Logon shows
    // its own failures.
    return LogonOffThread(wrapper, profile) == LOGON_DONE;
}

void CPDSILDAPLogon::on_IDCTest_clicked()
{
    if (LogonWith(CreateLogonProfile(false)))
        OSAL_Report(STRRES_Global, MSGID_CONNECTION_PERFORMED_SUCCESSFULLY, nullptr, OSAL_BTN_OK | OSAL_KIND_INFORMATION);
}

void CPDSILDAPLogon::on_IDCFetch_clicked()
{
    if (!LogonWith(CreateLogonProfile(true))) return;
    QStringList contexts;
    bool found = false;
    // A second wait, because reading the entry can block on the server as the logon did. The
    // worker alone touches contexts and found until the wait is over.
    const bool ended = LDAP_Wait(this, [&] {
        CLDAPObjectList list;
        list.Create(nullptr);  // the server's root entry
        PDS_OBJECT* entry = list.GetFirstEntry(false);
        if (!entry) return;
        // The first property is enough, as the root profile asks for one attribute.
        PDSA_PROPERTY* property = list.GetFirstProperty(entry);
        if (property) {
            // An attribute's values arrive joined by line feeds, so each line is one naming
            // context: "dc=a\ndc=b" gives two choices.
            contexts = PDSI_Utf8(property->content).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
            found = true;
        }
        CPDSArray::Release(property);
        CPDSObjectList::ReleaseAddress(entry);
    });
    if (!ended || !found) return;
    // Signals stay live: the emptied box selects the first context inserted, and the base DN's
    // reaction takes it as the base DN and as the path. When nothing was read, the return above
    // keeps the old choices.
    IDCBaseDNs->clear();
    IDCBaseDNs->insertItems(0, contexts);
}

void CPDSILDAPLogon::on_IDCBrowse_clicked()
{
    if (!LogonWith(CreateLogonProfile(true))) return;
    auto* picker = new CLDAPPicker(m_oPath.toUtf8().constData(), this);
    // A listing cancelled while the picker was being made leaves nothing to choose from.
    if (!picker->Cancelled() && picker->exec() == QDialog::Accepted) IDCPath->setText(picker->GetFileName());
    // The page is the picker's parent but lives on, so without this each Browse would leave a
    // dialog behind until the wizard closes.
    delete picker;
}

bool CPDSILDAPLogon::validatePage()
{
    if (!m_rState.m_pWrapper) m_rState.m_pWrapper = new CLDAPWrapper;
    CPDSWrapper* wrapper = m_rState.m_pWrapper;
    // Calls LogonOffThread directly, not LogonWith, because a failure and a cancel must be told
    // apart here.
    const int logon = LogonOffThread(wrapper, CreateLogonProfile(false));
    if (logon != LOGON_DONE) {
        // A cancelled logon is no failure to report: the user knows why it ended.
        if (logon == LOGON_FAILED) OSAL_Report(STRRES_Global, MSGID_CANT_LOGON_LDAP_SERVICE, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
        m_rState.TearDown();
        // False keeps the wizard on this page, where the settings can be changed and tried again.
        return false;
    }
    m_rState.m_bListBuilt = false;
    // Needs a name of its own: container points into these bytes until StoreCH has copied them,
    // and a temporary would be gone by then.
    const QByteArray path = m_oPath.toUtf8();
    PDS_CONTAINER container{const_cast<char*>(path.constData()), PDS_KIND_CN_OPEN, PDS_LEAF_NODE, 0, nullptr, 0};
    const PDS_CONTHIERARCHY start{&container, 0};
    m_rState.m_pWrapper->StoreCH(&start);  // keeps its own copy
    // The list remembers the profile last used.
    CLDAPLogin* login = m_rState.m_pLogin;
    // Stores only when the remembered profile changes. Settings typed without a profile name
    // (m_nSelected is -1) leave the remembered one as it was.
    if (login && m_nSelected >= 0 && m_nSelected < login->GetCount() && login->m_nSelected != m_nSelected) {
        login->m_nSelected = m_nSelected;
        Store();
    }
    return true;
}

void CPDSILDAPLogon::cleanupPage()
{
    // The wizard calls this when the user goes back. The base class version, which resets
    // registered fields, is not called.
    m_rState.TearDown();
}
