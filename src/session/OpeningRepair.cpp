// The repair at every opening of a book: what work cut short left removed,
// the check after an unclean end and the mend or refusal of a damaged book,
// the schema upgrade, the indexes made again, and the kept totals and the
// journal's rules settled.

#include "session/OpeningRepair.h"

#include <optional>

#include <QFileInfo>
#include <QScopeGuard>

#include "engine/BookCheck.h"
#include "engine/BookParts.h"
#include "engine/BookSchema.h"
#include "engine/CategoryCodeRules.h"
#include "engine/EngineWindows.h"
#include "session/BookPassword.h"
#include "session/CrashCheck.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/OwedNotes.h"
#include "engine/DerivedData.h"
#include "engine/JournalRules.h"
#include "engine/KeptLines.h"
#include "engine/MasterTotals.h"
#include "engine/RecordNumbers.h"
#include "engine/SchemaUpgrade.h"
#include "engine/Utils.h"
#include "engine/WorkProgress.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Query.h"
#include "platform/system/Exception.h"

bool TOpeningRepair::CheckDuplicateHimokuCodes(Database &db)
{
    Statement counts(db, LocalSql::translate(QStringLiteral("SELECT CODE , COUNT(CODE) AS COUNTCODE\n"
                                                            "FROM \"Himoku.db\"\nGROUP BY CODE")));
    QStringList duplicates;
    while (counts.next())
        if (counts.intValue(1) > 1)
            duplicates << counts.textValue(0);
    if (duplicates.isEmpty())
        return false;
    Windows().message(QStringLiteral("下記の費目・口座の内部コードが重複しています。\r") + duplicates.join(QLatin1Char(','))
                   + QStringLiteral("\r") + QStringLiteral("修正が必要です。"),
               MsgDlgType::Information, mbOK);
    // New categories must be numbered above every code in use.
    const int maxCode =
        db.scalar(LocalSql::translate(QStringLiteral("SELECT MAX(CODE) AS MAXCODE\nFROM \"Himoku.db\""))).toInt();
    const QVariant counter = db.scalar(QStringLiteral("SELECT MAXNO FROM AutoInc WHERE NAME = ?"),
                                       {QStringLiteral("himoku.db")});
    if (!counter.isValid() || counter.toInt() < maxCode)
        RecordNumbers::SetDataNo(db, QStringLiteral("Himoku.db"), maxCode);
    return true;
}

TOpeningRepair::TOpeningRepair(TDatMod &session) : m_dm(session), m_data(session.bookData()) {}

const TEngineWindows &TOpeningRepair::Windows() const
{
    return m_dm.Windows();
}

TBookRepair TDatMod::RepairDataFiles(const QString &folder)
{
    return TOpeningRepair(*this).RepairDataFiles(folder);
}

bool BookFoundDamaged(const QStringList &quickCheck)
{
    return quickCheck != QStringList{QStringLiteral("ok")};
}

struct TOpeningRepair::OpeningCheck
{
    // The lock file said damaged: the mark goes once the book is found sound
    // (or mended).
    bool markedDamaged = false;
    // The rest of the check runs aside of the shown book.
    bool checkAside = false;
    // The whole check runs before the book is shown.
    bool checkNow = false;
    // What the check aside has just found of the book it let go.
    QStringList foundAside;
};

TBookRepair TOpeningRepair::RepairDataFiles(const QString &folder)
{
    m_dm.CloseData(false);

    // The repair works alone on the book: another process that has it open
    // holds a shared lock, and then the repair is skipped without a word.
    TDatModLock ownLock;
    const bool usesBookLock = m_dm.m_lock.isHeld() && SamePath(m_dm.m_lock.folder(), folder);
    TDatModLock &lock = usesBookLock ? m_dm.m_lock : ownLock;
    if (!usesBookLock && !ownLock.acquireShared(folder))
        return {};
    if (!lock.tryExclusive())
        return {};
    const auto downgrade = qScopeGuard([&lock] { lock.makeShared(); });

    // What work cut short left behind goes, and a password change cut short
    // is finished, now that no other process has the book open and before
    // anything of the book is shown.
    FinishAbandonedWork(folder);

    try {
        Database db;
        db.setCipher(m_data.MainDatabase.cipher());
        db.open(m_dm.databasePath(folder), m_dm.m_password.BookKey());
        return repairOpenBook(db, folder, lock);
    } catch (const EAbort &) {
        return {};
    } catch (const std::exception &e) {
        Windows().message(ErrorText(e), MsgDlgType::Error, mbOK);
        return {};
    }
}

