// SPDX-License-Identifier: MIT
#pragma once
// An open or save dialog over QFileDialog that remembers, for the run only,
// the path and the filter entry last chosen in it. It decides icons and file
// types from names alone, so listing a folder never opens a file in it.

#include <QString>

class QWidget;

class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, QWidget* parent);

    // Filter in the form "description|pattern|description|pattern".
    void setFilter(const QString& filter);
    QString filter() const;

    // The path last chosen (empty at first), and the filter entry last chosen
    // (0 at first).
    QString fileName() const;
    int filterIndex() const;

    // Shows the dialog modally, opening at the remembered path and filter
    // entry. On OK remembers and returns true; on cancel keeps both and
    // returns false. An open dialog accepts a name that does not exist; a
    // save dialog never asks before overwriting and adds no extension.
    bool execute();

private:
    Kind kind_;
    QWidget* parent_;
    QString filter_;
    QString fileName_;
    int filterIndex_ = 0;
};
