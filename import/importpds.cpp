// The directory-import wizard, its state and its simple pages (see importpds.h).
#include "importpds.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <cstring>

#include "fittexts.h"
#include "globals.h"
#include "help.h"
#include "importmanager.h"
#include "ldap_profile.h"
#include "ldap_source.h"
#include "ldaplogon.h"
#include "mnemonics.h"
#include "containerpicker.h"
#include "csvwizard.h"
#include "pds_wrapper.h"
#include "pdspages.h"
#include "pdsprogress.h"
#include "strres.h"
#include "util_path.h"
#include "strres_ids.h"

namespace {


// Builds the wizard and its simple pages, and holds the state they share. CImportPDS creates one
// CPDSIState and hands it by reference to the pages that need the directory connection, the
// listing or the property list. File paths, service type and over-long rule go instead into
// file-scope values, which the edit and toggle slots write at once. The page order comes from each
// page's nextId(), not from the order of setPage(). Nothing is imported until Finish calls
// accept(), which passes the collected state to the progress dialog's worker.
const char kBanner[] = ":/Quillbox/Resources/pdsiwbanner.png";
const char kWatermark[] = ":/Quillbox/Resources/pdsiwwatermrk.png";

}  // namespace

QString PDSI_oReloadFile;
QString PDSI_oTargetFile;
QString PDSI_oSetupFile;
bool PDSI_bLDAP = false;
IMP255 PDSI_nIMP255 = IMP255_TRUNCATE;

QString PDSI_Utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

void PDSI_Notice(u32 id, const QString& text)
{
    CSVW_Notice(id, text);
}

CPDSIWaitCursor::CPDSIWaitCursor()
{
    // Qt keeps override cursors on a stack, so each object must restore exactly the one it pushed.
    // Nested waits then end in the right order, and an early return restores the cursor too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CPDSIWaitCursor::~CPDSIWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// ---- CPDSIState ---------------------------------------------------------------------------

CPDSIState::CPDSIState()
    : m_pEntries{}, m_pLogin(nullptr), m_pWrapper(nullptr), m_pObjectList(nullptr), m_pHierarchy(nullptr),
      m_pRoot(nullptr), m_bListBuilt(false)
{
}

CPDSIState::~CPDSIState()
{
    // The logon profiles are not part of TearDown(), so they survive a connection that is dropped
    // while the wizard goes on; they are deleted only here.
    TearDown();
    delete m_pLogin;
    m_pLogin = nullptr;
}

void CPDSIState::ReleaseEntries()
{
    for (PDS_OBJECT*& entry : m_pEntries) {
        CPDSObjectList::ReleaseAddress(entry);
        // The slot is cleared at once, so a second call finds null instead of an entry that was
        // already released.
        entry = nullptr;
    }
}

void CPDSIState::TearDown()
{
    // The order runs from the dependent objects to the connection: the tree goes before the root
    // it was built from, and the wrapper is ended and deleted last. Each pointer is nulled,
    // because this also runs before the wizard ends and the destructor then calls it again.
    m_oProperties.RemoveAll(false);
    delete m_pHierarchy;
    m_pHierarchy = nullptr;
    delete m_pRoot;
    m_pRoot = nullptr;
    ReleaseEntries();
    delete m_pObjectList;
    m_pObjectList = nullptr;
    if (m_pWrapper) m_pWrapper->End();
    delete m_pWrapper;
    m_pWrapper = nullptr;
    m_bListBuilt = false;
}

int CPDSIState::MarkedCount() const
{
    int n = 0;
    for (int i = 0; i < m_oProperties.GetCount(); ++i)
        if (m_oProperties.GetSelectState(i)) ++n;
    return n;
}

// ---- CImportPDS -------------------------------------------------------------------------

CImportPDS::CImportPDS(QWidget* parent) : QWizard(parent), m_pState(new CPDSIState), m_nImported(0)
{
    // The pages keep this reference for their whole life, so the state object must not be
    // exchanged while the wizard exists.
    CPDSIState& state = *m_pState;
    setPage(PDSI_PAGE_WELCOME, new CPDSIWelcome(this));
    setPage(PDSI_PAGE_SELECT, new CPDSISelect(state, this));
    setPage(PDSI_PAGE_LDAPLOGON, new CPDSILDAPLogon(state, this));
    setPage(PDSI_PAGE_RELOAD, new CPDSIReLoad(state, this));
    setPage(PDSI_PAGE_SOURCE, new CPDSISource(state, this));
    setPage(PDSI_PAGE_FIELDS, new CPDSIFields(state, this));
    setPage(PDSI_PAGE_ORDER, new CPDSIOrder(state, this));
    setPage(PDSI_PAGE_DESTINATION, new CPDSIDestination(this));
    setPage(PDSI_PAGE_FINISH, new CPDSIFinish(this));
    setStartId(PDSI_PAGE_WELCOME);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, true);
    APP_SetWizardButtonTexts(this);
    setPixmap(QWizard::LogoPixmap, QPixmap(QLatin1String(kBanner)));
    setWindowTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_TITLE));
    connect(this, &QWizard::helpRequested, this, &CImportPDS::ShowHelp);
    GLB_FitWrappedTextsOnShow(this);
}

