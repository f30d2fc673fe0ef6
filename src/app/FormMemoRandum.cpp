/*
 * A notepad window tied to an open book. On construction it builds a menu bar, a notice label and
 * a plain-text editor, applies the font and window place stored in the book's settings, and loads
 * the book's notepad file. If that file cannot be read, holds unreadable bytes, is too large or is
 * read-only on disk, the window becomes a read-only view with a notice, and the actions that could
 * change the text are disabled. m_kept holds the text as loaded, and changed() compares the editor
 * against it. Closing saves the window place, asks about the encoding, and then writes the notepad
 * to the book only when the text changed.
 */
#include "app/FormMemoRandum.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "engine/BookNotepad.h"
#include "engine/BookData.h"
#include "engine/MyRegistryIniFile.h"
#include "pagekit/TextFileSave.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EmptyPaste.h"

namespace {

// One settings section holds both the notepad's font and its window place.
const QString kNotepadSection = QStringLiteral("FormMemoRandum");
const QString kFilter = QStringLiteral("テキストファイル (*.txt *.TXT);;すべてのファイル (*)");

TTypedTextPlace notepadPlace()
{
    return {QStringLiteral("メモ帳のファイル"), QStringLiteral("メモ帳")};
}

// Joins a file name to the user's Documents folder; the open and save dialogs start from it.
QString documentsPath(const QString &name)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

// Whether the user may not write the file: its mode says read-only (which
// root too is held to here), or the system refuses it (an unchangeable file).
bool readOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // A path that cannot be stat'ed, or that is not a regular file, is never reported read-only.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // For root, access() allows W_OK whatever the mode bits say, so the owner-write bit has to be
    // tested on its own.
    return (st.st_mode & S_IWUSR) == 0 || ::access(name.constData(), W_OK) != 0;
}

} // namespace

