#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "platform/db/Database.h"

// What restoring the newest automatic backup of a damaged book would cost
// the user: the lines of the journal the book holds that were saved after
// that backup was written (numbered after every line it holds), read from
// the book as far as its damage lets them be read.
struct RestoreLoss
{
    // When the newest backup was written; invalid when there is none.
    QDateTime backedUpAt;
    // The lines saved after it, -1 when that cannot be told (the backup or
    // the book does not read, or not under the key given).
    int lines = -1;
    // The dates of those lines, first and last.
    QDate first;
    QDate last;
};

// Measures the loss of restoring the generation newest of bookName in
// generationFolder over the damaged book file bookFile; the backup is
// unpacked into a private temporary folder, removed again.
RestoreLoss MeasureRestoreLoss(const QString &generationFolder, const QString &bookName, const QString &bookFile,
                               const QString &key, const CipherSettings &cipher);

// What the advice to restore says of it: the backup's date and the lines
// saved after it, or nothing when there is no backup.
QString RestoreLossText(const RestoreLoss &loss);
