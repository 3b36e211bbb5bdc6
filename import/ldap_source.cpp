// The LDAP directory source over libldap (see ldap_source.h).
#include "ldap_source.h"

#include <sasl/sasl.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "glb.h"
#include "ldap_values.h"
#include "strres.h"
#include "strres_ids.h"

namespace {


// The unit's state: one session and its profile for the whole process.
struct Session {
    LDAP* ld = nullptr;
    CLDAPProfile* profile = nullptr;
};
Session g_session;

struct Failure {
    u32 id;
    std::string argument;
    int code = LDAP_SUCCESS;
};

// ---- interrupting a call that waits on the server ------------------------------------------
// The socket of the session's connection, known from the moment it is connected; a call
// waiting on it is ended by shutting the socket (the call then fails at once).
std::mutex g_socketLock;
int g_socket = -1;
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_connected{false};  // the session's TCP connection was made

int ConnectionMade(LDAP*, Sockbuf* sb, LDAPURLDesc*, struct sockaddr*, struct ldap_conncb*)
{
    int fd = -1;
    ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd);
    const std::lock_guard<std::mutex> lock(g_socketLock);
    g_socket = fd;
    g_connected = true;
    if (g_interrupted && fd >= 0) shutdown(fd, SHUT_RDWR);  // cancelled while connecting
    return LDAP_SUCCESS;
}

void ForgetSocket()
{
    const std::lock_guard<std::mutex> lock(g_socketLock);
    g_socket = -1;
}

void ConnectionGone(LDAP*, Sockbuf*, struct ldap_conncb*)
{
    ForgetSocket();
}

ldap_conncb g_connectionCallbacks{ConnectionMade, ConnectionGone, nullptr};

// Whether the TLS layer's words on a failed connection say that it refused the server's
// certificate.
bool IsCertificateRefusal(const std::string& diagnostic)
{
    // What the TLS layer says of a certificate it would not accept (GnuTLS and OpenSSL).
    static const char* const said[] = {"cert", "Cert", "CERT", "self-signed", "self signed", "unknown ca",
                                       "untrusted"};
    if (diagnostic.rfind("TLS", 0) != 0 && diagnostic.find("SSL") == std::string::npos) return false;
    for (const char* s : said)
        if (diagnostic.find(s) != std::string::npos) return true;
    return false;
}

// The library's own words on a failed call: the code, its text and, when the server or the
// TLS or SASL layer said more, that too.  A certificate the client would not trust is named
// as such.
std::string LibraryText(LDAP* ld, int rc, bool certificateRefused = false)
{
    std::string text = std::to_string(rc) + " (" + ldap_err2string(rc);
    char* diagnostic = nullptr;
    std::string said;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic) {
        said = diagnostic;
        ldap_memfree(diagnostic);
    }
    if (said == "(unknown error code)") said.clear();  // the TLS layer had no words for it
    if (certificateRefused || IsCertificateRefusal(said))
        text += std::string("; ") +
                QCoreApplication::translate("CLDAPWrapper", "the server's certificate was refused").toStdString();
    if (!said.empty()) text += ": " + said;
    return text + ")";
}

[[noreturn]] void Fail(u32 id, int rc)
{
    throw Failure{id, LibraryText(g_session.ld, rc), rc};
}

// A failure of a call the user cancelled is not shown: the user knows why it ended.
void Show(const Failure& failure, u32 kind = OSAL_KIND_CRITICAL)
{
    if (g_interrupted) return;
    OSAL_Report(STRRES_Global, failure.id, failure.argument.c_str(), kind | OSAL_BTN_OK);
}

// The result code the session holds.
int SessionResult()
{
    int rc = LDAP_OTHER;
    if (!g_session.ld || ldap_get_option(g_session.ld, LDAP_OPT_RESULT_CODE, &rc) != LDAP_OPT_SUCCESS)
        rc = LDAP_OTHER;
    return rc;
}

void CloseSession()
{
    ForgetSocket();
    if (g_session.ld) ldap_unbind_ext_s(g_session.ld, nullptr, nullptr);
    g_session.ld = nullptr;
    delete g_session.profile;
    g_session.profile = nullptr;
}

