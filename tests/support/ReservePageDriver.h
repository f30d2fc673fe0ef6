#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "chooser/FrameSelecter.h"
#include "engine/Holidays.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "reserve/FrameReserve.h"
#include "reserve/ReserveCardEditor.h"
#include "reserve/ReserveLinePanel.h"

// The 予約 page as a user meets it: the program started on a book from the
// template, the page shown, cards filled through its controls and selector.
struct ReservePageDriver : JournalPageDriver
{
    int food = 0, cash = 0;

    Database &db() { return dm->bookData().MainDatabase; }
    int count(const QString &where)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM Master WHERE ") + where).toInt();
    }

    // Scheduled lines written straight into the book file before a start.
    void addScheduled(const QDate &date, int gyono, int amount)
    {
        Database book;
        book.open(folder + QStringLiteral("/PomuZenitData.db"));
        static int dataNo = 90000;
        InsertJournalLine(book, {.dataNo = ++dataNo, .lineNo = gyono, .date = date.toString(Qt::ISODate),
                                 .amount = amount, .debit = food, .credit = cash, .reserved = 1,
                                 .style = TInputMode::Scheduled});
        book.close();
    }

    void readCodes()
    {
        Database book;
        book.open(folder + QStringLiteral("/PomuZenitData.db"));
        food = book.scalar(QStringLiteral("SELECT CODE FROM Himoku WHERE NAME = '食費' AND BUNRUI = 2")).toInt();
        cash = book.scalar(QStringLiteral("SELECT MIN(CODE) FROM Himoku WHERE NAME = '現金'")).toInt();
        book.close();
        QVERIFY(food > 0 && cash > 0);
    }

    // The program is started unless it runs already.
    TFrameReserve *openPage()
    {
        if (!window && !start())
            return nullptr;
        // Holidays of the years the cards use, so that no year is reported missing.
        const int year = QDate::currentDate().year();
        for (int y = year - 1; y <= year + 1; ++y)
            if (!YearHasHolidays(db(), y))
                GenerateYearInBook(db(), y, [this] { return RecordNumbers::GetNewDataNo(db(), QStringLiteral("DateList.db")); });
        if (!window->SelectPage(TPageNo::Reserve))
            return nullptr;
        return qobject_cast<TFrameReserve *>(window->frameOf(TPageNo::Reserve));
    }

    static void choose(TFrameReserve *page, QLineEdit *edit, const QString &name)
    {
        edit->setFocus();
        QTRY_VERIFY(page->FrSelecter->choiceCount() > 0);
        QVERIFY2(page->FrSelecter->LocateName(name), qPrintable(name));
        page->FrSelecter->Choose(Qt::NoModifier, Qt::Key_Return);
        QCOMPARE(edit->text(), name);
    }

    static void pick(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // A card on the shown tab: 食費 from 現金, an item name typed, a fixed
    // amount, posting day and months around today.
    void fillCard(TFrameReserve *page, const QString &item, const QString &amount, int day)
    {
        choose(page, page->CardEditor->DBEditHimoku, QStringLiteral("食費"));
        choose(page, page->CardEditor->DBEditAite, QStringLiteral("現金"));
        page->CardEditor->DBEditHinmei->setFocus();
        page->CardEditor->DBEditHinmei->insert(item);   // committed by the input method
        QTest::keyClick(page->CardEditor->DBEditHinmei, Qt::Key_Return);
        page->CardEditor->DBEditKingaku->setFocus();
        page->CardEditor->DBEditKingaku->selectAll();
        QTest::keyClicks(page->CardEditor->DBEditKingaku, amount);
        QTest::keyClick(page->CardEditor->DBEditKingaku, Qt::Key_Return);
        pick(page->CardEditor->DBCmbBoxPostDate, QString::number(day));
        const QDate prev = QDate::currentDate().addMonths(-1), next = QDate::currentDate().addMonths(1);
        pick(page->CardEditor->DBCmbBoxStartYear, QString::number(prev.year()));
        pick(page->CardEditor->DBCmbBoxStartMonth, QString::number(prev.month()));
        pick(page->CardEditor->DBCmbBoxEndYear, QString::number(next.year()));
        pick(page->CardEditor->DBCmbBoxEndMonth, QString::number(next.month()));
    }

    // The page with a card filled as above and saved with its lines.
    TFrameReserve *openSavedCard(const QString &item, const QString &amount, int day)
    {
        TFrameReserve *page = openPage();
        if (!page)
            return nullptr;
        fillCard(page, item, amount, day);
        if (!page->SaveCard() || !page->LinePanel->SaveLines())
            return nullptr;
        return page;
    }

    QVariant cardValue(int receiptNo, const QString &field)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM ReserveList WHERE RECEIPTNO = ?").arg(field), {receiptNo});
    }

};
