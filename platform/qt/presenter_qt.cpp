#include "presenter_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

u32 PRESENTER_ShowBox(const QString& title, const QString& text, u32 flags, const QString& detail)
{
    QMessageBox::Icon icon;
    switch (flags & 0xF) {
    case OSAL_KIND_WARNING: icon = QMessageBox::Warning; break;
    case OSAL_KIND_CRITICAL: icon = QMessageBox::Critical; break;
    case OSAL_KIND_QUESTION: icon = QMessageBox::Question; break;
    default: icon = QMessageBox::Information; break;
    }
    QMessageBox::StandardButtons buttons(flags & ~0xFu);
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;
    // Over the window that asks (the modal one, else the active one), so that it opens on top
    // of it and takes the keyboard; on the heap, since that window may go while the box is open.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, over);
    box->setInformativeText(detail);
    const int answer = box->exec();
    if (!box)
        return OSAL_EscapeButton(flags);
    delete box;
    return u32(answer);
}

static u32 qtPresenter(const OSAL_BOX& box)
{
    // Copies: the box is shown on the GUI thread, which may not be this one.
    const QString title = QString::fromUtf8(box.title);
    const QString text = QString::fromUtf8(box.text);
    const QString detail = QString::fromUtf8(box.detail ? box.detail : "");
    const u32 flags = box.flags;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return OSAL_EscapeButton(flags);
    if (QThread::currentThread() == app->thread())
        return PRESENTER_ShowBox(title, text, flags, detail);
    u32 answer = OSAL_EscapeButton(flags);
    QMetaObject::invokeMethod(
        app, [&]() { answer = PRESENTER_ShowBox(title, text, flags, detail); }, Qt::BlockingQueuedConnection);
    return answer;
}

void PRESENTER_InstallQt() { OSAL_SetPresenter(qtPresenter); }
