// What the routing may change on the sound server, read with pactl: the
// default sink and the module list.
#pragma once

#include <string>

namespace desktop_test {

struct ServerState {
  std::string defaultSink;
  std::string modules;  // `pactl list short modules`, as printed
};

ServerState ReadServerState();

// The name of the sink that the playback stream of the application named
// `application` plays on; "" when there is no such stream.
std::string SinkOfStream(const std::string& application);
// The name of the source that its recording stream records.
std::string SourceOfStream(const std::string& application);

}  // namespace desktop_test
