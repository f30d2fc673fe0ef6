/*
 * Reads one first-version table by checking its header in this process, then running an external
 * reader program on the file and decoding its output. That output is a QDataStream made of a magic
 * number, a field count, Shift-JIS field names, a row count, rows of values each tagged with a
 * kind byte, and the magic again. runReader waits for the program inside a local event loop, so
 * the window keeps running and a cancel from watch can kill the program. Any mismatch in the
 * stream throws EVer1DataError with the damaged-file message, and value looks cells up by field
 * name.
 */
#include "imexport/Ver1Table.h"

#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "engine/Utils.h"
#include "imexport/Ver1TableHeader.h"
#include "imexport/Ver1TableStream.h"
#include "platform/system/Folders.h"
#include "platform/system/ShiftJis.h"

#ifndef POMU_INSTALLED_HELPERS
// This is the helper folder relative to the program folder, used when the build does not define
// it.
#define POMU_INSTALLED_HELPERS "../libexec/pomuzenit"
#endif

namespace {

QString damagedText(const QString &fileName)
{
    return fileName + QStringLiteral(" が壊れているため読み込めません。");
}

// Runs the reader on path and gives its whole output; throws when the user
// cancels through watch or the reader cannot be run.
QByteArray runReader(const QString &path, const QString &fileName, Ver1ReadWatch *watch)
{
    // Checking for cancellation before launch means a read that has already been cancelled never
    // starts the process.
    if (watch && watch->Canceled())
        throw EVer1ReadCanceled();
    const QString program = Ver1Table::ReaderProgram();
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({path});
    // Standard error is discarded; only standard output is decoded.
    reader.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    bool canceled = false;
    // Either the reader finishing or a cancel from watch ends the loop; only the cancel sets
    // canceled.
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    if (watch) {
        QObject::connect(watch, &Ver1ReadWatch::canceled, &loop, [&] {
            canceled = true;
            loop.quit();
        });
    }
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted()) {
        throw EVer1DataError(fileName + QStringLiteral(" を読み込むプログラム ") + QString::fromLatin1(Ver1TableStream::ProgramName)
                             + QStringLiteral(" を起動できません。\n") + reader.errorString());
    }
    // The window goes on painting and hearing its キャンセル while the reader works.
    if (reader.state() != QProcess::NotRunning)
        loop.exec();
    if (canceled) {
        // The killed process is waited for before the exception is thrown.
        reader.kill();
        reader.waitForFinished();
        throw EVer1ReadCanceled();
    }
    if (reader.state() != QProcess::NotRunning)
        reader.waitForFinished();
    // A crash or a nonzero exit code is reported as a damaged table, not as a failure to run the
    // program.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        throw EVer1DataError(damagedText(fileName));
    // The whole output is taken at once after the process has ended.
    return reader.readAllStandardOutput();
}

} // namespace

QString Ver1Table::ReaderProgram()
{
    // The environment variable takes precedence over both locations.
    const QString given = qEnvironmentVariable("POMU_VER1TABLE_READER");
    if (!given.isEmpty())
        return given;
    // Beside the program in the build tree; among its helpers once installed.
    const QDir program(Folders::programFolder());
    const QString name = QString::fromLatin1(Ver1TableStream::ProgramName);
    const QString beside = program.filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // cleanPath resolves the ".." in the helper path. When neither candidate is executable, the
    // build-tree path is returned and starting it fails.
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral(POMU_INSTALLED_HELPERS "/") + name));
    return QFileInfo(installed).isExecutable() ? installed : beside;
}

