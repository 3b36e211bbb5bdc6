/*
 * Builds the combo box that edits a pass kind in a table cell and supplies the icon and text of
 * each kind. The kind number ties it together: it indexes the icons, is added to a message id for
 * the text, and is stored as the data of each combo entry.
 */
#include "passtype.h"

#include <QComboBox>

#include "strres.h"
#include "strres_ids.h"

namespace {

// The order must match the PASS_ values, which index this table.
const char* const kPassIconFiles[PASS_KINDS] = {"pass_import.png", "pass_mandatory.png", "pass_skip.png"};

}  // namespace

CPassType::CPassType(DELEGATE_CALLBACK callback, QObject* parent) : CComboChoice(callback, parent)
{
    for (unsigned int kind = 0; kind < PASS_KINDS; ++kind)
        m_pIcon[kind] = new QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(kPassIconFiles[kind]));
}

CPassType::~CPassType()
{
    for (QIcon* icon : m_pIcon)
        delete icon;
}

QIcon* CPassType::GetIcon(int kind) const
{
    return kind >= 0 && kind < static_cast<int>(PASS_KINDS) ? m_pIcon[kind] : nullptr;
}

const char* CPassType::GetPassTypeReadable(unsigned int kind)
{
    if (kind >= PASS_KINDS)
        return nullptr;
    // The three message ids must be consecutive and in the order of the kinds: PASS_SKIP reads
    // MSGID_IMPORT + 2.
    return STRRES_GetStringResource(MSGID_IMPORT + kind, STRRES_Global);
}

QWidget* CPassType::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    QComboBox* combo = new QComboBox(parent);
    for (unsigned int kind = 0; kind < PASS_KINDS; ++kind) {
        const char* text = GetPassTypeReadable(kind);
        combo->addItem(*m_pIcon[kind], QString::fromUtf8(text ? text : ""), static_cast<int>(kind));
    }
    return combo;
}

void CPassType::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QComboBox* combo = static_cast<QComboBox*>(editor);
    // A fixed-string match ignores the letter case.
    const int found = combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchFixedString);
    // Without a match the combo box stays on its first entry, PASS_IMPORT.
    if (found >= 0)
        combo->setCurrentIndex(found);
}
