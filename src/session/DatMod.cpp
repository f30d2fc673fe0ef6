#include "session/DatMod.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "session/AbandonedWrites.h"
#include "engine/BookCheck.h"
#include "session/BookCheckRun.h"
#include "engine/BookNotepad.h"
#include "engine/BookParts.h"
#include "engine/BookSchema.h"
#include "session/CrashCheck.h"
#include "session/DatModBackUp.h"
#include "engine/DatModEvents.h"
#include "engine/DatModSchema.h"
#include "engine/DatModSql.h"
#include "session/DataPassword.h"
#include "engine/DerivedData.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/JournalRules.h"
#include "engine/MasterTotals.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/RecordNumbers.h"
#include "session/RestoreLoss.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "engine/WorkProgress.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/LocalSql.h"
#include "platform/db/PageReader.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/prompt/Messages.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"
#include "platform/system/WriteFailure.h"

namespace {

const QString WorkFolderName = QStringLiteral("PomuTempDir");

// An existing file of the book that this user cannot open for writing is said
// (what names it, the file, the system's reason) and refuses the opening; a
// missing one is made later and passes.
bool refusedForWriting(const QString &path, const QString &what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    if (errno == ENOENT)
        return false;
    const int error = errno;
    MessageDlg(what + QStringLiteral("に書き込めないため、家計簿を開けません。\r") + path
                   + QStringLiteral("\rファイルの書き込み権限を確認してください。\r(")
                   + QString::fromLocal8Bit(strerror(error)) + QLatin1Char(')'),
               MsgDlgType::Error, mbOK);
    return true;
}

} // namespace

QString TDatMod::ErrorText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        return db->message();
    if (auto *ds = dynamic_cast<const EDataSetError *>(&e))
        return ds->message();
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

TDatMod::TDatMod(QObject *parent)
    // The user's settings store and the book object, made once for the
    // session's whole life: the values and caches of one book stay readable
    // after it closes, until the next one opens.
    : QObject(parent), m_userIni(std::make_unique<TMyRegistryIniFile>()), m_data(m_userIni.get()),
      m_windows(&TEngineWindows::none()), m_crashCheckSide(std::make_unique<CrashCheckSide>(*this)),
      m_crashCheck(std::make_unique<TCrashCheck>(*m_crashCheckSide))
{
    // Damage a page's reading meets is said once, as the check would say it.
    m_data.MainDatabase.setOnDamage([this] { m_crashCheck->damageMet(); });
    // Row events, field rules and the journal events (a post or delete of a
    // journal line is a change of the book to come).
    InstallTableEvents(m_data);
    m_data.SetHolder(this);

    PasswordPrompt = QStringLiteral("パスワードの入力 :");
    WorkFolder = JoinPath(GetTempFolder(), WorkFolderName);
    WorkFolderReady = false;
}

TDatMod::~TDatMod()
{
    // A check still running aside of the book is stopped: nothing is known
    // of the book, whose lock file still says open, so the next opening
    // checks it again.
    m_crashCheck->drop();
    try {
        CloseData(true);
    } catch (...) {
        // Nothing can be told any more at the end of the run.
    }
    m_lock.release();
    m_data.takeBookIni();
    // The work folder is the run's own; remove it only when it is the one this
    // module made under its own name.
    if (WorkFolderReady && QDir::cleanPath(WorkFolder).endsWith(WorkFolderName))
        FileOps::remove(WorkFolder);
    WorkFolderReady = false;
}

QString TDatMod::databasePath(const QString &folder) const
{
    return JoinPath(folder, DatModSchema::databaseFileName());
}

void TDatMod::setCaption(const QString &text)
{
    emit captionText(text);
}

// ---- work folder ----------------------------------------------------------

bool TDatMod::EnsureWorkFolders()
{
    if (WorkFolderReady)
        return true;
    const QString systemTemp = GetTempFolder();
    QString folder = JoinPath(systemTemp, WorkFolderName);
    bool ready = CheckFolderWritable(folder, FolderLife::ThisRun);
    if (!ready) {
        const QString chosenBefore = m_userIni->readString(QStringLiteral("BDEFolders"), WorkFolderName, QString());
        if (!chosenBefore.isEmpty()) {
            folder = JoinPath(chosenBefore, WorkFolderName);
            ready = CheckFolderWritable(folder, FolderLife::ThisRun);
        }
    }
    if (!ready) {
        const QString chosen =
            AskForFolder(QStringLiteral("作業用フォルダの場所を指定してください。"), QString());
        if (chosen.isEmpty())
            return false;
        folder = JoinPath(chosen, WorkFolderName);
        if (!CheckFolderWritable(folder, FolderLife::ThisRun)) {
            MessageDlg(QStringLiteral("指定されたフォルダは使用できません。\rファイル操作権限など確認してください。"),
                       MsgDlgType::Error, mbOK);
            return false;
        }
        m_userIni->WriteStringAndUpdate(QStringLiteral("BDEFolders"), WorkFolderName,
                                        SamePath(chosen, systemTemp) ? QString() : chosen);
        m_userIni->commit();
    }
    WorkFolder = folder;
    WorkFolderReady = true;
    return true;
}

