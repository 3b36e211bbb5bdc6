// qb_bench_stall_directory: the window while a directory server stalls.  The LDAP logon page
// (and the LDAP picker and the Fields page it leads to) is driven offscreen against a loopback
// stand-in that stops answering on command (tests/support/ldap_standin.h): in front of the
// test slapd it stalls at the request that matters for each path, and without one it is
// silent from the start (a server that accepts and then stalls), so every path stalls at its
// logon.  One path aims at a port whose connections are never completed (a server behind a
// link that drops every packet).
//
//   qb_bench_stall_directory [--runs N] [--smoke]
//
// For each path and run: the longest stretch without an event-loop pass while the call
// waits (a 1 ms probe timer notes every pass, from the click to the end of the wait), and the
// time from Cancel (pressed 300 ms into the wait) to the end of the wait.  Medians and
// maxima over the runs, and the targets beside them.
//
// --smoke runs each path once and fails only when a path does not do its job: no wait dialog,
// a wait that Cancel did not end before the source's time-out, a message box, or what the
// path was to leave behind (the page still there, nothing chosen) not so.  Never on a time.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "globals.h"
#include "importpds.h"
#include "importpds_state.h"
#include "ldap_profile.h"
#include "ldap_source.h"
#include "ldap_standin.h"
#include "ldap_wait.h"
#include "ldaplogon.h"
#include "ldappicker.h"
#include "osal.h"
#include "pdspages.h"

namespace {

constexpr double kGapTargetMs = 100;
constexpr double kCancelTargetMs = 1000;
constexpr int kCancelAfterMs = 300;
constexpr int kTimeoutSeconds = 20;  // the source's time-out for the run: a wait this long was not cancelled

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct Slapd {
    u16 port = 0;
    std::string base;
};

QWidget* WaitDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(LDAP_WAIT_DIALOG) && w->isVisible()) return w;
    return nullptr;
}

// One measured wait: the probe notes every event-loop pass; 300 ms after the wait dialog
// showed, Cancel is pressed.
struct Measure {
    double gapMs = 0;      // longest stretch without a pass
    double cancelMs = -1;  // Cancel to the end of the wait; -1: Cancel was never pressed
    double totalMs = 0;
    bool dialogSeen = false;
};

Measure Run(const std::function<void()>& operation)
{
    Measure m;
    QElapsedTimer clock;
    double last = 0, shownAt = -1, cancelledAt = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        m.gapMs = std::max(m.gapMs, now - last);
        last = now;
        QWidget* dialog = WaitDialog();
        if (!dialog || cancelledAt >= 0) return;
        m.dialogSeen = true;
        if (shownAt < 0) shownAt = now;
        if (now - shownAt < kCancelAfterMs) return;
        cancelledAt = now;
        dialog->findChild<QPushButton*>(QLatin1String(LDAP_WAIT_CANCEL))->click();
    });
    clock.start();
    probe.start(1);
    operation();
    const double end = clock.nsecsElapsed() / 1e6;
    probe.stop();
    m.gapMs = std::max(m.gapMs, end - last);
    m.totalMs = end;
    if (cancelledAt >= 0) m.cancelMs = end - cancelledAt;
    return m;
}

struct Path {
    const char* name;
    int stallAt;  // the request that stalls, in front of the slapd; -1: a connection never completed
    // Runs the path on a fresh page; false when what it leaves behind is wrong.
    std::function<bool(CPDSILDAPLogon& page, CPDSIState& state, qbtest::LDAPStandIn& standIn)> run;
};

void Fill(CPDSILDAPLogon& page, u16 port, const std::string& base)
{
    page.IDCHost->setText("127.0.0.1");
    page.IDCPort->setText(QString::number(port));
    page.IDCAnonymous->setChecked(true);
    page.IDCBaseDNs->setEditText(QString::fromStdString(base));
    page.IDCPath->setText(QString::fromStdString(base));
    page.IDCFilterSearch->setChecked(true);
    page.IDCFilter->setPlainText("(objectClass=*)");
}

