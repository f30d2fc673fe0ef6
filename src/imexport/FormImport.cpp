#include "imexport/FormImport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "engine/RecordNumbers.h"
#include "imexport/FieldMatch.h"
#include "imexport/FormMatchList.h"
#include "imexport/FormProgress.h"
#include "imexport/FormZei.h"
#include "imexport/FrameFieldMatch.h"
#include "imexport/ImportReviewPage.h"
#include "imexport/ImportRowsModel.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

namespace {

const QList<int> kOwnFields{fImportNo,  fRECEIPTNO,  fRECDATE,  fKARICODE,   fKASICODE, fKINGAKU, fQUANTITY,
                            fZEIATUKAI, fHINMEICODE, fSHOPCODE, fPERSONCODE, fRESERVED, fSucsses};
const QList<int> kConvertedFields{fImportNo, fRECEIPTNO,  fGYONO,    fRECDATE,    fKARICODE, fKASICODE, fKINGAKU,
                                  fQUANTITY, fZEIATUKAI, fHINMEICODE, fSHOPCODE, fPERSONCODE, fRESERVED, fSucsses};

void showCanceled()
{
    MessageDlg(ECanceledError::message(), MsgDlgType::Information, mbOK);
}

} // namespace

TFormImport::TFormImport(const TBook &book, Database &db, const QString &fileName, bool autoMatch, QWidget *parent)
    : QDialog(parent), Import(book, db), m_fileName(fileName)
{
    setWindowTitle(QStringLiteral("インポート"));
    setWindowFlag(Qt::Window);
    setProperty("HelpContext", 10109);
    Import.HimokuConvert.AutoMatch = autoMatch;
    auto *v = new QVBoxLayout(this);
    auto *charCode = new QHBoxLayout;
    charCode->addWidget(new QLabel(QStringLiteral("文字コード"), this));
    CmbBoxCharCode = new QComboBox(this);
    CmbBoxCharCode->addItems(kTextEncodingItems);
    charCode->addWidget(CmbBoxCharCode);
    LbCharCode = new QLabel(this);
    charCode->addWidget(LbCharCode);
    charCode->addStretch();
    v->addLayout(charCode);
    Pages = new QStackedWidget(this);
    FrameFieldMatch = new TFrameFieldMatch(Import, this);
    Review = new TImportReviewPage(Import, this);
    Pages->addWidget(FrameFieldMatch);
    Pages->addWidget(Review);
    v->addWidget(Pages);
    Progress = new TFormProgress(this);
    connect(FrameFieldMatch->ClrBtnOK, &QPushButton::clicked, this, &TFormImport::FrameFieldMatchClrBtnOKClick);
    connect(FrameFieldMatch->ClrBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Review->BtnSave, &QPushButton::clicked, this, &TFormImport::BtnSaveClick);
    connect(Review->BtnCancel, &QPushButton::clicked, this, &TFormImport::BtnCancelClick);
    connect(Review->ClrBtnSaveSettei, &QPushButton::clicked, FrameFieldMatch, &TFrameFieldMatch::ClrBtnSaveSetteiClick);
    connect(Review->ClrBtnExcangeList, &QPushButton::clicked, this, &TFormImport::ClrBtnExcangeListClick);
    connect(CmbBoxCharCode, &QComboBox::activated, this, &TFormImport::CmbBoxCharCodeChange);
    resize(960, 640);
}

TFormImport::~TFormImport() = default;

bool TFormImport::Prepare()
{
    if (!Import.LoadFile(m_fileName, TextEncoding(CmbBoxCharCode->currentIndex())))
        return false;
    showEncoding();
    Review->ClrBtnSaveSettei->setVisible(!Import.OwnFormat);
    Review->ClrBtnExcangeList->setVisible(!Import.OwnFormat);
    if (!Import.OwnFormat) {
        Import.ResetSlots();
        Import.ExpectedCount = 0;
        showMatching(true);
        return true;
    }
    if (!readOwnFormat())
        return false;
    showRead();
    return true;
}

bool TFormImport::readOwnFormat()
{
    if (!Import.PrepareOwnFormat())
        return false;
    try {
        Import.ReadRows(Progress);
        Import.CheckDirections();
    } catch (const ECanceledError &) {
        // A cancel while the own format is read ends this run only; the
        // import and export dialog comes back.
        showCanceled();
        return false;
    }
    return true;
}

