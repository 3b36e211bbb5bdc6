// Lookups in the message tables and the language table, and the message-box functions.
#include "strres.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// This pointer, STRRES_Language and STRRES_nLanguage describe one choice and have to agree:
// STRRES_SetLocale writes them together. They start as English, so lookups work before any call of
// it.
const STRRES_RESOURCE* STRRES_Global = STRRES_oEnglish;
const char* STRRES_Language = "en";
int STRRES_nLanguage = STRRES_LANG_ENGLISH;
const char* const STRLNG_DEFAULT_STRING = "--default--";

// The lookups below scan from the top and stop at the null name, so the end row must stay last.
// The ids of English (29) and German (39) must match the STRRES_LANG_ constants in strres.h, since
// STRRES_SetLocale compares against those.
const STRRES_LANGUAGE STRRES_oLanguage[] = {
    {0, "(Afan) Oromo", "om"}, {1, "Abkhazian", "ab"}, {2, "Afar", "aa"}, {3, "Afrikaans", "af"},
    {4, "Albanian", "sq"}, {5, "Amharic", "am"}, {6, "Arabic", "ar"}, {7, "Armenian", "hy"},
    {8, "Assamese", "as"}, {9, "Aymara", "ay"}, {10, "Azerbaijani", "az"}, {11, "Bashkir", "ba"},
    {12, "Basque", "eu"}, {13, "Bengali", "bn"}, {14, "Bhutani", "dz"}, {15, "Bihari", "bh"},
    {16, "Bislama", "bi"}, {17, "Breton", "br"}, {18, "Bulgarian", "bg"}, {19, "Burmese", "my"},
    {20, "Byelorussian", "be"}, {21, "Cambodian", "km"}, {22, "Catalan", "ca"}, {23, "Chinese", "zh"},
    {24, "Corsican", "co"}, {25, "Croatian", "hr"}, {26, "Czech", "cs"}, {27, "Danish", "da"},
    {28, "Dutch", "nl"}, {29, "English", "en"}, {30, "Esperanto", "eo"}, {31, "Estonian", "et"},
    {32, "Faeroese", "fo"}, {33, "Fiji", "fj"}, {34, "Finnish", "fi"}, {35, "French", "fr"},
    {36, "Frisian", "fy"}, {37, "Galician", "gl"}, {38, "Georgian", "ka"}, {39, "German", "de"},
    {40, "Greek", "el"}, {41, "Greenlandic", "kl"}, {42, "Guarani", "gn"}, {43, "Gujarati", "gu"},
    {44, "Hausa", "ha"}, {45, "Hebrew", "he"}, {46, "Hindi", "hi"}, {47, "Hungarian", "hu"},
    {48, "Icelandic", "is"}, {49, "Indonesian", "id"}, {50, "Interlingua", "ia"}, {51, "Interlingue", "ie"},
    {52, "Inupiak", "ik"}, {53, "Inuktitut (Eskimo)", "iu"}, {54, "Irish", "ga"}, {55, "Italian", "it"},
    {56, "Japanese", "ja"}, {57, "Javanese", "jw"}, {58, "Kannada", "kn"}, {59, "Kashmiri", "ks"},
    {60, "Kazakh", "kk"}, {61, "Kinyarwanda", "rw"}, {62, "Kirghiz", "ky"}, {63, "Kirundi", "rn"},
    {64, "Korean", "ko"}, {65, "Kurdish", "ku"}, {66, "Laothian", "lo"}, {67, "Latin", "la"},
    {68, "Latvian, Lettish", "lv"}, {69, "Lingala", "ln"}, {70, "Lithuanian", "lt"}, {71, "Macedonian", "mk"},
    {72, "Malagasy", "mg"}, {73, "Malay", "ms"}, {74, "Malayalam", "ml"}, {75, "Maltese", "mt"},
    {76, "Maori", "mi"}, {77, "Marathi", "mr"}, {78, "Moldavian", "mo"}, {79, "Mongolian", "mn"},
    {80, "Nauru", "na"}, {81, "Nepali", "ne"}, {82, "Norwegian", "no"}, {83, "Occitan", "oc"},
    {84, "Oriya", "or"}, {85, "Pashto, Pushto", "ps"}, {86, "Persian", "fa"}, {87, "Polish", "pl"},
    {88, "Portuguese", "pt"}, {89, "Punjabi", "pa"}, {90, "Quechua", "qu"}, {91, "Rhaeto-Romance", "rm"},
    {92, "Romanian", "ro"}, {93, "Russian", "ru"}, {94, "Samoan", "sm"}, {95, "Sangro", "sg"},
    {96, "Sanskrit", "sa"}, {97, "Scots Gaelic", "gd"}, {98, "Serbian", "sr"}, {99, "Serbo-Croatian", "sh"},
    {100, "Sesotho", "st"}, {101, "Setswana", "tn"}, {102, "Shona", "sn"}, {103, "Sindhi", "sd"},
    {104, "Singhalese", "si"}, {105, "Siswati", "ss"}, {106, "Slovak", "sk"}, {107, "Slovenian", "sl"},
    {108, "Somali", "so"}, {109, "Spanish", "es"}, {110, "Sudanese", "su"}, {111, "Swahili", "sw"},
    {112, "Swedish", "sv"}, {113, "Tagalog", "tl"}, {114, "Tajik", "tg"}, {115, "Tamil", "ta"},
    {116, "Tatar", "tt"}, {117, "Tegulu", "te"}, {118, "Thai", "th"}, {119, "Tibetan", "bo"},
    {120, "Tigrinya", "ti"}, {121, "Tonga", "to"}, {122, "Tsonga", "ts"}, {123, "Turkish", "tr"},
    {124, "Turkmen", "tk"}, {125, "Twi", "tw"}, {126, "Uigur", "ug"}, {127, "Ukrainian", "uk"},
    {128, "Urdu", "ur"}, {129, "Uzbek", "uz"}, {130, "Vietnamese", "vi"}, {131, "Volapuk", "vo"},
    {132, "Welch", "cy"}, {133, "Wolof", "wo"}, {134, "Xhosa", "xh"}, {135, "Yiddish", "yi"},
    {136, "Yoruba", "yo"}, {137, "Zhuang", "za"}, {138, "Zulu", "zu"},
    {0xFFFFFFFFu, nullptr, nullptr},
};

