// Screenshots of every dialog and wizard page, with sample data, for looking at the forms:
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_SCREENSHOTS=ON
//   cmake --build build-rel --target qb_screenshots quillbox_translations
//   QT_QPA_PLATFORM=offscreen build-rel/qb_screenshots OUTDIR [en|de]     (or under xvfb-run)
//
// Writes OUTDIR/<lang>/<nn>_<name>.png, one per window, and the message boxes that come up on
// the way as box_<id>.png; prints each window's size and the texts it cuts off ("CUT"), and
// with QB_SHOTS_TABS set its tab order.  It runs in private HOME and XDG folders under OUTDIR
// and reaches no address but 127.0.0.1.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWizard>
#include <QThread>
#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "about.h"
#include "authentication.h"
#include "bonjour.h"
#include "consettings.h"
#include "credentials.h"
#include "detail.h"
#include "dialing.h"
#include "engine.h"
#include "enterpwd.h"
#include "exportcsv.h"
#include "fieldeditor.h"
#include "globals.h"
#include "importcsv.h"
#include "phonesettings.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "setpassword.h"
#include "sort.h"
#include "startup.h"
#include "strres.h"
#include "text_cut.h"
#include "update.h"
#include "virtualfolder.h"
#include "wan.h"

namespace {

// Root for every picture, set once in main before anything is shown. Shot and GrabBox both build
// their paths from it and create no folders themselves.
QString g_out;
// Raised before use, so the first window gets 01. Only Shot counts; message boxes are named by id
// and leave no gaps in the numbers.
int g_count = 0;

// Several passes, since handling one event can post others, such as a layout request after a show.
// It does not wait for time to pass: anything that depends on a timer or the network needs a loop
// with sleeps, as at the dialing window in main.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Shows w if needed, lets it settle, then saves and measures it. The widget stays visible
// afterwards; hiding or deleting it is up to the caller, who may also change it and call again for
// a second state.
void Shot(QWidget* w, const QString& name)
{
    // Menus opened with popup() and wizards already on a later page come in visible and are left
    // as they are.
    if (!w->isVisible())
        w->show();
    Settle();
    // Two digits at least, filled with zeros: 7 gives "07", while 100 would still be written in
    // full.
    const QString file = QString("%1/%2_%3.png").arg(g_out).arg(++g_count, 2, 10, QChar('0')).arg(name);
    // grab() renders the widget itself, without the frame of a window manager, so it works on the
    // offscreen platform too.
    w->grab().save(file);
    std::printf("%s  %dx%d\n", qPrintable(file), w->width(), w->height());
    for (const QString& c : qbtest::CutTexts(w))
        std::printf("   CUT %s\n", qPrintable(c));
    // The focus chain is a ring through the widgets of the window, so the walk starts at w and
    // ends when it comes round to w again. The limit of 200 steps bounds the walk if that does not
    // happen.
    if (std::getenv("QB_SHOTS_TABS")) {
        QStringList chain;
        QWidget* c = w;
        for (int i = 0; i < 200; ++i) {
            c = c->nextInFocusChain();
            if (c == w)
                break;
            // The chain also holds widgets where Tab never stops: labels, controls on hidden
            // pages, children that are windows of their own. Widgets without an object name are
            // listed by class name.
            if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(w) && c->window() == w)
                chain << (c->objectName().isEmpty() ? QString(c->metaObject()->className()) : c->objectName());
        }
        std::printf("   tab: %s\n", qPrintable(chain.join(" ")));
    }
}

// Message boxes as the program shows them, grabbed and answered with their Escape button.
u32 GrabBox(const OSAL_BOX& box)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    // The low four bits of the flags select the kind of box; the remaining bits are the buttons. A
    // kind not listed here keeps the information icon.
    switch (box.flags & 0xF) {
    case OSAL_KIND_WARNING: icon = QMessageBox::Warning; break;
    case OSAL_KIND_CRITICAL: icon = QMessageBox::Critical; break;
    case OSAL_KIND_QUESTION: icon = QMessageBox::Question; break;
    default: break;
    }
    // The button bits are passed on unchanged, which relies on them having the same values as Qt's
    // StandardButton enum.
    QMessageBox::StandardButtons buttons(box.flags & ~0xFu);
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;
    QMessageBox m(icon, QString::fromUtf8(box.title), QString::fromUtf8(box.text), buttons, nullptr);
    // show() instead of exec(): nobody is there to press a button, and exec() would block the run.
    m.show();
    Settle();
    // A box that comes up twice under the same id overwrites its earlier picture.
    m.grab().save(QString("%1/box_%2.png").arg(g_out).arg(box.id));
    std::printf("box %u: %s\n", box.id, box.text);
    // The answer is worked out from the flags alone; the box on the screen is never clicked.
    return OSAL_EscapeButton(box.flags);
}

