// SPDX-License-Identifier: MIT
#pragma once
// The program's one window. It owns the input text, a TextDocument, which
// the input pane Memo1 views and edits and everything else reads: the codes
// the output pane Memo2 shows, Save, find, go to line and the UTF-8 bar. The
// text is the only input of both converters and Memo2 their only output: Memo1Change
// re-encodes (or, with immediate mode off, empties) Memo2 on every edit and
// radix change, and the "правка" menu decodes on demand. The "файл" menu
// handlers, and OpenFile for a file dropped on the window or named on the
// command line, hand the panes, the title and the two dialogs to the file
// commands in files/, which do the rest. Every control is a child of the
// window; the dialogs, which are no widgets, are its own members.

#include "convert/convert.h"
#include "files/commands.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "services/filedialog.h"
#include "text/textdocument.h"

#include <QMainWindow>

#include <QSize>

#include <functional>
#include <memory>

class ClientArea;
class EncodedInput;
class FindDialog;
class ReplaceDialog;
class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class Utf8Bar;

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
    QMenu* N1;  // "файл"
    QMenu* N2;  // "правка"
    QAction* N4;  // "Открыть"
    QAction* N5;  // "Сохранить"
    QAction* N6;  // "Сохранить как..."
    QAction* N8;  // "Выход", Ctrl+X
    QAction* N9;  // "Новый"
    QAction* N7;  // "Перевести в символы"
    QAction* N10;  // "Переводить срузу", checkable
    QAction* N11;  // "Найти…", Ctrl+F
    QAction* N12;  // "Найти далее", F3
    QAction* N13;  // "Перейти к строке…", Ctrl+G
    QAction* N14;  // "Заменить…", Ctrl+H
    QAction* N15;  // "Что за символ у курсора", Ctrl+I
    // Owned by the window like its controls; shown and hidden, never modal.
    FindDialog* FindDialog1;
    ReplaceDialog* ReplaceDialog1;
    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;

    // The text Memo1 shows and edits.
    TextDocument& inputText() { return *text_; }
    const TextDocument& inputText() const { return *text_; }

    // The check mark of "Переводить срузу": the codes follow every edit.
    bool ImmediateMode() const;
    // The radix of the checked radio button.
    convert::Radix radix() const;
    // What the file commands work on.
    files::Document document();
    // The bar above the input pane that offers a UTF-8 file as text.
    Utf8Bar* utf8Bar() const { return utf8Bar_; }

    // Handlers.
    void FormCreate();
    void Memo1Change();
    void Button1Click();
    void N7Click();
    void N10Click(bool checked);
    void N4Click();
    void N5Click();
    void N6Click();
    void N8Click();
    void N9Click();
    void N11Click();
    void N12Click();
    void N13Click();
    void N14Click();
    void N15Click();
    // Opens the file the system names by the bytes `localPath` as Open opens
    // the path chosen in its dialog.
    void OpenFile(const QByteArray& localPath);

protected:
    // Tab and Shift+Tab go round Memo1, Memo2, the checked radix button and
    // Button1 (while visible), whichever control has the focus.
    bool focusNextPrevChild(bool next) override;
    // Arrow keys on the radix buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The border is fixed in the normal state only; see fitFrame().
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createPanes();
    void createRadixGroup();
    void createButtonAndLabel();
    void createStatusBar();
    void createMenus();
    void setTabOrders();
    void connectControls();
    // Places the controls in a client area of the given size by their
    // anchors; the designed size gives the layout table itself.
    void layoutControls(QSize client);
    // Fixed size in the normal state; free while maximised, so that the
    // window can take the whole screen.
    void fitFrame();
    void acceptFileDrops();
    // A control the classic focus frame and group box are drawn on.
    void drawClassic(QWidget* control);
    // A handler wrapped at its edge, where an escaping error is reported.
    std::function<void()> edge(void (TForm1::*handler)());
    // What each handler does, named for it.
    void ShowCodesOrNothing();  // Memo1Change
    void Decode();  // N7Click: the characters of the codes in the input
    void ImmediateModeToggled(bool checked);  // N10Click
    void OpenFromDialog();  // N4Click
    void NewDocument();  // N9Click
    void AskAndGoToLine();  // N13Click
    void TellCharacterAtCaret();  // N15Click
    // Shows the codes of the input pane in the output pane.
    void Encode();
    void radixToggled(int id, bool checked);
    void stepRadix(int step);
    QRadioButton* radixButton(convert::Radix radix) const;
    // After an Open that loaded a file: the UTF-8 bar is offered for it.
    void afterOpen(bool loaded);
    // While the output pane shows the codes of the input pane in immediate
    // mode, unit k of its line L is byte k of the input's line L: the
    // selections follow each other through that, and the output pane keeps
    // the input caret's code in sight.
    bool panesLinked() const;
    // Marks the codes of the input selection; `follow` scrolls to the
    // caret's code as well.
    void markInputSelection(bool follow);
    void outputSelectionChanged();
    // The input position of unit `unit` of the linked output pane.
    Position inputPositionOf(OutputPane::UnitPlace unit) const;
    // The tip of what lies under `point` of `pane`'s viewport.
    void showPaneTip(QAbstractScrollArea* pane, const QPoint& point, const QPoint& global);

    // Made before every view of it and gone after them all (see ~TForm1).
    std::unique_ptr<TextDocument> text_;
    ClientArea* client_;
    QButtonGroup* radixGroup_;
    QAction* findPrevious_;  // Shift+F3, which no menu item shows
    Utf8Bar* utf8Bar_;
    std::unique_ptr<EncodedInput> encoded_;
    bool fromOutput_ = false;  // the input selection is being set from the output's
};

// The one instance, made at start-up by StartMainWindow() (window/startup.h).
extern TForm1* Form1;
