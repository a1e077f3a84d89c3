// The marnivo program.
#include "ui/main_window.h"
#include "ui/program_entry.h"

int main(int argc, char** argv) { return RunProgramEntry(argc, argv, RunMarnivo); }
