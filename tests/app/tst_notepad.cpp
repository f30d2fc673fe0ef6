#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "PageContextFixture.h"
#include "../engine/JournalBook.h"
#include "DialogQueue.h"
#include "app/FormMemoRandum.h"
#include "books/DataOpSqlPage.h"
#include "diary/FrameMemoList.h"
#include "engine/BookNotepad.h"
#include "engine/TextFile.h"
#include "journal/DeruDiaryStrip.h"
#include "journal/DeruPageSettings.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

// The book's notepad and the text files it shares with other programs.
class TestNotepad : public QObject
{
    Q_OBJECT

    JournalBook book;

    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init() { book.open(); }
    void cleanup() { book.close(); }

    // A file is read in its encoding and written back in the same one, byte
    // for byte; a text Shift-JIS cannot hold is written as UTF-8 instead.
    void textFilesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        const QString memo = u"買い物メモ\n牛乳 ２本、ソ表示\n"_s;
        QTest::newRow("Shift-JIS") << toShiftJis(memo) << memo << u"sjis"_s;
        QTest::newRow("UTF-8") << memo.toUtf8() << memo << u"utf8"_s;
        QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + memo.toUtf8() << memo
                                                      << u"utf8"_s;
        QTest::newRow("empty") << QByteArray() << QString() << u"utf8"_s;
    }
    void textFilesKeepTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, written);
        const QString path = book.env->path(u"memo.txt"_s);
        writeBytes(path, bytes);
        QString read;
        TextEncoding encoding = TextEncoding::Utf8;
        QVERIFY(ReadTextFile(path, read, encoding));
        QCOMPARE(read, text);
        QVERIFY(WriteTextFile(path, read, encoding));
        QCOMPARE(bytesOf(path), written == u"sjis" ? toShiftJis(text) : text.toUtf8());
        // An emoji has no Shift-JIS form: the file becomes UTF-8 rather than lose it.
        const QString more = read + u"😀"_s;
        QVERIFY(WriteTextFile(path, more, encoding));
        QCOMPARE(encoding, TextEncoding::Utf8);
        QVERIFY(ReadTextFile(path, read, encoding));
        QCOMPARE(read, more);
    }

    // A book without "MemoRandum.txt" gives an empty notepad; closing writes
    // the file; 名前を付けて保存 leaves the book's file alone; a Shift-JIS file
    // of the first version is shown and kept in Shift-JIS.
    void notepadOfTheBook()
    {
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        QVERIFY(!QFile::exists(file));
        auto *pad = new TFormMemoRandum(book.book());
        QCOMPARE(pad->Memo1->toPlainText(), QString());
        pad->Memo1->setPlainText(u"通帳の記帳"_s);
        const QString other = book.env->path(u"覚書.txt"_s);
        QVERIFY(pad->SaveFileAs(other));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(bytesOf(other), u"通帳の記帳"_s.toUtf8());
        QPointer<TFormMemoRandum> guard(pad);
        QVERIFY(pad->close());
        QTRY_VERIFY(!guard);
        QCOMPARE(bytesOf(file), u"通帳の記帳"_s.toUtf8());

        writeBytes(file, toShiftJis(u"旧版のメモ"_s));
        pad = new TFormMemoRandum(book.book());
        QCOMPARE(pad->Memo1->toPlainText(), u"旧版のメモ"_s);
        pad->Memo1->appendPlainText(u"追記"_s);
        QVERIFY(pad->close());
        QCOMPARE(fromShiftJis(bytesOf(file)), u"旧版のメモ\n追記"_s);
        QVERIFY(dialogs.done());
    }

    // The notepad's own file, opened and closed without a key: the file keeps
    // its bytes and its time, whatever it holds. Typed into, it is written in
    // the encoding and with the line ends it had; a file that is not text,
    // or too large to edit, is shown read-only, saying why, and never written.
    void notepadLeavesItsFileAsItWas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("typed");   // the file after typing x追記 at its end; empty: unchanged
        QTest::addColumn<QString>("said");       // in the notice of a read-only notepad
        const QString memo = u"買い物メモ\n牛乳 ２本\n"_s;
        const QString crlf = QString(memo).replace(u"\n"_s, u"\r\n"_s);
        const QString more = u"x追記"_s;
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("UTF-8, LF") << memo.toUtf8() << (memo + more).toUtf8() << QString();
        QTest::newRow("UTF-8, CRLF") << crlf.toUtf8() << (crlf + more).toUtf8() << QString();
        QTest::newRow("UTF-8 with a byte order mark, CRLF") << bom + crlf.toUtf8() << bom + (crlf + more).toUtf8() << QString();
        QTest::newRow("Shift-JIS, LF") << toShiftJis(memo) << toShiftJis(memo + more) << QString();
        QTest::newRow("Shift-JIS, CRLF") << toShiftJis(crlf) << toShiftJis(crlf + more) << QString();
        QTest::newRow("line ends mostly CRLF") << QByteArray("a\r\nb\r\nc\n") << (u"a\r\nb\r\nc\n"_s + more).toUtf8()
                                               << QString();
        QByteArray sjisBad = toShiftJis(memo);
        sjisBad.insert(sjisBad.indexOf('\n') + 3, '\x80');
        QTest::newRow("Shift-JIS with one bad byte") << sjisBad << QByteArray() << u"（2 行目）"_s;
        QByteArray utf8Bad = memo.toUtf8();
        utf8Bad.insert(utf8Bad.indexOf('\n') + 4, '\xFF');
        QTest::newRow("UTF-8 with one bad byte") << utf8Bad << QByteArray() << u"（2 行目）"_s;
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << QByteArray()
                                << u"（3 行目）"_s;
        QTest::newRow("too large") << QByteArray(NotepadSizeLimit + 1, 'a') << QByteArray() << u"4.0 MB"_s;
    }
    void notepadLeavesItsFileAsItWas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, typed);
        QFETCH(QString, said);
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        const QDateTime past(QDate(2020, 1, 2), QTime(3, 4, 5));
        writeBytes(file, bytes);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        const auto openPad = [&] {
            auto *pad = new TFormMemoRandum(book.book());
            pad->show();
            return QPointer<TFormMemoRandum>(pad);
        };
        QPointer<TFormMemoRandum> pad = openPad();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        QCOMPARE(pad->readOnly(), typed.isEmpty());
        QCOMPARE(pad->LbNotice->isVisibleTo(pad), typed.isEmpty());
        QVERIFY2(pad->notice().contains(said) && (said.isEmpty() || pad->notice().contains(u"MemoRandum.txt"_s)),
                 qPrintable(pad->notice()));
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), bytes);
        QCOMPARE(QFileInfo(file).lastModified(), past);

        pad = openPad();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        QTest::keyClick(pad->Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(pad->Memo1, Qt::Key_X);
        // Japanese comes committed by the input method.
        QInputMethodEvent commit;
        commit.setCommitString(u"追記"_s);
        QCoreApplication::sendEvent(pad->Memo1, &commit);
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), typed.isEmpty() ? bytes : typed);
        if (typed.isEmpty())
            QCOMPARE(QFileInfo(file).lastModified(), past);
        QCOMPARE(QDir(book.dm->dataFolder()).entryList({u".MemoRandum*"_s}, QDir::Hidden | QDir::Files), QStringList());
        QVERIFY(dialogs.done());
    }

    // Typing into one line changes that line alone: the others keep their
    // bytes (a no-break space too) and each its own line end, a lone CR as
    // an older editor wrote it too; a line typed into keeps its end, a line
    // added takes the file's usual one.
    void notepadChangesOnlyTheLinesTyped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("typed");   // after x typed at the start of line 2 and 改行+y at the end of line 3
        const QString nbsp(QChar(0x00A0));
        const QString memo = u"家賃"_s + nbsp + u"５万\r\n電気\n水道\r\nガス\r\n"_s;
        const QString after = u"家賃"_s + nbsp + u"５万\r\nx電気\n水道\r\ny\r\nガス\r\n"_s;
        QTest::newRow("UTF-8, a no-break space, mixed line ends") << memo.toUtf8() << after.toUtf8();
        const QString sjis = u"家賃５万\r\n電気\n水道\r\nガス\n"_s;
        const QString sjisAfter = u"家賃５万\r\nx電気\n水道\r\ny\r\nガス\n"_s;
        QTest::newRow("Shift-JIS, mixed line ends") << toShiftJis(sjis) << toShiftJis(sjisAfter);
        // Mostly lone CRs: the line added ends as they do.
        const QString cr = u"家賃\r電気\r水道\r\nガス\n"_s;
        const QString crAfter = u"家賃\rx電気\r水道\r\ny\rガス\n"_s;
        QTest::newRow("UTF-8, lone CRs") << cr.toUtf8() << crAfter.toUtf8();
    }
    void notepadChangesOnlyTheLinesTyped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, typed);
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        writeBytes(file, bytes);
        QPointer<TFormMemoRandum> pad = new TFormMemoRandum(book.book());
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        QTest::keyClick(pad->Memo1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(pad->Memo1, Qt::Key_Down);
        QTest::keyClick(pad->Memo1, Qt::Key_X);
        QTest::keyClick(pad->Memo1, Qt::Key_Down);
        QTest::keyClick(pad->Memo1, Qt::Key_End);
        QTest::keyClick(pad->Memo1, Qt::Key_Return);
        QTest::keyClick(pad->Memo1, Qt::Key_Y);
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), typed);
        QVERIFY(dialogs.done());
    }

    // A character Shift-JIS lacks, typed into a Shift-JIS notepad: closing
    // asks before the file becomes UTF-8, naming the character. いいえ keeps
    // the file as it was and the typing in the window; はい writes the file
    // as UTF-8, every line's own end kept.
    void characterShiftJisLacksIsAskedAbout()
    {
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        const QByteArray bytes = toShiftJis(u"買い物\r\n牛乳\n"_s);
        writeBytes(file, bytes);
        QPointer<TFormMemoRandum> pad = new TFormMemoRandum(book.book());
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        QTest::keyClick(pad->Memo1, Qt::Key_End, Qt::ControlModifier);
        QInputMethodEvent commit;
        commit.setCommitString(u"鷗😀"_s);
        QCoreApplication::sendEvent(pad->Memo1, &commit);
        const QString asked = u"メモ帳のファイル「"_s + QDir::toNativeSeparators(file) + u"」は Shift-JIS で書かれていますが、入力された「鷗」は"_s;
        dialogs.answer(mrNo, asked);
        QVERIFY(!pad->close());
        QVERIFY(pad->isVisible());
        QCOMPARE(pad->Memo1->toPlainText(), u"買い物\n牛乳\n鷗😀"_s);
        QCOMPARE(bytesOf(file), bytes);

        dialogs.answer(mrYes, asked);
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), u"買い物\r\n牛乳\n鷗😀"_s.toUtf8());
        // Written as UTF-8, the notepad reads it so and asks nothing more;
        // the line that was last takes the file's usual line end.
        pad = new TFormMemoRandum(book.book());
        pad->Memo1->appendPlainText(u"追記"_s);
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), u"買い物\r\n牛乳\n鷗😀\r\n追記"_s.toUtf8());
        QVERIFY(dialogs.done());
    }

    // A notepad file its user made read-only stays so when the book opens,
    // and the notepad shows it read-only, saying so: typing goes nowhere
    // and closing writes nothing.
    void readOnlyNotepadFileIsOnlyShown()
    {
        DialogQueue dialogs;
        const QString folder = book.dm->dataFolder();
        const QString file = folder + u"/MemoRandum.txt"_s;
        writeBytes(file, "keep");
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QString f = folder;
        QVERIFY(book.dm->OpenBook(u"家計簿"_s, f));
        QCOMPARE(QFileInfo(file).permissions() & (QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        QPointer<TFormMemoRandum> pad = new TFormMemoRandum(book.book());
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        QVERIFY(pad->readOnly());
        QVERIFY(pad->LbNotice->isVisible());
        QVERIFY2(pad->notice().contains(u"「"_s + QDir::toNativeSeparators(file) + u"」は読み取り専用です。"_s),
                 qPrintable(pad->notice()));
        QTest::keyClicks(pad->Memo1, u"abc"_s);
        QCOMPARE(pad->Memo1->toPlainText(), u"keep"_s);
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QCOMPARE(bytesOf(file), QByteArray("keep"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(dialogs.done());
    }

    // The notepad of a book with a data password is kept inside the
    // encrypted book: closing writes no plain file, and the text comes back
    // with the next notepad.
    void notepadOfAProtectedBook()
    {
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        QStringList typed{u"pw"_s, u"pw"_s, u"pw"_s};
        book.windows.password = [&typed](const QString &, QString &password) {
            password = typed.takeFirst();
            return true;
        };
        QVERIFY(book.dm->ChangeDataPassword());
        QVERIFY(book.dm->LoginAndOpen());
        QVERIFY(typed.isEmpty());

        auto *pad = new TFormMemoRandum(book.book());
        pad->Memo1->setPlainText(u"暗証番号のメモ"_s);
        QPointer<TFormMemoRandum> guard(pad);
        QVERIFY(pad->close());
        QTRY_VERIFY(!guard);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!bytesOf(book.dm->dataFolder() + u"/PomuZenitData.db"_s).contains(u"暗証番号のメモ"_s.toUtf8()));
        pad = new TFormMemoRandum(book.book());
        QCOMPARE(pad->Memo1->toPlainText(), u"暗証番号のメモ"_s);
        delete pad;
        QVERIFY(dialogs.done());
    }

    // 名前を付けて保存 of the notepad and of the diary onto a name that is a
    // link to a file elsewhere: the link is replaced by the text, readable by
    // the user alone, and the file elsewhere stays as it was.
    void saveAsOntoALinkReplacesTheLink_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("notepad") << u"notepad"_s;
        QTest::newRow("diary") << u"diary"_s;
    }
    void saveAsOntoALinkReplacesTheLink()
    {
        QFETCH(QString, writer);
        const QString elsewhere = book.env->path(u"elsewhere.txt"_s);
        writeBytes(elsewhere, "VICTIM");
        const QString link = book.env->path(u"覚書.txt"_s);
        QVERIFY(QFile::link(elsewhere, link));
        if (writer == u"notepad") {
            TFormMemoRandum pad(book.book());
            pad.Memo1->setPlainText(u"通帳の記帳"_s);
            QVERIFY(pad.SaveFileAs(link));
        } else {
            TFrameMemoList diary(StandalonePageContext(book.dm->Book()));
            diary.DBMemo1->setPlainText(u"通帳の記帳"_s);
            QVERIFY(diary.SaveFileAs(link));
        }
        const QFileInfo written(link);
        QVERIFY(!written.isSymLink());
        QCOMPARE(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(bytesOf(link), u"通帳の記帳"_s.toUtf8());
        QCOMPARE(bytesOf(elsewhere), QByteArray("VICTIM"));
    }

    // Every box that saves its text into a file the user chooses (the
    // notepad's 名前を付けて保存, the 日記 page's, a journal page's diary
    // strip's, the SQL page's statement), saving over a Shift-JIS file with
    // CR LF line ends: only what was typed differs. A character Shift-JIS
    // lacks is asked about first, naming the file and the character; いいえ
    // leaves the file as it was and the text in its box, はい writes it as
    // UTF-8 with its lines' ends.
    void savingOverAShiftJisFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("answer"); // 0: nothing asked
        QTest::addColumn<QByteArray>("after");
        const QByteArray kept = toShiftJis(u"一行目\r\n二行目\r\n"_s);
        for (const char *writer : {"notepad", "diary", "diary strip", "SQL page"}) {
            QTest::addRow("%s, a line Shift-JIS holds", writer)
                << QString::fromLatin1(writer) << u"三行目"_s << 0 << toShiftJis(u"一行目\r\n二行目\r\n三行目"_s);
            QTest::addRow("%s, a character it lacks, いいえ", writer)
                << QString::fromLatin1(writer) << u"三行目鷗"_s << int(mrNo) << kept;
            QTest::addRow("%s, a character it lacks, はい", writer)
                << QString::fromLatin1(writer) << u"三行目鷗"_s << int(mrYes)
                << u"一行目\r\n二行目\r\n三行目鷗"_s.toUtf8();
        }
    }
    void savingOverAShiftJisFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, added);
        QFETCH(int, answer);
        QFETCH(QByteArray, after);
        const QString file = book.env->path(u"覚書.txt"_s);
        writeBytes(file, toShiftJis(u"一行目\r\n二行目\r\n"_s));
        const QString typed = u"一行目\n二行目\n"_s + added;
        DialogQueue dialogs;
        if (answer != 0)
            dialogs.answer(answer, u"「"_s + QDir::toNativeSeparators(file) +
                                       u"」は Shift-JIS で書かれていますが、入力された「鷗」は Shift-JIS にない文字です。"_s);
        bool saved = false;
        QString shown;
        if (writer == u"notepad") {
            TFormMemoRandum pad(book.book());
            pad.Memo1->setPlainText(typed);
            saved = pad.SaveFileAs(file);
            shown = pad.Memo1->toPlainText();
        } else if (writer == u"diary") {
            TFrameMemoList diary(StandalonePageContext(book.dm->Book()));
            diary.DBMemo1->setPlainText(typed);
            saved = diary.SaveFileAs(file);
            shown = diary.DBMemo1->toPlainText();
        } else if (writer == u"diary strip") {
            QWidget page;
            auto *main = new QVBoxLayout(&page);
            TDeruPageSettings settings(book.book());
            TDeruDiaryStrip strip(book.book(), settings, &page);
            strip.Build(new QWidget, main);
            strip.Memo->setPlainText(typed);
            saved = strip.SaveFileAs(file);
            shown = strip.Memo->toPlainText();
        } else {
            TDataOpSqlPage sql(book.book(), book.dm.get());
            sql.MemoSQL->setPlainText(typed);
            saved = sql.SaveSqlFile(file);
            shown = sql.MemoSQL->toPlainText();
        }
        QVERIFY(dialogs.done());
        QCOMPARE(saved, answer != int(mrNo));
        QCOMPARE(bytesOf(file), after);
        QCOMPARE(shown, typed);
    }

    // A file that cannot be written: the error, then "終了していいですか？";
    // No keeps the notepad with its text.
    void unwritableFileAsksBeforeClosing()
    {
        DialogQueue dialogs;
        const QString file = book.dm->dataFolder() + u"/MemoRandum.txt"_s;
        auto *pad = new TFormMemoRandum(book.book());
        pad->show();
        pad->Memo1->setPlainText(u"残す"_s);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        dialogs.answer(mrOk, u"MemoRandum.txt"_s).answer(mrNo, u"終了していいですか？"_s);
        QVERIFY(!pad->close());
        QVERIFY(pad->isHidden());
        QCOMPARE(pad->Memo1->toPlainText(), u"残す"_s);
        dialogs.answer(mrOk, u"MemoRandum.txt"_s).answer(mrOk, u"終了していいですか？"_s);
        QPointer<TFormMemoRandum> guard(pad);
        QVERIFY(pad->close());
        QTRY_VERIFY(!guard);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestNotepad)
#include "tst_notepad.moc"
