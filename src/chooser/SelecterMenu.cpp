// The selector's choice menu: copies, moves or deletes, in one go, the item or
// shop choices registered under the shown category, each confirmed by the
// user (or all at once with すべてはい).

#include <vector>

#include <QApplication>

#include "chooser/FormFukuHinmei.h"
#include "chooser/FormSelecterHimoku.h"
#include "chooser/FrameSelecter.h"
#include "engine/BookData.h"
#include "engine/MasterCodes.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Shows (or adds) under the destination category the choice rows of one
// parent: the parent's own row and its second level.
void copyChoiceRows(Table &list, Database &db, const QString &table, int from, int to, int parent)
{
    struct Row
    {
        int oya;
        int ko;
    };
    // The rows are read into memory inside their own block, which ends the statement before the
    // table is changed.
    std::vector<Row> rows;
    {
        Statement st(db, u"SELECT OYACODE, KOCODE FROM %1 WHERE HIMOKUCODE = ? AND OYACODE = ?"_s.arg(table));
        st.bind(1, from);
        st.bind(2, parent);
        while (st.next())
            rows.push_back({int(st.intValue(0)), int(st.intValue(1))});
    }
    const QString keys = u"HIMOKUCODE;OYACODE;KOCODE"_s;
    for (const Row &r : rows) {
        // A row that already exists under the destination is not appended again; it is only made
        // visible if it was hidden.
        if (list.locate(keys, QVariantList{to, r.oya, r.ko})) {
            Field *visible = list.fieldByName(u"VISIBLE"_s);
            if (!visible->asBoolean()) {
                list.edit();
                visible->setAsBoolean(true);
                list.post();
            }
            continue;
        }
        list.append();
        // If setting a field or posting fails, the appended row is cancelled so the table does not
        // stay in insert state. The error is rethrown, and the caller's transaction rolls back.
        try {
            list.fieldByName(u"HIMOKUCODE"_s)->setAsInteger(to);
            list.fieldByName(u"OYACODE"_s)->setAsInteger(parent);
            list.fieldByName(u"KOCODE"_s)->setAsInteger(r.ko);
            list.fieldByName(u"VISIBLE"_s)->setAsBoolean(true);
            list.post();
        } catch (...) {
            list.cancel();
            throw;
        }
    }
}

} // namespace

bool TFrameSelecter::RunChoiceOperation(int operation)
{
    // Operation 1 deletes, 2 copies and 3 moves. Any other number, or a list the menu does not
    // apply to, returns false at once.
    if (!MenuAllowed() || operation < 1 || operation > 3)
        return false;
    int destination = -1;
    // Only copy and move need a destination category, chosen in the form. Cancelling the form,
    // choosing nothing, or choosing the shown category ends the operation with nothing changed.
    if (operation != 1) {
        TFormSelecterHimoku form(m_context.book.sql, window());
        form.SetOperation(uint8_t(operation));
        form.SetListKind(SelectorKind);
        if (form.exec() != mrOk)
            return false;
        destination = form.GetSelectedCode();
        if (destination < 0)
            return false;
        if (destination == ListCode) {
            MessageDlg(u"同じ費目です。"_s, MsgDlgType::Information, mbOK);
            return false;
        }
    }
    const bool items = shownKind() == TSelectorKind::Item;
    Table &list = items ? *m_context.book.data->HinmeiLstTbl : *m_context.book.data->ShopLstTbl;
    const QString table = items ? u"HinmeiList"_s : u"ShopList"_s;
    WaitCursor wait;
    const QString verb = operation == 1   ? u"削除"_s
                         : operation == 2 ? HimokuCodeToName(*m_context.book.data, destination) + u"へコピー"_s
                                          : HimokuCodeToName(*m_context.book.data, destination) + u"へ移動"_s;
    const QString owner = HimokuCodeToName(*m_context.book.data, ListCode);
    std::vector<int> parents;
    bool all = false;
    // Each row is confirmed one at a time, and rows without a code (-1) are skipped. Abort stops
    // the whole operation before anything is written. No leaves that row out. Yes to all adds this
    // row and every later row without asking again.
    for (int i = 0; i < choiceCount(); ++i) {
        const int code = choiceCodeAt(i);
        if (code < 0)
            continue;
        if (!all) {
            const int answer =
                MessageDlg(u"%1 の  %2  を%3してよろしいですか？ "_s.arg(owner, choiceNameAt(i), verb),
                           MsgDlgType::Information, mbYes | mbNo | mbAbort | mbYesToAll);
            if (answer == mrAbort)
                return false;
            if (answer == mrNo)
                continue;
            all = answer == mrYesToAll;
        }
        parents.push_back(code);
    }
    if (parents.empty()) {
        MessageDlg(u"対象レコードはありません。"_s, MsgDlgType::Information, mbOK);
        return false;
    }
    // A second confirmation gives the number of rows to be changed, since the change cannot be
    // undone.
    if (MessageDlg(QString::number(parents.size()) + u" 件あります。\r実行すると元には戻せません。\r実行していいですか？"_s,
                   MsgDlgType::Information, mbYesNo)
        != mrYes)
        return false;
    Database &db = m_context.book.db();
    try {
        // All choices or none: a failure halfway leaves the lists as they were.
        Transaction transaction(db, Database::TransactionMode::Immediate);
        // A move runs both loops, copy then delete; a copy skips the delete loop and a delete
        // skips the copy loop.
        if (operation != 1)
            for (int parent : parents)
                copyChoiceRows(list, db, table, ListCode, destination, parent);
        if (operation != 2)
            for (int parent : parents) {
                Statement del(db, u"DELETE FROM %1 WHERE (HIMOKUCODE = ?) AND (OYACODE = ?)"_s.arg(table));
                del.bind(1, ListCode);
                del.bind(2, parent);
                del.exec();
            }
        transaction.commit();
    } catch (const std::exception &e) {
        // After the rollback the table re-reads its rows, so what it shows matches the database
        // again.
        if (list.isActive())
            list.refresh();
        MessageDlg(u"選択肢を変更できませんでした。何も変更していません。\n"_s + QString::fromUtf8(e.what()),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (list.isActive())
        list.refresh();
    // The list is reloaded with force because its SQL text is unchanged, and otherwise the query
    // would not be reopened.
    HideFormFukuHinmei(m_context.owner);
    reload(true);
    return true;
}
