// SPDX-License-Identifier: MIT
#pragma once
// The replace dialog: a window of its own beside the main window, like the
// find dialog, which it never blocks. It looks for text or codes as the
// find dialog does and puts text or codes of the same radix in their place,
// one match at a time or all of them at once.
//
// Every change goes through the document. One match is one step of the
// history; all of them are one step too, however many: the new text is
// written in one pass over the old one, straight from where its bytes lie,
// and takes the old one's place whole, the old one going into the history
// as it is. When the matches all lie in a small part of the text, that part
// alone is written anew and replaced as an edit, so a few lines replaced in
// a large text copy no more than those lines. On a large text the work runs
// as long work, with its progress and "Отмена"; cancelled, it leaves the
// text as it was.

#include "convert/convert.h"
#include "text/search.h"
#include "text/units.h"

#include <QDialog>

#include <functional>

class InputPane;
class TextDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `text` through its view `pane`, which shows what was found.
    ReplaceDialog(TextDocument& text, InputPane& pane, QWidget* parent);

    // Shows the dialog with its first field focused and selected; codes
    // are read in `radix` from now on, until another is chosen.
    void start(convert::Radix radix);
    // Selects the next match after the selection, round the text.
    void findNext();
    // Replaces the match the selection holds, then selects the next one;
    // a selection that holds no match only finds the next.
    void replaceOne();
    // Replaces every match, or every one inside the selection when that
    // is asked for, as one step.
    void replaceAll();
    // What the dialog says of the last command.
    QString note() const;
    // Work on a text of `fromBytes` bytes or more runs as long work, which
    // reports every `places` places it tries and, for tests, waits `pause`
    // there.
    void setLongWork(std::int64_t fromBytes, std::int64_t places = search::ReportPlaces,
        std::function<void()> pause = {});

    QPlainTextEdit* what;  // what to find, lines and all
    QPlainTextEdit* with;  // what to put in its place
    QRadioButton* asText;
    QRadioButton* asCodes;
    QComboBox* radix;  // Dec, Hex, Bin, as the radix's value; for both fields
    QCheckBox* matchCase;
    QCheckBox* inSelection;  // only while the input pane has a selection
    QPushButton* nextButton;
    QPushButton* replaceButton;
    QPushButton* allButton;
    QPushButton* closeButton;
    QLabel* status;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parsed {
        std::string find;
        std::string replacement;
        bool ok = false;
    };
    // The two fields as bytes, or false with the note said.
    Parsed parse();
    search::Pattern pattern(const std::string& bytes) const;
    // Selects the next match from `origin`; false when there is none.
    bool selectNext(const search::Pattern& pattern, Position origin, QString& note);
    // Runs `work` inline or as long work by the size of the text; false
    // when the user cancelled it.
    bool run(
        const QString& title, const std::function<void(const std::function<void(double)>&)>& work);
    void present();
    void updateControls();
    QString notFound() const;

    TextDocument& text_;
    InputPane& pane_;
    search::FoldTable fold_;
    std::int64_t longFrom_;
    std::int64_t reportPlaces_;
    std::function<void()> pause_;
};