// ---- start-up ---------------------------------------------------------------

TStartupOpening TDatMod::OpenAtStartup()
{
    m_data.DataOpen = false;
    m_startupEndedWithoutBook = false;
    bool cancelled = false;
    try {
        const QString section = QStringLiteral("DataFolders");
        const QStringList books = m_userIni->readSection(section);
        // One copy of the program runs at a time: nothing of an earlier run
        // still writes the user's settings or in the generation folder,
        // whichever book it was for.
        QStringList stuck = RemoveUserSettingsLeftovers(m_userIni->fileName()) + RemoveTemporaryLeftovers();
        QStringList said;
        if (!books.isEmpty())
            stuck << RemoveGenerationLeftovers(AutoBackUpFolder(), AutoBackUpCount(), &said);
        SayLeftovers(stuck, said);
        if (books.isEmpty()) {
            if (!Windows().startFirstBook(*this))
                return {false, m_startupEndedWithoutBook};
            if (FolderReady)
                LoginAndOpen();
        } else if (books.size() == 1) {
            // "Current" may still name a book that was taken off the list; the
            // one listed book is opened then, and nothing is registered anew.
            const QString current = m_userIni->readString(QStringLiteral("CurrentFolders"), QStringLiteral("Current"),
                                                          QStringLiteral("Default"));
            QString name = books.first();
            if (m_userIni->valueExists(section, current))
                name = current;
            QString folder = m_userIni->readString(section, name, QString());
            if (!OpenDataFolder(name, folder, false))
                return {};
            LoginAndOpen();
        } else {
            // The chooser opens the book chosen itself; closed without one
            // (or failing), it leaves none open.
            cancelled = true;
            Windows().chooseBook(*this);
            cancelled = !(FolderReady && m_data.DataOpen);
        }
    } catch (const EAbort &) {
        return {false, cancelled};
    } catch (const std::exception &e) {
        ShowExceptionBox(ErrorText(e));
        return {false, cancelled};
    }
    m_data.DataChanged = false;
    return {true, cancelled};
}

// ---- pointing at a folder -----------------------------------------------------

bool TDatMod::ReportEmptyBookFile(const QString &path)
{
    // The engine takes a file of no bytes for a new, empty database: its
    // missing tables would send the user to correct a folder setting that is
    // right, while the book itself is what was lost.
    m_bookFileDamaged = QFileInfo(path).size() == 0;
    if (m_bookFileDamaged)
        MessageDlg(QStringLiteral("家計簿のデータベースが空です (0 バイト)。家計簿が壊れています。\r"
                                  "バックアップから復元してください。\r")
                       + path,
                   MsgDlgType::Error, mbOK);
    return m_bookFileDamaged;
}

