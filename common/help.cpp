/*
 * Builds the address of a help page and either sends it to the viewer that is already running or
 * starts a viewer with it. A non-null m_pProcess stands for a running viewer; a failed start and
 * HelpFinished() both reset it, so the next Help() starts a new one.
 */
#include "help.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTextStream>

#include "strres.h"
#include "strres_ids.h"

const char* const HELP_NAMESPACE = "qthelp://com.brindlework.quillbox.300/doc/";

CHelp GLB_oHelp;

CHelp::CHelp() = default;

CHelp::~CHelp()
{
    if (m_pProcess) {
        // Without this, HelpFinished() could run during the waits below and clear the pointer
        // still in use here.
        m_pProcess->disconnect(this);
        m_pProcess->terminate();
        if (!m_pProcess->waitForFinished(3000))
            m_pProcess->kill();
        m_pProcess->waitForFinished(1000);
        delete m_pProcess;
        m_pProcess = nullptr;
    }
}

QString CHelp::ViewerPath() const
{
    if (!m_oViewer.isEmpty())
        return m_oViewer;
    const QString beside = QCoreApplication::applicationDirPath() + "/assistant";
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString qtBin = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/assistant";
    if (QFileInfo(qtBin).isExecutable())
        return qtBin;
    // The last resort is the search path. If that fails too, the Qt path is returned although
    // nothing was found there, so the start fails and Help() reports it.
    const QString onPath = QStandardPaths::findExecutable("assistant");
    return onPath.isEmpty() ? qtBin : onPath;
}

QString CHelp::CollectionFile() const
{
    // With the language "en" the name is quillbox_300_en.qhc.
    const QString name = QString("quillbox_300_%1.qhc").arg(QString::fromUtf8(STRRES_Language));
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + "/" + name;
    if (QFileInfo::exists(beside))
        return beside;
    return dir + "/../share/quillbox/" + name;
}

void CHelp::Help(const char* page)
{
    const QString address = QString::fromUtf8(HELP_NAMESPACE) + QString::fromUtf8(page);
    if (m_pProcess) {
        QTextStream stream(m_pProcess);
        // The viewer reads one command per line, so the newline completes it.
        stream << "setSource " << address << '\n';
        stream.flush();
        return;
    }
    // Remote control makes the viewer read its standard input, on which the branch above depends.
    const QStringList arguments{"-collectionFile", CollectionFile(), "-enableRemoteControl", "-showUrl", address};
    m_pProcess = new QProcess(this);
    connect(m_pProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &CHelp::HelpFinished);
    m_pProcess->start(ViewerPath(), arguments, QIODevice::ReadWrite);
    // Blocks the caller for up to 30 seconds.
    if (!m_pProcess->waitForStarted(30000)) {
        delete m_pProcess;
        m_pProcess = nullptr;
        OSAL_Report(STRRES_Global, MSGID_CANT_START_EXTERNAL_DOCUMENTATION, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
    }
}

void CHelp::HelpFinished(int, QProcess::ExitStatus)
{
    if (m_pProcess) {
        // This slot runs inside a signal of the process object, which therefore must not be
        // deleted at once.
        m_pProcess->deleteLater();
        m_pProcess = nullptr;
    }
}
