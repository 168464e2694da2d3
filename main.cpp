// Start-up: the application, then the one window, shown with the keyboard
// focus in the input pane. The program takes no command line.

#include "platform/errorreport.h"
#include "window/Unit1.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    Form1 = new TForm1;
    Form1->show();
    Form1->Memo1->setFocus();
    const int status = app.exec();
    delete Form1;
    Form1 = nullptr;
    return status;
}