void TFormImport::showEncoding()
{
    LbCharCode->setText(QStringLiteral("（") + kTextEncodingItems.at(int(Import.File.encoding)) +
                        QStringLiteral(" で読み込み）"));
}

void TFormImport::CmbBoxCharCodeChange()
{
    const TextEncoding chosen = TextEncoding(CmbBoxCharCode->currentIndex());
    // The grid lets go of the rows before they are read again.
    Review->Model->Show(nullptr, {}, false);
    if (!Import.LoadFile(m_fileName, chosen)) {
        reject(); // the file has gone or become unreadable; the message was shown
        return;
    }
    showEncoding();
    if (!Import.OwnFormat) {
        showMatching(true);
        return;
    }
    if (!readOwnFormat()) {
        reject();
        return;
    }
    showRead();
}

bool TFormImport::Run()
{
    if (!Prepare())
        return false;
    return ModalForms::exec(*this) == QDialog::Accepted;
}

void TFormImport::showMatching(bool reread)
{
    m_stage = Stage::Matching;
    CmbBoxCharCode->setEnabled(true);
    Pages->setCurrentWidget(FrameFieldMatch);
    // Back from the rows read, the page is as the user left it: the way back
    // is for mending one setting (a forgotten thousands separator), not for
    // matching every column again.
    if (reread)
        FrameFieldMatch->Refresh();
}

void TFormImport::showRead()
{
    m_stage = Stage::Read;
    // Rows of delimited text follow the matching made on the text; another
    // encoding is chosen there.
    CmbBoxCharCode->setEnabled(Import.OwnFormat);
    Pages->setCurrentWidget(Review);
    QList<int> fields = kOwnFields;
    // A file of kept lines says what each row does to the book.
    if (Import.KeptLines)
        fields.insert(1, fKept);
    QString goodText = QStringLiteral("このデータでよろしかったら保存してください。");
    if (!Import.OwnFormat) {
        fields = {fImportNo, fRECDATE, fSucsses};
        const QList<std::pair<int, int>> assigned{{1, fRECEIPTNO},   {3, fGYONO},       {5, fHimokuCode},
                                                  {6, fKARICODE},    {7, fKASICODE},    {8, fKariGaku},
                                                  {9, fKasiGaku},    {10, fKINGAKU},    {11, fQUANTITY},
                                                  {12, fZEIATUKAI},  {13, fKARIZEIATU}, {14, fKASIZEIATU},
                                                  {15, fHINMEICODE}, {16, fSHOPCODE},   {17, fPERSONCODE}};
        for (const auto &[slot, field] : assigned)
            if (Import.SlotAssigned(slot))
                fields.insert(fields.size() - 1, field);
        goodText = QStringLiteral("このデータでよろしかった次へ");
    }
    Review->BtnSave->setText(Import.OwnFormat ? QStringLiteral("保存する") : QStringLiteral("次へ"));
    Review->BtnCancel->setText(QStringLiteral("キャンセル"));
    Review->Show(QStringLiteral("読み込むデータ"), &Import.ImportClt, fields, false, Import.ReadingList, goodText);
}

void TFormImport::showConverted()
{
    m_stage = Stage::Converted;
    CmbBoxCharCode->setEnabled(false);
    Pages->setCurrentWidget(Review);
    Review->BtnSave->setText(QStringLiteral("保存する"));
    Review->BtnCancel->setText(QStringLiteral("戻る"));
    Review->Show(QStringLiteral("変換されたデータ"), &Import.InterClt, kConvertedFields, true, Import.ConversionList,
                 QStringLiteral("このデータでよろしかったら保存してください。"));
}

void TFormImport::FrameFieldMatchClrBtnOKClick()
{
    if (!FrameFieldMatch->ApplyMatching())
        return;
    Import.HimokuConvert.AccountSideMode = Import.SingleCategoryMode;
    if (!readDelimited())
        return; // the page stays
    showRead();
}

bool TFormImport::readDelimited()
{
    // The grid lets go of the rows before they are read again: the progress
    // pumps events while the list is rebuilt.
    Review->Model->Show(nullptr, {}, false);
    try {
        Import.ReadRows(Progress);
        Import.ValidateRows(Progress);
    } catch (const ECanceledError &) {
        showCanceled();
        return false;
    }
    return true;
}

