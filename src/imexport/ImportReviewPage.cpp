#include "imexport/ImportReviewPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "imexport/ImportRowsModel.h"

TImportReviewPage::TImportReviewPage(TImportRun &run, QWidget *parent) : QWidget(parent), m_run(run)
{
    auto *v = new QVBoxLayout(this);
    BvLbTitle = new QLabel(this);
    BvLbTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
    LbInfo = new QLabel(this);
    v->addWidget(BvLbTitle);
    v->addWidget(LbInfo);
    DBGrid1 = new QTableView(this);
    Model = new TImportRowsModel(run, this);
    DBGrid1->setModel(Model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->hide();
    v->addWidget(DBGrid1, 3);
    LbRecCount = new QLabel(this);
    v->addWidget(LbRecCount, 0, Qt::AlignRight);
    Memo1 = new QListWidget(this);
    v->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    ClrBtnSaveSettei = new QPushButton(QStringLiteral("設定保存"), this);
    ClrBtnExcangeList = new QPushButton(QStringLiteral("変換リスト"), this);
    BtnSave = new QPushButton(QStringLiteral("保存する"), this);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ClrBtnSaveSettei);
    buttons->addWidget(ClrBtnExcangeList);
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    v->addLayout(buttons);
    connect(Memo1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { GoToProblem(Memo1->row(item)); });
}

void TImportReviewPage::Show(const QString &title, const TImportRows *rows, const QList<int> &fields,
                             bool converted, const QList<TImportProblem> &problems, const QString &goodText)
{
    BvLbTitle->setText(title);
    Model->Show(rows, fields, converted);
    DBGrid1->resizeColumnsToContents();
    LbRecCount->setText(QString::number(rows->size()) + QStringLiteral("行"));
    // The names the save would cut are told beside the refused fields, so
    // that the user saves them cut knowingly or goes back to mend the file.
    const QList<TImportProblem> cut = m_run.CutNameProblems(*rows);
    m_problems = problems + cut;
    Memo1->clear();
    for (const auto &p : std::as_const(m_problems))
        Memo1->addItem(p.text);
    // What the save would not write as the user sees it, or would write
    // differently from what the user may expect, is counted above the list,
    // and "エラーはありません。" never stands over any of it.
    QStringList notes;
    if (m_run.ErrorsPresent)
        notes << QStringLiteral("インポートデータにエラーがあります。エラーデータ以外をインポートすることもできます。");
    // The converted lines leave out the rows refused while reading (the
    // locked past among them): the last page before the save says so too.
    if (const int leftOut = converted ? m_run.FailedCount(m_run.ImportClt) : 0; leftOut > 0)
        notes << (m_run.LockedCount > 0
                      ? QStringLiteral("読み込んだデータのうち %1 行（ロックされた日付のデータ %2 行を含む）は書き込みません。")
                            .arg(leftOut)
                            .arg(m_run.LockedCount)
                      : QStringLiteral("読み込んだデータのうち %1 行はエラーのため書き込みません。").arg(leftOut));
    if (const int empty = m_run.EmptyAmountCount(*rows, converted); empty > 0)
        notes << QStringLiteral("金額が空欄の行が %1 行あります。このまま保存すると 0 円の行になります。").arg(empty);
    if (!cut.isEmpty())
        notes << QStringLiteral("長すぎる名前が %1 件あります。このまま保存すると、下の一覧のように短くして登録します。")
                     .arg(cut.size());
    if (const int minus = m_run.MinusCount(*rows); minus > 0)
        notes << QStringLiteral("金額がマイナスの行が %1 行あります。このまま保存するとマイナスの金額の行になります。")
                     .arg(minus);
    if (!notes.isEmpty()) {
        LbInfo->setText(notes.join(u'\n'));
        LbInfo->setStyleSheet(QStringLiteral("color: red"));
    } else {
        LbInfo->setText(goodText);
        LbInfo->setStyleSheet(QStringLiteral("color: black"));
        Memo1->addItem(QStringLiteral("エラーはありません。"));
    }
}

void TImportReviewPage::GoToProblem(int line)
{
    if (line < 0 || line >= m_problems.size())
        return;
    const int row = Model->RowOfImportNo(m_problems.at(line).importNo);
    if (row >= 0)
        DBGrid1->selectRow(row);
}
