/*
 * Runs the work inside one immediate transaction and reports database and record-number failures
 * as a message and false instead of an exception.
 */
#include "dialogs/SaveInTransaction.h"

#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"

bool SaveInTransaction(Database &db, const std::function<void()> &work, QString *why)
{
    try {
        db.begin(Database::TransactionMode::Immediate);
        try {
            work();
            db.commit();
        } catch (...) {
            // Rolls back only while a transaction is still open, then rethrows so the outer
            // handlers sort the failure.
            if (db.inTransaction())
                db.rollback();
            throw;
        }
    } catch (const EDatabaseError &e) {
        if (why)
            *why = QStringLiteral("データの保存に失敗しました。\r") + e.message();
        return false;
    } catch (const ERecordNumberError &e) {
        if (why)
            *why = QStringLiteral("データの保存に失敗しました。\r") + e.message();
        return false;
    }
    return true;
}
