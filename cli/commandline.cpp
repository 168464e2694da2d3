// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "cli/say.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// The usage lines and the options, in the program's own language, as every
// message of the command line is.
QString Usage(const QString& program)
{
    // One arg() call fills the name in on all three lines, because QString::arg replaces every
    // occurrence of the lowest-numbered marker. A percent sign followed by a digit added to this
    // text would be read as a marker too.
    return QStringLiteral(
        "Использование: %1 [ПАРАМЕТРЫ] [ФАЙЛ]\n"
        "       %1 --encode=ОСНОВАНИЕ [--raw] [ЗАПИСЬ] [--lf] [-o ВЫХОД] [ФАЙЛ...]\n"
        "       %1 --decode=ОСНОВАНИЕ [--raw] [--lf] [-o ВЫХОД] [ФАЙЛ...]\n")
        .arg(program);
}

QString Help(const QString& program)
{
    // The arg() at the end binds to the second literal alone. Usage has already put the name into
    // its own lines, so a name that itself contains "%1" is not substituted a second time.
    return Usage(program)
        + QStringLiteral(
            "Показывает коды символов текста и переводит коды обратно в символы.\n"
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
            "С --raw каждый байт - код, CR и LF тоже, и обратный перевод дает\n"
            "ровно те же байты. --encode --raw пишет коды по 16 в строке;\n"
            "--decode --raw читает коды где угодно: слитно, как пишет xxd -p, или\n"
            "через любые пробелы, табуляции, запятые и переводы строк, с\n"
            "префиксом 0x (hex), 0b (bin), 0o (oct) или без, шестнадцатеричные\n"
            "цифры в любом регистре; выводит только байты кодов.\n"
            "\n"
            "Все, что --decode не прочел как код, считается; тогда в конце на\n"
            "стандартную ошибку идет строка: сколько символов пропущено и где\n"
            "первый из них (файл, строка, позиция), а код возврата - 4.\n"
            "\n"
            "Параметры:\n"
            "  -e, --encode=ОСНОВАНИЕ  коды символов: dec, hex, bin или oct\n"
            "                      (или 10, 16, 2, 8)\n"
            "  -d, --decode=ОСНОВАНИЕ  символы кодов, как \"Перевести в символы\";\n"
            "                      oct - только с --raw\n"
            "  --raw               каждый байт - код, CR и LF тоже\n"
            "  --lf                строки кончаются LF, а не CR LF\n"
            "  -o, --output=ВЫХОД  сохранить в файл ВЫХОД, как сохраняет окно\n"
            "                      (без добавления \".ASCII\")\n"
            "\n"
            "Запись кодов (ЗАПИСЬ), только с --encode, в любом сочетании:\n"
            "  --width=N           с --raw: N кодов в строке (16; 0 - все в одной)\n"
            "  --separator=ТЕКСТ   с --raw: между кодами строки (пробел); в конце\n"
            "                      строки - без пробелов на конце: \", \" дает \",\"\n"
            "  --lower             шестнадцатеричные цифры строчными: ff, а не FF\n"
            "  --prefix=ТЕКСТ      перед каждым кодом, например 0x\n"
            "  --c-array           каждый файл - массив C, как пишет xxd -i:\n"
            "                      unsigned char ИМЯ[] = { ... }; и\n"
            "                      unsigned int ИМЯ_len = N; в выбранном основании\n"
            "                      (0x48, 72, 0110, 0b01001000), по 12 кодов в строке;\n"
            "                      ИМЯ - из имени файла, как у xxd -i, или stdin\n"
            "  --array-name=ИМЯ    с --c-array: имя массива\n"
            "  --skip=N            пропустить первые N байт каждого файла\n"
            "  --length=N          взять не больше N байт каждого файла\n"
            "  --from-utf8         читать ФАЙЛ как текст UTF-8 и брать коды его\n"
            "                      символов в Windows-1251 (знак порядка байтов\n"
            "                      отбрасывается, символ без кода - \"?\")\n"
            "Без них коды пишутся, как их сохраняет окно: hex - заглавными,\n"
            "без префикса, каждый код после пробела.\n"
            "\n"
            "  -h, --help          показать эту справку и выйти\n"
            "  -v, --version       показать версию программы и выйти\n"
            "\n"
            "Код возврата: 0, если все прочитано и записано; 1, если какой-то\n"
            "файл не прочитан или вывод не записан; 2 при неверных параметрах и\n"
            "их значениях, и если --skip дальше конца файла (тогда ВЫХОД не\n"
            "записывается); 3, если ВЫХОД записан, но может быть еще не на\n"
            "диске; 4, если --decode пропустил символы (вывод записан).\n"
            "\n"
            "Примеры, с командами xxd и od, которые они заменяют:\n"
            "  printf 'Hi\\n' | %1 --encode=hex      выводит \" 48 69\" и CR LF\n"
            "  %1 -e hex --raw ФАЙЛ | %1 -d hex --raw   дает ровно ФАЙЛ\n"
            "  %1 -e hex --raw --lower --separator= --width=30 --lf ФАЙЛ\n"
            "                                          xxd -p ФАЙЛ, байт в байт\n"
            "  %1 -d hex --raw                  xxd -r -p\n"
            "  %1 -e hex --c-array --lf ФАЙЛ    xxd -i ФАЙЛ, байт в байт\n"
            "  %1 -e hex --raw --skip=16 --length=32 ФАЙЛ\n"
            "                                          xxd -p -s 16 -l 32 ФАЙЛ\n"
            "  %1 -e dec --raw ФАЙЛ             od -An -tu1 -v ФАЙЛ\n"
            "  %1 -e oct --raw --skip=16 --length=32 ФАЙЛ\n"
            "                                          od -An -to1 -v -j16 -N32 ФАЙЛ\n")
              .arg(program);
}

