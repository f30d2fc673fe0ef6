/*
 * Builds the dialog for one journal row whose apply failed and turns the user's choice into a
 * ReconcileAction. The constructor reads each data field's wanted, current and old values once
 * into Entry texts. It picks the columns and the offered actions from the update kind and from
 * whether any field has a current value. fillGrid rebuilds the grid from those entries whenever
 * the action or a filter box changes. Under 修正 the wanted-value cells are editable, and cellEdited
 * keeps each edit that editRefusal accepts. HandleReconcileError shows the form and, for 修正,
 * writes the kept texts back through valueOfText.
 */
#include "dialogs/ReconcileErrorForm.h"

#include <cmath>
#include <utility>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "engine/FormatSettings.h"
#include "engine/Utils.h"
#include "platform/db/Currency.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

namespace {

// Marks a value that was not assigned; the filters and the per-action texts in fillGrid compare
// entry texts against it.
const QString NoChange = QStringLiteral("<変更なし>");

// The same word labels the dialog's top line and, with 値 appended, the wanted-value column header,
// e.g. 変更値 for a modify.
QString kindName(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Modify:
        return QStringLiteral("変更");
    case UpdateKind::Insert:
        return QStringLiteral("挿入");
    case UpdateKind::Delete:
        return QStringLiteral("削除");
    }
    return QString();
}

// Gives each radio button its caption; an action outside the listed cases gets an empty caption.
QString actionName(ReconcileAction action)
{
    switch (action) {
    case ReconcileAction::Skip:
        return QStringLiteral("スキップ");
    case ReconcileAction::Abort:
        return QStringLiteral("中止");
    case ReconcileAction::Merge:
        return QStringLiteral("マージ");
    case ReconcileAction::Correct:
        return QStringLiteral("修正");
    case ReconcileAction::Cancel:
        return QStringLiteral("キャンセル");
    case ReconcileAction::Refresh:
        return QStringLiteral("再読込み");
    }
    return QString();
}

