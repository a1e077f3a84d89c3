/*
 * Holds the program's dialogs, menu and pictures as constant tables and hands their addresses to
 * the platform layer under the numbers in ui/resource_ids.h. A dialog is an array of control rows
 * wrapped in a template that adds the window's style, size, caption and font; menu items are
 * wrapped by popups, and icon pictures by icon resources, in the same way. Window code then asks
 * for a resource by number, as RunMarnivo does with template 101, so RegisterMarnivoResources has
 * to run first. The tables have static storage, so the registered pointers stay valid while the
 * program runs.
 */
#include "ui/resources.h"

#include "platform/window/resource_registry.h"
#include "platform/window/window.h"
#include "ui/about_box.h"
#include "ui/resource_ids.h"

#include "ui/images/logo.xpm"
#include "ui/images/monogram.xpm"
#include "ui/images/monogram_small_16.xpm"
#include "ui/images/monogram_small_32.xpm"
#include "ui/images/play.xpm"
#include "ui/images/stop.xpm"

namespace {

using platform::DialogControl;
using platform::DialogTemplate;

// Normal weight on the Windows font scale, where bold is 700.
constexpr WORD FontNormal = 400;
// The Windows default character set, which follows the system locale instead of fixing one set.
constexpr BYTE DefaultCharset = 1;

// SS_LEFT is zero, so rows can add bits such as SS_CENTERIMAGE or SS_SUNKEN to this base. WS_GROUP
// makes each such text begin a new control group, which also ends the group before it.
constexpr DWORD Text = SS_LEFT | WS_GROUP;
// BS_PUSHBUTTON is zero too, so rows can add BS_MULTILINE, or BS_BITMAP as the logo button does.
// Default buttons do not use this base; they spell out BS_DEFPUSHBUTTON with their own WS_TABSTOP.
constexpr DWORD Push = BS_PUSHBUTTON | WS_TABSTOP;
// A group box is only a frame with a caption, so it gets no tab stop. Its rows use the number -1,
// as the fixed labels do, because they need no number of their own to be looked up by.
constexpr DWORD Group = BS_GROUPBOX;
// TBS_VERT decides the message as well as the look: a vertical trackbar reports through
// WM_VSCROLL, which MainWindowProc passes to OnBandScroll, while the horizontal preamp slider
// reports through WM_HSCROLL.
constexpr DWORD BandSlider = TBS_VERT | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP;

// One band slider, 13 units wide and 65 high. The x values step by 13, so neighbours touch: the
// left channel runs from x 12 to 194 and ends at 207, inside its group box, which ends at 214. The
// right channel runs from 232 to 414 in the same way. The numbers are not continuous (1015 is the
// reset button and 1021 the status line), so a band's index cannot be had by subtracting 1005 from
// its number.
#define BAND(id, x) {TRACKBAR_CLASSA, "Slider1", id, x, 27, 13, 65, BandSlider, WS_EX_TRANSPARENT}

// Template 101, in template order (the order of the child windows).
const DialogControl MainWindowControls[] = {
    {WC_BUTTONA, "Quit", IDC_QUIT, 315, 210, 44, 14, Push, 0},
    {WC_BUTTONA, "&START", IDC_START, 221, 114, 61, 32, BS_DEFPUSHBUTTON | BS_ICON | WS_TABSTOP, 0},
    BAND(1005, 12),
    {WC_BUTTONA, "LEFT Channel", -1, 7, 15, 207, 84, Group, 0},
    {WC_BUTTONA, "&Reset to defaults", IDC_RESET, 151, 113, 63, 14, Push | BS_MULTILINE, 0},
    {WC_STATICA, "Static", IDC_STATUS, 221, 180, 208, 16, Text | SS_CENTERIMAGE,
     WS_EX_STATICEDGE | WS_EX_TRANSPARENT},
    {WC_BUTTONA, "Control", -1, 7, 102, 426, 105, Group, 0},
    {WC_STATICA, "Buffer latency (secs)  :", -1, 293, 145, 71, 10, Text, 0},
    {WC_STATICA, "Static", IDC_BUFFER_LATENCY, 391, 145, 36, 10, Text, 0},
    {WC_STATICA, "0", IDC_FFT_TIME, 391, 128, 38, 10, Text, 0},
    {WC_STATICA, "FFT thread time (ms) :", -1, 293, 128, 69, 10, Text, 0},
    {WC_STATICA, "Static", IDC_TOTAL_LATENCY, 391, 161, 38, 10, Text, 0},
    {WC_STATICA, "Total latency (mem)  (secs)", -1, 293, 161, 85, 10, Text, 0},
    BAND(1006, 25), BAND(1007, 38), BAND(1008, 51), BAND(1009, 64), BAND(1010, 77),
    BAND(1011, 90), BAND(1012, 103), BAND(1013, 116), BAND(1014, 129), BAND(1016, 142),
    BAND(1017, 155), BAND(1019, 168), BAND(1020, 181), BAND(1022, 194),
    BAND(1044, 232), BAND(1045, 245), BAND(1046, 258), BAND(1047, 271), BAND(1048, 284),
    BAND(1049, 297), BAND(1050, 310), BAND(1051, 323), BAND(1052, 336), BAND(1053, 349),
    BAND(1054, 362), BAND(1055, 375), BAND(1056, 388), BAND(1057, 401), BAND(1058, 414),
    {WC_BUTTONA, "RIGHT Channel", -1, 221, 15, 207, 84, Group, 0},
    {WC_BUTTONA, "Modify both Left and right at once", IDC_LINK, 13, 110, 128, 14,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {WC_BUTTONA, "&Save presets", IDC_SAVE_PRESETS, 151, 145, 63, 14, Push | BS_MULTILINE, 0},
    {WC_BUTTONA, "&Load presets", IDC_LOAD_PRESETS, 151, 161, 63, 14, Push | BS_MULTILINE, 0},
    {WC_BUTTONA, "&Configure", IDC_CONFIGURE, 151, 129, 63, 14, Push | BS_MULTILINE, 0},
    {WC_STATICA, "Preamp Gain : (eliminate scratches !)", -1, 15, 129, 120, 11, Text, 0},
    {TRACKBAR_CLASSA, "Slider1", IDC_PREAMP, 15, 143, 124, 11, TBS_HORZ | TBS_TOP | TBS_NOTICKS | WS_TABSTOP, 0},
    {WC_STATICA, "Current frequency  (Hz) :", -1, 14, 180, 79, 10, Text, 0},
    {WC_STATICA, "Static", IDC_FREQUENCY, 97, 180, 31, 11, Text | SS_SUNKEN, 0},
    {WC_BUTTONA, nullptr, IDC_LOGO, 365, 210, 61, 13, Push | BS_BITMAP | BS_FLAT, 0},
    {WC_STATICA, "Current freq's gain (dB) :", -1, 14, 192, 81, 12, Text, 0},
    {WC_STATICA, "Static", IDC_GAIN_DB, 97, 192, 31, 11, Text | SS_SUNKEN, 0},
    {WC_STATICA, "Static", IDC_PREAMP_PERCENT, 17, 160, 24, 10, Text, 0},
    {WC_STATICA, "%", -1, 46, 160, 15, 11, Text, 0},
};
#undef BAND
// Thirty band sliders, fifteen for each channel, and 26 other controls. A row added or lost by
// mistake stops the build here; a deliberate change has to update the number.
static_assert(sizeof MainWindowControls / sizeof MainWindowControls[0] == 56);

// The class name must equal the one RunMarnivo registers, or the window cannot be created. No menu
// is named here because the class brings menu 106. WS_VISIBLE is absent, so the window stays
// hidden until RunMarnivo calls ShowWindow. Positions and sizes are in dialog units, which scale
// with the font, so a change of font or point size resizes the whole layout.
const DialogTemplate MainWindowTemplate = {
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
    0,
    200, 200, 440, 234,
    nullptr,
    "Streamtest",
    "Marnivo v 1.99 (last before DirectX version)",
    8, "MS Sans Serif", FontNormal, 0, DefaultCharset,
    MainWindowControls,
    sizeof MainWindowControls / sizeof MainWindowControls[0],
};

// Template 105.
const DialogControl AboutBoxControls[] = {
    {WC_BUTTONA, "OK", IDOK, 155, 255, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_STATICA,
     "This is an experimental stereo graphical equalizer. It is based on the "
     "Fast-Fourrier-Transform algorithm (FFT). Maybe this program is still buggy but it can "
     "sometimes be usefull.",
     -1, 10, 10, 190, 25, Text, 0},
    {WC_STATICA,
     "It doesn't require any special hardware to run, only a bi-directional sound card (every "
     "sound card should now be bi-directional). It doesn't require any DLL's as it is written in "
     "pure win32 using only windows API's.",
     -1, 10, 45, 195, 35, Text, 0},
    {WC_STATICA,
     "Don't forget to turn-off your CD output when using the equalizer. You would be hearing an "
     "echo, and also, if you adjust the gain of the equalizer too high, you could also need to "
     "reduce the CD-in level using the windows mixer to avoid scratches.",
     -1, 10, 85, 200, 35, Text, 0},
    {WC_STATICA,
     "I could make all these automatic and make the eq more configurable in future versions if I "
     "have time. I did it for fun, programming is not my job :-) Tough, I'm working hard on it "
     "right now, so newer versions often appears, check the web site !",
     -1, 10, 125, 200, 40, Text, 0},
    {WC_STATICA, "Thanks for using this little program ! (freeware of course)", -1, 10, 165, 195, 10,
     Text, 0},
    {WC_STATICA,
     "The Marnivo team, marnivo@example.org : write to us if you have any problem with the "
     "program.",
     -1, 10, 185, 200, 20, Text, 0},
    {WC_STATICA, "You could get the lates version if any at : ", -1, 35, 215, 140, 15,
     SS_CENTER | WS_GROUP, 0},
    {WC_BUTTONA, WebAddress, IDC_WEB_BUTTON, 35, 230, 140, 15, Push, 0},
};

// With no class named, this uses the standard dialog class, unlike the main window. DS_CENTER
// places the box, so the origin 0, 0 does not matter. The row count is computed from the array and
// follows any added row. The web button's number 1019 is also a left band slider in template 101;
// they do not clash, because a control number is looked up within one dialog.
const DialogTemplate AboutBoxTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK | DS_SETFONT,
    0,
    0, 0, 217, 271,
    nullptr,
    nullptr,
    "About Marnivo",
    8, "MS Sans Serif", FontNormal, 0, DefaultCharset,
    AboutBoxControls,
    sizeof AboutBoxControls / sizeof AboutBoxControls[0],
};

// Template 107.
const DialogControl ConfigPanelControls[] = {
    {WC_BUTTONA, "OK", IDOK, 115, 250, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_BUTTONA, "Cancel", IDCANCEL, 172, 250, 50, 14, Push, 0},
    {WC_STATICA,
     "You can adjust the size of the buffers used by the soft. Note that increasing the size "
     "could allow slower computers to run the program but it also increases the delay between "
     "the source and the output.",
     -1, 16, 88, 201, 35, Text, 0},
    {WC_STATICA, "Number of items in buffers : ", -1, 16, 128, 96, 10, Text, 0},
    {TRACKBAR_CLASSA, "Slider1", IDC_BLOCK_SLIDER, 16, 140, 160, 19,
     TBS_HORZ | TBS_AUTOTICKS | TBS_TOP | WS_TABSTOP, 0},
    {WC_STATICA, "Static", IDC_BLOCK_SIZE, 182, 140, 34, 19, SS_CENTER | SS_CENTERIMAGE | WS_GROUP, 0},
    {WC_BUTTONA, "Buffer size", -1, 7, 75, 215, 98, Group, 0},
    {WC_STATICA, "Here you can choose wether to use DirectX API's or not. ", -1, 15, 19, 185, 16,
     Text, 0},
    {WC_BUTTONA, "Use DirectX API's", IDC_DIRECTX, 15, 35, 76, 13,
     BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 0},
    {WC_BUTTONA, "DirectX", -1, 7, 7, 215, 66, Group, 0},
    {WC_BUTTONA, "Special Effects", -1, 7, 175, 215, 69, Group, 0},
    {WC_BUTTONA, "Transforms the sound of some TV stations :-)", IDC_SPECIAL_EFFECT, 17, 187, 188, 14,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {WC_BUTTONA, "Intelligent Buffer Linkage (Experimental)", IDC_BUFFER_LINKAGE, 17, 206, 188, 14,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {WC_BUTTONA, "Disable Equalizer (Huh ?) (testing loop of sound only)", IDC_DISABLE_EQUALIZER, 17,
     225, 188, 14, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {WC_STATICA, "THIS IS THE LAST RELEASE WITHOUT DIRECTX SUPPORT CHECK WEB SITE !", -1, 95, 36, 119,
     31, Text, 0},
};

// The style has no WS_SYSMENU, so the caption carries no close box and the OK and Cancel buttons
// are the visible ways out. The DirectX check box starts with WS_DISABLED and cannot be ticked
// unless code enables it. Number 1071 is the buffer linkage box here and the preamp percentage in
// template 101, so a lookup must use the right dialog's handle.
const DialogTemplate ConfigPanelTemplate = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,
    0, 0, 229, 271,
    nullptr,
    nullptr,
    "Config panel",
    8, "MS Sans Serif", FontNormal, 0, DefaultCharset,
    ConfigPanelControls,
    sizeof ConfigPanelControls / sizeof ConfigPanelControls[0],
};

// Menu 106.
const platform::MenuItem FileItems[] = {{"&Exit", IDM_EXIT}};
// The ampersand makes the letter after it the access key, here the o.
const platform::MenuItem ConfigureItems[] = {{"C&onfig panel", IDM_CONFIG}};
// The row with null text and number 0 stands between the two commands and counts as an item.
const platform::MenuItem HelpItems[] = {{"Readme file", IDM_README}, {nullptr, 0}, {"&About Marnivo", IDM_ABOUT}};
// The item counts are written by hand, so a new row in an item array also needs its count raised
// here; Help has 3 with the textless row included.
const platform::MenuPopup MenuPopups[] = {
    {"&File", FileItems, 1},
    {"&Configure", ConfigureItems, 1},
    {"&Help", HelpItems, 3},
};
// The 3 is the number of popups above and must change with them.
const platform::MenuTemplate MainMenu = {MenuPopups, 3};

// Icons: 104 holds two sizes, the loader picks the nearest.
const char* const* const MonogramImages[] = {monogram_xpm};
const char* const* const MonogramSmallImages[] = {monogram_small_32_xpm, monogram_small_16_xpm};
const char* const* const PlayImages[] = {play_xpm};
const char* const* const StopImages[] = {stop_xpm};
const platform::IconResource MonogramIcon = {MonogramImages, 1};
// The count beside each picture array is also kept by hand: 2 here for the 32 and 16 pixel
// pictures, 1 for the other icons.
const platform::IconResource MonogramSmallIcon = {MonogramSmallImages, 2};
const platform::IconResource PlayIconResource = {PlayImages, 1};
const platform::IconResource StopIconResource = {StopImages, 1};

}  // namespace

// A new resource needs a number in ui/resource_ids.h, a table above and a call here. Only
// addresses are passed, so the tables must not become local variables.
void RegisterMarnivoResources() {
  platform::RegisterDialogTemplate(IDD_MAIN_WINDOW, &MainWindowTemplate);
  platform::RegisterDialogTemplate(IDD_ABOUT_BOX, &AboutBoxTemplate);
  platform::RegisterDialogTemplate(IDD_CONFIG_PANEL, &ConfigPanelTemplate);
  platform::RegisterMenuTemplate(IDR_MAIN_MENU, &MainMenu);
  platform::RegisterIconResource(IDI_MONOGRAM, &MonogramIcon);
  platform::RegisterIconResource(IDI_MONOGRAM_SMALL, &MonogramSmallIcon);
  platform::RegisterIconResource(IDI_PLAY, &PlayIconResource);
  platform::RegisterIconResource(IDI_STOP, &StopIconResource);
  // The bitmap is passed as its bare XPM array, with no wrapper and so no choice of sizes.
  platform::RegisterBitmapResource(IDB_LOGO, logo_xpm);
}
