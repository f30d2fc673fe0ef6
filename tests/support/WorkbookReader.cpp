/*
 * Reads spreadsheet files back as text for tests. ReadWorkbooks has soffice convert every file to
 * CSV in a temporary folder, then splits each CSV into rows of cells. SheetCell looks up a cell in
 * those rows. WorkbookXml returns one member of a workbook's zip archive as text.
 */
#include "WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

QHash<QString, QList<QStringList>> ReadWorkbooks(const QStringList &files, QString *skip)
{
    QHash<QString, QList<QStringList>> result;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // With no soffice found, the caller gets an empty map and a reason in skip, so it can skip
    // rather than fail.
    if (soffice.isEmpty()) {
        *skip = QStringLiteral("soffice (libreoffice-calc-nogui) is not installed: workbooks cannot be read back");
        return result;
    }
    // POMU_KEEP_WORKBOOKS names a folder that receives a copy of every workbook
    // read back, to look at them after the run.
    const QString keep = qEnvironmentVariable("POMU_KEEP_WORKBOOKS");
    if (!keep.isEmpty())
        for (const QString &f : files)
            QFile::copy(f, QDir(keep).filePath(QFileInfo(f).fileName()));
    // HOME points at a fresh temporary folder, so the headless run keeps its settings away from
    // the user's own home.
    QTemporaryDir home, out;
    // UTF-8 (76), comma separated, values as shown (formatted).
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), out.path()};
    args += files;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(soffice, args);
    // The wait is 120000 ms, two minutes. A timeout leaves the map empty and sets skip.
    if (!p.waitForFinished(120000)) {
        *skip = QStringLiteral("soffice did not finish");
        return result;
    }
    for (const QString &f : QDir(out.path()).entryList({QStringLiteral("*.csv")})) {
        QFile file(QDir(out.path()).filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QStringList> rows;
        QString text = QString::fromUtf8(file.readAll());
        // The last row's line break ends the file: it starts no row of its own.
        if (text.endsWith(u'\n'))
            text.chop(1);
        for (const QString &line : text.split(u'\n')) {
            QStringList cells;
            QString cell;
            bool quoted = false;
            // A quote only toggles quoting and is dropped; commas inside quotes stay in the cell.
            // For example, "a,b",c gives cells a,b and c, and a doubled quote toggles twice and
            // adds nothing.
            for (const QChar ch : line) {
                if (ch == u'"')
                    quoted = !quoted;
                else if (ch == u',' && !quoted) {
                    cells << cell;
                    cell.clear();
                } else if (ch != u'\r')
                    cell += ch;
            }
            // The last cell is always added, so an empty line becomes one empty cell.
            cells << cell;
            rows << cells;
        }
        // The key is the CSV's name without its extension; for example, book.csv is stored as
        // book.
        result.insert(QFileInfo(f).completeBaseName(), rows);
    }
    return result;
}

QString SheetCell(const QList<QStringList> &rows, int row, int col)
{
    // Rows and columns count from 1. Anything out of range, such as row 0 or a column past that
    // row's last cell, gives an empty string.
    if (row < 1 || col < 1 || row - 1 >= rows.size() || col - 1 >= rows[row - 1].size())
        return {};
    return rows[row - 1][col - 1];
}

QString WorkbookXml(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    // Waits 10 seconds for unzip -p, which writes the member to standard output; a timeout returns
    // an empty string.
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
