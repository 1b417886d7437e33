/*
 * Runs the action at once on the caller's thread, catching even exceptions not derived from
 * std::exception.
 */
#include "UserAction.h"

#include "Main.h"

#include <exception>

void UserAction::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        Main::reportException(std::current_exception());
    }
}