TFormMemoRandum::TFormMemoRandum(const TBook &book, QWidget *owner) : QWidget(owner, Qt::Window), m_book(book)
{
    setObjectName(QStringLiteral("FormMemoRandum"));
    setWindowTitle(QStringLiteral("メモ帳"));
    // An accepted close deletes the window; closeEvent's hide path ignores the close and so keeps
    // it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuBar = new QMenuBar(this);
    layout->setMenuBar(MenuBar);
    LbNotice = new QLabel(this);
    LbNotice->setObjectName(QStringLiteral("LbNotice"));
    LbNotice->setWordWrap(true);
    LbNotice->setMargin(6);
    // The pale background of the notice only shows because the label fills its own background.
    LbNotice->setAutoFillBackground(true);
    QPalette notice = LbNotice->palette();
    notice.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC8));
    LbNotice->setPalette(notice);
    LbNotice->hide();
    layout->addWidget(LbNotice);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Lines are never wrapped, so long lines are reached with the horizontal scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);

    QMenu *file = MenuBar->addMenu(QStringLiteral("ファイル(&F)"));
    FileOpen1 = file->addAction(QStringLiteral("開く(&O)..."));
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveAs1 = file->addAction(QStringLiteral("名前を付けて保存(&A)..."));
    QMenu *edit = MenuBar->addMenu(QStringLiteral("編集(&E)"));
    EditCut1 = edit->addAction(QStringLiteral("切り取り(&T)"));
    EditCut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = edit->addAction(QStringLiteral("コピー(&C)"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = edit->addAction(QStringLiteral("貼り付け(&P)"));
    EditPaste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    EditSelectAll1 = edit->addAction(QStringLiteral("すべてを選択(&A)"));
    EditSelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    EditUndo1 = edit->addAction(QStringLiteral("元に戻す(&U)"));
    EditUndo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EditDelete1 = edit->addAction(QStringLiteral("削除(&D)"));
    EditDelete1->setShortcut(QKeySequence(Qt::Key_Delete));
    edit->addSeparator();
    FontEdit1 = edit->addAction(QStringLiteral("フォントの選択(&F)"));
    // The menu's keys are the text area's own; the menu shows them.
    for (QAction *a : {EditCut1, EditCopy1, EditPaste1, EditSelectAll1, EditUndo1, EditDelete1})
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(EditCut1, &QAction::triggered, Memo1, &QPlainTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, Memo1, &QPlainTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, Memo1, [this] { PasteInto(Memo1); });
    connect(EditSelectAll1, &QAction::triggered, Memo1, &QPlainTextEdit::selectAll);
    connect(EditUndo1, &QAction::triggered, Memo1, &QPlainTextEdit::undo);
    connect(EditDelete1, &QAction::triggered, this, [this] {
        // The cursor edits the text even in a read-only view.
        if (!Memo1->isReadOnly())
            Memo1->textCursor().removeSelectedText();
    });
    connect(FontEdit1, &QAction::triggered, this, [this] { ChooseFont(); });
    connect(FileOpen1, &QAction::triggered, this, [this] {
        // An empty path from the dialog leaves the notepad untouched.
        const QString path = OpenFileDialog(this, QStringLiteral("開く"), documentsPath(QStringLiteral("覚書.txt")),
                                            kFilter);
        if (!path.isEmpty())
            OpenFile(path);
    });
    connect(FileSaveAs1, &QAction::triggered, this, [this] {
        const QString path = SaveFileDialog(this, QStringLiteral("名前を付けて保存"),
                                            documentsPath(QStringLiteral("覚書.txt")), kFilter, QStringLiteral("txt"));
        if (!path.isEmpty())
            SaveFileAs(path);
    });

    // The actions must exist before loadBookNotepad runs, because a read-only load disables some
    // of them.
    applyFont();
    restorePlacement();
    loadBookNotepad();
    SetControlHelpContext(this, 10118);
}

void TFormMemoRandum::loadBookNotepad()
{
    // With no open book or no folder, nothing is loaded, and changed() stays false, so closing
    // writes nothing.
    if (MemoFilePath().isEmpty())
        return;
    QString message;
    TTextFileRead read;
    // This dereference is sound only because a non-empty MemoFilePath means the book data exists.
    TBookData &book = *m_book.data;
    if (!ReadBookNotepad(book.MainDatabase, book.Protected(), book.Folder(), read, &message)) {
        // Unread is not empty: closing must not put an empty file in its place.
        showReadOnly(message);
        return;
    }
    // The form of the file as read is kept; SaveToBook, AgreeToEncoding and SaveFileAs all use it.
    m_form = read.form;
    const QString file = QDir::toNativeSeparators(MemoFilePath());
    switch (read.state) {
    case TTextFileRead::State::Text:
        Memo1->setPlainText(read.text);
        // The user's own say that the file stays as it is.
        if (!book.Protected() && readOnlyFile(MemoFilePath()))
            showReadOnly(QStringLiteral("メモ帳のファイル「%1」は読み取り専用です。"
                                        "ファイルはそのままにして、表示だけにしています。")
                             .arg(file));
        break;
    case TTextFileRead::State::NotText:
        Memo1->setPlainText(read.text);
        showReadOnly(QStringLiteral("メモ帳のファイル「%1」には文字として読めないバイトがあります（%2 行目）。"
                                    "ファイルはそのままにして、表示だけにしています。")
                         .arg(file)
                         .arg(read.badLine));
        break;
    // The text is not loaded at all. The size is shown with one decimal: 12,582,912 bytes gives
    // "12.0". The limit is whole megabytes by integer division.
    case TTextFileRead::State::TooLarge:
        showReadOnly(QStringLiteral("メモ帳のファイル「%1」は %2 MB あり、メモ帳で編集できる %3 MB を超えています。"
                                    "ファイルはそのままにして、読み込んでいません。")
                         .arg(file)
                         .arg(QLocale::c().toString(double(read.size) / (1024 * 1024), 'f', 1))
                         .arg(NotepadSizeLimit / (1024 * 1024)));
        break;
    }
    // The text as shown becomes the baseline for changed(). This happens in the read-only cases
    // too, where it is empty for TooLarge.
    m_kept = TypedText(Memo1);
}

// Setting m_readOnly makes changed() false and makes OpenFile refuse. Copy, select all, save as
// and font choice stay enabled.
void TFormMemoRandum::showReadOnly(const QString &why)
{
    m_readOnly = true;
    Memo1->setReadOnly(true);
    LbNotice->setText(why);
    LbNotice->show();
    // Nothing may put a text into the notepad that closing would not write.
    for (QAction *a : {EditCut1, EditPaste1, EditUndo1, EditDelete1, FileOpen1})
        a->setEnabled(false);
}

// Empty while the notepad is editable, even if a notice label was set earlier.
QString TFormMemoRandum::notice() const
{
    return m_readOnly ? LbNotice->text() : QString();
}

TFormMemoRandum::~TFormMemoRandum() = default;

// Empty without book data, without an open book or without a folder; otherwise the notepad file
// name inside the book's folder.
QString TFormMemoRandum::MemoFilePath() const
{
    const TBookData *book = m_book.data;
    if (!book || !book->DataOpen || book->Folder().isEmpty())
        return QString();
    return QDir(book->Folder()).filePath(NotepadFileName());
}

// This replaces only the editor text. m_kept and m_form stay as they were, so the opened text
// counts as a change and is written to the book's notepad on close.
bool TFormMemoRandum::OpenFile(const QString &path)
{
    if (m_readOnly)
        return false;
    QString message;
    TTextFileRead read;
    if (!ReadTextFileAsIs(path, NotepadSizeLimit, read, &message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        return false;
    }
    const QString file = QDir::toNativeSeparators(path);
    if (read.state == TTextFileRead::State::NotText) {
        MessageDlg(QStringLiteral("ファイル「%1」には文字として読めないバイトがあります（%2 行目）。開きません。")
                       .arg(file)
                       .arg(read.badLine),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (read.state == TTextFileRead::State::TooLarge) {
        MessageDlg(QStringLiteral("ファイル「%1」はメモ帳で編集できる %2 MB を超えています。開きません。")
                       .arg(file)
                       .arg(NotepadSizeLimit / (1024 * 1024)),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    Memo1->setPlainText(read.text);
    return true;
}

// m_kept is left alone, so saving elsewhere does not count as saving the book's notepad.
bool TFormMemoRandum::SaveFileAs(const QString &path)
{
    // A copy, so that the book's file keeps the form it has: a new file is
    // written as the book's is, a file there in its own.
    TTextForm form = m_form;
    return SaveTypedText(notepadPlace(), path, TypedText(Memo1), form);
}

// True only for an editable notepad of an open book whose text differs from the text kept at load
// or at the last save.
bool TFormMemoRandum::changed() const
{
    return !MemoFilePath().isEmpty() && !m_readOnly && TypedText(Memo1) != m_kept;
}

bool TFormMemoRandum::AgreeToEncoding()
{
    // A protected book needs no consent, since its text goes into the database. A false answer
    // from AgreeToUtf8 keeps the window open in closeEvent.
    if (!changed() || m_book.data->Protected())
        return true;
    return AgreeToUtf8(notepadPlace(), MemoFilePath(), TypedText(Memo1), m_form);
}

bool TFormMemoRandum::SaveToBook(QString *message)
{
    // Opened and closed unchanged, the file keeps its bytes (and its time).
    const QString text = TypedText(Memo1);
    if (!changed())
        return true;
    // A protected book keeps the text inside its encrypted database.
    TBookData &book = *m_book.data;
    if (!WriteBookNotepad(book.MainDatabase, book.Protected(), book.Folder(), text, m_form, message))
        return false;
    // The baseline moves only after a successful write, so a failed write is tried again at the
    // next close.
    m_kept = text;
    return true;
}

void TFormMemoRandum::applyFont()
{
    if (!m_book.reg)
        return;
    // The current font and text colour act as defaults, so missing entries in the settings keep
    // them.
    QFont font = Memo1->font();
    QColor color = Memo1->palette().color(QPalette::Text);
    LoadFontFromRegistry(m_book.reg, kNotepadSection, font, color);
    Memo1->setFont(font);
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Text, color);
    Memo1->setPalette(p);
}

void TFormMemoRandum::ChooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Memo1->font(), this, QStringLiteral("フォントの選択"));
    if (!ok)
        return;
    Memo1->setFont(font);
    // Only the font changes; the colour stored with it is the editor's current text colour.
    if (m_book.reg)
        SaveFontToRegistry(m_book.reg, kNotepadSection, font, Memo1->palette().color(QPalette::Text));
}

void TFormMemoRandum::restorePlacement()
{
    TMyRegistryIniFile *const reg = m_book.reg;
    // m_placing stops the move and resize events raised by setGeometry from recording m_normal too
    // early.
    m_placing = true;
    if (reg && reg->sectionExists(kNotepadSection)) {
        // Defaults of 150, 100, 800 and 560 fill in any key missing from an existing section.
        const QRect r(reg->readInteger(kNotepadSection, QStringLiteral("Left"), 150),
                      reg->readInteger(kNotepadSection, QStringLiteral("Top"), 100),
                      reg->readInteger(kNotepadSection, QStringLiteral("Width"), 800),
                      reg->readInteger(kNotepadSection, QStringLiteral("Height"), 560));
        setGeometry(r);
        m_normal = r;
        if (reg->readBool(kNotepadSection, QStringLiteral("Maximized"), false))
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(800, 560);
        if (reg)
            reg->WriteBoolAndUpdate(kNotepadSection, QStringLiteral("Maximized"), false);
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
        m_normal = geometry();
    }
    m_placing = false;
}

void TFormMemoRandum::rememberNormal()
{
    // Only geometry in the normal state is recorded, so m_normal keeps the last place the window
    // had before it was maximised or minimised.
    if (!m_placing && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_normal = geometry();
}

void TFormMemoRandum::moveEvent(QMoveEvent *event)
{
    rememberNormal();
    QWidget::moveEvent(event);
}

void TFormMemoRandum::resizeEvent(QResizeEvent *event)
{
    rememberNormal();
    QWidget::resizeEvent(event);
}

void TFormMemoRandum::SavePlacement()
{
    TMyRegistryIniFile *const reg = m_book.reg;
    if (!reg)
        return;
    // A maximised or minimised window keeps the place it had in its normal state.
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The restored size is written even while the window is maximised; only the Maximized flag
    // records that state.
    const QRect r = normal ? geometry() : m_normal;
    reg->WriteIntegerAndUpdate(kNotepadSection, QStringLiteral("Top"), r.top());
    reg->WriteIntegerAndUpdate(kNotepadSection, QStringLiteral("Left"), r.left());
    reg->WriteIntegerAndUpdate(kNotepadSection, QStringLiteral("Width"), r.width());
    reg->WriteIntegerAndUpdate(kNotepadSection, QStringLiteral("Height"), r.height());
    reg->WriteBoolAndUpdate(kNotepadSection, QStringLiteral("Maximized"), bool(windowState() & Qt::WindowMaximized));
}

void TFormMemoRandum::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened from the main window's button: typing goes into the notepad.
    activateWindow();
    Memo1->setFocus();
}

void TFormMemoRandum::changeEvent(QEvent *event)
{
    // The place is saved each time the visible window loses activation, not only when it closes.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        SavePlacement();
    QWidget::changeEvent(event);
}

void TFormMemoRandum::closeEvent(QCloseEvent *event)
{
    // The place is saved first, so even a refused close keeps it.
    SavePlacement();
    if (!AgreeToEncoding()) {
        // The window stays with the typing, the file as it was.
        event->ignore();
        return;
    }
    QString message;
    if (!SaveToBook(&message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        // Only OK lets the close go ahead; No keeps the window alive with its unsaved text.
        if (MessageDlg(QStringLiteral("終了していいですか？"), MsgDlgType::Error, mbNo | mbOK) != mrOk) {
            // The text stays; the window comes back as it was when shown again.
            event->ignore();
            hide();
            return;
        }
    }
    QWidget::closeEvent(event);
}