// Scans the table row by row; the null text ends it, whatever id that row carries. If an id
// occurred twice, the first row would win. The result points into the table, so the caller must
// not free it. A null table and an unknown id both give null.
const char* STRRES_GetStringResource(u32 id, const STRRES_RESOURCE* table)
{
    if (!table)
        return nullptr;
    for (const STRRES_RESOURCE* row = table; row->text; ++row)
        if (row->id == id)
            return row->text;
    return nullptr;
}

namespace {

// The text with its first "%s" replaced by the argument; the argument is never a format.
std::string fillArgument(const char* text, const char* argument)
{
    // Plain text replacement, not printf: with the argument "a%sb", "Open %s, not %s" becomes
    // "Open a%sb, not %s". A null argument leaves the placeholder standing, and a "%%" stays
    // doubled.
    std::string out(text);
    if (!argument)
        return out;
    size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, argument);
    return out;
}

// Atomic because boxes may be asked from any thread while another one installs the presenter. Null
// means that none is installed.
std::atomic<OSAL_PRESENTER> g_presenter{nullptr};

}  // namespace

// The caller owns the result and releases it with delete[]. Null means that the table has no such
// id, so there is nothing to release.
char* STRRES_GetStringResourceWithOption(u32 id, const STRRES_RESOURCE* table, const char* argument)
{
    const char* text = STRRES_GetStringResource(id, table);
    if (!text)
        return nullptr;
    std::string filled = fillArgument(text, argument);
    char* out = new char[filled.size() + 1];
    // The extra byte carries the terminating zero over as well.
    memcpy(out, filled.c_str(), filled.size() + 1);
    return out;
}

