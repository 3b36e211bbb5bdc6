/*
 * Reads an XML update list through SAX callbacks and decides whether it offers a newer version of
 * a given product. UPDT_Parse drives the handler: the start of an element sets the state, text
 * gathers while a leaf is open, and its end stores the text in the list or in the product begun
 * last. The strings, products and features belong to the UpdateListXML object. UPDT_Decide runs on
 * the filled list, and its decision points into that list, which must therefore outlive it.
 */
#include "updatelist.h"

#include <QIODevice>

#include <cstring>

#include "strres.h"

// Qt marks its SAX classes as deprecated; the warning stays off only up to the matching pop, after
// the last code that uses them.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

const UPDT_TAG UPDT_Tags[] = {
    {UPDT_PRODUCTINFO, "productinfo"},
    {UPDT_FILEDATE, "filedate"},
    {UPDT_FILETIME, "filetime"},
    {UPDT_XMLURL, "xmlurl"},
    {UPDT_PRODUCT, "product"},
    {UPDT_PRODUCTID, "productid"},
    {UPDT_VERSION, "version"},
    {UPDT_NAME, "name"},
    {UPDT_URL, "url"},
    {UPDT_DATE, "date"},
    {UPDT_SIZE, "size"},
    {UPDT_FEATURE, "feature"},
    {0, nullptr},
};

namespace {

// The caller owns the copy and must free it with delete[], as Store and the release methods do.
char* Copy(const QByteArray& bytes)
{
    char* copy = new char[size_t(bytes.size()) + 1];
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    copy[bytes.size()] = 0;
    return copy;
}

// Replaces a field's text by a new copy.
void Store(char*& field, const QByteArray& bytes)
{
    // Deleting null does nothing, so the first store into a null field works too; when an element
    // is repeated, its last text that isn't empty stays.
    delete[] field;
    field = Copy(bytes);
}

}  // namespace

UpdateListXML::UpdateListXML() = default;

UpdateListXML::~UpdateListXML()
{
    delete[] m_pFileDate;
    delete[] m_pFileTime;
    delete[] m_pXMLURL;
    for (int i = 0; i < m_oProducts.GetCount(); ++i)
        ReleaseProduct(static_cast<UPDT_XMLPRODUCT*>(m_oProducts.ElementAt(i)));
}

UPDT_XMLPRODUCT* UpdateListXML::NewProduct() { return new UPDT_XMLPRODUCT; }

// Frees the product with all its strings and features; null is accepted.
void UpdateListXML::ReleaseProduct(UPDT_XMLPRODUCT* product)
{
    if (!product)
        return;
    delete[] product->name;
    delete[] product->productid;
    delete[] product->url;
    delete[] product->date;
    delete[] product->size;
    for (int i = 0; i < product->features.GetCount(); ++i)
        ReleaseFeature(static_cast<UPDT_XMLFEATURE*>(product->features.ElementAt(i)));
    delete product;
}

UPDT_XMLFEATURE* UpdateListXML::NewFeature(int language, const char* text)
{
    UPDT_XMLFEATURE* feature = new UPDT_XMLFEATURE;
    feature->language = language;
    feature->text = Copy(QByteArray(text ? text : ""));
    return feature;
}

void UpdateListXML::ReleaseFeature(UPDT_XMLFEATURE* feature)
{
    if (!feature)
        return;
    delete[] feature->text;
    delete feature;
}

bool UpdateListXML::startElement(const QString&, const QString& localName, const QString&,
                                 const QXmlAttributes& attributes)
{
    u32 id = 0;
    for (const UPDT_TAG* tag = UPDT_Tags; tag->name; ++tag)
        if (localName == QLatin1String(tag->name)) {
            id = u32(tag->id);
            break;
        }
    // An element missing from the table stops the parse, since returning false tells the reader to
    // give up.
    if (id == 0)
        return false;
    m_nState = id;
    m_oText.clear();
    if (id == UPDT_PRODUCT) {
        m_pProduct = NewProduct();
        // The list owns the product from its start tag on, so the destructor frees it even if the
        // parse fails halfway; m_pProduct only borrows it.
        m_oProducts.Add(m_pProduct);
    } else if (id == UPDT_FEATURE) {
        const int index = attributes.index(QStringLiteral("language"));
        if (index >= 0)
            m_nLanguage = STRRES_GetLanguage(attributes.value(index).toLatin1().constData());
    }
    return true;
}

