// SPDX-License-Identifier: MIT
#pragma once
// Answers the modal dialogs and message boxes a test's actions open, in
// order, as a user would: types a name into a file dialog and accepts it, or
// cancels it; reads a message box and presses a key in it. A modal window
// runs its own event loop inside the handler that showed it, so each is
// found and answered from a timer. Records what each one showed.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QWidget;

class ModalScript : public QObject {
    Q_OBJECT
public:
    // What a file dialog showed when it came up.
    struct DialogSeen {
        bool save = false;
        QString title;
        QString typedName;  // the text in its name field
        QString directory;
        QString selectedFilter;
        QStringList nameFilters;
        QStringList texts;  // of its visible labels and buttons
    };
    // What a message box showed, and the state around it at that moment.
    struct MessageSeen {
        QString objectName;
        QString title;
        QString text;  // the label "text", else the box's text, else every label's
        QRect geometry;
        QStringList buttons;
        int labelWidth = 0;  // of the label "text"
        bool hasPixmap = false;
        QString windowTitle;  // of `window`, while the box was up
        bool watchedExists = false;
        QByteArray watchedBytes;  // of the watched file, while the box was up
        int overrideCursor = -1;  // the application's override cursor's shape, or -1 for none
    };

    // `window` is the window whose title is recorded with each message.
    explicit ModalScript(QWidget* window = nullptr);

    // Next file dialog: set the name field to `name` (and pick filter entry
    // `filterIndex` when not negative), then accept.
    ModalScript& acceptFile(const QString& name, int filterIndex = -1);
    // Next file dialog: cancel it.
    ModalScript& cancelFile();
    // Next file dialog: `answer` works its widgets and closes it, for a test
    // of the dialog itself.
    ModalScript& answerFile(std::function<void(QFileDialog*)> answer);
    // Next message box: record it and press `key` in it.
    ModalScript& answerMessage(int key = Qt::Key_Return);
    // After the steps, any number of message boxes, each recorded and
    // answered with Enter; only a file dialog is then unexpected.
    ModalScript& answerEveryMessage();
    // Each message box records this file's bytes as they were while it was up.
    ModalScript& watch(const QString& path);

    // Every step was taken and nothing came up that was not expected.
    bool finished() const;
    // Waits, the event loop running, until every step was taken or `ms` went
    // by; then as finished().
    bool waitFinished(int ms = 5000);
    // What went wrong, for a failure message: also how many steps were taken
    // when some were not.
    QString problems() const;

    QList<DialogSeen> dialogs;
    QList<MessageSeen> messages;
    QStringList messageTexts() const;

private:
    enum class Step { AcceptFile, CancelFile, AnswerFile, AnswerMessage };
    struct Planned {
        Step step;
        QString name;
        int filterIndex = -1;
        int key = Qt::Key_Return;
        std::function<void(QFileDialog*)> answer;
    };

    void poll();
    void handleFileDialog(QFileDialog* dialog);
    void handleMessage(QWidget* box);

    QWidget* window_;
    QString watched_;
    QList<Planned> steps_;
    qsizetype next_ = 0;
    bool everyMessage_ = false;
    QStringList problems_;
    QTimer timer_;
};