CImportPDS::~CImportPDS()
{
    // The state goes first. The pages are child widgets that the base class deletes later, so a
    // page's destructor must not use its m_rState.
    m_pState.reset();
}

char* CImportPDS::GetFileName()
{
    if (PDSI_oTargetFile.isEmpty()) return nullptr;
    // The size counts UTF-8 bytes, not characters. The extra byte takes the terminating zero that
    // QByteArray keeps behind its data: a target ending in "/people.qbd" gives 10 bytes of name
    // and an 11 byte array.
    const QByteArray name = QFileInfo(PDSI_oTargetFile).fileName().toUtf8();
    char* out = new char[static_cast<size_t>(name.size()) + 1];
    std::memcpy(out, name.constData(), static_cast<size_t>(name.size()) + 1);
    return out;
}

void CImportPDS::ShowHelp()
{
    // The help page depends on the service type chosen at this moment, and its folder is named
    // after the language: for a language "xx" the LDAP page is "xx/ldapimport.html".
    const QString page =
        QString::fromLatin1(PDSI_bLDAP ? "%1/ldapimport.html" : "%1/exchangeimport.html").arg(PDSI_Utf8(STRRES_Language));
    GLB_oHelp.Help(page.toUtf8().constData());
}

void CImportPDS::accept()
{
    CPDSIState& state = *m_pState;
    // The set-up is written before the import, so it is on disk even when the import fails
    // afterwards. The result is not looked at: a failed save does not stop the import.
    if (!PDSI_oSetupFile.isEmpty() && state.m_pWrapper)
        state.m_pWrapper->WriteStoresToDisk(PDSI_oSetupFile.toUtf8().constData());  // shows its own failure

    auto* progress = new CProgress(this);
    // The worker receives pointers into the wizard's state and to the target path, so all of them
    // must stay alive and unchanged until exec() has returned.
    progress->Worker()->InitManager(state.m_pWrapper, state.m_pObjectList, &state.m_oProperties, &PDSI_oTargetFile,
                                    PDSI_nIMP255);
    progress->exec();
    // Both results live in the worker and have to be fetched before the dialog is deleted. The
    // record count is taken over after a failed run too.
    const bool written = progress->Worker()->Written();
    m_nImported = progress->Worker()->GetWritten();
    delete progress;
    // Without this call the wizard stays open, and the user can go back, change something and
    // press Finish again.
    if (written) QDialog::accept();
}

// ---- welcome and finish -------------------------------------------------------------------

CPDSITextPage::CPDSITextPage(u32 titleId, u32 textId, int next, QWidget* parent)
    : QWizardPage(parent), m_pLabel(new QLabel(APP_Message(textId))), m_pLayout(new QVBoxLayout), m_nNext(next)
{
    setTitle(APP_Message(titleId));
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QLatin1String(kWatermark)));
    m_pLabel->setWordWrap(true);
    m_pLayout->addWidget(m_pLabel);
    setLayout(m_pLayout);
}

CPDSITextPage::~CPDSITextPage() = default;  // the layout and the label belong to the page

CPDSIWelcome::CPDSIWelcome(QWidget* parent) : CPDSITextPage(MSGID_WELCOME_PUBLIC_DIRECTORY_SERVICE, MSGID_DIRECTORY_SET_OBJECTS_ATTRIBUTES, PDSI_PAGE_SELECT, parent)
{
}

// A next id of -1 tells QWizard that no page follows, which makes this the page with the Finish
// button.
CPDSIFinish::CPDSIFinish(QWidget* parent) : CPDSITextPage(MSGID_CONGRATULATION, MSGID_PRESSING_FINISH_BUTTON_START_IMPORT, -1, parent) {}

