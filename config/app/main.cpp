// toolbox: the configuration program.
#include "config/toolboxentry.h"

int main(int argc, char** argv) { return tarrivo::config::RunToolbox(argc, argv); }
