// Directory calls off the GUI thread (see ldap_wait.h).
#include "ldap_wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "ldap_source.h"

const char LDAP_WAIT_DIALOG[] = "IDDLDAPWait";
const char LDAP_WAIT_CANCEL[] = "IDCWaitCancel";

namespace {

int g_delay = 400;
int g_waiting = 0;  // waits in progress (at most one: waits are not nested)
// Once cancelled, a connection that is only now being made is shut as soon as it is known;
// the worker is looked at this often.
const int kRecheckMs = 50;

// The windows the user closed during a wait, closed once no wait is in progress: a wait that
// follows at once (a logon, then a listing) must not see the close as the user's.
QList<QPointer<QWidget>>& PendingCloses()
{
    static QList<QPointer<QWidget>> pending;
    return pending;
}

void ClosePending()
{
    if (g_waiting) {
        QTimer::singleShot(kRecheckMs, qApp, ClosePending);
        return;
    }
    const QList<QPointer<QWidget>> windows = PendingCloses();
    PendingCloses().clear();
    for (const QPointer<QWidget>& window : windows)
        if (window) window->close();
}

void CloseWhenNoWait(const QPointer<QWidget>& window)
{
    if (window && !PendingCloses().contains(window)) PendingCloses().append(window);
}

class CLDAPWaitDialog : public QDialog {
public:
    explicit CLDAPWaitDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QLatin1String(LDAP_WAIT_DIALOG));
        setWindowTitle(QCoreApplication::translate("CLDAPWaitDialog", "Directory server"));
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(QCoreApplication::translate("CLDAPWaitDialog", "Waiting for the directory server..."), this);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton(QCoreApplication::translate("CLDAPWaitDialog", "Cancel"), this);
        cancel->setObjectName(QLatin1String(LDAP_WAIT_CANCEL));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(cancel);
        layout->addLayout(row);
    }
    // Escape, the Cancel button and closing the dialog all come here.
    void reject() override
    {
        if (m_onCancel) m_onCancel();
        QDialog::reject();
    }
    std::function<void()> m_onCancel;
};

// Holds back the user's input to the program's windows that were open when the wait began
// (the wait dialog aside); Escape in them and closing one of them are taken as Cancel.
// Windows opened during the wait - a message the worker shows, the wait dialog - get their
// input as ever.  Input reaches a widget after its window's platform window: only widgets are
// looked at.
class CInputGuard : public QObject {
public:
    CInputGuard(const QWidget* dialog, std::function<void()> cancel) : m_cancel(std::move(cancel))
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != dialog) m_held.append(QPointer<QWidget>(window));
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        QWidget* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
        if (!widget || !Held(widget->window())) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_cancel();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            if (!widget->isWindow()) return false;
            event->ignore();  // the window closes once the worker has ended
            m_closed.append(QPointer<QWidget>(widget));
            m_cancel();
            return true;
        default:
            return false;
        }
    }

    // Closes, once the caller is back in the event loop, the windows the user closed while
    // the worker ran.
    void CloseLater()
    {
        for (const QPointer<QWidget>& window : m_closed) CloseWhenNoWait(window);
    }

private:
    bool Held(const QWidget* window) const
    {
        for (const QPointer<QWidget>& held : m_held)
            if (held == window) return true;
        return false;
    }

    std::function<void()> m_cancel;
    QList<QPointer<QWidget>> m_held;
    QList<QPointer<QWidget>> m_closed;
};

}  // namespace

void LDAP_SetWaitDelay(int milliseconds)
{
    g_delay = milliseconds < 0 ? 0 : milliseconds;
}

bool LDAP_Wait(QWidget* parent, const std::function<void()>& call)
{
    LDAP_ClearInterrupt();
    if (!parent) parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    if (parent) parent = parent->window();

    QEventLoop loop;
    CLDAPWaitDialog dialog(parent);
    bool cancelled = false;
    std::atomic<bool> done{false};
    auto cancel = [&] {
        if (cancelled) return;
        cancelled = true;
        LDAP_Interrupt();
        dialog.hide();
    };
    dialog.m_onCancel = cancel;
    CInputGuard guard(&dialog, cancel);
    qApp->installEventFilter(&guard);

    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &dialog, [&] {
        if (!cancelled && !done) dialog.show();
    });
    QTimer recheck;
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        if (cancelled) LDAP_Interrupt();
        if (done) loop.quit();
    });

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_waiting;
    std::thread worker([&] {
        call();
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    show.start(g_delay);
    recheck.start(kRecheckMs);
    loop.exec();
    if (!done) {
        // The loop was ended from outside: the program is quitting (a quit signal, or the
        // last window closed).  The wait ends now; events are still served, so that a box
        // the worker may be showing does not hold it.
        cancel();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kRecheckMs);
            if (!done) QThread::msleep(5);
        }
    }
    worker.join();
    --g_waiting;
    // The worker has ended: whatever comes next is asked for anew.
    LDAP_ClearInterrupt();
    recheck.stop();
    show.stop();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&guard);
    dialog.hide();
    guard.CloseLater();
    if (!PendingCloses().isEmpty()) QTimer::singleShot(0, qApp, ClosePending);
    return !cancelled;
}
