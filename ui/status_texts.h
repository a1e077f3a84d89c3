// The texts of the main window's status line (control 1021) that the user
// interface writes. The lost-slot text is the playback device's own.
#pragma once

inline constexpr const char* StatusPushPlayToStart = "Push PLAY to start the Equalizer...";
inline constexpr const char* StatusRunning = "Equalizer running...";
inline constexpr const char* StatusClosingDevices = "Closing devices...";
inline constexpr const char* StatusPushPlayToEnable = "Push PLAY to enable the equalizer...";
inline constexpr const char* StatusResettingConfiguration = "Resetting configuration...please wait...";
inline constexpr const char* StatusPushPlayToRestart = "Push Play to re-start the Equalizer...";
inline constexpr const char* StatusShuttingDown = "Shutting down Marnivo ... Please wait.";
