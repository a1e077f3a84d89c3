#include "tests/desktop/server_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/desktop/child_program.h"

namespace desktop_test {

ServerState ReadServerState() {
  ServerState state;
  state.defaultSink = RunToEnd("pactl", {"get-default-sink"}).out;
  while (!state.defaultSink.empty() && state.defaultSink.back() == '\n') state.defaultSink.pop_back();
  state.modules = RunToEnd("pactl", {"list", "short", "modules"}).out;
  return state;
}

namespace {

QJsonArray List(const char* what) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(RunToEnd("pactl", {"-f", "json", "list", what}).out))
      .array();
}

// The device (of `devices`) of the stream (of `streams`) of `application`;
// `deviceKey` is the stream's field that holds the device's index.
std::string DeviceOfStream(const char* streams, const char* deviceKey, const char* devices,
                           const std::string& application) {
  const QJsonArray found = List(devices);
  for (const auto& entry : List(streams)) {
    const QJsonObject stream = entry.toObject();
    if (stream["properties"].toObject()["application.name"].toString().toStdString() != application) continue;
    for (const auto& device : found) {
      if (device.toObject()["index"].toInt() == stream[deviceKey].toInt()) {
        return device.toObject()["name"].toString().toStdString();
      }
    }
  }
  return "";
}

}  // namespace

std::string SinkOfStream(const std::string& application) {
  return DeviceOfStream("sink-inputs", "sink", "sinks", application);
}

std::string SourceOfStream(const std::string& application) {
  return DeviceOfStream("source-outputs", "source", "sources", application);
}

}  // namespace desktop_test
