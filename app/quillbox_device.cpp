// The device commands of the main window: connect, disconnect, connection settings,
// synchronisation and the device information.  The window owns the connection controller,
// made on the first Connect and deleted before the rest of the window goes.
#include <QCloseEvent>
#include <QSettings>
#include <QStatusBar>

#include "connect.h"
#include "consettings.h"
#include "globals.h"
#include "quillbox.h"
#include "syncfiles.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

void SetDeviceActions(Ui_QuillboxClass& ui, bool connected)
{
    ui.actionConnect->setEnabled(!connected);
    ui.actionDisconnect->setEnabled(connected);
    ui.actionSynchronize->setEnabled(connected);
    ui.actionShow->setEnabled(connected);
}

}  // namespace

void Quillbox::Connect()
{
    if (!m_pConnect) {
        if (GLB_nConPartner == CON_PARTNER_NONE || GLB_nConMethod == CON_METHOD_NONE) {
            CConSettings* settings = new CConSettings(this);
            settings->exec();
            delete settings;
        }
        m_pConnect = new CConnect(this);
        connect(m_pConnect, &CConnect::Connected, this, &Quillbox::ConTaskFinished);
        connect(m_pConnect, &CConnect::DisConnected, this, &Quillbox::ConTaskFinished);
        connect(m_pConnect, qOverload<const QString&, int>(&CConnect::Message), statusBar(),
                &QStatusBar::showMessage);
    }
    if (m_pConnect->m_bBusy)
        return;
    if (m_pConnect->m_bConnected) {
        SetDeviceActions(m_ui, true);
        return;
    }
    m_ui.actionConnect->setEnabled(false);
    if (!m_pConnect->Connect(static_cast<CON_METHOD>(GLB_nConMethod), static_cast<CON_PARTNER>(GLB_nConPartner)))
        Disconnect(false);
    else if (m_pConnect && !m_pConnect->m_bConnected && !m_pConnect->m_bBusy)
        SetDeviceActions(m_ui, false);  // nothing connected and nothing pending
}

void Quillbox::ConnectionSettings()
{
    CConSettings* settings = new CConSettings(this);
    settings->exec();
    delete settings;
}

void Quillbox::Disconnect()
{
    Disconnect(false);
}

void Quillbox::Disconnect(bool report)
{
    if (!m_pConnect)
        return;
    if (m_pConnect->m_bConnected)
        m_pConnect->Disconnect(report);
    SetDeviceActions(m_ui, false);
}

void Quillbox::closeEvent(QCloseEvent* event)
{
    // Before the application closes the windows that are left, the virtual-folder window
    // among them, whose closing would report a dropped connection.
    Disconnect(false);
    QMainWindow::closeEvent(event);
}

void Quillbox::ConTaskFinished()
{
    if (!m_pConnect)
        return;
    SetDeviceActions(m_ui, m_pConnect->m_bConnected);
}

void Quillbox::Synchronize()
{
    if (!m_pConnect || !m_pConnect->m_bConnected)
        return;
    if (GLB_pEngine) {
        if (OSAL_Query(STRRES_Global, MSGID_ORDER_OPERATION_OPENED_DATABASE, nullptr,
                       OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO) != OSAL_BTN_YES)
            return;
        Close();
    }
    GLB_nDeviceID = m_pConnect->m_nDeviceId;
    QSettings settings(APP_Product.makerName, APP_Product.productName);
    settings.setValue(QStringLiteral("Settings/DeviceID"), GLB_nDeviceID);
    CSyncfiles* dialog = new CSyncfiles(this);
    dialog->Init(m_pConnect);
    dialog->exec();
    delete dialog;
    // A device that dropped while the dialog used it (the folder picker too) ends here.
    if (m_pConnect)
        m_pConnect->CheckConnection();
}

void Quillbox::ShowDeviceInfo()
{
    if (m_pConnect && m_pConnect->m_bConnected)
        m_pConnect->ShowDeviceInfo();
}

void Quillbox::DeleteConnection()
{
    delete m_pConnect;
    m_pConnect = nullptr;
}
