// The connection settings: which kind of device, reached which way.  The choice lives in
// GLB_nConPartner and GLB_nConMethod, which the buttons change at once; OK also stores it.
#pragma once
#include <QDialog>

#include "ui_consettings.h"

class CConSettings : public QDialog, public Ui::IDDConSettings {
    Q_OBJECT
public:
    explicit CConSettings(QWidget* parent);

public slots:
    void accept() override;

private slots:
    void on_IDCWinCE_toggled(bool checked);
    void on_IDCiPhone_toggled(bool checked);
    void on_IDCVirtualFolder_toggled(bool checked);
    void on_IDCDropBox_toggled(bool checked);
    void on_IDCNokia_toggled(bool checked);
    void on_IDCAndroid_toggled(bool checked);
    void on_IDCWin7_toggled(bool checked);
    void on_IDCActiveSync_toggled(bool checked);
    void on_IDCWLANSync_toggled(bool checked);
    void on_IDCWANSync_toggled(bool checked);
    void on_IDCLocalFileSystem_toggled(bool checked);
    void on_IDCCloudFileSystem_toggled(bool checked);

private:
    // The partner's method buttons: those of allowed enabled, the others disabled; the
    // fallback is checked unless the current method is one of allowed.
    void OfferMethods(int partner, std::initializer_list<int> allowed, QRadioButton* fallback);
    QRadioButton* MethodButton(int method) const;
    QRadioButton* PartnerButton(int partner) const;
};
