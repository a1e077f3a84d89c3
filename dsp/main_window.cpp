#include "dsp/main_window.h"

HWND MainWindow = nullptr;
