// SPDX-License-Identifier: MIT
#include "window/startup.h"

#include "cli/commandline.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What Qt says while the application object connects to the display, held
// back until it has: if it cannot, its several lines give way to one.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> held;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        held.push_back({type, context.category ? context.category : "", text});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray line = display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        ? QByteArray("charcodes: нет дисплея, окно открыть негде (DISPLAY не задан)\n")
        : "charcodes: не удается открыть окно на дисплее "
            + (display.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : display) + "\n";
    if (::write(STDERR_FILENO, line.constData(), std::size_t(line.size())) < 0) {
        // Nothing more can be said.
    }
    _exit(1);
}

// The working folder's bytes in front of a relative name, so that a name that
// is not UTF-8, in a folder that is not either, still names its file. Deep in
// a tree the full path can be longer than the system opens (PATH_MAX); the
// name as given, relative to the working folder that never changes, then
// stays, in the title too, and opens.
QByteArray AbsoluteLocalPath(const QByteArray& name)
{
    if (name.startsWith('/'))
        return name;
    std::vector<char> folder(4096);
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return name;
        folder.resize(folder.size() * 2);
    }
    QByteArray path(folder.data());
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path.size() < PATH_MAX ? path : name;
}

}  // namespace

std::unique_ptr<Application> OpenApplication(int& argc, char** argv)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.charcodes.Charcodes"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHARCODES_VERSION));
    qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<Application>(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
    // Qt's raster painting hands pieces of some fills to the global thread
    // pool; on a machine of many cores every repaint then wakes as many
    // threads, and a keystroke costs more in waking them than in painting.
    // The program itself runs nothing there.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return application;
}

bool LoadQtTranslations(QCoreApplication& application)
{
    // Dates and sizes in the file dialogs in the same language.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::unique_ptr<TForm1> StartMainWindow(const CommandLine& command)
{
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    window->Memo1->setFocus();
    // A name relative to the working folder stands for the full path, the
    // kind of name Open's dialog gives, in the title as well.
    if (!command.localFile.isEmpty())
        ReportErrors([&] { window->OpenFile(AbsoluteLocalPath(command.localFile)); });
    return window;
}