// Keeps secrets in a map for the length of the run, so the program's password storage works
// without touching the desktop's key store. Each entry is keyed by kind, a slash and the name;
// storing under an existing key replaces the secret.
class MemoryCredentials : public CCredentialStore {
public:
    bool Store(const char* kind, const std::string& name, const std::string& secret) override
    {
        m_map[std::string(kind) + "/" + name] = secret;
        return true;
    }
    bool Lookup(const char* kind, const std::string& name, std::string& secret) override
    {
        auto it = m_map.find(std::string(kind) + "/" + name);
        // When nothing is found, the caller's secret is left unchanged.
        if (it == m_map.end())
            return false;
        secret = it->second;
        return true;
    }
    bool Remove(const char* kind, const std::string& name) override
    {
        // Removing an entry that does not exist also counts as success.
        m_map.erase(std::string(kind) + "/" + name);
        return true;
    }

private:
    std::map<std::string, std::string> m_map;
};

// Parallel to kTypes, and in the same order as the texts in MakeSample: a field added or moved
// here has to change in all three places, together with the count of 5.
const char* const kFields[] = {"Name", "Phone", "E-mail", "Birthday", "Notes"};
const u8 kTypes[] = {FIELD_TYPE_STRING, FIELD_TYPE_PHONE, FIELD_TYPE_EMAIL, FIELD_TYPE_DATE, FIELD_TYPE_STRING};

// Writes a new database of made-up people to path. The engine is driven in a fixed order:
// CreateNew with the field templates, RecordNew for each record, FinishNew at the end.
void MakeSample(const QString& path, int records)
{
    CEngine engine(GLB_oTempDir.toUtf8().constData(), false);
    FIELD_TEMPLATE templates[5];
    for (int i = 0; i < 5; ++i)
        templates[i] = FIELD_TEMPLATE{kTypes[i], 0, kFields[i]};
    engine.CreateNew(path.toUtf8().constData(), templates, 5);
    for (int i = 0; i < records; ++i) {
        CRecord record;
        // The number i makes the records distinct. For i = 119 the phone ends in "45119" and the
        // birthday is 1970-01-03, as 119 % 9 + 1 is 3. The remainder keeps the day between 1 and
        // 9, so the fixed 0 before it always gives a valid two-digit day.
        const std::string texts[5] = {"Müller, Jürgen " + std::to_string(i), "+49 (30) 123-45" + std::to_string(i),
                                      "juergen" + std::to_string(i) + "@example.com", "1970-01-0" + std::to_string(i % 9 + 1),
                                      "First line\nsecond line"};
        // The length is in bytes and includes the closing zero. It is passed as a u8, so a sample
        // text may have at most 254 bytes, with an umlaut counting as two.
        for (const std::string& t : texts)
            record.AddStringField(t.c_str(), u8(t.size() + 1));
        engine.RecordNew(&record);
    }
    engine.FinishNew();
}

// Opens the sample in an engine of its own for the dialogs that take one. The caller owns the
// result; main deletes it after the last dialog.
CEngine* ReadSample(const QString& path)
{
    CEngine* engine = new CEngine(GLB_oTempDir.toUtf8().constData(), false);
    FILE* f = std::fopen(path.toUtf8().constData(), "rb");
    engine->Read(f, path.toUtf8().constData(), 0);
    std::fclose(f);
    return engine;
}

}  // namespace