// The time-outs and the authority file of the settings.
struct SessionSettings {
    timeval timeout;
    std::string caFile;
};

SessionSettings ReadSettings()
{
    QSettings settings;
    double seconds = settings.value("Settings/LDAPTimeout", static_cast<int>(LDAP_DEFAULT_TIMEOUT)).toDouble();
    if (!(seconds > 0) || seconds > 86400) seconds = LDAP_DEFAULT_TIMEOUT;
    SessionSettings out;
    out.timeout.tv_sec = static_cast<time_t>(seconds);
    out.timeout.tv_usec = static_cast<suseconds_t>(std::lround((seconds - std::floor(seconds)) * 1e6) % 1000000);
    if (out.timeout.tv_sec == 0 && out.timeout.tv_usec == 0) out.timeout.tv_usec = 1000;
    out.caFile = settings.value("Settings/LDAPCACertFile").toString().toStdString();
    return out;
}

void SetOption(LDAP* ld, int option, const void* value)
{
    const int rc = ldap_set_option(ld, option, value);
    if (rc != LDAP_OPT_SUCCESS) Fail(MSGID_CANT_SET_PROPPER_OPTIONS, rc);
}

// What every connection of ours is set to, the session's and the certificate probe's: the
// protocol version, no referrals chased, the time-outs of the settings, and the callbacks
// that make the connection interruptible.  The result of the first option refused, else
// LDAP_OPT_SUCCESS.
int ApplyConnectionOptions(LDAP* ld, int version, const SessionSettings& settings)
{
    int rc = ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    if (rc == LDAP_OPT_SUCCESS) rc = ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    if (rc == LDAP_OPT_SUCCESS) rc = ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &settings.timeout);
    if (rc == LDAP_OPT_SUCCESS) rc = ldap_set_option(ld, LDAP_OPT_TIMEOUT, &settings.timeout);
    if (rc == LDAP_OPT_SUCCESS) rc = ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &g_connectionCallbacks);
    return rc;
}

