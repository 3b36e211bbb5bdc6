#include "quillbox.h"

#include "about.h"
#include "globals.h"
#include "help.h"
#include "quillboxview.h"
#include "strres.h"

Quillbox::Quillbox(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    m_ui.setupUi(this);

    m_pView = new CQuillboxView(this);
    setCentralWidget(m_pView);
    m_pView->setAcceptDrops(false);
    setAcceptDrops(true);

    for (QAction*& recent : m_pRecent) {
        recent = new QAction(this);
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, &Quillbox::OpenRecentFile);
        m_ui.menuRecent->addAction(recent);
    }

    m_pSearch = new QLineEdit(this);
    m_pSearch->setEnabled(false);
    m_pSearch->setMaxLength(32);
    m_pSearch->setStyleSheet("background-image: url(:/Quillbox/Resources/detail_viewall.png);"
                             "background-repeat:no-repeat;background-position:center right;");
    m_ui.mainToolBar->addWidget(m_pSearch);

    m_pCounter = new QLabel(this);
    m_pCounter->setFrameShape(QFrame::StyledPanel);
    m_ui.statusBar->insertPermanentWidget(0, m_pCounter);

    connect(m_ui.actionNew, &QAction::triggered, this, &Quillbox::New);
    connect(m_ui.actionOpen, &QAction::triggered, this, &Quillbox::Open);
    connect(m_ui.actionExportCSV, &QAction::triggered, this, &Quillbox::ExportCSV);
    connect(m_ui.actionImportCSV, &QAction::triggered, this, &Quillbox::ImportCSV);
    connect(m_ui.actionImportPDS, &QAction::triggered, this, &Quillbox::ImportPDS);
    connect(m_ui.actionExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.actionCut, &QAction::triggered, this, &Quillbox::Cut);
    connect(m_ui.actionCopy, &QAction::triggered, this, &Quillbox::Copy);
    connect(m_ui.actionPaste, &QAction::triggered, this, &Quillbox::Paste);
    connect(m_ui.actionEdit, &QAction::triggered, this, &Quillbox::EditRecord);
    connect(m_ui.actionCreate, &QAction::triggered, this, &Quillbox::NewRecord);
    connect(m_ui.actionReactivate, &QAction::triggered, this, &Quillbox::ReactivateRecord);
    connect(m_ui.actionConnect, &QAction::triggered, this, &Quillbox::Connect);
    connect(m_ui.actionDisconnect, &QAction::triggered, this, qOverload<>(&Quillbox::Disconnect));
    connect(m_ui.actionSynchronize, &QAction::triggered, this, &Quillbox::Synchronize);
    connect(m_ui.actionShow, &QAction::triggered, this, &Quillbox::ShowDeviceInfo);
    connect(m_ui.actionDeleted, &QAction::triggered, this, &Quillbox::ShowDeleted);
    connect(m_ui.actionFirst, &QAction::triggered, this, &Quillbox::ListDown);
    connect(m_ui.actionNext, &QAction::triggered, this, &Quillbox::ListNext);
    connect(m_ui.actionPrevious, &QAction::triggered, this, &Quillbox::ListPrevious);
    connect(m_ui.actionSort, &QAction::triggered, this, &Quillbox::Sort);
    connect(m_ui.actionPassword, &QAction::triggered, this, &Quillbox::Password);
    connect(m_ui.actionDocumentation, &QAction::triggered, this, &Quillbox::Help);
    connect(m_ui.actionAbout, &QAction::triggered, this, &Quillbox::About);
    connect(m_ui.actionRemove, &QAction::triggered, this, &Quillbox::Cut);
    connect(m_ui.actionConSettings, &QAction::triggered, this, &Quillbox::ConnectionSettings);
    connect(m_ui.actionUpdate, &QAction::triggered, this, &Quillbox::Update);
    connect(m_ui.actionPhoneSettings, &QAction::triggered, this, &Quillbox::PhoneSettings);
    connect(m_pSearch, &QLineEdit::returnPressed, this, &Quillbox::Search);
    addAction(m_ui.actionRemove);
    CheckForUpdateAtStart();
}

Quillbox::~Quillbox()
{
    DeleteConnection();
}

void Quillbox::Help()
{
    QByteArray page = QByteArray(STRRES_Language) + "/index.html";
    GLB_oHelp.Help(page.constData());
}

void Quillbox::About()
{
    CAbout* about = new CAbout(this);
    about->exec();
    delete about;
}

// The commands of the open database; the device, import/export, update and telephony
// commands live in quillbox_device.cpp, quillbox_import.cpp, quillbox_update.cpp and
// quillbox_phone.cpp.  Until their parts are in place these do nothing.
void Quillbox::New() {}
void Quillbox::Open() {}
void Quillbox::OpenRecentFile() {}
void Quillbox::Search() {}
void Quillbox::ListDown() {}
void Quillbox::ListNext() {}
void Quillbox::ListPrevious() {}
void Quillbox::ShowDeleted() {}
void Quillbox::EditRecord() {}
void Quillbox::NewRecord() {}
void Quillbox::ReactivateRecord() {}
void Quillbox::Cut() {}
void Quillbox::Copy() {}
void Quillbox::Paste() {}
void Quillbox::Password() {}
void Quillbox::Sort() {}
void Quillbox::Close() {}
