// What the update tests share: private update and download folders, the loopback HTTP stub
// as the update server, lists written out by hand, and a bounded wait on the event loop.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <functional>

#include "globals.h"
#include "httpstub.h"
#include "test_env.h"
#include "update.h"

namespace updtest {

// Runs the event loop until done() or ms have passed; deferred deletions are carried out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// One product of a list, written as the maker's server would.
inline QByteArray Product(const char* id, const char* version, const QByteArray& url,
                          const QByteArray& features = "<feature>All of it</feature>")
{
    return QByteArray("  <product>\n    <productid>") + id + "</productid>\n    <version>" + version +
           "</version>\n    <name>Quillbox</name>\n    <url>" + url +
           "</url>\n    <date>2024-05-01</date>\n    <size>2 kB</size>\n    " + features + "\n  </product>\n";
}

inline QByteArray List(const QByteArray& products, const QByteArray& xmlurl = QByteArray())
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<productinfo>\n"
                     "  <filedate>2024-05-01</filedate>\n  <filetime>10:00:00</filetime>\n";
    if (!xmlurl.isNull())
        xml += "  <xmlurl>" + xmlurl + "</xmlurl>\n";
    return xml + products + "</productinfo>\n";
}

const char kOwnId[] = "33307.00.10.5";

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        root = QString::fromStdString(dir.path());
        updates = root + "/data/Updates/";
        downloads = root + "/home/Downloads/";
        ASSERT_TRUE(QDir().mkpath(updates));
        ASSERT_TRUE(QDir().mkpath(downloads));
        savedUpdates = GLB_oSWUpdateStorage;
        savedDownloads = GLB_oSWDownloadFolder;
        GLB_oSWUpdateStorage = updates;
        GLB_oSWDownloadFolder = downloads;
        ASSERT_TRUE(stub.listen());
        listAddress = stub.url("/updatelist.xml");
        QSettings().setValue("UpdateXMLdownload", listAddress);
        UPD_SetDownloadLimits(0, 0);
    }
    void TearDown() override
    {
        for (QPointer<CUpdate>& d : dialogs)
            delete d.data();
        UPD_SetDownloadLimits(0, 0);
        GLB_oSWUpdateStorage = savedUpdates;
        GLB_oSWDownloadFolder = savedDownloads;
        QSettings().clear();
    }

    void ServeList(const QByteArray& xml) { stub.route("/updatelist.xml", qbtest::HttpResponse::ok(xml, "text/xml")); }

    // Runs a check to its end: the offer shown (returned), or the dialog gone (null).
    CUpdate* Check(bool explicitCheck)
    {
        CUpdate* dialog = new CUpdate(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CUpdate> alive(dialog);
        dialogs.append(alive);
        dialog->CheckAndProcessUpdate("http://127.0.0.1:9/never-used.xml", explicitCheck, false);
        EXPECT_TRUE(WaitFor([&] { return !alive || alive->isVisible(); }));
        return alive.data();
    }

    // Presses Download and waits until the download has ended.
    void Download(CUpdate* dialog)
    {
        ASSERT_TRUE(dialog->form().IDCDownload->isEnabled());
        dialog->form().IDCDownload->click();
        EXPECT_TRUE(WaitFor([&] { return !dialog->downloading(); }));
    }

    QStringList Files(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    qbtest::TempDir dir;
    qbtest::HttpStub stub;
    QString root;
    QString updates;
    QString downloads;
    QString listAddress;
    QString savedUpdates;
    QString savedDownloads;
    QList<QPointer<CUpdate>> dialogs;
};

}  // namespace updtest
