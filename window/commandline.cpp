// SPDX-License-Identifier: MIT
#include "window/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

// The usage line and the options, in the program's own language. The
// parser's help text would be in English, and would want an application
// object for the program's name.
QString Usage(const QString& program)
{
    return QStringLiteral("Использование: %1 [ПАРАМЕТРЫ] [ФАЙЛ]\n").arg(program);
}

QString Help(const QString& program)
{
    return Usage(program)
        + QStringLiteral("Показывает коды символов текста и переводит коды обратно в символы.\n"
                         "ФАЙЛ открывается при запуске, как командой \"Открыть\"; из\n"
                         "нескольких файлов открывается первый.\n"
                         "\n"
                         "Параметры:\n"
                         "  -h, --help     показать эту справку и выйти\n"
                         "  -v, --version  показать версию программы и выйти\n");
}

// Qt's own options, which the application object reads and takes out of the
// command line; accepted here, unnamed in the help, as any Qt program does.
void AddQtOptions(QCommandLineParser& parser)
{
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
             "name", "title", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString ProgramName(const QByteArrayList& arguments)
{
    const QString name = arguments.isEmpty()
        ? QString()
        : QFileInfo(QString::fromLocal8Bit(arguments[0])).fileName();
    return name.isEmpty() ? QStringLiteral("charcodes") : name;
}

// The argument as given that the parser read as `positional`: the first one
// after the program's path that is no option (or comes after "--") and reads
// as the same text. Positional arguments come in the order they stand in,
// and a value of one of Qt's options reads as the same text only where it
// holds the same bytes.
QByteArray Given(const QByteArrayList& arguments, const QString& positional)
{
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool option = !optionsEnded && argument.size() > 1 && argument.startsWith('-');
        if (!option && QString::fromLocal8Bit(argument) == positional)
            return argument;
    }
    return positional.toLocal8Bit();
}

}  // namespace

// Each word is copied, so the list stays whole when the application object later removes Qt's
// options from argv.
QByteArrayList Arguments(int argc, char** argv)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

CommandLine ParseCommandLine(const QByteArrayList& arguments)
{
    const QString program = ProgramName(arguments);
    QStringList texts;
    for (const QByteArray& argument : arguments)
        texts << QString::fromLocal8Bit(argument);
    if (texts.isEmpty())
        texts << program;

    QCommandLineParser parser;
    // Qt's options are words after a single dash (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    AddQtOptions(parser);

    CommandLine command;
    if (!parser.parse(texts)) {
        command.action = CommandLine::Action::Refuse;
        const QStringList unknown = parser.unknownOptionNames();
        QString names;
        for (const QString& name : unknown)
            names += (names.isEmpty() ? QString() : QStringLiteral(", "))
                + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // The parser says what else is wrong (a value missing or too many)
        // only in English.
        const QString error = unknown.isEmpty()
            ? QStringLiteral("неверный параметр (%1)").arg(parser.errorText())
            : unknown.size() == 1 ? QStringLiteral("неизвестный параметр ") + names
                                  : QStringLiteral("неизвестные параметры ") + names;
        command.message = program + QStringLiteral(": ") + error + u'\n' + Usage(program)
            + QStringLiteral("Справка: %1 --help\n").arg(program);
        return command;
    }
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::ShowHelp;
        command.message = Help(program);
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::ShowVersion;
        command.message = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(CHARCODES_VERSION));
        return command;
    }
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        command.file = files.front();
        command.localFile = Given(arguments, command.file);
    }
    return command;
}

int Answer(const CommandLine& command)
{
    // The text goes out in the locale's encoding; characters it lacks are lost in this conversion.
    const QByteArray text = command.message.toLocal8Bit();
    const bool refused = command.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    std::fflush(stream);
    return refused ? 2 : 0;
}