void ApplyOptions(LDAP* ld, const CLDAPProfile& profile)
{
    const SessionSettings settings = ReadSettings();
    const int rc = ApplyConnectionOptions(ld, static_cast<int>(profile.m_nVersion), settings);
    if (rc != LDAP_OPT_SUCCESS) Fail(MSGID_CANT_SET_PROPPER_OPTIONS, rc);
    const int sizeLimit = LDAP_SESSION_SIZELIMIT;
    SetOption(ld, LDAP_OPT_SIZELIMIT, &sizeLimit);
    const int deref = profile.m_nDereferencing <= LDAP_DEREF_ALWAYS ? static_cast<int>(profile.m_nDereferencing)
                                                                    : LDAP_DEREF_NEVER;
    SetOption(ld, LDAP_OPT_DEREF, &deref);
    // The socket is handed over (to the callback) while its connection is still being made, so
    // that a wait for a server that never completes it can be ended too.
    SetOption(ld, LDAP_OPT_CONNECT_ASYNC, LDAP_OPT_ON);
    if (profile.m_nTransport == LDAP_TRANSPORT_SSL) {
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        SetOption(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        if (!settings.caFile.empty()) SetOption(ld, LDAP_OPT_X_TLS_CACERTFILE, settings.caFile.c_str());
        const int isServer = 0;
        SetOption(ld, LDAP_OPT_X_TLS_NEWCTX, &isServer);
    }
}

// SASL asks for what it cannot find itself; GSSAPI takes everything from the user's
// Kerberos credentials, so every question gets its default (or nothing).  No password is
// ever handed to SASL.
int Interact(LDAP*, unsigned, void*, void* questions)
{
    for (auto* q = static_cast<sasl_interact_t*>(questions); q && q->id != SASL_CB_LIST_END; ++q) {
        const char* answer = q->id == SASL_CB_PASS ? "" : (q->defresult ? q->defresult : "");
        q->result = answer;
        q->len = static_cast<unsigned>(std::strlen(answer));
    }
    return LDAP_SUCCESS;
}

void Bind(LDAP* ld, const CLDAPProfile& profile)
{
    if (profile.m_nBindKind == LDAP_BIND_NEGOTIATE) {
        const int rc = ldap_sasl_interactive_bind_s(ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                                    Interact, nullptr);
        if (rc != LDAP_SUCCESS) Fail(MSGID_FAILED_AUTHENTICATE_USER_SERVER, rc);
        return;
    }
    // Simple bind; an anonymous profile sends no name and no password.
    const char* name = nullptr;
    berval credentials{0, const_cast<char*>("")};
    if (!profile.m_bAnonymous) {
        name = profile.GetUserName();
        if (const char* password = profile.GetPassWord())
            credentials = berval{static_cast<ber_len_t>(std::strlen(password)), const_cast<char*>(password)};
    }
    const int rc = ldap_sasl_bind_s(ld, name, LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) Fail(MSGID_FAILED_AUTHENTICATE_USER_SERVER, rc);
}

// Whether the server completes the TLS handshake when its certificate is not checked: then
// the certificate is what the session refused.  Nothing but the handshake goes over the probe
// (no bind: no name, no password), and it is shut at once.
bool HandshakeWithoutCheck(const std::string& uri)
{
    LDAP* probe = nullptr;
    if (ldap_initialize(&probe, uri.c_str()) != LDAP_SUCCESS || !probe) return false;
    const SessionSettings settings = ReadSettings();
    const int allow = LDAP_OPT_X_TLS_ALLOW;
    const int isServer = 0;
    const bool set = ApplyConnectionOptions(probe, 3, settings) == LDAP_OPT_SUCCESS &&
                     ldap_set_option(probe, LDAP_OPT_X_TLS_REQUIRE_CERT, &allow) == LDAP_OPT_SUCCESS &&
                     ldap_set_option(probe, LDAP_OPT_X_TLS_NEWCTX, &isServer) == LDAP_OPT_SUCCESS;
    const bool connected = set && !g_interrupted && ldap_connect(probe) == LDAP_SUCCESS;
    ldap_unbind_ext_s(probe, nullptr, nullptr);
    return connected;
}

// A logon over "ldaps" that reached the server but could not talk to it: was it the
// server's certificate?
bool CertificateRefused(const Failure& failure, const CLDAPProfile& profile, const std::string& uri)
{
    return failure.id == MSGID_FAILED_AUTHENTICATE_USER_SERVER && profile.m_nTransport == LDAP_TRANSPORT_SSL && g_connected && !g_interrupted &&
           (failure.code == LDAP_SERVER_DOWN || failure.code == LDAP_CONNECT_ERROR) && HandshakeWithoutCheck(uri);
}

bool AskUnpaged()
{
    if (g_interrupted) return false;
    return OSAL_Query(STRRES_Global, MSGID_SERVER_NOT_SUPPORT_SEARCHING, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_YES | OSAL_BTN_NO) ==
           OSAL_BTN_YES;
}

// Results by which a server keeps what it sent but ends the search early.
bool IsPartial(int rc)
{
    return rc == LDAP_SIZELIMIT_EXCEEDED || rc == LDAP_TIMELIMIT_EXCEEDED || rc == LDAP_PARTIAL_RESULTS ||
           rc == LDAP_ADMINLIMIT_EXCEEDED;
}

// Results by which a server refuses the paged-results control.
bool IsPagingRefused(int rc)
{
    return rc == LDAP_UNAVAILABLE_CRITICAL_EXTENSION || rc == LDAP_ADMINLIMIT_EXCEEDED;
}

void FreeMessage(LDAPMessage* message)
{
    if (message) ldap_msgfree(message);
}

// What a PDS_OBJECT's handle holds: the entry and a share of its page.
struct EntryRef {
    std::shared_ptr<LDAPMessage> page;
    LDAPMessage* entry;
};

void ReleaseEntryRef(void* handle)
{
    delete static_cast<EntryRef*>(handle);
}

void DropCookie(LDAP_READCHUNK* chunk)
{
    if (chunk->cookie.bv_val) ber_memfree(chunk->cookie.bv_val);
    chunk->cookie = berval{0, nullptr};
}

bool IsHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':';
}

}  // namespace