bool TDatMod::CheckBookWritable(const QString &folder)
{
    // The engine makes its journal beside the book at every save, so the
    // folder must take new files, and the book file must take writes. A
    // test file tells both for any user, also one the permissions let
    // through.
    QByteArray probe = QFile::encodeName(JoinPath(folder, QStringLiteral(".Writetest.XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        const int error = errno;
        MessageDlg(QStringLiteral("家計簿のフォルダに書き込めないため、家計簿を開けません。\r") + folder
                       + QStringLiteral("\rフォルダの書き込み権限を確認してください。\r(")
                       + QString::fromLocal8Bit(strerror(error)) + QLatin1Char(')'),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    // The opening writes the book's settings file (its level, its protection,
    // the settings it lacks) and the close writes it again: one that cannot
    // be written is said once here, before anything of the book is opened.
    const QString settings = TMyMemIniFile::fileIn(folder);
    const QString refusal = TMyMemIniFile(settings).writeRefusal();
    if (!refusal.isEmpty()) {
        MessageDlg(QStringLiteral("家計簿の設定ファイルに書き込めないため、家計簿を開けません。\r") + settings
                       + QStringLiteral("\r") + refusal,
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (refusedForWriting(databasePath(folder), QStringLiteral("家計簿のデータベース")))
        return false;
    // Every process that opens the book locks this file, and would fail on
    // it with the engine's words alone.
    const QString lockPath = JoinPath(folder, TDatModLock::fileName());
    if (QFileInfo(lockPath).isDir()) {
        MessageDlg(QStringLiteral("家計簿のロックファイルと同じ名前のフォルダがあるため、家計簿を開けません。\r") + lockPath
                       + QStringLiteral("\rこのフォルダをほかの場所に移してください。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    return !refusedForWriting(lockPath, QStringLiteral("家計簿のロックファイル"));
}

bool TDatMod::CheckDataFolder(const QString &folder, bool skipTableCheck)
{
    m_bookFileDamaged = false;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        MessageDlg(QStringLiteral("家計簿のデータフォルダが見つかりません。\r\n\r\n") + folder, MsgDlgType::Error, mbOK);
        return false;
    }
    if (skipTableCheck)
        return true;
    const QString path = databasePath(folder);
    if (!QFileInfo(path).isFile()) {
        MessageDlg(QStringLiteral("テーブルが見つかりません。\r") + DatModSchema::databaseFileName(), MsgDlgType::Error,
                   mbOK);
        return false;
    }
    if (ReportEmptyBookFile(path))
        return false;
    // A table the book lacks is made again by the log-in, which names it.
    return true;
}

bool TDatMod::OpenDataFolder(const QString &name, QString &folder, bool skipTableCheck)
{
    FolderReady = false;
    if (!EnsureWorkFolders())
        return false;

    QString checked = folder;
    while (!CheckDataFolder(checked, skipTableCheck)) {
        // A damaged book file is no folder setting to correct.
        if (m_bookFileDamaged)
            return false;
        if (MessageDlg(QStringLiteral("データフォルダの設定を修正しますか？"), MsgDlgType::Information,
                       mbYes | mbNo | mbHelp, 10018)
            != mrYes)
            return false;
        const QString picked =
            AskForFolder(name + QStringLiteral("　のデータフォルダを指定してください。"), checked);
        if (picked.isEmpty())
            return false;
        checked = picked;
    }
    if (!SamePath(checked, folder)) {
        if (MessageDlg(QStringLiteral("修正したデータフォルダの設定を保存しますか"), MsgDlgType::Information, mbYesNo)
            == mrYes) {
            m_userIni->WriteStringAndUpdate(QStringLiteral("DataFolders"), name, checked);
            m_userIni->commit();
            folder = checked;
        }
    }

    // Said before anything of the book is opened, naming the folder: a book
    // the program cannot write would take the user's typing and lose it.
    if (!CheckBookWritable(checked))
        return false;
    // A book an earlier version left open to others is the user's alone
    // from its next opening, as a new one is; so are the copies of it the
    // program keeps (its generations, the archive of it found damaged, the
    // safety copies of its folder), which hold the same lines. Only the
    // book's own copies are touched: the backup folder may be one the user
    // shares with other files.
    FileOps::makePrivate(checked);
    FileOps::makeFilesPrivate(KeptArchivesOf(AutoBackUpFolder(), name));
    for (const QString &copy : SafetyCopiesOf(checked))
        FileOps::makePrivate(copy);

    // Leaving the previous book: its check ends first, its data sets close
    // and its folder is let go, its lock saying it was closed as a log-out
    // leaves it (the next opening of it is no opening after a crash).
    m_crashCheck->settle(false);
    const bool damageSeen = m_data.MainDatabase.damageSeen();
    if (m_data.DataOpen || m_data.MainDatabase.isOpen())
        CloseData(false);
    m_data.MainDatabase.close();
    if (!SamePath(m_lock.folder(), checked)) {
        markLeftBook(damageSeen);
        m_lock.release();
    }
    if (!SamePath(DataFolder, checked) || BookName != name)
        BookDamaged = false;
    DataFolder = checked;
    BookName = name;
    m_data.IsUncFolder = checked.startsWith(QLatin1String("\\\\")) || checked.startsWith(QLatin1String("//"));
    // A protected book is opened with the cipher settings it was keyed with.
    m_data.MainDatabase.setCipher(ReadBookProtection(checked).cipher);

    try {
        openDatabase();
    } catch (const EDatabaseError &e) {
        if (!e.isBusy())
            MessageDlg(QStringLiteral("データベースエンジンのテスト失敗"), MsgDlgType::Error, mbOK);
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    FolderReady = true;
    return true;
}

TBookOpening TDatMod::OpenBook(const QString &name, QString &folder)
{
    if (!OpenDataFolder(name, folder))
        return {};
    return LoginAndOpen();
}

void TDatMod::bookRenamed(const QString &from, const QString &to)
{
    if (BookName == from)
        BookName = to;
}

void TDatMod::openDatabase()
{
    if (!m_lock.isHeld() && !m_lock.acquireShared(DataFolder)) {
        if (m_lock.wasBusy())
            throw EDatabaseError::own(
                QStringLiteral("家計簿はほかのプログラムが使用中のため開けません。\r") + DataFolder, SQLITE_BUSY);
        throw EDatabaseError(QStringLiteral("ロックファイルを作成できません: ")
                             + JoinPath(DataFolder, TDatModLock::fileName()));
    }
    if (ClaimsBookForUser && !m_lock.claimForUser()) {
        m_lock.release();
        throw EDatabaseError::own(QStringLiteral("この家計簿は、すでに起動しているもう一つのこのプログラムが開いているため"
                                                 "開けません。そちらのウィンドウをお使いください。\r")
                                      + DataFolder,
                                  SQLITE_BUSY);
    }
    handBookItsOpening();
    m_data.OpenConnection();
}

void TDatMod::handBookItsOpening()
{
    m_data.SetOpenedWith(databasePath(DataFolder), DataFolder, m_sessionKey);
}

// ---- log-in -----------------------------------------------------------------

bool TDatMod::AskDataPassword(const QString &prompt, QString &password)
{
    return Windows().askDataPassword(prompt, PasswordMasked, password);
}

bool TDatMod::Session1Password()
{
    QString typed;
    if (!AskDataPassword(PasswordPrompt, typed))
        return false;
    m_sessionKey = typed;
    // The right password on a book whose first page is torn is told the
    // damage; where the salt at the file's very start is torn, no password
    // opens anything, and the user who typed the right one is to know why.
    PasswordPrompt = WrongPasswordPrompt();
    return true;
}

TBookOpening TDatMod::ProbeAutoInc()
{
    using Outcome = TBookOpening::Outcome;
    bool cancelled = false;
    try {
        openDatabase();
        // A password kept from another book does not open a book without one.
        if (!m_sessionKey.isEmpty() && !m_data.MainDatabase.canRead()) {
            m_data.MainDatabase.close();
            m_data.MainDatabase.open(databasePath(DataFolder));
            if (m_data.MainDatabase.canRead())
                m_sessionKey.clear();
        }
        // Only a book recorded as protected is asked for its password (one
        // without a record, keyed before there was one, when its file looks
        // encrypted); any other file the engine cannot read is damaged, and
        // reading it gives the engine's own error, said once.
        bool guessed = false;
        if (!m_data.MainDatabase.canRead()) {
            const BookProtection protection = ReadBookProtection(DataFolder);
            const bool protectedBook =
                protection.known ? protection.isProtected : BookFileLooksKeyed(databasePath(DataFolder));
            if (!protectedBook) {
                // A plain book the engine cannot read is damaged, whatever
                // the engine calls it (a torn header reads as a format it
                // does not know): said, archived as found and marked so, as
                // on every other road. Another process at work is not.
                QString engineText = QStringLiteral("file is not a database");
                try {
                    m_data.MainDatabase.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                } catch (const EDatabaseError &e) {
                    if (e.isDamage() || e.isBusy())
                        throw;
                    engineText = e.engineText();
                }
                throw m_data.MainDatabase.error(SQLITE_CORRUPT, engineText);
            }
            guessed = !protection.known;
        }
        while (!m_data.MainDatabase.canRead()) {
            // The pages decide the password: a book the password opens (its
            // first page, or when that one is torn, another page passes the
            // key's check) that the engine cannot read is damaged, and is
            // said so rather than asked for its password again.
            if (!m_sessionKey.isEmpty()
                && PageReader(databasePath(DataFolder), m_sessionKey, m_data.MainDatabase.cipher()).keyBelongsToFile()) {
                BookDamaged = true;
                QString engineText = QStringLiteral("file is encrypted or is not a database");
                try {
                    m_data.MainDatabase.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                } catch (const EDatabaseError &e) {
                    if (e.isDamage())
                        throw;
                    engineText = e.engineText();
                }
                throw m_data.MainDatabase.error(SQLITE_CORRUPT, engineText);
            }
            if (!Session1Password()) {
                cancelled = true;
                // Asked only because the file looked encrypted: it may as well
                // be damaged, and the user is left with no book and no word.
                if (guessed)
                    MessageDlg(QStringLiteral("家計簿を開けませんでした。この家計簿はパスワードで保護されているか、"
                                              "壊れています。\r")
                                   + databasePath(DataFolder)
                                   + QStringLiteral("\rパスワードがわからないときや壊れているときは、") + RestoreAdvice(),
                               MsgDlgType::Warning, mbOK);
                return {Outcome::PasswordCancelled};
            }
            m_data.MainDatabase.close();
            m_data.MainDatabase.open(databasePath(DataFolder), m_sessionKey);
        }
        // A table of the user's entries the book lacks cannot be made again
        // without them: the book is not opened, and kept apart from the
        // generations at close as a damaged one, so that its backups never
        // push the good copies out.
        const QStringList lost = MissingEntryTables(m_data.MainDatabase);
        if (!lost.isEmpty()) {
            BookDamaged = true;
            MessageDlg(QStringLiteral("家計簿のデータベースに、入力した内容を入れる次の表がありません。"
                                      "このまま開くとその内容のない家計簿になるため、開きません。\r\r")
                           + lost.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + databasePath(DataFolder)
                           + QLatin1Char('\r') + RestoreAdvice(),
                       MsgDlgType::Error, mbOK);
            return {};
        }
        // A table that held nothing the user entered is made again, and named.
        if (!MendBookTables(m_data.MainDatabase))
            return {};
        m_data.MainDatabase.scalar(LocalSql::translate(QStringLiteral("SELECT COUNT(*) FROM \"AutoInc.db\"")));
        return {Outcome::Opened};
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        if (m_data.MainDatabase.damageSeen())
            BookDamaged = true;
        // A file the engine takes for no database, or a damaged one, is told
        // as every damaged book is: the file, where the backups are and how
        // to restore one, the engine's words only as the detail.
        auto *engine = dynamic_cast<const EDatabaseError *>(&e);
        if (engine && engine->isDamage()) {
            BookDamaged = true;
            const QString notKept = m_crashCheck->keepFoundDamaged();
            m_crashCheck->sayDamaged(databasePath(DataFolder), {engine->engineText()}, notKept);
        }
        else if (!cancelled)
            MessageDlg(ErrorText(e), MsgDlgType::Error, mbOK);
        return cancelled ? TBookOpening{Outcome::PasswordCancelled} : TBookOpening{};
    }
}

TBookOpening TDatMod::LoginAndOpen()
{
    using Outcome = TBookOpening::Outcome;
    if (!WorkFolderReady && !EnsureWorkFolders())
        return {};
    m_data.DataOpen = false;
    m_crashCheck->openingBegins();
    PasswordPrompt = QStringLiteral("パスワードの入力 :");
    if (const TBookOpening probe = ProbeAutoInc(); !probe)
        return probe;
    WarnForeignSchemaObjects(m_data.MainDatabase);
    const TBookRepair repair = RepairDataFiles(DataFolder);
    if (repair.refusesBook()) {
        CloseData(false);
        return {repair.outcome == TBookRepair::Outcome::SchemaUpgradeFailed ? Outcome::SchemaUpgradeFailed
                                                                            : Outcome::DamagedBookRefused};
    }
    // From here on the book's own writes (a notepad moved into it, a year's
    // holidays) wait for the check as the user's saves do.
    if (repair.checkAside)
        m_crashCheck->start(CheckStartsWhenIdle);
    try {
        if (m_data.DataChanged)
            FlushTables();
        else
            OpenData(false);
        SettleBookProtection();
        ApplyBookSettings();
        // A book that opens needs no backup of the advice given before.
        m_advisedRestore.clear();
    } catch (const EDatabaseError &e) {
        if (!e.isDamage())
            throw;
        // A row the opening reads is damaged, before the check aside could
        // say so: the book is refused as the check refuses it.
        BookDamaged = true;
        abandonBook(false);
        if (m_crashCheck->settle(false)) {
            // Kept as found before the message waits on the user.
            const QString notKept = m_crashCheck->keepFoundDamaged();
            m_crashCheck->sayDamaged(databasePath(DataFolder), {e.engineText()}, notKept);
        }
        return {};
    }
    return {Outcome::Opened};
}

void TDatMod::SettleBookProtection()
{
    // What the book is now is recorded for the next opening (a book keyed
    // before the record existed gets it here), and its notepad is moved to
    // where its protection wants it, finishing a move a crash cut short.
    // Neither failing keeps the book from opening: the record and the move
    // are tried again at the next opening.
    const bool isProtected = BookProtected();
    try {
        const BookProtection recorded = ReadBookProtection(DataFolder);
        if (!recorded.known || recorded.isProtected != isProtected
            || (isProtected && !(recorded.cipher == m_data.MainDatabase.cipher()))) {
            if (m_data.BookIni())
                NoteBookProtection(*m_data.BookIni(), isProtected, m_data.MainDatabase.cipher());
            else
                WriteBookProtection(nullptr, DataFolder, isProtected, m_data.MainDatabase.cipher());
        }
        SettleBookNotepad(m_data.MainDatabase, DataFolder, isProtected);
    } catch (const EDatabaseError &e) {
        MessageDlg(QStringLiteral("メモ帳を移せませんでした。\r") + e.message(), MsgDlgType::Warning, mbOK);
    } catch (const Exception &e) {
        MessageDlg(e.message(), MsgDlgType::Warning, mbOK);
    }
}

// ---- the check after a crash ----------------------------------------------------

// What the check after a crash is handed of the session: the book, its lock
// and its kept copies, and the window's signals.
class TDatMod::CrashCheckSide final : public TCrashCheckSession
{
public:
    explicit CrashCheckSide(TDatMod &session) : m_dm(session) {}

    TBookData &bookData() override { return m_dm.m_data; }
    const TEngineWindows &windows() const override { return m_dm.Windows(); }
    QString bookFile() const override { return m_dm.databasePath(m_dm.DataFolder); }
    QString bookName() const override { return m_dm.BookName; }
    QString bookKey() const override { return m_dm.m_sessionKey; }
    bool bookDamaged() const override { return m_dm.BookDamaged; }
    void setBookDamaged(bool damaged) override { m_dm.BookDamaged = damaged; }
    void markBookDamaged() override
    {
        if (m_dm.m_lock.isHeld() && m_dm.m_lock.tryExclusive()) {
            m_dm.m_lock.markDamaged();
            m_dm.m_lock.makeShared();
        }
    }
    void markBookOpen() override
    {
        if (m_dm.m_lock.isHeld() && m_dm.m_lock.tryExclusive()) {
            m_dm.m_lock.markOpen();
            m_dm.m_lock.makeShared();
        }
    }
    bool writeDamagedBackUp(QString *failure) override { return m_dm.WriteAutoBackUp(true, failure); }
    QString autoBackUpFolder() override { return m_dm.AutoBackUpFolder(); }
    QString restoreAdvice(int barAfterMs) override { return m_dm.RestoreAdvice(barAfterMs); }
    TKeptEdits keepTypedLines(const QString &file, const QString &mark) override
    {
        return m_dm.Windows().keepTypedLines(m_dm.Book(), file, mark);
    }
    void letGoOfBook() override { m_dm.abandonBook(false); }
    bool openBookAgain() override { return bool(m_dm.LoginAndOpen()); }
    void checkWaitBegins() override { emit m_dm.m_data.events().checkWaitBegins(); }
    void checkWaitEnded(bool bookGoes) override { emit m_dm.m_data.events().checkWaitEnded(bookGoes); }
    void bookAboutToGo() override { emit m_dm.bookAboutToGo(); }
    void bookLost() override { emit m_dm.bookLost(); }

private:
    TDatMod &m_dm;
};

bool TDatMod::CheckStartsWhenIdle = true;

bool TDatMod::BookCheckRunning() const
{
    return m_crashCheck->running();
}

bool TDatMod::BookCheckUnsettled() const
{
    return m_crashCheck->unsettled();
}

void TDatMod::LetBookCheckRead()
{
    m_crashCheck->letRead();
}

bool TDatMod::FinishBookCheck()
{
    return m_crashCheck->settleForSave();
}

bool TDatMod::SaysDamageMet() const
{
    return m_crashCheck->saysDamageMet();
}

QString TDatMod::DamagedBookText(const QString &databaseFile)
{
    return m_crashCheck->damagedBookText(databaseFile);
}

QString TDatMod::RestoreAdvice(int barAfterMs)
{
    const QString folder = AutoBackUpFolder();
    m_advisedRestore.clear();
    const QRegularExpression generation(QLatin1Char('^') + QRegularExpression::escape(BookName)
                                        + QStringLiteral("_\\d+\\.pbk$"));
    const QStringList archives = QDir(folder).entryList({QStringLiteral("*.pbk")}, QDir::Files);
    const bool any = !BookName.isEmpty()
        && std::any_of(archives.cbegin(), archives.cend(),
                       [&generation](const QString &name) { return generation.match(name).hasMatch(); });
    const RestoreLoss loss = any ? MeasureRestoreLoss(Windows(), folder, BookName, databasePath(DataFolder), m_sessionKey,
                                                      m_data.MainDatabase.cipher(), barAfterMs)
                                 : RestoreLoss();
    const QString lossText = RestoreLossText(loss);
    const bool newestWhole = loss.damagedNewer.isEmpty() && loss.unopenedNewer.isEmpty();
    if (!loss.archive.isEmpty() || (any && newestWhole)) {
        // The restore starts at the backup named.
        m_advisedRestore = loss.archive;
        QString advice = QStringLiteral("管理の「バックアップされた家計簿を復元する」で、自動バックアップ（") + folder
            + (newestWhole ? QStringLiteral("）から復元してください。")
                           : QStringLiteral("）の「%1」から復元してください。").arg(QFileInfo(loss.archive).fileName()));
        return lossText.isEmpty() ? advice : advice + QLatin1Char('\r') + lossText;
    }
    // Sent to an empty folder, or to backups no restore takes, the user
    // would be left with nothing to do.
    return QStringLiteral("管理の「バックアップされた家計簿を復元する」で、ほかの場所に保存したバックアップから"
                          "復元してください（自動バックアップ（")
        + folder
        + (any ? QStringLiteral("）には、この家計簿の壊れていないバックアップがありません）。")
               : QStringLiteral("）には、この家計簿のバックアップはまだありません）。"))
        + (lossText.isEmpty() ? QString() : QLatin1Char('\r') + lossText + QLatin1Char('\r'))
        + QStringLiteral("バックアップがひとつもないときは、管理の「新しく家計簿データを作成する」で新しい家計簿を"
                         "作ってください。今の家計簿のファイルはそのまま残ります。");
}

QString TDatMod::advisedRestore() const
{
    return QFileInfo::exists(m_advisedRestore) ? m_advisedRestore : QString();
}

// ---- close and reopen ---------------------------------------------------------

void TDatMod::CloseData(bool removePasswords)
{
    m_crashCheck->settle(false);
    closeBook(removePasswords);
}

void TDatMod::closeBook(bool removePasswords)
{
    const auto forget = qScopeGuard([this, removePasswords] {
        if (removePasswords)
            forgetPassword();
    });
    m_data.CloseBook();
}

void TDatMod::forgetPassword()
{
    m_sessionKey.clear();
    m_data.ForgetKey();
}

void TDatMod::abandonBook(bool removePasswords)
{
    for (DataSet *ds : m_data.allDataSets()) {
        try {
            if (ds->isEditing())
                ds->cancel();
            if (ds->isActive()) {
                ds->tag = 1;
                ds->close();
            }
        } catch (const std::exception &e) {
            // The book is being let go because it failed or went away: a data
            // set that cannot cancel or close over it anymore must not keep the
            // others open, nor stop the road to the rescue layout.
            qWarning("abandoning a book: a data set did not close: %s", e.what());
        }
    }
    m_data.MainDatabase.close();
    if (removePasswords)
        forgetPassword();
    if (const std::unique_ptr<TMyMemIniFile> store = m_data.takeBookIni()) {
        try {
            store->commit();
        } catch (const std::exception &e) {
            // The book's settings live beside the book; when its folder is gone
            // or unwritable they cannot be kept, and the user has been told of
            // the book's loss already.
            qWarning("abandoning a book: its settings were not written: %s", e.what());
        }
    }
    m_data.DataOpen = false;
    emit m_data.events().closed();
}

void TDatMod::OpenData(bool exclusive)
{
    Q_UNUSED(exclusive);
    openDatabase();
    m_data.OpenBook();
}

void TDatMod::FlushTables()
{
    // The book reopens itself with what it was last opened with; a log-in
    // may have changed the password since.
    handBookItsOpening();
    m_data.Reopen();
}

bool TDatMod::finishBookCheck()
{
    return FinishBookCheck();
}

bool TDatMod::saysDamageMet() const
{
    return SaysDamageMet();
}

bool TDatMod::settingsHeld() const
{
    return m_settingsHolds > 0;
}

void TDatMod::bookLostAtFlush(const std::exception &cause, bool written, bool busy)
{
    abandonBook(false);
    // The files as they are now are kept beside the backups, never in
    // place of a generation that could bring the book back.
    WriteAutoBackUp(true);
    FolderReady = false;
    m_lock.release();
    // Another process holds the book, which is there with everything
    // written to it: the user must not enter that again.
    MessageDlg((written && busy ? QStringLiteral("入力した内容は家計簿に保存されています。\r") : QString())
                   + QStringLiteral("家計簿を開き直せませんでした。家計簿を閉じます。\r") + ErrorText(cause),
               MsgDlgType::Error, mbOK);
    emit bookLost();
    throw EAbort();
}

// ---- settings of the open book ------------------------------------------------

void TDatMod::ApplyBookSettings()
{
    // Each write reaches the disk: the book of the last session is written only
    // when another one opens.
    if (m_userIni->readString(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), QString()) != BookName)
        m_userIni->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), BookName);
    TProgramValues &values = m_data.parts().values;
    TMyMemIniFile &bookIni = *m_data.BookIni();
    values.TaxCalcMode = uint8_t(bookIni.ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"), 0));
    values.IncludeReservedFlag =
        bookIni.ReadOrWriteBool(QStringLiteral("State"), QStringLiteral("IncludeReseved"), false);
    values.TokubetuShowFlag = bookIni.ReadOrWriteBool(QStringLiteral("State"), QStringLiteral("TokubetuShow"), false);
    values.KouzaUseFlag = bookIni.ReadOrWriteBool(QStringLiteral("State"), QStringLiteral("KouzaUse"), true);
    emit bookShown();
    values.CurSimeTuki = uint16_t(bookIni.ReadOrWriteInteger(QStringLiteral("Sime"), QStringLiteral("SimeTuki"), 12));
    values.CurShiftNendo = bookIni.ReadOrWriteInteger(QStringLiteral("Sime"), QStringLiteral("ShiftNendo"), 0);
    values.CurLockDate =
        DayNumberToDate(bookIni.ReadOrWriteInteger(QStringLiteral("Sime"), QStringLiteral("LockDate"), 0));
    CopyLockDate(m_data, values.CurLockDate);
    LoadHimokuCaches(m_data.parts().caches, m_data.MainDatabase, values.TokubetuShowFlag);
    if (m_data.QueryModule())
        Windows().checkHolidays(*m_data.QueryModule(), QDate::currentDate().year());
    LoadHolidayList(m_data.parts().caches, m_data.MainDatabase);
}

// ---- closing ------------------------------------------------------------------

TBook TDatMod::Book()
{
    return m_data.book();
}

TMyRegistryIniFile *TDatMod::UserIni() const
{
    return m_userIni.get();
}

QString TDatMod::GetDataPlace()
{
    const QString place =
        m_userIni->ReadOrWriteString(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), QString());
    if (!place.isEmpty())
        return place;
    return JoinPath(Folders::documentsFolder(), QStringLiteral("PomuZenitDir"));
}

QString TDatMod::AutoBackUpFolder()
{
    const QString folder =
        m_userIni->ReadOrWriteString(QStringLiteral("BackUp"), QStringLiteral("BackUpPlace"), QString());
    return folder.isEmpty() ? JoinPath(GetDataPlace(), QStringLiteral("AutoBackUp")) : folder;
}

int TDatMod::AutoBackUpCount()
{
    return m_userIni->ReadOrWriteInteger(QStringLiteral("BackUp"), QStringLiteral("AutoBackUpCount"), 10);
}

bool TDatMod::WriteAutoBackUp(bool asDamaged, QString *failure)
{
    if (BookName.isEmpty() || DataFolder.isEmpty())
        return true;
    const QString folder = AutoBackUpFolder();
    const int count = AutoBackUpCount();
    const QString bookFolder = DataFolder;
    const QString name = BookName;
    const QString key = m_sessionKey;
    const CipherSettings cipher = m_data.MainDatabase.cipher();
    const QString caption = QStringLiteral("自動バックアップ中");
    QString error;
    QStringList damage;
    // A generation is one state of the book, taken under the engine's read
    // lock: another process may be saving into the book meanwhile. Every
    // page of it is read first.
    const TArchiveWriter snapshot = [&](const QString &file, QString *why) {
        return WriteBookSnapshot(file, bookFolder, name, key, cipher, why, caption, &Windows(), &damage);
    };
    // A damaged book's archive keeps what can be kept of its files as they
    // are, the engine's reading or not.
    sqlite3 *const openBook = m_data.MainDatabase.isOpen() ? m_data.MainDatabase.handle() : nullptr;
    const TArchiveWriter asItIs = [&](const QString &file, QString *why) {
        return WriteBookArchive(file, bookFolder, name, why, caption, &Windows(), openBook);
    };
    // A damaged book's archive may still save a day's work, but it must never
    // cost the generations that can bring the book back.
    bool ok = BookDamaged || asDamaged ? WriteDamagedBackUp(folder, name, asItIs, &error)
                                       : WriteBackUpGeneration(folder, name, count, snapshot, &error);
    if (!ok && !damage.isEmpty()) {
        // Damage no reading of the session had met (a page harmed on the
        // disk while the book was open): every generation stays as it is,
        // the book is kept as found beside them, and it is checked at its
        // next opening, which says how to bring it back.
        BookDamaged = true;
        QString notKept;
        const bool kept = WriteDamagedBackUp(folder, name, asItIs, &notKept);
        error = QStringLiteral("家計簿のデータベースが壊れているため、自動バックアップの世代を作りませんでした。"
                               "前回までのバックアップはそのまま残っています。\r")
            + databasePath(bookFolder)
            + (kept ? QStringLiteral("\r壊れた家計簿は、見つかったときのまま次のファイルに残しました。\r")
                          + JoinPath(folder, DamagedBackUpName(name))
                    : QStringLiteral("\r\r") + notKept)
            + QStringLiteral("\r次に家計簿を開くときに点検します。\r\r（詳細）") + ShortFindings(damage);
    }
    if (!ok && failure)
        *failure = error;
    else if (!ok)
        MessageDlg(QStringLiteral("自動バックアップを作成できませんでした。\r") + error,
                   damage.isEmpty() ? MsgDlgType::Warning : MsgDlgType::Error, mbOK);
    return ok;
}

void TDatMod::markLeftBook(bool damageSeen)
{
    const QString folder = m_lock.folder();
    if (!m_lock.isHeld() || m_markedOpen.isEmpty() || !SamePath(m_markedOpen, folder))
        return;
    m_markedOpen.clear();
    if (!m_lock.tryExclusive())
        return;
    if (BookDamaged || damageSeen)
        m_lock.markDamaged();
    else if (!m_data.parts().keptTrust.leftApart())
        m_lock.markClosed(databasePath(folder));
}

void TDatMod::CloseAndBackUp(bool writeBackUp, QString *backUpFailure)
{
    // The book is closed whatever the backup does; a failed backup is said by
    // WriteAutoBackUp (or handed back) and changes nothing here.
    std::exception_ptr closeError;
    QString settingsFailure;
    if (m_data.MainDatabase.damageSeen())
        BookDamaged = true;
    // The data password is forgotten once the generation, which reads the
    // book through the engine, has been taken.
    try {
        CloseData(false);
    } catch (const Exception &e) {
        // The book's settings file refused its last write after the book
        // itself had closed: the book is whole and closed, and is recorded so.
        if (m_data.MainDatabase.isOpen()) {
            closeError = std::current_exception();
            abandonBook(false);
        } else {
            settingsFailure = e.message();
        }
    } catch (...) {
        closeError = std::current_exception();
        abandonBook(false);
    }
    if (!settingsFailure.isEmpty())
        MessageDlg(QStringLiteral("家計簿の設定ファイルに書き込めませんでした。家計簿のデータは保存されています。\r") + settingsFailure,
                   MsgDlgType::Warning, mbOK);
    if (writeBackUp) {
        setCaption(QStringLiteral("自動バックアップ中"));
        WriteAutoBackUp(false, backUpFailure);
    }
    m_sessionKey.clear();
    // Marked closed only when the book really closed and no other process
    // still has it open.
    // A book that met damage keeps saying so, and is checked at its next opening.
    m_markedOpen.clear();
    if (m_lock.isHeld() && m_lock.tryExclusive()) {
        // Kept totals another program's write left wrong and that could not
        // be made again have the next opening compare them.
        if (BookDamaged) {
            m_lock.markDamaged();
        } else if (!closeError && !m_data.parts().keptTrust.leftApart()) {
            // Not recorded, the close would pass for a crash at the next
            // opening: the user hears why the book is checked then.
            if (const int error = m_lock.markClosed(databasePath(DataFolder)))
                MessageDlg(CannotWriteText(QStringLiteral("家計簿を閉じたことを記録できませんでした。次に開くときに家計簿を点検します。\r")
                                               + JoinPath(DataFolder, TDatModLock::fileName()) + QLatin1Char('\r'),
                                           error, QString()),
                           MsgDlgType::Warning, mbOK);
        }
    }
    m_lock.release();
    setCaption(QStringLiteral("オフライン"));
    if (closeError)
        std::rethrow_exception(closeError);
}
