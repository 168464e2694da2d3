// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "cli/say.h"

#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// The usage lines and the options, in the program's own language, as every
// message of the command line is.
QString Usage(const QString& program)
{
    return QStringLiteral("Использование: %1 [ПАРАМЕТРЫ] [ФАЙЛ]\n"
                          "       %1 --encode=ОСНОВАНИЕ [--from-utf8] [--lf] [-o ВЫХОД] [ФАЙЛ...]\n"
                          "       %1 --decode=ОСНОВАНИЕ [--lf] [-o ВЫХОД] [ФАЙЛ...]\n")
        .arg(program);
}

QString Help(const QString& program)
{
    return Usage(program)
        + QStringLiteral("Показывает коды символов текста и переводит коды обратно в символы.\n"
                         "ФАЙЛ открывается при запуске, как командой \"Открыть\"; из\n"
                         "нескольких файлов открывается первый.\n"
                         "\n"
                         "С --encode или --decode окно не открывается: каждый ФАЙЛ (или\n"
                         "стандартный ввод, он же -) читается, как его читает \"Открыть\", и\n"
                         "на стандартный вывод идет то, что записала бы команда \"Сохранить\":\n"
                         "коды каждой строки или символы кодов, каждая строка с CR LF.\n"
                         "Каждый файл читается сам по себе: его последняя строка кончается\n"
                         "вместе с ним.\n"
                         "\n"
                         "Параметры:\n"
                         "  --encode=ОСНОВАНИЕ  коды символов: dec, hex или bin\n"
                         "  --decode=ОСНОВАНИЕ  символы кодов, как \"Перевести в символы\"\n"
                         "  --lf                строки кончаются LF, а не CR LF\n"
                         "  --from-utf8         с --encode: читать ФАЙЛ как текст UTF-8 и брать\n"
                         "                      коды его символов в Windows-1251 (знак порядка\n"
                         "                      байтов отбрасывается, символ без кода - \"?\")\n"
                         "  -o, --output=ВЫХОД  сохранить в файл ВЫХОД, как сохраняет окно\n"
                         "                      (без добавления \".ASCII\")\n"
                         "  -h, --help          показать эту справку и выйти\n"
                         "  -v, --version       показать версию программы и выйти\n"
                         "\n"
                         "Код возврата: 0, если все прочитано и записано; 1, если какой-то\n"
                         "файл не прочитан или вывод не записан; 2 при неверных параметрах.\n"
                         "\n"
                         "Пример: printf 'Hi\\n' | %1 --encode=hex     выводит \" 48 69\"\n")
              .arg(program);
}

enum class Takes { Nothing, Value };

struct Option {
    const char* name;
    Takes takes;
};

// Ours, then Qt's own, which the application object reads and takes out of
// the command line; those are accepted here and unnamed in the help, as any
// Qt program does.
constexpr Option Options[] = {
    {"h", Takes::Nothing},
    {"help", Takes::Nothing},
    {"v", Takes::Nothing},
    {"version", Takes::Nothing},
    {"encode", Takes::Value},
    {"decode", Takes::Value},
    {"lf", Takes::Nothing},
    {"from-utf8", Takes::Nothing},
    {"o", Takes::Value},
    {"output", Takes::Value},
    {"platform", Takes::Value},
    {"platformpluginpath", Takes::Value},
    {"platformtheme", Takes::Value},
    {"plugin", Takes::Value},
    {"qwindowgeometry", Takes::Value},
    {"qwindowicon", Takes::Value},
    {"qwindowtitle", Takes::Value},
    {"session", Takes::Value},
    {"display", Takes::Value},
    {"geometry", Takes::Value},
    {"name", Takes::Value},
    {"title", Takes::Value},
    {"style", Takes::Value},
    {"stylesheet", Takes::Value},
    {"reverse", Takes::Nothing},
    {"widgetcount", Takes::Nothing},
    {"nograb", Takes::Nothing},
    {"dograb", Takes::Nothing},
    {"sync", Takes::Nothing},
};

