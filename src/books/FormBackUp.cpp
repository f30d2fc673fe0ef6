#include "books/FormBackUp.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "session/DatModBackUp.h"
#include "engine/EngineWindows.h"
#include "session/DatModLock.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString BackUpSection = QStringLiteral("BackUp");
const QString FileNameKey = QStringLiteral("BackUpFileName");
const QString Filter = QStringLiteral("バックアップファイル (*.Pbk *.pbk);;すべて (*)");

// The desktop, or where there is none the documents folder or the home.
QString existingFolder()
{
    for (const QString &folder : {Folders::desktopFolder(), Folders::documentsFolder()})
        if (QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

// The typed name with its extension, if any, replaced by ".pbk".
QString withPbkExtension(const QString &file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    QString leaf = file.mid(slash + 1);
    const qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        leaf.truncate(dot);
    return file.left(slash + 1) + leaf + QStringLiteral(".pbk");
}

QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

bool folderHoldsFiles(const QString &folder)
{
    return !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// The bytes a copy of the folder takes on its drive: each file rounded up to
// whole blocks of the common size.
qint64 bytesOfCopy(const QString &folder)
{
    constexpr qint64 Block = 4096;
    qint64 bytes = Block;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        bytes += entry.isFile() && !entry.isSymLink() ? (entry.size() + Block - 1) / Block * Block : Block;
    }
    return bytes;
}

// Another process has the book open while it holds the book's lock file.
bool folderInUse(const QString &folder)
{
    if (!QFileInfo::exists(JoinPath(folder, TDatModLock::fileName())))
        return false;
    TDatModLock lock;
    if (!lock.acquireShared(folder))
        return true;
    const bool alone = lock.tryExclusive();
    lock.release();
    return !alone;
}

} // namespace

bool BackUpBook(const TBook &book, TBookOpener &books, const QString &fileName, bool noMessage)
{
    WaitCursor wait;
    const QString folder = books.dataFolder();
    const QString bookName = books.bookName();
    books.CloseData(false);

    TBackUp archive(books.Windows());
    archive.AutoBackUpId = true;
    archive.BackUpFileName = fileName;
    archive.BackUpId = QStringLiteral("BackUp");
    archive.CheckOverWrite = true;
    archive.setCompressMode(cmZlib);
    archive.setCompressLevel(2);
    archive.DataKind = BookArchiveKind;
    // The name of the book in the archive, never whichever book the user's
    // settings call current: a restore must offer to replace this very book.
    archive.DataName = bookName;
    archive.IncludePath = false;
    archive.NoMessage = noMessage;
    archive.FileList() = BookFileList(folder);
    try {
        if (!archive.BackUp())
            return false;
    } catch (const EBackUpError &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    if (!noMessage) {
        MessageDlg(QStringLiteral("終了しました。"), MsgDlgType::Information, mbOK);
        book.reg->WriteStringAndUpdate(BackUpSection, FileNameKey, fileName);
    }
    return true;
}

TFormBackUp::TFormBackUp(const TBook &book, TBookOpener &books, QWidget *parent) : QDialog(parent), m_book(book), m_books(books)
{
    setObjectName(QStringLiteral("FormBackUp"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("バックアップファイル名"), this));
    auto *row = new QHBoxLayout();
    LbEditFileName = new QLineEdit(this);
    LbEditFileName->setAttribute(Qt::WA_InputMethodEnabled, true);
    ClrBtnDir = new QPushButton(QStringLiteral("参照"), this);
    row->addWidget(LbEditFileName, 1);
    row->addWidget(ClrBtnDir);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(QStringLiteral("参照ボタン で バックアップファイル の保存場所を変更してください。"), this));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ClrBtnExecute = new QPushButton(QStringLiteral("実行"), this);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ClrBtnExecute);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    FileBackUp = new TBackUp(m_books.Windows(), this);
    FileBackUp->BackUpId = QStringLiteral("BackUp");
    FileBackUp->AutoBackUpId = true;
    FileBackUp->DataKind = BookArchiveKind;
    FileBackUp->DataName = QStringLiteral("DataBase");
    FileBackUp->BackUpFileName = QStringLiteral("PomuBackUp.pbk");
    FileBackUp->setCompressMode(cmZlib);
    FileBackUp->setCompressLevel(2);
    FileBackUp->CheckOverWrite = true;
    FileBackUp->IncludePath = false;
    FileBackUp->AcceptEntryName = &IsBookArchiveEntry;
    connect(FileBackUp, &TBackUp::beforeWriteRestore, this, [this](const QString &id, QString *name, bool *go) {
        FileBackUpBeforeWriteRestore(id, *name, *go);
        // The safety copy keeps the replaced book's side files; left in place,
        // a crash's journal would be played over the restored book.
        QString stuck;
        if (*go && !RemoveEngineSideFiles(FileBackUp->RestoreDir, &stuck)) {
            refuseRestore(QStringLiteral("復元先のファイルを削除できません。\r") + stuck);
            *go = false;
        }
    });

    connect(ClrBtnDir, &QPushButton::clicked, this, &TFormBackUp::ClrBtnDirClick);
    connect(ClrBtnExecute, &QPushButton::clicked, this, &TFormBackUp::ClrBtnExecuteClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TFormBackUp::~TFormBackUp() = default;

void TFormBackUp::FormShow()
{
    setWindowTitle(BackUpMode ? QStringLiteral("バックアップ") : QStringLiteral("バックアップファイルの復元"));
    const QString desktop = existingFolder();
    QString file;
    if (m_book.isOpen() && BookIniOf(m_book))
        file = BookIniOf(m_book)->ReadOrWriteString(BackUpSection, FileNameKey,
                                                    JoinPath(desktop, m_books.bookName() + QStringLiteral(".pbk")));
    else
        file = m_book.reg->ReadOrWriteString(BackUpSection, FileNameKey,
                                             JoinPath(desktop, QStringLiteral("PomuBackUp.pbk")));
    // A restore after the advice to restore a damaged book starts at the
    // backup the advice named.
    if (!BackUpMode && !m_books.advisedRestore().isEmpty())
        file = m_books.advisedRestore();
    // A name kept from a folder since removed (or a desktop never made) is
    // proposed in a folder that is there, to browse from and to write into.
    const QFileInfo proposed(file);
    if (!QFileInfo(proposed.absolutePath()).isDir())
        file = JoinPath(desktop, proposed.fileName());
    LbEditFileName->setText(file);
    FormerFileName = file;
}

int TFormBackUp::showModal()
{
    FormShow();
    return ModalForms::exec(*this);
}

void TFormBackUp::ClrBtnDirClick()
{
    const QString current = LbEditFileName->text();
    const QString chosen = BackUpMode
                               ? SaveFileDialog(this, windowTitle(), current, Filter, QStringLiteral("pbk"))
                               : OpenFileDialog(this, windowTitle(), current, Filter);
    if (!chosen.isEmpty())
        LbEditFileName->setText(chosen);
}

void TFormBackUp::ClrBtnExecuteClick()
{
    ClrBtnExecute->setEnabled(false);
    if (BackUpMode)
        DoBackUp();
    else
        DoRestore();
    ClrBtnExecute->setEnabled(true);
    done(mrOk);
}

bool TFormBackUp::DoBackUp()
{
    const QString file = withPbkExtension(LbEditFileName->text());
    LbEditFileName->setText(file);
    if (BookIniOf(m_book))
        BookIniOf(m_book)->WriteStringAndUpdate(BackUpSection, FileNameKey, file);
    m_book.reg->WriteStringAndUpdate(BackUpSection, FileNameKey, file);

    bool ok = false;
    // The book is opened again whatever the backup did, also when it raised:
    // a failed backup must not leave the user without the book.
    try {
        ok = BackUpBook(m_book, m_books, file, false);
    } catch (...) {
        m_books.LoginAndOpen();
        throw;
    }
    m_books.LoginAndOpen();
    if (!ok) {
        if (m_book.isOpen() && BookIniOf(m_book))
            BookIniOf(m_book)->WriteStringAndUpdate(BackUpSection, FileNameKey, FormerFileName);
        m_book.reg->WriteStringAndUpdate(BackUpSection, FileNameKey, FormerFileName);
    }
    return ok;
}

bool TFormBackUp::DoRestore()
{
    const bool wasOpen = m_book.isOpen();
    const QString formerName = wasOpen ? m_books.bookName() : QString();
    const QString formerFolder = wasOpen ? m_books.dataFolder() : QString();
    SafetyCopyFolder.clear();
    RestoredToNewFolder = false;
    FileBackUp->BackUpFileName = LbEditFileName->text();
    FileBackUp->RestoreDir.clear();
    WaitCursor wait;

    // Let go of the book entirely (passwords and the folder's lock too), so the
    // restore may replace its files and tell whether someone else has it open.
    m_books.CloseAndBackUp(false);

    // A refusal the restore itself says (an archive it cannot take, a folder
    // without room) is the word the user gets on why nothing was restored.
    m_refusalSaid = false;
    bool failed = true;
    try {
        failed = !FileBackUp->Restore();
    } catch (const std::exception &e) {
        refuseRestore(QString::fromUtf8(e.what()));
        failed = true;
    }
    m_refusalSaid = m_refusalSaid || FileBackUp->RefusalSaid();
    QString restoredKey;
    if (!failed) {
        // Success is said only of a book that opens and passes its check; a
        // protected one is opened with its password for it.
        bool cancelled = false;
        const QString problems = CheckRestoredBook(
            m_books.Windows(), FileBackUp->RestoreDir,
            [this](const QString &prompt, QString &password) { return m_books.AskDataPassword(prompt, password); },
            &restoredKey, &cancelled);
        if (cancelled) {
            failed = true;
        } else if (!problems.isEmpty()) {
            refuseRestore(QStringLiteral("復元した家計簿のデータベースに問題があります。\r") + problems);
            failed = true;
        }
    }
    // Whatever the folder's lock file said of the book it held, the book in it
    // now is checked at its first opening.
    if (!FileBackUp->RestoreDir.isEmpty())
        TDatModLock::clearMark(FileBackUp->RestoreDir);

    if (failed) {
        if (!SafetyCopyFolder.isEmpty() && !FileBackUp->RestoreDir.isEmpty()) {
            // The replaced book comes back as it was: a book file the restore
            // wrote that it did not have goes once the copy is back, and so
            // does the copy. The lock file stays the one other processes lock.
            QString why;
            if (FileOps::copyFilesOver(SafetyCopyFolder, FileBackUp->RestoreDir, {TDatModLock::fileName()}, &why)) {
                for (const QString &file : BookFileList(FileBackUp->RestoreDir))
                    if (!QFileInfo::exists(JoinPath(SafetyCopyFolder, QFileInfo(file).fileName())))
                        QFile::remove(file);
                FileOps::removeWithReason(SafetyCopyFolder, nullptr);
            } else {
                // The copy is then the book as it was: it stays, and the user
                // is told where.
                refuseRestore(QStringLiteral("家計簿を復元前の状態に戻せませんでした。復元前の家計簿は次のフォルダに残っています。\r")
                              + SafetyCopyFolder + QLatin1Char('\r') + why);
            }
        } else if (RestoredToNewFolder && !FileBackUp->RestoreDir.isEmpty()) {
            // The folder was made for this restore: nothing half restored stays.
            QDir(FileBackUp->RestoreDir).removeRecursively();
        }
        if (!SafetyCopyFolder.isEmpty())
            PruneSafetyCopies(FileBackUp->RestoreDir);
        if (!m_refusalSaid)
            MessageDlg(QStringLiteral("キャンセルしました。"), MsgDlgType::Information, mbOK);
        if (wasOpen) {
            QString folder = formerFolder;
            if (m_books.OpenDataFolder(formerName, folder))
                m_books.LoginAndOpen();
        }
        return false;
    }

    const QString name = FileBackUp->DataName;
    const QString restoreDir = FileBackUp->RestoreDir;
    // A few safety copies are kept beside the book; older ones go.
    if (!SafetyCopyFolder.isEmpty())
        PruneSafetyCopies(restoreDir);
    RegisterBook(m_book.reg, name, restoreDir, true);
    m_book.reg->WriteStringAndUpdate(BackUpSection, FileNameKey, FileBackUp->BackUpFileName);
    MessageDlg(QStringLiteral("終了しました。"), MsgDlgType::Information, mbOK);
    QString folder = restoreDir;
    // The password typed for the check opens the book without asking again.
    if (!restoredKey.isEmpty())
        m_books.RememberDataPassword(restoredKey);
    if (m_books.OpenDataFolder(name, folder) && m_books.LoginAndOpen()
        && BookIniOf(m_book)) {
        if (RestoredToNewFolder) {
            BookIniOf(m_book)->deleteKey(BackUpSection, FileNameKey);
            BookIniOf(m_book)->UpdateFile();
        } else {
            BookIniOf(m_book)->WriteStringAndUpdate(BackUpSection, FileNameKey, FileBackUp->BackUpFileName);
        }
    }
    return true;
}

void TFormBackUp::FileBackUpBeforeWriteRestore(const QString &backUpId, QString &dataName, bool &canContinue)
{
    Q_UNUSED(backUpId);
    canContinue = false;
    if (IsRegisteredBook(m_book.reg, dataName)) {
        if (MessageDlg(QStringLiteral("現在の ") + dataName + QStringLiteral("と置き換えていいですか？"),
                       MsgDlgType::Confirmation, mbYesNo)
            != mrYes) {
            canContinue = MakeRestoreFolder(dataName);
            return;
        }
        const QString folder = BookFolder(m_book.reg, dataName);
        // A book whose folder is gone or empty is restored in its own place:
        // there is nothing to keep a safety copy of.
        if (!folderHoldsFiles(folder)) {
            QString why;
            if (!FileOps::makeFolder(folder, &why)) {
                refuseRestore(QStringLiteral("データフォルダが作れません。\r") + why);
                return;
            }
            FileBackUp->RestoreDir = folder;
            canContinue = true;
            return;
        }
        if (folderInUse(folder)) {
            refuseRestore(QStringLiteral("復元先のフォルダは使用中です。\r") + folder);
            return;
        }
        // The copy and the restored book must both fit, judged before either
        // is written: a copy that took the restore's room would be left
        // behind by a restore refused for the lack of it.
        const qint64 copyBytes = bytesOfCopy(folder);
        const qint64 restoreBytes = FileBackUp->RestoreRoomNeeded();
        const qint64 room = FileBackUp->windows().freeBytes(folder);
        if (room >= 0 && copyBytes + restoreBytes > room) {
            refuseRestore(QStringLiteral("ディスクの空きが足りないため、復元できません。家計簿は元のままです。\r") + folder
                          + QStringLiteral("\r復元には、置き換える家計簿の控え（%1 バイト）と復元する家計簿（%2 バイト）を"
                                           "合わせた空きが要ります。空きは %3 バイトです。")
                                .arg(copyBytes)
                                .arg(restoreBytes)
                                .arg(room));
            return;
        }
        FileBackUp->RestoreDir = folder;
        SafetyCopyFolder = withoutTrailingSeparator(folder)
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        // The copy is on the disk, its files, its folder and the folder's
        // name, before the restore writes anything: a power cut during the
        // restore leaves the replaced book whole in one of the two places.
        QString why;
        if (!FileOps::copyFolderDurably(folder, SafetyCopyFolder, &why)) {
            refuseRestore(QStringLiteral("置き換える家計簿の控えを作れないため、復元できません。家計簿は元のままです。\r")
                          + SafetyCopyFolder + u'\r' + why);
            SafetyCopyFolder.clear();
            return;
        }
        canContinue = true;
        return;
    }
    if (MessageDlg(dataName + QStringLiteral("は新規データベースです。登録しますか？"), MsgDlgType::Confirmation,
                   mbYesNo)
        != mrYes)
        return;
    canContinue = MakeRestoreFolder(dataName);
}

void TFormBackUp::refuseRestore(const QString &why)
{
    m_refusalSaid = true;
    MessageDlg(why, MsgDlgType::Error, mbOK);
}

bool TFormBackUp::MakeRestoreFolder(QString &dataName)
{
    QString name = dataName;
    if (!AskRestoreBookName(name))
        return false;
    const QString folder = JoinPath(m_books.GetDataPlace(), name);
    QString why;
    if (!FileOps::makeFolder(folder, &why)) {
        refuseRestore(QStringLiteral("データフォルダが作れません。\r") + why);
        return false;
    }
    dataName = name;
    RestoredToNewFolder = true;
    FileBackUp->RestoreDir = folder;
    return true;
}

bool TFormBackUp::AskRestoreBookName(QString &name)
{
    // The restore makes the book's folder in the data place: a folder there
    // takes the name as a registered book does.
    return AskBookName(m_books.Windows(), name, [this](const QString &text) {
        if (!CheckBookName(m_books.Windows(), text))
            return BookNameCheck::Bad;
        if (IsRegisteredBook(m_book.reg, text) || QFileInfo::exists(JoinPath(m_books.GetDataPlace(), text)))
            return BookNameCheck::Taken;
        return BookNameCheck::Ok;
    });
}
