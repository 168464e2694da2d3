// SPDX-License-Identifier: MIT
#include "services/errorreport.h"

#include "services/fileerror.h"
#include "services/message.h"

#include <exception>
#include <new>

namespace {

// The text of the exception being handled. Call only inside a catch block.
QString CurrentErrorText()
{
    try {
        throw;
    } catch (const FileError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Недостаточно памяти");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

}  // namespace

void ReportErrors(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        ShowMessage(CurrentErrorText());
    }
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The report itself must not throw out of the event loop either.
        try {
            ShowMessage(CurrentErrorText());
        } catch (...) {
        }
        return false;
    }
}
