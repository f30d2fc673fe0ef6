#include "platform/db/Database.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "platform/db/Currency.h"
#include "platform/system/WriteFailure.h"

namespace {

int busyTimeoutMs = 5000;

// A connection's settings (its key, its journal, a version number) are no
// write of the book the gate before writes must hold; the key must not even
// be prepared twice.
bool isPragma(const char *sql)
{
    while (sql && (*sql == ' ' || *sql == '\t' || *sql == '\r' || *sql == '\n'))
        ++sql;
    return sql && qstrnicmp(sql, "PRAGMA", 6) == 0;
}

} // namespace

QString EDatabaseError::userMessage(int code, const QString &engineText)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("家計簿はほかのプログラムが使用中です。しばらくしてからもう一度実行してください。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("家計簿のデータベースが壊れています。バックアップから復元してください。");
    case SQLITE_READONLY:
        return QStringLiteral("家計簿のデータベースに書き込めません。ファイルとフォルダの書き込み権限を確認してください。");
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空きが足りないため、家計簿に書き込めませんでした。");
    case SQLITE_IOERR:
        return QStringLiteral("家計簿のデータベースを読み書きできませんでした。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("家計簿のデータベースを開けません。");
    case SQLITE_NOMEM:
        return QStringLiteral("メモリが足りません。");
    default:
        break;
    }
    if (engineText.contains(QLatin1String("no transaction is active")))
        return QStringLiteral("書き込みの途中で変更が取り消されたため、家計簿には何も書き込まれていません。");
    return QString();
}

namespace {

QString composedMessage(const QString &engineText, int code)
{
    const QString own = EDatabaseError::userMessage(code, engineText);
    if (own.isEmpty() || engineText.startsWith(own))
        return engineText;
    return own + QStringLiteral("\r(") + engineText + QLatin1Char(')');
}

} // namespace

EDatabaseError::EDatabaseError(const QString &message, int code)
    : std::runtime_error(composedMessage(message, code).toStdString()),
      m_message(composedMessage(message, code)), m_engineText(message), m_code(code)
{
}

EDatabaseError EDatabaseError::own(const QString &message, int code)
{
    EDatabaseError e(message);
    e.m_code = code;
    return e;
}

bool EDatabaseError::isBusy() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool EDatabaseError::isDamage() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool EDatabaseError::isInterrupt() const
{
    return (m_code & 0xff) == SQLITE_INTERRUPT;
}