// Sets up the private environment first, then the application, the sample files and the windows.
// The order of the Shot calls decides the picture numbers, so a new shot in the middle renumbers
// those after it.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [en|de]\n", argv[0]);
        return 2;
    }
    const QString lang = argc > 2 ? QString(argv[2]) : QString("en");
    // Made absolute, so the paths stay valid whatever the current folder is later.
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/" + lang;
    const QString home = root + "/home";
    // mkpath creates the parents as well, and with them the folder the pictures go to.
    QDir().mkpath(home + "/.config");
    QDir().mkpath(home + "/.local/share");
    // Set before QApplication and the first QSettings exist, so that Qt finds the private folders
    // when it works out its paths. The last argument makes setenv replace a value already there.
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit().constData(), 1);
    g_out = root;

    QApplication app(argc, argv);
    STARTUP_NameApplication();
    // Lives on main's stack until the end, so the pointer handed over next outlasts all windows.
    MemoryCredentials credentials;
    OSAL_SetCredentialStore(&credentials);
    OSAL_SetPresenter(GrabBox);
    QSettings settings(QSettings::UserScope, APP_Product.makerName, APP_Product.productName);
    // Drops what an earlier run into the same OUTDIR left behind, so the pictures do not depend on
    // it. Values meant for this run must be set after this line.
    settings.clear();
    settings.setValue("LastUpdateCheck", QDateTime::currentSecsSinceEpoch());
    STRRES_SetLocale(STRRES_GetLanguage(lang.toLatin1().constData()));
    // Qt does not take ownership of installed translators, so they are kept here for as long as
    // the windows need them.
    QTranslator qtTranslator, appTranslator;
    STARTUP_InstallTranslators(lang, qtTranslator, appTranslator);
    QDir().mkpath(home + "/tmp");
    GLB_oTempDir = home + "/tmp";
    STARTUP_MakeFolders(settings);
    STARTUP_ReadSettings(settings);
    STARTUP_BuildWelcomeStyle();

    const QString db = GLB_oPath + "/Contacts.qbd";
    MakeSample(db, 120);
    const QString csv = GLB_oPath + "/people.csv";
    {
        // The block closes the file through its destructor, so the text is on disk before the
        // import wizard reads it.
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write("Name;Phone;E-mail;Street;City\r\nMüller;+49 30 1234;m@example.com;Hauptstraße 1;Berlin\r\n");
    }

    // ---- main window
    Quillbox* window = new Quillbox;
    window->resize(1081, 625);
    Shot(window, "main_welcome");
    window->OpenFile(db);
    window->ListDown();
    window->recordList()->setCurrentItem(window->recordList()->topLevelItem(2));
    Shot(window, "main_list");
    window->ListNext();
    window->ListNext();
    Shot(window, "main_lastpage");
    // Triggered once for this picture and again after it, to switch the view back.
    window->form().actionDeleted->trigger();
    Shot(window, "main_deleted");
    window->form().actionDeleted->trigger();
    window->searchField()->setText("x");
    window->Search();
    {
        QMenu* menu = window->form().menuFile;
        // popup() returns at once, where exec() would wait for a choice.
        menu->popup(window->mapToGlobal(QPoint(0, 20)));
        Shot(menu, "menu_file");
        menu->hide();
        for (QMenu* m : {window->form().menuEdit, window->form().menuSynchronize, window->form().menuView,
                         window->form().menuTools, window->form().menuHelp}) {
            m->popup(window->mapToGlobal(QPoint(0, 20)));
            Shot(m, "menu_" + m->objectName());
            m->hide();
        }
    }

    CEngine* engine = ReadSample(db);

    // ---- record editor
    {
        engine->Init(nullptr, 0, true, false);
        // Only the first result is needed, so the search is stopped right away. The record belongs
        // to this block and is deleted after the last dialog that shows it.
        CRecord* record = engine->GetNextResult(false, false);
        engine->Stop();
        CDetail* detail = new CDetail(window);
        detail->SetDetail(engine, record, false);
        Shot(detail, "detail_record");
        detail->form().IDCTable->setCurrentIndex(detail->model()->index(1, 1));
        Shot(detail, "detail_phone_selected");
        detail->form().IDCViewall->click();
        Shot(detail, "detail_viewall");
        delete detail;
        detail = new CDetail(window);
        detail->SetDetail(engine, nullptr, false);
        Shot(detail, "detail_new");
        delete detail;
        detail = new CDetail(window);
        detail->SetDetail(engine, record, true);
        Shot(detail, "detail_readonly");
        delete detail;
        delete record;
    }
    // ---- field editor
    {
        CEngine fresh(GLB_oTempDir.toUtf8().constData(), true);
        CFieldEditor* editor = new CFieldEditor(window);
        editor->Init(&fresh);
        Shot(editor, "fieldeditor");
        // Deleted before the block ends, because the editor was given the address of an engine on
        // the stack.
        delete editor;
    }
    // ---- password dialogs, sort, about
    {
        CEnterPwd* pwd = new CEnterPwd(window);
        Shot(pwd, "enterpwd");
        delete pwd;
        CSetPassWord* set = new CSetPassWord(window);
        set->Init(engine, false);
        Shot(set, "setpassword_none");
        delete set;
        set = new CSetPassWord(window);
        set->Init(engine, true);
        Shot(set, "setpassword_has");
        delete set;
        CSort* sort = new CSort(window);
        sort->Init(engine);
        Shot(sort, "sort");
        delete sort;
        CAbout* about = new CAbout(window);
        Shot(about, "about");
        delete about;
    }
    // ---- devices
    {
        GLB_nConPartner = 0;
        GLB_nConMethod = 0;
        CConSettings* con = new CConSettings(window);
        Shot(con, "consettings_first");
        con->IDCiPhone->setChecked(true);
        Shot(con, "consettings_iphone");
        delete con;
        GLB_nConMethod = 4;
        // Uses the application's own settings, which lie in the private HOME. It is written before
        // the dialog is built, to give the list a row to select below.
        QSettings().setValue("Pairing/My phone                       0123456789ABCDEF", 0);
        CBonjour* bonjour = new CBonjour(window);
        Shot(bonjour, "bonjour_wan");
        bonjour->IDCServerList->setCurrentRow(0);
        Shot(bonjour, "bonjour_wan_selected");
        delete bonjour;
        CWan* wan = new CWan(window);
        wan->Set(nullptr);
        Shot(wan, "wan_new");
        wan->IDCIPAddress->setText("127.0.0.1");
        wan->IDCPort->setText("40123");
        wan->IDCDeviceName->setText("My phone");
        wan->IDCDeviceID->setText("ASNF-Z4mr-ze8");
        Shot(wan, "wan_filled");
        delete wan;
        QFile::copy(db, GLB_oVirtualFolder + "/Contacts.qbd");
        CVirtualFolder* folder = new CVirtualFolder(window);
        Shot(folder, "virtualfolder");
        delete folder;
    }
    // ---- CSV wizards
    {
        CSVI_oSourceFile.clear();
        CImportCSV* import = new CImportCSV(window);
        import->show();
        Shot(import, "importcsv_page0");
        import->next();
        import->findChild<QLineEdit*>("IDCSource")->setText(csv);
        Shot(import, "importcsv_page1");
        import->next();
        Shot(import, "importcsv_page2");
        import->next();
        Shot(import, "importcsv_page3");
        import->next();
        import->findChild<QLineEdit*>("IDCFileName")->setText("Imported");
        Shot(import, "importcsv_page4");
        import->next();
        Shot(import, "importcsv_page5");
        delete import;
        CExportCSV* exportw = new CExportCSV(window);
        // A wizard enters its start page when it is first shown, so next() needs this call before
        // it.
        exportw->show();
        Shot(exportw, "exportcsv_page0");
        exportw->next();
        // next() validates the current page, so its fields are filled first. findChild returns
        // null for an unknown name: renaming the control in the form means changing the string
        // here too.
        exportw->findChild<QLineEdit*>("IDCSource")->setText(db);
        Shot(exportw, "exportcsv_page1");
        exportw->next();
        Shot(exportw, "exportcsv_page2");
        exportw->findChild<QRadioButton*>("IDCByCharacter")->setChecked(true);
        Shot(exportw, "exportcsv_page2_character");
        exportw->next();
        exportw->findChild<QLineEdit*>("IDCFileName")->setText("export");
        Shot(exportw, "exportcsv_page3");
        exportw->next();
        Shot(exportw, "exportcsv_page4");
        delete exportw;
    }
    // ---- update, login prompt, telephony
    {
        CUpdate* update = new CUpdate(window);
        Ui::IDDUpdate& u = update->form();
        // The labels are filled by hand, so the picture needs no update server. The long address
        // and the feature text also show how the form copes with long values.
        u.IDCURL->setText("https://updates.example.com/quillbox/quillbox-3.2.0.tar.gz");
        u.IDCOldVersion->setText("00003.00001.00001.00000");
        u.IDCNewVersion->setText("00003.00002.00000.00000");
        u.IDCProduct->setText("33307.00.10.5");
        u.IDCDate->setText("2026-11-01");
        u.IDCSize->setText("12.3 MB");
        u.IDCFeatures->setText("Faster search, a new export option and many small repairs of the record editor.");
        Shot(update, "update");
        delete update;
        CAuthentication* auth = new CAuthentication(window);
        auth->findChild<QLabel*>("IDCSite")->setText("Downloads at updates.example.com");
        Shot(auth, "authentication");
        delete auth;
        GLB_nPhoneDevice = 2;
        CPhoneSettings* phone = new CPhoneSettings(window);
        Shot(phone, "phonesettings");
        delete phone;
        CDialing* dialing = new CDialing(nullptr);
        Shot(dialing, "dialing_initial");
        // Port 1 on the local machine, where normally nothing listens, so the call fails quickly
        // and without leaving the computer.
        GLB_oIPPhoneIPAddress = "127.0.0.1:1";
        dialing->Dial("Müller", "+49 (30) 123-45");
        // About one second in all, 40 rounds of 25 ms, with events handled in between so that the
        // failed connection can reach the window.
        for (int i = 0; i < 40; ++i) {
            QApplication::processEvents();
            QThread::msleep(25);
        }
        Shot(dialing, "dialing_failed");
        delete dialing;
    }
    delete engine;
    // The window goes before the global engine, so nothing in it can still refer to that engine
    // when it is freed. The pointer is then cleared for whatever runs while the application shuts
    // down.
    delete window;
    delete GLB_pEngine;
    GLB_pEngine = nullptr;
    return 0;
}
