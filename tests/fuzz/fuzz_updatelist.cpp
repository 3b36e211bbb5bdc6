// The update list reader and the decision over an arbitrary document.  It must never crash,
// leak or read out of bounds; every version it keeps has groups of at most five digits, and
// an offer always names a product of the list with this program's identifier and a feature
// in the language asked for or for every language.
#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

#include "strres.h"
#include "updatelist.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;  // the update dialog never reads more
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    UpdateListXML list;
    if (!UPDT_Parse(list, buffer))
        return 0;
    for (int i = 0; i < list.ProductCount(); ++i) {
        const UPDT_XMLPRODUCT* p = list.Product(i);
        for (u32 n : p->version)
            Check(n <= 99999);
        for (int f = 0; f < p->features.GetCount(); ++f) {
            const auto* feature = static_cast<const UPDT_XMLFEATURE*>(p->features.ElementAt(f));
            Check(feature->text && feature->language >= -1 && feature->language <= 138);
        }
    }
    static const u16 own[4] = {3, 1, 1, 0};
    static const u16 id[4] = {33307, 0, 10, 5};
    const QString ownId = UPDT_ProductIdText(id, false, 0);
    for (int language : {STRRES_LANG_ENGLISH, STRRES_LANG_GERMAN}) {
        for (bool explicitCheck : {true, false}) {
            const UPDT_DECISION d = UPDT_Decide(list, ownId, own, language, explicitCheck,
                                                [](const QString& version) { return version.endsWith('1'); });
            if (d.result != UPDT_OFFER)
                continue;
            Check(d.product && d.feature && d.product->productid);
            Check(ownId.toLatin1() == d.product->productid);
            Check(d.feature->language == language || d.feature->language == -1);
            Check(explicitCheck || !UPDT_VersionText(d.product->version).endsWith('1'));
        }
    }
    return 0;
}
