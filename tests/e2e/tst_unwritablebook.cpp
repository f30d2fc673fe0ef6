#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/FrameDeru.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/MeisaiGrid.h"
#include "platform/ui/Application.h"

using namespace Qt::StringLiterals;

// A book whose folder stops taking new files while it is open (the engine
// writes its journal beside the book at every save): the line typed on the
// expense page is refused at F12 with the reason, and the close says how many
// lines it would drop before it drops them.
class TestUnwritableBook : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDeru *page = nullptr;

    TMeisaiClientDataSet *lines() const { return MeisaiClt(dm->bookData()); }

private slots:
    void init()
    {
        makeBook();
        page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
    }
    void cleanup()
    {
        page = nullptr;
        dropWorld();
    }

    void typedLineIsNeverDroppedWithoutAWord()
    {
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(food > 0);
        QVERIFY(page->LoadCell(food, -1, false, page->navigator()->PeriodStart));
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Tab);
        lines()->checkBrowseMode();
        QCOMPARE(window->UnsavedJournalLines(), 1);

        UnwritableFolder readOnly(folder);
        if (!readOnly.ok())
            QSKIP("no way to make a folder refuse new files here");
        {
            DialogQueue dialogs;
            dialogs.errorBox(u"家計簿のフォルダに書き込めないため、家計簿に書き込めませんでした。\r"_s + folder);
            page->MyDbGridMeisai->setFocus();
            QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
            QVERIFY(dialogs.done());
        }
        // The line is still there as typed, still to be saved.
        QCOMPARE(window->UnsavedJournalLines(), 1);
        QVERIFY(lines()->locate(u"HinmeiName"_s, u"パン"_s));
        {
            DialogQueue dialogs;
            dialogs.answer(mrNo, u"保存されていない 1 行は失われます。\r終了を強行しますか？"_s);
            QVERIFY(!window->close());
            QVERIFY(dialogs.done());
        }
        QVERIFY(window->isVisible());
        QCOMPARE(window->UnsavedJournalLines(), 1);
    }
};

// The program's own application object, so that an error escaping a key's
// handler is shown as the program shows it.
int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestUnwritableBook test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unwritablebook.moc"