// ---- Select -----------------------------------------------------------------------------

CPDSISelect::CPDSISelect(CPDSIState& state, QWidget* parent) : QWizardPage(parent), m_rState(state)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT));
    setSubTitle(APP_Message(MSGID_SELECT_SERVICE_TYPE));
    // setupUi() has already connected the slots by name, so if this changes the button's state,
    // the toggled slot also sets PDSI_bLDAP.
    IDCUseLDAP->setChecked(true);
    IDCUseMAPI->setEnabled(false);
}

bool CPDSISelect::isComplete() const
{
    // For LDAP the logon has a page of its own further on, so Next is open at once. The other
    // service needs a wrapper before this page may be left.
    return m_rState.m_pWrapper != nullptr || PDSI_bLDAP;
}

void CPDSISelect::on_IDCUseMAPI_toggled(bool)
{
    PDSI_bLDAP = false;
    IDCLogin->setEnabled(true);
    // QWizard asks isComplete() again on this signal; without it the Next button would keep its
    // old state.
    emit completeChanged();
}

void CPDSISelect::on_IDCUseLDAP_toggled(bool)
{
    PDSI_bLDAP = true;
    IDCLogin->setEnabled(false);
    emit completeChanged();
}

// ---- ReLoad -------------------------------------------------------------------------------

CPDSIReLoad::CPDSIReLoad(CPDSIState& state, QWidget* parent) : QWizardPage(parent), m_rState(state)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_STEP));
    setSubTitle(APP_Message(MSGID_OPTIONALLY_RELOAD_IMPORT_SETTING));
    if (!PDSI_oReloadFile.isEmpty()) IDCSource->setText(PDSI_oReloadFile);
}

void CPDSIReLoad::on_IDCSource_textChanged(const QString& text)
{
    // Stored with each change of the text and not on Next, so the path is remembered even when the
    // wizard is cancelled.
    PDSI_oReloadFile = UTIL_MakeFullPath(text, ".qbo");
    emit completeChanged();
}

void CPDSIReLoad::on_IDCBrowse_clicked()
{
    const QString file =
        QFileDialog::getOpenFileName(this, APP_Message(MSGID_SELECT_IMPORT_SETTING_FILE), GLB_oPath, APP_Message(MSGID_QUILLBOX_IMPORT_SETTING_QBO));
    // A cancelled dialog returns an empty string and the old path stays. A chosen file goes
    // through setText(), so the slot above stores it just like typed text.
    if (!file.isEmpty()) IDCSource->setText(file);
}

bool CPDSIReLoad::validatePage()
{
    // Only a changed file name empties the property list. Going from a file to no file is such a
    // change: its properties are dropped, and the page is then left without reading anything.
    if (PDSI_oReloadFile != m_oLastLoaded) {
        m_oLastLoaded = PDSI_oReloadFile;
        m_rState.m_oProperties.RemoveAll(false);
    }
    if (PDSI_oReloadFile.isEmpty()) return true;
    CPDSWrapper* wrapper = m_rState.m_pWrapper;
    // With no wrapper there is nothing to read the set-up into, so a named file then keeps the
    // user on this page.
    if (!wrapper || !wrapper->ReadStoresFromDisk(PDSI_oReloadFile.toUtf8().constData())) return false;
    if (const PDS_PROPERTIES* stored = wrapper->GetStoredProperties())
        for (u32 i = 0; i < stored->count; ++i)
            m_rState.m_oProperties.Add(stored->names[i], stored->ids[i], stored->skips[i] != 0, stored->types[i]);
    // The set-up names its own start container: the Fields page lists that one.
    m_rState.m_bListBuilt = false;
    return true;
}

void CPDSIReLoad::cleanupPage()
{
    // On the LDAP road the connection was made on the logon page before this one, so stepping back
    // from here must leave it standing.
    if (!PDSI_bLDAP) m_rState.TearDown();
}

// ---- Source -------------------------------------------------------------------------------

CPDSISource::CPDSISource(CPDSIState& state, QWidget* parent)
    : QWizardPage(parent), m_rState(state), m_bComplete(false)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_STEP_3));
    setSubTitle(APP_Message(MSGID_SELECT_SOURCE_DIRECTORY_SERVICE));
}

