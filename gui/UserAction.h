#pragma once

#include <functional>

// What the user starts with a menu, the mouse or a close request, run on the
// event thread. An exception it throws ends that action alone: it is reported
// with its text, and the window goes on. Left to Qt, which is not built to
// pass exceptions, it would unwind the toolkit's frames and end the event
// loop, and with it the game.
class UserAction {
public:
    UserAction() = delete;

    static void run(const std::function<void()>& action);
};
