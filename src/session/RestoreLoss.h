#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "platform/db/Database.h"

class TEngineWindows;

// What restoring the newest automatic backup of a damaged book would cost
// the user: the journal lines saved after that backup was written, found by
// comparing every line of the book, as far as its damage lets them be read,
// with the same line of the backup.
struct RestoreLoss
{
    // The newest automatic generation that is itself whole (it unpacks and
    // passes the check a restore makes), the one the advice names; empty
    // when there is none.
    QString archive;
    // Newer generations found damaged (or not to be unpacked), newest first,
    // and those the book's key does not open.
    QStringList damagedNewer;
    QStringList unopenedNewer;
    // When that generation was written; invalid when there is none.
    QDateTime backedUpAt;
    // Lines the book holds and the backup lacks, lines both hold with other
    // contents, and lines the backup holds and the book no longer does; each
    // -1 when that cannot be told (the backup or the book does not read, or
    // not under the key given, or the book's journal is damaged).
    int added = -1;
    int changed = -1;
    int deleted = -1;
    // The lines the backup holds and the book was not seen to hold cannot be
    // told deleted: the book's journal has rows its table no longer reaches
    // (its indexes hold more, or a page no tree reaches may be the
    // journal's). deleted is then -1, added and changed counted.
    bool deletionsUnprovable = false;
    // The dates of those lines, first and last (a changed line's date in
    // either book, a deleted one's in the backup).
    QDate first;
    QDate last;

    bool counted() const { return added >= 0 && changed >= 0 && deleted >= 0; }
};

// Measures the loss of restoring the newest whole generation of bookName in
// generationFolder over the damaged book file bookFile: each generation,
// newest first, is unpacked into a private temporary folder (removed again)
// and checked as a restore checks it, until one passes; then the two
// journals are read side by side in the order of their lines' numbers, a
// line of each at a time, under the bar of windows when it takes a moment
// (showAfterMs as WorkProgress takes it).
RestoreLoss MeasureRestoreLoss(const TEngineWindows &windows, const QString &generationFolder,
                               const QString &bookName, const QString &bookFile, const QString &key,
                               const CipherSettings &cipher, int showAfterMs = -1);

// What the advice to restore says of it: newer generations that are damaged,
// the backup's date and the lines added, changed and deleted after it, or
// nothing when there is no backup.
QString RestoreLossText(const RestoreLoss &loss);
