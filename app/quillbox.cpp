/*
 * Runs the main window: it opens and creates databases, lists and edits their records, and closes
 * a protected database when its time is up. The open database is GLB_pEngine. OpenFile and New
 * each prepare an engine of their own and hand it to ReplaceEngine on success, so a failed or
 * cancelled attempt leaves the open database as it was. SwapEngine exchanges the engines and
 * raises m_nEngineSerial; commands that wait in a dialog compare that number afterwards, because
 * the database may have been closed meanwhile. Engines taken out go through RetireEngine, which
 * deletes them once no engine operation runs and no modal window is open. Calls into the engine
 * that can fail mostly go through APP_EngineCall, and UpdateEngineActions then brings the actions
 * in line with the engine's state.
 */
#include "quillbox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "about.h"
#include "detail.h"
#include "engine.h"
#include "enginecall.h"
#include "enterpwd.h"
#include "fieldeditor.h"
#include "globals.h"
#include "help.h"
#include "messagetext.h"
#include "progress.h"
#include "quillboxview.h"
#include "setpassword.h"
#include "sort.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

const char* const kRecentFileList = "RecentFileList";
const char* const kDefaultPath = "DefaultPath";
// Must equal the length of m_pRecent in the header, because UpdateRecentFileActions indexes that
// array up to this number.
const int kRecentFiles = 5;
const QLatin1String kExtension(".qbd");

// QSettings cannot be copied, so this return relies on the object being built directly in the
// caller. Each call gives a new object on the same per-user settings.
QSettings Store() { return QSettings(QSettings::UserScope, APP_Product.makerName, APP_Product.productName); }

void Report(u32 id, u32 flags = ENG_REPORT_CRITICAL) { OSAL_Report(STRRES_Global, id, nullptr, flags); }

// Tests the ending alone, in either case: "A.QBD" passes. An empty name, which toLocalFile gives
// for a URL that is not a local file, fails.
bool IsDatabaseName(const QString& file) { return file.endsWith(kExtension, Qt::CaseInsensitive); }

// The UTF-8 bytes of a password, overwritten when they go.
struct SecretBytes {
    explicit SecretBytes(const QString& text) : bytes(text.toUtf8()) {}
    ~SecretBytes()
    {
        if (!bytes.isEmpty())
            std::memset(bytes.data(), 0, size_t(bytes.size()));
    }
    QByteArray bytes;
};

}  // namespace

Quillbox::Quillbox(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    m_ui.setupUi(this);

    m_pView = new CQuillboxView(this);
    setCentralWidget(m_pView);
    // The view refuses drops so that they reach the window, whose dragEnterEvent and dropEvent
    // handle them.
    m_pView->setAcceptDrops(false);
    setAcceptDrops(true);

    // The entries are made once and hidden; UpdateRecentFileActions later changes just their text,
    // path and visibility. It uses every slot of the array, so it may run only after this loop.
    for (QAction*& recent : m_pRecent) {
        recent = new QAction(this);
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, &Quillbox::OpenRecentFile);
        m_ui.menuRecent->addAction(recent);
    }
    UpdateRecentFileActions();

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
    // Disconnect is overloaded. The form without a parameter is picked so that the action's
    // checked flag is not passed on as the report argument.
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
    connect(m_pView, &QTreeWidget::itemSelectionChanged, this, &Quillbox::ItemSelectionChanged);
    connect(m_pView, &QTreeWidget::itemActivated, this, &Quillbox::ItemActivated);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &Quillbox::ClipBoardChange);
    // Without this policy the view does not emit customContextMenuRequested, and the menu
    // connected below would not open.
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pView, &QWidget::customContextMenuRequested, this, &Quillbox::ShowTreeContextMenu);
    // Attaching the action to the window makes its shortcut work here even if no menu or toolbar
    // holds it.
    addAction(m_ui.actionRemove);

    // Sets the interval only. FreeRetiredEngines starts this timer when an engine has to wait, and
    // stops it when the engines can go.
    m_oRetireTimer.setInterval(200);
    connect(&m_oRetireTimer, &QTimer::timeout, this, &Quillbox::FreeRetiredEngines);
    CheckForUpdateAtStart();
}