// The typed value of an edited text for the field; the text itself when it does not convert.
QVariant valueOfText(const Field &field, const QString &text)
{
    // An emptied cell becomes a null value, not an empty string, whatever the field's type.
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    switch (field.dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer: {
        const qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(text);
    }
    case FieldType::Float: {
        const double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(text);
    }
    case FieldType::Currency: {
        const Currency v = Currency::fromString(text, &ok);
        return ok ? QVariant::fromValue(v) : QVariant(text);
    }
    case FieldType::Date: {
        const QDate d = StrToDate(text);
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case FieldType::Boolean:
        // Only "True" in any case or "1" reads as true; every other text, "yes" or "2" included,
        // gives false rather than staying text.
        return QVariant(text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"));
    default:
        return text;
    }
}

// Why an edited text cannot be the field's value (empty when it can): a
// text the field's type does not read, or an amount the book would not
// take as typed, is refused naming it rather than written as another value.
QString editRefusal(const Field &field, const QString &text)
{
    // Empty text is always allowed, matching valueOfText, which turns it into a null.
    if (text.isEmpty())
        return {};
    // The type name is left as %2 for each case to fill: "abc" in an Integer field gives
    // 「abc」は整数として読めません。
    const QString named = QStringLiteral("「%1」は%2として読めません。").arg(text);
    bool ok = true;
    switch (field.dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer: (void)text.toLongLong(&ok); return ok ? QString() : named.arg(QStringLiteral("整数"));
    case FieldType::Float: {
        const double v = text.toDouble(&ok);
        // A text that parses but is not finite is refused as well.
        return ok && std::isfinite(v) ? QString() : named.arg(QStringLiteral("数"));
    }
    case FieldType::Currency:
        // The book's own amount rule is asked first and its reason is shown unchanged; only a text
        // that passes it is tried as a Currency.
        if (const QString why = PlainBookAmountRefusal(text); !why.isEmpty())
            return why;
        (void)Currency::fromString(text, &ok);
        return ok ? QString() : named.arg(QStringLiteral("金額"));
    case FieldType::Date: return StrToDate(text).isValid() ? QString() : named.arg(QStringLiteral("日付"));
    // Other field types take any text, which valueOfText then passes on as text.
    default: return {};
    }
}

} // namespace

QString ReconcileValueText(const Field &field, const QVariant &value, bool assigned)
{
    // Three looks: an unassigned value shows <変更なし>, an assigned null an empty cell, and anything
    // else is formatted by the field's type.
    if (!assigned)
        return NoChange;
    if (!value.isValid() || value.isNull())
        return QString();
    try {
        if (field.dataType() == FieldType::Currency && value.canConvert<Currency>())
            return value.value<Currency>().toString(4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        if (field.dataType() == FieldType::Date)
            return DateToStr(value.toDate());
        if (field.dataType() == FieldType::Boolean)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

TReconcileErrorForm::TReconcileErrorForm(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error,
                                         QWidget *parent)
    : QDialog(parent), m_dataSet(dataSet), m_kind(kind)
{
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    bool conflict = false;
    for (Field *field : dataSet.fields()) {
        if (field->kind() != FieldKind::Data)
            continue;
        Entry e;
        e.field = field;
        bool has = false;
        // has tells whether the row assigns this field a new value; a delete never wants values,
        // so its new text is always <変更なし>.
        const QVariant now = dataSet.fieldNewValue(field->index(), &has);
        e.newText = kind == UpdateKind::Delete ? NoChange : ReconcileValueText(*field, now, has);
        bool hasCur = false;
        const QVariant cur = dataSet.fieldCurValue(field->index(), &hasCur);
        e.curText = ReconcileValueText(*field, cur, hasCur);
        // One field with a current value is enough to count as a conflict; that adds the 衝突値
        // column and the 再読込み and マージ actions below.
        conflict = conflict || hasCur;
        // An insert has no earlier values; for the other kinds the old value counts as assigned
        // even when it is null.
        e.oldText = kind == UpdateKind::Insert ? NoChange
                                               : ReconcileValueText(*field, dataSet.fieldOldValue(field->index()), true);
        m_entries << e;
    }

    setWindowTitle(QStringLiteral("更新エラー - %1").arg(dataSet.name()));
    auto *layout = new QVBoxLayout(this);
    UpdateType = new QLabel(kindName(kind), this);
    layout->addWidget(UpdateType);
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setReadOnly(true);
    ErrorMsg->setPlainText(error.context.isEmpty() ? error.message : error.message + QLatin1Char('\n') + error.context);
    layout->addWidget(ErrorMsg);

    // Column 0 always names the field; the others are numbered as they are added and an absent one
    // keeps -1. A modify with a conflict gets 1 変更値, 2 衝突値, 3 元の値; an insert without one only 1
    // 挿入値; a delete only 1 元の値.
    QStringList headers{QStringLiteral("項目名")};
    if (kind == UpdateKind::Delete) {
        m_oldColumn = 1;
        headers << QStringLiteral("元の値");
    } else {
        m_newColumn = int(headers.size());
        headers << kindName(kind) + QStringLiteral("値");
        if (conflict) {
            m_curColumn = int(headers.size());
            headers << QStringLiteral("衝突値");
        }
        if (kind == UpdateKind::Modify) {
            m_oldColumn = int(headers.size());
            headers << QStringLiteral("元の値");
        }
    }
    UpdateData = new QTableWidget(this);
    UpdateData->setColumnCount(int(headers.size()));
    UpdateData->setHorizontalHeaderLabels(headers);
    UpdateData->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(UpdateData->font()).height() + 7);
    layout->addWidget(UpdateData, 1);

    auto *row = new QHBoxLayout();
    ActionGroup = new QGroupBox(QStringLiteral("調停アクション "), this);
    auto *actionsLayout = new QVBoxLayout(ActionGroup);
    // m_actions and m_buttons are filled in the same order, so selectedAction maps a checked
    // button's index straight to its action.
    m_actions = {ReconcileAction::Skip, ReconcileAction::Cancel, ReconcileAction::Correct};
    if (conflict)
        m_actions << ReconcileAction::Refresh << ReconcileAction::Merge;
    for (ReconcileAction a : m_actions) {
        auto *b = new QRadioButton(actionName(a), ActionGroup);
        actionsLayout->addWidget(b);
        m_buttons << b;
        // Only the button being switched on refills: changing the selection emits toggled for both
        // buttons, and this keeps it to one fill.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                fillGrid();
        });
    }
    // Skip starts selected; the toggled handler calls fillGrid now, which returns at once because
    // the check boxes do not exist yet.
    m_buttons.first()->setChecked(true);
    row->addWidget(ActionGroup);
    auto *checks = new QVBoxLayout();
    ConflictsOnly = new QCheckBox(QStringLiteral("衝突項目のみ表示"), this);
    // Showing conflicts only is offered, and on, only when there is a conflict column to go by.
    ConflictsOnly->setEnabled(m_curColumn >= 0);
    ConflictsOnly->setChecked(m_curColumn >= 0);
    ChangedOnly = new QCheckBox(QStringLiteral("変更項目のみ表示"), this);
    // A delete has no wanted-value column, so this box is disabled there while it stays checked.
    ChangedOnly->setEnabled(m_newColumn >= 0);
    ChangedOnly->setChecked(true);
    checks->addWidget(ConflictsOnly);
    checks->addWidget(ChangedOnly);
    checks->addStretch(1);
    row->addLayout(checks);
    layout->addLayout(row);
    connect(ConflictsOnly, &QCheckBox::toggled, this, &TReconcileErrorForm::fillGrid);
    connect(ChangedOnly, &QCheckBox::toggled, this, &TReconcileErrorForm::fillGrid);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // cellChanged also fires for every item fillGrid sets; cellEdited ignores those through
    // m_filling.
    connect(UpdateData, &QTableWidget::cellChanged, this, &TReconcileErrorForm::cellEdited);
    fillGrid();
}

ReconcileAction TReconcileErrorForm::selectedAction() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            return m_actions.at(i);
    // Skip when no button is checked.
    return ReconcileAction::Skip;
}

