#pragma once

#include <memory>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "BookFixture.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/DatModSchema.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

// An empty book in a temporary folder, opened through the session (which
// installs its table events itself), plus a few categories of each kind.
struct JournalBook
{
    std::unique_ptr<TestEnv> env;
    // What the session asks through: no holiday check after the opening.
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;
    // The book object of dm, while it is open.
    TBookData *data = nullptr;
    int salary = 0;   // income category 給与
    int food = 0;     // expense category 食費 (tax 無指定)
    int bank = 0;     // account 銀行A
    int card = 0;     // credit account カードA

    void open()
    {
        env = std::make_unique<TestEnv>();
        const QString folder = env->path(QStringLiteral("books/家計簿"));
        QDir().mkpath(folder);
        {
            Database db;
            db.open(folder + QStringLiteral("/PomuZenitData.db"), QString(), true);
            DatModSchema::createEmptyBook(db);
            db.close();
            QFile ini(folder + QStringLiteral("/PomuZenitData.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[DataLevel]\nDataLevel=6\n");
        }
        dm = std::make_unique<TDatMod>(TestWindows::scripted());
        book().reg->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"),
                                         env->path(QStringLiteral("place")));
        windows = TestWindows();
        windows.skipHolidayCheck = true;
        dm->SetWindows(windows);
        data = &dm->bookData();
        QString f = folder;
        QVERIFY(dm->OpenBook(QStringLiteral("家計簿"), f));
        QVERIFY(dm->bookData().DataOpen);
        salary = addHimoku(QStringLiteral("給与"), 1, 0);
        food = addHimoku(QStringLiteral("食費"), 2, 3);
        bank = addHimoku(QStringLiteral("銀行A"), 5, 0);
        card = addHimoku(QStringLiteral("カードA"), 9, 0);
        BookFixture::loadCaches(book(), dm->bookData().MainDatabase);
        book().values->CurLockDate = QDate();
    }

    void close()
    {
        book().values->CurLockDate = QDate();
        data = nullptr;
        dm.reset();
        env.reset();
    }

    // The opened book as the parts of the program are handed it.
    TBook book() const { return BookFixture::testBook(dm.get()); }

    int addHimoku(const QString &name, int bunrui, int zeiAtukai)
    {
        Table &t = *dm->bookData().HimokuTbl;
        t.append();
        SetHimokuDefaults(t, bunrui);
        t.fieldByName(QStringLiteral("NAME"))->setAsString(name);
        t.fieldByName(QStringLiteral("ZEIATUKAI"))->setAsInteger(zeiAtukai);
        t.post();
        return t.fieldByName(QStringLiteral("CODE"))->asInteger();
    }

    TMeisaiClientDataSet &lines()
    {
        TMeisaiClientDataSet *m = MeisaiClt(dm->bookData());
        if (!m->isActive()) {
            // A page loads one day or slip; here none, so the lines start empty.
            m->setCommandText(QStringLiteral("SELECT * FROM MASTER.DB WHERE DATANO < 0"));
            m->open();
        }
        return *m;
    }
};
