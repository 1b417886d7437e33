#pragma once

#include "Main.h"

// The window toolkit's side of start-up: the application object, the error
// dialog and, later, the window itself.
namespace GraphicMode {

Main::GraphicHooks hooks(int& argc, char** argv);

}
