/*
 * The import page where the user sets how a text file is split into columns, and which field each
 * column feeds. The option groups and combos describe the file's format. BuildFieldList reads the
 * file's first record and makes one table row per column, each with a target combo. FillPreview
 * shows up to 18 records split the same way in SoftGrid1. showNote shows the first-line note or
 * the preview note in a label, and opens a message box once per distinct note when the user asked
 * for the change. Matching collects the page into a TFieldMatching for ApplyMatching and for
 * saving to a file; LoadSettei does the reverse. m_building suppresses the target combos' handlers
 * while the code sets targets itself.
 */
#include "imexport/FrameFieldMatch.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "imexport/ExchangeText.h"
#include "imexport/ImportRun.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SaveFileDialogAskedByCaller.h"

namespace {

// Unlike the dialog groups, the first button starts checked, so checkedId() is never -1 for these
// options.
QGroupBox *radioGroup(const QString &title, const QStringList &items, QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *h = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        h->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

const QString kPfmFilter = QStringLiteral("ぽむぬろ君形式 (*.pfm);;すべて (*)");

} // namespace

TFrameFieldMatch::TFrameFieldMatch(TImportRun &run, QWidget *parent) : QWidget(parent), m_run(run)
{
    auto *v = new QVBoxLayout(this);
    auto *options = new QHBoxLayout;
    options->addWidget(radioGroup(QStringLiteral("一行目にフィールド名"), {QStringLiteral("なし"), QStringLiteral("あり")},
                                  RGrpFieldName, this));
    options->addWidget(radioGroup(QStringLiteral("区切り記号"), kKugiriItems, RGrpKugiri, this));
    options->addWidget(radioGroup(QStringLiteral("文字列の囲い記号"), kKakoiItems, RGrpKakoi, this));
    v->addLayout(options);
    auto *combos = new QHBoxLayout;
    auto combo = [&](const QString &label, const QStringList &items) {
        combos->addWidget(new QLabel(label, this));
        auto *c = new QComboBox(this);
        c->addItems(items);
        combos->addWidget(c);
        return c;
    };
    CmbBoxDate = combo(QStringLiteral("日付の形式"), kExchangeDateFormats);
    CmbBoxThousand = combo(QStringLiteral("数字の桁区切り"), kThousandItems);
    CmbBoxCurrencyString = combo(QStringLiteral("通貨記号"), kCurrencyItems);
    combos->addStretch();
    v->addLayout(combos);
    LbFieldNote = new QLabel(this);
    LbFieldNote->setStyleSheet(QStringLiteral("color: red"));
    LbFieldNote->setWordWrap(true);
    LbFieldNote->hide();
    v->addWidget(LbFieldNote);
    auto *middle = new QHBoxLayout;
    VlLstField = new QTableWidget(0, 2, this);
    VlLstField->setHorizontalHeaderLabels({QStringLiteral("入力フィールド名"), QStringLiteral("変換フィールド名")});
    VlLstField->horizontalHeader()->setStretchLastSection(true);
    VlLstField->verticalHeader()->hide();
    VlLstField->setMinimumWidth(300);
    middle->addWidget(VlLstField);
    // The preview has a fixed 20 rows: row 0 holds the column names, row 1 the targets, and rows 2
    // to 19 the file's records. Column 0 labels each record with its file line.
    SoftGrid1 = new QTableWidget(20, 1, this);
    SoftGrid1->horizontalHeader()->hide();
    SoftGrid1->verticalHeader()->hide();
    SoftGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    middle->addWidget(SoftGrid1, 1);
    v->addLayout(middle, 1);
    auto *buttons = new QHBoxLayout;
    ClrBtnSaveSettei = new QPushButton(QStringLiteral("設定保存"), this);
    ClrBtnLoadSettei = new QPushButton(QStringLiteral("設定呼出"), this);
    ClrBtnOK = new QPushButton(QStringLiteral("次へ"), this);
    ClrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ClrBtnSaveSettei);
    buttons->addWidget(ClrBtnLoadSettei);
    buttons->addStretch();
    buttons->addWidget(ClrBtnOK);
    buttons->addWidget(ClrBtnCancel);
    v->addLayout(buttons);

