// SPDX-License-Identifier: MIT
#pragma once
// Answers the modal dialogs and message boxes a command opens, in order, as a
// user would: types a name into a file dialog and accepts it, or cancels it;
// reads a message box and presses Enter. Records what each one showed.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileDialog;
class QWidget;

class ModalScript : public QObject {
    Q_OBJECT
public:
    // What a file dialog showed when it came up.
    struct DialogSeen {
        bool save = false;
        QString typedName;         // the text in its name field
        QString directory;
        QString selectedFilter;
        QStringList nameFilters;
    };
    // What a message box showed, and the state around it at that moment.
    struct MessageSeen {
        QString text;
        QString windowTitle;       // of `window`, while the box was up
        bool watchedExists = false;
        QByteArray watchedBytes;   // of the watched file, while the box was up
    };

    // `window` is the window whose title is recorded with each message.
    explicit ModalScript(QWidget* window = nullptr);

    // Next file dialog: set the name field to `name` (and pick filter entry
    // `filterIndex` when not negative), then accept.
    ModalScript& acceptFile(const QString& name, int filterIndex = -1);
    // Next file dialog: cancel it.
    ModalScript& cancelFile();
    // Next message box: record it and press Enter.
    ModalScript& answerMessage();
    // Each message box records this file's bytes as they were while it was up.
    ModalScript& watch(const QString& path);

    // Every step was taken and nothing came up that was not expected.
    bool finished() const;
    QString problems() const;

    QList<DialogSeen> dialogs;
    QList<MessageSeen> messages;
    QStringList messageTexts() const;

private:
    enum class Step { AcceptFile, CancelFile, AnswerMessage };
    struct Planned {
        Step step;
        QString name;
        int filterIndex;
    };

    void poll();
    void handleFileDialog(QFileDialog* dialog);
    void handleMessage(QWidget* box);

    QWidget* window_;
    QString watched_;
    QList<Planned> steps_;
    int next_ = 0;
    QStringList problems_;
    QTimer timer_;
};