void LDAP_Interrupt()
{
    g_interrupted = true;
    const std::lock_guard<std::mutex> lock(g_socketLock);
    if (g_socket >= 0) shutdown(g_socket, SHUT_RDWR);
}

void LDAP_ClearInterrupt()
{
    g_interrupted = false;
}

LDAP* LDAP_GetSession()
{
    return g_session.ld;
}

CLDAPProfile* LDAP_GetSessionProfile()
{
    return g_session.profile;
}

bool LDAP_MakeURI(const CLDAPProfile& profile, std::string& uri)
{
    std::string host = profile.GetHost() ? profile.GetHost() : "";
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || profile.m_nPort > 65535) return false;
    for (char c : host)
        if (!IsHostCharacter(c)) return false;
    const bool ipv6 = host.find(':') != std::string::npos;
    const bool ssl = profile.m_nTransport == LDAP_TRANSPORT_SSL;
    uri = std::string(ssl ? "ldaps://" : "ldap://") + (ipv6 ? "[" + host + "]" : host);
    if (profile.m_nPort) uri += ":" + std::to_string(profile.m_nPort);
    return true;
}

void LDAP_FreeChunk(LDAP_READCHUNK* chunk)
{
    if (!chunk) return;
    if (chunk->pending >= 0 && g_session.ld) ldap_abandon_ext(g_session.ld, chunk->pending, nullptr, nullptr);
    DropCookie(chunk);
    delete chunk;
}

// ---- CLDAPWrapper -----------------------------------------------------------------------

CLDAPWrapper::CLDAPWrapper()
{
    m_nMagic = PDS_MAGIC_LDAP;
}

CLDAPWrapper::~CLDAPWrapper()
{
    CloseSession();
}

bool CLDAPWrapper::Init()
{
    return true;
}

void CLDAPWrapper::End()
{
    CloseSession();
    CPDSWrapper::End();
}

bool CLDAPWrapper::Logon(void* profileData)
{
    CloseSession();
    auto* profile = static_cast<CLDAPProfile*>(profileData);
    g_session.profile = profile;
    g_connected = false;
    std::string uri;
    try {
        if (!profile || !LDAP_MakeURI(*profile, uri)) Fail(MSGID_CANT_INIT_LDAP_SESSION, LDAP_PARAM_ERROR);
        LDAP* ld = nullptr;
        const int rc = ldap_initialize(&ld, uri.c_str());
        if (rc != LDAP_SUCCESS || !ld) Fail(MSGID_CANT_INIT_LDAP_SESSION, rc != LDAP_SUCCESS ? rc : LDAP_NO_MEMORY);
        g_session.ld = ld;
        ApplyOptions(ld, *profile);
        Bind(ld, *profile);
        return true;
    } catch (Failure& failure) {
        if (CertificateRefused(failure, *profile, uri)) failure.argument = LibraryText(g_session.ld, failure.code, true);
        Show(failure);
        return false;
    }
}

CPDSContainer* CLDAPWrapper::GetRoot()
{
    auto* root = new CLDAPContainer;
    PDS_CONTAINER* record = CPDSContainer::CreateEmptyObject();
    record->name = GLB_CharToChar(g_session.profile ? g_session.profile->GetPath() : nullptr);
    root->Create(record);  // keeps its own copy of the name
    CPDSContainer::ReleaseObject(record);
    return root;
}

namespace {

// ---- the steps of one search request ---------------------------------------------------------

// What a request asks for, from the session profile; frees the attribute list it made.
struct SearchRequest {
    const char* base = "";
    const char* filter = nullptr;
    char** attributes = nullptr;  // null: every attribute
    int scope = LDAP_SCOPE_BASE;

