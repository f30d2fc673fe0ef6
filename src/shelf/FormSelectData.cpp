/*
 * A book chooser over the books registered in the user's ini file. FillBookList rebuilds the list
 * and picks a row, and SelectBook shows that row's folder and name, so every edit ends by calling
 * FillBookList again. In the detailed layout, buttons relocate, add, rename and unlist books
 * through the registry functions. Opening passes the selected name and shown folder to the opener,
 * and the dialog closes with mrOk only once the book's data is open.
 */
#include "shelf/FormSelectData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/Utils.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

namespace {

// Compares after stripping trailing slashes and backslashes, keeping at least one character:
// "C:/books/" equals "C:/books", and "/" stays "/". The comparison is case-sensitive.
bool sameFolder(const QString &a, const QString &b)
{
    auto clean = [](QString s) {
        while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'))))
            s.chop(1);
        return s;
    };
    return clean(a) == clean(b);
}

// The book list's items: a selected book on a soft blue gradient with a raised
// frame, the name single-line and vertically centred, generously spaced.
class BookItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Keeps the style's width but sets the height from the font. For a font height of 16 it gives
    // int(16 * 1.4 * 1.3) + 8 = 29 + 8 = 37.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int text = option.fontMetrics.height();
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), int(text * 1.4 * 1.3) + 8);
    }

    // Paints the base over the whole cell, then works in a rectangle inset by 4 on each side. The
    // text is inset by a further 10 on the left, and save and restore keep the painter's state
    // from leaking to other items.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->fillRect(option.rect, option.palette.base());
        const QRect r = option.rect.adjusted(4, 4, -4, -4);
        if (option.state & QStyle::State_Selected) {
            // Light pen on the top and left edges, dark pen on the bottom and right, so the
            // selected item looks raised.
            const QColor base = ColorFromBgr(0xFFDBAB);
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, ShiftColorLuminance(base, 25));
            gradient.setColorAt(1, base);
            painter->fillRect(r, gradient);
            painter->setPen(option.palette.light().color());
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(option.palette.dark().color());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
        }
        painter->setPen(option.palette.text().color());
        painter->drawText(r.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }
};

} // namespace

// With standalone set, the parent is dropped and the dialog becomes its own top-level window.
TFormSelectData::TFormSelectData(TBookOpener &books, QWidget *parent, bool standalone)
    : QDialog(standalone ? nullptr : parent), Standalone(standalone), m_books(books)
{
    setObjectName(QStringLiteral("FormSelectData"));
    setWindowTitle(QStringLiteral("家計簿を選択"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("家計簿を選択してください。"), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setItemDelegate(new BookItemDelegate(ListBox1));
    layout->addWidget(ListBox1, 1);

    // Simple layout: "詳細" switches to the detailed panel and "開く" is the default button.
    PnlSimple = new QWidget(this);
    {
        auto *h = new QHBoxLayout(PnlSimple);
        h->setContentsMargins(0, 0, 0, 0);
        ShpBtnSyousai = new QPushButton(QStringLiteral("詳細"), PnlSimple);
        ShpSimpleOpen = new QPushButton(QStringLiteral("開く"), PnlSimple);
        ShpSimpleOpen->setDefault(true);
        h->addWidget(ShpBtnSyousai);
        h->addStretch(1);
        h->addWidget(ShpSimpleOpen);
    }
    layout->addWidget(PnlSimple);

    PnlEdit = new QWidget(this);
    {
        auto *v = new QVBoxLayout(PnlEdit);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel(QStringLiteral("データを保存するフォルダ"), PnlEdit));
        auto *dirRow = new QHBoxLayout();
        LbEditDir = new QLineEdit(PnlEdit);
        LbEditDir->setReadOnly(true);
        FrBtnDir = new QPushButton(QStringLiteral("参照"), PnlEdit);
        dirRow->addWidget(LbEditDir, 1);
        dirRow->addWidget(FrBtnDir);
        v->addLayout(dirRow);
        auto *row = new QHBoxLayout();
        FrBtnAddList = new QPushButton(QStringLiteral("リストに追加"), PnlEdit);
        FrBtnName = new QPushButton(QStringLiteral("名称変更"), PnlEdit);
        FrBtnDelete = new QPushButton(QStringLiteral("リストから削除"), PnlEdit);
        row->addWidget(FrBtnAddList);
        row->addWidget(FrBtnName);
        row->addWidget(FrBtnDelete);
        v->addLayout(row);
        auto *bottom = new QHBoxLayout();
        FrBtnHelp = new QPushButton(QStringLiteral("ヘルプ"), PnlEdit);
        FrBtnOpen = new QPushButton(QStringLiteral("開く"), PnlEdit);
        FrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), PnlEdit);
        bottom->addWidget(FrBtnHelp);
        bottom->addStretch(1);
        bottom->addWidget(FrBtnOpen);
        bottom->addWidget(FrBtnCancel);
        v->addLayout(bottom);
    }
    layout->addWidget(PnlEdit);
    // The detailed panel starts hidden. SetDetailMode shows exactly one of the two panels.
    PnlEdit->hide();

    auto *status = new QHBoxLayout();
    StatusCaption = new QLabel(QStringLiteral("現在のデータ"), this);
    StatusBook = new QLabel(this);
    StatusCaption->setFrameShape(QFrame::StyledPanel);
    StatusBook->setFrameShape(QFrame::StyledPanel);
    status->addWidget(StatusCaption);
    status->addWidget(StatusBook, 1);
    layout->addLayout(status);

    // Clearing the list or calling setCurrentRow(-1) reports row -1, which is ignored here.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            SelectBook(row);
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ActionOpenExecute(); });
    connect(ShpSimpleOpen, &QPushButton::clicked, this, [this] { ActionOpenExecute(); });
    connect(FrBtnOpen, &QPushButton::clicked, this, [this] { ActionOpenExecute(); });
    connect(ShpBtnSyousai, &QPushButton::clicked, this, [this] { SetDetailMode(true); });
    connect(FrBtnDir, &QPushButton::clicked, this, &TFormSelectData::SelectFolder);
    connect(FrBtnAddList, &QPushButton::clicked, this, &TFormSelectData::AddList);
    connect(FrBtnName, &QPushButton::clicked, this, &TFormSelectData::RenameBook);
    connect(FrBtnDelete, &QPushButton::clicked, this, &TFormSelectData::ActionDeleteExecute);
    connect(FrBtnCancel, &QPushButton::clicked, this, &TFormSelectData::CancelClick);
    connect(FrBtnHelp, &QPushButton::clicked, this, [] { ShowMessage(NoHelpText()); });
}

