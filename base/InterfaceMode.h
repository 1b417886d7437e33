#pragma once

// Where the program's messages go; chosen once from the first argument.
enum class InterfaceMode { XBOARD = 0, TEXT = 1, GRAPHIC = 2 };