// The view is still alive here, since Qt deletes child widgets after this body, so its column
// widths can be flushed. Retired engines are deleted without the idle test of FreeRetiredEngines,
// because no later timer tick of this window could do it.
Quillbox::~Quillbox()
{
    DeleteConnection();
    m_pView->FlushColumnWidths();
    StopTimer();
    for (CEngine* engine : m_oRetired)
        delete engine;
    m_oRetired.clear();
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

// ---- databases ------------------------------------------------------------------------------

bool Quillbox::OpenFile(const QString& path)
{
    const QByteArray file = path.toUtf8();
    const QByteArray temp = GLB_oTempDir.toUtf8();
    // Held locally until the end, so each early return frees it and leaves the open database in
    // place.
    std::unique_ptr<CEngine> engine(new CEngine(temp.constData(), false));

    FILE* stream = std::fopen(file.constData(), "rb");
    if (!stream) {
        Report(MSGID_FILE_NOT_EXIST_DONT);
        return false;
    }
    // A failed read leads to the conversion offer in one case: raised was left at APP_NOT_RAISED
    // and the engine found version ENG_VERSION_PREVIOUS. Other failures return without a further
    // message.
    int raised = APP_NOT_RAISED;
    const bool read = APP_EngineCall([&] { return engine->Read(stream, file.constData(), ENG_VERSION_PREVIOUS); },
                                     &raised);
    std::fclose(stream);
    if (!read) {
        // A file that is not a database of any version has been reported by the engine.
        if (raised != APP_NOT_RAISED || engine->m_nVersion != ENG_VERSION_PREVIOUS)
            return false;
        if (OSAL_Query(STRRES_Global, MSGID_DATABASE_WANT_OPEN_PREVIOUS, nullptr, OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO) != OSAL_BTN_YES) {
            Report(MSGID_CANT_LOAD_DATABASE);
            return false;
        }
        // The engine that read the file is destroyed before the conversion works on the same file.
        engine.reset();
        if (APP_EngineCall([&] { return ExecutePatchV13toV14(file.constData()); }))
            Report(MSGID_CONVERSION_INTO_NEW_ENGINE, OSAL_BTN_OK | OSAL_KIND_INFORMATION);
        return false;  // the converted file is opened again by the user
    }
    // The header copy of a file that was read as a database; its result is not used.
    APP_EngineCall([&] { return engine->CreateDataBaseDigest(file.constData()); });

    // Stays 0 for a database without a password, and ReplaceEngine then starts no auto-logoff.
    unsigned int logoffMinutes = 0;
    if (engine->HasPassword()) {
        std::unique_ptr<CEnterPwd> prompt(new CEnterPwd(this));
        if (prompt->exec() != QDialog::Accepted)
            return false;  // cancelled: nothing to say
        // A negative time counts as none: -1 becomes 0, whereas a direct cast to unsigned would
        // give a huge number of minutes.
        logoffMinutes = unsigned(prompt->m_nAutoLogoff < 0 ? 0 : prompt->m_nAutoLogoff);
        // Copied before the prompt is destroyed. Login gets a pointer into these bytes, so the
        // object has to outlive that call; it wipes them when this block is left.
        SecretBytes password(prompt->m_oPassWord);
        prompt.reset();
        // Receives the number of messages shown during Login, so that the general message below
        // appears only when the engine gave none.
        unsigned int shown = 0;
        const bool in = APP_EngineCall([&] { return engine->Login(password.bytes.constData()); }, nullptr, nullptr,
                                       &shown);
        if (!in) {
            // A wrong password usually fails without a message of the engine's.
            if (shown == 0)
                Report(MSGID_INCORRECT_PASSWORD);
            return false;
        }
    }
    SetCurrentFile(path);
    // From here on the window owns the engine. No step after the login can fail, so title, recent
    // list and engine change together.
    ReplaceEngine(engine.release(), logoffMinutes);
    return true;
}

void Quillbox::New()
{
    const QByteArray temp = GLB_oTempDir.toUtf8();
    // The field editor works on this engine's field table. Cancelling the dialog destroys the
    // engine and the open database stays.
    std::unique_ptr<CEngine> engine(new CEngine(temp.constData(), true));
    std::unique_ptr<CFieldEditor> editor(new CFieldEditor(this));
    editor->Init(engine.get());
    if (editor->exec() != QDialog::Accepted)
        return;
    // Copied because the editor that holds it is destroyed on the next line.
    const QString name = editor->m_oFileName;
    editor.reset();

    // The layout chosen, copied: the creation replaces the engine's field table.
    CFieldsDSC* fields = engine->GetFields();
    // A missing field table counts as no fields. Fewer than 1 or more than ENG_MAX_FIELDS ends the
    // creation before anything is written.
    const int n = fields ? fields->GetCount() : 0;
    if (n < 1 || n > int(ENG_MAX_FIELDS))
        return;
    // Sized in advance and alive until CreateNew has returned, because the templates point into
    // these strings.
    std::vector<std::string> names(static_cast<size_t>(n));
    std::vector<FIELD_TEMPLATE> templates(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CFieldDSC* field = fields->GetField(i);
        names[size_t(i)] = field->GetName();
        // The name pointer stays null in this pass and is set in the next one, when all strings
        // have their final content; assigning to a string can move its characters.
        templates[size_t(i)] = FIELD_TEMPLATE{field->m_nType, field->m_nRank, nullptr};
    }
    for (int i = 0; i < n; ++i)
        templates[size_t(i)].pName = names[size_t(i)].c_str();
    // Built beside the target and put in its place only when complete: an existing file of
    // that name is never lost to a creation that fails.
    const QByteArray path = name.toUtf8();
    // FinishNew runs only after CreateNew has succeeded. If either fails, the new engine is
    // dropped and the window keeps its database.
    if (!APP_EngineCall([&] { return engine->CreateNew(path.constData(), templates.data(), u8(n)) && engine->FinishNew(); }))
        return;
    SetCurrentFile(name);
    ReplaceEngine(engine.release(), 0);
}

void Quillbox::Open()
{
    // Starts in GLB_oPath, the folder SetCurrentFile stored last. A cancelled dialog gives an
    // empty name, and nothing is opened.
    const QString name = QFileDialog::getOpenFileName(this, APP_Message(MSGID_OPEN_DATABASE_FILE), GLB_oPath, APP_Message(MSGID_QUILLBOX_FILES_QBD_QBD));
    if (!name.isEmpty())
        OpenFile(name);
}

void Quillbox::OpenRecentFile()
{
    // One slot serves all recent entries: the action that sent the signal carries the full path in
    // its data. Called directly, without a sender, it does nothing.
    if (QAction* action = qobject_cast<QAction*>(sender()))
        OpenFile(action->data().toString());
}

void Quillbox::SetCurrentFile(const QString& path)
{
    setWindowTitle(path.isEmpty() ? QString::fromUtf8(APP_Product.productName)
                                  : QStringLiteral("%1 - %2").arg(QString::fromUtf8(APP_Product.productName),
                                                                  QFileInfo(path).fileName()));
    // Made absolute and cleaned so that one file does not appear under two spellings:
    // /a/b/../c.qbd and /a/c.qbd give the same entry.
    const QString entry = path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QSettings settings = Store();
    QStringList files = settings.value(kRecentFileList).toStringList();
    // Removing before prepending moves a known file to the front. With A B C D E, opening C gives
    // C A B D E, and opening F gives F A B C D, where E drops off the end.
    files.removeAll(entry);
    files.prepend(entry);
    while (files.size() > kRecentFiles)
        files.removeLast();
    settings.setValue(kRecentFileList, files);
    // canonicalPath is empty for a folder that does not exist; the previous default folder is kept
    // then.
    const QString folder = QFileInfo(entry).absoluteDir().canonicalPath();
    if (!folder.isEmpty()) {
        GLB_oPath = folder;
        settings.setValue(kDefaultPath, GLB_oPath);
    }
    // The list in the settings is shared by all main windows of the program, so each of them
    // refreshes its menu.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (Quillbox* window = qobject_cast<Quillbox*>(widget))
            window->UpdateRecentFileActions();
}

void Quillbox::UpdateRecentFileActions()
{
    const QStringList files = Store().value(kRecentFileList).toStringList();
    const int n = qMin(files.size(), kRecentFiles);
    for (int i = 0; i < kRecentFiles; ++i) {
        if (i < n) {
            // An ampersand of the name is shown, not taken for a mnemonic.
            const QString name = QFileInfo(files[i]).fileName().replace(QLatin1Char('&'), QLatin1String("&&"));
            // The number is the mnemonic: R&D.qbd in the first place becomes "&1 R&&D.qbd", which
            // shows as 1 R&D.qbd. The name is inserted last, so a percent sign in it is not taken
            // for a placeholder.
            m_pRecent[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
            m_pRecent[i]->setData(files[i]);
            m_pRecent[i]->setVisible(true);
        } else {
            m_pRecent[i]->setVisible(false);
        }
    }
}

// Does not delete the old engine: the caller receives it and must retire it. Null is allowed and
// leaves the window without a database.
CEngine* Quillbox::SwapEngine(CEngine* engine)
{
    // Stopped first, so that the time set for the old database cannot run out on the new one.
    StopTimer();
    CEngine* old = GLB_pEngine;
    // Must happen while GLB_pEngine is still the old engine, as the widths belong to that
    // database.
    if (old)
        m_pView->FlushColumnWidths();
    GLB_pEngine = engine;
    // From this point a command that remembered the earlier number treats its database as closed,
    // even if a new engine happens to get the same address.
    ++m_nEngineSerial;
    // The columns first: they leave the deleted view, so the actions follow the normal one.
    m_pView->ResetColumns(engine);
    EnableEngineActions(engine != nullptr);
    return old;
}

void Quillbox::ReplaceEngine(CEngine* engine, unsigned int logoffMinutes)
{
    // The swap comes before the timer is set up, because SwapEngine calls StopTimer, which would
    // stop a timer started earlier and reset its interval.
    RetireEngine(SwapEngine(engine));
    if (logoffMinutes != 0) {
        PrepareTimer(logoffMinutes);
        StartTimer();
    }
    // What the file holds shows at once, as after First.
    ListFirstPage();
}

void Quillbox::ListFirstPage()
{
    if (GLB_pEngine && GLB_pEngine->m_nRecordCount > 0)
        ListDown();
}

void Quillbox::Close()
{
    RetireEngine(SwapEngine(nullptr));
    ClearPrivateClipboard();
}

// Accepts null, which is what SwapEngine returns when no database was open; engines still waiting
// get another try in that case too.
void Quillbox::RetireEngine(CEngine* engine)
{
    if (engine)
        m_oRetired.push_back(engine);
    FreeRetiredEngines();
}

void Quillbox::FreeRetiredEngines()
{
    // An operation on the stack or a modal window (a dialog given the engine) may still use it.
    if (CBusyGuard::IsBusy() || QApplication::activeModalWidget()) {
        // The timer repeats this call every 200 ms until the engines can go. It is not started
        // when none is waiting.
        if (!m_oRetired.empty() && !m_oRetireTimer.isActive())
            m_oRetireTimer.start();
        return;
    }
    m_oRetireTimer.stop();
    // The member list is emptied before the first delete, so a call that came back here meanwhile
    // would find nothing to delete twice.
    std::vector<CEngine*> retired;
    retired.swap(m_oRetired);
    for (CEngine* engine : retired)
        delete engine;
}

void Quillbox::EnableEngineActions(bool on)
{
    m_ui.actionDeleted->setEnabled(on);
    m_ui.actionPassword->setEnabled(on);
    m_ui.actionSort->setEnabled(on);
    // setChecked does not emit triggered, so ShowDeleted does not run from here. SwapEngine has
    // already reset the view.
    m_ui.actionDeleted->setChecked(false);
    UpdateEngineActions();
}

// Call this after each step that changes the engine's position, the number of records or the
// deleted view; it reads the states afresh and can be called without a database.
void Quillbox::UpdateEngineActions()
{
    CEngine* engine = GLB_pEngine;
    const bool deleted = m_pView->showDeleted();
    m_ui.actionPaste->setEnabled(PasteAllowed());
    m_ui.actionCreate->setEnabled(engine && !deleted);
    unsigned long count = 0;
    if (engine && engine->m_nRecordCount > 0) {
        m_ui.actionFirst->setEnabled(true);
        m_pSearch->setEnabled(true);
        // Next needs a listing that has not reached its end and was not restarted.
        m_ui.actionNext->setEnabled(!engine->m_bEnd && !engine->m_bRestarted);
        m_ui.actionPrevious->setEnabled(engine->HasPreviousPage());
        count = engine->m_nRecordCount;
    } else {
        m_ui.actionFirst->setEnabled(false);
        m_ui.actionNext->setEnabled(false);
        m_ui.actionPrevious->setEnabled(false);
        m_pSearch->setEnabled(false);
    }
    // The text is an array this function has to free. If none is returned, the counter is left
    // blank, and deleting null has no effect.
    char* text = STRRES_GetStringResourceVAList(MSGID_RECORDS_BASE, STRRES_Global, count);
    m_pCounter->setText(QString::fromUtf8(text ? text : ""));
    delete[] text;
}

// ---- the record list ---------------------------------------------------------------------------

void Quillbox::Search()
{
    CEngine* engine = GLB_pEngine;
    if (!engine)
        return;
    if (engine->m_nRecordCount == 0) {
        Report(MSGID_DATABASE_EMPTY, OSAL_KIND_WARNING);
        return;
    }
    const QString text = m_pSearch->text().trimmed();
    // Counts code points, not UTF-16 units: a single emoji takes two units in a QString but is
    // still refused as one character.
    if (text.toUcs4().size() < 2) {
        Report(MSGID_ENTERED_ONLY_SINGLE_CHARACTER, OSAL_KIND_WARNING);
        return;
    }
    QByteArray pattern = text.toUtf8();
    // Lowered byte by byte through the table. The cast to u8 matters where char is signed: byte C3
    // of a UTF-8 letter would otherwise be index -61.
    for (char& c : pattern)
        c = char(ToLower[u8(c)]);
    m_pView->Search(pattern.data(), engine);
    UpdateEngineActions();
}

void Quillbox::ListDown()
{
    if (!GLB_pEngine)
        return;
    // A null pattern lists the records without a search text, from the start.
    m_pView->Search(nullptr, GLB_pEngine);
    UpdateEngineActions();
}

void Quillbox::ListNext()
{
    if (!GLB_pEngine)
        return;
    m_pView->Next(GLB_pEngine);
    UpdateEngineActions();
}

void Quillbox::ListPrevious()
{
    if (!GLB_pEngine || !GLB_pEngine->HasPreviousPage())
        return;
    m_pView->Previous(GLB_pEngine);
    UpdateEngineActions();
}

void Quillbox::ShowDeleted()
{
    CEngine* engine = GLB_pEngine;
    if (!engine)
        return;
    const bool on = m_ui.actionDeleted->isChecked();
    // Set before UpdateEngineActions and ListFirstPage, since paste and create depend on
    // showDeleted.
    m_pView->setShowDeleted(on);
    m_pView->SetDeletedColours(on);
    m_pView->clear();
    if (!on) {
        // Back in the normal view: its first page shows at once, as after First.
        UpdateEngineActions();
        ListFirstPage();
        return;
    }
    // The listing starts again without reading: nothing shows until the user lists.
    APP_EngineCall([&] {
        engine->Init(nullptr, 0, true, false);
        engine->Stop();
    });
    UpdateEngineActions();
}

void Quillbox::ItemSelectionChanged()
{
    const bool selected = !m_pView->selectedItems().isEmpty();
    const bool deleted = m_pView->showDeleted();
    m_ui.actionCopy->setEnabled(selected);
    m_ui.actionEdit->setEnabled(selected);
    // A deleted record can be copied and looked at but not cut, and only a deleted one can be
    // reactivated.
    m_ui.actionCut->setEnabled(selected && !deleted);
    m_ui.actionReactivate->setEnabled(selected && deleted);
}

// ---- record commands ---------------------------------------------------------------------------

CRecord* Quillbox::RunRecordEditor(CEngine* engine, CRecord* record, bool readOnly)
{
    // Runs modally, so the database may be closed before exec returns. The callers compare
    // m_nEngineSerial before they store the result.
    std::unique_ptr<CDetail> editor(new CDetail(this));
    editor->SetDetail(engine, record, readOnly);
    const int result = editor->exec();
    // The record the editor saved is the window's now, whatever the result.
    std::unique_ptr<CRecord> saved(editor->m_pNewRecord);
    // Cleared before the editor is destroyed, so that the record has one owner. If the result is
    // not returned, it is deleted with saved.
    editor->m_pNewRecord = nullptr;
    editor.reset();
    // A session that ends took the editor's loop away: what its last save built is kept, as
    // closing the editor would keep it.
    return result == QDialog::Accepted || m_bSessionEnding ? saved.release() : nullptr;
}

// Only sets the flag; RunRecordEditor reads it once its exec has returned.
void Quillbox::EndSession() { m_bSessionEnding = true; }

void Quillbox::EditRecord()
{
    CEngine* engine = GLB_pEngine;
    const qint64 offset = m_pView->selectedOffset();
    if (!engine || offset < 1)
        return;
    // APP_EngineCall reports just success, so the record comes out through a captured variable;
    // the unique_ptr below then owns it.
    CRecord* fetched = nullptr;
    if (!APP_EngineCall([&] { return (fetched = engine->GetRecordByOffset(u32(offset))) != nullptr; }))
        return;
    std::unique_ptr<CRecord> record(fetched);
    // Row and serial are noted before the editor opens, because a logoff during the dialog clears
    // them from the view and the window.
    const int row = int(m_pView->selectedRow());
    const quint64 serial = m_nEngineSerial;
    std::unique_ptr<CRecord> edited(RunRecordEditor(engine, record.get(), m_pView->showDeleted()));
    // The database may have been closed while the editor was open: its record is dropped.
    if (!edited || m_nEngineSerial != serial || !GLB_pEngine)
        return;
    // The engine pointer is used again only after the serial test above; a closed database's
    // engine may already be deleted. The new record goes first, the one it replaces second.
    if (!APP_EngineCall([&] { return engine->ReplaceRecord(edited.get(), record.get()); }))
        return;
    // Deleting a tree item also takes it out of the list, which frees this row for the edited
    // record.
    if (QTreeWidgetItem* item = m_pView->topLevelItem(row))
        delete item;
    // The edited record takes the row, and the selection, of the one it replaces.
    if (m_pView->InsertRecord(row, edited.get()))
        m_pView->setCurrentItem(m_pView->topLevelItem(row));
}

void Quillbox::ItemActivated(QTreeWidgetItem*, int) { EditRecord(); }

void Quillbox::NewRecord()
{
    CEngine* engine = GLB_pEngine;
    if (!engine || m_pView->showDeleted())
        return;
    const quint64 serial = m_nEngineSerial;
    std::unique_ptr<CRecord> created(RunRecordEditor(engine, nullptr, false));
    if (!created || m_nEngineSerial != serial || !GLB_pEngine)
        return;
    // The new record shows at the top of the list, as a pasted one does.
    if (APP_EngineCall([&] { return engine->AddRecord(created.get()); }))
        m_pView->InsertRecord(0, created.get());
    UpdateEngineActions();
}

void Quillbox::ReactivateRecord()
{
    CEngine* engine = GLB_pEngine;
    const qint64 offset = m_pView->selectedOffset();
    if (!engine || offset < 0)
        return;
    if (OSAL_Query(STRRES_Global, MSGID_REACTIVATING_RECORD_REQUEST_QUILLBOX, nullptr, OSAL_BTN_YES | OSAL_BTN_NO) != OSAL_BTN_YES)
        return;
    if (GLB_pEngine != engine || m_pView->selectedOffset() != offset)
        return;  // closed while the question was open
    // The row goes because the record no longer belongs in the list of deleted ones.
    if (APP_EngineCall([&] { return engine->ValidateRecord(u32(offset)); }))
        m_pView->RemoveSelectedRow();
}

bool Quillbox::CopySelected()
{
    CEngine* engine = GLB_pEngine;
    if (!engine || m_pView->selectedRow() < 0 || m_pView->selectedOffset() < 0)
        return false;
    const u32 offset = u32(m_pView->selectedOffset());
    CRecord* fetched = nullptr;
    if (!APP_EngineCall([&] { return (fetched = engine->GetRecordByOffset(offset)) != nullptr; }))
        return false;
    std::unique_ptr<CRecord> record(fetched);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // Holds the record twice: in the private format, which Paste reads back, and as plain text for
    // other programs.
    QMimeData* data = new QMimeData;
    u32 size = 0;
    u8* form = record->ConvertRecordToPrivateClipBoard(&size);
    // QByteArray copies the bytes, so the buffer can be freed at once. A null buffer gives empty
    // data.
    data->setData(GLB_pClipBoardMIME, QByteArray(reinterpret_cast<const char*>(form), int(form ? size : 0)));
    delete[] form;
    u8* text = record->ConvertRecordToTextClipBoard(&size);
    // The text is read up to its terminating zero, not by size; null is replaced by an empty
    // string.
    data->setText(QString::fromUtf8(reinterpret_cast<const char*>(text ? text : reinterpret_cast<const u8*>(""))));
    delete[] text;
    // The clipboard takes over data, so it must not be deleted here. The change signal then runs
    // ClipBoardChange, which enables Paste.
    clipboard->setMimeData(data);
    return true;
}

void Quillbox::Copy() { CopySelected(); }

void Quillbox::Cut()
{
    CEngine* engine = GLB_pEngine;
    if (!engine || m_pView->showDeleted())
        return;
    // The copy comes first because it reads the record through the selected row, which is removed
    // below.
    CopySelected();
    const qint64 offset = m_pView->selectedOffset();
    if (m_pView->selectedRow() < 0 || offset < 0)
        return;
    if (APP_EngineCall([&] { return engine->InvalidateRecord(u32(offset)); }))
        m_pView->RemoveSelectedRow();
}

void Quillbox::Paste()
{
    CEngine* engine = GLB_pEngine;
    if (!engine || m_pView->showDeleted())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Checked again here, as the clipboard can change between enabling the action and running it.
    // Plain text alone is not accepted.
    if (!data || !data->hasFormat(GLB_pClipBoardMIME))
        return;
    const QByteArray form = data->data(GLB_pClipBoardMIME);
    CRecord* added = nullptr;
    if (!APP_EngineCall([&] {
            return (added = engine->AddClipBoardRecord(form.constData(), u32(form.size()))) != nullptr;
        }))
        return;
    std::unique_ptr<CRecord> record(added);
    m_pView->InsertRecord(0, record.get());
}

bool Quillbox::PasteAllowed() const
{
    if (!GLB_pEngine || m_pView->showDeleted())
        return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(GLB_pClipBoardMIME);
}

void Quillbox::ClipBoardChange() { m_ui.actionPaste->setEnabled(PasteAllowed()); }

// Leaves the clipboard alone when it holds something else, such as text copied in another program.
void Quillbox::ClearPrivateClipboard()
{
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (data && data->hasFormat(GLB_pClipBoardMIME))
        clipboard->clear();
}

void Quillbox::ShowTreeContextMenu(const QPoint& pos)
{
    // A click on the empty area below the rows opens no menu.
    if (!m_pView->itemAt(pos) || m_pView->selectedRow() < 0)
        return;
    const bool deleted = m_pView->showDeleted();
    QMenu menu(this);
    if (!deleted)
        menu.addAction(m_ui.actionCut);
    menu.addAction(m_ui.actionCopy);
    if (!deleted)
        menu.addAction(m_ui.actionPaste);
    menu.addSeparator();
    menu.addAction(m_ui.actionReactivate);
    // The position comes in viewport coordinates, so it is converted through the viewport and not
    // the view, whose header and frame would shift the menu.
    menu.exec(m_pView->viewport()->mapToGlobal(pos));
}

void Quillbox::Password()
{
    CEngine* engine = GLB_pEngine;
    if (!engine)
        return;
    const bool hasPassword = engine->HasPassword();
    const quint64 serial = m_nEngineSerial;
    if (!hasPassword) {
        if (OSAL_Query(STRRES_Global, MSGID_MAKE_SURE_SYNCHRONIZED_DATABASE, nullptr, OSAL_KIND_WARNING | OSAL_BTN_YES | OSAL_BTN_NO) == OSAL_BTN_NO)
            return;
        if (m_nEngineSerial != serial)
            return;  // closed while the question was open
    }
    std::unique_ptr<CSetPassWord> dialog(new CSetPassWord(this));
    dialog->Init(engine, hasPassword);
    const int result = dialog->exec();
    dialog.reset();
    // After an accepted change the rows are cleared and nothing is listed until the user asks for
    // it. If the database was replaced meanwhile, the new one's list is left as it is.
    if (result == QDialog::Accepted && m_nEngineSerial == serial) {
        m_pView->clear();
        UpdateEngineActions();
    }
}

void Quillbox::Sort()
{
    CEngine* engine = GLB_pEngine;
    if (!engine)
        return;
    const quint64 serial = m_nEngineSerial;
    std::unique_ptr<CSort> dialog(new CSort(this));
    dialog->Init(engine);
    const int result = dialog->exec();
    dialog.reset();
    // The rows still show the former order, so they are cleared; the next listing fills the view
    // again.
    if (result == QDialog::Accepted && m_nEngineSerial == serial) {
        m_pView->clear();
        UpdateEngineActions();
    }
}

void Quillbox::InstallDeviceSoftware() {}

// ---- auto-logoff -------------------------------------------------------------------------------

void Quillbox::PrepareTimer(unsigned int minutes)
{
    // Minutes to milliseconds: 5 gives 300000. StartTimer must follow, as this only stores the
    // interval and removes an earlier timer.
    m_nAutoLogoffInterval = minutes * 60000u;
    m_bAutoLogoffRunning = false;
    delete m_pAutoLogoff;
    m_pAutoLogoff = nullptr;
}

void Quillbox::StartTimer()
{
    if (m_nAutoLogoffInterval == 0)
        return;
    m_pAutoLogoff = new QTimer(this);
    connect(m_pAutoLogoff, &QTimer::timeout, this, &Quillbox::TimerEvent);
    // A QTimer repeats, but TimerEvent stops it first thing, so it fires once per start.
    m_pAutoLogoff->start(int(m_nAutoLogoffInterval));
    m_bAutoLogoffRunning = true;
}

void Quillbox::StopTimer()
{
    if (!m_bAutoLogoffRunning || !m_pAutoLogoff)
        return;
    m_pAutoLogoff->stop();
    m_pAutoLogoff->deleteLater();  // the call may come from its own timeout
    m_pAutoLogoff = nullptr;
    m_nAutoLogoffInterval = 0;
    m_bAutoLogoffRunning = false;
}

void Quillbox::TimerEvent()
{
    // Stopped before waiting for the engine to be idle, so that no second timeout is queued behind
    // this one.
    StopTimer();
    const quint64 serial = m_nEngineSerial;
    // WhenIdle may run the function later. By then the window may be gone, which makes self null,
    // or hold another database, which the serial shows; both cases do nothing.
    QPointer<Quillbox> self(this);
    // Never while an engine operation is on the stack: its engine must outlive it.
    CBusyGuard::WhenIdle([self, serial] {
        if (self && self->m_nEngineSerial == serial)
            self->Logoff();
    });
}

// The order matters. The swap raises the serial before the dialogs are closed, so a command whose
// exec then returns sees that its database is gone and does not touch the engine pointer it kept.
// The message comes last, because CloseModalWindows would close it too.
void Quillbox::Logoff()
{
    if (!GLB_pEngine)
        return;
    // Taken from the window first; freed only once no modal window can use it any more.
    CEngine* engine = SwapEngine(nullptr);
    ClearPrivateClipboard();
    CloseModalWindows();
    RetireEngine(engine);
    Report(MSGID_FILE_CLOSED_SECURITY_REASONS, OSAL_KIND_INFORMATION);
}

void Quillbox::CloseModalWindows()
{
    // Popups such as an open menu go first, then the modal windows from the top one down. Each
    // loop ends when the window it closed is still the active one; without that test it would run
    // forever.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    while (QWidget* window = QApplication::activeModalWidget()) {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(window))
            box->close();  // answered with its Escape button
        else if (QDialog* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
        if (QApplication::activeModalWidget() == window)
            break;  // it refuses to close
    }
}

// ---- drag and drop -----------------------------------------------------------------------------

void Quillbox::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = event->proposedAction();
    const QMimeData* data = event->mimeData();
    // Each dropped item must be a local database file: one.qbd together with notes.txt is refused
    // as a whole.
    bool accept = (action == Qt::CopyAction || action == Qt::MoveAction || action == Qt::LinkAction) && data &&
                  data->hasUrls() && !data->urls().isEmpty();
    if (accept)
        for (const QUrl& url : data->urls())
            accept = accept && IsDatabaseName(url.toLocalFile());
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void Quillbox::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = event->proposedAction();
    const QMimeData* data = event->mimeData();
    if ((action != Qt::CopyAction && action != Qt::MoveAction) || !data || !data->hasUrls())
        return;
    // Opens the first database file among the items and returns; further ones are ignored, as the
    // window holds one database.
    for (const QUrl& url : data->urls()) {
        const QString file = url.toLocalFile();
        if (!IsDatabaseName(file))
            continue;
        event->acceptProposedAction();
        // Opened once the drop has ended: the password prompt must not run inside it.
        QPointer<Quillbox> self(this);
        // The path is captured by value, because the event and its data are gone when the function
        // runs.
        QTimer::singleShot(0, this, [self, file] {
            if (self)
                self->OpenFile(file);
        });
        return;
    }
}