// Whether an option has a value. ParseCommandLine refuses Nothing written with "=" (--raw=1), and
// Value with neither "=" nor a following argument.
enum class Takes { Nothing, Value };

struct Option {
    // Written without dashes. It is compared with the whole word between the dashes and the first
    // "=".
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
    {"e", Takes::Value},
    {"d", Takes::Value},
    {"raw", Takes::Nothing},
    {"width", Takes::Value},
    {"lower", Takes::Nothing},
    {"prefix", Takes::Value},
    {"separator", Takes::Value},
    {"c-array", Takes::Nothing},
    {"array-name", Takes::Value},
    {"skip", Takes::Value},
    {"length", Takes::Value},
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

// The match is exact and case-sensitive, with no abbreviations and no value glued to a short
// option: "enc", "RAW" and "ehex" (from -ehex) all give null, which the caller reports as unknown.
// The pointer leads into the static table, so it stays valid and nobody frees it.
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
    // The dashes follow from the length of the name, not from what was typed: -raw is reported as
    // --raw. The empty name left by an argument like "-=x" is shown as "--".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + cli::Printable(name);
}

QString ProgramName(const QByteArrayList& arguments)
{
    // An empty list has no element 0 to read, so this test must come before the path is taken.
    if (arguments.isEmpty())
        return QStringLiteral("charcodes");
    const QByteArray& path = arguments[0];
    // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole word; "/usr/bin/charcodes"
    // gives "charcodes". A path ending in a slash leaves nothing, and the default name below is
    // used instead.
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.isEmpty() ? QStringLiteral("charcodes") : cli::Printable(name);
}

// By its name or its number: hex or 16.
std::optional<convert::Base> BaseNamed(const QByteArray& name)
{
    // Letter case does not matter, so HEX and Hex work as well. Nothing is trimmed: " 16" and
    // "0x10" fall through to nullopt.
    const QByteArray lower = name.toLower();
    if (lower == "dec" || lower == "10")
        return convert::Base::Dec;
    if (lower == "hex" || lower == "16")
        return convert::Base::Hex;
    if (lower == "bin" || lower == "2")
        return convert::Base::Bin;
    if (lower == "oct" || lower == "8")
        return convert::Base::Oct;
    return std::nullopt;
}

// The window's radix of a base it has; Oct has none.
convert::Radix RadixOf(convert::Base base)
{
    // Oct comes out as Dec here, a mere filler. Code that may meet Oct has to look at the base
    // instead, as LineStream does when it builds a CodeTable for an octal encoding.
    return base == convert::Base::Hex ? convert::Radix::Hex
        : base == convert::Base::Bin  ? convert::Radix::Bin
                                      : convert::Radix::Dec;
}