int TFormSelectData::showModal()
{
    // The status label is set to the current book before filling, so FillBookList opens with that
    // book selected.
    StatusBook->setText(CurrentBookName(m_books.UserIni()));
    FillBookList();
    return ModalForms::exec(*this);
}

void TFormSelectData::SetDetailMode(bool detail)
{
    DetailMode = detail;
    PnlSimple->setVisible(!detail);
    PnlEdit->setVisible(detail);
}

void TFormSelectData::FillBookList()
{
    BookList.clear();
    // Signals are blocked while the list is rebuilt, so clearing and adding rows does not call
    // SelectBook on rows that are about to change.
    ListBox1->blockSignals(true);
    ListBox1->clear();
    const QStringList names = BookNames(m_books.UserIni());
    for (const QString &name : names) {
        BookList << name + QLatin1Char('=') + BookFolder(m_books.UserIni(), name);
        ListBox1->addItem(name);
    }
    ListBox1->blockSignals(false);
    // Row choice: the book named in the status label, else the last selected row clamped to the
    // list, else row 0. With m_lastIndex 4 and 3 names, row 2 is chosen. With an empty list,
    // nothing is selected and the folder field is cleared.
    int index = names.indexOf(StatusBook->text());
    if (index < 0) {
        if (m_lastIndex < 0)
            index = 0;
        else
            index = qMin(m_lastIndex, int(names.size()) - 1);
    }
    if (index >= 0 && index < names.size()) {
        ListBox1->setCurrentRow(index);
        SelectBook(index);
    } else {
        LbEditDir->clear();
    }
    updateActions();
}

void TFormSelectData::SelectBook(int index)
{
    // Out-of-range rows are ignored. The current row is synced with signals blocked so this method
    // is not entered again. The status label then shows the selected book, not only the open one.
    if (index < 0 || index >= ListBox1->count())
        return;
    m_lastIndex = index;
    const QString name = ListBox1->item(index)->text();
    if (ListBox1->currentRow() != index) {
        ListBox1->blockSignals(true);
        ListBox1->setCurrentRow(index);
        ListBox1->blockSignals(false);
    }
    LbEditDir->setText(BookFolder(m_books.UserIni(), name));
    StatusBook->setText(name);
}

