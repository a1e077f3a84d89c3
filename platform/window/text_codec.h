// Windows-1252 byte strings <-> Qt strings. The system's code holds every text
// as Windows-1252 bytes; only the Qt mirror of a window sees Unicode.
// Pure functions, any thread.
#pragma once

#include <QString>
#include <string>

namespace platform::window {

// Bytes up to the terminating zero (null gives an empty string).
QString FromWindows1252(const char* bytes);
QString FromWindows1252(const std::string& bytes);
// Characters that Windows-1252 cannot hold become '?'.
std::string ToWindows1252(const QString& text);

}  // namespace platform::window
