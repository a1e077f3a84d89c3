#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace desktop {

const char* ProgramVersion() { return MARNIVO_VERSION; }

CommandLine ReadCommandLine(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("marnivo"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion()));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Marnivo, a real-time stereo graphic equalizer: it records the default sound source, equalizes it in fifteen bands per channel and plays it on the default sound output."));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption route(
      QStringLiteral("route"),
      QStringLiteral("Route the desktop's sound through Marnivo while it runs: applications play into "
                     "the sink \"Marnivo Equalizer\", Marnivo plays to the sound output that was the "
                     "default. Everything is put back when Marnivo ends."));
  parser.addOption(route);

  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  CommandLine result;
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString error = parser.positionalArguments().isEmpty()
                              ? parser.errorText()
                              : QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    std::fprintf(stderr, "marnivo: %s Try 'marnivo --help'.\n", error.toLocal8Bit().constData());
    result.exit = true;
    result.exitCode = 2;
    return result;
  }
  if (parser.isSet(help)) {
    // Without a QCoreApplication the parser cannot know the program's name.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("marnivo"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    result.exit = true;
    return result;
  }
  if (parser.isSet(version)) {
    std::printf("marnivo %s\n", ProgramVersion());
    result.exit = true;
    return result;
  }
  result.route = parser.isSet(route);
  return result;
}

}  // namespace desktop
