/*
 * Shows the years whose holidays are not set and asks how to go on. The dialog's result, given
 * through done, is mrYes for calendar setup, mrIgnore to check weekends only, or mrCancel. The
 * caller adds years with addYear and may call setOneYear for the this-year wording before showing
 * it. The chosen year is kept in m_year. It is taken from the current or first item when the
 * dialog is shown, and again from any item clicked.
 */
#include "dialogs/FormNonHoliday.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

TFormNonHoliday::TFormNonHoliday(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FormNonHoliday"_s);
    setWindowTitle(u"休日未指定リスト"_s);
    // Fixed size, with only a title bar and close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(u"下記の年の休日設定がされていないようです。"_s, this);
    Label2 = new QLabel(u"事前にカレンダーの設定が必要です。"_s, this);
    Label3 = new QLabel(u"振り替え休日や秋分、春分の日などの設定が必要なため"_s, this);
    Label4 = new QLabel(u"祝日を無視して土日だけ検査することも可能です。"_s, this);
    ListBox1 = new QListWidget(this);
    FrCalender = new QPushButton(u"カレンダー設定をする"_s, this);
    FrBtnOnly = new QPushButton(u"土日だけ検査して実行"_s, this);
    FrCancel = new QPushButton(u"キャンセル"_s, this);
    for (QPushButton *b : {FrCalender, FrBtnOnly, FrCancel}) {
        b->setCursor(Qt::PointingHandCursor);
        // No button becomes the default when it has the focus, so Enter alone picks none of the
        // three choices.
        b->setAutoDefault(false);
    }

    auto *layout = new QVBoxLayout(this);
    // The dialog takes the size its texts need, also after setOneYear changes them.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Label1);
    layout->addWidget(ListBox1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addWidget(Label4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FrCalender);
    buttons->addWidget(FrBtnOnly);
    buttons->addWidget(FrCancel);
    layout->addLayout(buttons);

    connect(FrCalender, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(FrBtnOnly, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    connect(FrCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_year = item->data(Qt::UserRole).toInt(); });
}

void TFormNonHoliday::setOneYear(bool oneYear)
{
    Label1->setText(oneYear ? u"今年の休日設定がされていないようです。"_s : u"下記の年の休日設定がされていないようです。"_s);
    Label4->setVisible(!oneYear);
    FrBtnOnly->setVisible(!oneYear);
    // Label3 is the first half of a sentence that Label4 ends. Without
    // Label4 it gives the reason for Label2 and stands before it, so the
    // question never ends in "…必要なため".
    auto *v = static_cast<QVBoxLayout *>(layout());
    v->removeWidget(Label2);
    v->removeWidget(Label3);
    // With both labels removed, the layout is Label1, ListBox1, Label4, then the buttons, so at is
    // 2. With oneYear, Label3 goes to 2 and Label2 to 3; otherwise the order is Label2 then
    // Label3. Repeated calls therefore give the same order.
    const int at = v->indexOf(ListBox1) + 1;
    v->insertWidget(at, oneYear ? Label3 : Label2);
    v->insertWidget(at + 1, oneYear ? Label2 : Label3);
}

void TFormNonHoliday::addYear(int year)
{
    // Giving the list as parent appends the item at the end.
    auto *item = new QListWidgetItem(u"%1年"_s.arg(year), ListBox1);
    item->setData(Qt::UserRole, year);
}

void TFormNonHoliday::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QListWidgetItem *item = ListBox1->currentItem();
    // With nothing current, the first year counts as chosen, so m_year is set without a click. An
    // empty list leaves m_year unchanged.
    if (!item && ListBox1->count() > 0)
        item = ListBox1->item(0);
    if (item)
        m_year = item->data(Qt::UserRole).toInt();
}