    // Any change of header, delimiter or quote rebuilds the columns, with asked true so that a new
    // problem is shown in a box.
    for (QButtonGroup *g : {RGrpFieldName, RGrpKugiri, RGrpKakoi})
        connect(g, &QButtonGroup::idClicked, this, [this] { BuildFieldList(true); });
    connect(ClrBtnSaveSettei, &QPushButton::clicked, this, &TFrameFieldMatch::ClrBtnSaveSetteiClick);
    connect(ClrBtnLoadSettei, &QPushButton::clicked, this, &TFrameFieldMatch::ClrBtnLoadSetteiClick);
    // Selecting column row of the table selects preview column row + 1 (column 0 holds the line
    // labels), keeping the preview's current row or starting at data row 2.
    connect(VlLstField, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SoftGrid1->setCurrentCell(SoftGrid1->currentRow() < 0 ? 2 : SoftGrid1->currentRow(), row + 1);
    });
}

// Called when the file is read again.
void TFrameFieldMatch::Refresh()
{
    // The file read again (in another encoding) keeps the targets of its
    // columns while it has as many of them.
    QStringList targets;
    for (int r = 0; r < VlLstField->rowCount(); ++r)
        targets << Target(r);
    // The file's fields are not judged before the user has seen the page
    // and had the chance to choose its delimiter: a TAB-separated file
    // opens under the comma, and only the note says why it has no columns.
    m_boxed.clear();
    BuildFieldList(false);
    // The old targets are restored only when the column count is the same; otherwise the new rows
    // keep their combos' first entry.
    if (targets.isEmpty() || targets.size() != VlLstField->rowCount())
        return;
    // Setting the targets with the guard on stops each combo's uniqueness handler from resetting
    // the others while all of them are restored.
    m_building = true;
    for (int r = 0; r < targets.size(); ++r)
        SetTarget(r, targets.at(r));
    m_building = false;
    FillPreview();
}

// Returns an empty string for a row without a combo.
QString TFrameFieldMatch::Target(int row) const
{
    auto *c = qobject_cast<QComboBox *>(VlLstField->cellWidget(row, 1));
    return c ? c->currentText() : QString();
}

void TFrameFieldMatch::SetTarget(int row, const QString &target)
{
    if (auto *c = qobject_cast<QComboBox *>(VlLstField->cellWidget(row, 1)))
        c->setCurrentText(target);
}

// Returns at once when no file is loaded, and the rows are then left as they were. When asked is
// true the build comes from the user's own choice, so a note may open a message box.
void TFrameFieldMatch::BuildFieldList(bool asked)
{
    if (m_run.File.isEmpty())
        return;
    WaitCursor wait;
    m_building = true;
    VlLstField->setRowCount(0);
    const bool caption = RGrpFieldName->checkedId() == 1;
    const QChar delimiter = KugiriChar(RGrpKugiri->checkedId());
    const QChar quote = KakoiChar(RGrpKakoi->checkedId());
    // The first line that holds anything gives the columns.
    const ExchangeRecord firstRecord = ExchangeRecords(m_run.File, delimiter, quote, 0, 1, true).value(0);
    // With fewer fields than kMinMatchColumns in the first record, no rows are made and only
    // m_firstLineNote explains why.
    const QStringList first = SplitLine(firstRecord.text, delimiter, quote);
    m_firstLineNote.clear();
    if (first.size() >= kMinMatchColumns) {
        VlLstField->setRowCount(int(first.size()));
        for (int i = 0; i < first.size(); ++i) {
            // Keys are the header texts when the first line holds names, otherwise "フィールド"
            // followed by a 0-based number. LoadSettei matches saved targets by this key.
            auto *key = new QTableWidgetItem(caption ? first.at(i) : QStringLiteral("フィールド") + QString::number(i));
            key->setFlags(key->flags() & ~Qt::ItemIsEditable);
            VlLstField->setItem(i, 0, key);
            auto *c = new QComboBox(VlLstField);
            c->addItems(kMatchTargets);
            VlLstField->setCellWidget(i, 1, c);
            // Each combo's handler captures its own row i. It returns at once during a build or
            // restore.
            connect(c, &QComboBox::currentTextChanged, this, [this, i](const QString &value) {
                if (m_building)
                    return;
                // A target is fed from one column only.
                m_building = true;
                // The first entry of kMatchTargets may be used by any number of columns; any other
                // target is taken away from every other column. If column 0 feeds a target and the
                // user picks the same target on column 3, column 0 goes back to the first entry.
                if (value != kMatchTargets.first())
                    for (int r = 0; r < VlLstField->rowCount(); ++r)
                        if (r != i && Target(r) == value)
                            SetTarget(r, kMatchTargets.first());
                m_building = false;
                FillPreview();
            });
        }
    } else {
        m_firstLineNote = TooFewFieldsMessage(firstRecord.line + 1, first.size(), delimiter);
    }
    m_building = false;
    FillPreview();
    // FillPreview above has already updated the label; this call adds the box only when the user
    // asked.
    showNote(asked);
}

