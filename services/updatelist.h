// The update list: an XML document on the maker's web server that names, per product, the
// version offered, where its package lies and what is new in it.  UpdateListXML is the SAX
// content handler that reads a list into records; UPDT_Decide picks this program's entry and
// says whether it offers something newer.
//
// Element names are matched exactly against the local name of each start tag; any other
// element rejects the whole list.  The text of an element is gathered over all the pieces the
// reader reports (comments and CDATA sections split it) and taken, trimmed, at its end tag.
//
// The text a list gives is bounded: an element's text may hold UPDT_MAX_ELEMENT_TEXT
// characters and the whole list UPDT_MAX_LIST_TEXT (entities expanded, the text between
// elements counted too).  A list that gives more is refused as unreadable the moment it goes
// beyond, before any more of it is expanded or kept.
#pragma once
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "glb_containers.h"
#include "qbtypes.h"

// The SAX classes of QtXml are marked deprecated in Qt 5.15; they are what reads the list.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>

class QIODevice;

const int UPDT_MAX_ELEMENT_TEXT = 64 * 1024;
const qint64 UPDT_MAX_LIST_TEXT = qint64(1) << 20;

struct UPDT_TAG {
    int id;
    const char* name;  // null in the end row
};
enum : u32 {
    UPDT_PRODUCTINFO = 1,
    UPDT_FILEDATE,
    UPDT_FILETIME,
    UPDT_XMLURL,
    UPDT_PRODUCT,
    UPDT_PRODUCTID,
    UPDT_VERSION,
    UPDT_NAME,
    UPDT_URL,
    UPDT_DATE,
    UPDT_SIZE,
    UPDT_FEATURE,
};
extern const UPDT_TAG UPDT_Tags[];

// What is new in a product, in one language (-1: every language).
struct UPDT_XMLFEATURE {
    int language = -1;
    char* text = nullptr;  // UTF-8, new[]
};

// One product of the list.  Texts are new[] copies (productid and name in Latin-1, the others
// in UTF-8), null when the list gives none.
struct UPDT_XMLPRODUCT {
    u32 version[4] = {0, 0, 0, 0};
    char* name = nullptr;
    char* productid = nullptr;
    char* url = nullptr;
    char* date = nullptr;
    char* size = nullptr;
    GLB_CDynArray features{10, 1};  // UPDT_XMLFEATURE*, in document order
};

class UpdateListXML : public QXmlDefaultHandler {
public:
    UpdateListXML();
    ~UpdateListXML() override;
    UpdateListXML(const UpdateListXML&) = delete;
    UpdateListXML& operator=(const UpdateListXML&) = delete;

    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& attributes) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;
    // The reader tells of each entity it declares and expands: an expansion counts as the
    // text it brings before the reader has gathered that text.
    bool internalEntityDecl(const QString& name, const QString& value) override;
    bool startEntity(const QString& name) override;

    static UPDT_XMLPRODUCT* NewProduct();
    static void ReleaseProduct(UPDT_XMLPRODUCT* product);
    static UPDT_XMLFEATURE* NewFeature(int language, const char* text);
    static void ReleaseFeature(UPDT_XMLFEATURE* feature);

    int ProductCount() const { return m_oProducts.GetCount(); }
    const UPDT_XMLPRODUCT* Product(int index) const
    {
        return static_cast<const UPDT_XMLPRODUCT*>(m_oProducts.ElementAt(index));
    }

    u32 m_nState = 0;       // id of the element open at the moment, 0 before the document element
    int m_nLanguage = -1;   // language of the feature being read
    char* m_pFileDate = nullptr;
    char* m_pFileTime = nullptr;
    char* m_pXMLURL = nullptr;  // the address of the list to use from now on
    GLB_CDynArray m_oProducts{10, 1};
    UPDT_XMLPRODUCT* m_pProduct = nullptr;  // the product opened last

    // Characters the reader has handed over so far, and whether the list gave more text than
    // it may (the parse then failed).
    qint64 TextSeen() const { return m_nSeen; }
    bool TooMuchText() const { return m_bTooMuch; }

private:
    void TakeText();
    QString m_oText;  // the text of the open element so far
    bool Count(qint64 characters);
    qint64 m_nSeen = 0;      // characters handed over, expansions counted ahead
    bool m_bTooMuch = false;
    QHash<QString, int> m_oEntities;  // declared internal entities: the length of each value
};

// Reads a list from a device with a QXmlSimpleReader; false when it is not a readable list.
bool UPDT_Parse(UpdateListXML& handler, QIODevice& device);
QT_WARNING_POP

// Reads a version text "a.b.c.d" (groups the text does not reach stay 0, so "3.1.2" gives
// 3.1.2.0).  A group with a sign or more than five digits makes the whole text no version:
// false, and version stays 0.0.0.0.
bool UPDT_ReadVersion(const char* text, u32 version[4]);
// "%05d.%05d.%05d.%05d": how versions are shown and how the key of an offered version is named.
QString UPDT_VersionText(const u32 version[4]);
// "%04d.%02d.%02d.%d" of a product identifier; with languageInId the third number is language.
QString UPDT_ProductIdText(const u16 id[4], bool languageInId, int language);

// Outcome of a check: the offer, or why there is none.
enum : int {
    UPDT_OFFER = 0,
    UPDT_UNREADABLE = 4,   // the list could not be read
    UPDT_NOPRODUCT = 5,    // no entry of this product, or none with a text in the language
    UPDT_NOTNEWER = 6,     // the entry offers nothing newer
    UPDT_SUPPRESSED = 7,   // an automatic check of a version the user asked not to be offered again
};
struct UPDT_DECISION {
    int result = UPDT_NOPRODUCT;
    const UPDT_XMLPRODUCT* product = nullptr;
    const UPDT_XMLFEATURE* feature = nullptr;
};
// The first product whose productid equals ownId; newer when its first three numbers exceed
// ownVersion's; the last feature in language or for every language.  An automatic check asks
// suppressed(version text) last.
UPDT_DECISION UPDT_Decide(const UpdateListXML& list, const QString& ownId, const u16 ownVersion[4], int language,
                          bool explicitCheck, const std::function<bool(const QString&)>& suppressed);