bool UpdateListXML::endElement(const QString&, const QString&, const QString&)
{
    // The state alone tells which element ends, as no stack is kept: each leaf returns to its
    // fixed parent. After a version the state goes to product, then to productinfo, then to 0,
    // where a further end tag is refused.
    switch (m_nState) {
    case 0:
        return false;
    case UPDT_PRODUCTINFO:
        m_nState = 0;
        break;
    case UPDT_FILEDATE:
    case UPDT_FILETIME:
    case UPDT_XMLURL:
        TakeText();
        m_nState = UPDT_PRODUCTINFO;
        break;
    case UPDT_PRODUCT:
        m_nState = UPDT_PRODUCTINFO;
        break;
    case UPDT_PRODUCTID:
    case UPDT_VERSION:
    case UPDT_NAME:
    case UPDT_URL:
    case UPDT_DATE:
    case UPDT_SIZE:
        TakeText();
        m_nState = UPDT_PRODUCT;
        break;
    case UPDT_FEATURE:
        TakeText();
        m_nState = UPDT_PRODUCT;
        // A following feature without a language attribute thus gets -1, which UPDT_Decide accepts
        // for every language.
        m_nLanguage = -1;
        break;
    default:
        break;
    }
    m_oText.clear();
    return true;
}

// Adds to one total for the whole list. Reaching the bound exactly is allowed; once it is passed,
// m_bTooMuch stays set and every later call fails.
bool UpdateListXML::Count(qint64 characters)
{
    m_nSeen += characters;
    if (m_nSeen > UPDT_MAX_LIST_TEXT)
        m_bTooMuch = true;
    return !m_bTooMuch;
}

bool UpdateListXML::internalEntityDecl(const QString& name, const QString& value)
{
    m_oEntities.insert(name, value.size());
    return true;
}

// An empty or undeclared entity counts as 1, so even endless references to nothing reach the
// bound.
bool UpdateListXML::startEntity(const QString& name)
{
    // Counted before the reader expands it, so that no text beyond the bound is ever built.
    return Count(qMax(1, m_oEntities.value(name, 1)));
}

bool UpdateListXML::characters(const QString& text)
{
    // Everything the reader hands over counts, so that no entity is expanded without end.
    if (!Count(text.size()))
        return false;
    // Only the leaves keep text; what lies between elements is never used.
    if (m_nState != 0 && m_nState != UPDT_PRODUCTINFO && m_nState != UPDT_PRODUCT) {
        // The reader may hand over one element's text in several pieces, so the bound applies to
        // their sum.
        if (m_oText.size() + qint64(text.size()) > UPDT_MAX_ELEMENT_TEXT) {
            m_bTooMuch = true;
            m_oText.clear();
            return false;
        }
        m_oText += text;
    }
    return true;
}

// Stores the gathered text of the leaf element that ends, by the state.
void UpdateListXML::TakeText()
{
    // Blank text stores nothing: a field keeps its earlier value, and a blank feature is not
    // added.
    const QString text = m_oText.trimmed();
    if (text.isEmpty())
        return;
    switch (m_nState) {
    case UPDT_FILEDATE: Store(m_pFileDate, text.toUtf8()); return;
    case UPDT_FILETIME: Store(m_pFileTime, text.toUtf8()); return;
    case UPDT_XMLURL: Store(m_pXMLURL, text.toUtf8()); return;
    default: break;
    }
    if (!m_pProduct)
        return;  // a product's element before any product
    switch (m_nState) {
    case UPDT_PRODUCTID: Store(m_pProduct->productid, text.toLatin1()); break;
    // A version with a sign or an overlong group becomes all zeros, which UPDT_Decide never finds
    // newer.
    case UPDT_VERSION: UPDT_ReadVersion(text.toLatin1().constData(), m_pProduct->version); break;
    case UPDT_NAME: Store(m_pProduct->name, text.toLatin1()); break;
    case UPDT_URL: Store(m_pProduct->url, text.toUtf8()); break;
    case UPDT_DATE: Store(m_pProduct->date, text.toUtf8()); break;
    case UPDT_SIZE: Store(m_pProduct->size, text.toUtf8()); break;
    case UPDT_FEATURE:
        m_pProduct->features.Add(NewFeature(m_nLanguage, text.toUtf8().constData()));
        break;
    default: break;
    }
}

