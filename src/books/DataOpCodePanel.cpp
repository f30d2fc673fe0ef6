/*
 * Builds the bulk-conversion box of a data-operation page and the code panel it stacks between the
 * page's own two panels. BuildConvertBox owns no state: it wires the target buttons and the code
 * boxes to the page's callbacks and hands the pieces back in a TConvertBox. TCodeConvertPanel
 * keeps a from code and a to code as text. SettleCodes normalises both codes and names them as the
 * user leaves a box. ChosenCodes later checks the pair against a table before 実行 is acted on.
 */
#include "books/DataOpCodePanel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "books/DataOpShared.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

TConvertBox BuildConvertBox(QWidget *page, const QStringList &targets, QWidget *categoryPanel, QWidget *lastPanel,
                            const std::function<void(int)> &targetChosen, const std::function<void()> &codesEdited)
{
    TConvertBox c;
    c.Box = new QGroupBox(u"一括変換対象"_s, page);
    auto *column = new QVBoxLayout(c.Box);
    auto *row = new QHBoxLayout;
    c.Targets = new QButtonGroup(page);
    // Each button's id is its index in targets, so targetChosen receives that index.
    for (int i = 0; i < targets.size(); ++i) {
        auto *b = new QPushButton(targets.at(i), c.Box);
        b->setCheckable(true);
        c.Targets->addButton(b, i);
        row->addWidget(b);
    }
    // Assumes targets holds at least one text, since the first button is checked without a test.
    c.Targets->button(0)->setChecked(true);
    row->addStretch();
    column->addLayout(row);
    c.Panels = new QStackedWidget(c.Box);
    c.Codes = new TCodeConvertPanel;
    // The cast gives the initializer list the single type QWidget *. The stack indexes follow this
    // order: 0 is the category panel, 1 the code panel, 2 the last panel.
    for (QWidget *panel : {categoryPanel, static_cast<QWidget *>(c.Codes), lastPanel})
        c.Panels->addWidget(panel);
    column->addWidget(c.Panels);

    QObject::connect(c.Targets, &QButtonGroup::idClicked, page, targetChosen);
    // editingFinished fires on Return or on leaving the box, and only while the validator accepts
    // the text.
    for (QLineEdit *e : {c.Codes->MotoCode, c.Codes->AtoCode})
        QObject::connect(e, &QLineEdit::editingFinished, page, codesEdited);
    return c;
}

TCodeConvertPanel::TCodeConvertPanel(QWidget *parent) : QWidget(parent)
{
    auto *kl = new QGridLayout(this);
    auto *motoBox = new QGroupBox(u"変換元の指定"_s, this);
    auto *ml = new QVBoxLayout(motoBox);
    ByCode = new QRadioButton(u"コード指定"_s, motoBox);
    All = new QRadioButton(u"すべて"_s, motoBox);
    ByCode->setChecked(true);
    ml->addWidget(ByCode);
    ml->addWidget(All);
    kl->addWidget(motoBox, 0, 0, 2, 1);
    MotoLabel = new QLabel(this);
    AtoLabel = new QLabel(this);
    MotoCode = new QLineEdit(u"0"_s, this);
    AtoCode = new QLineEdit(u"0"_s, this);
    MotoName = new QLineEdit(this);
    AtoName = new QLineEdit(this);
    for (QLineEdit *e : {MotoCode, AtoCode}) {
        // Only unsigned whole numbers of up to eight digits are accepted; the validator is
        // parented to its edit, which frees it.
        e->setValidator(new QIntValidator(0, 99999999, e));
        // Digits are typed straight in rather than through an input-method composition.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setMaximumWidth(100);
    }
    for (QLineEdit *e : {MotoName, AtoName})
        e->setReadOnly(true);
    kl->addWidget(MotoLabel, 0, 1);
    kl->addWidget(MotoCode, 0, 2);
    kl->addWidget(MotoName, 0, 3);
    kl->addWidget(AtoLabel, 1, 1);
    kl->addWidget(AtoCode, 1, 2);
    kl->addWidget(AtoName, 1, 3);
    Execute = new QPushButton(u"実行"_s, this);
    kl->addWidget(Execute, 0, 4, 2, 1);
    kl->setColumnStretch(5, 1);

    // Return in the from code moves the cursor on to the to code.
    connect(MotoCode, &QLineEdit::returnPressed, AtoCode, qOverload<>(&QWidget::setFocus));
    // The two radio buttons share motoBox, so they exclude each other: choosing すべて unchecks
    // ByCode, and the from row greys out.
    connect(ByCode, &QRadioButton::toggled, this, [this](bool on) {
        MotoLabel->setEnabled(on);
        MotoCode->setEnabled(on);
        MotoName->setEnabled(on);
    });
}

void TCodeConvertPanel::ClearCodes()
{
    MotoCode->setText(u"0"_s);
    AtoCode->setText(u"0"_s);
    MotoName->clear();
    AtoName->clear();
}

void TCodeConvertPanel::ShowKind(const QString &what)
{
    MotoLabel->setText(u"変換元　"_s + what);
    AtoLabel->setText(u"変換後　"_s + what);
    ClearCodes();
}

void TCodeConvertPanel::SettleCodes(const std::function<QString(int)> &nameOf)
{
    for (auto [edit, name] : {std::pair{MotoCode, MotoName}, std::pair{AtoCode, AtoName}}) {
        // toInt yields 0 for empty or non-numeric text.
        int code = edit->text().toInt();
        // For example, 57 becomes 0 while 101 and 0 stay as typed; the system's own rows can
        // therefore never be chosen.
        if (code <= 100 && code != 0)
            code = 0;
        // Writing the number back also normalises the text, so "0150" is shown as "150".
        edit->setText(QString::number(code));
        name->setText(nameOf(code));
    }
}

std::optional<TCodeConvertPanel::Choice> TCodeConvertPanel::ChosenCodes(Database &db, const QString &table) const
{
    Choice c;
    c.all = All->isChecked();
    c.from = MotoCode->text().toInt();
    c.to = AtoCode->text().toInt();
    // The to code must exceed 100, and the from code must too unless すべて is checked. For example,
    // すべて with to 150 passes with the from box at 0, while from 50 returns nothing without a
    // message.
    if (!((c.all || c.from > 100) && c.to > 100))
        return std::nullopt;
    const auto exists = [&](int code) {
        // The table name is spliced into the text and the code is bound; a count above zero means
        // the row exists.
        return db.scalar(u"SELECT COUNT(*) FROM %1 WHERE CODE = ?"_s.arg(table), {code}).toInt() > 0;
    };
    // The from code is only looked up when a single code is converted.
    if (!c.all && !exists(c.from)) {
        DataOp::info(u"該当する変換元コードは存在しません。"_s);
        return std::nullopt;
    }
    if (!exists(c.to)) {
        DataOp::info(u"該当する変換後コードは存在しません。"_s);
        return std::nullopt;
    }
    return c;
}
