#include "journal/FormGetudoChange.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/BookData.h"
#include "engine/Book.h"
#include "controls/NumberListKeys.h"
#include "engine/Vocabulary.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputMethod.h"

namespace {

// Month codes keep two digits of the year and read them back in 1980..2079;
// any other year would come back as another century.
constexpr int FirstYear = 1980;
constexpr int LastYear = 2079;

// A list of the years or months a slip can be moved to. It has no line to
// type into: a line that took any digits would hand 実行 a year the month
// codes cannot hold, or a text its keys had emptied. Digits typed choose the
// item that is their number, or are refused naming the list.
QComboBox *numberBox(QWidget *parent, int visibleItems, const QString &unit)
{
    auto *box = new QComboBox(parent);
    box->setMaxVisibleItems(visibleItems);
    TNumberListKeys::Install(box, unit);
    SetInputMethodOff(box);
    return box;
}

void selectNumber(QComboBox *box, int number)
{
    box->setCurrentIndex(box->findData(number));
}

} // namespace

TFormGetudoChange::TFormGetudoChange(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormGetudoChange"));
    setWindowTitle(QStringLiteral("月度変更"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("表示中の明細表の月度情報を変更します。"), this));
    LbReceiptNo = new QLabel(this);
    layout->addWidget(LbReceiptNo);
    auto *row = new QHBoxLayout();
    CmbBoxYear = numberBox(this, 10, QStringLiteral("年度"));
    CmbBoxMonth = numberBox(this, 12, QStringLiteral("月"));
    row->addWidget(CmbBoxYear);
    row->addWidget(new QLabel(QStringLiteral("年度"), this));
    row->addWidget(CmbBoxMonth);
    row->addWidget(new QLabel(QStringLiteral("月分に変更する"), this));
    layout->addLayout(row);
    LbCredit = new QLabel(QStringLiteral("月度を変更しても振込日は変更されません。"), this);
    layout->addWidget(LbCredit);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FrBtnExecute = new QPushButton(QStringLiteral("実行"), this);
    FrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(FrBtnExecute);
    buttons->addWidget(FrBtnCancel);
    layout->addLayout(buttons);
    connect(FrBtnExecute, &QPushButton::clicked, this, &TFormGetudoChange::FrBtnExecuteClick);
    connect(FrBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormGetudoChange::SetupDialog(int receiptNo, uint16_t year, uint16_t month, bool showCredit)
{
    m_receiptNo = receiptNo;
    m_year = year == 0 ? 2003 : year;
    m_month = month == 0 || month > 12 ? 1 : month;
    CmbBoxYear->clear();
    for (int y = std::max(FirstYear, m_year - 5); y <= std::min(LastYear, m_year + 4); ++y)
        CmbBoxYear->addItem(QString::number(y), y);
    CmbBoxMonth->clear();
    const int simeTuki = m_book.values->CurSimeTuki;
    const int closing = simeTuki >= 1 && simeTuki <= 12 ? simeTuki : 12;
    for (int i = 1; i <= 12; ++i) {
        const int m = (closing + i - 1) % 12 + 1;
        CmbBoxMonth->addItem(QString::number(m), m);
    }
    selectNumber(CmbBoxYear, m_year);
    selectNumber(CmbBoxMonth, m_month);
    LbCredit->setVisible(showCredit);
    LbReceiptNo->setText(QStringLiteral("伝票番号： ") + QString::number(receiptNo));
}

void TFormGetudoChange::FrBtnExecuteClick()
{
    // The lists hold only years the month codes keep and the twelve months.
    const int year = CmbBoxYear->currentData().toInt();
    const int month = CmbBoxMonth->currentData().toInt();
    if (year < FirstYear || year > LastYear || month < 1 || month > 12) {
        MessageDlg(QStringLiteral("数値が無効です。"), MsgDlgType::Error, mbOK);
        return;
    }
    m_year = uint16_t(year);
    m_month = uint16_t(month);
    {
        Query query(m_book.db());
        query.SQL << QStringLiteral("UPDATE \"Master.db\"")
                  << QStringLiteral("SET LOOKUPNO = %1").arg(EncodeMonthCode(m_year, m_month))
                  << QStringLiteral("WHERE RECEIPTNO = %1").arg(m_receiptNo);
        query.execSQL();
    }
    if (m_book.data->MasterTbl)
        m_book.data->MasterTbl->flushBuffers();
    // Written by SQL: the next flush must reread the journal.
    m_book.noteChange();
    accept();
}