// Returns false for malformed XML and when a callback refuses; what was read before that stays in
// the handler.
bool UPDT_Parse(UpdateListXML& handler, QIODevice& device)
{
    QXmlInputSource source(&device);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setDeclHandler(&handler);
    reader.setLexicalHandler(&handler);
    // Each expansion of an entity is told (startEntity), so that its text counts before it
    // is built.
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-start-end-entity"), true);
    return reader.parse(&source, false);
}

QT_WARNING_POP

bool UPDT_ReadVersion(const char* text, u32 version[4])
{
    // Groups that are missing stay 0, and reading ends quietly at other text: "1.12.3" gives 1,
    // 12, 3, 0 and "2.5 beta" gives 2, 5, 0, 0.
    u32 read[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        if (*p == '+' || *p == '-') {
            memset(version, 0, 4 * sizeof(u32));
            return false;
        }
        int digits = 0;
        u32 value = 0;
        while (*p >= '0' && *p <= '9') {
            // Five digits at most, leading zeros included, keep a group within 99999, so the u32
            // cannot overflow.
            if (++digits > 5) {
                memset(version, 0, 4 * sizeof(u32));
                return false;
            }
            value = value * 10 + u32(*p - '0');
            ++p;
        }
        if (digits == 0)
            break;
        read[group] = value;
        if (*p != '.')
            break;
        ++p;
    }
    memcpy(version, read, sizeof(read));
    return true;
}

QString UPDT_VersionText(const u32 version[4])
{
    // The padding fits the five digits a group may have: 1, 12, 3, 0 becomes
    // "00001.00012.00003.00000".
    return QString::asprintf("%05u.%05u.%05u.%05u", version[0], version[1], version[2], version[3]);
}

QString UPDT_ProductIdText(const u16 id[4], bool languageInId, int language)
{
    // With languageInId the language replaces the third part: 7, 1, 3, 2 and language 49 give
    // "0007.01.49.2", otherwise "0007.01.03.2".
    return QString::asprintf("%04d.%02d.%02d.%d", int(id[0]), int(id[1]), languageInId ? language : int(id[2]),
                             int(id[3]));
}

UPDT_DECISION UPDT_Decide(const UpdateListXML& list, const QString& ownId, const u16 ownVersion[4], int language,
                          bool explicitCheck, const std::function<bool(const QString&)>& suppressed)
{
    UPDT_DECISION decision;
    const QByteArray id = ownId.toLatin1();
    // The first product with the id wins; later ones of the same id are not looked at.
    for (int i = 0; i < list.ProductCount() && !decision.product; ++i) {
        const UPDT_XMLPRODUCT* product = list.Product(i);
        if (product->productid && id == product->productid)
            decision.product = product;
    }
    if (!decision.product) {
        decision.result = UPDT_NOPRODUCT;
        return decision;
    }
    const u32* offered = decision.product->version;
    bool newer = false;
    for (int n = 0; n < 3; ++n)
        if (offered[n] != ownVersion[n]) {
            newer = offered[n] > ownVersion[n];
            break;
        }
    if (!newer) {
        decision.result = UPDT_NOTNEWER;
        return decision;
    }
    const GLB_CDynArray& features = decision.product->features;
    for (int i = 0; i < features.GetCount(); ++i) {
        const UPDT_XMLFEATURE* feature = static_cast<const UPDT_XMLFEATURE*>(features.ElementAt(i));
        if (feature->language == language || feature->language == -1)
            decision.feature = feature;
    }
    if (!decision.feature) {
        // Without a feature text for the language there is no offer, though decision.product stays
        // set.
        decision.result = UPDT_NOPRODUCT;
        return decision;
    }
    // Asked last, with the padded version text as key; an explicit check or an empty function
    // skips it.
    if (!explicitCheck && suppressed && suppressed(UPDT_VersionText(offered))) {
        decision.result = UPDT_SUPPRESSED;
        return decision;
    }
    decision.result = UPDT_OFFER;
    return decision;
}
