/*
 * Lays out and runs the diary strip under a journal page. Build puts the page's upper widget and
 * the strip into a vertical splitter. Place sizes the two from the height the settings keep, and
 * every splitter drag stores the new height back. Load and Save move one day's text between the
 * box and the MemoTbl row found by RECDATE, with the document's modified flag marking what Save
 * must write. The book's lock date makes a day read-only for both. The popup menu reads a text
 * file into the box or writes the box out to a file.
 */
#include "journal/DeruDiaryStrip.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "controls/MySpeedButton.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/TextFile.h"
#include "pagekit/TextFileSave.h"
#include "engine/Vocabulary.h"
#include "journal/DeruLook.h"
#include "journal/DeruPageSettings.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"

using namespace DeruLook;

namespace {

const QString kTextFilter = QStringLiteral("テキストファイル (*.txt *.TXT);;すべてのファイル (*)");

// A day is locked only when the book has a valid lock date and the day falls on or before it; with
// an invalid lock date nothing is locked.
bool lockedDay(const TBook &book, const QDate &day)
{
    const QDate &lock = book.values->CurLockDate;
    return lock.isValid() && day <= lock;
}

} // namespace

TDeruDiaryStrip::TDeruDiaryStrip(const TBook &book, TDeruPageSettings &settings, QWidget *page)
    : QObject(page)
    , m_book(book)
    , m_settings(settings)
    , m_page(page)
{
}

void TDeruDiaryStrip::Build(QWidget *above, QVBoxLayout *main)
{
    SplitKondate = new QSplitter(Qt::Vertical, m_page);
    SplitKondate->setObjectName(QStringLiteral("SplitKondate"));
    SplitKondate->setHandleWidth(3);
    SplitKondate->addWidget(above);
    PnlKondate = new QWidget(SplitKondate);
    PnlKondate->setObjectName(QStringLiteral("PnlKondate"));
    SplitKondate->addWidget(PnlKondate);
    // The upper part takes all growth while the strip keeps its height, and neither side can be
    // collapsed, so the strip can never be dragged away to nothing.
    SplitKondate->setStretchFactor(0, 1);
    SplitKondate->setStretchFactor(1, 0);
    SplitKondate->setCollapsible(0, false);
    SplitKondate->setCollapsible(1, false);
    main->addWidget(SplitKondate, 1);
    auto *kondate = new QHBoxLayout(PnlKondate);
    kondate->setContentsMargins(0, 0, 0, 0);
    LbMemo = new QLabel(QStringLiteral("日記"), m_page);
    MySpdBtnPopMenuMemo = makeSpeedButton(QStringLiteral("▼"), m_page);
    MySpdBtnPopMenuMemo->setMinimumSize(QSize(18, 18));
    Memo = new QPlainTextEdit(m_page);
    Memo->setObjectName(QStringLiteral("Memo"));
    // The box is never shorter than one line of its font plus 8 pixels.
    Memo->setMinimumHeight(Memo->fontMetrics().height() + 8);
    kondate->addWidget(LbMemo);
    kondate->addWidget(MySpdBtnPopMenuMemo, 0, Qt::AlignTop);
    kondate->addWidget(Memo, 1);
    installMenu();
}

void TDeruDiaryStrip::Place()
{
    // The height asked of the settings, with three lines of text plus 6 pixels passed as the
    // argument.
    const int height = m_settings.DiaryStripHeight(Memo->fontMetrics().height() * 3 + 6);
    // What the splitter has beyond the strip goes to the table and the lines.
    const int room = SplitKondate->height() - SplitKondate->handleWidth();
    // The strip is never set below what its panel needs for its minimum size hint.
    const int strip = std::max(height, PnlKondate->minimumSizeHint().height());
    // Splitter 600 high, handle 3: room 597, strip 60, sizes {537, 60}. Before layout, say height
    // 0, room is -3, so the sizes become {240, 60}, and QSplitter scales that 4:1 ratio to the
    // real height.
    SplitKondate->setSizes({room > strip ? room - strip : strip * 4, strip});
}

void TDeruDiaryStrip::SetShown(bool shown)
{
    Memo->setVisible(shown);
    LbMemo->setVisible(shown);
    PnlKondate->setVisible(shown);
}

void TDeruDiaryStrip::storeHeight()
{
    // A strip hidden by SetShown has no height worth keeping, so nothing is stored for it.
    if (!PnlKondate->isHidden())
        m_settings.StoreDiaryStripHeight(PnlKondate->height());
}

