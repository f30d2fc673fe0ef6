/*
 * Checks that SafeSaveFile and WriteFileSafely write into a temporary file in the target's folder
 * and put it in the target's place only on commit. On a full disk, a cancel, destruction without
 * commit or a failed rename, the older file keeps its bytes. leftovers() lists every file in the
 * folder, hidden ones included, to catch temporary files left behind. Each test uses its own
 * QTemporaryDir.
 */
#include <sys/stat.h>

#include <QtTest>

#include "FileSizeLimit.h"
#include "platform/system/SafeSaveFile.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives a marker that no expected contents match.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check returns from this helper only; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Nothing but the target and what the test put there stays in the folder.
QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestSafeSaveFile : public QObject
{
    Q_OBJECT
private slots:
    void writesWholeFilePrivately()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.pdf"));
        writeRaw(target, "old");
        // The old file is 0644; the committed one must be 0600, so older permissions are not
        // carried over.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);

        SafeSaveFile file(target);
        QVERIFY(file.open());
        QVERIFY(file.tempName() != target);
        // Same folder as the target, so the final step is a rename within one file system.
        QCOMPARE(QFileInfo(file.tempName()).absolutePath(), QFileInfo(target).absolutePath());
        file.write("new contents");
        QCOMPARE(readAll(target), QByteArray("old")); // nothing in place before the commit
        QVERIFY(file.commit());

        QCOMPARE(readAll(target), QByteArray("new contents"));
        struct stat st{};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(leftovers(dir.path()), QStringList{QStringLiteral("out.pdf")});
    }

    void replacesLinkInsteadOfWritingThroughIt()
    {
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
        writeRaw(elsewhere, "someone else's file");
        const QString target = dir.filePath(QStringLiteral("backup.pbk"));
        // The target is a symbolic link to another file.
        QVERIFY(QFile::link(elsewhere, target));

        QString error;
        QVERIFY2(WriteFileSafely(target, "archive", &error), qPrintable(error));

        // The file behind the link is untouched, and the link itself is replaced by a regular
        // file.
        QCOMPARE(readAll(elsewhere), QByteArray("someone else's file"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readAll(target), QByteArray("archive"));
    }

    void failuresLeaveOlderFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk fills while writing") << QStringLiteral("full");
        QTest::newRow("cancelled") << QStringLiteral("cancel");
        QTest::newRow("dropped without commit") << QStringLiteral("drop");
        QTest::newRow("library wrote by name, then disk full") << QStringLiteral("byname");
    }
    void failuresLeaveOlderFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("book.xlsx"));
        writeRaw(target, "older workbook");
        // 256 KiB, four times the 64 KiB limit used below.
        const QByteArray big(256 * 1024, 'x');
        {
            SafeSaveFile file(target);
            QVERIFY(file.open());
            if (how == u"full") {
                // For this scope the 256 KiB cannot all be written, as on a full disk; commit must
                // fail and give a reason.
                FileSizeLimit limit(64 * 1024);
                file.write(big);
                QVERIFY(!file.commit());
                QVERIFY(!file.errorString().isEmpty());
            } else if (how == u"cancel") {
                file.write(big);
                file.cancelWriting();
            } else if (how == u"byname") {
                FileSizeLimit limit(64 * 1024);
                // A second QFile writes the temporary file by name; the size check shows the write
                // was cut short.
                QFile byName(file.tempName());
                QVERIFY(byName.open(QIODevice::WriteOnly));
                byName.write(big);
                byName.close();
                // The library's own failure is the caller's to see; here the
                // caller cancels on it.
                QVERIFY(QFileInfo(file.tempName()).size() < big.size());
                file.cancelWriting();
            } else {
                // The block ends without commit, so destruction alone must discard the write.
                file.write(big);
            }
        }
        QCOMPARE(readAll(target), QByteArray("older workbook"));
        // Only the target remains: in every case the temporary file was removed.
        QCOMPARE(leftovers(dir.path()), QStringList{QStringLiteral("book.xlsx")});
    }

    void renameFailureKeepsTarget()
    {
        QTemporaryDir dir;
        // A folder in the target's place cannot be replaced by a file.
        const QString target = dir.filePath(QStringLiteral("taken"));
        // A non-empty folder at the target's path makes the final rename fail. Files-only
        // leftovers() does not list the folder, so empty means no temporary file was left.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("taken/inside")));
        QString error;
        QVERIFY(!WriteFileSafely(target, "data", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(leftovers(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSafeSaveFile)
#include "tst_safesavefile.moc"