    SearchRequest(const CLDAPProfile& profile, const char* given, unsigned long searchScope)
        : base(given ? given : (profile.GetBaseDN() ? profile.GetBaseDN() : "")),
          filter(profile.GetFilter() && *profile.GetFilter() ? profile.GetFilter() : nullptr),
          scope(static_cast<int>(searchScope))
    {
        if (profile.GetAttrib() && *profile.GetAttrib()) attributes = GLB_TokenToStringArray(profile.GetAttrib(), ';');
    }
    ~SearchRequest() { GLB_FreeStringArray(attributes); }
    SearchRequest(const SearchRequest&) = delete;
    SearchRequest& operator=(const SearchRequest&) = delete;
};

// A chunk ready for the next page: no result, no entries; the cookie stays.
LDAP_READCHUNK* ResetChunk(LDAP_READCHUNK* chunk)
{
    if (!chunk) chunk = new LDAP_READCHUNK;
    chunk->result.reset();
    chunk->current = nullptr;
    chunk->count = 0;
    chunk->more = 0;
    return chunk;
}

// The rest of the session is read unpaged, if the user agrees (question MSGID_SERVER_NOT_SUPPORT_SEARCHING); the declined
// question ends the read as the user's stop (a raised 0).
void GoUnpaged(CLDAPProfile& profile, bool& paged)
{
    if (!AskUnpaged()) throw 0;
    profile.m_nVersion = 2;
    paged = false;
}

// One search request, paged while paged is set; result holds what came (also on a failure).
int Search(LDAP* ld, CLDAPProfile& profile, const SearchRequest& request, LDAP_READCHUNK& chunk, bool& paged,
           LDAPMessage*& result)
{
    for (;;) {
        LDAPControl* page = nullptr;
        if (paged && ldap_create_page_control(ld, LDAP_PAGE_SIZE, &chunk.cookie, 1, &page) != LDAP_SUCCESS)
            GoUnpaged(profile, paged);
        LDAPControl* controls[2] = {page, nullptr};
        const int rc = ldap_search_ext_s(ld, request.base, request.scope, request.filter, request.attributes, 0,
                                         page ? controls : nullptr, nullptr, nullptr, 0, &result);
        if (page) ldap_control_free(page);
        // A server that will not page is asked about on the first page only: later the
        // search is under way, and starting it again unpaged would repeat entries.
        if (paged && IsPagingRefused(rc) && chunk.cookie.bv_len == 0 && ldap_count_entries(ld, result) <= 0) {
            FreeMessage(result);
            result = nullptr;
            GoUnpaged(profile, paged);
            continue;
        }
        return rc;
    }
}

// Sends the request of the next page (the chunk's cookie) at once, so that the server prepares it
// while the entries of this one are used; the next read collects it.  Nothing pending when the
// request cannot be sent: the next read then asks as usual.
void AskNextPage(LDAP* ld, const SearchRequest& request, LDAP_READCHUNK& chunk)
{
    LDAPControl* page = nullptr;
    if (ldap_create_page_control(ld, LDAP_PAGE_SIZE, &chunk.cookie, 1, &page) != LDAP_SUCCESS) return;
    LDAPControl* controls[2] = {page, nullptr};
    int id = -1;
    if (ldap_search_ext(ld, request.base, request.scope, request.filter, request.attributes, 0, controls, nullptr,
                        nullptr, 0, &id) == LDAP_SUCCESS)
        chunk.pending = id;
    ldap_control_free(page);
}

// The reply to the page asked for before, within the session's time-out (a reply that does not
// come by then is given up, as a search of its own would be).
int CollectNextPage(LDAP* ld, LDAP_READCHUNK& chunk, LDAPMessage*& result)
{
    const int id = chunk.pending;
    chunk.pending = -1;
    result = nullptr;
    const int type = ldap_result(ld, id, LDAP_MSG_ALL, nullptr, &result);
    if (type == 0) {
        ldap_abandon_ext(ld, id, nullptr, nullptr);
        return LDAP_TIMEOUT;
    }
    if (type < 0 || !result) return SessionResult();
    int code = LDAP_OTHER;
    if (ldap_parse_result(ld, result, &code, nullptr, nullptr, nullptr, nullptr, 0) != LDAP_SUCCESS) return SessionResult();
    return code;
}

// Takes the result into the chunk; true when the server ended the search early but kept what
// it sent (a limit): nothing follows those entries, and the user is warned.
bool KeepResult(LDAP* ld, LDAP_READCHUNK& chunk, LDAPMessage* result, int rc)
{
    const bool partial = rc != LDAP_SUCCESS && IsPartial(rc) && result;
    if (rc != LDAP_SUCCESS && !partial) {
        FreeMessage(result);
        Fail(MSGID_FAILED_FETCH_BASE_DNS, rc);
    }
    chunk.result = std::shared_ptr<LDAPMessage>(result, FreeMessage);
    if (partial) {
        DropCookie(&chunk);
        Show(Failure{MSGID_FAILED_FETCH_BASE_DNS, LibraryText(ld, rc)}, OSAL_KIND_WARNING);
    }
    const int count = ldap_count_entries(ld, result);
    if (count < 0) Fail(MSGID_FAILED_GET_NUMBER_ENTRIES, SessionResult());
    chunk.count = static_cast<u64>(count);
    return partial;
}

// The controls a reply returned; freed with the holder.
struct ReturnedControls {
    LDAPControl** controls = nullptr;
    ~ReturnedControls() { ldap_controls_free(controls); }
};

// The cookie of the next page from the reply's paged-results control; none: no next page.
void ReadPageCookie(LDAP* ld, LDAPMessage* result, LDAP_READCHUNK& chunk)
{
    ReturnedControls returned;
    int code = LDAP_SUCCESS;
    int rc = ldap_parse_result(ld, result, &code, nullptr, nullptr, nullptr, &returned.controls, 0);
    if (rc != LDAP_SUCCESS) Fail(MSGID_COULD_NOT_FETCH_EXPECTED, rc);
    DropCookie(&chunk);
    if (LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned.controls, nullptr)) {
        ber_int_t estimate = 0;
        rc = ldap_parse_pageresponse_control(ld, response, &estimate, &chunk.cookie);
        if (rc != LDAP_SUCCESS) Fail(MSGID_COULD_NOT_FETCH_EXPECTED, rc);
        chunk.more = chunk.cookie.bv_val && chunk.cookie.bv_len > 0;
    }
}

}  // namespace