void TDeruDiaryStrip::Load(const QDate &day)
{
    // No book data, an inactive table, an invalid day or no row for the day all leave the text
    // empty.
    Table *t = m_book.data ? m_book.data->MemoTbl : nullptr;
    QString text;
    if (t && t->isActive() && day.isValid() && t->locate(QStringLiteral("RECDATE"), day))
        text = t->fieldByName(QStringLiteral("MEMO"))->asString();
    Memo->setPlainText(text);
    // A fresh load counts as unchanged, so a Save right after it writes nothing unless the user
    // typed.
    Memo->document()->setModified(false);
    const bool locked = lockedDay(m_book, day);
    Memo->setReadOnly(locked);
    QPalette p = Memo->palette();
    // Navy text marks a locked day's diary.
    p.setColor(QPalette::Text, locked ? kNavy : QColor(Qt::black));
    Memo->setPalette(p);
}

void TDeruDiaryStrip::Save(const QDate &day)
{
    // Unchanged text, an invalid day or a locked day writes nothing, and the modified flag stays
    // as it was.
    if (!Memo->document()->isModified() || !day.isValid() || lockedDay(m_book, day))
        return;
    Table *t = m_book.data ? m_book.data->MemoTbl : nullptr;
    if (!t || !t->isActive())
        return;
    const QString text = Memo->toPlainText();
    if (t->locate(QStringLiteral("RECDATE"), day)) {
        if (!text.isEmpty()) {
            t->edit();
            t->fieldByName(QStringLiteral("MEMO"))->setAsString(text);
            t->post();
        } else {
            // An emptied text removes the day's row rather than storing an empty diary.
            t->remove();
        }
    } else if (!text.isEmpty()) {
        // Only reached when no row exists for the day and there is text; an empty box with no row
        // adds nothing.
        t->append();
        t->fieldByName(QStringLiteral("RECDATE"))->setAsDate(day);
        t->fieldByName(QStringLiteral("MEMO"))->setAsString(text);
        t->post();
    }
    // Buffers are flushed after every write, including the case where nothing was written to an
    // existing row.
    t->flushBuffers();
    // Cleared so that a second Save for the same text does not write it again.
    Memo->document()->setModified(false);
}

bool TDeruDiaryStrip::OpenFile(const QString &path)
{
    // Load made the box read-only, so this means the shown day is locked.
    if (Memo->isReadOnly()) {
        MessageDlg(QStringLiteral("ロックされた日付のデータは入力できません。"), MsgDlgType::Information, mbOK);
        return false;
    }
    QString text, message;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!ReadTextFile(path, text, encoding, &message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        return false;
    }
    Memo->setPlainText(text);
    // The next commit stores it as the shown day's diary.
    Memo->document()->setModified(true);
    return true;
}

bool TDeruDiaryStrip::SaveFileAs(const QString &path)
{
    // A new file of a day's diary is UTF-8; a file there keeps its own encoding.
    TTextForm form;
    return SaveTypedText(DiaryFilePlace(), path, TypedText(Memo), form);
}

void TDeruDiaryStrip::installMenu()
{
    PopMenuMemo = new QMenu(m_page);
    PopMenuMemo->setObjectName(QStringLiteral("PopMenuMemo"));
    QAction *open = PopMenuMemo->addAction(QStringLiteral("開く(&O)..."));
    open->setObjectName(QStringLiteral("FileOpen1"));
    // The shortcut is widget-scoped and the action is added only to Memo below, so Ctrl+O works
    // only while the box has focus.
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setShortcutContext(Qt::WidgetShortcut);
    QAction *saveAs = PopMenuMemo->addAction(QStringLiteral("名前を付けて保存(&A)..."));
    saveAs->setObjectName(QStringLiteral("FileSaveAs1"));
    // Only 開く is added to the box; 名前を付けて保存 is reachable from the menu alone.
    Memo->addAction(open);
    connect(open, &QAction::triggered, this, [this] {
        const QString path = OpenFileDialog(m_page, QStringLiteral("開く"), QStringLiteral("日記.txt"), kTextFilter);
        if (!path.isEmpty())
            OpenFile(path);
    });
    connect(saveAs, &QAction::triggered, this, [this] {
        const QString path = SaveFileDialog(m_page, QStringLiteral("名前を付けて保存"), QStringLiteral("日記.txt"),
                                            kTextFilter, QStringLiteral("txt"));
        if (!path.isEmpty())
            SaveFileAs(path);
    });
    connect(MySpdBtnPopMenuMemo, &QAbstractButton::clicked, this, [this] {
        // The menu opens just under the button's bottom-left corner.
        PopMenuMemo->popup(MySpdBtnPopMenuMemo->mapToGlobal(QPoint(0, MySpdBtnPopMenuMemo->height())));
    });
    // Every drag of the handle stores the strip's height.
    connect(SplitKondate, &QSplitter::splitterMoved, this, [this] { storeHeight(); });
}
