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
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "session/AbandonedWrites.h"
#include "engine/BookCheck.h"
#include "session/BookCheckRun.h"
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
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "engine/WorkProgress.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"
#include "platform/system/WriteFailure.h"

namespace {

// An existing file of the book that this user cannot open for writing is said
// (what names it, the file, the system's reason) and refuses the opening; a
// missing one is made later and passes.
bool refusedForWriting(const TEngineWindows &windows, const QString &path, const QString &what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    if (errno == ENOENT)
        return false;
    const int error = errno;
    windows.message(what + QStringLiteral("に書き込めないため、家計簿を開けません。\r") + path
                   + QStringLiteral("\rファイルの書き込み権限を確認してください。\r(")
                   + QString::fromLocal8Bit(strerror(error)) + QLatin1Char(')'),
               MsgDlgType::Error, mbOK);
    return true;
}

} // namespace

QString ErrorText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        return db->message();
    if (auto *ds = dynamic_cast<const EDataSetError *>(&e))
        return ds->message();
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

TDatMod::TDatMod(const TEngineWindows &windows, QObject *parent)
    // The user's settings store and the book object, made once for the
    // session's whole life: the values and caches of one book stay readable
    // after it closes, until the next one opens.
    : QObject(parent), m_userIni(std::make_unique<TMyRegistryIniFile>()), m_data(m_userIni.get(), windows),
      m_workFolder(*m_userIni), m_windows(&windows), m_crashCheckSide(std::make_unique<CrashCheckSide>(*this)),
      m_crashCheck(std::make_unique<TCrashCheck>(*m_crashCheckSide)), m_password(*this), m_generations(*this)
{
    // Damage a page's reading meets is said once, as the check would say it.
    m_data.MainDatabase.setOnDamage([this] { m_crashCheck->damageMet(); });
    // Row events, field rules and the journal events (a post or delete of a
    // journal line is a change of the book to come).
    InstallTableEvents(m_data);
    m_data.SetHolder(this);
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
}

QString TDatMod::databasePath(const QString &folder) const
{
    return JoinPath(folder, DatModSchema::databaseFileName());
}

void TDatMod::setCaption(const QString &text)
{
    emit captionText(text);
}

// ---- start-up ---------------------------------------------------------------

QStringList TDatMod::BeginStartup()
{
    m_data.DataOpen = false;
    const QStringList books = m_userIni->readSection(QStringLiteral("DataFolders"));
    // One copy of the program runs at a time: nothing of an earlier run
    // still writes the user's settings or in the generation folder,
    // whichever book it was for.
    QStringList stuck = RemoveUserSettingsLeftovers(m_userIni->fileName()) + RemoveTemporaryLeftovers();
    QStringList said;
    if (!books.isEmpty())
        stuck << RemoveGenerationLeftovers(AutoBackUpFolder(), AutoBackUpCount(), &said);
    SayLeftovers(stuck, said);
    return books;
}

TStartupOpening TDatMod::OpenAtStartup(const QString &name, const QString &folder)
{
    try {
        QString pointed = folder;
        if (!OpenDataFolder(name, pointed, false))
            return {};
        LoginAndOpen();
    } catch (const EAbort &) {
        return {};
    } catch (const std::exception &e) {
        Windows().showError(ErrorText(e));
        return {};
    }
    m_data.DataChanged = false;
    return {true, false};
}

// ---- pointing at a folder -----------------------------------------------------

