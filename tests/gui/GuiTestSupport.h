#pragma once

// The window tests' fixture: the controller's with the main window over it.
#include "ChessBoarPanel.h"
#include "ControllerFixture.h"
#include "MainWindow.h"

#include <QAction>
#include <QMenu>

#include <optional>
#include <string>
#include <vector>

namespace guitest {

// "Stoper", the ninth item of a human clock menu.
inline constexpr int STOPER_ITEM = 8;

class MainWindowFixture : public ControllerFixture {
protected:
    explicit MainWindowFixture(int workers = 2)
        : ControllerFixture(workers)
    {
    }
    void addViews() override
    {
        exitStatus.reset();
        makeWindow();
    }
    void dropViews() override { window.reset(); }
    void makeWindow()
    {
        window.reset();
        window = std::make_unique<MainWindow>(*controller);
        controller->setBoardView(&window->getBoardPanel());
        window->setExitFunction([this](int status) { exitStatus = status; });
        window->show();
    }

    void trigger(QAction* action) { window->actionPerformed(action); }
    // The titles of the installed menu bar, left to right.
    std::vector<std::string> barTitles()
    {
        std::vector<std::string> titles;
        for (QMenu* menu : window->installedMenus())
            titles.push_back(menu->title().toStdString());
        return titles;
    }

    std::unique_ptr<MainWindow> window;
    std::optional<int> exitStatus;
};

} // namespace guitest
