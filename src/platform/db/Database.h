#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// An error of the database engine. The engine's own English text never stands
// alone before the user: errors the user can meet (a busy, damaged, read-only or
// full book, a transaction the engine gave up) carry a message of ours, with the
// engine's text as the detail under it.
class EDatabaseError : public std::runtime_error
{
public:
    EDatabaseError(const QString &message, int code = 0);
    // An error of ours carrying an engine code (a book another process
    // holds): its text is shown as it is.
    static EDatabaseError own(const QString &message, int code);
    // The text for the user: our message and the engine's text below it, or
    // the text as given when there is no message of ours for it.
    QString message() const { return m_message; }
    // What the engine said, as it said it.
    QString engineText() const { return m_engineText; }
    int code() const { return m_code; }
    // SQLITE_BUSY or SQLITE_LOCKED: another connection holds the book; the
    // record-number loops count this as one failed try.
    bool isBusy() const;
    // The book file itself is damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool isDamage() const;
    // The statement was stopped by the progress handler (SQLITE_INTERRUPT).
    bool isInterrupt() const;
    // An error after which the engine may have rolled the whole transaction
    // back by itself (full disk, I/O error, damage, no memory, read-only
    // file): nothing of the transaction may be trusted or written further.
    bool endsTransaction() const;

    // Our message for an engine error, empty when we have none.
    static QString userMessage(int code, const QString &engineText);

private:
    QString m_message;
    QString m_engineText;
    int m_code;
};

class Database;

// The cipher settings an encrypted book was keyed with. The library's defaults
// are those of its version of the day (version 3: 1,024-byte pages, 64,000
// PBKDF2-HMAC-SHA1 iterations, HMAC-SHA1 pages; version 4 changed all of them),
// so a book is always opened with its own settings, never the defaults, and a
// new key is always given the settings of version 3, which every version reads
// when told so.
struct CipherSettings
{
    int pageSize = 1024;
    int kdfIter = 64000;
    QString hmacAlgorithm = QStringLiteral("HMAC_SHA1");
    QString kdfAlgorithm = QStringLiteral("PBKDF2_HMAC_SHA1");

    // What every book keyed so far has.
    static CipherSettings version3() { return CipherSettings(); }
    bool operator==(const CipherSettings &other) const = default;
    // The statements that apply the settings to a database after its key:
    // "main" or an attached database's name. A library of version 4 or later
    // is first set to its compatibility with version 3 for a book keyed so.
    QStringList pragmas(const QString &schema = QStringLiteral("main")) const;
    // The major version of the cipher library linked in (3, 4, ...).
    static int libraryMajorVersion();
};

// One prepared statement. Parameters are bound by position (1-based) or by name
// (":Code"); values come back as QVariant: integers as qlonglong, reals as double,
// text as QString, NULL as an invalid QVariant.
class Statement
{
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value);
    void bind(const QString &name, const QVariant &value);
    int parameterCount() const;
    QString parameterName(int index) const;

    // Steps once; true while a row is available.
    bool next();
    // Runs to completion (for statements without result rows).
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    bool isNull(int column) const;
    qlonglong intValue(int column) const;
    double doubleValue(int column) const;
    QString textValue(int column) const;
    // The column's text as the engine holds it (UTF-8), valid until the next
    // step: a walk over many rows that compares a value with the last one
    // makes no string of it. A NULL gives an empty view.
    QByteArrayView textView(int column) const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// One SQLCipher connection on a book's database file. The book keeps the rollback
// journal (never WAL): a book may live on a network folder, where WAL's shared
// memory is unsafe, and the "-journal" file is what lets a crashed save roll back.
// A connection belongs to the thread that opened it: another thread that needs
// the book opens its own connection (statements made or stepped on another
// thread are refused).
class Database
{
public:
    enum class TransactionMode { Deferred, Immediate, Exclusive };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (and with create, makes) the file. A non-empty key is given to the
    // engine before anything is read, with the cipher settings, so an
    // encrypted book opens with it whatever the library's defaults.
    void open(const QString &path, const QString &key = QString(), bool create = false);
    // The cipher settings the next open() with a key uses (version 3's until set).
    void setCipher(const CipherSettings &cipher) { m_cipher = cipher; }
    CipherSettings cipher() const { return m_cipher; }
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Tests whether the key opens the file: false for a wrong or missing key.
    bool canRead();
    void rekey(const QString &key);

    void exec(const QString &sql);
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    void begin(TransactionMode mode = TransactionMode::Deferred);
    void commit();
    void rollback();
    bool inTransaction() const;

    qlonglong lastInsertRowId() const;
    int changes() const;

