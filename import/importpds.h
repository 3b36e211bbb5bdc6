// The directory-import wizard: a new database from the entries of an LDAP directory.
//
// Pages (ids): welcome (0), the service type (1), the LDAP logon and search settings (8),
// the optional reload of a saved set-up (2), the properties to import (4), their order,
// types, import modes and names (5), the target database with the rule for over-long values
// and an optional set-up file (6), and a closing page (7).  Page 3 belongs to a service type
// this system does not offer; it is built and never shown.  Finish saves the set-up when a
// file was named and runs the import behind its progress dialog; the wizard ends accepted
// when the import wrote a database, and stays open after a failed one.
#pragma once
#include <QString>
#include <QWizard>
#include <QWizardPage>
#include <memory>

#include "importpds_state.h"
#include "ui_importpds_destination.h"
#include "ui_importpds_reload.h"
#include "ui_importpds_select.h"
#include "ui_importpds_source.h"

class QLabel;
class QVBoxLayout;

class CImportPDS : public QWizard {
    Q_OBJECT
public:
    explicit CImportPDS(QWidget* parent);
    // The teardown: the property list, the connection with its listing, entries and tree,
    // then the saved logon profiles.
    ~CImportPDS() override;

    // The file name (without folder) of the target database as a new[] UTF-8 text; null when
    // no target was entered.  The caller frees it with delete[].
    char* GetFileName();
    // Finish: the set-up file (when named), then the import.  Accepted only when the import
    // wrote a database.
    void accept() override;
    CPDSIState& State() { return *m_pState; }
    // Records the last import wrote.
    u32 ImportedRecords() const { return m_nImported; }

public slots:
    void ShowHelp();

private:
    std::unique_ptr<CPDSIState> m_pState;
    u32 m_nImported;
};

// Welcome and finish pages: a title, the watermark and one word-wrapped text.
class CPDSITextPage : public QWizardPage {
public:
    CPDSITextPage(u32 titleId, u32 textId, int next, QWidget* parent);
    ~CPDSITextPage() override;
    int nextId() const override { return m_nNext; }

private:
    QLabel* m_pLabel;
    QVBoxLayout* m_pLayout;
    int m_nNext;
};

class CPDSIWelcome : public CPDSITextPage {
public:
    explicit CPDSIWelcome(QWidget* parent);
};

class CPDSIFinish : public CPDSITextPage {
public:
    explicit CPDSIFinish(QWidget* parent);
};

class CPDSISelect : public QWizardPage, public Ui::IDDPDSISelect {
    Q_OBJECT
public:
    CPDSISelect(CPDSIState& state, QWidget* parent);
    int nextId() const override { return PDSI_bLDAP ? PDSI_PAGE_LDAPLOGON : PDSI_PAGE_RELOAD; }
    bool isComplete() const override;

public slots:
    void on_IDCUseMAPI_toggled(bool checked);
    void on_IDCUseLDAP_toggled(bool checked);
    void on_IDCLogin_clicked() {}

private:
    CPDSIState& m_rState;
};

class CPDSIReLoad : public QWizardPage, public Ui::IDDPDSIReLoad {
    Q_OBJECT
public:
    CPDSIReLoad(CPDSIState& state, QWidget* parent);
    int nextId() const override { return PDSI_bLDAP ? PDSI_PAGE_FIELDS : PDSI_PAGE_SOURCE; }
    bool isComplete() const override { return true; }
    // Next: reads the named set-up file into the wrapper and its properties into the
    // property list; the page stays when it cannot be read.
    bool validatePage() override;
    void cleanupPage() override;

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCSource_textChanged(const QString& text);

private:
    CPDSIState& m_rState;
    QString m_oLastLoaded;
};

class CPDSISource : public QWizardPage, public Ui::IDDPDSISource {
    Q_OBJECT
public:
    CPDSISource(CPDSIState& state, QWidget* parent);
    int nextId() const override { return PDSI_PAGE_FIELDS; }
    void initializePage() override;
    bool isComplete() const override { return m_bComplete; }

public slots:
    void on_IDCChoose_clicked();

private:
    CPDSIState& m_rState;
    bool m_bComplete;
};

class CPDSIDestination : public QWizardPage, public Ui::IDDPDSIDestination {
    Q_OBJECT
public:
    explicit CPDSIDestination(QWidget* parent);
    int nextId() const override { return PDSI_PAGE_FINISH; }
    void initializePage() override;
    bool isComplete() const override { return !PDSI_oTargetFile.isEmpty(); }

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCFileName_textChanged(const QString& text);
    void on_IDCTruncate_toggled(bool checked);
    void on_IDCSkip_toggled(bool checked);
    void on_IDCAbort_toggled(bool checked);
    void on_IDCBrwImpOptFile_clicked();
    void on_IDCImpOptFile_textChanged(const QString& text);
};