TBookRepair TOpeningRepair::repairOpenBook(Database &db, const QString &folder, TDatModLock &lock)
{
    const OpeningCheck check = planOpeningCheck(db, folder, lock);
    const QStringList problems = checkFindings(check, folder);
    const bool mended = BookFoundDamaged(problems);
    if (mended) {
        // Nothing writes into the book before its verdict is settled:
        // the mend works on copies and puts its own file in place.
        db.close();
        if (!mendOrRefuse(folder, problems, lock)) {
            sayEarlierNotes(folder, nullptr);
            return {TBookRepair::Outcome::DamagedBookRefused};
        }
        db.open(m_dm.databasePath(folder), m_dm.m_password.BookKey());
    }
    sayEarlierNotes(folder, &db);
    // Found sound (or mended): the mark of damage goes.
    if (check.markedDamaged)
        lock.markOpen();
    if (check.checkNow)
        m_dm.BookDamaged = false;

    // A book left at its older level is not opened: the program reads only
    // the current layout.
    if (!upgradeSchema(db, folder))
        return {TBookRepair::Outcome::SchemaUpgradeFailed};
    remakeMissingIndexes(db);
    settleTotalsAndRules(db, check.checkNow && !mended, check.checkAside);
    return {TBookRepair::Outcome::Done, check.checkAside};
}

TOpeningRepair::OpeningCheck TOpeningRepair::planOpeningCheck(Database &db, const QString &folder, TDatModLock &lock)
{
    const TCheckBeforeShowing asked = m_dm.m_crashCheck->takeCheckBeforeShowing();
    OpeningCheck check;
    // The engine's own journal brings a book through a crash whole, so the
    // check reads the whole file only when the last session did not close
    // the book; a twenty-year book then opens as fast as a new one.
    const bool closedCleanly = lock.wasClosedCleanly(m_dm.databasePath(folder));
    // After a session that did not end (the lock file still says open:
    // a kill, a crash, a power cut) the book is shown at once and the
    // rest of the check runs aside of it; nothing the user saves meanwhile
    // is written before it has ended. A book that met damage, one changed
    // while closed or brought from elsewhere, is checked before it is
    // shown. The schema's records are read here in either case: they are
    // few, and the opening's own writes (an index made again) must not go
    // by a damaged name.
    check.checkAside = !closedCleanly && !asked.asked && lock.wasLeftOpen();
    check.foundAside = asked.found;
    // A book found damaged stays marked so until a check passes it,
    // restored or mended: killed during this check, the program must not
    // leave it marked open, as the next start would show it before
    // checking it; nor may leaving it for another book mark it closed.
    check.markedDamaged = lock.wasDamaged();
    if (!check.markedDamaged) {
        lock.markOpen();
        m_dm.m_markedOpen = folder;
    }
    // Nor does the opening write into a book before its check has ended,
    // so that a book the check finds damaged is kept as it was found:
    // rows another writer left in the log of the kept totals, which the
    // opening folds into them, have the book checked before it is shown.
    if (check.checkAside) {
        try {
            check.checkAside = SchemaRecordProblems(db).isEmpty() && MasterTotals::LoggedRows(db) == 0;
        } catch (const EDatabaseError &) {
            check.checkAside = false;
        }
    }
    check.checkNow = !closedCleanly && !check.checkAside;
    return check;
}

QStringList TOpeningRepair::checkFindings(const OpeningCheck &check, const QString &folder)
{
    if (!check.checkNow)
        return {QStringLiteral("ok")};
    // Damage the check aside has just found is not looked for again.
    return check.foundAside.isEmpty() ? checkBeforeShowing(folder) : check.foundAside;
}