    // Milliseconds the engine itself waits on a locked book before answering busy.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }
    // What a connection does when the book is locked, asked before its own
    // wait (setBusyTimeout) counts: Wait holds the statement for as long as
    // it answers so, Refuse answers busy at once, None leaves it to the
    // connection's own wait. Kept across openings and timeout changes until
    // it is taken away (an empty function).
    enum class WriterHold { None, Wait, Refuse };
    void setWriterHold(std::function<WriterHold()> hold);
    // Called on the connection's own thread before it starts to write (a
    // transaction begun, or a statement that writes run outside one), while
    // no statement of it is under way: it may wait as long as it must (and
    // let the window's events in meanwhile), or refuse the write by
    // throwing. Kept across openings until it is taken away (an empty
    // function).
    void setBeforeWrite(std::function<void()> gate) { m_beforeWrite = std::move(gate); }
    // The wait every connection starts with: another process's commit holds the
    // book for a moment, which must not read as an error.
    static int defaultBusyTimeout();
    static void setDefaultBusyTimeout(int ms);

    // Work that may happen only once the outermost transaction has committed
    // (a change log forgetting what was written); rolledBack runs instead when
    // the transaction ends any other way. Outside a transaction committed runs
    // at once.
    void afterCommit(std::function<void()> committed, std::function<void()> rolledBack = {});
    // Work that belongs to every transaction of this connection and must be
    // written inside it: commit() runs it first, and should it throw, the
    // transaction is not committed. An empty function removes it.
    void setBeforeCommit(std::function<void()> work) { m_beforeCommit = std::move(work); }

    // Whether the engine reported a damaged file on this connection since it
    // was opened.
    bool damageSeen() const { return m_damageSeen; }
    // Told every time the engine reports a damaged file on this connection,
    // before the error is raised (it must not use the connection). Kept
    // across openings until it is taken away.
    void setOnDamage(std::function<void()> seen) { m_onDamage = std::move(seen); }
    // Records an error's kind (damage) before it is raised.
    void noteError(int code) const;

    // Long work of the engine (a listing of a whole journal, a statement a
    // user typed): while a handler is set, the engine calls it every so many
    // of its steps inside a statement's run, and a true answer interrupts the
    // statement, which then fails with SQLITE_INTERRUPT (isInterrupt). While
    // the handler runs, the connection must not be used: any statement made,
    // stepped or run then is refused with an error (working()).
    void setProgressHandler(std::function<bool()> handler, int steps = 20000);
    bool working() const { return m_working; }

    // Consulted by the engine for every action of a statement while it is
    // prepared (sqlite3_set_authorizer): the action code and its two
    // arguments, the database name and the trigger or view, if any. Answers
    // SQLITE_OK, SQLITE_DENY (the prepare fails) or SQLITE_IGNORE. An empty
    // function removes it.
    using Authorizer = std::function<int(int action, const QString &first, const QString &second,
                                         const QString &database, const QString &inner)>;
    void setAuthorizer(Authorizer authorizer);
    // Throws when the connection is inside its progress handler.
    void checkNotWorking() const;
    // Throws when called on another thread than the one that opened the
    // connection: a connection belongs to one thread (see open()).
    void checkThread() const;

    bool tableExists(const QString &table);
    QStringList tableNames();

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void raise(int code) const;
    // The error to raise for an engine code and text on this connection.
    EDatabaseError error(int code, const QString &engineText) const;

    // A number no other opening of a connection in this process had (0 while
    // closed): what was kept from one connection is told apart from a
    // connection opened since, even at the same address.
    quint64 openingNumber() const { return m_openingNumber; }

private:
    void finishTransaction(bool committed);

    sqlite3 *m_db = nullptr;
    std::thread::id m_owner;
    quint64 m_openingNumber = 0;
    QString m_path;
    CipherSettings m_cipher;
    mutable bool m_damageSeen = false;
    bool m_working = false;
    std::function<bool()> m_progress;
    int m_progressSteps = 20000;
    Authorizer m_authorizer;
    std::function<WriterHold()> m_writerHold;
    std::function<void()> m_beforeWrite;
    std::function<void()> m_onDamage;
    int m_busyTimeoutMs = 0;
    // The gate before a write, when one is set and no transaction is open.
    void beforeWrite();
    friend class Statement;
    static int progressCallback(void *self);
    static int busyCallback(void *self, int tries);
    static int authorizerCallback(void *self, int action, const char *a, const char *b, const char *db,
                                  const char *inner);
    std::function<void()> m_beforeCommit;
    bool m_inBeforeCommit = false;
    std::vector<std::function<void()>> m_onCommit;
    std::vector<std::function<void()>> m_onRollback;
};

// Rolls back unless committed: every multi-row write runs inside one of these so
// that an exception anywhere leaves the book as it was.
class Transaction
{
public:
    explicit Transaction(Database &db,
                         Database::TransactionMode mode = Database::TransactionMode::Deferred);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};