Ver1Table Ver1Table::read(const QString &folder, const QString &fileName, const QStringList &required,
                          Ver1ReadWatch *watch)
{
    const QString path = JoinPath(folder, fileName);
    const QFileInfo info(path);
    // A missing file and an unreadable file get different messages.
    if (!info.isFile())
        throw EVer1DataError(fileName + QStringLiteral(" がありません。"));
    QFile file(path);
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly))
        throw EVer1DataError(fileName + QStringLiteral(" を読み込めません。"));
    // The reader is handed only a table whose header and blocks hold together.
    switch (Ver1TableHeader::read(file).fault) {
    case Ver1TableHeader::Fault::None:
        break;
    case Ver1TableHeader::Fault::Protected:
        throw EVer1DataError(fileName + QStringLiteral(" はパスワードで保護されているか壊れているため読み込めません。"));
    case Ver1TableHeader::Fault::Damaged:
        throw EVer1DataError(damagedText(fileName));
    }
    // The file is closed before the reader program opens the same path.
    file.close();

    const QByteArray bytes = runReader(path, fileName, watch);
    QDataStream in(bytes);
    // The stream version is fixed so that dates and numbers decode with the same encoding the
    // reader program writes.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 fieldCount = 0;
    in >> magic >> fieldCount;
    // The field count must be from 1 to 255; for example, 0 or 300 is rejected as damage.
    if (magic != Ver1TableStream::Magic || fieldCount == 0 || fieldCount > 255)
        throw EVer1DataError(damagedText(fileName));

    Ver1Table table;
    table.m_fileName = fileName;
    for (quint32 i = 0; i < fieldCount; ++i) {
        QByteArray name;
        in >> name;
        table.m_fields << fromShiftJis(name);
    }
    // Required fields are checked before any row is decoded, so a missing field is reported by
    // name without reading row data.
    for (const QString &name : required) {
        if (!table.hasField(name))
            throw EVer1DataError(fileName + QStringLiteral(" に項目「") + name + QStringLiteral("」がありません。"));
    }
    quint32 rowCount = 0;
    in >> rowCount;
    // Every value takes at least its kind's byte.
    if (in.status() != QDataStream::Ok || qint64(rowCount) * fieldCount > bytes.size())
        throw EVer1DataError(damagedText(fileName));
    // The size check above bounds this reservation: 1000 rows of 6 fields need at least 6000 bytes
    // of output to pass.
    table.m_rows.reserve(rowCount);
    // Decoding stops at the first stream error; the status check after the loop then rejects the
    // table.
    for (quint32 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
        QVariantList row;
        row.reserve(fieldCount);
        for (quint32 i = 0; i < fieldCount; ++i) {
            // kind starts as Empty, so a failed read of the kind byte adds an empty value rather
            // than reusing an old kind.
            quint8 kind = Ver1TableStream::Empty;
            in >> kind;
            switch (kind) {
            case Ver1TableStream::Empty:
                row << QVariant();
                break;
            case Ver1TableStream::Text: {
                QByteArray text;
                in >> text;
                row << fromShiftJis(text);
                break;
            }
            case Ver1TableStream::Date: {
                QDate d;
                in >> d;
                // An invalid date is stored as an empty value.
                row << (d.isValid() ? QVariant(d) : QVariant());
                break;
            }
            case Ver1TableStream::Integer: {
                qint32 v = 0;
                in >> v;
                row << int(v);
                break;
            }
            case Ver1TableStream::Number: {
                double v = 0;
                in >> v;
                row << v;
                break;
            }
            case Ver1TableStream::Logical: {
                bool v = false;
                in >> v;
                row << v;
                break;
            }
            // An unknown kind byte ends the read at once, because the rest of the stream cannot be
            // placed.
            default:
                throw EVer1DataError(damagedText(fileName));
            }
        }
        table.m_rows << row;
    }
    in >> magic;
    // The closing magic and atEnd together reject truncated output and output with trailing bytes.
    if (in.status() != QDataStream::Ok || magic != Ver1TableStream::Magic || !in.atEnd())
        throw EVer1DataError(damagedText(fileName));
    return table;
}

QVariant Ver1Table::value(int row, const QString &field) const
{
    const int column = m_fields.indexOf(field);
    // An unknown field name, or a row outside the table, gives an invalid QVariant; every row
    // holds fieldCount values, so a found column is always within its row.
    if (column < 0 || row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows.at(row).at(column);
}
