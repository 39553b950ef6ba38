#include "frmmain.h"
#include "startup.h"

int main(int argc, char** argv) { return platform::RunProgram<frmMain>(argc, argv); }
