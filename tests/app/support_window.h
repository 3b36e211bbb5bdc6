// What the main-window tests share: databases made through the engine as test input, a
// window fixture with private folders, and a driver for the modal dialogs a slot opens.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "test_env.h"

class Quillbox;

namespace qbwin {

using Texts = std::vector<std::string>;

// A database of the given field names (all String) and records, made through the engine.
void MakeDatabase(const std::string& path, const Texts& fields, const std::vector<Texts>& records);
// n records of three fields: "Name <i>", "Phone <i>", "Note <i>" (i from 0).
void MakeNumbered(const std::string& path, int n);
// Sets a password on a database file through the engine.
void Protect(const std::string& path, const char* password);
// Invalidates the records of a database whose index is in indexes (0-based, file order).
void Invalidate(const std::string& path, const std::vector<int>& indexes, const char* password = nullptr);

// Runs steps on the modal widgets a slot opens, one after another, from a zero-time timer
// that also fires inside their nested event loops.  A step gets the active modal widget
// (null when there is none) and returns false while it is not yet its turn.
class ModalDriver : public QObject {
public:
    using Step = std::function<bool(QWidget* modal)>;
    ModalDriver();
    ~ModalDriver() override;
    ModalDriver& then(Step step);
    // The steps not run yet (a test ends with none left).
    size_t left() const { return m_oSteps.size(); }

private:
    // A fresh single-shot timer for every tick: a timer does not fire again inside its own
    // handler, and a step's dialog runs its loop inside one.
    void Schedule();
    void Tick();
    std::deque<Step> m_oSteps;
    bool m_bScheduled = false;
    QElapsedTimer m_oClock;
};

// A step for a modal widget of type T.
template <class T>
ModalDriver::Step On(std::function<void(T*)> act)
{
    return [act](QWidget* w) {
        T* t = qobject_cast<T*>(w);
        if (!t)
            return false;
        act(t);
        return true;
    };
}

// A window with an empty settings store, its own default and temporary folders.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return dir.file(name); }
    qbtest::TempDir dir;
    qbtest::TempDir temp;
    Quillbox* window = nullptr;
};

}  // namespace qbwin
