#pragma once
// The program's one window. The input pane Memo1 is the only input of both
// converters and the output pane Memo2 their only output: Memo1Change
// re-encodes (or, with immediate mode off, empties) Memo2 on every edit and
// radix change, and the "правка" menu decodes on demand. The "файл" menu
// handlers hand the panes, the title and the two dialogs to the file
// commands in files/, which do the rest.

#include "convert/convert.h"
#include "files/commands.h"
#include "platform/filedialog.h"
#include "platform/inputpane.h"
#include "platform/outputpane.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as in the layout.
    OutputPane* Memo2;
    InputPane* Memo1;
    QPushButton* Button1;
    QLabel* Label1;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;  // Dec
    QRadioButton* RadioButton2;  // Hex
    QRadioButton* RadioButton3;  // Bin
    QStatusBar* StatusBar1;
    QMenu* N1;                   // "файл"
    QMenu* N2;                   // "правка"
    QAction* N4;                 // "Открыть"
    QAction* N5;                 // "Сохранить"
    QAction* N6;                 // "Сохранить как..."
    QAction* N8;                 // "Выход", Ctrl+X
    QAction* N9;                 // "Новый"
    QAction* N7;                 // "Перевести в символы"
    QAction* N10;                // "Переводить срузу", checkable
    FileDialog* OpenDialog1;
    FileDialog* SaveDialog1;

    // The radix of the checked radio button.
    convert::Radix radix() const;
    // What the file commands work on.
    files::Document document();

    // Handlers.
    void FormCreate();
    void Memo1Change();
    void Button1Click();
    void N7Click();
    void N10Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N8Click();
    void N9Click();
};

// The one instance, made by main().
extern TForm1* Form1;
