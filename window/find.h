// SPDX-License-Identifier: MIT
#pragma once
// The find dialog: a small window of its own beside the main window, which
// it never covers for long and never blocks. It looks for text or for codes
// in the input pane and selects the match there.
//
// A find runs on the GUI thread, in slices of about 20 ms between which the
// event loop runs: the window answers, and "Стоп" (or Esc) ends the find
// between two slices. The text is read where the input pane keeps it, never
// copied; any change of the text ends a running find, so no slice ever reads
// a text other than the one the find began on.

#include "convert/convert.h"
#include "text/search.h"
#include "text/textdocument.h"

#include <QDialog>
#include <QTimer>

#include <optional>

class InputPane;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Moves `dialog` off the rows of the input pane that bytes [from, to) lie
// on, the selection's caret at one end of them, when it covers them: above
// or below them, wherever the screen has room, and as little as it can.
void KeepClear(QWidget& dialog, const InputPane& pane, Position from, Position to);

class FindDialog : public QDialog, private TextDocument::Listener {
    Q_OBJECT
public:
    // Looks in `text`, whose view `pane` shows what was found.
    FindDialog(const TextDocument& text, InputPane& pane, QWidget* parent);
    ~FindDialog() override;

    // Shows the dialog with its field focused and selected; the codes are
    // read in `radix` from now on, until another is chosen.
    void start(convert::Radix radix);
    // Finds the next or the previous match of what the field holds, from
    // the selection of the input pane; with nothing to look for, shows the
    // dialog instead. Ignored while a find runs.
    void findNext(search::Direction direction);
    void stop();
    bool isSearching() const { return find_.has_value(); }
    // What the dialog says of the last find.
    QString note() const;
    // A slice of a find tries `places` starting places at a time until
    // `milliseconds` have gone by (at least one step a slice).
    void setSlice(std::int64_t places, int milliseconds);

    QPlainTextEdit* what;  // the pattern, lines and all
    QRadioButton* asText;
    QRadioButton* asCodes;
    QComboBox* radix;  // Dec, Hex, Bin, as the radix's value
    QCheckBox* matchCase;
    QPushButton* nextButton;
    QPushButton* previousButton;
    QPushButton* stopButton;
    QPushButton* closeButton;
    QLabel* status;

signals:
    // A find came to its end: found, not found, stopped or refused.
    void findEnded();

public slots:
    // Esc and the close box end a running find first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void present();
    void runSlice();
    void finish(const QString& note);
    // Any edit ends a search under way, whose places it may have moved.
    void textEdited(const TextDocument&, const TextDocument::Edit&) override { endOnEdit(); }
    void textReset(const TextDocument&, Line, bool) override { endOnEdit(); }
    void endOnEdit();
    void updateControls();

    const TextDocument& text_;
    InputPane& pane_;
    std::optional<search::Find> find_;
    search::FoldTable fold_;
    QTimer slices_;
    std::int64_t stepPlaces_;
    int sliceMilliseconds_;
    search::Direction direction_ = search::Direction::Forward;
    bool fromCodes_ = false;
};
