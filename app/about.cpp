/*
 * Paints a picture behind the product information box and fills its label with one text put
 * together from the APP_Product record and the build time.
 */
#include "about.h"

#include "fittexts.h"
#include "globals.h"

CAbout::CAbout(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QPixmap(":/Quillbox/Resources/aboutBKGND.png")));
    setPalette(palette);
    setAutoFillBackground(true);
    // The compiler fills in these two macros when it compiles this very file, so a rebuild that
    // skips it keeps the old stamp.
    m_ui.IDCLabel->setText(ProductText(__DATE__, __TIME__));
    GLB_FitWrappedTextsOnShow(this);
}

QString CAbout::ProductText(const char* buildDate, const char* buildTime)
{
    const APP_PRODUCTINFO& p = APP_Product;
    return QString::asprintf("%s, %s, Version: %hu.%hu.%hu.%hu, PID: %05hu.%02hu.%02hu.%hu, %s %s\nBuild: %s, %s",
                             p.makerName, p.productName, p.version[0], p.version[1], p.version[2], p.version[3],
                             p.productId[0], p.productId[1], p.productId[2], p.productId[3], "Notice:", p.notice,
                             buildDate, buildTime);
}
