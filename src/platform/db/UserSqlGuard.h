#pragma once

#include <QString>
#include <QStringList>

class Database;

// The engine's own check of a statement a user typed (the SQL page). While a
// guard lives, the connection's authorizer asks it about every action of the
// statement being prepared (one guard for each statement), so the decision
// does not depend on how the text is written (EXPLAIN, comments, case,
// blanks): the engine names the action.
//
// Refused, the prepare fails and nothing is done: another database file
// (ATTACH, DETACH), every PRAGMA but a few that only read the book's layout
// (the key pragmas among them, which the engine would act on while merely
// preparing), transactions the page does not control, dropping, altering or
// renaming one of the program's tables, and triggers and views, which would
// change the book behind the program's back on every later save.
//
// What a statement does to the tables (a table made, dropped or changed, an
// index or a trigger dropped) is collected in tableChanges(), so the user can
// be told before the change is committed.
class UserSqlGuard
{
public:
    explicit UserSqlGuard(Database &db);
    ~UserSqlGuard();
    UserSqlGuard(const UserSqlGuard &) = delete;
    UserSqlGuard &operator=(const UserSqlGuard &) = delete;

    // Why the statement was refused, in Japanese; empty when it was not.
    QString refusal() const { return m_refusal; }
    // What the statement does to the book's tables, one line each ("テーブル「Note」を削除します。").
    QStringList tableChanges() const { return m_changes; }
    // The tables whose rows the statement itself inserts, changes or deletes
    // (not what triggers write on its behalf), as the engine names them.
    QStringList writtenTables() const { return m_written; }

    // The attached database that a shown result is kept in: no user
    // statement may reach it.
    static QString resultDatabaseName();

private:
    // The program's own objects on the connection are named pz_… (the table
    // of a shown result, the triggers that hold the journal to its rules):
    // no statement of the user's drops one. SQLITE_OK when the action is not
    // about them.
    int guardProgramObjects(int action, const QString &name);
    int decide(int action, const QString &first, const QString &second, const QString &database,
               const QString &inner);
    // The book's kept totals (KeptTotalsNames.h): read freely, written only by
    // their own triggers, never dropped or changed; nor are the triggers that
    // hold the journal's lines to their rules (JournalRuleNames.h).
    int decideKeptTotals(int action, const QString &first, const QString &second, const QString &inner);
    int refuse(const QString &why);
    void note(const QString &change);

    Database &m_db;
    QString m_refusal;
    QStringList m_changes;
    QStringList m_written;
    bool m_schemaChange = false; // the statement makes, drops or alters something
};
