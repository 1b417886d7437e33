/*
 * Wraps Qt's event delivery in a catch-all handler.
 */
#include "WindowApplication.h"

#include "Main.h"

#include <exception>

// Qt keeps the reference to argc, so argc and argv must outlive this object.
WindowApplication::WindowApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool WindowApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Main::reportException(std::current_exception());
        return false;
    }
}
