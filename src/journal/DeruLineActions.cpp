#include "journal/DeruLineActions.h"

#include <QAction>
#include <QToolBar>

#include "controls/FrameBtn.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/DeruLineMenu.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "journal/SlipPanel.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

TDeruLineActions::TDeruLineActions(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

void TDeruLineActions::Build()
{
    TlBarDBNav = new QToolBar(m_page.PnlMeisai);
    TlBarDBNav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DataSetApplyUpdates1 = TlBarDBNav->addAction(QStringLiteral("保存"));
    // F12 saves also while the button is among the hidden extra controls.
    auto *saveKey = new QAction(&m_page);
    saveKey->setShortcut(QKeySequence(Qt::Key_F12));
    saveKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_page.addAction(saveKey);
    connect(saveKey, &QAction::triggered, this, [this] {
        if (m_page.Attached)
            m_page.SaveJournal();
    });
    // F4 starts a new slip while the slip bar is shown.
    auto *newSlip = new QAction(&m_page);
    newSlip->setShortcut(QKeySequence(Qt::Key_F4));
    newSlip->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_page.addAction(newSlip);
    connect(newSlip, &QAction::triggered, this, [this] {
        if (isSlipMode(m_page.InputMode) && m_page.Attached && m_page.Slips->SlipPanel->SpBtnNewReceipt->isEnabled())
            m_page.Slips->SlipPanel->SpBtnNewReceiptClick();
    });
    DataSetPost1 = TlBarDBNav->addAction(QStringLiteral("登録"));
    DataSetInsert1 = TlBarDBNav->addAction(QStringLiteral("挿入"));
    DataSetCancel1 = TlBarDBNav->addAction(QStringLiteral("取消"));
    DataSetDelete1 = TlBarDBNav->addAction(QStringLiteral("削除"));
    DataSetUndo1 = TlBarDBNav->addAction(QStringLiteral("元に戻す"));
    DataSetCancelUpdates1 = TlBarDBNav->addAction(QStringLiteral("全取消"));
    ActionMove = TlBarDBNav->addAction(QStringLiteral("移動"));
    ActionMove->setCheckable(true);
    ActionJump = TlBarDBNav->addAction(QStringLiteral("ジャンプ"));
}

void TDeruLineActions::Wire()
{
    connect(DataSetApplyUpdates1, &QAction::triggered, this, [this] { m_page.SaveJournal(); });
    connect(DataSetPost1, &QAction::triggered, this, [this] {
        // The cell or header box being typed goes in first, or the post stops
        // on its refusal.
        if (!m_page.PostActiveControl())
            return;
        // A new line nobody typed into is no line: it goes, as it does when
        // the cursor leaves it, instead of staying as a line of defaults
        // that the lines' print and export would list.
        if (TMeisaiClientDataSet *m = m_page.meisai(); m && m->isEditing())
            m->checkBrowseMode();
    });
    connect(DataSetInsert1, &QAction::triggered, this, [this] { m_page.Lines->InsertLine(); });
    connect(DataSetCancel1, &QAction::triggered, this, [this] {
        if (TMeisaiClientDataSet *m = m_page.meisai(); m && m->isEditing())
            m->cancel();
    });
    connect(DataSetDelete1, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = m_page.meisai();
        if (!m || !m->isActive() || m->isEmpty() || m_page.MyDbGridMeisai->readOnly())
            return;
        if (m_page.MyDbGridMeisai->selectedCount() == 0) {
            if (!m->IsReadOnlyRecord())
                m->remove();
            return;
        }
        if (MessageDlg(QStringLiteral("選択中のレコードをすべて削除してよろしいですか？"), MsgDlgType::Information,
                       mbYesNo) != mrYes)
            return;
        // A cut: the selected lines stay on the line clipboard and one undo
        // brings them back; the guarded ones are not deleted.
        m_page.LineMenu->CopyLines(true);
    });
    connect(DataSetUndo1, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = m_page.meisai();
        if (!m || !m->isActive())
            return;
        m->undoLastChange(true);
        if (m->changeCount() == 0 && isSlipMode(m_page.InputMode) && m_page.Slips->listOpen())
            m_page.LoadSlipMonth(m_page.Navigator->ShownYear, m_page.Navigator->ShownMonth, -1, -1, true);
        else
            m_page.CalcDetailTotals();
        Update();
    });
    connect(DataSetCancelUpdates1, &QAction::triggered, this, [this] { m_page.CancelAllChanges(); });
    connect(ActionMove, &QAction::triggered, this, [this](bool checked) {
        // Lines move to another day or category through the date and
        // category columns; the next save ends it.
        m_page.MoveMode = checked;
        m_page.SetUpInputMode(m_page.InputMode);
    });
    connect(ActionJump, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = m_page.meisai();
        if (!m || !m->isActive() || m->isEmpty() || !m->IsForeignRecord())
            return;
        m_page.m_context.navigator->showJournalLine(int(m->fieldByName(QStringLiteral("DATANO"))->asInteger()));
    });
}

void TDeruLineActions::Update()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    const bool open = m && m->isActive();
    // A cell or slip header box being typed is a change the save takes in.
    const bool typing = m_page.MyDbGridMeisai->editorMode()
                        || (m_page.InputMode != TInputMode::Table && m_page.Slips->SlipPanel->HeaderTyped());
    DataSetApplyUpdates1->setEnabled(open && (m->changeCount() > 0 || m->isEditing() || typing));
    DataSetCancelUpdates1->setEnabled(open && m->changeCount() > 0);
    DataSetUndo1->setEnabled(open && m->changeCount() > 0);
    DataSetDelete1->setEnabled(open && !m->isEmpty() && !m->IsReadOnlyRecord());
    DataSetInsert1->setEnabled(open && !m->IsLockedRecord());
    ActionMove->setEnabled(m_page.MoveMode ||
                           (open && m_page.InputMode == TInputMode::Table && !m->isEmpty() && m->changeCount() == 0));
    ActionMove->setChecked(m_page.MoveMode);
    ActionJump->setEnabled(open && !m->isEmpty() && m->IsForeignRecord());
}