void CPDSISource::initializePage()
{
    // A container from a reloaded set-up counts as a choice, so the page can be left without
    // opening the picker.
    const PDS_CONTAINER* stored = m_rState.m_pWrapper ? m_rState.m_pWrapper->GetStoredContainer() : nullptr;
    if (stored) {
        IDCAddressBook->setText(PDSI_Utf8(stored->name));
        m_bComplete = true;
    }
}

void CPDSISource::on_IDCChoose_clicked()
{
    if (!m_rState.m_pWrapper) return;
    // The tree is built on the first click and reused until TearDown() deletes it. The wait cursor
    // ends with this block, before the picker opens.
    if (!m_rState.m_pHierarchy) {
        CPDSIWaitCursor wait;
        m_rState.m_pRoot = m_rState.m_pWrapper->GetRoot();
        m_rState.m_pHierarchy = new CContHierarchy;
        if (!m_rState.m_pHierarchy->Create(m_rState.m_pRoot)) return;
    }
    auto* picker = new CContainerPicker(m_rState.m_pHierarchy, this);
    if (picker->exec() == QDialog::Accepted && picker->GetChosen()) {
        const PDS_CONTHIERARCHY* chosen = picker->GetChosen();
        m_rState.m_pWrapper->StoreCH(chosen);
        m_bComplete = true;
        // A node without a container is shown with an empty name.
        const QString name = PDSI_Utf8(chosen->container ? chosen->container->name : nullptr);
        if (IDCAddressBook->text() != name) {
            IDCAddressBook->setText(name);
            m_rState.m_bListBuilt = false;
        }
    }
    delete picker;
    emit completeChanged();
}

// ---- Destination ----------------------------------------------------------------------------

CPDSIDestination::CPDSIDestination(QWidget* parent) : QWizardPage(parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_STEP_6));
    setSubTitle(APP_Message(MSGID_SPECIFY_DESTINATION_DATABASE_FILE));
    if (!PDSI_oTargetFile.isEmpty()) IDCFileName->setText(PDSI_oTargetFile);
    if (!PDSI_oSetupFile.isEmpty()) IDCImpOptFile->setText(PDSI_oSetupFile);
}

void CPDSIDestination::initializePage()
{
    QRadioButton* rules[] = {IDCTruncate, IDCSkip, IDCAbort};
    // The array follows the values of the rule: 0 cut, 1 drop the record, 2 cancel. The comparison
    // keeps any other value from indexing past its three buttons.
    if (PDSI_nIMP255 < 3) rules[PDSI_nIMP255]->setChecked(true);
}

void CPDSIDestination::on_IDCFileName_textChanged(const QString& text)
{
    PDSI_oTargetFile = UTIL_MakeFullPath(text, ".qbd");
    emit completeChanged();
}

void CPDSIDestination::on_IDCBrowse_clicked()
{
    const QString file = QFileDialog::getSaveFileName(this, APP_Message(MSGID_SPECIFY_DESTINATION_DATABASE_FILE), GLB_oPath,
                                                      APP_Message(MSGID_QUILLBOX_FILES_QBD_QBD));
    // Only the name is taken over here; the database is written by the import that accept()
    // starts.
    if (!file.isEmpty()) IDCFileName->setText(file);
}

void CPDSIDestination::on_IDCTruncate_toggled(bool)
{
    PDSI_nIMP255 = IMP255_TRUNCATE;
}

void CPDSIDestination::on_IDCSkip_toggled(bool)
{
    PDSI_nIMP255 = IMP255_SKIP;
}

void CPDSIDestination::on_IDCAbort_toggled(bool)
{
    PDSI_nIMP255 = IMP255_CANCEL;
}

void CPDSIDestination::on_IDCImpOptFile_textChanged(const QString& text)
{
    // No completeChanged() is needed, because the set-up file is optional and isComplete() looks
    // only at the target.
    PDSI_oSetupFile = UTIL_MakeFullPath(text, ".qbo");
}

void CPDSIDestination::on_IDCBrwImpOptFile_clicked()
{
    const QString file = QFileDialog::getSaveFileName(this, APP_Message(MSGID_SPECIFIY_FILE_STORE_IMPORT), GLB_oPath,
                                                      APP_Message(MSGID_QUILLBOX_IMPORT_SETTING_QBO));
    if (!file.isEmpty()) IDCImpOptFile->setText(file);
}
