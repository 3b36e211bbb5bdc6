/*
 * Prepares database files through short-lived engines, each with its own temporary folder, and
 * drives the window under test. The driver keeps its steps in a queue and arms a timer for the
 * next tick before it runs a step, so the chain goes on inside a dialog's loop and stops once the
 * queue is empty. The fixture sets the global folders and clears the settings before it creates
 * the window.
 */
#include "support_window.h"

#include <QClipboard>
#include <QSettings>
#include <cstdio>

#include "engine.h"
#include "globals.h"
#include "quillbox.h"
#include "startup.h"

namespace qbwin {

void MakeDatabase(const std::string& path, const Texts& fields, const std::vector<Texts>& records)
{
    qbtest::TempDir temp;
    CEngine engine(temp.path().c_str(), false);
    std::vector<FIELD_TEMPLATE> templates;
    // The templates hold pointers into the strings of fields, which must stay unchanged until
    // CreateNew has returned.
    for (const std::string& name : fields)
        templates.push_back(FIELD_TEMPLATE{FIELD_TYPE_STRING, 0, name.c_str()});
    ASSERT_TRUE(engine.CreateNew(path.c_str(), templates.data(), u8(templates.size())));
    for (const Texts& texts : records) {
        CRecord record;
        // The length counts the closing NUL ("Name 0" gives 7) and has to fit in a u8, so a text
        // may have at most 254 characters.
        for (const std::string& text : texts)
            record.AddStringField(text.c_str(), u8(text.size() + 1));
        ASSERT_TRUE(engine.RecordNew(&record));
    }
    ASSERT_TRUE(engine.FinishNew());
}

void MakeNumbered(const std::string& path, int n)
{
    std::vector<Texts> records;
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        records.push_back({"Name " + k, "Phone " + k, "Note " + k});
    }
    MakeDatabase(path, {"Name", "Phone", "Note"}, records);
}

namespace {

void ReadInto(CEngine& engine, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The result is kept until the file is closed, because a failing ASSERT returns at once.
    const bool read = engine.Read(f, path.c_str(), 0);
    fclose(f);
    ASSERT_TRUE(read);
}

}  // namespace

void Protect(const std::string& path, const char* password)
{
    qbtest::TempDir temp;
    CEngine engine(temp.path().c_str(), false);
    ReadInto(engine, path);
    ASSERT_TRUE(engine.EncryptBase(nullptr, nullptr, password));
}

void Invalidate(const std::string& path, const std::vector<int>& indexes, const char* password)
{
    qbtest::TempDir temp;
    CEngine engine(temp.path().c_str(), false);
    ReadInto(engine, path);
    if (password) {
        ASSERT_TRUE(engine.Login(password));
    }
    std::vector<s64> offsets;
    ASSERT_TRUE(engine.Init(nullptr, 0, true, false));
    // All offsets are gathered before the first record is invalidated, so the indexes refer to the
    // file as it was.
    while (CRecord* r = engine.GetNextResult(true, false)) {
        offsets.push_back(r->m_nFileOffset);
        delete r;
    }
    engine.Stop();
    for (int i : indexes)
        ASSERT_TRUE(engine.InvalidateRecord(u32(offsets.at(size_t(i)))));
}

ModalDriver::ModalDriver() { m_oClock.start(); }

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::then(Step step)
{
    // The clock starts with the first step of an empty queue, so the time limit in Tick covers the
    // whole queue and not each step.
    if (m_oSteps.empty())
        m_oClock.start();
    m_oSteps.push_back(std::move(step));
    if (!m_bScheduled)
        Schedule();
    return *this;
}

void ModalDriver::Schedule()
{
    m_bScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_bScheduled = false;
        Tick();
    });
}

void ModalDriver::Tick()
{
    if (m_oSteps.empty())
        return;
    if (m_oClock.elapsed() > 20000) {
        ADD_FAILURE() << "a modal step never came to run (" << m_oSteps.size() << " left)";
        m_oSteps.clear();
        // Closing the dialog lets its nested loop return, so the test fails instead of hanging.
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
        return;
    }
    Schedule();
    // Taken off before it runs: what it starts may run the next step inside its own loop.
    Step step = std::move(m_oSteps.front());
    m_oSteps.pop_front();
    // A step whose turn has not come goes back to the front, which keeps the order; the tick armed
    // above tries it again.
    if (!step(QApplication::activeModalWidget()))
        m_oSteps.push_front(std::move(step));
}

void WindowTest::SetUp()
{
    QSettings(QSettings::UserScope, "Brindlework", "Quillbox").clear();
    STARTUP_BuildWelcomeStyle();
    GLB_oTempDir = QString::fromStdString(temp.path());
    GLB_oPath = QString::fromStdString(dir.path());
    GLB_pEngine = nullptr;
    window = new Quillbox;
    window->show();
}

void WindowTest::TearDown()
{
    // The window goes first, so the engine still exists while its destructor runs.
    delete window;
    window = nullptr;
    delete GLB_pEngine;
    GLB_pEngine = nullptr;
    QApplication::clipboard()->clear();
}

}  // namespace qbwin