// A first-line problem takes priority over a preview problem. The label shows whichever applies,
// and the label is hidden when there is none.
void TFrameFieldMatch::showNote(bool box)
{
    const QString note = m_firstLineNote.isEmpty() ? m_previewNote : m_firstLineNote;
    // The preview note separates its sentences with \r, which the label shows as a line break once
    // it is turned into \n.
    LbFieldNote->setText(QString(note).replace(u'\r', u'\n'));
    LbFieldNote->setVisible(!note.isEmpty());
    // A box answers the user's own choice, once for a problem: choosing a
    // column's target refills the preview but tells nothing again.
    if (box && !note.isEmpty() && note != m_boxed) {
        m_boxed = note;
        MessageDlg(note, MsgDlgType::Error, mbOK);
    }
}

void TFrameFieldMatch::FillPreview()
{
    const int columns = VlLstField->rowCount();
    SoftGrid1->clear();
    // Without columns the lines are shown whole, so that the user sees what
    // separates their fields while choosing the delimiter.
    SoftGrid1->setColumnCount(std::max(columns, 1) + 1);
    // Any row count and content left from the previous preview are cleared and set again each
    // time.
    SoftGrid1->setRowCount(20);
    for (int c = 0; c < columns; ++c) {
        // The first two preview rows repeat each column's key and target.
        SoftGrid1->setItem(0, c + 1, new QTableWidgetItem(VlLstField->item(c, 0)->text()));
        SoftGrid1->setItem(1, c + 1, new QTableWidgetItem(Target(c)));
    }
    const bool caption = RGrpFieldName->checkedId() == 1;
    const QChar delimiter = KugiriChar(RGrpKugiri->checkedId());
    const QChar quote = KakoiChar(RGrpKakoi->checkedId());
    // Records, not lines: a quoted cell may hold line breaks. Blank lines are
    // no rows of the file.
    const QList<ExchangeRecord> records =
        ExchangeRecords(m_run.File, delimiter, quote, 0, 18 + (caption ? 1 : 0), true);
    m_previewNote.clear();
    for (int r = 2; r < 20; ++r) {
        // With a header line and columns, record 0 is the header and data starts at record 1.
        // Without columns the header line is shown too, as one of the whole lines. For example,
        // with a header and 5 columns, preview row 2 shows record 1.
        const int source = r - 2 + (caption && columns > 0 ? 1 : 0);
        if (source >= records.size())
            break;
        // Named by the file's line, as the note and the rows read are: a
        // record may take several lines, and blank lines count though they
        // are no rows.
        const ExchangeRecord &record = records.at(source);
        SoftGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(record.line + 1) + QStringLiteral("行目")));
        if (columns == 0) {
            SoftGrid1->setItem(r, 1, new QTableWidgetItem(record.text));
            continue;
        }
        const QStringList fields = SplitLine(record.text, delimiter, quote);
        // Lines with fewer fields than columns simply leave their trailing cells empty; only wider
        // lines raise the note.
        if (fields.size() > columns) {
            // The first such line is named: in a file of thousands the user
            // could not find it otherwise. It is shown whole, and so are the
            // lines after it.
            if (m_previewNote.isEmpty())
                m_previewNote = QStringLiteral("フィールド数と、データ数が一致しません（%1行目）。\r"
                                               "%1行目は区切り記号「%2」で %3 項目、%4行目は %5 項目です。")
                                    .arg(record.line + 1)
                                    .arg(KugiriName(delimiter))
                                    .arg(fields.size())
                                    .arg(records.value(0).line + 1)
                                    .arg(columns);
            // The preview is widened so that the extra fields of a wider line are not dropped.
            if (SoftGrid1->columnCount() < fields.size() + 1)
                SoftGrid1->setColumnCount(int(fields.size()) + 1);
        }
        for (int c = 0; c < fields.size(); ++c)
            SoftGrid1->setItem(r, c + 1, new QTableWidgetItem(fields.at(c)));
    }
    if (columns == 0)
        SoftGrid1->resizeColumnToContents(1);
    // During a build the note is not shown from here.
    if (!m_building)
        showNote(false);
}