void TReconcileErrorForm::selectAction(ReconcileAction action)
{
    // An action that is not offered, such as マージ without a conflict, is ignored and the selection
    // stays.
    const int i = int(m_actions.indexOf(action));
    if (i >= 0)
        m_buttons.at(i)->setChecked(true);
}

void TReconcileErrorForm::fillGrid()
{
    if (!ConflictsOnly || !ChangedOnly)   // still being built
        return;
    m_filling = true;
    const ReconcileAction action = selectedAction();
    UpdateData->clearContents();
    // A placeholder row shows when every entry is filtered out; the first kept entry overwrites it
    // at row 0.
    UpdateData->setRowCount(1);
    UpdateData->setItem(0, 0, new QTableWidgetItem(QStringLiteral("<レコードなし>")));
    m_rowEntries.clear();
    auto cell = [](const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        if (!editable)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        // With conflicts only, a field without a current value is hidden.
        if (ConflictsOnly->isChecked() && e.curText == NoChange)
            continue;
        // A delete has no wanted values: the box is disabled there and must not hide every row.
        if (ChangedOnly->isChecked() && ChangedOnly->isEnabled() && e.newText == NoChange)
            continue;
        const int r = int(m_rowEntries.size());
        UpdateData->setRowCount(r + 1);
        m_rowEntries << i;
        UpdateData->setItem(r, 0, cell(e.field->displayLabel(), false));
        if (m_newColumn >= 0) {
            // The wanted column shows the edited text under 修正, <変更なし> under キャンセル and 再読込み, and
            // otherwise the wanted value; only 修正 makes it editable.
            QString text = e.newText;
            if (action == ReconcileAction::Correct && e.edited)
                text = e.editedText;
            else if (action == ReconcileAction::Cancel || action == ReconcileAction::Refresh)
                text = NoChange;
            UpdateData->setItem(r, m_newColumn, cell(text, action == ReconcileAction::Correct));
        }
        if (m_curColumn >= 0)
            UpdateData->setItem(r, m_curColumn, cell(e.curText, false));
        if (m_oldColumn >= 0) {
            // Under マージ and 再読込み the old-value column shows the table's current value where the
            // field has one, otherwise the value before the change.
            const bool fromTable = (action == ReconcileAction::Merge || action == ReconcileAction::Refresh)
                && e.curText != NoChange;
            UpdateData->setItem(r, m_oldColumn, cell(fromTable ? e.curText : e.oldText, false));
        }
    }
    m_filling = false;
}

void TReconcileErrorForm::cellEdited(int row, int column)
{
    // Skips changes made by fillGrid, other columns, the placeholder row, which has no entry, and
    // any edit outside 修正.
    if (m_filling || column != m_newColumn || row >= m_rowEntries.size()
        || selectedAction() != ReconcileAction::Correct)
        return;
    Entry &e = m_entries[m_rowEntries.at(row)];
    const QString text = UpdateData->item(row, column)->text();
    if (const QString why = editRefusal(*e.field, text); !why.isEmpty()) {
        MessageDlg(why, MsgDlgType::Information, mbOK);
        // The cell shows again what it held before the refused text.
        const bool filling = std::exchange(m_filling, true);
        UpdateData->item(row, column)->setText(e.edited ? e.editedText : e.newText);
        m_filling = filling;
        return;
    }
    // The accepted text lives in the entry, so it survives refills of the grid and is what
    // HandleReconcileError writes.
    e.editedText = text;
    e.edited = true;
}

ReconcileAction HandleReconcileError(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error)
{
    TReconcileErrorForm form(dataSet, kind, error);
    // Closing the form any way other than OK aborts, whatever action was selected.
    if (ModalForms::exec(form) != mrOk)
        return ReconcileAction::Abort;
    const ReconcileAction action = form.selectedAction();
    // Only 修正 writes anything, and only the fields the user edited; each text is converted by the
    // field's type, and a text that does not convert is kept as text.
    if (action == ReconcileAction::Correct)
        for (const TReconcileErrorForm::Entry &e : form.entries())
            if (e.edited)
                e.field->setNewValue(valueOfText(*e.field, e.editedText));
    return action;
}
