/*
 * Passes the command line to ProgramMain and returns its result as exit status.
 */
#include "game/app/program.h"

int main(int argc, char** argv)
{
    return kv::game::ProgramMain(argc, argv);
}
