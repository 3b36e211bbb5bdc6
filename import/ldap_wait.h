// Directory calls off the GUI thread.  A call that may wait on the directory server (logon,
// a search, a page of entries) runs on a worker thread while the GUI thread goes on with its
// event loop: the window repaints, and a small wait dialog with Cancel shows what is pending.
// The source's own time-outs bound the worker; Cancel, Escape, closing the wait dialog or
// any window of the program, and the program quitting (a quit signal ends the event loops)
// end the wait at once (the connection is shut, LDAP_Interrupt).
//
// While the call runs, the user's input to the program's other windows is held back (the
// wait dialog is window-modal once it shows, after a short delay so that quick calls do not
// flicker), so nothing can start a second call or tear down what the worker uses; a window
// the user closes meanwhile closes when the call is over and its caller is done.
#pragma once
#include <functional>

class QWidget;

// Runs call on a worker thread and waits for it with the event loop running.  true when the
// call ended by itself; false when the user cancelled it (its failures are then not shown,
// and the session is of no further use).  parent: the window the dialog opens over (null: the
// active window).  Not to be nested; called in the GUI thread.
bool LDAP_Wait(QWidget* parent, const std::function<void()>& call);

// The delay before the wait dialog shows, in milliseconds (default 400); for tests and the
// benchmark, which want to see it at once.
void LDAP_SetWaitDelay(int milliseconds);

// The object name of the wait dialog and of its Cancel button, for tests.
extern const char LDAP_WAIT_DIALOG[];
extern const char LDAP_WAIT_CANCEL[];
