// SPDX-License-Identifier: MIT
#pragma once
// The program's start-up, after the command line: the application object on
// the display, Qt's own texts in Russian, then the one window.

#include <memory>

class Application;
class QCoreApplication;
class TForm1;
struct CommandLine;

// The application object, named for the desktop entry. Without a display to
// open the window on, says so in one line on standard error and ends the
// program with status 1, where Qt itself would abort.
std::unique_ptr<Application> OpenApplication(int& argc, char** argv);

// Qt's own Russian texts (the file dialogs' labels and buttons, the panes'
// context menus), whatever the system's language is, since every text of the
// program is Russian. False when they are not installed; Qt's English stays.
bool LoadQtTranslations(QCoreApplication& application);

// Creates Form1 and shows it, with the keyboard focus in the input pane, then
// opens the file the command line names, as Open does.
std::unique_ptr<TForm1> StartMainWindow(const CommandLine& command);