void TFormImport::BtnSaveClick()
{
    if (Import.OwnFormat || m_stage == Stage::Converted) {
        save();
        return;
    }
    if (!Import.TaxColumnsAssigned && !Import.SlotAssigned(1) && !TFormZei::Ask(Import))
        return;
    try {
        if (!Import.ConvertRows(true, Progress))
            return;
    } catch (const ECanceledError &) {
        // The rows read stay on screen as they were.
        showCanceled();
        return;
    }
    showConverted();
}

void TFormImport::save()
{
    int written = 0;
    try {
        written = Import.SaveRows(Progress);
    } catch (const ECanceledError &) {
        // Rolled back whole: the rows stay on screen for another try.
        showCanceled();
        return;
    } catch (const ERecordNumberError &e) {
        MessageDlg(QStringLiteral("インポートしたデータは保存されていません。\r") + e.message(), MsgDlgType::Error,
                   mbOK);
        return;
    } catch (const EDatabaseError &e) {
        MessageDlg(QStringLiteral("インポートしたデータを保存できませんでした。\n") + e.message(), MsgDlgType::Error,
                   mbOK);
        return;
    }
    if (written < 0)
        return;
    QString done = QString::number(written) + QStringLiteral(" 行のデータをインポートしました。");
    // The lines kept from a damaged book: what was done to the book's lines.
    if (Import.KeptLines) {
        done = QStringLiteral("保存していなかった明細を家計簿に取り込みました（追加 %1 件、変更 %2 件、削除 %3 件）。")
                   .arg(Import.KeptDone.added)
                   .arg(Import.KeptDone.changed)
                   .arg(Import.KeptDone.deleted);
        if (Import.KeptLeft > 0)
            done += QStringLiteral("\r%1 件は、家計簿の明細を今のままにしました。").arg(Import.KeptLeft);
    }
    if (Import.NotWritten > 0)
        done += Import.LockedCount > 0
                    ? QStringLiteral("\r%1 行は書き込んでいません（ロックされた日付のデータ %2 行を含む）。")
                          .arg(Import.NotWritten)
                          .arg(Import.LockedCount)
                    : QStringLiteral("\r%1 行は書き込んでいません。").arg(Import.NotWritten);
    MessageDlg(done, MsgDlgType::Information, mbOK);
    // Names longer than the book keeps were cut by the rule the conversion of
    // a first version's data follows, and said the same way.
    if (const QStringList &cut = Import.HimokuConvert.CutNames; !cut.isEmpty())
        MessageDlg(kLongHimokuNameNotice + QStringLiteral("\r\r") + CutNamesList(TNameKind::Category, cut),
                   MsgDlgType::Information, mbOK);
    QStringList otherCuts;
    for (const TCodeConvert *names : {&Import.HinmeiConvert, &Import.ShopConvert, &Import.PersonConvert})
        if (!names->CutNames.isEmpty())
            otherCuts << CutNamesList(names->NameKind(), names->CutNames);
    if (!otherCuts.isEmpty())
        MessageDlg(kLongNamesNotice + QStringLiteral("\r\r") + otherCuts.join(u'\r'), MsgDlgType::Information, mbOK);
    if (Import.SlipSplit)
        MessageDlg(QStringLiteral("伝票内行数を 250 行に制限して伝票を分割しました。"), MsgDlgType::Information, mbOK);
    accept();
}

void TFormImport::BtnCancelClick()
{
    if (Import.OwnFormat) {
        reject();
        return;
    }
    if (m_stage == Stage::Converted) {
        showRead();
        return;
    }
    showMatching(false);
}

void TFormImport::ClrBtnExcangeListClick()
{
    TConvertPearArray list = Import.HimokuConvert.Items;
    if (list.size() <= 1) {
        MessageDlg(QStringLiteral("変換リストは空です。"), MsgDlgType::Information, mbOK);
        return;
    }
    const qsizetype before = list.size();
    if (!TFormMatchList::Edit(list, Import.SingleCategoryMode, Import.TaxColumnsAssigned))
        return;
    LoadMatchList(Import.HimokuConvert, list);
    MessageDlg(QStringLiteral("設定が変更されましたので戻します。"), MsgDlgType::Information, mbOK);
    if (list.size() != before && m_stage == Stage::Converted) {
        // Deleted entries renumber the list, and the rows read hold entry
        // numbers: they are read again, the names of the deleted entries
        // looked up afresh. From the read rows the way back is the matching,
        // whose 次へ reads them again anyway.
        if (!readDelimited()) {
            showMatching(false);
            return;
        }
        showRead();
        return;
    }
    BtnCancelClick();
}