// A count as given: decimal digits only, no sign, below 2^63.
std::optional<std::uint64_t> CountNamed(const QByteArray& text)
{
    // Eighteen digits reach at most 999999999999999999, below 2^63, so the sum in the loop cannot
    // overflow. The limit is on the length of the text, so leading zeros count towards it.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    // Each digit moves the earlier ones up a decimal place: "16" goes 0, 1, 1 * 10 + 6 = 16. A
    // sign, a space or a letter anywhere refuses the whole text.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// The prefix of the codes of a C array in each base, as C writes them.
std::string ArrayPrefix(convert::Base base)
{
    switch (base) {
    case convert::Base::Hex:
        return "0x";
    case convert::Base::Bin:
        return "0b";
    case convert::Base::Oct:
        return "0";
    // Decimal needs no prefix, so it leaves the switch for the empty string below. The character
    // H, code 72, is written 0x48, 0b01001000, 0110 or plain 72.
    case convert::Base::Dec:
        break;
    }
    return {};
}

}  // namespace

// Copies each argument as raw bytes, up to its terminating zero, with no decoding. The program's
// path stays at index 0, which is why ParseCommandLine starts reading at 1.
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
    // The work goes in stages: the loop gathers the options, then the values are checked, then
    // their combinations. The returns after that are ordered by precedence: a bad value, a refusal
    // with the usage, help, version, conversion, and last the window.
    const QString program = ProgramName(arguments);
    // Unknown names are all gathered, to be listed in one message, while `error` keeps just the
    // first mistake found. If both exist, the unknown names are what is reported.
    QByteArrayList unknown;
    QString error;
    QByteArrayList positional;
    bool help = false, version = false, lf = false, fromUtf8 = false;
    bool raw = false, lower = false, cArray = false;
    // An empty optional means the option was not given, which differs from one given with an empty
    // value: --separator= asks for no separator, while leaving it out keeps the default. An option
    // given twice keeps its last value.
    std::optional<QByteArray> encode, decode, output;
    std::optional<QByteArray> width, prefix, separator, arrayName, skip, length;
    // The name last used for each, without dashes, so that a refusal speaks of -o to a user who
    // typed -o and of --output to one who typed that.
    QByteArray lfSpelled, outputSpelled;
    // The options that shape the codes an encoding writes, in the order
    // given, as spelled.
    QByteArrayList encodingOnly;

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
        // The first "=" splits, so a value may contain more of them: --prefix=a=b gives the name
        // "prefix" and the value "a=b".
        const qsizetype equals = body.indexOf('=');
        const QByteArray name = equals < 0 ? body : body.left(equals);
        std::optional<QByteArray> value;
        if (equals >= 0)
            value = body.mid(equals + 1);
        const Option* option = Find(name);
        // The loop goes on after an unknown name, to find the others. Whether it takes a value is
        // not known, so the argument after it is read as usual, as an option or a file.
        if (!option) {
            unknown << name;
            continue;
        }
        // An "=" with nothing after it counts as a value too, so --raw= is refused just as --raw=1
        // is.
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
            // The next argument is taken whatever it looks like, which lets "-o -" work; it also
            // means that "--prefix --raw" makes "--raw" the prefix. Advancing i keeps the value
            // from being read again as an option or a file.
            value = arguments[++i];
        }
        // The chain has no final else: Qt's own options match no branch and are dropped here
        // together with their values, so the xcb of "-platform xcb" does not end up among the
        // files. An option of ours added to the table needs a branch here, or it would be accepted
        // without effect.
        if (name == "h" || name == "help")
            help = true;
        else if (name == "v" || name == "version")
            version = true;
        else if (name == "encode" || name == "e")
            encode = value;
        else if (name == "decode" || name == "d")
            decode = value;
        else if (name == "raw")
            raw = true;
        else if (name == "from-utf8")
            fromUtf8 = true;
        else if (name == "lf") {
            lf = true;
            lfSpelled = name;
        } else if (name == "o" || name == "output") {
            output = value;
            outputSpelled = name;
        } else if (name == "width" || name == "lower" || name == "prefix" || name == "separator"
            || name == "c-array" || name == "array-name" || name == "skip" || name == "length") {
            // Recorded even when the value later proves bad. Without --encode, the first name in
            // this list is the one the refusal mentions.
            encodingOnly << name;
            if (name == "width")
                width = value;
            else if (name == "lower")
                lower = true;
            else if (name == "prefix")
                prefix = value;
            else if (name == "separator")
                separator = value;
            else if (name == "c-array")
                cArray = true;
            else if (name == "array-name")
                arrayName = value;
            else if (name == "skip")
                skip = value;
            else
                length = value;
        }
    }
    // Both branches are lvalues of the same type, so the reference binds to one of the two
    // variables and nothing is copied. When both options are given it is the encoding's value, but
    // that command line is refused below.
    const std::optional<QByteArray>& radixName = encode ? encode : decode;
    const std::optional<convert::Base> named = radixName ? BaseNamed(*radixName) : std::nullopt;
    // Dec stands in when no base was given or its name is unknown. It does not reach a job in
    // either case: without a base no job is made, and an unknown name sets valueError.
    const convert::Base base = named.value_or(convert::Base::Dec);
    // A value no option can take is said in one line, without the usage.
    QString valueError;
    // Does nothing for an option not given, for a good count, or when an earlier value error is
    // already kept. Thus the order of the calls below decides which of several bad values is
    // reported.
    const auto badCount = [&](const char* option, const std::optional<QByteArray>& text) {
        if (!text || CountNamed(*text) || !valueError.isEmpty())
            return;
        // Text made only of digits that CountNamed still refused must be longer than 18
        // characters, hence "too large"; "abc", "-1" or an empty value get the other message.
        const bool digits = !text->isEmpty()
            && std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
        // Both values go into a single arg() call, so a "%1" inside the user's text is printed as
        // it stands and not replaced.
        valueError = (digits ? QStringLiteral("слишком большое значение --%1: \"%2\"")
                             : QStringLiteral("неверное значение --%1: \"%2\": нужно целое число, "
                                              "0 или больше"))
                         .arg(QLatin1StringView(option), cli::Printable(*text));
    };
    // The limit is in bytes, not characters, and a value of exactly MaxAffix bytes still passes. A
    // Cyrillic letter in UTF-8 takes two of them.
    const auto tooLong = [&](const char* option, const std::optional<QByteArray>& text) {
        if (text && std::size_t(text->size()) > convert::CodeTable::MaxAffix
            && valueError.isEmpty())
            valueError = QStringLiteral("слишком длинное значение --%1: не больше %2 байт")
                             .arg(QLatin1StringView(option))
                             .arg(convert::CodeTable::MaxAffix);
    };
    // Runs before the three count checks and the two length checks, which leave an existing
    // message alone, so an unknown base is reported ahead of them.
    if (radixName && !named)
        valueError = QStringLiteral("неизвестное основание \"%1\": нужно dec, hex, oct или bin")
                         .arg(cli::Printable(*radixName));
    badCount("width", width);
    badCount("skip", skip);
    badCount("length", length);
    tooLong("prefix", prefix);
    tooLong("separator", separator);

    CommandLine command;
    // Combinations are judged only when the options themselves were read without a mistake and
    // neither help nor version is asked for: "--help --raw" shows the help instead of complaining
    // that --raw stands alone.
    if (error.isEmpty() && unknown.isEmpty() && !help && !version) {
        // The first branch that holds gives the message, so the order matters: the test for
        // neither --encode nor --decode comes before those that assume a direction. Branches that
        // require an empty valueError give way to the value's own message; the others take
        // precedence over it. With "--encode=foo --decode=hex" the user hears about the two
        // directions, not about "foo".
        if (encode && decode)
            error = QStringLiteral("--encode и --decode не указываются вместе");
        else if (fromUtf8 && !encode)
            error = QStringLiteral("--from-utf8 действует только вместе с --encode");
        else if (!encode && !decode && (lf || output || raw))
            error = QStringLiteral("%1 действует только вместе с --encode или --decode")
                        .arg(Spelled(lf  ? lfSpelled
                                : output ? outputSpelled
                                         : "raw"));
        else if (!encode && !encodingOnly.isEmpty())
            error = QStringLiteral("%1 действует только вместе с --encode")
                        .arg(Spelled(encodingOnly.front()));
        else if (valueError.isEmpty() && (width || separator) && !raw && !cArray)
            error = QStringLiteral("%1 действует только вместе с --raw или --c-array")
                        .arg(Spelled(width ? "width" : "separator"));
        else if (valueError.isEmpty() && arrayName && !cArray)
            error = QStringLiteral("--array-name действует только вместе с --c-array");
        else if (valueError.isEmpty() && decode && base == convert::Base::Oct && !raw)
            error = QStringLiteral("основание oct читается только с --raw");
        else if (valueError.isEmpty() && decode && raw && lf)
            error = QStringLiteral("--lf не действует вместе с --decode --raw: выводятся только "
                                   "байты кодов");
        else if (output && output->isEmpty())
            error = QStringLiteral("пустое имя файла у параметра %1").arg(Spelled(outputSpelled));
    }
    // Help and version win over a bad value, so "--help --width=abc" prints the help. An unknown
    // option or another error is left to the next block, which adds the usage.
    if (unknown.isEmpty() && error.isEmpty() && !valueError.isEmpty() && !help && !version) {
        command.action = CommandLine::Action::Refuse;
        command.message = program + QStringLiteral(": ") + valueError + u'\n';
        return command;
    }
    // Tested before help and version: "--help --bogus" is refused, since an unknown option or a
    // missing value outranks both.
    if (!unknown.isEmpty() || !error.isEmpty()) {
        command.action = CommandLine::Action::Refuse;
        QString names;
        for (const QByteArray& name : unknown)
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + Spelled(name);
        // Overwrites an earlier `error`, and words the message for one name or for several, as in
        // "--foo, -x".
        if (!unknown.isEmpty())
            error = (unknown.size() == 1 ? QStringLiteral("неизвестный параметр ")
                                         : QStringLiteral("неизвестные параметры "))
                + names;
        command.message = program + QStringLiteral(": ") + error + u'\n' + Usage(program)
            + QStringLiteral("Справка: %1 --help\n").arg(program);
        return command;
    }
    // Help comes before version when both are given, whatever their order on the command line.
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
    // Exactly one of the two is set by now, as both together were refused above. The values have
    // been checked as well, so the fields can be filled without further tests.
    if (encode || decode) {
        command.action = CommandLine::Action::Convert;
        cli::Job& job = command.job;
        job.direction = encode ? cli::Job::Direction::Encode : cli::Job::Direction::Decode;
        job.base = base;
        job.radix = RadixOf(base);
        // A C array is made of bytes, so --c-array turns raw on by itself. This is why --width and
        // --separator are accepted with either of the two.
        job.raw = raw || cArray;
        job.cArray = cArray;
        // A C array is written as xxd -i writes one, but in the base chosen.
        if (cArray) {
            // These are defaults and must be set before the user's own options are applied: a
            // given --prefix, --separator or --width replaces them, so --c-array --width=8 writes
            // 8 codes to a line instead of 12.
            job.lowerCase = true;
            job.prefix = ArrayPrefix(base);
            job.separator = ", ";
            job.width = 12;
        }
        // Joined with "or", because a plain assignment would undo the lower case just chosen for a
        // C array when --lower is absent.
        job.lowerCase = job.lowerCase || lower;
        if (prefix)
            job.prefix = prefix->toStdString();
        if (separator)
            job.separator = separator->toStdString();
        // Reading the optional without a test relies on badCount: a text that CountNamed cannot
        // read was refused before this point. The same holds for skip and length below. A width of
        // 0 puts all codes on one line.
        if (width)
            job.width = std::size_t(*CountNamed(*width));
        if (arrayName)
            job.arrayName = *arrayName;
        if (skip)
            job.skip = *CountNamed(*skip);
        // Left unset when not given, which means no limit; --length=0 is a limit too, and takes no
        // bytes at all.
        if (length)
            job.length = *CountNamed(*length);
        job.lf = lf;
        command.job.fromUtf8 = fromUtf8;
        // Handed over in the order given, with "-" still among them, for the job to interpret. An
        // empty output can stand for standard output because an empty name after -o was refused
        // earlier.
        command.job.inputs = positional;
        // "-o -" is standard output, as "-" among the files is standard input.
        command.job.output = output && *output != "-" ? *output : QByteArray();
        return command;
    }
    // The action is still Run, its default. Names after the first are ignored, and with none both
    // fields stay empty.
    if (!positional.isEmpty()) {
        command.localFile = positional.front();
        // Decoding can lose bytes that are not valid in the locale's encoding, so the text may not
        // lead back to the file; localFile keeps the exact name.
        command.file = QString::fromLocal8Bit(command.localFile);
    }
    return command;
}

// Meant for ShowHelp, ShowVersion and Refuse. ParseCommandLine leaves the message empty for Run
// and Convert, so for those this would print nothing and return 0.
int Answer(const CommandLine& command)
{
    const QByteArray text = command.message.toLocal8Bit();
    // Decides both the stream and the status: a refusal goes to standard error with 2, so it does
    // not mix with output sent into a pipe, while requested help or version text goes to standard
    // output with 0.
    const bool refused = command.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    // Hands the text from the stdio buffer to the system before returning, so it does not depend
    // on how the program ends afterwards.
    std::fflush(stream);
    return refused ? 2 : 0;
}
