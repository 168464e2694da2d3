// SPDX-License-Identifier: MIT
#pragma once
// Takes a file dragged onto the window or one of its panes and reports its
// path, which the window then opens as Open does. Installed as an event
// filter on the window, on both panes and on their viewports (where a pane's
// drag events arrive). Only drags that carry a local file are taken;
// everything else, text dragged into the input pane above all, goes on to
// the widget as usual.

#include <QByteArray>
#include <QObject>

class QDropEvent;
class QMimeData;

class FileDrop : public QObject {
    Q_OBJECT
public:
    explicit FileDrop(QObject* parent = nullptr);

    // The first local file a drag carries, as the bytes the system names it
    // by (which need not be UTF-8); empty when it carries none.
    static QByteArray FirstLocalPath(const QMimeData* mime);

signals:
    // A local file was dropped: the first of those the drag carried.
    void dropped(const QByteArray& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes a drag of a local file as a copy (or a link); refuses it, and
    // returns false, when its source offers neither.
    static bool Take(QDropEvent* event);
};