// The options are stored as button ids and combo indexes, so a saved file depends on the order of
// the item lists. The run's conversion list, tax words and counter-account name go with the
// settings.
TFieldMatching TFrameFieldMatch::Matching() const
{
    TFieldMatching m;
    m.RGrpFieldName = RGrpFieldName->checkedId();
    m.RGrpKugiri = RGrpKugiri->checkedId();
    m.RGrpKakoi = RGrpKakoi->checkedId();
    m.CmbBoxDate = CmbBoxDate->currentIndex();
    m.CmbBoxThousand = CmbBoxThousand->currentIndex();
    m.CmbBoxCurrencyString = CmbBoxCurrencyString->currentIndex();
    for (int r = 0; r < VlLstField->rowCount(); ++r) {
        m.Keys << VlLstField->item(r, 0)->text();
        m.Targets << Target(r);
    }
    m.MatchList = m_run.HimokuConvert.Items;
    m.ZeiKeyWord = m_run.ZeiKeyWords;
    m.AiteName = m_run.AiteName;
    return m;
}

// Returns true only when the settings can be used for the import; a refusal is shown in an error
// box.
bool TFrameFieldMatch::ApplyMatching()
{
    // No columns: the reason is the file's first line, not a missing date.
    if (VlLstField->rowCount() == 0 && !m_firstLineNote.isEmpty()) {
        MessageDlg(m_firstLineNote, MsgDlgType::Error, mbOK);
        return false;
    }
    const TFieldMatching m = Matching();
    const QString refusal = m.Check();
    // The run takes the settings before any refusal is shown, so the user's choices stay in the
    // run even when false is returned.
    m.ApplyTo(m_run);
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

// Only the format options are set here; the columns and targets follow in LoadSettei.
void TFrameFieldMatch::setOptions(const TFieldMatching &m)
{
    RGrpFieldName->button(m.RGrpFieldName)->setChecked(true);
    RGrpKugiri->button(m.RGrpKugiri)->setChecked(true);
    RGrpKakoi->button(m.RGrpKakoi)->setChecked(true);
    CmbBoxDate->setCurrentIndex(m.CmbBoxDate);
    CmbBoxThousand->setCurrentIndex(m.CmbBoxThousand);
    CmbBoxCurrencyString->setCurrentIndex(m.CmbBoxCurrencyString);
}

bool TFrameFieldMatch::SaveSettei(const QString &fileName)
{
    const QString error = SaveMatchingFile(fileName, Matching());
    if (!error.isEmpty()) {
        MessageDlg(QStringLiteral("設定を保存できませんでした。\n") + error, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

// The options are set first so that BuildFieldList splits the file with the loaded delimiter and
// quote. Any note from that build opens a box.
bool TFrameFieldMatch::LoadSettei(const QString &fileName)
{
    TFieldMatching m;
    if (!LoadMatchingFile(fileName, m)) {
        MessageDlg(QStringLiteral("設定の呼び出しに失敗しました．"), MsgDlgType::Error, mbOK);
        return false;
    }
    setOptions(m);
    BuildFieldList(true);
    m_run.ZeiKeyWords = m.ZeiKeyWord;
    m_run.AiteName = m.AiteName;
    LoadMatchList(m_run.HimokuConvert, m.MatchList);
    // The saved targets go to the columns of the same key; a file of another
    // layout keeps what does not fit as 未使用.
    m_building = true;
    // Targets follow the key, not the position, so a file whose header lists the same names in
    // another order still gets its fields. Without a header line the generated keys make this a
    // match by column number.
    for (int i = 0; i < m.Keys.size(); ++i)
        for (int r = 0; r < VlLstField->rowCount(); ++r)
            if (VlLstField->item(r, 0)->text() == m.Keys.at(i))
                SetTarget(r, m.Targets.value(i));
    m_building = false;
    FillPreview();
    return true;
}

void TFrameFieldMatch::ClrBtnSaveSetteiClick()
{
    // The overwrite question is asked below, once.
    const QString name = SaveFileDialogAskedByCaller(this, QStringLiteral("設定保存"), QStringLiteral("ImportField.pfm"),
                                                     kPfmFilter, QStringLiteral("pfm"));
    // An empty name means the user cancelled the file dialog.
    if (name.isEmpty())
        return;
    // The save goes ahead only on Yes when the file already exists.
    if (QFile::exists(name) &&
        MessageDlg(QStringLiteral("上書きしますか？"), MsgDlgType::Confirmation, mbYesNo) != mrYes)
        return;
    SaveSettei(name);
}

void TFrameFieldMatch::ClrBtnLoadSetteiClick()
{
    const QString name = OpenFileDialog(this, QStringLiteral("設定呼出"), QStringLiteral("ImportField.pfm"), kPfmFilter);
    if (!name.isEmpty())
        LoadSettei(name);
}
