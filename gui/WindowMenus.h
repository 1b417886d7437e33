#pragma once

#include <array>

// The selected entry of "Human Clock 1", "Human Clock 2", "Level" and
// "Players", in MenuGroup order: the window's state saved with a game.
using WindowData = std::array<int, 4>;

// What the game controller asks of the main window: after a load, its menus
// show the choices the game was saved with. The main window implements it.
class WindowMenus {
public:
    virtual ~WindowMenus() = default;

    // Selects without firing any action; a value that names no entry keeps
    // the current selection.
    virtual void restoreMenuSelections(const WindowData& values) = 0;
};