bool TOpeningRepair::upgradeSchema(Database &db, const QString &folder)
{
    try {
        UpgradeBookSchema(Windows(), db, folder);
    } catch (const EDatabaseError &e) {
        Windows().message(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

QString MissingIndexesCaption()
{
    return QStringLiteral("家計簿の索引を作っています");
}

void TOpeningRepair::remakeMissingIndexes(Database &db)
{
    const bool duplicates = CheckDuplicateHimokuCodes(db);
    QStringList missing;
    for (const TableDef &t : BookSchema::tables()) {
        if (duplicates && t.name == QLatin1String("Himoku"))
            continue;
        for (const IndexDef &index : t.indexes)
            if (!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index.name})
                     .isValid())
                missing << BookSchema::createIndexStatement(t, index, true);
    }
    if (missing.isEmpty())
        return;
    // An index of the journal takes seconds on a large book (a book of an
    // earlier version lacks those added since, or one another program
    // dropped): the user waits behind a bar, which creeps while each index
    // is made.
    WorkProgress bar(Windows(), MissingIndexesCaption());
    bar.setText(QStringLiteral("この家計簿に足りない索引を一度だけ作ります。"));
    const auto unwatch = qScopeGuard([&db] { db.setProgressHandler({}); });
    Transaction create(db, Database::TransactionMode::Immediate);
    for (qsizetype i = 0; i < missing.size(); ++i) {
        const qint64 from = i * 1000 / missing.size();
        bar.step(from, 1000);
        WatchStatement(db, bar, from, (i + 1) * 1000 / missing.size());
        db.exec(missing.at(i));
    }
    db.setProgressHandler({});
    create.commit();
    bar.step(1000, 1000);
}

void TOpeningRepair::settleTotalsAndRules(Database &db, bool compareTotals, bool checkAside)
{
    // The totals the book keeps of its journal: made for a book of an
    // earlier version (or one whose triggers were lost), and after a
    // session that did not end compared with the lines themselves, here
    // or by the check aside, until whose end they are not used (a mend
    // has just made them from the lines).
    TKeptTotalsTrust &trust = m_data.parts().keptTrust;
    MasterTotals::Settle(db, trust, compareTotals);
    if (checkAside)
        MasterTotals::AwaitComparison(trust);
    // The rules every writer of the journal meets, given to a book of an
    // earlier version or put back where another program took them away;
    // what was written without them that names no category is said.
    try {
        if (EnsureJournalBookRules(db)) {
            if (const QString stranded = StrandedCategoryCodesMessage(db); !stranded.isEmpty())
                Windows().message(stranded, MsgDlgType::Warning, mbOK);
        }
    } catch (const EDatabaseError &) {
        // A book that cannot be written now opens all the same, and gets
        // them at an opening that can write.
    }
}

QStringList TOpeningRepair::checkBeforeShowing(const QString &folder)
{
    // One bar over the check and the reading of the rows after it.
    WorkProgress checking(Windows(), BookCheckCaption());
    QStringList problems;
    try {
        const WorkProgress::Part pages(checking, 0, 600, 1000);
        problems = CheckBookIntegrity(Windows(), m_dm.databasePath(folder), m_dm.m_password.BookKey(), m_data.MainDatabase.cipher());
    } catch (const EDatabaseError &e) {
        return {e.message()};
    }
    if (BookFoundDamaged(problems))
        return problems;
    // The check walks the pages but decodes no row: after an unclean end
    // every row is read too, so that a book whose rows came to harm is known
    // before it is shown, and its backup kept apart from the generations
    // that can bring it back.
    try {
        const WorkProgress::Part rows(checking, 600, 1000, 1000);
        problems << ReadEveryRow(Windows(), m_dm.databasePath(folder), m_dm.m_password.BookKey(), m_data.MainDatabase.cipher());
    } catch (const EDatabaseError &e) {
        problems << e.message();
    }
    return problems;
}

void TOpeningRepair::sayEarlierNotes(const QString &folder, Database *db)
{
    if (m_dm.BookName.isEmpty() || !SamePath(folder, m_dm.DataFolder))
        return;
    const QString generations = m_dm.AutoBackUpFolder();
    QStringList said;
    QStringList paid;
    for (const TOwedNote &note : OwedNotes(generations, m_dm.BookName)) {
        if (note.ownRun)
            continue;
        paid << note.file;
        // The mend first, as its message said it before the lines kept.
        if (note.kind == TOwedNote::Kind::Mended) {
            said.prepend(DerivedDataMendedText(note.file));
            continue;
        }
        // A file never written, or taken into the book since, is no news.
        bool takenIn = false;
        try {
            takenIn = db && KeptLinesTakenIn(*db, note.mark);
        } catch (const EDatabaseError &) {
        }
        if (!QFileInfo::exists(note.file) || takenIn)
            continue;
        QString kept = QStringLiteral("保存していなかった明細は、家計簿に書き込まずに次のファイルに残してあります。"
                                      "まだ家計簿に取り込んでいません。家計簿を確かめてから、管理の"
                                      "「インポート／エクスポート」で取り込んでください。\r")
            + note.file;
        if (note.sealed)
            kept += QStringLiteral("\rこのファイルは家計簿のパスワードで保護されています。取り込むときに、"
                                   "この家計簿のパスワードを入力してください。");
        said << kept;
    }
    if (!said.isEmpty())
        Windows().message(QStringLiteral("前回プログラムが終わる前に、次のことをお知らせできませんでした。\r\r")
                       + said.join(QStringLiteral("\r\r")),
                   MsgDlgType::Information, mbOK);
    for (const QString &file : std::as_const(paid))
        PayNote(generations, m_dm.BookName, file);
}

bool TOpeningRepair::mendOrRefuse(const QString &folder, const QStringList &found, TDatModLock &lock)
{
    // The book as it was found is kept beside the generations before
    // anything writes into it, whatever comes of it.
    const bool ofTheSession = !m_dm.BookName.isEmpty() && SamePath(folder, m_dm.DataFolder);
    // One bar over the archive and the mend, the archive's writing and
    // syncing included.
    std::optional<WorkProgress> bar;
    if (ofTheSession)
        bar.emplace(Windows(), DamagedBookCaption(), WorkProgress::Cancel::No, m_dm.m_crashCheck->barAfterMs());
    QString notKept;
    bool kept = false;
    if (ofTheSession) {
        const WorkProgress::Part keeping(*bar, 0, 250, 1000);
        bar->setText(QStringLiteral("見つかったときの家計簿をバックアップしています"));
        kept = m_dm.WriteAutoBackUp(true, &notKept);
    }
    // Damage in what the program derives from the lines alone (the kept
    // totals, an index) costs the user nothing: it is made again from the
    // lines, said in one sentence, and the book opens.
    QString notMended;
    if (ofTheSession) {
        const WorkProgress::Part mending(*bar, 250, 1000, 1000);
        const DerivedMend mend = MendDerivedData(
            Windows(), m_dm.databasePath(folder), m_dm.m_password.BookKey(), m_data.MainDatabase.cipher(),
            [&](QString *why) {
                if (!kept && why)
                    *why = notKept;
                return kept;
            },
            &notMended, [&bar](const QString &step) { bar->setText(step); });
        if (mend == DerivedMend::Mended) {
            bar.reset();
            m_dm.m_crashCheck->sayMended(JoinPath(m_dm.AutoBackUpFolder(), DamagedBackUpName(m_dm.BookName)),
                                    m_dm.m_crashCheck->mendedBookNote());
            return true;
        }
        if (mend == DerivedMend::Failed)
            notMended = DerivedDataNotMendedText(notMended);
        else
            notMended.clear();
    }
    // The user has waited under this bar, or since the shown book went:
    // the comparison's bar that follows comes at once.
    const int adviceBarAfterMs = bar && bar->shown() ? 0 : m_dm.m_crashCheck->barAfterMs();
    bar.reset();
    m_dm.BookDamaged = true;
    // The next opening checks it again before it shows it, however this run
    // ends.
    lock.markDamaged();
    m_dm.m_crashCheck->sayDamaged(m_dm.databasePath(folder), found, notMended, notMended.isEmpty(), adviceBarAfterMs);
    return false;
}
