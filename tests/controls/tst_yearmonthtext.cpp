#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "controls/YearMonthText.h"

using namespace Qt::StringLiterals;

// The one rule of the year and month boxes: what was typed is read whole when
// the typing ends, as a year of the book or a month, or refused with a
// message naming the box, what was typed and what the box takes; the keys
// that make it up are never dropped on the way in.
class TestYearMonthText : public QObject
{
    Q_OBJECT

private slots:
    void readsOrRefuses_data()
    {
        QTest::addColumn<bool>("year");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");  // when taken
        QTest::addColumn<QString>("told"); // the whole refusal, empty when taken
        const QString years = u"1980から2079までの年を入れてください。"_s;
        const QString months = u"1から12までの月を入れてください。"_s;
        QTest::newRow("year") << true << u"2026"_s << 2026 << QString();
        QTest::newRow("first year, a space before") << true << u" 1980"_s << 1980 << QString();
        QTest::newRow("last year, a space after") << true << u"2079 "_s << 2079 << QString();
        QTest::newRow("full-width year") << true << u"２０２６"_s << 2026 << QString();
        QTest::newRow("1979") << true << u"1979"_s << 0 << u"年度の「1979」は入れられる範囲を超えています。"_s + years;
        QTest::newRow("2080") << true << u"2080"_s << 0 << u"年度の「2080」は入れられる範囲を超えています。"_s + years;
        QTest::newRow("minus") << true << u"-1"_s << 0 << u"年度の「-1」は入れられる範囲を超えています。"_s + years;
        QTest::newRow("digits past any number") << true << u"１２３４５６７８９０１２３４５６７８９０"_s << 0
                                                << u"年度の「12345678901234567890」は入れられる範囲を超えています。"_s + years;
        QTest::newRow("a day") << true << u"26/13/01"_s << 0 << u"年度の「26/13/01」は数として読めません。"_s + years;
        QTest::newRow("letters") << true << u"abc"_s << 0 << u"年度の「abc」は数として読めません。"_s + years;
        QTest::newRow("kana") << true << u"𠮷ああ"_s << 0 << u"年度の「𠮷ああ」は数として読めません。"_s + years;
        QTest::newRow("emptied") << true << u" "_s << 0 << u"年度には"_s + years;
        QTest::newRow("month") << false << u"12"_s << 12 << QString();
        QTest::newRow("full-width month with its zero") << false << u"０４"_s << 4 << QString();
        QTest::newRow("month 13") << false << u"13"_s << 0 << u"年度の「13」は入れられる範囲を超えています。"_s + months;
        QTest::newRow("month 0") << false << u"0"_s << 0 << u"年度の「0」は入れられる範囲を超えています。"_s + months;
        QTest::newRow("a year as a month") << false << u"1979"_s << 0
                                            << u"年度の「1979」は入れられる範囲を超えています。"_s + months;
        QTest::newRow("month and letter") << false << u"1x"_s << 0 << u"年度の「1x」は数として読めません。"_s + months;
    }
    void readsOrRefuses()
    {
        QFETCH(bool, year);
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(QString, told);
        QLineEdit box;
        box.setAccessibleName(u"年度"_s);
        const TTypedPeriod read = year ? ReadTypedYear(&box, typed) : ReadTypedMonth(&box, typed);
        QCOMPARE(read.refusal, told);
        QCOMPARE(read.taken(), told.isEmpty());
        if (read.taken())
            QCOMPARE(read.value, value);
    }

    // What the box holds when the typing ends is what was typed: no key is
    // dropped and no length cuts it, full-width digits come in as digits.
    void everyKeyStays_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("committed"); // by an input method after the keys
        QTest::addColumn<QString>("held");
        QTest::newRow("a day") << u"26/13/01"_s << QString() << u"26/13/01"_s;
        QTest::newRow("letters") << u"abc"_s << QString() << u"abc"_s;
        QTest::newRow("minus") << u"-1"_s << QString() << u"-1"_s;
        QTest::newRow("full-width digits") << QString() << u"１２３"_s << u"123"_s;
        QTest::newRow("41 characters") << u"2"_s << u"𠮷"_s + QString(39, u'あ') << u"2𠮷"_s + QString(39, u'あ');
    }
    void everyKeyStays()
    {
        QFETCH(QString, keys);
        QFETCH(QString, committed);
        QFETCH(QString, held);
        QLineEdit box;
        TakeEveryPeriodKey(&box);
        box.setText(u"2026"_s);
        box.selectAll();
        QTest::keyClicks(&box, keys);
        if (!committed.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(committed);
            QApplication::sendEvent(&box, &commit);
        }
        QCOMPARE(box.text(), held);
    }
};

QTEST_MAIN(TestYearMonthText)
#include "tst_yearmonthtext.moc"
