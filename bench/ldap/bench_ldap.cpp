// qb_bench_ldap: reading every entry of a directory container through the LDAP source, page
// by page (ReadNextChunk under the object list), next to ldapsearch reading the same base,
// scope and attributes with the same page size to /dev/null, in the same run; and the
// directory import of the same entries into a new database through the import worker
// (CImportManager behind its progress dialog, offscreen) with every one of the entries' eight
// attributes marked, next to the reading alone.
//
//   qb_bench_ldap [--runs N] [--smoke]
//
// Needs the slapd of tests/run/service_slapd.sh (QB_SLAPD_* in the environment: test.sh, or
// bench/ldap/run.sh for a run by hand); without it, it says so and ends with 77 (skipped).
//
// Two readings of ours: the entry walk alone (the DN of each entry, as the import's listing
// pages it) and the entry walk with every attribute formatted for display (as the import
// reads each entry).  Times are the median of the runs with the spread.  Memory: the growth
// of the peak resident size while the first 1,000 entries are read and while all are read
// (the high-water mark is reset before each through /proc/self/clear_refs); equal growth
// means memory does not grow with the number of entries read.
//
// --smoke reads and imports the fixture's 70 people once each way and fails only when a
// reading gives the wrong number of entries, the import the wrong number of records, or
// either shows a message box, never because of a time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "globals.h"
#include "importmanager.h"
#include "ldap_source.h"
#include "ldap_values.h"
#include "pdsprogress.h"
#include "strres.h"

extern char** environ;

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct Server {
    std::string host;
    u32 port = 0;
};

bool LogOn(CLDAPWrapper& wrapper, const Server& server, const std::string& base,
           const char* filter = "(objectClass=*)")
{
    auto* profile = new CLDAPProfile;
    profile->SetHost(server.host.c_str());
    profile->m_nPort = server.port;
    profile->m_nVersion = 3;
    profile->m_bAnonymous = true;
    profile->SetBaseDN(base.c_str());
    profile->SetFilter(filter);
    profile->m_nSearchScope = 1;
    return wrapper.Logon(profile);
}

// Reads up to limit entries (0: all); with attributes every attribute is formatted too.
// Returns the number of entries read.
u64 Read(bool attributes, u64 limit, u64* attributeCount)
{
    CLDAPObjectList list;
    list.Create(nullptr);
    u64 n = 0, a = 0;
    for (PDS_OBJECT* e = list.GetFirstEntry(true); e; e = list.GetNextEntry(true)) {
        if (attributes)
            for (PDSA_PROPERTY* p = list.GetFirstProperty(e); p; p = list.GetNextProperty()) {
                ++a;
                CPDSArray::Release(p);
            }
        CPDSObjectList::ReleaseAddress(e);
        if (++n == limit) break;
    }
    if (attributeCount) *attributeCount = a;
    return n;
}

// The attributes every entry of the sets holds (the bulk set's eight; the people have the
// same but for mail where it is missing).
const char* const kAttributes[] = {"objectClass", "uid", "cn", "sn", "givenName", "mail", "telephoneNumber",
                                   "description"};

// Imports every entry of the listing into a new database at target through the import worker
// behind its progress dialog, and removes the database again; the number of records written,
// -1 when the import wrote no database.
long long Import(CPDSWrapper& wrapper, const QString& target)
{
    CLDAPObjectList list;
    list.Create(nullptr);
    CPDSArray properties;
    for (const char* name : kAttributes) properties.Add(name, LDAP_PropertyId(name), false, FIELD_TYPE_STRING);
    QString path = target;
    CProgress dialog(nullptr);
    dialog.Worker()->InitManager(&wrapper, &list, &properties, &path, IMP255_TRUNCATE);
    dialog.exec();
    const long long written = dialog.Worker()->Written() ? dialog.Worker()->GetWritten() : -1;
    QFile::remove(target);
    return written;
}

