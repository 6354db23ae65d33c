#pragma once

#include <QByteArray>
#include <QString>

namespace tarvolin {

// The main window's record, owned by it for its whole life: the shared folder fields, the state
// of the rename run and of the rename log. Paths are native bytes.
struct WindowState
{
    QByteArray pfad; // current folder, ends with the separator
    // the folder of the log, ends with the separator: the program's own folder where the user can
    // write in it, else the user's state folder (logFolder)
    QByteArray programmpfad;
    QByteArray datei; // during a run: the current file, then its full old path

    // Rename run. Counts are as wide as the file list can be long.
    qsizetype i = 0;
    QByteArray altname;
    QByteArray neuername;
    bool leerzeichengefunden = false;
    qsizetype bereinigt = 0;
    // of those, the files whose log row was written: only their blanks can be put back from it
    qsizetype logged = 0;
    qsizetype fehlerzahl = 0;
    QString fehlertext;
    QString meldung;
    int antwort = 0;

    // Rename log: date ("dd.mm.yyyy") and time ("hh:mm") of the row being written.
    QByteArray datum;
    QByteArray zeit;
};

} // namespace tarvolin
