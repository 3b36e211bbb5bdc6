// Message tables, the language table and the message-box functions.
//
// Every text shown outside the forms is a message of a table, addressed by id.  The two
// tables (English, German) hold the same ids in ascending order and end with a row whose
// text is null.  Message boxes go through OSAL_Report / OSAL_Query, which hand the box to
// the installed presenter (the Qt one in the application, a recorder in the tests).
#pragma once
#include "qbtypes.h"

struct STRRES_RESOURCE {
    u32 id;
    const char* text;  // UTF-8, static; null in the end row
};

struct STRRES_LANGUAGE {
    u32 id;
    const char* name;  // English name; null in the end row
    const char* code;  // ISO 639-1
};

extern const STRRES_RESOURCE STRRES_oEnglish[];
extern const STRRES_RESOURCE STRRES_oGerman[];
extern const STRRES_LANGUAGE STRRES_oLanguage[];
extern const STRRES_RESOURCE* STRRES_Global;
extern const char* STRRES_Language;
extern int STRRES_nLanguage;
extern const char* const STRLNG_DEFAULT_STRING;

enum : int { STRRES_LANG_ENGLISH = 29, STRRES_LANG_GERMAN = 39 };

const char* STRRES_GetStringResource(u32 id, const STRRES_RESOURCE* table);
// new[] copy; the argument replaces the first "%s" (it is never a format itself).
char* STRRES_GetStringResourceWithOption(u32 id, const STRRES_RESOURCE* table, const char* argument);
// printf with the caller's arguments into a new char[1000]; only for texts of the tables
// whose placeholders the caller knows (never outside input as the format).
char* STRRES_GetStringResourceVAList(u32 id, const STRRES_RESOURCE* table, ...);
u32 STRRES_GetIDFromString(const STRRES_RESOURCE* table, const char* text);
int STRRES_GetLanguage(const char* code);
const char* STRRES_GetReadableLanguage(int language);
const char* STRRES_GetReadableLanguageLong(int language);
void STRRES_SetLocale(int language);

// The flag word of a message box: low four bits the kind, the rest Qt standard buttons.
typedef u32 OSAL_MSGFLAGS;
enum : u32 {
    OSAL_KIND_INFORMATION = 1,  // any other value than the three below is information too
    OSAL_KIND_WARNING = 2,
    OSAL_KIND_CRITICAL = 3,
    OSAL_KIND_QUESTION = 4,
    OSAL_BTN_OK = 0x400,
    OSAL_BTN_YES = 0x4000,
    OSAL_BTN_NO = 0x10000,
    OSAL_BTN_CANCEL = 0x400000,
};

// Shows a box (through the presenter) and returns the button pressed; 0 without a box when
// the id is not in the table.  Callable from any thread.
// detail (may be null) is shown below the message as it stands: the system's reason for a
// failure, for one.
u32 OSAL_Query(const STRRES_RESOURCE* table, u32 id, const char* argument, OSAL_MSGFLAGS flags,
               const char* detail = nullptr);
u32 OSAL_Report(const STRRES_RESOURCE* table, u32 id, const char* argument, OSAL_MSGFLAGS flags,
                const char* detail = nullptr);
void OSAL_ErrorReport(const STRRES_RESOURCE* table, u32 id, const char* argument, u32, int);

// The presenter shows one box: title and text are UTF-8 and already formatted; kind is
// flags & 0xF, buttons the rest.  It returns the button pressed.  id and argument are
// handed on for recorders.  Without a presenter a box answers with its escape button.
struct OSAL_BOX {
    u32 id;
    const char* argument;  // may be null
    u32 flags;
    const char* title;
    const char* text;
    const char* detail = nullptr;  // shown below the text when not null or empty
};
typedef u32 (*OSAL_PRESENTER)(const OSAL_BOX& box);
void OSAL_SetPresenter(OSAL_PRESENTER presenter);
OSAL_PRESENTER OSAL_GetPresenter();
// The button Escape gives for a flag word: No for Yes/No, Cancel for Ok/Cancel, else Ok.
u32 OSAL_EscapeButton(OSAL_MSGFLAGS flags);
