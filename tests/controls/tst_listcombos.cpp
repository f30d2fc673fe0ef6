#include <QComboBox>
#include <QtTest>

#include "BookFixture.h"
#include "controls/ListCombos.h"
#include "session/DatMod.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

// The code behind a name list's combo box on an open book restored from the
// template: a chosen item's code, else the typed name's, made when new.
class TestListCombos : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private:
    Database &db() { return dm->bookData().MainDatabase; }

private slots:
    void init()
    {
        openPlace();
        QString folder = makeBook(u"book"_s);
        QVERIFY(!folder.isEmpty());
        QVERIFY(dm->OpenBook(u"book"_s, folder));
    }
    void cleanup() { closePlace(); }

    void comboCodeFollowsTheTypedName()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItem(u"自分"_s, 101);
        combo.addItem(u"家族"_s, 102);
        Table person(db(), u"Person.DB"_s);
        combo.setCurrentIndex(1);
        QCOMPARE(ComboToCode(&combo, person), 102);
        // Edited after choosing: the typed name counts, made when new.
        combo.setEditText(u"自分"_s);
        QCOMPARE(ComboToCode(&combo, person), 101);
        combo.setEditText(u"友人"_s);
        const int code = ComboToCode(&combo, person);
        QVERIFY(code > 100); // user persons are numbered above the system range
        QCOMPARE(db().scalar("SELECT NAME FROM Person WHERE CODE = ?", {code}).toString(), u"友人"_s);
        QCOMPARE(db().scalar("SELECT VISIBLE FROM Person WHERE CODE = ?", {code}).toInt(), 0);
        QCOMPARE(ComboToCode(&combo, person), code); // not made twice
        combo.setEditText(QString());
        QCOMPARE(ComboToCode(&combo, person), 0);
    }
};

QTEST_MAIN(TestListCombos)
#include "tst_listcombos.moc"
