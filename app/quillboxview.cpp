#include "quillboxview.h"

#include <QHeaderView>

#include "globals.h"
#include "strres.h"

CQuillboxView::CQuillboxView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    ShowWelcome();
}

void CQuillboxView::ShowWelcome()
{
    m_pEngine = nullptr;
    clear();
    setColumnCount(1);
    const char* text = STRRES_GetStringResource(831, STRRES_Global);
    setHeaderLabels({QString::fromUtf8(text ? text : "").arg(APP_Product.productName)});
    setStyleSheet(QString::fromUtf8(GLB_iBackImageR));
}

void CQuillboxView::ResetColumns(CEngine* engine)
{
    if (!engine) {
        ShowWelcome();
        return;
    }
    m_pEngine = engine;
    setStyleSheet(QString());
}