bool EDatabaseError::endsTransaction() const
{
    switch (m_code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

Statement::Statement(Database &db, const QString &sql) : m_db(db)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("データベースが開かれていません"));
    db.checkNotWorking();
    db.checkThread();
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.noteError(rc);
        throw EDatabaseError(msg + QStringLiteral(" [") + sql + QStringLiteral("]"), rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (value.userType() == qMetaTypeId<Currency>()) {
        // Money columns are REAL; four decimals are exact in a double of any
        // amount a household book holds.
        rc = sqlite3_bind_double(m_stmt, index, value.value<Currency>().toDouble());
    } else if (value.userType() >= QMetaType::User && !value.canConvert<QString>()) {
        // A value of a type without a text would be stored as '' and lose the data.
        throw EDatabaseError(QStringLiteral("パラメータ %1 の値の型 %2 は保存できません")
                                 .arg(index)
                                 .arg(QString::fromLatin1(value.typeName())));
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_text(m_stmt, index, value.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bind(const QString &name, const QVariant &value)
{
    QByteArray n = name.toUtf8();
    if (!n.startsWith(':') && !n.startsWith('@') && !n.startsWith('$'))
        n.prepend(':');
    const int index = sqlite3_bind_parameter_index(m_stmt, n.constData());
    if (index == 0)
        throw EDatabaseError(QStringLiteral("パラメータ %1 がありません").arg(name));
    bind(index, value);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int index) const
{
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

bool Statement::next()
{
    m_db.checkNotWorking();
    m_db.checkThread();
    // A statement that writes, about to run outside a transaction.
    if (!sqlite3_stmt_busy(m_stmt) && !sqlite3_stmt_readonly(m_stmt) && !isPragma(sqlite3_sql(m_stmt)))
        m_db.beforeWrite();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement reusable and the connection out of an implicit read.
    sqlite3_reset(m_stmt);
    m_db.raise(rc);
}

void Statement::exec()
{
    while (next()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(textValue(column));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(m_stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qlonglong Statement::intValue(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::doubleValue(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::textValue(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::textView(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

int CipherSettings::libraryMajorVersion()
{
    static const int major = [] {
        sqlite3 *db = nullptr;
        int version = 3;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                version = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                              .section(QLatin1Char('.'), 0, 0)
                              .toInt();
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return version > 0 ? version : 3;
    }();
    return major;
}

QStringList CipherSettings::pragmas(const QString &schema) const
{
    const QString at = QStringLiteral("PRAGMA \"%1\".").arg(schema);
    QStringList statements;
    if (libraryMajorVersion() >= 4 && *this == version3())
        statements << at + QStringLiteral("cipher_compatibility = 3");
    statements << at + QStringLiteral("cipher_page_size = %1").arg(pageSize)
               << at + QStringLiteral("kdf_iter = %1").arg(kdfIter);
    // Version 3 knows only these two algorithms and passes over the settings.
    statements << at + QStringLiteral("cipher_hmac_algorithm = %1").arg(hmacAlgorithm)
               << at + QStringLiteral("cipher_kdf_algorithm = %1").arg(kdfAlgorithm);
    return statements;
}

Database::Database() = default;

Database::~Database()
{
    m_working = false;
    close();
}

void Database::open(const QString &path, const QString &key, bool create)
{
    close();
    if (!create && !QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("データベースファイルがありません: %1").arg(path));
    // A connection is used by the thread that opened it and by no other
    // (checkThread), so the engine's own lock around every call, column reads
    // included, would guard nothing: it is left out.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("open failed");
        sqlite3_close(db);
        throw EDatabaseError(msg, rc);
    }
    m_db = db;
    m_path = path;
    m_owner = std::this_thread::get_id();
    static std::atomic<quint64> openings{0};
    m_openingNumber = ++openings;
    // What was set on the last connection holds for this one.
    if (m_progress)
        sqlite3_progress_handler(m_db, m_progressSteps, &Database::progressCallback, this);
    if (m_authorizer)
        sqlite3_set_authorizer(m_db, &Database::authorizerCallback, this);
    try {
        if (!key.isEmpty()) {
            QString quoted = key;
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            exec(QStringLiteral("PRAGMA key = '%1'").arg(quoted));
            for (const QString &statement : m_cipher.pragmas())
                exec(statement);
        }
        setBusyTimeout(busyTimeoutMs);
        // Only when the key is right can the journal mode be set; a wrong key is
        // reported by canRead() rather than here.
        if (canRead()) {
            exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            // A transaction commits when its journal is deleted; only EXTRA
            // syncs the folder after that delete. Under FULL a power cut can
            // bring the journal back, hot, and the next opening rolls back a
            // save the program had reported done.
            exec(QStringLiteral("PRAGMA synchronous = EXTRA"));
            exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
            // A row that INSERT OR REPLACE (or UPDATE OR REPLACE) pushes out
            // of a table is deleted like any other: its delete triggers run.
            exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
        }
    } catch (...) {
        close();
        throw;
    }
}

void Database::close()
{
    checkNotWorking();
    if (m_db) {
        // Whatever was waiting on a transaction of this connection ends with it.
        finishTransaction(false);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_openingNumber = 0;
    m_damageSeen = false;
}

bool Database::canRead()
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Only a file the key does not open is "cannot read": a busy book is
    // another process at work, and it is said as that, never taken for a
    // protected or missing one.
    if (rc == SQLITE_OK)
        return true;
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        raise(rc);
    return false;
}

void Database::rekey(const QString &key)
{
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    exec(QStringLiteral("PRAGMA rekey = '%1'").arg(quoted));
}

void Database::exec(const QString &sql)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("データベースが開かれていません"));
    checkNotWorking();
    checkThread();
    if (m_beforeWrite && !inTransaction() && !isPragma(sql.toUtf8().constData())) {
        // Whether the text writes is the engine's to say, statement by
        // statement; asked only while a gate is set.
        const QByteArray utf8 = sql.toUtf8();
        const char *rest = utf8.constData();
        while (rest && *rest) {
            sqlite3_stmt *st = nullptr;
            const char *tail = nullptr;
            if (sqlite3_prepare_v2(m_db, rest, -1, &st, &tail) != SQLITE_OK) {
                sqlite3_finalize(st);
                break; // the run below says what is wrong with it
            }
            const bool writes = st && !sqlite3_stmt_readonly(st);
            sqlite3_finalize(st);
            if (writes) {
                beforeWrite();
                break;
            }
            rest = tail;
        }
    }
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        noteError(rc);
        throw error(rc, msg);
    }
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params.at(i));
    if (st.next())
        return st.value(0);
    return QVariant();
}

void Database::begin(TransactionMode mode)
{
    // Work left waiting by a transaction the engine ended on its own.
    if (!inTransaction())
        finishTransaction(false);
    // A transaction is begun to write in it, whatever its mode.
    beforeWrite();
    switch (mode) {
    case TransactionMode::Deferred:
        exec(QStringLiteral("BEGIN DEFERRED"));
        break;
    case TransactionMode::Immediate:
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case TransactionMode::Exclusive:
        exec(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    }
}

void Database::commit()
{
    if (m_beforeCommit && !m_inBeforeCommit && inTransaction()) {
        m_inBeforeCommit = true;
        const auto done = qScopeGuard([this] { m_inBeforeCommit = false; });
        m_beforeCommit();
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError &) {
        // A busy commit leaves the transaction open for the caller to roll
        // back; one the engine ended itself is over now.
        if (!inTransaction())
            finishTransaction(false);
        throw;
    }
    finishTransaction(true);
}

void Database::rollback()
{
    if (inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    finishTransaction(false);
}

void Database::afterCommit(std::function<void()> committed, std::function<void()> rolledBack)
{
    if (!inTransaction()) {
        if (committed)
            committed();
        return;
    }
    if (committed)
        m_onCommit.push_back(std::move(committed));
    if (rolledBack)
        m_onRollback.push_back(std::move(rolledBack));
}

void Database::finishTransaction(bool committed)
{
    auto run = std::move(committed ? m_onCommit : m_onRollback);
    m_onCommit.clear();
    m_onRollback.clear();
    for (auto &f : run)
        f();
}

void Database::setProgressHandler(std::function<bool()> handler, int steps)
{
    m_progress = std::move(handler);
    m_progressSteps = steps;
    if (m_db)
        sqlite3_progress_handler(m_db, m_progress ? steps : 0, m_progress ? &Database::progressCallback : nullptr,
                                 this);
}

int Database::progressCallback(void *self)
{
    auto *db = static_cast<Database *>(self);
    if (!db->m_progress || db->m_working)
        return 0;
    db->m_working = true;
    bool stop = false;
    try {
        stop = db->m_progress();
    } catch (...) {
        // Nothing may unwind through the engine: an error of the handler
        // stops the statement instead.
        stop = true;
    }
    db->m_working = false;
    return stop ? 1 : 0;
}

void Database::setAuthorizer(Authorizer authorizer)
{
    m_authorizer = std::move(authorizer);
    if (m_db)
        sqlite3_set_authorizer(m_db, m_authorizer ? &Database::authorizerCallback : nullptr,
                               m_authorizer ? this : nullptr);
}

int Database::authorizerCallback(void *self, int action, const char *a, const char *b, const char *database,
                                 const char *inner)
{
    auto *db = static_cast<Database *>(self);
    if (!db->m_authorizer)
        return SQLITE_OK;
    const auto text = [](const char *p) { return p ? QString::fromUtf8(p) : QString(); };
    try {
        return db->m_authorizer(action, text(a), text(b), text(database), text(inner));
    } catch (...) {
        return SQLITE_DENY;
    }
}

void Database::checkNotWorking() const
{
    // Called back from inside a statement's run (the progress handler pumps
    // the window's events): the engine must not be entered again then.
    if (m_working)
        throw EDatabaseError(QStringLiteral("家計簿は処理中です。処理が終わってからもう一度実行してください。"));
}

void Database::checkThread() const
{
    // Opened without the engine's lock, a connection entered by two threads
    // at once would corrupt its own state: work on another thread opens a
    // connection of its own.
    if (m_db && std::this_thread::get_id() != m_owner)
        throw EDatabaseError(QStringLiteral("家計簿のデータベースは、開いたスレッドからしか使えません。"));
}

void Database::noteError(int code) const
{
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        m_damageSeen = true;
        if (m_onDamage)
            m_onDamage();
    }
}

void Database::beforeWrite()
{
    if (!m_beforeWrite || !m_db || inTransaction())
        return;
    // The gate may let the window's events in: the connection is free.
    const std::function<void()> gate = m_beforeWrite;
    gate();
}

int Database::defaultBusyTimeout()
{
    return busyTimeoutMs;
}

void Database::setDefaultBusyTimeout(int ms)
{
    busyTimeoutMs = ms;
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

qlonglong Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

void Database::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (!m_db)
        return;
    if (m_writerHold)
        sqlite3_busy_handler(m_db, &Database::busyCallback, this);
    else
        sqlite3_busy_timeout(m_db, ms);
}

void Database::setWriterHold(std::function<WriterHold()> hold)
{
    m_writerHold = std::move(hold);
    setBusyTimeout(m_busyTimeoutMs);
}

int Database::busyCallback(void *self, int tries)
{
    auto *db = static_cast<Database *>(self);
    constexpr int SliceMs = 10;
    switch (db->m_writerHold ? db->m_writerHold() : WriterHold::None) {
    case WriterHold::Wait:
        QThread::msleep(SliceMs);
        return 1;
    case WriterHold::Refuse:
        return 0;
    case WriterHold::None:
        break;
    }
    if (tries * SliceMs >= db->m_busyTimeoutMs)
        return 0;
    QThread::msleep(SliceMs);
    return 1;
}

bool Database::tableExists(const QString &table)
{
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE"),
                  {table})
        .isValid();
}

QStringList Database::tableNames()
{
    QStringList names;
    Statement st(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (st.next())
        names << st.textValue(0);
    return names;
}

void Database::raise(int code) const
{
    noteError(code);
    throw error(code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code)));
}

EDatabaseError Database::error(int code, const QString &engineText) const
{
    // The engine makes its journal beside the book when it writes: a folder
    // that takes no new files fails every save with "unable to open", which
    // would read as if the open book were not there. Such a failure names the
    // folder and what is wrong with it.
    const int primary = code & 0xff;
    // A write the disk refused (full, a size limit) names the book and says
    // why in the user's words, as every file the program writes does; the
    // engine's own text is the detail.
    const int systemError = m_db ? sqlite3_system_errno(m_db) : 0;
    const bool refusedWrite = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
    if (!m_path.isEmpty() && (primary == SQLITE_FULL || (primary == SQLITE_IOERR && refusedWrite)))
        return EDatabaseError::own(CannotWriteText(QStringLiteral("家計簿に書き込めませんでした。\r") + m_path + QLatin1Char('\r'),
                                                   refusedWrite ? systemError : ENOSPC, engineText),
                                   code);
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR) && !m_path.isEmpty()) {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return EDatabaseError::own(QStringLiteral("家計簿のフォルダに書き込めないため、家計簿に書き込めませんでした。\r")
                                           + folder + QStringLiteral("\rフォルダの書き込み権限を確認してください。\r(")
                                           + engineText + QLatin1Char(')'),
                                       code);
    }
    return EDatabaseError(engineText, code);
}

Transaction::Transaction(Database &db, Database::TransactionMode mode) : m_db(db)
{
    m_db.begin(mode);
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}