QString TFormSelectData::selectedName() const
{
    const int row = ListBox1->currentRow();
    return row < 0 ? QString() : ListBox1->item(row)->text();
}

void TFormSelectData::updateActions()
{
    // "リストから削除" is usable only while more than one book is listed.
    FrBtnDelete->setEnabled(ListBox1->count() > 1);
}

bool TFormSelectData::ActionOpenExecute()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return false;
    WaitCursor wait;
    // The folder is passed by reference and may be changed by the opener. The displayed value is
    // kept to compare afterwards.
    QString folder = LbEditDir->text();
    const QString shown = folder;
    if (m_books.OpenDataFolder(name, folder)) {
        // A folder that opens but fails login or data opening leaves the form up and returns
        // false.
        if (m_books.LoginAndOpen() && m_books.bookData().DataOpen) {
            done(mrOk);
            return true;
        }
        return false;
    }
    // The opening may have stored a corrected folder for a moved book.
    if (!sameFolder(BookFolder(m_books.UserIni(), name), shown))
        FillBookList();
    return false;
}

void TFormSelectData::SelectFolder()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // The folder dialog starts from the book's shown folder. An empty result means it was
    // cancelled.
    const QString chosen = SelectFolderDialog(this, QStringLiteral("データフォルダを指定してください。"),
                                              LbEditDir->text());
    if (chosen.isEmpty())
        return;
    if (MessageDlg(name + QStringLiteral(" のデータフォルダを変更していいですか？"), MsgDlgType::Confirmation,
                   mbYesNo)
        == mrYes) {
        // Confirmed: the book is registered again under its own name with the chosen folder, and
        // the list is rebuilt.
        RegisterBook(m_books.UserIni(), name, chosen, false);
        FillBookList();
    } else {
        // Declined: the selection and the folder field are cleared.
        ListBox1->setCurrentRow(-1);
        LbEditDir->clear();
    }
}

void TFormSelectData::AddList()
{
    const QString chosen = SelectFolderDialog(this, QStringLiteral("データフォルダを指定してください。"),
                                              LbEditDir->text());
    if (chosen.isEmpty())
        return;
    const QStringList names = BookNames(m_books.UserIni());
    for (int i = 0; i < names.size(); ++i) {
        // A folder already registered is not added twice. Its book is selected instead.
        if (sameFolder(BookFolder(m_books.UserIni(), names.at(i)), chosen)) {
            SelectBook(i);
            MessageDlg(QStringLiteral("すでに登録されています。"), MsgDlgType::Confirmation, mbOK);
            return;
        }
    }
    QString name = ::NewBookName(m_books.UserIni());
    if (!AskNewBookName(m_books.Windows(), m_books.UserIni(), name))
        return;
    // With no other book listed, the added one is the one to open next.
    RegisterBook(m_books.UserIni(), name, chosen, BookNames(m_books.UserIni()).isEmpty());
    // Setting the status to the new name makes FillBookList select the added book.
    StatusBook->setText(name);
    FillBookList();
}

void TFormSelectData::RenameBook()
{
    const QString oldName = selectedName();
    if (oldName.isEmpty())
        return;
    QString newName = oldName;
    if (!AskNewBookName(m_books.Windows(), m_books.UserIni(), newName))
        return;
    ::RenameBook(m_books.UserIni(), oldName, newName);
    // The open book keeps its new name too, so its next backup is labelled right.
    m_books.bookRenamed(oldName, newName);
    // The status label is renamed before the refill so the selection follows the renamed book.
    // Then its row is looked up by the new name.
    if (StatusBook->text() == oldName)
        StatusBook->setText(newName);
    FillBookList();
    const int index = BookNames(m_books.UserIni()).indexOf(newName);
    if (index >= 0)
        SelectBook(index);
}

void TFormSelectData::ActionDeleteExecute()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // This guard repeats the disabled button's rule for direct calls. The last listed book is
    // never removed.
    if (ListBox1->count() <= 1) {
        MessageDlg(QStringLiteral("リストを空にすることはできません。"), MsgDlgType::Confirmation, mbOK);
        return;
    }
    UnregisterBook(m_books.UserIni(), name);
    // If the unlisted book was the one shown, the label falls back to the current book's name.
    if (StatusBook->text() == name)
        StatusBook->setText(CurrentBookName(m_books.UserIni()));
    FillBookList();
}

void TFormSelectData::CancelClick()
{
    // Closes with mrCancel, so the caller sees that no book was opened.
    done(mrCancel);
}
