#pragma once

#include <functional>

// The window toolkit owns the main thread, its event thread: widgets are
// created and touched there only. Other threads reach it through run (waits
// for the function to finish) or post (returns at once).
class EventThreadDispatcher {
public:
    EventThreadDispatcher() = delete;

    static bool isCurrent();
    // Runs fn on the event thread and returns when it has run; directly when
    // called there.
    static void run(const std::function<void()>& fn);
    // Queues fn for the event thread; an exception it throws is reported there.
    static void post(std::function<void()> fn);
    // On the event thread: serves events, user input excluded, until done()
    // holds, looking again at least every pollMs. A dialog raised meanwhile by
    // another thread through run is served, so nothing deadlocks. Elsewhere:
    // sleeps pollMs between looks.
    static void waitUntil(const std::function<bool()>& done, int pollMs = 100);
    // Runs fn on a thread of its own while the event thread waits as above,
    // so that the window keeps painting; an exception of fn is rethrown here.
    static void runAside(const std::function<void()>& fn);

    // Marks, on the event thread, a call that serves events before it
    // returns (a wait above, a dialog): what arrives meanwhile may have to
    // wait for the call's end. Scopes nest.
    class NestedLoop {
    public:
        NestedLoop();
        ~NestedLoop();
        NestedLoop(const NestedLoop&) = delete;
        NestedLoop& operator=(const NestedLoop&) = delete;
    };
    static bool inNestedLoop();
};
