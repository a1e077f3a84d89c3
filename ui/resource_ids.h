// Numbers of the program's resources and of the main window's controls and
// menu commands. Shared by the resources, the window procedures and tests.
#pragma once

// Dialog templates, menu, images.
constexpr int IDD_MAIN_WINDOW = 101;
constexpr int IDI_MONOGRAM = 103;        // large class icon
constexpr int IDI_MONOGRAM_SMALL = 104;  // small class icon
constexpr int IDD_ABOUT_BOX = 105;
constexpr int IDR_MAIN_MENU = 106;
constexpr int IDD_CONFIG_PANEL = 107;
constexpr int IDB_LOGO = 108;
constexpr int IDI_PLAY = 110;
constexpr int IDI_STOP = 111;

// Main window controls.
constexpr int IDC_QUIT = 1;
constexpr int IDC_START = 1001;
constexpr int IDC_RESET = 1015;
constexpr int IDC_STATUS = 1021;
constexpr int IDC_BUFFER_LATENCY = 1029;
constexpr int IDC_FFT_TIME = 1032;
constexpr int IDC_TOTAL_LATENCY = 1037;
constexpr int IDC_LINK = 1040;
constexpr int IDC_SAVE_PRESETS = 1059;
constexpr int IDC_LOAD_PRESETS = 1060;
constexpr int IDC_CONFIGURE = 1061;
constexpr int IDC_FREQUENCY = 1062;
constexpr int IDC_PREAMP = 1064;
constexpr int IDC_LOGO = 1066;
constexpr int IDC_GAIN_DB = 1067;
constexpr int IDC_PREAMP_PERCENT = 1071;

// Menu commands.
constexpr int IDM_EXIT = 40001;
constexpr int IDM_README = 40002;
constexpr int IDM_ABOUT = 40003;
constexpr int IDM_CONFIG = 40004;

// Configuration panel controls.
constexpr int IDC_BLOCK_SLIDER = 1035;
constexpr int IDC_BLOCK_SIZE = 1036;
constexpr int IDC_DIRECTX = 1069;
constexpr int IDC_SPECIAL_EFFECT = 1070;
constexpr int IDC_BUFFER_LINKAGE = 1071;
constexpr int IDC_DISABLE_EQUALIZER = 1072;

// About box controls.
constexpr int IDC_WEB_BUTTON = 1019;
