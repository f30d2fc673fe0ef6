#pragma once

#include <memory>

#include <QtTest>

#include "BookFixture.h"
#include "PageContextFixture.h"
#include "books/FormDataOperation.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

// A book made from the shipped template, open with the session's queries
// and category caches as the management page has them, and the data
// operations dialog over it.
class DataOpPlace : public BookFixture::BookPlace
{
protected:
    std::unique_ptr<TDatModSql> sql;
    std::unique_ptr<TFormDataOperation> form;

    Database &db() { return dm->bookData().MainDatabase; }

    // Opens the book without the dialog, so that a test can add lines first.
    bool openDataOpBook()
    {
        openPlace();
        QString folder = makeBook(QStringLiteral("家計簿"));
        if (folder.isEmpty())
            return false;
        windows.skipHolidayCheck = true;
        if (!dm->OpenBook(QStringLiteral("家計簿"), folder))
            return false;
        sql = std::make_unique<TDatModSql>(dm->bookData());
        BookFixture::loadCaches(book(), db());
        book().values->CurLockDate = QDate();
        return true;
    }
    void openDataOpForm()
    {
        form = std::make_unique<TFormDataOperation>(BookFixture::testBook(dm.get(), sql.get()), dm.get(), nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void closeDataOpBook()
    {
        form.reset();
        sql.reset();
        book().values->CurLockDate = QDate();
        closePlace();
    }
};