LDAP_READCHUNK* CLDAPWrapper::ReadNextChunk(const char* base, LDAP_READCHUNK* chunk, unsigned long scope)
{
    chunk = ResetChunk(chunk);
    LDAP* ld = g_session.ld;
    CLDAPProfile* profile = g_session.profile;
    try {
        if (g_interrupted) throw 0;
        if (!ld || !profile) Fail(MSGID_FAILED_FETCH_BASE_DNS, LDAP_PARAM_ERROR);
        const SearchRequest request(*profile, base, scope);
        bool paged = profile->m_nVersion == 3;
        LDAPMessage* result = nullptr;
        const int rc = chunk->pending >= 0 ? CollectNextPage(ld, *chunk, result)
                                           : Search(ld, *profile, request, *chunk, paged, result);
        const bool partial = KeepResult(ld, *chunk, result, rc);
        if (paged && !partial) {
            ReadPageCookie(ld, result, *chunk);
            if (chunk->more) AskNextPage(ld, request, *chunk);
        }
        return chunk;
    } catch (const Failure& failure) {
        LDAP_FreeChunk(chunk);
        Show(failure);
        return nullptr;
    } catch (int) {  // the user stopped the read
        LDAP_FreeChunk(chunk);
        return nullptr;
    }
}

const char* CLDAPWrapper::GetSearchScopeReadable(int index)
{
    static const u32 ids[] = {MSGID_ONLY_BASE_ENTRY, MSGID_ONE_LEVEL_BELOW_BASE, MSGID_THROUGH_ALL_LEVELS};
    return index >= 0 && index < 3 ? STRRES_GetStringResource(ids[index], STRRES_Global) : nullptr;
}