// The caller releases the result with delete[]. The arguments must match the placeholders of the
// text in number and type, in both languages, because the compiler cannot check a format that
// comes from a table.
char* STRRES_GetStringResourceVAList(u32 id, const STRRES_RESOURCE* table, ...)
{
    const char* text = STRRES_GetStringResource(id, table);
    if (!text)
        return nullptr;
    char* out = new char[1000];
    va_list args;
    va_start(args, table);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // With a limit of 999 at most 998 bytes and the terminating zero are written; a longer text is
    // cut off there without notice.
    vsnprintf(out, 999, text, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    va_end(args);
    return out;
}

// The reverse lookup: the text must match byte for byte, so a text with its placeholder already
// filled is not found. Of several rows with the same text the first gives the id. 0xFFFFFFFF
// stands for not found and for null input.
u32 STRRES_GetIDFromString(const STRRES_RESOURCE* table, const char* text)
{
    if (!table || !text)
        return 0xFFFFFFFFu;
    for (const STRRES_RESOURCE* row = table; row->text; ++row)
        if (strcmp(row->text, text) == 0)
            return row->id;
    return 0xFFFFFFFFu;
}

// The comparison is case-sensitive: "de" gives 39, "DE" gives -1.
int STRRES_GetLanguage(const char* code)
{
    if (!code)
        return -1;
    for (const STRRES_LANGUAGE* row = STRRES_oLanguage; row->name; ++row)
        if (strcmp(row->code, code) == 0)
            return int(row->id);
    return -1;
}

// The end row's id would equal -1 as an int, but the loop stops at its null name before comparing,
// so -1 finds no row and gives null.
static const STRRES_LANGUAGE* languageRow(int language)
{
    for (const STRRES_LANGUAGE* row = STRRES_oLanguage; row->name; ++row)
        if (int(row->id) == language)
            return row;
    return nullptr;
}

// Gives the short code, such as "de" for 39, and null for an unknown number. Unlike the long form
// below it has no special answer for -1.
const char* STRRES_GetReadableLanguage(int language)
{
    const STRRES_LANGUAGE* row = languageRow(language);
    return row ? row->code : nullptr;
}

const char* STRRES_GetReadableLanguageLong(int language)
{
    // -1 is no row of the table but the choice of the default language, so it is answered before
    // the search.
    if (language == -1)
        return STRLNG_DEFAULT_STRING;
    const STRRES_LANGUAGE* row = languageRow(language);
    return row ? row->name : nullptr;
}

// Only English and German have message tables. Any other number, 35 (French) for example, leaves
// the current language as it was.
void STRRES_SetLocale(int language)
{
    if (language == STRRES_LANG_ENGLISH) {
        STRRES_Global = STRRES_oEnglish;
        STRRES_Language = "en";
        STRRES_nLanguage = STRRES_LANG_ENGLISH;
    } else if (language == STRRES_LANG_GERMAN) {
        STRRES_Global = STRRES_oGerman;
        STRRES_Language = "de";
        STRRES_nLanguage = STRRES_LANG_GERMAN;
    }
}

void OSAL_SetPresenter(OSAL_PRESENTER presenter) { g_presenter.store(presenter); }

OSAL_PRESENTER OSAL_GetPresenter() { return g_presenter.load(); }

u32 OSAL_EscapeButton(OSAL_MSGFLAGS flags)
{
    // Masks off the kind: a question with Yes and No is 0x14004, which leaves 0x14000 and answers
    // 0x10000, No. A word without No or Cancel answers Ok, even if it names no button at all.
    u32 buttons = flags & ~0xFu;
    if (buttons & OSAL_BTN_NO)
        return OSAL_BTN_NO;
    if (buttons & OSAL_BTN_CANCEL)
        return OSAL_BTN_CANCEL;
    return OSAL_BTN_OK;
}

// The strings in the box are borrowed: the filled text lives only until this function returns, so
// a presenter that needs it longer must copy it.
u32 OSAL_Query(const STRRES_RESOURCE* table, u32 id, const char* argument, OSAL_MSGFLAGS flags, const char* detail)
{
    const char* text = STRRES_GetStringResource(id, table);
    if (!text)
        return 0;
    std::string filled = fillArgument(text, argument);
    // The first row of a table serves as the title of its boxes, so that row cannot be moved
    // without changing them. A null table never gets here, because the lookup above has already
    // failed.
    const char* title = table[0].text ? table[0].text : "";
    OSAL_BOX box{id, argument, flags, title, filled.c_str(), detail};
    // Loaded once into a local, so that the pointer tested is also the one called, even if another
    // thread changes the presenter in between.
    OSAL_PRESENTER presenter = g_presenter.load();
    if (!presenter)
        return OSAL_EscapeButton(flags);
    return presenter(box);
}

u32 OSAL_Report(const STRRES_RESOURCE* table, u32 id, const char* argument, OSAL_MSGFLAGS flags, const char* detail)
{
    return OSAL_Query(table, id, argument, flags, detail);
}

// Writes to stderr and opens no box, so it needs no presenter and waits for no answer. The last
// two parameters are ignored, and an unknown id prints nothing.
void OSAL_ErrorReport(const STRRES_RESOURCE* table, u32 id, const char* argument, u32, int)
{
    const char* text = STRRES_GetStringResource(id, table);
    if (!text)
        return;
    fprintf(stderr, "Info: %s\n", fillArgument(text, argument).c_str());
}
