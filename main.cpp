// The program's entry: the shell's start-up with the window mode's hooks.
#include "Main.h"
#include "GraphicMode.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    static char* qtArgv[] = { argv[0], nullptr };
    static int qtArgc = 1;
    Main::GraphicHooks hooks = GraphicMode::hooks(qtArgc, qtArgv);
    Main::exitProcess(Main::main(args, hooks));
}
