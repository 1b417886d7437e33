#pragma once

#include <QApplication>

// The window mode's application. Every event passes its notify, which takes
// an exception that an event handler let through (the program's own catch
// each where the user's action starts): it is reported, the event counts as
// not handled and the event loop goes on.
class WindowApplication : public QApplication {
public:
    WindowApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
