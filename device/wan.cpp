/*
 * Collects the address, port, name and identifier of a device and enables OK only when they form a
 * complete record. The slots of these four fields convert the text into members for Verify, which
 * judges them together, builds the record name and settles the pairing: none needed, a stored
 * number that passes, or one to be typed. Only in the last case does the pairing slot decide about
 * OK. Set fills its fields through setText, so a known device passes the same slots as typed text.
 */
#include "wan.h"

#include <QHostAddress>
#include <QIntValidator>
#include <cstring>
#include <string>

#include "devrecord.h"
#include "fittexts.h"
#include "glb.h"
#include "pairing.h"
#include "strres.h"
#include "strres_ids.h"

CWan::CWan(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    m_pPortValidator = new QIntValidator(0, 65535, this);
    IDCPort->setValidator(m_pPortValidator);
    m_pPairingValidator = new QIntValidator(0, 99999, this);
    IDCPairing->setValidator(m_pPairingValidator);
    m_oPlain = IDCPairing->palette();
    PAIRING_FieldPalettes(m_oPlain, &m_oGreen, &m_oRed);
    GLB_FitWrappedTextsOnShow(this);
}

void CWan::Set(const char* recordName)
{
    if (!recordName || !DEV_IsValidRecordName(recordName))
        return;
    const size_t length = std::strlen(recordName);
    if (length > DEV_NAME_BYTES) {
        // Two hex digits make one byte: with a 31-byte name, a record name of 47 characters gives
        // (47 - 31) / 2 = 8 bytes. If the conversion yields another count, the identifier field
        // stays empty and editable.
        const unsigned count = static_cast<unsigned>((length - DEV_NAME_BYTES) / 2);
        unsigned char bytes[(DEV_MAX_RECORD_NAME - DEV_NAME_BYTES) / 2 + 1] = {};
        if (GLB_HexToBinBounded(bytes, sizeof bytes, recordName + DEV_NAME_BYTES) == static_cast<int>(count)) {
            char* text = ConvertBin2Ascii(bytes, count, true);
            if (text) {
                IDCDeviceID->setText(QString::fromLatin1(text));
                IDCDeviceID->setEnabled(false);
                GLB_WidenToText(IDCDeviceID);
            }
            delete[] text;
        }
    }
    const std::string all(recordName);
    // The blanks that pad the name to its bytes are not shown (the field pads what it holds
    // again), and the field, which the user cannot scroll, shows the name whole.
    const QString padded = QString::fromStdString(DEV_PadName(all.substr(0, DEV_NAME_BYTES)));
    int end = padded.size();
    while (end > 0 && padded.at(end - 1) == QLatin1Char(' '))
        --end;
    IDCDeviceName->setText(padded.left(end));
    IDCDeviceName->setEnabled(false);
    GLB_WidenToText(IDCDeviceName);
}

void CWan::on_IDCIPAddress_textChanged(const QString& text)
{
    m_oAddress = text.trimmed();
    Verify();
}

void CWan::on_IDCPort_textChanged(const QString& text)
{
    bool number = false;
    const unsigned port = text.toUInt(&number);
    // The validator lets 70000 be typed as an intermediate value, so the range is tested again. 0
    // stands for no usable port, and Verify refuses it.
    m_nPort = number && port <= 65535 ? port : 0;
    Verify();
}

void CWan::on_IDCDeviceName_textChanged(const QString& text)
{
    // The padded name is never empty, not even for an empty field, so whether a name was typed is
    // kept separately.
    m_bNameTyped = !text.trimmed().isEmpty();
    m_oName = QString::fromStdString(DEV_PadName(text.toStdString()));
    Verify();
}

void CWan::on_IDCDeviceID_textChanged(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // More than 13 bytes select the long form, converted with length 22 into 16 bytes (32 hex
    // digits); otherwise length 11 gives 8 bytes (16 digits).
    m_bPairingRequired = bytes.size() > 13;
    unsigned char* id = ConvertAscii2Bin(bytes.constData(), m_bPairingRequired ? 22 : 11);
    if (!id) {
        m_oIdHex.clear();  // no stale identifier may pass a later check
        Refuse();
        return;
    }
    const int count = m_bPairingRequired ? 16 : 8;
    char hex[2 * 16 + 1];
    GLB_BinToHex(hex, id, count);
    delete[] id;
    m_oIdHex = QString::fromLatin1(hex);
    Verify();
}

void CWan::on_IDCPairing_textChanged(const QString& text)
{
    // Verify writes its own texts into this field while it is disabled, and this test keeps them
    // from being taken for a typed number. That is why Verify enables the field only after
    // clearing it.
    if (!IDCPairing->isEnabled() || !m_bPairingRequired)
        return;
    bool number = false;
    const unsigned pairing = text.toUInt(&number);
    m_nPairing = number ? pairing : 0;
    const QByteArray record = (m_oName + m_oIdHex).toUtf8();
    const bool right = CPairingStore::VerifyPairing(record.constData(), m_nPairing);
    okButton->setEnabled(right);
    IDCPairing->setPalette(right ? m_oGreen : m_oRed);
}

void CWan::Refuse()
{
    okButton->setEnabled(false);
    IDCPairing->setEnabled(false);
}

void CWan::Verify()
{
    // QHostAddress parses literal addresses and resolves nothing, so a host name is refused here.
    if (!m_bNameTyped || m_oIdHex.isEmpty() || m_nPort == 0 ||
        QHostAddress(m_oAddress).protocol() == QAbstractSocket::UnknownNetworkLayerProtocol) {
        Refuse();
        return;
    }
    m_oRecordName = m_oName + m_oIdHex;
    const QByteArray record = m_oRecordName.toUtf8();
    if (!m_bPairingRequired) {
        m_nPairing = 0;
        IDCPairing->setEnabled(false);
        IDCPairing->setPalette(m_oPlain);
        IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(MSGID_NOT_REQUIRED, STRRES_Global)));
        okButton->setEnabled(true);
        return;
    }
    // A stored number is used only if it still passes the check against this record; 0 means there
    // is none.
    m_nPairing = CPairingStore::ReadPairing(record.constData());
    if (m_nPairing == 0 || !CPairingStore::VerifyPairing(record.constData(), m_nPairing)) {
        // The number must be typed: nothing can connect until it passes.
        m_nPairing = 0;
        okButton->setEnabled(false);
        IDCPairing->setEnabled(false);
        IDCPairing->clear();
        IDCPairing->setPalette(m_oRed);
        IDCPairing->setEnabled(true);
        return;
    }
    IDCPairing->setEnabled(false);
    IDCPairing->setPalette(m_oPlain);
    IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(MSGID_AVAILABLE, STRRES_Global)));
    okButton->setEnabled(true);
}