bool TDatMod::ReportEmptyBookFile(const QString &path)
{
    // The engine takes a file of no bytes for a new, empty database: its
    // missing tables would send the user to correct a folder setting that is
    // right, while the book itself is what was lost.
    m_bookFileDamaged = QFileInfo(path).size() == 0;
    if (m_bookFileDamaged)
        Windows().message(QStringLiteral("家計簿のデータベースが空です (0 バイト)。家計簿が壊れています。\r"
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
        Windows().message(QStringLiteral("家計簿のフォルダに書き込めないため、家計簿を開けません。\r") + folder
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
        Windows().message(QStringLiteral("家計簿の設定ファイルに書き込めないため、家計簿を開けません。\r") + settings
                       + QStringLiteral("\r") + refusal,
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (refusedForWriting(Windows(), databasePath(folder), QStringLiteral("家計簿のデータベース")))
        return false;
    // Every process that opens the book locks this file, and would fail on
    // it with the engine's words alone.
    const QString lockPath = JoinPath(folder, TDatModLock::fileName());
    if (QFileInfo(lockPath).isDir()) {
        Windows().message(QStringLiteral("家計簿のロックファイルと同じ名前のフォルダがあるため、家計簿を開けません。\r") + lockPath
                       + QStringLiteral("\rこのフォルダをほかの場所に移してください。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    return !refusedForWriting(Windows(), lockPath, QStringLiteral("家計簿のロックファイル"));
}

bool TDatMod::CheckDataFolder(const QString &folder, bool skipTableCheck)
{
    m_bookFileDamaged = false;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Windows().message(QStringLiteral("家計簿のデータフォルダが見つかりません。\r\n\r\n") + folder, MsgDlgType::Error, mbOK);
        return false;
    }
    if (skipTableCheck)
        return true;
    const QString path = databasePath(folder);
    if (!QFileInfo(path).isFile()) {
        Windows().message(QStringLiteral("テーブルが見つかりません。\r") + DatModSchema::databaseFileName(), MsgDlgType::Error,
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
    if (!m_workFolder.ensure(Windows()))
        return false;

    QString checked = folder;
    while (!CheckDataFolder(checked, skipTableCheck)) {
        // A damaged book file is no folder setting to correct.
        if (m_bookFileDamaged)
            return false;
        if (Windows().message(QStringLiteral("データフォルダの設定を修正しますか？"), MsgDlgType::Information,
                       mbYes | mbNo | mbHelp)
            != mrYes)
            return false;
        const QString picked =
            Windows().askFolder(name + QStringLiteral("　のデータフォルダを指定してください。"), checked);
        if (picked.isEmpty())
            return false;
        checked = picked;
    }
    if (!SamePath(checked, folder)) {
        if (Windows().message(QStringLiteral("修正したデータフォルダの設定を保存しますか"), MsgDlgType::Information, mbYesNo)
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
            Windows().message(QStringLiteral("データベースエンジンのテスト失敗"), MsgDlgType::Error, mbOK);
        Windows().message(e.message(), MsgDlgType::Error, mbOK);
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
    m_data.SetOpenedWith(databasePath(DataFolder), DataFolder, m_password.BookKey());
}

// ---- log-in -----------------------------------------------------------------

TBookOpening TDatMod::LoginAndOpen()
{
    using Outcome = TBookOpening::Outcome;
    if (!m_workFolder.ready() && !m_workFolder.ensure(Windows()))
        return {};
    m_data.DataOpen = false;
    m_crashCheck->openingBegins();
    m_password.resetPrompt();
    if (const TBookOpening probe = m_password.ProbeAutoInc(); !probe)
        return probe;
    WarnForeignSchemaObjects(Windows(), m_data.MainDatabase);
    const TBookRepair repair = RepairDataFiles(DataFolder);
    if (repair.refusesBook()) {
        CloseData(false);
        return {repair.outcome == TBookRepair::Outcome::SchemaUpgradeFailed ? Outcome::SchemaUpgradeFailed
                                                                            : Outcome::DamagedBookRefused};
    }
    // From here on the book's own writes (a notepad moved into it, a year's
    // holidays) wait for the check as the user's saves do.
    if (repair.checkAside)
        m_crashCheck->start(TCrashCheck::CheckStartsWhenIdle);
    try {
        if (m_data.DataChanged)
            FlushTables();
        else
            OpenData(false);
        m_password.SettleBookProtection();
        ApplyBookSettings();
        // A book that opens needs no backup of the advice given before.
        m_generations.forgetAdvice();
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
    QString bookKey() const override { return m_dm.m_password.BookKey(); }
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
    QString restoreAdvice(int barAfterMs) override { return m_dm.m_generations.RestoreAdvice(barAfterMs); }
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
            m_password.forgetPassword();
    });
    m_data.CloseBook();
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
        m_password.forgetPassword();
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
    return m_crashCheck->settleForSave();
}

bool TDatMod::saysDamageMet() const
{
    return m_crashCheck->saysDamageMet();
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
    Windows().message((written && busy ? QStringLiteral("入力した内容は家計簿に保存されています。\r") : QString())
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
        Windows().message(QStringLiteral("家計簿の設定ファイルに書き込めませんでした。家計簿のデータは保存されています。\r") + settingsFailure,
                   MsgDlgType::Warning, mbOK);
    if (writeBackUp) {
        setCaption(QStringLiteral("自動バックアップ中"));
        WriteAutoBackUp(false, backUpFailure);
    }
    m_password.clearKey();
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
                Windows().message(CannotWriteText(QStringLiteral("家計簿を閉じたことを記録できませんでした。次に開くときに家計簿を点検します。\r")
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
