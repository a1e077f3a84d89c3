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

std::string SinkOfStream(const std::string& application) {
  const QJsonArray inputs =
      QJsonDocument::fromJson(QByteArray::fromStdString(RunToEnd("pactl", {"-f", "json", "list", "sink-inputs"}).out))
          .array();
  const QJsonArray sinks =
      QJsonDocument::fromJson(QByteArray::fromStdString(RunToEnd("pactl", {"-f", "json", "list", "sinks"}).out)).array();
  for (const auto& input : inputs) {
    const QJsonObject stream = input.toObject();
    if (stream["properties"].toObject()["application.name"].toString().toStdString() != application) continue;
    for (const auto& sink : sinks) {
      if (sink.toObject()["index"].toInt() == stream["sink"].toInt()) {
        return sink.toObject()["name"].toString().toStdString();
      }
    }
  }
  return "";
}

}  // namespace desktop_test