// ldapsearch of the same base, scope, filter and attributes (all), pages of 32, to /dev/null.
bool LdapSearch(const Server& server, const std::string& base)
{
    const std::string uri = "ldap://" + server.host + ":" + std::to_string(server.port);
    std::vector<std::string> args = {"ldapsearch", "-x", "-LLL", "-H", uri, "-b", base, "-s", "one",
                                     "-E", "pr=32/noprompt", "(objectClass=*)"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    std::vector<std::string> env = {"LDAPNOINIT=1", "PATH=" + Env("PATH")};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    const int rc = posix_spawnp(&pid, "ldapsearch", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Timing {
    double median = 0, low = 0, high = 0;
    double cpu = 0;  // median processor time (user + system) of the reading's own process
};

// Processor time used so far by this process and by its waited-for children, in ms.
double CpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs the jobs in turn, runs times each, so that a change of the machine's load falls on all
// of them alike.
// The last job runs in a child process: its processor time is the children's.
std::vector<Timing> Measure(int runs, const std::vector<std::function<bool()>>& jobs, bool* ok)
{
    std::vector<std::vector<double>> times(jobs.size()), cpu(jobs.size());
    for (int i = 0; i < runs; ++i)
        for (size_t j = 0; j < jobs.size(); ++j) {
            const size_t k = (j + static_cast<size_t>(i)) % jobs.size();
            const int who = k + 1 == jobs.size() ? RUSAGE_CHILDREN : RUSAGE_SELF;
            const double start = bench::NowMs(), startCpu = CpuMs(who);
            if (!jobs[k]()) *ok = false;
            times[k].push_back(bench::NowMs() - start);
            cpu[k].push_back(CpuMs(who) - startCpu);
        }
    std::vector<Timing> out;
    for (size_t k = 0; k < jobs.size(); ++k) {
        std::vector<double>& t = times[k];
        std::sort(t.begin(), t.end());
        std::sort(cpu[k].begin(), cpu[k].end());
        out.push_back(Timing{t[t.size() / 2], t.front(), t.back(), cpu[k][cpu[k].size() / 2]});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--smoke"))
            smoke = true;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: qb_bench_ldap [--runs N] [--smoke]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Brindlework");
    QCoreApplication::setApplicationName("Quillbox");
    OSAL_SetPresenter(bench::EscapingPresenter);

    Server server{Env("QB_SLAPD_HOST"), static_cast<u32>(std::atoi(Env("QB_SLAPD_PORT").c_str()))};
    if (server.host.empty() || server.port == 0) {
        std::printf("qb_bench_ldap needs the test slapd: run it through test.sh or bench/ldap/run.sh\n");
        return 77;
    }
    const std::string base = (smoke ? "ou=People," : "ou=Bulk,") + Env("QB_SLAPD_BASE");
    const u64 expected = smoke ? 70 : static_cast<u64>(std::atoll(Env("QB_SLAPD_BULK").c_str()));
    if (smoke) runs = 1;

    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());
    const QString target = GLB_oTempDir + "/bench_import.qbd";

    CLDAPWrapper wrapper;
    if (!LogOn(wrapper, server, base)) return 1;
    bool ok = true;
    u64 attributes = 0;
    auto entries = [&] { return Read(false, 0, nullptr) == expected; };
    auto withAttributes = [&] { return Read(true, 0, &attributes) == expected; };
    auto import = [&] { return Import(wrapper, target) == static_cast<long long>(expected); };
    auto reference = [&] { return LdapSearch(server, base); };
    Read(true, 0, nullptr);  // warm the server's caches once
    const std::vector<Timing> t = Measure(runs, {entries, withAttributes, import, reference}, &ok);
    const Timing &ours = t[0], &oursAll = t[1], &imported = t[2], &theirs = t[3];

    long growthFirst = -1, growthAll = -1, resident = -1;
    if (!smoke) {
        bench::ResetHighWater();
        long start = bench::StatusKB("VmRSS");
        Read(true, 1000, nullptr);
        growthFirst = bench::StatusKB("VmHWM") - start;
        bench::ResetHighWater();
        start = bench::StatusKB("VmRSS");
        Read(true, 0, nullptr);
        growthAll = bench::StatusKB("VmHWM") - start;
        resident = bench::StatusKB("VmRSS");
    }
    long importFirst = -1, importAll = -1;
    if (!smoke) {
        // The first 1,000 of the bulk set (b00000 to b00999), then all of them.
        ok = LogOn(wrapper, server, base, "(uid=b00*)") && ok;
        bench::ResetHighWater();
        long start = bench::StatusKB("VmRSS");
        ok = Import(wrapper, target) == 1000 && ok;
        importFirst = bench::StatusKB("VmHWM") - start;
        ok = LogOn(wrapper, server, base) && ok;
        bench::ResetHighWater();
        start = bench::StatusKB("VmRSS");
        ok = Import(wrapper, target) == static_cast<long long>(expected) && ok;
        importAll = bench::StatusKB("VmHWM") - start;
    }
    wrapper.End();

    std::printf("\n### Reading %llu directory entries (%s), %d run%s, pages of %u\n\n",
                static_cast<unsigned long long>(expected), base.c_str(), runs, runs == 1 ? "" : "s",
                static_cast<unsigned>(LDAP_PAGE_SIZE));
    std::printf("| Reading | median ms | spread ms | × ldapsearch | CPU ms | CPU × ldapsearch |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    // One row: the times of a run and their ratios to those of the reference.
    auto row = [](const char* what, const Timing& t, const Timing& reference) {
        std::printf("| %s | %.1f | %.1f – %.1f | %.2f | %.1f | %.2f |\n", what, t.median, t.low, t.high,
                    reference.median > 0 ? t.median / reference.median : 0.0, t.cpu,
                    reference.cpu > 0 ? t.cpu / reference.cpu : 0.0);
    };
    row("ReadNextChunk + entry walk (DNs)", ours, theirs);
    row("ReadNextChunk + entry walk + every attribute formatted", oursAll, theirs);
    row("ldapsearch -x -E pr=32/noprompt to /dev/null", theirs, theirs);
    std::printf("\n### Importing the same entries into a new database, %zu attributes marked\n\n"
                "| Run | median ms | spread ms | × reading alone | CPU ms | CPU × reading alone |\n"
                "|---|---:|---:|---:|---:|---:|\n",
                sizeof kAttributes / sizeof kAttributes[0]);
    row("reading alone: entry walk + every attribute formatted", oursAll, oursAll);
    row("import through CImportManager behind its progress dialog", imported, oursAll);
    if (!smoke) {
        // The targets, as ratios measured in this run.
        const double readRatio = theirs.median > 0 ? oursAll.median / theirs.median : 0.0;
        const double importRatio = theirs.median > 0 ? imported.median / theirs.median : 0.0;
        std::printf("\n| Target | Measured | Met |\n|---|---|---|\n");
        std::printf("| reading, every attribute formatted <= 1.5 x ldapsearch | %.2f x | %s |\n", readRatio,
                    readRatio <= 1.5 ? "yes" : "no");
        std::printf("| import <= 1.3 x ldapsearch's paged reading | %.2f x | %s |\n", importRatio,
                    importRatio <= 1.3 ? "yes" : "no");
        std::printf("| memory flat: growth while all entries are imported <= 1 MiB | %ld KiB | %s |\n", importAll,
                    importAll <= 1024 ? "yes" : "no");
        std::printf("\n%llu attributes formatted per reading.  Peak resident growth: %ld KiB while the first 1,000 "
                    "entries are read, %ld KiB while all %llu are read (resident afterwards %ld KiB); %ld KiB while "
                    "the first 1,000 are imported, %ld KiB while all are.\n",
                    static_cast<unsigned long long>(attributes), growthFirst, growthAll,
                    static_cast<unsigned long long>(expected), resident, importFirst, importAll);
    }
    if (!ok || bench::g_boxes) {
        std::fprintf(stderr, "qb_bench_ldap: a reading failed (%d message boxes)\n", bench::g_boxes);
        return 1;
    }
    return 0;
}