const Option* Find(const QByteArray& name)
{
    for (const Option& option : Options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// An option as the user would type it: -h, --help.
QString Spelled(const QByteArray& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + cli::Printable(name);
}

QString ProgramName(const QByteArrayList& arguments)
{
    if (arguments.isEmpty())
        return QStringLiteral("charcodes");
    const QByteArray& path = arguments[0];
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.isEmpty() ? QStringLiteral("charcodes") : cli::Printable(name);
}

std::optional<convert::Radix> RadixNamed(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    if (lower == "dec")
        return convert::Radix::Dec;
    if (lower == "hex")
        return convert::Radix::Hex;
    if (lower == "bin")
        return convert::Radix::Bin;
    return std::nullopt;
}

}  // namespace

QByteArrayList Arguments(int argc, char** argv)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

// Read as bytes, so that a file's name keeps the bytes that name it. An
// option is a word after one dash or two (Qt's are written -platform xcb), its
// value after "=" or in the next argument; "--" ends the options, and "-"
// alone is a name.
CommandLine ParseCommandLine(const QByteArrayList& arguments)
{
    const QString program = ProgramName(arguments);
    QByteArrayList unknown;
    QString error;
    QByteArrayList positional;
    bool help = false, version = false, lf = false, fromUtf8 = false;
    std::optional<QByteArray> encode, decode, output;
    QByteArray lfSpelled, outputSpelled;

    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.startsWith('-')) {
            positional << argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const QByteArray body = argument.mid(argument.startsWith("--") ? 2 : 1);
        const qsizetype equals = body.indexOf('=');
        const QByteArray name = equals < 0 ? body : body.left(equals);
        std::optional<QByteArray> value;
        if (equals >= 0)
            value = body.mid(equals + 1);
        const Option* option = Find(name);
        if (!option) {
            unknown << name;
            continue;
        }
        if (option->takes == Takes::Nothing && value) {
            if (error.isEmpty())
                error = QStringLiteral("у параметра %1 не бывает значения").arg(Spelled(name));
            continue;
        }
        if (option->takes == Takes::Value && !value) {
            if (i + 1 >= arguments.size()) {
                if (error.isEmpty())
                    error = QStringLiteral("у параметра %1 нет значения").arg(Spelled(name));
                continue;
            }
            value = arguments[++i];
        }
        if (name == "h" || name == "help")
            help = true;
        else if (name == "v" || name == "version")
            version = true;
        else if (name == "encode")
            encode = value;
        else if (name == "decode")
            decode = value;
        else if (name == "from-utf8")
            fromUtf8 = true;
        else if (name == "lf") {
            lf = true;
            lfSpelled = name;
        } else if (name == "o" || name == "output") {
            output = value;
            outputSpelled = name;
        }
    }

    CommandLine command;
    if (error.isEmpty() && unknown.isEmpty() && !help && !version) {
        if (encode && decode)
            error = QStringLiteral("--encode и --decode не указываются вместе");
        else if (fromUtf8 && !encode)
            error = QStringLiteral("--from-utf8 действует только вместе с --encode");
        else if (!encode && !decode && (lf || output))
            error = QStringLiteral("%1 действует только вместе с --encode или --decode")
                        .arg(Spelled(lf ? lfSpelled : outputSpelled));
        else if ((encode || decode) && !RadixNamed(encode ? *encode : *decode))
            error = QStringLiteral("неизвестное основание \"%1\": нужно dec, hex или bin")
                        .arg(cli::Printable(encode ? *encode : *decode));
        else if (output && output->isEmpty())
            error = QStringLiteral("пустое имя файла у параметра %1").arg(Spelled(outputSpelled));
    }
    if (!unknown.isEmpty() || !error.isEmpty()) {
        command.action = CommandLine::Action::Refuse;
        QString names;
        for (const QByteArray& name : unknown)
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + Spelled(name);
        if (!unknown.isEmpty())
            error = (unknown.size() == 1 ? QStringLiteral("неизвестный параметр ")
                                         : QStringLiteral("неизвестные параметры "))
                + names;
        command.message = program + QStringLiteral(": ") + error + u'\n' + Usage(program)
            + QStringLiteral("Справка: %1 --help\n").arg(program);
        return command;
    }
    if (help) {
        command.action = CommandLine::Action::ShowHelp;
        command.message = Help(program);
        return command;
    }
    if (version) {
        command.action = CommandLine::Action::ShowVersion;
        command.message = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(CHARCODES_VERSION));
        return command;
    }
    if (encode || decode) {
        command.action = CommandLine::Action::Convert;
        command.job.direction = encode ? cli::Job::Direction::Encode : cli::Job::Direction::Decode;
        command.job.radix = *RadixNamed(encode ? *encode : *decode);
        command.job.lf = lf;
        command.job.fromUtf8 = fromUtf8;
        command.job.inputs = positional;
        // "-o -" is standard output, as "-" among the files is standard input.
        command.job.output = output && *output != "-" ? *output : QByteArray();
        return command;
    }
    if (!positional.isEmpty()) {
        command.localFile = positional.front();
        command.file = QString::fromLocal8Bit(command.localFile);
    }
    return command;
}

int Answer(const CommandLine& command)
{
    const QByteArray text = command.message.toLocal8Bit();
    const bool refused = command.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    std::fflush(stream);
    return refused ? 2 : 0;
}