int CLDAPWrapper::GetSearchScopeInt(int index)
{
    return index == 1 || index == 2 ? index : 0;
}

int CLDAPWrapper::GetSearchScopeIndex(int value)
{
    return value >= 0 && value < 3 ? value : -1;
}

const char* CLDAPWrapper::GetDereferencingReadable(int index)
{
    static const u32 ids[] = {MSGID_NEVER_DEREFERENCE_ALIASES, MSGID_DEREFERENCES_ALIASES_ONLY_AFTER, MSGID_DEREFERENCES_ALIASES_ONLY_DURING, MSGID_ALWAYS_DEREFERENCE_ALIASES};
    return index >= 0 && index < 4 ? STRRES_GetStringResource(ids[index], STRRES_Global) : nullptr;
}

int CLDAPWrapper::GetDereferencingInt(int index)
{
    return index >= 1 && index <= 3 ? index : 0;
}

int CLDAPWrapper::GetDereferencingIndex(int value)
{
    return value >= 0 && value < 4 ? value : -1;
}

// ---- CLDAPContainer ---------------------------------------------------------------------

CLDAPContainer::CLDAPContainer() : m_pDN(nullptr) {}

CLDAPContainer::~CLDAPContainer()
{
    delete[] m_pDN;
}

CPDSContainer* CLDAPContainer::CreateInstance()
{
    return new CLDAPContainer;
}

bool CLDAPContainer::Create(PDS_CONTAINER* record)
{
    delete[] m_pDN;
    m_pDN = GLB_CharToChar(record ? record->name : nullptr);
    return true;
}

bool CLDAPContainer::Populate()
{
    ClearEntries();
    LDAP_READCHUNK* chunk = CLDAPWrapper::ReadNextChunk(m_pDN, nullptr, LDAP_SCOPE_ONELEVEL);
    try {
        while (chunk && chunk->count > 0) {
            LDAP* ld = g_session.ld;
            LDAPMessage* entry = ldap_first_entry(ld, chunk->result.get());
            for (u64 taken = 0;;) {
                if (!entry) Fail(MSGID_FAILED_FETCH_NEXT_ENTRY, SessionResult());
                char* dn = ldap_get_dn(ld, entry);
                if (!dn) Fail(MSGID_FAILED_FETCH_NEXT_ENTRY, SessionResult());
                PDS_CONTAINER* record = CreateEmptyObject();
                record->name = GLB_CharToChar(dn);
                ldap_memfree(dn);
                LDAP_ContainerKind(record->name, &record->kind, &record->leaf);
                AddEntry(record);
                if (++taken == chunk->count) break;
                entry = ldap_next_entry(ld, entry);
            }
            if (!chunk->more) break;
            chunk = CLDAPWrapper::ReadNextChunk(m_pDN, chunk, LDAP_SCOPE_ONELEVEL);
        }
    } catch (const Failure& failure) {
        LDAP_FreeChunk(chunk);
        Show(failure);
        return false;
    }
    LDAP_FreeChunk(chunk);
    return true;
}

// ---- CLDAPObjectList --------------------------------------------------------------------

CLDAPObjectList::CLDAPObjectList()
    : m_pChunk(nullptr), m_pCurrent(nullptr), m_pDN(nullptr), m_pCursor(nullptr), m_pEntry(nullptr), m_bEnded(false)
{
}

CLDAPObjectList::~CLDAPObjectList()
{
    DropCursor();
    LDAP_FreeChunk(m_pChunk);
    delete[] m_pDN;
}

bool CLDAPObjectList::Create(PDS_CONTAINER* container)
{
    delete[] m_pDN;
    m_pDN = GLB_CharToChar(container ? container->name : nullptr);
    return true;
}

PDS_OBJECT* CLDAPObjectList::GetFirstEntry(bool)
{
    return NextEntry(true);
}

PDS_OBJECT* CLDAPObjectList::GetNextEntry(bool)
{
    if (m_nDelivered == m_nTotal) return nullptr;
    return NextEntry(false);
}

