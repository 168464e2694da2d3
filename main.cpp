// SPDX-License-Identifier: MIT
// Start-up: the command line, the application, then the one window, shown
// with the keyboard focus in the input pane.

#include "cli/commandline.h"
#include "cli/job.h"
#include "services/errorreport.h"
#include "window/Unit1.h"
#include "window/startup.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace {

// A descriptor of 0-2 that the caller closed (charcodes FILE 2>&-) would go
// to the next file opened: the display's connection, say, and then what is
// said on standard error goes into it. Each is held by /dev/null first.
void HoldStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one.
        const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened != fd && opened >= 0)
            ::close(opened);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    HoldStandardDescriptors();

    // A file-size limit (ulimit -f) must make a write fail, to be reported
    // like any other failed save, rather than end the program by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);

    // Read before the application exists: --help, --version and the
    // converter need no display, and the converter no Qt GUI at all.
    const CommandLine command = ParseCommandLine(Arguments(argc, argv));
    if (command.action == CommandLine::Action::Convert)
        return cli::Run(command.job);
    if (command.action != CommandLine::Action::Run)
        return Answer(command);

    const std::unique_ptr<Application> application = OpenApplication(argc, argv);
    LoadQtTranslations(*application);
    const std::unique_ptr<TForm1> window = StartMainWindow(command);
    return application->exec();
}
