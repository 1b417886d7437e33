#pragma once

// What the window is doing; the board panel keeps a copy as PanelMode.
enum class ControllerMode { GAME = 0, EDIT_BOARD = 1, REPLAY = 2, ANALYSE = 3 };