PDS_OBJECT* CLDAPObjectList::NextEntry(bool first)
{
    if (first) {
        LDAP_FreeChunk(m_pChunk);
        m_pChunk = nullptr;
        m_nPosition = 0;
        m_nDelivered = 0;
        m_bEnded = false;
    }
    if (m_bEnded || !g_session.ld || !g_session.profile) return nullptr;
    const unsigned long scope = g_session.profile->m_nSearchScope;
    try {
        LDAPMessage* entry = nullptr;
        if (!m_pChunk || (m_nPosition >= m_pChunk->count && m_pChunk->more)) {
            m_pChunk = CLDAPWrapper::ReadNextChunk(m_pDN, m_pChunk, scope);
            m_nPosition = 0;
            if (!m_pChunk || m_pChunk->count == 0) {
                m_bEnded = true;
                return nullptr;
            }
            entry = ldap_first_entry(g_session.ld, m_pChunk->result.get());
        } else if (m_nPosition < m_pChunk->count) {
            entry = ldap_next_entry(g_session.ld, m_pChunk->current);
        } else {
            m_bEnded = true;
            return nullptr;
        }
        if (!entry) Fail(MSGID_FAILED_FETCH_NEXT_ENTRY, SessionResult());
        m_pChunk->current = entry;
        ++m_nPosition;
        ++m_nDelivered;
        char* dn = ldap_get_dn(g_session.ld, entry);
        PDS_OBJECT* object = CreateObject(dn ? dn : "", 0, new EntryRef{m_pChunk->result, entry}, ReleaseEntryRef);
        if (dn) ldap_memfree(dn);
        return object;
    } catch (const Failure& failure) {
        m_bEnded = true;
        Show(failure);
        return nullptr;
    }
}

void CLDAPObjectList::DropCursor()
{
    if (m_pCursor) ber_free(m_pCursor, 0);
    m_pCursor = nullptr;
    m_pEntry = nullptr;
    m_oEntryPage.reset();
}

PDSA_PROPERTY* CLDAPObjectList::GetFirstProperty(PDS_OBJECT* entry)
{
    DropCursor();
    m_pCurrent = entry;
    if (!entry || !entry->handle || !g_session.ld) return nullptr;
    auto* ref = static_cast<EntryRef*>(entry->handle);
    m_oEntryPage = ref->page;
    m_pEntry = ref->entry;
    // The cursor stands behind the entry's name, at its first attribute.
    berval dn{0, nullptr};
    if (ldap_get_dn_ber(g_session.ld, m_pEntry, &m_pCursor, &dn) != LDAP_SUCCESS) return nullptr;
    return NextProperty();
}

PDSA_PROPERTY* CLDAPObjectList::GetNextProperty()
{
    if (!m_pEntry || !m_pCursor || !g_session.ld) return nullptr;
    return NextProperty();
}

// The attribute at the cursor, read in place in one pass over the entry: its name and values
// point into the entry's message, only the list of values is allocated.
PDSA_PROPERTY* CLDAPObjectList::NextProperty()
{
    berval attribute{0, nullptr};
    berval* values = nullptr;
    if (ldap_get_attribute_ber(g_session.ld, m_pEntry, m_pCursor, &attribute, &values) != LDAP_SUCCESS ||
        !attribute.bv_val) {
        if (values) ldap_memfree(values);
        return nullptr;
    }
    size_t count = 0;
    while (values && values[count].bv_val) ++count;
    std::vector<LDAP_VALUE> raw(count);
    for (size_t i = 0; i < count; ++i)
        raw[i] = LDAP_VALUE{reinterpret_cast<const unsigned char*>(values[i].bv_val), values[i].bv_len};
    const std::string name(attribute.bv_val, attribute.bv_len);
    u32 label = 0;
    auto* property = new PDSA_PROPERTY{GLB_CharToChar(name.c_str()), nullptr,
                                       LDAP_FormatValues(raw.data(), raw.size(), &label), LDAP_PropertyId(name.c_str())};
    property->label = GLB_CharToChar(LDAP_LabelText(label));
    if (values) ldap_memfree(values);
    return property;
}