bool LogOn(CLDAPWrapper& wrapper, u16 port, const std::string& base, u32 scope)
{
    auto* profile = new CLDAPProfile;
    profile->SetHost("127.0.0.1");
    profile->m_nPort = port;
    profile->m_nVersion = 3;
    profile->m_bAnonymous = true;
    profile->SetBaseDN(base.c_str());
    profile->SetFilter("(objectClass=*)");
    profile->m_nSearchScope = scope;
    return wrapper.Logon(profile);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--smoke")) {
            smoke = true;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--smoke]\n", argv[0]);
            return 2;
        }
    }
    if (smoke) runs = 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("QuillboxBench");
    QCoreApplication::setApplicationName("stall-directory");
    OSAL_SetPresenter(bench::SilentPresenter);
    const std::string temp = bench::MakeTempFolder("qb-bench-stall");
    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());
    GLB_oPath = QString::fromStdString(temp);
    QSettings().setValue("Settings/LDAPTimeout", kTimeoutSeconds);
    QSettings().remove("Settings/LDAPLoginProfiles");
    LDAP_SetWaitDelay(0);

    Slapd slapd;
    if (!Env("QB_SLAPD_PORT").empty()) {
        slapd.port = static_cast<u16>(std::atoi(Env("QB_SLAPD_PORT").c_str()));
        slapd.base = Env("QB_SLAPD_BASE");
    }
    const bool live = slapd.port != 0;
    const std::string base = live ? slapd.base : "dc=example,dc=com";
    const std::string people = "ou=People," + base;

    std::vector<Path> paths = {
        {"Test (the bind stalls)", 1,
         [](CPDSILDAPLogon& page, CPDSIState&, qbtest::LDAPStandIn&) {
             page.IDCTest->click();
             return page.isVisible();
         }},
        {"Fetch DNs (the root entry's search stalls)", 2,
         [](CPDSILDAPLogon& page, CPDSIState&, qbtest::LDAPStandIn&) {
             page.IDCFetch->click();
             return page.IDCBaseDNs->count() == 0;
         }},
        {"Browse (the picker's first listing stalls)", 2,
         [](CPDSILDAPLogon& page, CPDSIState&, qbtest::LDAPStandIn&) {
             const QString before = page.IDCPath->text();
             page.IDCBrowse->click();
             return page.IDCPath->text() == before && !QApplication::activeModalWidget();
         }},
        {"Test (the connection is never completed)", -1,
         [](CPDSILDAPLogon& page, CPDSIState&, qbtest::LDAPStandIn&) {
             page.IDCTest->click();
             return page.isVisible();
         }},
        {"Next (the logon stalls)", 1,
         [](CPDSILDAPLogon& page, CPDSIState& state, qbtest::LDAPStandIn&) {
             return !page.validatePage() && state.m_pWrapper == nullptr;
         }},
    };
    if (live) {
        paths.push_back({"expanding a container in the picker (its listing stalls)", 0,
                         [&](CPDSILDAPLogon& page, CPDSIState&, qbtest::LDAPStandIn& standIn) {
                             CLDAPWrapper wrapper;
                             if (!LogOn(wrapper, standIn.port(), "", 0)) return false;
                             CLDAPPicker picker(base.c_str(), &page);
                             QModelIndex target;
                             for (int row = 0; row < picker.Model()->rowCount(); ++row)
                                 if (picker.Model()->index(row, 0).data().toString() == "ou=People")
                                     target = picker.Model()->index(row, 0);
                             if (!target.isValid()) return false;
                             picker.show();
                             standIn.stallAtRequest(1);
                             picker.IDCTree->expand(target);
                             const bool kept = !picker.IDCTree->isExpanded(target) && picker.Model()->rowCount(target) == 1;
                             wrapper.End();
                             return kept;
                         }});
        paths.push_back({"the next page of entries (its search stalls)", 0,
                         [&](CPDSILDAPLogon&, CPDSIState& state, qbtest::LDAPStandIn& standIn) {
                             CLDAPWrapper wrapper;
                             if (!LogOn(wrapper, standIn.port(), people, 2)) return false;
                             standIn.stallAtRequest(1);
                             auto* list = new CLDAPObjectList;
                             list->Create(nullptr);
                             state.m_pObjectList = list;
                             state.m_bListBuilt = true;
                             bool empty = false;
                             {
                                 CPDSIFields fields(state, nullptr);
                                 fields.show();
                                 fields.DeployFolderContent(0);
                                 empty = fields.IDCList->count() == 0;
                             }
                             state.ReleaseEntries();
                             delete state.m_pObjectList;
                             state.m_pObjectList = nullptr;
                             wrapper.End();
                             return empty;
                         }});
    }

    std::vector<std::vector<Measure>> measured(paths.size());
    for (size_t p = 0; p < paths.size(); ++p) {
        const Path& path = paths[p];
        for (int r = 0; r < runs; ++r) {
            qbtest::LDAPStandIn standIn(slapd.port);
            if (live && path.stallAt > 0) standIn.stallAtRequest(path.stallAt);
            std::unique_ptr<qbtest::UnreachablePort> unreachable;
            if (path.stallAt < 0) unreachable.reset(new qbtest::UnreachablePort);
            CPDSIState state;
            bool kept = false;
            Measure m;
            {
                CPDSILDAPLogon page(state, nullptr);
                page.show();
                Fill(page, unreachable ? unreachable->port() : standIn.port(), base);
                const int boxes = bench::g_boxes;
                m = Run([&] { kept = path.run(page, state, standIn); });
                if (!m.dialogSeen) bench::Fail("%s: no wait dialog", path.name);
                if (m.cancelMs < 0) bench::Fail("%s: the wait ended before Cancel", path.name);
                if (m.totalMs >= kTimeoutSeconds * 1000.0) bench::Fail("%s: Cancel did not end the wait", path.name);
                if (bench::g_boxes != boxes) bench::Fail("%s: a message box", path.name);
                if (!kept) bench::Fail("%s: what the path leaves behind is wrong", path.name);
            }
            state.TearDown();
            measured[p].push_back(m);
        }
    }

    std::printf("### The window under a stalling directory server (%s; %d run(s) per path; load average %s)\n\n",
                live ? "stand-in in front of the test slapd" : "silent stand-in, no slapd", runs,
                bench::LoadAverage().c_str());
    std::printf("| path | longest stretch without an event-loop pass, ms (median / max) | target | Cancel to the end of "
                "the wait, ms (median / max) | target |\n|---|---:|---:|---:|---:|\n");
    bool met = true;
    for (size_t p = 0; p < paths.size(); ++p) {
        const Path& path = paths[p];
        std::vector<double> gaps, cancels;
        for (const Measure& m : measured[p]) {
            gaps.push_back(m.gapMs);
            cancels.push_back(m.cancelMs);
        }
        const bench::Stat gap = bench::Summarize(gaps, true);
        const bench::Stat cancel = bench::Summarize(cancels, true);
        met = met && gap.max <= kGapTargetMs && cancel.max <= kCancelTargetMs;
        std::printf("| %s | %.1f / %.1f | ≤ %.0f | %.1f / %.1f | ≤ %.0f |\n", path.name, gap.med, gap.max, kGapTargetMs,
                    cancel.med, cancel.max, kCancelTargetMs);
    }
    std::printf("\nTargets %s.\n", met ? "met" : "NOT met");
    if (bench::g_failures) std::fprintf(stderr, "%d functional failure(s)\n", bench::g_failures);
    return bench::g_failures ? 1 : 0;
}
