#include "reserve/FormReseveMonthly.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "controls/EscapeDropsTyping.h"
#include "controls/NumberText.h"
#include "controls/ShapeBtn.h"
#include "platform/db/Currency.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// An amount box of one month: digits, separators, a sign and a point; digits
// typed full-width through the input method read as digits. Anything else is
// refused with the reason as it is typed, never dropped without a word; how
// many digits an amount may have is the rule of every amount, told when the
// amount is taken.
class MonthAmountValidator : public QValidator
{
public:
    MonthAmountValidator(QLineEdit *edit, const QString &month) : QValidator(edit), m_edit(edit), m_month(month) {}

    State validate(QString &input, int &pos) const override
    {
        const QString plain = input.normalized(QString::NormalizationForm_KC);
        if (plain != input) {
            input = plain;
            pos = int(qMin<qsizetype>(pos, input.size()));
        }
        static const QRegularExpression form(u"^-?[0-9,]*(\\.[0-9]*)?$"_s);
        if (form.match(input).hasMatch())
            return Acceptable;
        TellTypingRefused(m_edit, u"%1の金額には数字を入力してください。"_s.arg(m_month));
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_edit;
    QString m_month;
};

} // namespace

bool ParseCardAmount(const QString &text, int taxCalcMode, Currency &amount, QString *why)
{
    if (text.trimmed().isEmpty()) {
        amount = Currency();
        return true;
    }
    try {
        // A month's amount is a value of its own: a leading minus is its sign.
        amount = EvalBalanceText(text, Currency(), taxCalcMode);
    } catch (const Exception &e) {
        if (why)
            *why = e.message();
        return false;
    }
    return true;
}

TFormReseveMonthly::TFormReseveMonthly(DataSet &card, int taxCalcMode, QWidget *parent)
    : QDialog(parent)
    , m_card(card)
    , m_taxCalcMode(taxCalcMode)
{
    setObjectName(u"FormReseveMonthly"_s);
    setWindowTitle(u"月額設定"_s);
    auto *layout = new QVBoxLayout(this);
    Label13 = new QLabel(u"月ごとの金額を指定してください。"_s, this);
    layout->addWidget(Label13);
    auto *grid = new QGridLayout;
    const QStringList captions{u"１月"_s, u"２月"_s, u"３月"_s,  u"４月"_s,  u"５月"_s,  u"６月"_s,
                               u"７月"_s, u"８月"_s, u"９月"_s, u"１０月"_s, u"１１月"_s, u"１２月"_s};
    for (int m = 1; m <= 12; ++m) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(u"DBEdit%1"_s.arg(m));
        edit->setAlignment(Qt::AlignRight);
        edit->setValidator(new MonthAmountValidator(edit, captions[m - 1]));
        edit->installEventFilter(this);
        Field *f = card.findField(u"M%1GAKU"_s.arg(m));
        if (f && card.isActive()) {
            const Currency amount = f->isNull() ? Currency() : f->asCurrency();
            edit->setText(amount.toString(amount.decimalsNeeded(), false));
        }
        const int row = (m - 1) % 6;
        const int col = (m - 1) / 6 * 2;
        grid->addWidget(new QLabel(captions[m - 1], this), row, col);
        grid->addWidget(edit, row, col + 1);
        DBEdits << edit;
    }
    layout->addLayout(grid);
    SpBtnlClose = new TShapeBtn(this);
    SpBtnlClose->setObjectName(u"SpBtnlClose"_s);
    SpBtnlClose->setText(u"閉じる"_s);
    SpBtnlClose->setFixedSize(80, 26);
    layout->addWidget(SpBtnlClose, 0, Qt::AlignRight);
    connect(SpBtnlClose, &QAbstractButton::clicked, this, [this] { accept(); });
    // The dialog keeps its amounts when it closes, so the first Escape gives
    // up every amount typed since it opened (a box already left too); only
    // the next one closes it.
    EscapeDropsTyping(this, [this] {
        bool dropped = false;
        for (QLineEdit *edit : std::as_const(DBEdits))
            dropped = DropTypedText(edit) || dropped;
        return dropped;
    });
}

bool TFormReseveMonthly::WriteAmounts()
{
    if (!m_card.isActive())
        return true;
    for (int m = 1; m <= 12; ++m) {
        QLineEdit *edit = DBEdits[m - 1];
        Currency amount;
        QString why;
        if (!ParseCardAmount(edit->text(), m_taxCalcMode, amount, &why)) {
            MessageDlg(AmountRefusalMessage(edit, edit->text(), why), MsgDlgType::Error, mbOK);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        Field *f = m_card.findField(u"M%1GAKU"_s.arg(m));
        if (!f || (!f->isNull() && f->asCurrency() == amount))
            continue;
        if (!m_card.isEditing())
            m_card.edit();
        f->setAsCurrency(amount);
    }
    return true;
}

void TFormReseveMonthly::done(int result)
{
    // A value still being typed belongs to the card as well.
    if (!WriteAmounts())
        return;
    QDialog::done(result);
}

bool TFormReseveMonthly::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && DBEdits.contains(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
